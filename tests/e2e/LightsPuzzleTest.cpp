// The lights puzzle in the running demo: real clicks on the buttons, worked
// out from the lamps shown, light every lamp from the map's pattern (and the
// hatch leads into the attic), and again after the reset button has
// darkened them; the completion task runs once; leaving mid-play leaves
// nothing counted.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGLightall.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;
// The reset button's place in the demo's map.
constexpr int kResetX = 512, kResetY = 160 + 4 * 96 + 60;

using e2e::EnterLevel;

// The lamps lit.
std::optional<std::string> LightsProbes(const std::string& what)
{
    if (what != "lit")
        return std::nullopt;
    MGLightall* lights = e2e::RunningPuzzle<MGLightall>();
    int lit = 0;
    for (int r = 0; lights && r < lights->Board().Rows(); ++r)
        for (int c = 0; c < lights->Board().Columns(); ++c)
            lit += lights->Board().On(r, c) ? 1 : 0;
    return lights ? std::to_string(lit) : "-";
}

e2e::Action Report(const std::string& what) { return e2e::Report(what, LightsProbes); }

// The player in every frame from `first` on; once the lamps it sees are all
// lit, `solved` runs.
void SolveFrom(e2e::Game& game, int first, e2e::Action solved)
{
    auto solver = e2e::PlayerFor("MGLightall");
    auto said = std::make_shared<bool>(false);
    game.At(e2e::EveryGameFrame(), [solver, said, first, solved](e2e::Pass& pass) {
        if (pass.Frame() < first || *said)
            return;
        if (solver->Step(pass)) {
            *said = true;
            solved(pass);
        }
    });
}

using e2e::ExpectNoWarnings;

TEST(LightsPuzzle, RealClicksLightEveryLampFromTheMapsPattern)
{
    constexpr int kEnd = kPuzzleShown + 600;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGLightall"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("lit"));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::Capture("start"));
    SolveFrom(game, kPuzzleShown + 2, [](e2e::Pass& pass) {
        Report("lit")(pass);
        pass.Capture("lit");
    });
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MGLightall_Completed")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kEnd), probes);
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGLightall", "probe: puzzle [MGLightall]", "probe: lit [4]",
                                      "probe: lit [16]", "Every lamp of the hatch is lit.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGLightall_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every lamp of the hatch is lit."), 1);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGLightall no effect"), 0);
    ExpectNoWarnings(log);
    e2e::Image start = run.Frame("start");
    e2e::Image lit = run.Frame("lit");
    ASSERT_FALSE(start.Empty() || lit.Empty());
    start.KeepAsPng("lights_start");
    lit.KeepAsPng("lights_lit");
    // The top-left lamp starts dark and ends lit.
    EXPECT_FALSE(e2e::Near(start.AtDesign(368, 208), { 255, 236, 150 }, 30));
    EXPECT_TRUE(e2e::Near(lit.AtDesign(368, 208), { 255, 236, 150 }, 30));
}

TEST(LightsPuzzle, TheResetButtonDarkensEveryLampAndTheyCanBeLitAgain)
{
    constexpr int kEnd = kPuzzleShown + 600;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGLightall"));
    game.At(e2e::GameFrame(kPuzzleShown - 2), e2e::MoveDesign(kResetX, kResetY));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::ClickDesign(kResetX, kResetY));
    game.At(e2e::GameFrame(kPuzzleShown + 2), Report("lit"));
    SolveFrom(game, kPuzzleShown + 4, Report("lit"));
    e2e::EndAfterLeavingThePuzzle(game, Report("MGLightall_Completed"));
    game.At(e2e::GameFrame(kEnd), Report("MGLightall_Completed"));
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGLightall", "probe: lit [0]", "probe: lit [16]",
                                      "Every lamp of the hatch is lit.", "probe: MGLightall_Completed [1]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

TEST(LightsPuzzle, LeavingMidPlayCountsNothing)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGLightall"));
    game.At(e2e::GameFrame(kPuzzleShown - 2), e2e::MoveDesign(368, 208));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::ClickDesign(368, 208));
    game.At(e2e::GameFrame(kPuzzleShown + 2), Report("lit"));
    game.At(e2e::GameFrame(kPuzzleShown + 3), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kPuzzleShown + 42);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGLightall", "probe: lit [7]", "Load Level Map scene1",
                                      "probe: puzzle [none]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every lamp of the hatch is lit."), 0);
}

} // namespace

namespace {

// The hatch in the keeper's room: a click opens the lights; lit, they lead
// up into the attic (not to the gallery), and from then on the hatch leads
// there at once.
TEST(LightsPuzzle, TheKeepersRoomHatchLeadsThroughTheLightsIntoTheAttic)
{
    constexpr int kHatchX = 540, kHatchY = 130;
    constexpr int kClick = kSceneShown + 42;
    constexpr int kLights = kClick + 40;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("scene2"));
    game.At(e2e::GameFrame(kClick - 3), e2e::Capture("room"));
    game.At(e2e::GameFrame(kClick - 2), e2e::MoveDesign(kHatchX, kHatchY));
    game.At(e2e::GameFrame(kClick), e2e::ClickDesign(kHatchX, kHatchY));
    game.At(e2e::GameFrame(kLights), Report("puzzle"));
    SolveFrom(game, kLights + 2, Report("lit"));
    // Once in the attic: back to the room and the hatch again.
    auto back = std::make_shared<int>(0);
    game.At(e2e::EveryGameFrame(), [back](e2e::Pass& pass) {
        if (*back == 0 && e2e::LevelTakesInput("attic"))
            *back = pass.Frame();
        if (*back == 0)
            return;
        const int after = pass.Frame() - *back;
        if (after == 100) {
            Report("puzzle")(pass);
            EnterLevel("scene2")(pass);
        } else if (after == 140) {
            e2e::MoveDesign(kHatchX, kHatchY)(pass);
        } else if (after == 142) {
            e2e::ClickDesign(kHatchX, kHatchY)(pass);
        } else if (after == 180) {
            Report("puzzle")(pass);
        } else if (after == 182) {
            pass.Close();
        }
    });
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map scene2", "Game: Click item: Hatch", "Load Level Map MGLightall",
                                      "probe: puzzle [MGLightall]", "probe: lit [16]", "Every lamp of the hatch is lit.",
                                      "Load Level Map attic", "probe: puzzle [none]", "Load Level Map scene2",
                                      "Game: Click item: Hatch", "Hatch: up into the attic", "Load Level Map attic",
                                      "probe: puzzle [none]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Load Level Map MGLightall"), 1);
    EXPECT_EQ(e2e::CountLines(log, "Load Level Map PuzzleGallery"), 0);
    ExpectNoWarnings(log);
    e2e::Image room = run.Frame("room");
    ASSERT_FALSE(room.Empty());
    room.KeepAsPng("scene2_hatch");
    // The hatch's brass ring.
    EXPECT_TRUE(e2e::Near(room.AtDesign(kHatchX + 7, kHatchY), { 200, 170, 90 }, 40));
}

} // namespace
