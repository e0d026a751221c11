// The lens picture in the running demo: entered through its gallery door,
// the scattered pieces are picked up, turned and laid home by real clicks
// and mouse moves; the finished painting fades in and the completion runs
// once. Leaving with a piece in hand counts nothing and the next entry
// scatters afresh.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "menus/Score.h"
#include "minigames/MGLens.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kGallery = kSceneShown + 40;
constexpr int kPuzzle = kGallery + 60;
// The gallery's door of the lens picture: the second of the first row.
constexpr int kDoorX = 152 + 180, kDoorY = 170;

MGLens* Running()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGLens*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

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
                        home += piece->motion.targetX == piece->motion.homeX
                                && piece->motion.targetY == piece->motion.homeY
                            ? 1
                            : 0;
                    }
                text = "stage " + std::to_string(game->Stage()) + ", " + std::to_string(placed) + " locked, "
                    + std::to_string(home) + " at home" + (game->Holding() ? ", one held" : "");
            } else {
                text = "-";
            }
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

using e2e::ExpectNoWarnings;

TEST(LensPuzzle, RealClicksLayThePaintingTogetherFromTheGallery)
{
    constexpr int kEnd = kPuzzle + 1400;
    e2e::Game game;
    game.maxGameFrames = 4000;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 3); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("PuzzleGallery"));
    game.At(e2e::GameFrame(kGallery - 2), e2e::MoveDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kGallery), e2e::ClickDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzle + 60), Report("pieces"));
    game.At(e2e::GameFrame(kPuzzle + 60), e2e::Capture("scattered"));
    auto solver = std::make_shared<e2e::LensSolver>();
    for (int f = kPuzzle + 61; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) {
            MGLens* lensGame = Running();
            if (lensGame && lensGame->Stage() == 4) {
                static bool said = false;
                if (!said) {
                    said = true;
                    Report("pieces")(pass);
                }
                return;
            }
            solver->Step(pass);
        });
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MGLens_Completed")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kEnd + 200), probes);
    game.CloseAtGameFrame(kEnd + 202);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map PuzzleGallery", "Load Level Map MGLens", "probe: puzzle [MGLens]",
                                      "probe: pieces [stage 2, 0 locked, 0 at home]", "probe: pieces [stage 4, 16 locked",
                                      "The painting is whole again.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGLens_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The painting is whole again."), 1);
    ExpectNoWarnings(log);
    e2e::Image scattered = run.Frame("scattered");
    ASSERT_FALSE(scattered.Empty());
    scattered.KeepAsPng("lens_scattered");
}

TEST(LensPuzzle, LeavingWithAPieceInHandCountsNothingAndTheNextEntryScattersAfresh)
{
    constexpr int kStart = kSceneShown + 100;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 3); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGLens"));
    auto solver = std::make_shared<e2e::LensSolver>();
    solver->last = 0;
    for (int f = kStart; f < kStart + 40; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) {
            if (solver->phase < 3)
                solver->Step(pass);
        });
    game.At(e2e::GameFrame(kStart + 40), Report("pieces"));
    game.At(e2e::GameFrame(kStart + 40), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kStart + 80), Report("puzzle"));
    game.At(e2e::GameFrame(kStart + 80), EnterLevel("MGLens"));
    game.At(e2e::GameFrame(kStart + 200), Report("pieces"));
    game.At(e2e::GameFrame(kStart + 200), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kStart + 202);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGLens", "probe: pieces [stage 2, 0 locked, 0 at home, one held]",
                                      "Load Level Map scene1", "probe: puzzle [none]", "Load Level Map MGLens",
                                      "probe: pieces [stage 2, 0 locked, 0 at home]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The painting is whole again."), 0);
}

} // namespace
