// The coloured rings in the running demo: real left and right clicks turn
// the rings back through the mix until each outer ring shows its colour;
// the completion task runs once and leads back to the gallery. Leaving
// while a ring turns counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
#include "minigames/MGCage.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;

MGCage* RunningCage()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGCage*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

void Probe(const std::string& what)
{
    std::string text;
    if (what == "puzzle") {
        text = e2e::RunningPuzzleName();
    } else {
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    }
    LogLine("probe: " + what + " [" + text + "]");
}

using e2e::ExpectNoWarnings;

TEST(CagePuzzle, RealClicksTurnTheRingsBackUntilEachShowsItsColour)
{
    constexpr int kEnd = kPuzzleShown + 2400;
    e2e::Game game;
    game.maxGameFrames = 4000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCage"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        pass.Capture("start");
    });
    auto turner = std::make_shared<e2e::CageSolver>();
    auto said = std::make_shared<bool>(false);
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [turner, said](e2e::Pass& pass) {
            MGCage* cage = RunningCage();
            if (cage && cage->mStage == 4 && !*said) {
                *said = true;
                LogLine("probe: solved after " + std::to_string(turner->next) + " turns");
                pass.Capture("solved");
                return;
            }
            if (turner->next == 3 && turner->phase == 4)
                pass.Capture("turning");
            turner->Step(pass);
        });
    auto probes = [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGCage_Completed");
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kEnd), probes);
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCage", "probe: puzzle [MGCage]", "probe: turns planned",
                                      "probe: solved after", "Each ring of the cage shows its own colour.",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGCage_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Each ring of the cage shows its own colour."), 1);
    EXPECT_EQ(e2e::CountLines(log, "probe: no turn"), 0);
    ExpectNoWarnings(log);
    for (const char* name : { "start", "turning", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("cage_") + name);
    }
}

TEST(CagePuzzle, LeavingWhileARingTurnsCountsNothing)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCage"));
    auto turner = std::make_shared<e2e::CageSolver>();
    auto left = std::make_shared<bool>(false);
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [turner, left](e2e::Pass& pass) {
            MGCage* cage = RunningCage();
            if (*left || !cage)
                return;
            if (!cage->NoRingTurning()) {
                *left = true;
                LogLine("probe: turning");
                EnterLevel("PuzzleGallery")(pass);
                return;
            }
            turner->Step(pass);
        });
    game.At(e2e::GameFrame(kPuzzleShown + 220), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGCage_Completed");
        Probe("MiniGameCompleted");
    });
    game.CloseAtGameFrame(kPuzzleShown + 222);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: turning", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGCage_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
