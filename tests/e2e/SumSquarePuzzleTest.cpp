// The sum square in the running demo: real clicks select a tile and swap it
// with a second one until every quarter adds up to 34; the completion task
// runs once and leads back to the gallery. Leaving while two tiles glide
// counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
#include "minigames/MGSumSquare.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;

MGSumSquare* RunningSquare()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGSumSquare*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

void Probe(const std::string& what)
{
    std::string text;
    if (what == "puzzle") {
        text = e2e::RunningPuzzleName();
    } else if (what == "sums") {
        MGSumSquare* square = RunningSquare();
        if (square)
            for (int sum : square->Board().Sums())
                text += (text.empty() ? "" : " ") + std::to_string(sum);
    } else {
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    }
    LogLine("probe: " + what + " [" + text + "]");
}

using e2e::ExpectNoWarnings;

TEST(SumSquarePuzzle, RealClicksSwapTilesUntilEveryQuarterIs34)
{
    constexpr int kEnd = kPuzzleShown + 1200;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGSumSquare"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        pass.Capture("start");
    });
    auto swapper = std::make_shared<e2e::SumSquareSolver>();
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [swapper](e2e::Pass& pass) {
            MGSumSquare* square = RunningSquare();
            if (square && square->Solved()) {
                static bool said = false;
                if (!said) {
                    said = true;
                    LogLine("probe: solved after " + std::to_string(swapper->swaps + 1) + " swaps");
                    Probe("sums");
                    pass.Capture("solved");
                }
                return;
            }
            swapper->Step(pass);
        });
    auto probes = [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGSumSquare_Completed");
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kEnd), probes);
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGSumSquare", "probe: puzzle [MGSumSquare]", "probe: swaps planned",
                                      "probe: solved after", "probe: sums [34 34 34 34]",
                                      "Every quarter of the lock adds up to 34.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGSumSquare_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every quarter of the lock adds up to 34."), 1);
    // Every click selected or swapped at the first try.
    EXPECT_EQ(e2e::CountLines(log, "probe: tile not selected"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: no swap"), 0);
    ExpectNoWarnings(log);
    for (const char* name : { "start", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("sumsquare_") + name);
    }
}

TEST(SumSquarePuzzle, LeavingWhileTilesGlideCountsNothing)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGSumSquare"));
    auto swapper = std::make_shared<e2e::SumSquareSolver>();
    auto left = std::make_shared<bool>(false);
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [swapper, left](e2e::Pass& pass) {
            MGSumSquare* square = RunningSquare();
            if (*left || !square)
                return;
            if (square->Moving()) {
                *left = true;
                LogLine("probe: gliding");
                EnterLevel("PuzzleGallery")(pass);
                return;
            }
            swapper->Step(pass);
        });
    game.At(e2e::GameFrame(kPuzzleShown + 220), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGSumSquare_Completed");
        Probe("MiniGameCompleted");
    });
    game.CloseAtGameFrame(kPuzzleShown + 222);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: gliding", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGSumSquare_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
