// The debug keys in the running demo with debug mode switched on by a
// settings file: the overlay line with its traced variable, Ctrl+F12
// switching cheats off and on, 0+F12 entering edit mode.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "scene/GameBoard.h"
#include "widgets/BaseGUI.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The overlay line as the listener handed it to the GUI this frame,
// newlines shown as "|".
e2e::Action ReportOverlay()
{
    return [](e2e::Pass&) {
        BaseGUI* gui = BaseGUI::Current();
        std::string text = gui ? gui->debugText : std::string();
        for (char& c : text)
            if (c == '\n')
                c = '|';
        LogLine("probe: overlay [" + text + "]");
    };
}

e2e::Action KeyDown(SDL_Keycode key)
{
    return [=](e2e::Pass& pass) { pass.KeyDown(key); };
}

e2e::Action KeyUp(SDL_Keycode key)
{
    return [=](e2e::Pass& pass) { pass.KeyUp(key); };
}

constexpr int kSceneShown = 30;

TEST(DebugKeys, DebugModeShowsTheOverlayAndTheKeysSwitchCheatsAndEditMode)
{
    e2e::Game game;
    game.Box().WriteResource("cfg/debug.xml",
        "<SettingList><InitVars><var varID=\"DebugModeEnabled\" varVal=\"1\"/><var varID=\"CheatsOn\" varVal=\"1\"/>"
        "<var varID=\"TraceVar\" varText=\"HintIdleTime\"/></InitVars></SettingList>");
    int f = kSceneShown;
    game.At(e2e::GameFrame(f), ReportOverlay());
    // Ctrl+F12: cheats off, then on again.
    for (int round = 0; round < 2; ++round) {
        game.At(e2e::GameFrame(++f), e2e::Press(SDLK_F12, KMOD_LCTRL));
        game.At(e2e::GameFrame(++f), ReportOverlay());
    }
    // 0+F12: edit mode.
    game.At(e2e::GameFrame(++f), KeyDown(SDLK_0));
    game.At(e2e::GameFrame(++f), e2e::Press(SDLK_F12));
    game.At(e2e::GameFrame(++f), KeyUp(SDLK_0));
    game.At(e2e::GameFrame(++f), ReportOverlay());
    game.CloseAtGameFrame(f + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    int first = e2e::FindLine(log, "probe: overlay [");
    ASSERT_GE(first, 0) << run.Describe();
    const std::string& line = log[size_t(first)];
    EXPECT_NE(line.find("probe: overlay [In game mode|Fps: "), std::string::npos) << line;
    // The demo traces its own variable too.
    EXPECT_NE(line.find("|Var HintIdleTime: val: 10000 ; text: |Var LanternLit: val: 1 ; text: |Cash: off]"),
        std::string::npos)
        << line;
    EXPECT_TRUE(e2e::InOrder(log, { "probe: overlay [In game mode|Fps: ", "probe: overlay [ ]",
                                      "probe: overlay [In game mode|Fps: ",
                                      "probe: overlay [In game modeLayer 1 (Tiled surfaces)]" }))
        << run.Describe();
}

} // namespace
