// The road through the menus in the running demo, as a new player takes it:
// the first start asks for a name over the main menu, which then greets
// Anna with its music; Play asks for a difficulty and enters the first
// level; Escape opens the pause menu and Continue resumes; the pause menu's
// "Main menu", Players and New make Bob, which saves Anna's game and
// switches; deleting Anna removes her saved game and her entry in the
// players file at once; a restart greets Bob and Play goes on in the level
// Bob left.
#include "tests/e2e/GameHarness.h"

#include "app/Platform.h"
#include "app/SaveWriter.h"
#include "app/SystemDebug.h"
#include "engine/gui/GUIElement.h"
#include "engine/sound/SoundManager.h"
#include "quest/UserPlayersManager.h"
#include "menus/WidgetInputDialogBox.h"
#include "menus/WidgetMainMenu.h"
#include "menus/WidgetPlayers.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using e2e::ProbeLine;
using e2e::ClickAt;

namespace fs = std::filesystem;

constexpr int kSceneShown = 30;
// Design points: the main menu's Play and Players, the first difficulty,
// the pause menu's Continue and "Main menu", the players window's New,
// Delete and its first row (window at 192,184), the valley's door.
constexpr int kPlayX = 512, kPlayY = 330;
constexpr int kPlayersX = 512, kPlayersY = 384;
constexpr int kEasyX = 512, kEasyY = 334;
constexpr int kContinueX = 512, kContinueY = 366;
constexpr int kMainMenuX = 512, kMainMenuY = 486;
constexpr int kNewX = 192 + 525, kNewY = 184 + 140;
constexpr int kDeleteX = 192 + 525, kDeleteY = 184 + 196;
constexpr int kFirstRowX = 192 + 165, kFirstRowY = 184 + 118 + 14;
constexpr int kDoorX = 180, kDoorY = 520;

bool Shown(const std::string& name)
{
    WidgetBase* window = WidgetManager::Instance()->FindWidget(name);
    return window && window->shown;
}

bool MenuMusicPlays()
{
    return audio::GetActivity(SoundManager::Instance()->GetSoundHandle("Menu", "Menu")) == audio::kPlaying;
}

// The menu music fades out over a second of the sound device's own time,
// which the game's fixed-step clock does not drive: a fast run reaches its
// next frames before the fade has ended. Waits for the end in real time
// (with a backstop far above the fade), so that what the probe after it
// sees does not depend on how fast the machine runs the game.
e2e::Action WaitForTheMenuMusicsFade()
{
    return [](e2e::Pass&) { test::WaitUntil([] { return !MenuMusicPlays(); }); };
}

// "probe: <tag> menu shown|hidden [greeting] music|silent paused|running
// <window>:1|0 ... players [names] current [name] field [text] level <id>
// save <files of the save folder> |"
e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass& pass) {
        auto* menu = dynamic_cast<WidgetMainMenu*>(WidgetManager::Instance()->FindWidget("MainMenu"));
        std::string greeting;
        if (menu && menu->shown)
            for (KTGUI::GUIElement* element : menu->elements)
                if (element->name == "TextGreetings" && element->show)
                    greeting = Platform::Utf8FromWide(element->GetText());
        auto* players = dynamic_cast<WidgetPlayers*>(WidgetManager::Instance()->FindWidget("WindowPlayers"));
        const bool dialog = players && players->nameDialog && players->nameDialog->shown;
        std::string line = "probe: " + tag + (menu && menu->shown ? " menu shown [" : " menu hidden [") + greeting
            + "]" + (MenuMusicPlays() ? " music" : " silent")
            + (GameBoard::Instance()->IsPaused() ? " paused" : " running");
        for (const char* window : { "WindowPlayers", "WindowDifficulties", "WindowPauseMenu", "WindowExit",
                 "WindowDeletePlayerHeader" })
            line += std::string(" ") + window + ":" + (Shown(window) ? "1" : "0");
        line += std::string(" dialog:") + (dialog ? "1" : "0") + " drawn:"
            + (players && players->isVisible ? "1" : "0") + " players [";
        UserPlayersManager* profiles = UserPlayersManager::Instance();
        for (const auto& [name, player] : profiles->GetPlayers())
            line += Platform::Utf8FromWide(name) + ",";
        auto current = profiles->PeekCurrentPlayer();
        line += "] current [" + (current ? Platform::Utf8FromWide(current->mName) : std::string()) + "] field ["
            + (players && players->nameDialog ? Platform::Utf8FromWide(players->nameDialog->GetText()) : "")
            + "] level " + QULevelManager::Instance()->currentLevelId + " save ";
        // The files as the saves on their way leave them.
        SaveWriter::Instance()->WaitIdle();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(pass.Box().SaveFolder(), ec))
            if (entry.path().extension() == ".xml")
                line += entry.path().filename().string() + ",";
        std::string users = test::ReadFile(pass.Box().SaveFolder() + "users.xml");
        line += std::string(" users-anna:") + (users.find("mName=\"Anna\"") != std::string::npos ? "1" : "0")
            + " users-bob:" + (users.find("mName=\"Bob\"") != std::string::npos ? "1" : "0") + " |";
        LogLine(line);
    };
}

// The middle of a message box's button.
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

// Types the text, one key per pass from the frame on (capitals with
// Shift); the frame after the last key.
int Type(e2e::Game& game, int frame, const std::string& text)
{
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        game.At(e2e::GameFrame(frame++), e2e::Press(SDL_Keycode(upper ? c - 'A' + 'a' : c), upper ? KMOD_LSHIFT : 0));
    }
    return frame;
}

bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

TEST(MenuRoad, FirstStartPlayPauseNewPlayerDeleteAndRestart)
{
    auto box = std::make_shared<e2e::Sandbox>();
    {
        e2e::Game game(box);
        game.mainMenu = e2e::Game::Menu::Stays;
        game.frameMs = 50;
        int f = kSceneShown + 20;
        game.At(e2e::GameFrame(f), Report("asked"));
        game.At(e2e::GameFrame(f), e2e::Capture("first-start"));
        f = Type(game, f + 1, "Anna");
        game.At(e2e::GameFrame(f), e2e::Press(SDLK_RETURN));
        game.At(e2e::GameFrame(f + 25), Report("named"));
        game.At(e2e::GameFrame(f + 25), e2e::Capture("greeted"));

        // Play: the difficulty first, then the level.
        f += 30;
        ClickAt(game, f, kPlayX, kPlayY);
        game.At(e2e::GameFrame(f + 20), Report("difficulty"));
        ClickAt(game, f + 25, kEasyX, kEasyY);
        game.At(e2e::GameFrame(f + 60), Report("played"));

        // Escape pauses, Continue resumes.
        f += 70;
        game.At(e2e::GameFrame(f), e2e::Press(SDLK_ESCAPE));
        game.At(e2e::GameFrame(f + 19), WaitForTheMenuMusicsFade());
        game.At(e2e::GameFrame(f + 20), Report("paused"));
        ClickAt(game, f + 25, kContinueX, kContinueY);
        game.At(e2e::GameFrame(f + 50), Report("continued"));

        // The pause menu's "Main menu", Players, New and Bob.
        f += 60;
        game.At(e2e::GameFrame(f), e2e::Press(SDLK_ESCAPE));
        ClickAt(game, f + 25, kMainMenuX, kMainMenuY);
        game.At(e2e::GameFrame(f + 50), Report("menu"));
        ClickAt(game, f + 55, kPlayersX, kPlayersY);
        game.At(e2e::GameFrame(f + 75), Report("players"));
        game.At(e2e::GameFrame(f + 75), e2e::Capture("players"));
        ClickAt(game, f + 80, kNewX, kNewY);
        game.At(e2e::GameFrame(f + 100), Report("new"));
        f = Type(game, f + 101, "Bob");
        game.At(e2e::GameFrame(f), e2e::Press(SDLK_RETURN));
        game.At(e2e::GameFrame(f + 30), Report("bob"));

        // Anna deleted after the question; Escape closes the window.
        f += 35;
        ClickAt(game, f, kPlayersX, kPlayersY);
        ClickAt(game, f + 20, kFirstRowX, kFirstRowY);
        ClickAt(game, f + 25, kDeleteX, kDeleteY);
        game.At(e2e::GameFrame(f + 45), Report("asking"));
        game.At(e2e::GameFrame(f + 45), e2e::Capture("asking"));
        game.At(e2e::GameFrame(f + 50), ClickBoxButton("WindowDeletePlayerHeader", "ButtonYes"));
        game.At(e2e::GameFrame(f + 70), Report("deleted"));
        game.At(e2e::GameFrame(f + 75), e2e::Press(SDLK_ESCAPE));
        game.At(e2e::GameFrame(f + 100), Report("closed"));

        // Bob plays and walks through the door into the room.
        f += 105;
        ClickAt(game, f, kPlayX, kPlayY);
        ClickAt(game, f + 25, kEasyX, kEasyY);
        game.At(e2e::GameFrame(f + 60), Report("bob-plays"));
        game.At(e2e::GameFrame(f + 64), e2e::UnlockTheValleysDoor());
        ClickAt(game, f + 65, kDoorX, kDoorY);
        game.At(e2e::GameFrame(f + 125), Report("room"));
        game.CloseAtGameFrame(f + 126);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        for (const char* frame : { "first-start", "greeted", "players", "asking" })
            run.Frame(frame).KeepAsPng(std::string("menu_road_") + frame);
        std::vector<std::string> log = run.GameLog();
        auto expect = [&](const std::string& tag, std::initializer_list<const char*> parts) {
            const std::string line = ProbeLine(log, tag);
            for (const char* part : parts)
                EXPECT_TRUE(Has(line, part)) << tag << " lacks \"" << part << "\": " << line;
        };
        expect("asked", { " menu shown [] ", "WindowPlayers:1", "dialog:1 drawn:0 players [] current [] field [Player1]",
                            "users-anna:0" });
        expect("named", { " menu shown [Welcome to the valley, Anna!] music paused ", "WindowPlayers:0", "dialog:0",
                            "players [Anna,] current [Anna]", "users-anna:1" });
        expect("difficulty", { " menu shown [Welcome to the valley, Anna!] ", "WindowDifficulties:1" });
        expect("played", { " menu hidden [] ", " running WindowPlayers:0 WindowDifficulties:0 WindowPauseMenu:0 ",
                             " level scene1 " });
        expect("paused", { " menu hidden [] silent paused ", "WindowPauseMenu:1" });
        expect("continued", { " menu hidden [] silent running ", "WindowPauseMenu:0", " level scene1 " });
        expect("menu", { " menu shown [Welcome to the valley, Anna!] music paused ", "WindowPauseMenu:0" });
        expect("players", { "WindowPlayers:1", "dialog:0 drawn:1" });
        expect("new", { "WindowPlayers:1", "dialog:1 drawn:1", "field [Player1]" });
        expect("bob", { " menu shown [Welcome to the valley, Bob!] ", "WindowPlayers:0", "dialog:0",
                          "players [Anna,Bob,] current [Bob]", "Anna.xml", "users-anna:1 users-bob:1" });
        expect("asking", { "WindowPlayers:1", "WindowDeletePlayerHeader:1" });
        expect("deleted", { "WindowDeletePlayerHeader:0", "players [Bob,] current [Bob]", "users-anna:0 users-bob:1" });
        EXPECT_FALSE(Has(ProbeLine(log, "deleted"), "Anna.xml")) << ProbeLine(log, "deleted");
        expect("closed", { " menu shown [Welcome to the valley, Bob!] ", "WindowPlayers:0", "WindowExit:0" });
        expect("bob-plays", { " menu hidden [] ", " running ", " level scene1 " });
        expect("room", { " level scene2 " });
    }
    {
        // A restart greets Bob, and Play goes on in the room.
        e2e::Game game(box);
        game.mainMenu = e2e::Game::Menu::Stays;
        game.frameMs = 50;
        game.At(e2e::GameFrame(kSceneShown), Report("restart"));
        ClickAt(game, kSceneShown + 5, kPlayX, kPlayY);
        game.At(e2e::GameFrame(kSceneShown + 45), Report("resumed"));
        game.CloseAtGameFrame(kSceneShown + 46);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        std::vector<std::string> log = run.GameLog();
        const std::string restart = ProbeLine(log, "restart");
        EXPECT_TRUE(Has(restart, " menu shown [Welcome to the valley, Bob!] music paused ")) << restart;
        EXPECT_TRUE(Has(restart, "WindowPlayers:0")) << restart;
        const std::string resumed = ProbeLine(log, "resumed");
        EXPECT_TRUE(Has(resumed, " menu hidden [] ")) << resumed;
        EXPECT_TRUE(Has(resumed, " running ")) << resumed;
        EXPECT_TRUE(Has(resumed, "WindowDifficulties:0")) << "Bob chose before";
        EXPECT_TRUE(Has(resumed, " level scene2 ")) << resumed;
    }
}

} // namespace
