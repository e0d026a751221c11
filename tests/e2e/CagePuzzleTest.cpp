// The coloured rings in the running demo: left and right clicks worked out
// from the colours the gems show turn each outer ring to its own colour,
// for a few mixes; each completion leads back to the gallery. Leaving
// while a ring turns counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGCage.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
// Frame 70: the level is entered at frame 30 and gets 40 frames to appear before the puzzle is
// played.
constexpr int kPuzzleShown = kSceneShown + 40;

// Null without a manager or while the running minigame is not an MGCage, so callers polling across
// a level change must check the result.
MGCage* RunningCage()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGCage*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

// Writes a value into the game log, where the assertions find it after the run. Any name but
// "puzzle" is read as a Score index; a count of 3 gives "probe: MGCage_Completed [3]".
void Probe(const std::string& what)
{
    std::string text;
    if (what == "puzzle") {
        text = e2e::RunningPuzzleName();
    } else {
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    }
    LogLine("probe: " + what + " [" + text + "]");
}

using e2e::ExpectNoWarnings;

TEST(CagePuzzle, ClicksWorkedOutFromTheGemsColoursTurnEachRingToItsColourForEverySeed)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 6000;
    // All three mixes are played in one game, so the completion score adds up across them.
    e2e::SeededSolves solves { "MGCage", { 5, 11, 23 } };
    solves.atEnd = [](e2e::Pass&) {
        Probe("MGCage_Completed");
        Probe("MiniGameCompleted");
    };
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, { "Load Level Map MGCage", "probe: MGCage plan", "Each ring of the cage shows its own colour.", "Load Level Map PuzzleGallery" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Each ring of the cage shows its own colour."), int(solves.seeds.size()));
    EXPECT_EQ(e2e::CountLines(log, "probe: MGCage no effect"), 0);
    // One point for each of the three seeds. Unlike the count of completion lines above, this
    // number is written out and must change with the seed list.
    EXPECT_EQ(e2e::CountLines(log, "probe: MGCage_Completed [3]"), 1) << run.Describe();
    ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
}

TEST(CagePuzzle, LeavingWhileARingTurnsCountsNothing)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCage"));
    auto turner = e2e::PlayerFor("MGCage");
    // The 199 actions below, frames 71 to 269, each hold a copy of this pointer, so they share one
    // flag and leave only once.
    auto left = std::make_shared<bool>(false);
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [turner, left](e2e::Pass& pass) {
            MGCage* cage = RunningCage();
            if (*left || !cage)
                return;
            // Tested before the player steps: once a click has set a ring turning, the next polled
            // frame leaves instead of clicking again.
            if (!cage->NoRingTurning()) {
                *left = true;
                LogLine("probe: turning");
                EnterLevel("PuzzleGallery")(pass);
                return;
            }
            turner->Step(pass);
        });
    // Frame 290 is 21 frames after the last polled one, so even a late exit has some time to reach
    // the gallery.
    game.At(e2e::GameFrame(kPuzzleShown + 220), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGCage_Completed");
        Probe("MiniGameCompleted");
    });
    game.CloseAtGameFrame(kPuzzleShown + 222);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // The "turning" line proves that the exit really happened during a turn; without it, zero
    // scores could just mean that no ring was ever clicked.
    EXPECT_TRUE(e2e::InOrder(log, { "probe: turning", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGCage_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
