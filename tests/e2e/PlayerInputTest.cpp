// A player's input through the X server: the game in a real X11 window on a
// private server, the pointer, the buttons and the keys sent as the server's
// own devices (XTest) at a player's pace, and the window closed as a window
// manager closes it.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The cover that hides the first level's entry has faded out by then.
constexpr int kSceneShown = 30;

// Where the X server has the pointer, in the game window's pixels, and
// where the game thinks the mouse is.
e2e::Action ProbePointer(const std::string& tag)
{
    return [=](e2e::Pass&) {
        int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
        SDL_GetGlobalMouseState(&globalX, &globalY);
        if (SDL_Window* window = SDL_GetMouseFocus())
            SDL_GetWindowPosition(window, &windowX, &windowY);
        LogLine("probe: " + tag + " pointer " + std::to_string(globalX - windowX) + ","
            + std::to_string(globalY - windowY));
    };
}

TEST(PlayerInput, AClickAKeyAndTheWindowsCloseGoThroughTheXServerAtAPlayersPace)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::Game game;
    game.PlayOn(x);
    game.Box().WriteResource("scripts/probe.lua",
        "function WindowPauseMenu_onShow() print('probe: WindowPauseMenu shown') end");
    // The lantern, then Escape for the pause window, then the window's
    // close button.
    auto hand = std::make_shared<e2e::Hand>(game.frameMs);
    hand->Click(360, 640);
    hand->Wait(10);
    hand->Key(SDLK_ESCAPE);
    hand->Wait(10);
    game.At(e2e::EveryGameFrame(), [hand](e2e::Pass& pass) {
        if (pass.Frame() >= kSceneShown)
            hand->Step(pass);
    });
    // The window's pixel of the lantern: the design fitted into 1024 x 768.
    game.At(e2e::GameFrame(kSceneShown + 1), ProbePointer("moved"));
    game.At(e2e::GameFrame(kSceneShown + 80), ProbePointer("after"));
    game.At(e2e::GameFrame(kSceneShown + 81), e2e::Close());
    game.maxGameFrames = kSceneShown + 200;
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << "the close request reached the game";
    const std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: moved pointer 360,640", "Game: Click item: Lantern",
                                      "Lantern: lit, the moon rises", "probe: WindowPauseMenu shown",
                                      "probe: after pointer 360,640", "Finalizing: Close application." }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "X input:"), 0) << run.Describe();
    // The pace: the button went down a rest after the move, not at once.
    const int clicked = e2e::FindLine(log, "Game: Click item: Lantern");
    EXPECT_GT(clicked, e2e::FindLine(log, "probe: moved"));
}

} // namespace
