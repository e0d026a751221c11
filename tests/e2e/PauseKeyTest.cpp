// Escape opens the demo's pause window, a window built from its map, unless
// the main menu or the pause window is shown already, and never during
// loading. Over a window that answers the key (the guide, the diary, the
// letters, the popups, the skip question, the tutorial's question, the
// rank notice) the first Escape closes that window and opens nothing; the
// next one opens the pause window.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "menus/WidgetTutorial.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetQuestHintDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>


namespace {

enum class Window { Absent, Hidden, Shown };

// The demo's main menu, which the harness has passed at the start: taken
// out of the window manager, left hidden, or shown again at once.
e2e::Action SetMainMenu(Window state)
{
    return [=](e2e::Pass&) {
        WidgetManager* windows = WidgetManager::Instance();
        WidgetBase* menu = windows->FindWidget("MainMenu");
        if (!menu)
            return;
        if (state == Window::Absent)
            windows->RemoveWidget(menu);
        else if (state == Window::Shown)
            menu->ShowNow();
    };
}

// The demo's own pause window, built from its map: left alone, shown at
// once, or taken out of the window manager.
e2e::Action SetPauseWindow(Window state)
{
    return [=](e2e::Pass&) {
        WidgetManager* windows = WidgetManager::Instance();
        WidgetBase* pause = windows->FindWidget("WindowPauseMenu");
        if (!pause)
            return;
        if (state == Window::Absent)
            windows->RemoveWidget(pause);
        else if (state == Window::Shown)
            pause->ShowNow();
    };
}

struct EscapeCase {
    const char* what;
    Window mainMenu;
    Window pauseMenu;
    bool duringLoading;
    int pauseShows;
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.what; }

class EscapeKey : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeKey, OpensThePauseWindowOnlyWhenNothingBlocksIt)
{
    const EscapeCase& c = GetParam();
    e2e::Game game;
    // The pause window's "Show" event counts its shows.
    game.Box().WriteResource("scripts/probe.lua",
        "function WindowPauseMenu_onShow() print('probe: WindowPauseMenu shown') end");
    // Set up once the first level has been entered (entering it shows a
    // main menu), unless the key is pressed while loading.
    e2e::When setup = c.duringLoading ? e2e::LoadingFrame(1) : e2e::GameFrame(2);
    if (!c.duringLoading) {
        game.At(setup, SetMainMenu(c.mainMenu));
        game.At(setup, SetPauseWindow(c.pauseMenu));
    }
    game.At(c.duringLoading ? e2e::LoadingFrame(2) : e2e::GameFrame(3), e2e::Press(SDLK_ESCAPE));
    game.CloseAtGameFrame(5);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.gameFrames, 5);
    std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "probe: WindowPauseMenu shown"), c.pauseShows) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapeKey,
    ::testing::Values(EscapeCase { "no windows at all", Window::Absent, Window::Absent, false, 0 },
        EscapeCase { "pause window hidden", Window::Absent, Window::Hidden, false, 1 },
        EscapeCase { "main menu hidden, pause window hidden", Window::Hidden, Window::Hidden, false, 1 },
        EscapeCase { "main menu shown", Window::Shown, Window::Hidden, false, 0 },
        // Shown once by the test; the key shows it no second time.
        EscapeCase { "pause window already shown", Window::Hidden, Window::Shown, false, 1 },
        EscapeCase { "during loading", Window::Absent, Window::Hidden, true, 0 }));

// ---- Escape over a window that answers it ---------------------------------

constexpr int kSceneShown = 30;

struct WindowCase {
    const char* window;
    // The game frame the window stands shown from (opened by `open` there,
    // or by the game itself before).
    int shownFrom;
    std::function<void(e2e::Game&)> setUp;
    // A line the first Escape leads to, or null.
    const char* alsoLogged;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.window; }

e2e::Action Show(const std::string& name)
{
    return [=](e2e::Pass&) { WidgetManager::Instance()->ShowWidget(name, false); };
}

e2e::Action ReportWindow(const std::string& tag, const std::string& name)
{
    return [=](e2e::Pass&) {
        WidgetManager* windows = WidgetManager::Instance();
        WidgetBase* window = windows->FindWidget(name);
        WidgetBase* pause = windows->FindWidget("WindowPauseMenu");
        LogLine("probe: " + tag + " window " + (window && window->shown ? "shown" : "hidden") + " pause "
            + (pause && (pause->shown || pause->shownRequest) ? "shown" : "hidden"));
    };
}

// A window opened in the valley once its scene shows.
std::function<void(e2e::Game&)> Opened(const std::string& name)
{
    return [=](e2e::Game& game) { game.At(e2e::GameFrame(kSceneShown), Show(name)); };
}

class EscapeOverAWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(EscapeOverAWindow, ClosesItAndOnlyTheNextOneOpensThePauseWindow)
{
    const WindowCase& c = GetParam();
    e2e::Game game;
    game.Box().WriteResource("scripts/probe.lua",
        "function WindowPauseMenu_onShow() print('probe: WindowPauseMenu shown') end");
    c.setUp(game);
    const int first = c.shownFrom + 40;
    game.At(e2e::GameFrame(first - 1), ReportWindow("open", c.window));
    game.At(e2e::GameFrame(first), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(first + 30), ReportWindow("first Escape", c.window));
    game.At(e2e::GameFrame(first + 31), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(first + 60), ReportWindow("second Escape", c.window));
    game.CloseAtGameFrame(first + 61);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: open window shown pause hidden", "probe: first Escape window hidden pause hidden",
                                      "probe: WindowPauseMenu shown", "probe: second Escape window hidden pause shown" }))
        << run.GameLogText();
    EXPECT_EQ(e2e::CountLines(log, "probe: WindowPauseMenu shown"), 1);
    if (c.alsoLogged)
        EXPECT_TRUE(e2e::InOrder(log, { "probe: open window", c.alsoLogged, "probe: first Escape" })) << run.GameLogText();
}

INSTANTIATE_TEST_SUITE_P(Windows, EscapeOverAWindow,
    ::testing::Values(WindowCase { "WindowGuide", kSceneShown, Opened("WindowGuide"), nullptr },
        // Closing the diary tells the notepad button it was viewed.
        WindowCase { "WindowNotepad", kSceneShown, Opened("WindowNotepad"), "Demo script: the diary was viewed" },
        WindowCase { "WindowLetters", kSceneShown, Opened("WindowLetters"), nullptr },
        WindowCase { "WindowInformationMap", kSceneShown, Opened("WindowInformationMap"), nullptr },
        WindowCase { "WindowHOFindedItem", kSceneShown, Opened("WindowHOFindedItem"), nullptr },
        WindowCase { "WindowMiniGameDialog", kSceneShown, Opened("WindowMiniGameDialog"), nullptr },
        WindowCase { "WindowScore", kSceneShown, Opened("WindowScore"), nullptr },
        // The quest-hint popup, armed as the hint button opens it.
        WindowCase { "WindowQuestHint", kSceneShown,
            [](e2e::Game& game) {
                game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
                    auto* popup = dynamic_cast<WidgetQuestHintDialog*>(WidgetManager::Instance()->FindWidget("WindowQuestHint"));
                    if (popup) {
                        popup->armed = true;
                        popup->RequestShow(false);
                    }
                });
            },
            nullptr },
        // A player never asked about the tutorial is asked entering the
        // valley.
        WindowCase { "WindowTutorialAsk", 100,
            [](e2e::Game& game) {
                game.tutorial = true;
                const std::string save = game.Box().SaveFolder();
                std::filesystem::create_directories(save);
                std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Tia\" "
                                                     "mId=\"Tia\" mActivePlayer=\"1\" mFullScreen=\"0\"/></mPlayers></cPManager>\n";
            },
            nullptr }),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.window); });

} // namespace
