// The pipe puzzle in the running demo: a solver turns the pieces through
// real left and right clicks until the water runs clear; the leak sound
// loops while water escapes and stops on solving and on leaving; the
// completion task runs once.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/sound/SoundManager.h"
#include "menus/Score.h"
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

TEST(PipesPuzzle, TurnsByLeftAndRightClicksLetTheWaterRunAndTheLeakSoundStops)
{
    constexpr int kPuzzleShown = kSceneShown + 40;
    constexpr int kSolverEnd = kPuzzleShown + 900;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), Seed());
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGPipesdoor"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("leaking"));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::Capture("mixed"));
    // A click on the empty frame changes nothing.
    game.At(e2e::GameFrame(kPuzzleShown + 1), e2e::ClickDesign(60, 60));
    auto solver = std::make_shared<e2e::PipesSolver>();
    for (int f = kPuzzleShown + 2; f < kSolverEnd; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) {
            MGTubes* pipes = RunningPipes();
            static bool reported = false;
            if (pipes && pipes->SolvedTimeSet() && !reported) {
                reported = true;
                LogLine("probe: solved");
                Report("leaking")(pass);
                Report("leaks")(pass);
                pass.Capture("solved");
                return;
            }
            solver->Step(pass);
        });
    auto probes = [](e2e::Pass& pass) {
        for (const char* what : { "puzzle", "MGPipesdoor_Completed", "leaking" })
            Report(what)(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kSolverEnd), probes);
    game.CloseAtGameFrame(kSolverEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGPipesdoor", "probe: puzzle [MGPipesdoor]", "probe: leaking [yes]",
                                      "probe: solved", "probe: leaking [no]", "probe: leaks [0]",
                                      "The well's pipes run clear.", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGPipesdoor_Completed [1]", "probe: leaking [no]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The well's pipes run clear."), 1);
    for (const std::string& line : log)
        if (line.find("!Warning") != std::string::npos && line.find("scripts/demo.lua") == std::string::npos
            && line.find("WindowMiniGameDialog") == std::string::npos)
            ADD_FAILURE() << line;

    e2e::Image mixed = run.Frame("mixed");
    e2e::Image solved = run.Frame("solved");
    ASSERT_FALSE(mixed.Empty() || solved.Empty());
    mixed.KeepAsPng("pipes_mixed");
    solved.KeepAsPng("pipes_solved");
    // The spring at the top of column 1 shows its blue cap.
    EXPECT_TRUE(e2e::Near(solved.AtDesign(272 + 90, 54 + 30), { 70, 140, 220 }, 30));
}

TEST(PipesPuzzle, LeavingWhileWaterLeaksStopsTheSoundAndLeavesNothingBehind)
{
    constexpr int kPuzzleShown = kSceneShown + 40;
    e2e::Game game;
    game.At(e2e::GameFrame(1), Seed());
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGPipesdoor"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("leaking"));
    // A turn starts, and the level changes under it.
    game.At(e2e::GameFrame(kPuzzleShown + 1), [](e2e::Pass& pass) {
        if (MGTubes* pipes = RunningPipes())
            if (Node* node = pipes->CellNode(3, 2))
                e2e::ClickDesign(int(node->GetPosX()), int(node->GetPosY()))(pass);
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
