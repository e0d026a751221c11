// The lens picture in the running demo: entered through its gallery door,
// the scattered pieces are picked up, turned and laid home by real clicks
// and mouse moves worked out from where the pieces lie and how they are
// turned, for a few scatters; the finished painting fades in and each
// completion leads back to the gallery. Leaving with a piece in hand counts nothing and the next entry
// scatters afresh.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/Score.h"
#include "minigames/MGLens.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Game frame of the second test's first level change. By then the cover over the first level's
// entry has faded out, and that test counts its later frames from here.
constexpr int kSceneShown = 30;

// Null when there is no manager, when nothing runs, or when the running minigame is not an MGLens,
// since the cast then yields null. Callers have to check.
MGLens* Running()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGLens*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

// Builds an action that reads the state when its frame comes, not when it is scheduled. "puzzle"
// and "pieces" have their own text; any other word is looked up as a score index. The tests match
// the logged form, so changing the wording here means changing their expected lines.
e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        MGLens* game = Running();
        if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "pieces") {
            if (game) {
                int placed = 0, home = 0;
                for (int n = 0; n < 16; ++n)
                    if (MGPuzzleItem* piece = game->Piece(n)) {
                        placed += piece->placed ? 1 : 0;
                        // Counted apart from the locks: a piece whose target equals its home on
                        // both axes counts here whether or not it is placed.
                        home += piece->motion.targetX == piece->motion.homeX
                                && piece->motion.targetY == piece->motion.homeY
                            ? 1
                            : 0;
                    }
                text = "stage " + std::to_string(game->Stage()) + ", " + std::to_string(placed) + " locked, "
                    + std::to_string(home) + " at home" + (game->Holding() ? ", one held" : "");
            } else {
                // Keeps "no lens puzzle running" distinct from a running one with zero pieces
                // locked.
                text = "-";
            }
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

using e2e::ExpectNoWarnings;

TEST(LensPuzzle, ClicksAndMovesWorkedOutFromThePiecesShownLayThePaintingTogetherForEverySeed)
{
    e2e::Game game;
    game.maxGameFrames = 9000;
    game.timeoutSeconds = 400;
    e2e::SeededSolves solves { "MGLens", { 3, 14, 26 } };
    solves.onSolved = Report("pieces");
    solves.atEnd = Report("MGLens_Completed");
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves,
        { "Game: Click item: Door_MGLens", "Load Level Map MGLens", "probe: MGLens plan [16]",
            "The painting is whole again.", "Load Level Map PuzzleGallery" }))
        << run.Describe();
    // The last text leaves its bracket open, so only the stage and the lock count are checked, not
    // the number at home.
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves,
        { "probe: MGLens plan [16]", "probe: MGLens solved after 16 moves", "probe: pieces [stage 4, 16 locked" })) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The painting is whole again."), int(solves.seeds.size()));
    EXPECT_EQ(e2e::CountLines(log, "probe: MGLens no effect"), 0);
    // The score is reported once, after the last seed, and has grown by one per seed. The 3 is
    // written out, so it must change along with the seed list.
    EXPECT_EQ(e2e::CountLines(log, "probe: MGLens_Completed [3]"), 1) << run.Describe();
    ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
}

TEST(LensPuzzle, LeavingWithAPieceInHandCountsNothingAndTheNextEntryScattersAfresh)
{
    // Frame 130, a hundred frames after the puzzle is entered at frame 30.
    constexpr int kStart = kSceneShown + 100;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    // Set on frame 1, ahead of the first entry, so that the scatter is already seeded when the
    // puzzle loads.
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 3); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGLens"));
    // The first piece taken up and held.
    auto solver = e2e::PlayerFor("MGLens");
    solver->stopAt = 0;
    solver->stopMidMove = 1;
    // One step per frame on frames 130 to 169. Every action shares the same solver, so its
    // progress carries over from frame to frame.
    for (int f = kStart; f < kStart + 40; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) { solver->Step(pass); });
    // Shares frame 170 with the level change below and is registered before it: the piece must
    // still be in hand when it is counted.
    game.At(e2e::GameFrame(kStart + 40), Report("pieces"));
    game.At(e2e::GameFrame(kStart + 40), EnterLevel("scene1"));
    // Read in scene1 before the puzzle is entered again on the same frame; "none" shows that
    // leaving ended the puzzle.
    game.At(e2e::GameFrame(kStart + 80), Report("puzzle"));
    game.At(e2e::GameFrame(kStart + 80), EnterLevel("MGLens"));
    game.At(e2e::GameFrame(kStart + 200), Report("pieces"));
    game.At(e2e::GameFrame(kStart + 200), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kStart + 202);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // The closing bracket right after "0 at home" in the second pieces line matters: it rules out
    // ", one held", so the piece did not stay in hand across the two entries.
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGLens", "probe: pieces [stage 2, 0 locked, 0 at home, one held]",
                                      "Load Level Map scene1", "probe: puzzle [none]", "Load Level Map MGLens",
                                      "probe: pieces [stage 2, 0 locked, 0 at home]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The painting is whole again."), 0);
}

} // namespace
