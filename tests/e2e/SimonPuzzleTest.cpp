// The stone memory in the running demo: after each round's playback real
// clicks repeat its sequence (a wrong click first replays the round); the
// last round solves it, the completion task runs once and leads back to
// the gallery. Leaving during the playback counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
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

TEST(SimonPuzzle, RealClicksRepeatEachRoundAfterAWrongOneReplaysIt)
{
    constexpr int kEnd = kPuzzleShown + 1500;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGSimon"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        Probe("round");
        pass.Capture("flash");
    });
    auto player = std::make_shared<e2e::SimonSolver>();
    player->oneWrong = true;
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [player](e2e::Pass& pass) {
            MGSimon* simon = RunningSimon();
            static int lastRound = -1;
            static int lastStage = -1;
            if (simon && (simon->CurrentRound() != lastRound || (simon->mStage == 1 && lastStage == 2))) {
                lastRound = simon->CurrentRound();
                Probe("round");
            }
            if (simon)
                lastStage = simon->mStage;
            if (simon && simon->Solved()) {
                static bool said = false;
                if (!said) {
                    said = true;
                    LogLine("probe: solved");
                    pass.Capture("solved");
                }
                return;
            }
            player->Step(pass);
        });
    auto probes = [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGSimon_Completed");
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kEnd), probes);
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGSimon", "probe: puzzle [MGSimon]", "probe: round [1 stage",
                                      "probe: a wrong stone", "probe: round [1 stage 1]", "probe: round [2 stage",
                                      "probe: solved", "The shrine's stones are quiet again.",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGSimon_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The shrine's stones are quiet again."), 1);
    ExpectNoWarnings(log);
    for (const char* name : { "flash", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("simon_") + name);
    }
}

TEST(SimonPuzzle, LeavingDuringThePlaybackCountsNothing)
{
    e2e::Game game;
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
