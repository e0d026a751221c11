// The rotating pieces in the running demo: left and right clicks worked out
// from the angles the stones are drawn at turn every stone to its shipped
// angle (the middle one rests at 45 degrees), for a few mixes; each
// completion leads back to the gallery; leaving mid-turn counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGChain.h"
#include "minigames/MiniGameManager.h"
#include "minigames/RotationRules.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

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

TEST(CastlePuzzle, ClicksWorkedOutFromTheStonesAnglesTurnEveryStoneHomeForEverySeed)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 4000;
    e2e::SeededSolves solves { "MGCastle", { 37, 4, 12 } };
    solves.onSolved = Report("home");
    solves.atEnd = Report("MGCastle_Completed");
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves,
        { "Load Level Map MGCastle", "probe: MGCastle plan", "The castle gate's stones are all upright.",
            "Load Level Map PuzzleGallery" }))
        << run.Describe();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, { "probe: MGCastle plan", "probe: home [9/9]" })) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The castle gate's stones are all upright."), int(solves.seeds.size()));
    EXPECT_EQ(e2e::CountLines(log, "probe: MGCastle no effect"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGCastle_Completed [3]"), 1) << run.Describe();
    e2e::ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
}

TEST(CastlePuzzle, LeavingMidTurnCountsNothing)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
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
