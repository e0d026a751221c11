// The stone memory in the running demo: a player watches each round's
// playback and real clicks repeat the stones it saw go down (a wrong click
// first replays the round); the last round solves it and the completion
// leads back to the gallery, for a few sequences. Leaving during the playback counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGSimon.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;
MGSimon* RunningSimon()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGSimon*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

void Probe(const std::string& what)
{
    std::string text;
    if (what == "puzzle") {
        text = e2e::RunningPuzzleName();
    } else if (what == "round") {
        MGSimon* simon = RunningSimon();
        text = simon ? std::to_string(simon->CurrentRound() + 1) + " stage " + std::to_string(simon->mStage) : "-";
    } else {
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    }
    LogLine("probe: " + what + " [" + text + "]");
}

using e2e::ExpectNoWarnings;

TEST(SimonPuzzle, ClicksRepeatTheStonesWatchedInEachRoundAfterAWrongOneReplaysItForEverySeed)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 8000;
    e2e::SeededSolves solves { "MGSimon", { 1, 13, 42 } };
    // The watcher (the first seed's first press goes to a wrong stone), with
    // the rounds and stages as they change.
    solves.player = [](const std::string& name) -> e2e::Solver {
        auto player = std::make_shared<e2e::SimonPlayer>();
        player->capture = name;
        player->oneWrong = name == "MGSimon_1_";
        auto lastRound = std::make_shared<int>(-1);
        auto lastStage = std::make_shared<int>(-1);
        auto mid = std::make_shared<bool>(false);
        return [=](e2e::Pass& pass) {
            MGSimon* simon = RunningSimon();
            if (simon && (simon->CurrentRound() != *lastRound || (simon->mStage == 1 && *lastStage == 2))) {
                *lastRound = simon->CurrentRound();
                Probe("round");
                if (*lastRound == 1 && !*mid) {
                    *mid = true;
                    pass.Capture(name + "mid");
                }
            }
            if (simon)
                *lastStage = simon->mStage;
            return player->Step(pass);
        };
    };
    solves.atEnd = [](e2e::Pass&) { Probe("MGSimon_Completed"); };
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGSimon", "probe: round [1 stage", "probe: a wrong stone",
                                      "probe: round [1 stage 1]", "probe: round [2 stage" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "probe: a wrong stone"), 1);
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, { "Load Level Map MGSimon", "probe: round [1 stage", "probe: round [2 stage",
                                          "The shrine's stones are quiet again.",
                                          "Load Level Map PuzzleGallery" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The shrine's stones are quiet again."), int(solves.seeds.size()));
    EXPECT_EQ(e2e::CountLines(log, "probe: MGSimon_Completed [3]"), 1) << run.Describe();
    ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
}

TEST(SimonPuzzle, LeavingDuringThePlaybackCountsNothing)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGSimon"));
    auto left = std::make_shared<bool>(false);
    for (int f = kPuzzleShown; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [left](e2e::Pass& pass) {
            MGSimon* simon = RunningSimon();
            // Into the playback: a stone of the sequence is down.
            if (*left || !simon || simon->mStage != 1 || simon->SequencePosition() < 1)
                return;
            *left = true;
            Probe("round");
            EnterLevel("PuzzleGallery")(pass);
        });
    game.At(e2e::GameFrame(kPuzzleShown + 220), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGSimon_Completed");
        Probe("MiniGameCompleted");
    });
    game.CloseAtGameFrame(kPuzzleShown + 222);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: round [1 stage 1]", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGSimon_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
