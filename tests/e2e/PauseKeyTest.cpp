// Escape opens the demo's pause window, a window built from its map, unless
// the main menu or the pause window is shown already, and never during
// loading.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>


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

} // namespace
