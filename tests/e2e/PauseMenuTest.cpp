// The pause menu in the running demo: Escape opens it and pauses the game,
// Escape again (once it stands still) closes it and resumes; the item in
// hand is dropped while it is open; Continue closes it too.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::ProbeLine;

constexpr int kSceneShown = 30;
// Design point of "ButtonContinue" (window at 272,224; control at 240,110).
constexpr int kContinueX = 512, kContinueY = 334;

e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass&) {
        WidgetBase* menu = WidgetManager::Instance()->FindWidget("WindowPauseMenu");
        LogLine("probe: " + tag + (menu && menu->shown ? " shown" : " hidden")
            + (GameBoard::Instance()->IsPaused() ? " paused" : " running") + " hand ["
            + QUItemManager::Instance()->activeItem + "] |");
    };
}

TEST(PauseMenu, EscapeOpensAndClosesItAndContinueResumes)
{
    e2e::Game game;
    game.frameMs = 50;
    const int open = kSceneShown + 10;
    game.At(e2e::GameFrame(open - 1), Report("before"));
    game.At(e2e::GameFrame(open), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(open + 1), Report("opened"));
    game.At(e2e::GameFrame(open + 5), [](e2e::Pass&) { QUItemManager::Instance()->activeItem = "Key"; });
    game.At(e2e::GameFrame(open + 6), Report("held"));
    game.At(e2e::GameFrame(open + 30), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(open + 31), Report("escaped"));
    game.At(e2e::GameFrame(open + 60), Report("closed"));
    game.At(e2e::GameFrame(open + 61), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(open + 90), e2e::ClickDesign(kContinueX, kContinueY));
    game.At(e2e::GameFrame(open + 120), Report("continued"));
    game.At(e2e::GameFrame(open + 120), e2e::Capture("continued"));
    game.CloseAtGameFrame(open + 121);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "before").find(" hidden running "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "opened").find(" shown paused "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "held").find(" shown paused hand [] |"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "closed").find(" hidden running "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "continued").find(" hidden running "), std::string::npos) << run.Describe();
}

} // namespace
