// The random-click penalty in the running demo: six clicks on nothing
// within the demo's two seconds tilt the pointer and fade it, scene clicks
// are ignored for three seconds of running time, and the pause freezes it.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "scene/GameBoard.h"
#include "widgets/BaseGUI.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kSceneShown = 30;
constexpr int kSkyX = 512, kSkyY = 250;
constexpr int kLanternX = 360, kLanternY = 640;

e2e::Action ReportPenalty(const std::string& tag)
{
    return [=](e2e::Pass&) {
        BaseGUI* gui = BaseGUI::Current();
        LogLine("probe: " + tag + (gui->IsClickPenaltyActive() ? " penalty" : " free") + " angle "
            + std::to_string(int(gui->mainCursor.angleZ)) + " alpha " + std::to_string(gui->mainCursor.transparency)
            + " state " + std::to_string(gui->suspendState));
    };
}

// Six clicks on the sky, one a frame, from the frame on.
void RandomClicks(e2e::Game& game, int from)
{
    for (int i = 0; i < 6; ++i)
        game.At(e2e::GameFrame(from + i), e2e::ClickDesign(kSkyX, kSkyY));
}

TEST(ClickPenalty, SixRandomClicksTiltThePointerAndBlockSceneClicksForThreeSeconds)
{
    e2e::Game game;
    const int start = kSceneShown;
    RandomClicks(game, start);
    // 20 ms a frame: three seconds are 150 frames.
    game.At(e2e::GameFrame(start + 20), ReportPenalty("early"));
    game.At(e2e::GameFrame(start + 20), e2e::Capture("tilted"));
    game.At(e2e::GameFrame(start + 40), e2e::ClickDesign(kLanternX, kLanternY));
    game.At(e2e::GameFrame(start + 41), ReportPenalty("blocked"));
    game.At(e2e::GameFrame(start + 165), e2e::MoveDesign(kSkyX, kSkyY));
    game.At(e2e::GameFrame(start + 170), ReportPenalty("over"));
    game.At(e2e::GameFrame(start + 171), e2e::Capture("upright"));
    game.At(e2e::GameFrame(start + 175), e2e::ClickDesign(kLanternX, kLanternY));
    game.CloseAtGameFrame(start + 180);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: early penalty", "probe: blocked penalty", "probe: over free angle 0 alpha 255" }))
        << run.GameLogText();
    const int early = e2e::FindLine(log, "probe: early penalty");
    ASSERT_GE(early, 0);
    EXPECT_EQ(log[size_t(early)].find(" angle 0 "), std::string::npos) << log[size_t(early)];
    EXPECT_NE(log[size_t(early)].find(" alpha 130 "), std::string::npos) << log[size_t(early)];
    // The click during the penalty reached nothing; the one after it did.
    EXPECT_EQ(e2e::CountLines(log, "Game: Click item: Lantern"), 1);
    EXPECT_GT(e2e::FindLine(log, "Game: Click item: Lantern"), e2e::FindLine(log, "probe: over"));

    e2e::Image tilted = run.Frame("tilted");
    e2e::Image upright = run.Frame("upright");
    ASSERT_FALSE(tilted.Empty());
    ASSERT_FALSE(upright.Empty());
    tilted.KeepAsPng("penalty_tilted");
    upright.KeepAsPng("penalty_upright");
    // The pointer's pixels differ where it hangs from the mouse point.
    int differing = 0;
    for (int dy = 0; dy < 32; ++dy)
        for (int dx = 0; dx < 32; ++dx)
            if (tilted.AtDesign(kSkyX + dx, kSkyY + dy) != upright.AtDesign(kSkyX + dx, kSkyY + dy))
                ++differing;
    EXPECT_GT(differing, 20) << "the tilted, faded pointer looks different";
}

TEST(ClickPenalty, ThePauseWindowFreezesIt)
{
    e2e::Game game;
    const int start = kSceneShown;
    RandomClicks(game, start);
    game.At(e2e::GameFrame(start + 20), e2e::Press(SDLK_ESCAPE));
    // The pause menu suspends the game while it shows; the demo's pause
    // window has no behaviour of its own yet.
    game.At(e2e::GameFrame(start + 21), [](e2e::Pass&) { BaseGUI::Current()->Suspend(); });
    // Far more than three seconds later it still runs, frozen upright.
    game.At(e2e::GameFrame(start + 250), ReportPenalty("paused"));
    game.CloseAtGameFrame(start + 252);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "probe: paused penalty angle 0 alpha 255 state 1"), 1) << run.GameLogText();
}

} // namespace
