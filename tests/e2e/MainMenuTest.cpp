// The main menu in the running demo: the game starts in it over the level
// it will play, greeting the player with the menu music while the game and
// its music wait; the message queue runs under it; Escape asks to exit
// (not while the menu fades); Play asks for a difficulty first and enters
// the level with the interface shown; the pause menu's "Main menu" brings
// it back with the game kept paused.
#include "tests/e2e/GameHarness.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/gui/GUIElement.h"
#include "engine/sound/SoundManager.h"
#include "menus/WidgetMainMenu.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "widgets/Inventory.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using e2e::ProbeLine;
using e2e::ClickAt;

namespace fs = std::filesystem;

constexpr int kSceneShown = 30;
// Design points: the menu's Play button, the first difficulty, the pause
// menu's "Main menu" button.
constexpr int kPlayX = 512, kPlayY = 330;
constexpr int kEasyX = 512, kEasyY = 334;
constexpr int kMainMenuX = 512, kMainMenuY = 486;

std::shared_ptr<e2e::Sandbox> AnnaBox(const std::string& difficulty)
{
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string save = box->SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" mId=\"Anna\" mActivePlayer=\"1\" "
           "mFullScreen=\"0\" mDifficultyLevel=\""
        << difficulty << "\"/></mPlayers></cPManager>\n";
    return box;
}

bool Shown(const std::string& name)
{
    WidgetBase* window = WidgetManager::Instance()->FindWidget(name);
    return window && window->shown;
}

const char* Activity(const std::string& channel, const std::string& sound)
{
    switch (audio::GetActivity(SoundManager::Instance()->GetSoundHandle(channel, sound))) {
    case audio::kPlaying:
        return "playing";
    case audio::kPaused:
        return "paused";
    default:
        return "stopped";
    }
}

// "probe: <tag> menu shown|hidden [greeting] paused|running interface
// shown|hidden <window>:1|0 ... menu-music <activity> music <activity> level
// <id> |"
e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass&) {
        auto* menu = dynamic_cast<WidgetMainMenu*>(WidgetManager::Instance()->FindWidget("MainMenu"));
        std::string greeting;
        if (menu && menu->shown)
            for (KTGUI::GUIElement* element : menu->elements)
                if (element->name == "TextGreetings" && element->show)
                    greeting = Platform::Utf8FromWide(element->GetText());
        GameBoard* board = GameBoard::Instance();
        std::string line = "probe: " + tag + (menu && menu->shown ? " menu shown [" : " menu hidden [") + greeting
            + "]" + (board->IsPaused() ? " paused" : " running") + " interface "
            + (Inventory::Instance()->containerShown ? "shown" : "hidden");
        for (const char* window : { "WindowExit", "WindowMessageBox", "WindowDifficulties", "WindowPauseMenu" })
            line += std::string(" ") + window + ":" + (Shown(window) ? "1" : "0");
        line += std::string(" menu-music ") + Activity("Menu", "Menu") + " music " + Activity("Music", "theme1")
            + " level " + QULevelManager::Instance()->currentLevelId + " |";
        LogLine(line);
    };
}

// The middle of a dialog box's button, in design units.
e2e::Action ClickBoxButton(const std::string& name, const std::string& button)
{
    return [=](e2e::Pass& pass) {
        auto* box = dynamic_cast<WidgetDialogBox*>(WidgetManager::Instance()->FindWidget(name));
        WidgetRect rect;
        if (!box || !box->GetItemRect(button, rect)) {
            LogLine("probe: no button " + button);
            return;
        }
        e2e::ClickDesign((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)(pass);
    };
}

TEST(MainMenu, TheGameStartsInTheMenuAndPlayAsksForADifficultyThenEntersTheLevel)
{
    e2e::Game game(AnnaBox(""));
    game.mainMenu = e2e::Game::Menu::Stays;
    game.frameMs = 50;
    game.At(e2e::GameFrame(kSceneShown), Report("start"));
    game.At(e2e::GameFrame(kSceneShown), e2e::Capture("menu"));
    // The menu lets the message queue run.
    game.At(e2e::GameFrame(kSceneShown + 1),
        [](e2e::Pass&) { MessageDialogManager::Instance()->AddMessage("BrokenUserSave"); });
    game.At(e2e::GameFrame(kSceneShown + 20), Report("message"));
    game.At(e2e::GameFrame(kSceneShown + 21), ClickBoxButton("WindowMessageBox", "ButtonOk"));
    game.At(e2e::GameFrame(kSceneShown + 40), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(kSceneShown + 55), Report("exit"));
    game.At(e2e::GameFrame(kSceneShown + 56), ClickBoxButton("WindowExit", "ButtonNo"));
    game.At(e2e::GameFrame(kSceneShown + 75), Report("stayed"));
    ClickAt(game, kSceneShown + 80, kPlayX, kPlayY);
    game.At(e2e::GameFrame(kSceneShown + 100), Report("difficulty"));
    ClickAt(game, kSceneShown + 110, kEasyX, kEasyY);
    game.At(e2e::GameFrame(kSceneShown + 150), Report("played"));
    game.At(e2e::GameFrame(kSceneShown + 150), e2e::Capture("played"));
    game.CloseAtGameFrame(kSceneShown + 151);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    const std::string start = ProbeLine(log, "start");
    EXPECT_NE(start.find(" menu shown [Welcome to the valley, Anna!] paused interface hidden"), std::string::npos)
        << run.Describe();
    EXPECT_NE(start.find(" menu-music playing music paused "), std::string::npos) << start;
    const std::string level = start.substr(start.find(" level ") + 7);
    EXPECT_NE(level, " |") << "the level is loaded behind the menu";
    EXPECT_NE(ProbeLine(log, "message").find(" menu shown [Welcome to the valley, Anna!] paused interface hidden "
                                             "WindowExit:0 WindowMessageBox:1 "),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "exit").find(" menu shown [Welcome to the valley, Anna!] paused interface hidden "
                                          "WindowExit:1 WindowMessageBox:0 "),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "stayed").find(" menu shown [Welcome to the valley, Anna!] paused interface hidden "
                                            "WindowExit:0 "),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "difficulty").find(" menu shown [Welcome to the valley, Anna!] paused interface hidden "
                                                "WindowExit:0 WindowMessageBox:0 WindowDifficulties:1 "),
        std::string::npos)
        << run.Describe();
    const std::string played = ProbeLine(log, "played");
    // The menu music fades out over a second of the audio device's own
    // time (the unit test measures it); here only the game music is read.
    EXPECT_NE(played.find(" menu hidden [] running interface shown WindowExit:0 WindowMessageBox:0 "
                          "WindowDifficulties:0 WindowPauseMenu:0 menu-music "),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(played.find(" music playing level " + level), std::string::npos) << played;
    EXPECT_NE(run.SaveFile("users.xml").find("resources/difficulties/easy.xml"), std::string::npos)
        << run.SaveFile("users.xml");

    e2e::Image menu = run.Frame("menu");
    ASSERT_FALSE(menu.Empty());
    menu.KeepAsPng("main_menu");
    // The Play button's gold rim, and the night sky over the logo.
    EXPECT_TRUE(e2e::Near(menu.AtDesign(512 - 89, kPlayY), { 214, 170, 84 }, 40));
    EXPECT_LT(e2e::Brightness(menu.AtDesign(120, 30)), 150);
    e2e::Image playedFrame = run.Frame("played");
    ASSERT_FALSE(playedFrame.Empty());
    playedFrame.KeepAsPng("main_menu_played");
}

TEST(MainMenu, ThePauseMenusMainMenuKeepsTheGamePausedAndEscapeWaitsForTheFade)
{
    // The harness passes the menu at the start as it does for every test.
    e2e::Game game(AnnaBox("resources/difficulties/easy.xml"));
    game.frameMs = 50;
    const int pause = kSceneShown + 10, menu = pause + 30;
    game.At(e2e::GameFrame(kSceneShown), Report("start"));
    game.At(e2e::GameFrame(pause), e2e::Press(SDLK_ESCAPE));
    ClickAt(game, menu, kMainMenuX, kMainMenuY);
    // Escape as soon as the menu has begun to fade in.
    for (int frame = menu + 1; frame <= menu + 6; ++frame)
        game.At(e2e::GameFrame(frame), [](e2e::Pass& pass) {
            auto* window = dynamic_cast<WidgetMainMenu*>(WidgetManager::Instance()->FindWidget("MainMenu"));
            static bool pressed = false;
            if (pressed || !window || !window->shown || !window->IsAnimating())
                return;
            pressed = true;
            LogLine("probe: escape during the fade");
            pass.KeyDown(SDLK_ESCAPE);
            pass.KeyUp(SDLK_ESCAPE);
        });
    game.At(e2e::GameFrame(menu + 30), Report("menu"));
    game.At(e2e::GameFrame(menu + 31), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(menu + 45), Report("exit"));
    game.At(e2e::GameFrame(menu + 46), ClickBoxButton("WindowExit", "ButtonNo"));
    ClickAt(game, menu + 70, kPlayX, kPlayY);
    game.At(e2e::GameFrame(menu + 100), Report("played"));
    game.CloseAtGameFrame(menu + 101);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "start").find(" menu hidden [] running interface shown "), std::string::npos)
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "probe: escape during the fade"), 1) << run.Describe();
    EXPECT_NE(ProbeLine(log, "menu").find(" menu shown [Welcome to the valley, Anna!] paused interface hidden "
                                          "WindowExit:0 WindowMessageBox:0 WindowDifficulties:0 WindowPauseMenu:0 "
                                          "menu-music playing music paused "),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "exit").find(" WindowExit:1 "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "played").find(" menu hidden [] running interface shown WindowExit:0 WindowMessageBox:0 "
                                            "WindowDifficulties:0 WindowPauseMenu:0 menu-music "),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "played").find(" music playing level "), std::string::npos) << run.Describe();
}

// The harness's menu pass (Game::mainMenu) stands for a player's Play: the
// tests that start behind it play on from the game as Play leaves it, with
// the interface up and the level's music on, whatever the save folder holds
// at the start (no player yet, a player without a difficulty, one with).
TEST(MainMenu, TheHarnesssMenuPassLeavesTheGameAsPlayLeavesIt)
{
    struct Start {
        const char* what;
        std::shared_ptr<e2e::Sandbox> box;
    };
    for (const Start& start : { Start { "no player", std::make_shared<e2e::Sandbox>() },
             Start { "no difficulty", AnnaBox("") }, Start { "easy", AnnaBox("resources/difficulties/easy.xml") } }) {
        e2e::Game game(start.box);
        game.frameMs = 50;
        game.At(e2e::GameFrame(kSceneShown), Report("passed"));
        game.CloseAtGameFrame(kSceneShown + 1);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << start.what << "\n" << run.Describe();
        const std::string passed = ProbeLine(run.GameLog(), "passed");
        EXPECT_NE(passed.find(" menu hidden [] running interface shown WindowExit:0 WindowMessageBox:0 "
                              "WindowDifficulties:0 WindowPauseMenu:0 menu-music "),
            std::string::npos)
            << start.what << ": " << passed;
        EXPECT_NE(passed.find(" music playing level scene1 |"), std::string::npos) << start.what << ": " << passed;
    }
}

} // namespace
