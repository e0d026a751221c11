// The microbe catching minigame in the running demo: a player clicks the
// good microbes it sees as they fly, two rounds, and the game is back in
// quest mode with the completion task run, for a few seeds; leaving in the middle and coming
// back starts the same way again.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/Score.h"
#include "minigames/MGCatch.h"
#include "minigames/MiniGameManager.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kSceneShown = 30;

MGCatch* RunningCatch()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGCatch*>(manager->Running()) : nullptr;
}

e2e::Action EnterLevel(const std::string& level)
{
    return [level](e2e::Pass& pass) {
        VarDB::Instance()->SetInt("MGRandomSeed", 35);
        e2e::EnterLevel(level)(pass);
    };
}

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        MGCatch* game = RunningCatch();
        if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "mode") {
            text = std::to_string(QUItemManager::Instance()->gameMode);
        } else if (what == "start") {
            text = game ? "round " + std::to_string(game->RoundNumber()) + " speed "
                    + std::to_string(int(game->MoveSpeed())) + " flying " + std::to_string(game->FlyingTarget())
                    + " kinds " + std::to_string(game->Kinds().size())
                        : "-";
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

TEST(CatchMinigame, TwoRoundsCaughtByClicksOnTheGoodMicrobesSeenReturnToQuestModeForEverySeed)
{
    // The game goes back to quest mode when done, and so does the level
    // (it is not played twice in one game): a game per seed, side by side.
    e2e::SeededSolves solves { "MGCatch", { 35, 8, 21 } };
    // The catcher, with the rounds it reached and frames of the first
    // flights, the second round and the end.
    solves.player = [](const std::string& name) -> e2e::Solver {
        auto catcher = std::make_shared<e2e::CatchPlayer>();
        auto round = std::make_shared<int>(0);
        auto passes = std::make_shared<int>(0);
        auto won = std::make_shared<bool>(false);
        return [=](e2e::Pass& pass) {
            MGCatch* running = RunningCatch();
            if (!running)
                return *won;
            if (*round == 0) {
                *round = 1;
                Report("start")(pass);
                Report("mode")(pass);
            }
            if (++*passes == 60)
                pass.Capture(name + "start");
            if (running->RoundNumber() != *round) {
                *round = running->RoundNumber();
                LogLine("probe: round [" + std::to_string(*round) + "] after " + std::to_string(catcher->clicks)
                    + " clicks");
                if (*round == 2)
                    pass.Capture(name + "mid");
            }
            if (running->Won()) {
                if (!*won) {
                    *won = true;
                    LogLine("probe: won");
                    pass.Capture(name + "solved");
                }
                return true;
            }
            catcher->Step(pass);
            return false;
        };
    };
    solves.atEnd = [](e2e::Pass& pass) {
        for (const char* what : { "puzzle", "mode", "MGCatch_Completed" })
            Report(what)(pass);
    };
    for (const e2e::SeedRun& seed : e2e::SolveSeedsApart(solves, 3000)) {
        const e2e::Result& run = seed.run;
        const e2e::SeededSolves& one = seed.solves;
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_FALSE(run.forcedClose) << run.Describe();
        std::vector<std::string> log = run.GameLog();
        EXPECT_TRUE(e2e::EverySeedInOrder(log, one,
            { "Load Level Map MGCatch", "probe: start [round 1 speed 180 flying 4 kinds 5]", "probe: mode [3]",
                "probe: round [2]", "probe: round [3]", "probe: won", "The glasses are full.",
                "Load Level Map PuzzleGallery" }))
            << run.Describe();
        EXPECT_TRUE(e2e::InOrder(log, { "probe: puzzle [none]", "probe: mode [0]", "probe: MGCatch_Completed [1]" }))
            << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, "The glasses are full."), 1);
        e2e::ExpectNoWarnings(log);
        e2e::KeepSeededFrames(run, one);
    }
}

TEST(CatchMinigame, LeavingMidRoundAndComingBackStartsTheSameWay)
{
    constexpr int kShown = kSceneShown + 40;
    e2e::Game game;
    // Round 1 has nothing to catch and sets no speed or flight count;
    // round 2 sets both. A second start must not fly at round 2's values.
    game.At(e2e::GameFrame(1), [](e2e::Pass&) {
        VarDB* settings = VarDB::Instance();
        for (const char* key : { "MGCatchMicrobesCount_1_1", "MGCatchMicrobesCount_1_2", "MGCatchMicrobeMoveSpeed1",
                 "MGCatchFlyingMicrobesCount1" })
            settings->SetInt(key, 0);
        settings->SetInt("MGCatchMicrobeMoveSpeed2", 300);
        settings->SetInt("MGCatchFlyingMicrobesCount2", 2);
    });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCatch"));
    // The mouse over the dish (not on the frame's rim), so the puzzle's
    // clock runs.
    game.At(e2e::GameFrame(kSceneShown + 2), e2e::MoveDesign(512, 300));
    game.At(e2e::GameFrame(kShown), Report("start"));
    for (int f = kShown + 1; f < kShown + 200; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            static e2e::CatchPlayer catcher;
            catcher.Step(pass);
        });
    game.At(e2e::GameFrame(kShown + 199), Report("start"));
    game.At(e2e::GameFrame(kShown + 200), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kShown + 240), Report("puzzle"));
    game.At(e2e::GameFrame(kShown + 240), Report("mode"));
    game.At(e2e::GameFrame(kShown + 241), EnterLevel("MGCatch"));
    game.At(e2e::GameFrame(kShown + 281), Report("start"));
    game.At(e2e::GameFrame(kShown + 281), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kShown + 283);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCatch", "probe: start [round 1 speed 120 flying 0 kinds 5]",
                                      "probe: start [round 2 speed 300 flying 2 kinds 5]", "Load Level Map scene1",
                                      "probe: puzzle [none]", "probe: mode [0]", "Load Level Map MGCatch",
                                      "probe: start [round 1 speed 120 flying 0 kinds 5]",
                                      "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The glasses are full."), 0);
}

} // namespace
