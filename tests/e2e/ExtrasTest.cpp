// The extras in the running demo: locked before the ending (the window
// opened by code, the ending entered by code); once the ending has raised
// "EnableExtra" the main menu's Extras, reached by clicks through the pause
// menu, opens on the bonus game; a concept picture enlarges over its pencil concept and shrinks it
// into an inset; Load copies concept 1's file (not concept 10's) into the
// documents folder, a wallpaper request copies its file and tells the player
// that no wallpaper can be set here; Track_1 of the soundtrack pauses the menu music and
// closing the window fades it back; the bonus game's Play enters its first
// level and the main menu's Play goes back to the main game.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/gui/GUIButton.h"
#include "engine/sound/SoundManager.h"
#include "menus/ExtrasMusicPlayer.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "menus/WidgetExtras.h"
#include "quest/QULevelManager.h"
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
// Design points: the main menu's Play and Extras, the pause menu's "Main
// menu"; the extras window (over the whole screen): its tab buttons, the
// slide, the buttons under it, the soundtrack's Play, Close and the hand
// mirror in the corner.
constexpr int kPlayX = 512, kPlayY = 330;
constexpr int kExtrasX = 512, kExtrasY = 600;
constexpr int kMainMenuX = 512, kMainMenuY = 486;
constexpr int kConceptTabX = 176, kWallpapersTabX = 400, kMusicTabX = 848, kTabY = 104;
constexpr int kSlideX = 512, kSlideY = 380;
constexpr int kUnderX = 512, kUnderY = 630;
constexpr int kMusicPlayX = 420, kMusicPlayY = 560;
constexpr int kCloseX = 860, kCloseY = 712;
constexpr int kMirrorX = 110, kMirrorY = 620;
constexpr int kWallpaperNormalX = 400;
// The copy window's Yes (window at 272,224).
constexpr int kYesX = 272 + 130, kYesY = 224 + 280;
// OK of the message boxes (box at 312,284; button at 200,160).
constexpr int kBoxOkX = 312 + 200, kBoxOkY = 284 + 160;

bool Shown(const std::string& name)
{
    WidgetBase* window = WidgetManager::Instance()->FindWidget(name);
    return window && window->shown;
}

const char* Activity(const std::string& group, const std::string& sound)
{
    switch (audio::GetActivity(SoundManager::Instance()->GetSoundHandle(group, sound))) {
    case audio::kPlaying:
        return "playing";
    case audio::kPaused:
        return "paused";
    default:
        return "stopped";
    }
}

// "probe: <tag> level <id> game <normal|extra> earned <n> menu:1|0
// extras:1|0 tab <index> buttons:on|off phase <n> menu-music <activity>
// track <activity> |"
e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass&) {
        auto* extras = dynamic_cast<WidgetExtras*>(WidgetManager::Instance()->FindWidget("WindowExtras"));
        auto player = UserPlayersManager::Instance()->PeekCurrentPlayer();
        std::string line = "probe: " + tag + " level " + QULevelManager::Instance()->currentLevelId + " game "
            + (player ? player->mActiveGameID : std::string("-")) + " earned "
            + std::to_string(Score::Instance()->GetIndexValue("EnableExtra")) + " menu:" + (Shown("MainMenu") ? "1" : "0")
            + " extras:" + (Shown("WindowExtras") ? "1" : "0");
        if (extras) {
            line += " tab " + std::to_string(extras->currentTab) + " buttons:"
                + (extras->tabButtons[0] && extras->tabButtons[0]->enabled ? "on" : "off") + " phase "
                + std::to_string(extras->preview ? extras->preview->phase : -1)
                + (extras->PreviewActive() ? " preview" : " nopreview");
        }
        line += std::string(" copy:") + (Shown("WindowFileCopy") ? "1" : "0");
        line += std::string(" menu-music ") + Activity("Menu", "Menu") + " track " + Activity("Extras", "Track_1")
            + " |";
        LogLine(line);
    };
}

void WriteAnna(e2e::Sandbox& box)
{
    const std::string save = box.SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" "
                                         "mId=\"Anna\" mActivePlayer=\"1\" mFullScreen=\"0\" "
                                         "mDifficultyLevel=\"resources/difficulties/normal.xml\"/></mPlayers>"
                                         "</cPManager>\n";
}

bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

TEST(Extras, LockedUntilTheEndingThenPicturesMusicAndTheBonusGame)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnna(*box);
    e2e::Game game(box);
    game.frameMs = 50;
    game.maxGameFrames = 4000;

    // Before the ending: the extras are locked.
    int f = kSceneShown;
    game.At(e2e::GameFrame(f), [](e2e::Pass&) { WidgetManager::Instance()->ShowWidget("WindowExtras", false); });
    game.At(e2e::GameFrame(f + 20), Report("locked"));
    game.At(e2e::GameFrame(f + 20), e2e::Capture("locked"));
    ClickAt(game, f + 22, kCloseX, kCloseY);

    // The ending raises "EnableExtra"; the pause menu leads to the main
    // menu, whose Extras opens on the bonus game.
    f += 40;
    game.At(e2e::GameFrame(f), e2e::EnterLevel("ending"));
    game.At(e2e::GameFrame(f + 40), e2e::Press(SDLK_ESCAPE));
    ClickAt(game, f + 65, kMainMenuX, kMainMenuY);
    game.At(e2e::GameFrame(f + 90), Report("menu"));
    ClickAt(game, f + 92, kExtrasX, kExtrasY);
    game.At(e2e::GameFrame(f + 115), Report("earned"));
    game.At(e2e::GameFrame(f + 115), e2e::Capture("bonus-tab"));

    // Concept art: the slide enlarges; the concept lies over the finished
    // picture, then shrinks into the corner; a click closes it.
    f += 120;
    ClickAt(game, f, kConceptTabX, kTabY);
    ClickAt(game, f + 20, kSlideX, kSlideY);
    game.At(e2e::GameFrame(f + 30), Report("preview"));
    game.At(e2e::GameFrame(f + 30), e2e::Capture("preview"));
    game.At(e2e::GameFrame(f + 200), Report("inset"));
    game.At(e2e::GameFrame(f + 200), e2e::Capture("inset"));
    ClickAt(game, f + 202, kSlideX, kSlideY);
    game.At(e2e::GameFrame(f + 230), Report("closed-preview"));
    game.At(e2e::GameFrame(f + 230), e2e::Capture("concepts"));
    ClickAt(game, f + 232, kMirrorX, kMirrorY);
    game.At(e2e::GameFrame(f + 234), Report("mirror"));

    // Load and Yes copy concept 1 (not 10) into the documents folder; a
    // wallpaper is copied too, and the log says there is no wallpaper to
    // set on this system.
    f += 240;
    ClickAt(game, f, kUnderX, kUnderY);
    game.At(e2e::GameFrame(f + 20), Report("asked"));
    game.At(e2e::GameFrame(f + 20), e2e::Capture("copy"));
    ClickAt(game, f + 22, kYesX, kYesY);
    ClickAt(game, f + 45, kWallpapersTabX, kTabY);
    ClickAt(game, f + 65, kWallpaperNormalX, kUnderY);
    ClickAt(game, f + 85, kYesX, kYesY);
    game.At(e2e::GameFrame(f + 110), Report("copied"));
    // The wallpaper the system would not set is told in a message box,
    // which the player closes with its OK.
    auto notice = [](const std::string& tag) {
        return [tag](e2e::Pass&) {
            std::wstring shown;
            for (WidgetBase* window : WidgetManager::Instance()->Widgets())
                if (auto* box = dynamic_cast<WidgetDialogBox*>(window); box && box->shown)
                    shown = box->message;
            LogLine("probe: " + tag + " notice \"" + Platform::Utf8FromWide(shown) + "\" |");
        };
    };
    game.At(e2e::GameFrame(f + 110), notice("wallpaper"));
    game.At(e2e::GameFrame(f + 110), e2e::Capture("wallpaper"));
    ClickAt(game, f + 112, kBoxOkX, kBoxOkY);
    game.At(e2e::GameFrame(f + 134), notice("closed"));

    // The soundtrack: Track_1 pauses the menu music; closing the window
    // fades it back.
    f += 235;
    ClickAt(game, f, kMusicTabX, kTabY);
    ClickAt(game, f + 20, kMusicPlayX, kMusicPlayY);
    game.At(e2e::GameFrame(f + 40), Report("music"));
    game.At(e2e::GameFrame(f + 40), e2e::Capture("music"));
    ClickAt(game, f + 42, kCloseX, kCloseY);
    game.At(e2e::GameFrame(f + 70), Report("music-closed"));

    // The bonus game, and back to the main game through the main menu.
    f += 75;
    ClickAt(game, f, kExtrasX, kExtrasY);
    ClickAt(game, f + 25, kUnderX, kUnderY);
    game.At(e2e::GameFrame(f + 80), Report("bonus"));
    game.At(e2e::GameFrame(f + 80), e2e::Capture("bonus"));
    game.At(e2e::GameFrame(f + 85), e2e::Press(SDLK_ESCAPE));
    ClickAt(game, f + 110, kMainMenuX, kMainMenuY);
    game.At(e2e::GameFrame(f + 135), Report("menu-again"));
    // In the bonus game the extras stay open (the score is one for both
    // games, and the switch saved what the main game had earned), and the
    // bonus game's Play only closes the menus (no new start).
    ClickAt(game, f + 137, kExtrasX, kExtrasY);
    game.At(e2e::GameFrame(f + 158), Report("extras-in-bonus"));
    ClickAt(game, f + 160, kUnderX, kUnderY);
    game.At(e2e::GameFrame(f + 200), Report("bonus-again"));
    game.At(e2e::GameFrame(f + 205), e2e::Press(SDLK_ESCAPE));
    ClickAt(game, f + 230, kMainMenuX, kMainMenuY);
    ClickAt(game, f + 257, kPlayX, kPlayY);
    game.At(e2e::GameFrame(f + 320), Report("back"));
    game.CloseAtGameFrame(f + 321);

    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    for (const char* frame :
        { "locked", "bonus-tab", "preview", "inset", "concepts", "copy", "wallpaper", "music", "bonus" })
        run.Frame(frame).KeepAsPng(std::string("extras_") + frame);
    const std::vector<std::string> log = run.GameLog();
    auto expect = [&](const std::string& tag, std::initializer_list<const char*> parts) {
        const std::string line = ProbeLine(log, tag);
        for (const char* part : parts)
            EXPECT_TRUE(Has(line, part)) << tag << " lacks \"" << part << "\": " << line;
    };
    expect("locked", { " earned 0 ", " extras:1 tab 0 buttons:off " });
    expect("menu", { " level ending game normal earned 1 menu:1 extras:0 " });
    expect("earned", { " menu:1 extras:1 tab 3 buttons:on " });
    expect("preview", { " tab 1 ", " phase 1 preview " });
    expect("inset", { " phase 5 preview " });
    expect("closed-preview", { " extras:1 tab 1 ", " nopreview " });
    expect("mirror", { " extras:1 tab 1 ", " nopreview " });
    expect("asked", { " extras:1 tab 1 ", " copy:1 " });
    expect("copied", { " extras:1 tab 2 ", " copy:0 " });
    expect("wallpaper", { "cannot be made the desktop wallpaper" });
    expect("closed", { " notice \"\" |" });
    expect("music", { " tab 4 ", " menu-music paused track playing " });
    expect("music-closed", { " menu:1 extras:0 ", " menu-music playing track stopped " });
    expect("bonus", { " level bonus1 game extra ", " menu:0 extras:0 " });
    expect("menu-again", { " level bonus1 game extra ", " menu:1 " });
    expect("extras-in-bonus", { " game extra earned 1 ", " extras:1 tab 3 buttons:on " });
    expect("bonus-again", { " level bonus1 game extra ", " menu:0 extras:0 " });
    // Back in the main game the score is what both games kept, and the
    // ending, entered again, counts once more.
    expect("back", { " level ending game normal earned 2 ", " menu:0 " });
    EXPECT_EQ(e2e::CountLines(log, "bonus: the orchard at night"), 1) << run.Describe();
    auto names = [&](const std::string& folder) {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(box->Home() + "/Documents/tindervale/" + folder, ec))
            found.push_back(entry.path().filename().string());
        return found;
    };
    EXPECT_EQ(names("concepts"), std::vector<std::string> { "Tindervale_Concept_1.png" });
    EXPECT_EQ(names("wallpapers"), std::vector<std::string> { "Tindervale_Normal_1.png" });
    EXPECT_EQ(test::ReadFile(box->Home() + "/Documents/tindervale/concepts/Tindervale_Concept_1.png"),
        test::ReadFile(box->Resources() + "/extras/concepts/Tindervale_Concept_1.png"));
    EXPECT_EQ(e2e::CountLines(log, "Setting the desktop wallpaper is not supported on this system: "), 1)
        << run.Describe();
    e2e::ExpectNoWarnings(log, { "Setting the desktop wallpaper is not supported" });
}

} // namespace
