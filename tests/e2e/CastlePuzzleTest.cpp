// The rotating pieces in the running demo: real left and right clicks turn
// every stone home (the middle one rests at 45 degrees); the completion
// task runs once; leaving mid-turn counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "menus/Score.h"
#include "minigames/MGChain.h"
#include "minigames/MiniGameManager.h"
#include "minigames/RotationRules.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;

MGChain* RunningCastle()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGChain*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "home") {
            MGChain* castle = RunningCastle();
            int home = 0;
            for (int i = 0; castle && i < castle->PieceCount(); ++i)
                home += rotation::AtHome(castle->Piece(i)->motion.targetAngle, castle->Piece(i)->motion.homeAngle);
            text = castle ? std::to_string(home) + "/" + std::to_string(castle->PieceCount()) : "-";
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

// The solver in every frame from `first` until `last`.
void Solve(e2e::Game& game, int first, int last)
{
    auto solver = std::make_shared<e2e::CastleSolver>();
    for (int f = first; f < last; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) { solver->Step(pass); });
}

TEST(CastlePuzzle, LeftAndRightClicksTurnEveryStoneHome)
{
    constexpr int kSolverEnd = kPuzzleShown + 160;
    e2e::Game game;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 37); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCastle"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::Capture("mixed"));
    Solve(game, kPuzzleShown + 2, kSolverEnd - 40);
    game.At(e2e::GameFrame(kSolverEnd), Report("home"));
    game.At(e2e::GameFrame(kSolverEnd), e2e::Capture("home"));
    game.At(e2e::GameFrame(kSolverEnd + 220), Report("puzzle"));
    game.At(e2e::GameFrame(kSolverEnd + 220), Report("MGCastle_Completed"));
    game.CloseAtGameFrame(kSolverEnd + 222);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCastle", "probe: puzzle [MGCastle]", "probe: home [9/9]",
                                      "The castle gate's stones are all upright.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGCastle_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The castle gate's stones are all upright."), 1);
    for (const std::string& line : log)
        if (line.find("!Warning") != std::string::npos && line.find("scripts/demo.lua") == std::string::npos
            && line.find("WindowMiniGameDialog") == std::string::npos)
            ADD_FAILURE() << line;
    e2e::Image mixed = run.Frame("mixed");
    e2e::Image home = run.Frame("home");
    ASSERT_FALSE(mixed.Empty() || home.Empty());
    mixed.KeepAsPng("castle_mixed");
    home.KeepAsPng("castle_home");
}

TEST(CastlePuzzle, LeavingMidTurnCountsNothing)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCastle"));
    game.At(e2e::GameFrame(kPuzzleShown - 2), e2e::MoveDesign(412, 284));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::ClickDesign(412, 284));
    game.At(e2e::GameFrame(kPuzzleShown + 1), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kPuzzleShown + 42);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCastle", "Load Level Map scene1", "probe: puzzle [none]",
                                      "probe: MiniGameCompleted [0]" }))
        << run.Describe();
}

} // namespace
