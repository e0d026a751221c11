// The pause menu in the running demo: Escape opens it and pauses the game,
// Escape again (once it stands still) closes it and resumes; the item in
// hand is dropped while it is open; Continue closes it too. A player with
// the mouse alone opens it by the menu button on the screen.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/Sight.h"

#include "app/SystemDebug.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using e2e::ProbeLine;

constexpr int kSceneShown = 30;
// Design point of "ButtonContinue" (window at 272,224; control at 240,142).
constexpr int kContinueX = 512, kContinueY = 366;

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

// Where the menu button stands on the frame, found by its picture as
// shipped; one line "probe: <tag> menu buttons [n]" with "in the corner"
// when the first stands in the top right corner, within a pixel or two of
// its middle there (968, 56); the click goes to it when there is exactly
// one.
e2e::Action ClickTheMenuButton(const std::string& tag)
{
    return [tag](e2e::Pass& pass) {
        const e2e::Picture& button = e2e::ShippedPicture("resources/images/gui/menu.png");
        const std::vector<e2e::Found> found
            = e2e::FindAll(e2e::LastLook().frame, button, { 0, 0, 1024, 768 }, 12.0, button.width / 2);
        std::string at = "nowhere";
        if (!found.empty()) {
            const e2e::Point middle = e2e::Middle(found.front().at);
            at = std::abs(middle.x - 968) <= 2 && std::abs(middle.y - 56) <= 2
                ? std::string("in the corner")
                : std::to_string(middle.x) + "," + std::to_string(middle.y);
            if (found.size() == 1)
                e2e::ClickDesign(middle.x, middle.y)(pass);
        }
        LogLine("probe: " + tag + " menu buttons [" + std::to_string(found.size()) + "] " + at);
    };
}

// The button in the valley: found on the screen in the top right corner and
// clicked, it opens the menu and pauses the game; a click on Continue closes
// it and the game runs again. (The player's playthrough opens it the same
// way in a puzzle, the attic's search and the room after the ending.)
TEST(PauseMenu, TheMenuButtonOnTheScreenOpensItAndContinueClosesIt)
{
    e2e::Game game;
    game.frameMs = 50;
    const int frame = kSceneShown;
    // The hand at rest where nothing reacts, then a look at the screen.
    game.At(e2e::GameFrame(frame), e2e::MoveDesign(560, 360));
    game.At(e2e::GameFrame(frame + 2), Report("before"));
    game.At(e2e::GameFrame(frame + 2), [](e2e::Pass& pass) { pass.Look(); });
    game.At(e2e::GameFrame(frame + 3), ClickTheMenuButton("valley"));
    game.At(e2e::GameFrame(frame + 20), Report("opened"));
    game.At(e2e::GameFrame(frame + 20), e2e::Capture("opened"));
    game.At(e2e::GameFrame(frame + 22), e2e::MoveDesign(kContinueX, kContinueY));
    game.At(e2e::GameFrame(frame + 24), e2e::ClickDesign(kContinueX, kContinueY));
    game.At(e2e::GameFrame(frame + 44), Report("continued"));
    game.CloseAtGameFrame(frame + 45);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "before").find(" hidden running "), std::string::npos) << run.Describe();
    // One button, in the top right corner.
    EXPECT_NE(ProbeLine(log, "valley menu buttons").find("menu buttons [1] in the corner"), std::string::npos)
        << ProbeLine(log, "valley menu buttons");
    EXPECT_NE(ProbeLine(log, "opened").find(" shown paused "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "continued").find(" hidden running "), std::string::npos) << run.Describe();
    run.Frame("opened").KeepAsPng("pause_menu_by_button_valley");
}

} // namespace
