// The sum square in the running demo: real clicks, worked out from the
// tiles' numbers and places, select a tile and swap it with a second one
// until every quarter adds up to 34, for a few shuffles; each completion
// leads back to the gallery. Leaving while two tiles glide
// counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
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

TEST(SumSquarePuzzle, ClicksWorkedOutFromTheTilesNumbersSwapThemUntilEveryQuarterIs34ForEverySeed)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 6000;
    e2e::SeededSolves solves { "MGSumSquare", { 1, 8, 30 } };
    solves.onSolved = [](e2e::Pass&) { Probe("sums"); };
    solves.atEnd = [](e2e::Pass&) { Probe("MGSumSquare_Completed"); };
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves,
        { "Load Level Map MGSumSquare", "probe: MGSumSquare plan", "Every quarter of the lock adds up to 34.",
            "Load Level Map PuzzleGallery" }))
        << run.Describe();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, { "probe: MGSumSquare plan", "probe: sums [34 34 34 34]" })) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every quarter of the lock adds up to 34."), int(solves.seeds.size()));
    // Every click selected or swapped at the first try.
    EXPECT_EQ(e2e::CountLines(log, "probe: MGSumSquare no effect"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGSumSquare_Completed [3]"), 1) << run.Describe();
    ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
}

TEST(SumSquarePuzzle, LeavingWhileTilesGlideCountsNothing)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGSumSquare"));
    auto swapper = e2e::PlayerFor("MGSumSquare");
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
