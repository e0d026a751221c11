// The pipe puzzle in the running demo: a player turns the pieces through
// real left and right clicks, worked out from the angles they are drawn at
// and the shipped map's, until the water runs clear, for a few mixes; the leak sound
// loops while water escapes and stops on solving and on leaving; the
// completion task runs once.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleScreen.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/sound/SoundManager.h"
#include "quest/Score.h"
#include "minigames/MGTubes.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kSceneShown = 30;

MGTubes* RunningPipes()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGTubes*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

e2e::Action Seed()
{
    return [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 35); };
}

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        if (what == "leaking") {
            SoundManager* sound = SoundManager::Peek();
            text = sound && sound->IsSoundPlaying("Sound", "Water_Leaking") ? "yes" : "no";
        } else if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "leaks") {
            MGTubes* pipes = RunningPipes();
            text = pipes ? std::to_string(pipes->LeakImageCount()) : "-";
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

TEST(PipesPuzzle, TurnsWorkedOutFromThePiecesAnglesLetTheWaterRunAndTheLeakSoundStopsForEverySeed)
{
    e2e::Game game;
    game.maxGameFrames = 8000;
    game.timeoutSeconds = 400;
    e2e::SeededSolves solves { "MGPipesdoor", { 35, 6, 18 } };
    // A click on the empty frame first changes nothing.
    solves.player = [](const std::string& name) -> e2e::Solver {
        auto player = e2e::PlayerFor("MGPipesdoor");
        player->capture = name;
        auto passes = std::make_shared<int>(0);
        return [=](e2e::Pass& pass) {
            if (!e2e::LevelTakesInput("MGPipesdoor"))
                return false;
            if (++*passes == 1) {
                Report("puzzle")(pass);
                Report("leaking")(pass);
                e2e::ClickDesign(60, 60)(pass);
                return false;
            }
            return player->Step(pass);
        };
    };
    solves.onSolved = [](e2e::Pass& pass) {
        Report("leaking")(pass);
        Report("leaks")(pass);
    };
    solves.atEnd = [](e2e::Pass& pass) {
        for (const char* what : { "puzzle", "MGPipesdoor_Completed", "leaking" })
            Report(what)(pass);
    };
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves,
        { "Load Level Map MGPipesdoor", "probe: puzzle [MGPipesdoor]", "probe: leaking [yes]", "probe: MGPipesdoor plan",
            "The well's pipes run clear.", "Load Level Map PuzzleGallery" }))
        << run.Describe();
    // The player sees the pipes turned right before the water has run
    // through them: the leak is over by the time the puzzle is left.
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, { "probe: MGPipesdoor plan", "The well's pipes run clear." }))
        << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: puzzle [none]", "probe: MGPipesdoor_Completed [3]", "probe: leaking [no]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The well's pipes run clear."), int(solves.seeds.size()));
    EXPECT_EQ(e2e::CountLines(log, "probe: MGPipesdoor no effect"), 0);
    e2e::ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
    // The spring at the top of column 1 shows its blue cap.
    EXPECT_TRUE(e2e::Near(run.Frame("MGPipesdoor_35_solved").AtDesign(272 + 90, 54 + 30), { 70, 140, 220 }, 30));
}

TEST(PipesPuzzle, LeavingWhileWaterLeaksStopsTheSoundAndLeavesNothingBehind)
{
    constexpr int kPuzzleShown = kSceneShown + 40;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(1), Seed());
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGPipesdoor"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("leaking"));
    // A turn starts, and the level changes under it.
    game.At(e2e::GameFrame(kPuzzleShown + 1), [](e2e::Pass& pass) {
        if (const e2e::ShippedNode* node = e2e::Shipped("MGPipesdoor").Find("C3R2_Triangle"))
            e2e::ClickDesign(node->at.x, node->at.y)(pass);
    });
    game.At(e2e::GameFrame(kPuzzleShown + 3), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("leaking"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kPuzzleShown + 42);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGPipesdoor", "probe: leaking [yes]", "Load Level Map scene1",
                                      "probe: puzzle [none]", "probe: leaking [no]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The well's pipes run clear."), 0);
}

} // namespace
