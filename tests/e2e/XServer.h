#pragma once

// A private X server (Xvfb) for end-to-end runs in a real X11 window: it
// picks a free display number itself and is stopped when the object goes.
//
//   e2e::XServer x;
//   if (!x.Start())
//       GTEST_SKIP() << x.Why();
//
// Where the server is part of the machine (./test.sh installs it and sets
// TV_X_SERVER_REQUIRED=1), a server that does not start fails the test
// besides, so that a run through the window system is never skipped
// unseen.
//   game.env = x.Environment(); // SDL's x11 driver on that display
//   game.PlayOn(x);             // the same, and the input through the server
//
// XInput is the other end, used in the game's process: a player's mouse and
// keyboard on that server (XTest), aimed at the game's window.

#include "tests/e2e/GameHarness.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Xlib's connection (Display).
struct _XDisplay;

namespace e2e {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    // Starts the server with one screen of that size; false, with the
    // reason in Why, when it is not installed or does not come up within
    // the time limit (a failure of the test too, where it is required).
    bool Start(int width = 1280, int height = 1024, int timeoutMs = 20000);
    const std::string& Why() const { return why_; }
    // ":N" once started.
    const std::string& Display() const { return display_; }
    // SDL_VIDEODRIVER=x11 and DISPLAY for the game's child process.
    std::vector<std::pair<std::string, std::string>> Environment() const;

private:
    bool Launch(int width, int height, int timeoutMs);

    int pid_ = -1;
    std::string display_;
    std::string why_;
};

// Input sent through the X server the game's window is on ($DISPLAY), as
// the devices of a player send it: the pointer moves over the screen, the
// buttons and keys go down and up, and the window gets whatever the server
// makes of that (motion, crossing, focus, button and key events) in its own
// connection. Points are the game window's pixels; the window is looked up
// on every call (a switch to full screen makes a new one). Each call waits
// until SDL has the event it causes in its queue, so that the game's next
// look at its events sees it. Only in the game's process, on its main
// thread.
class XInput {
public:
    // The one connection of the process, opened on first use.
    static XInput& Get();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    ~XInput();

    // Whether the server and its XTest extension answer; otherwise Why
    // says what is missing, and every call below does nothing and says so
    // in the game log.
    bool Ready() const { return display_ != nullptr; }
    const std::string& Why() const { return why_; }

    // Whether the game's window is on the screen (mapped and viewable):
    // before that a player has nothing to click.
    bool WindowShown();

    // The pointer onto that pixel of the game's window.
    bool MovePointer(int x, int y);
    // SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE or SDL_BUTTON_RIGHT.
    bool Button(uint8_t button, bool down);
    // One notch of the wheel (up: away from the player).
    bool Wheel(bool up);
    // A key of the keyboard; the modifiers (KMOD_SHIFT, KMOD_CTRL,
    // KMOD_ALT, either side) go down before it and up after it.
    bool Key(SDL_Keycode key, bool down, uint16_t modifiers = 0);
    // What a window manager sends when the player closes the window.
    bool CloseWindow();

private:
    XInput();
    // The game's window and its origin on the screen.
    bool Locate(unsigned long& window, int& rootX, int& rootY);
    // Sends what was queued and waits until SDL's queue holds more events
    // of one of those types than `before` (at most a second).
    bool Deliver(uint32_t first, uint32_t last, int before);
    bool Fail(const std::string& what);

    _XDisplay* display_ = nullptr;
    std::string why_;
};

// What the X server shows, read from the test's own connection to it.
class XScreen {
public:
    explicit XScreen(const std::string& display);
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;
    bool Open() const { return display_ != nullptr; }

    // The screen as the player sees it now (RGB in the image's bytes, alpha
    // 255): its pixels with the pointer the server shows over them, which
    // is the game's cursor when the game hands it to the window system
    // (pointer false: the pixels alone, as the windows put them there).
    Image Grab(bool pointer = true) const;
    // The game's window on the screen: left, top, width, height (zeros
    // when there is none).
    std::array<int, 4> GameWindow() const;
    // Moves the pointer as the player's mouse does.
    void MovePointer(int x, int y) const;

private:
    _XDisplay* display_;
};

} // namespace e2e
