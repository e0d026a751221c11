/*
 * Feeds hand-made SDL events to a window and compares the calls it makes with lists of expected
 * strings. One Recorder is both listener and input, so calls on either interface land in one list
 * in the order made. The window is shared by the whole suite and keeps state between tests, such
 * as held modifiers and the board test, which SetUp resets. Most tests go through Feed; the others
 * use SDL's queue, polled key states or the log.
 */
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/window/SDLWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// The window's listener and its input state at once.
struct Recorder : WindowEventsListener, ENG_Input {
    void OnActivate(bool active) override { Add("activate " + std::to_string(active)); }
    // Records nothing, so the window may ask this at any time without upsetting the expected
    // lists.
    bool IsWindowActive() override { return true; }
    void OnMinimize(bool minimised) override { Add("minimize " + std::to_string(minimised)); }
    void OnClose() override { Add("close"); }
    void OnDragStart() override { Add("drag start"); }
    void OnDragEnd() override { Add("drag end"); }
    void ReportMouseMove(int, int) override { Add("move"); }
    void ReportMouseButton(int button, int down) override
    {
        Add("button " + std::to_string(button) + " " + std::to_string(down));
    }
    // In the expected lists state 2 is a key going down and 3 a key going up.
    void ReportKey(int key, int state) override { Add("key " + std::to_string(key) + " " + std::to_string(state)); }
    void OnToggleFullscreen() override { Add("toggle"); }
    void ReportWheel(bool up) override { Add(up ? "wheel up" : "wheel down"); }
    void PauseRequestA() override { Add("pause a"); }
    void PauseRequestB() override { Add("pause b"); }
    void Add(std::string e) { events.push_back(std::move(e)); }
    Events events;
};

struct WindowInputTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        window = new ENG_Window_SDL();
        WindowParams params;
        params.title = L"input";
        params.width = 200;
        params.height = 150;
        window->Init(params, nullptr);
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(window->created);
        window->SetListener(&recorder);
        window->SetInput(&recorder);
        // Removes the board test an earlier test may have installed, since TearDown leaves it in
        // place.
        window->SetBoardTest(nullptr);
        SDL_Event focus = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); // empties the held modifiers
        window->HandleEvent(focus);
        // The focus event itself records "activate 1", so the list is cleared after it.
        recorder.events.clear();
    }
    void TearDown() override
    {
        // The recorder dies with each test but the window lives on, so it must not keep these
        // pointers.
        window->SetListener(nullptr);
        window->SetInput(nullptr);
    }

    // The window takes held modifiers from mod, so a modifier can count as held without a key-down
    // event of its own.
    static SDL_Event Key(bool down, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false)
    {
        SDL_Event e {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window->WindowId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event WindowEvent(Uint8 kind, Uint32 id = 0)
    {
        SDL_Event e {};
        e.type = SDL_WINDOWEVENT;
        // SDL window ids are never 0, so 0 can stand for the test window.
        e.window.windowID = id ? id : window->WindowId();
        e.window.event = kind;
        return e;
    }
    static SDL_Event Button(bool down, Uint8 button)
    {
        SDL_Event e {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window->WindowId();
        e.button.button = button;
        return e;
    }
    static SDL_Event Wheel(int y, bool flipped = false)
    {
        SDL_Event e {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = window->WindowId();
        e.wheel.y = y;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        return e;
    }
    static SDL_Event Motion(int x, int y)
    {
        SDL_Event e {};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window->WindowId();
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // Returns only what these events caused, because the list is emptied first.
    Events Feed(const std::vector<SDL_Event>& events)
    {
        recorder.events.clear();
        for (const SDL_Event& e : events)
            window->HandleEvent(e);
        return recorder.events;
    }

    static ENG_Window_SDL* window;
    Recorder recorder;
};

ENG_Window_SDL* WindowInputTest::window = nullptr;

TEST_F(WindowInputTest, EventsBecomeListenerCalls)
{
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    // Shift is held back until another key needs it, while Alt reports two keys, 120 and 130, at
    // once. Held modifiers come before the key in a fixed order, not the order of the mask. For
    // the wheel only the sign counts: -2 gives one "wheel down" with one press and release of
    // button 4, a flipped 1 gives the same, and 0 gives nothing. SDL_QUIT carries no window id and
    // still closes.
    struct Case {
        const char* name;
        std::vector<SDL_Event> in;
        Events out;
    } cases[] = {
        { "Shift alone gives no event", { Key(true, SDLK_LSHIFT, KMOD_LSHIFT), Key(false, SDLK_LSHIFT) }, {} },
        { "Shift then A", { Key(true, SDLK_LSHIFT, KMOD_LSHIFT), Key(true, SDLK_a, KMOD_LSHIFT) },
            { "key 116 2", "key 0 2" } },
        { "modifiers in their polling order", { Key(true, SDLK_x, KMOD_LCTRL | KMOD_RSHIFT | KMOD_LALT) },
            { "key 115 2", "key 118 2", "key 120 2", "key 23 2" } },
        { "Alt alone", { Key(true, SDLK_LALT, KMOD_LALT), Key(false, SDLK_LALT) },
            { "key 120 2", "key 130 2", "key 120 3", "key 130 3" } },
        { "auto-repeat passes every key-down", { Key(true, SDLK_5), Key(true, SDLK_5, 0, true), Key(false, SDLK_5) },
            { "key 31 2", "key 31 2", "key 31 3" } },
        { "keys of the table", { Key(true, SDLK_RETURN), Key(true, SDLK_KP_ENTER), Key(true, SDLK_ESCAPE),
                                   Key(true, SDLK_F1), Key(true, SDLK_F15), Key(true, SDLK_KP_0), Key(true, SDLK_LEFT) },
            { "key 39 2", "key 39 2", "key 41 2", "key 97 2", "key 111 2", "key 71 2", "key 91 2" } },
        { "keys outside the table", { Key(true, SDLK_KP_PERIOD), Key(true, SDLK_RCTRL, KMOD_RCTRL) }, {} },
        { "mouse buttons", { Button(true, SDL_BUTTON_LEFT), Button(false, SDL_BUTTON_RIGHT),
                               Button(true, SDL_BUTTON_MIDDLE), Button(true, SDL_BUTTON_X1) },
            { "button 0 1", "button 1 0", "button 2 1" } },
        { "wheel", { Wheel(1), Wheel(-2), Wheel(1, true), Wheel(0) },
            { "wheel up", "button 3 1", "button 3 0", "wheel down", "button 4 1", "button 4 0", "wheel down",
                "button 4 1", "button 4 0" } },
        { "window state", { WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
                              WindowEvent(SDL_WINDOWEVENT_RESTORED), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                              WindowEvent(SDL_WINDOWEVENT_CLOSE), quit },
            { "activate 0", "minimize 1", "minimize 0", "activate 1", "close", "close" } },
        { "maximising toggles full screen", { WindowEvent(SDL_WINDOWEVENT_MAXIMIZED) }, { "toggle" } },
        { "another window's events", { WindowEvent(SDL_WINDOWEVENT_CLOSE, 9999) }, {} },
    };
    for (const Case& c : cases) {
        // Rows such as "Shift then A" end with a modifier held; a focus gain forgets it, or the
        // next row could miss or gain key events. Feed then drops the "activate 1" this records.
        window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        EXPECT_EQ(Feed(c.in), c.out) << c.name;
    }
}

TEST_F(WindowInputTest, ActivationForgetsTheHeldModifiers)
{
    EXPECT_EQ(Feed({ Key(true, SDLK_a, KMOD_LSHIFT) }), (Events { "key 116 2", "key 0 2" }));
    // Shift was reported with the key before and is still held, so only the new key comes. After
    // the focus gain the same mask reports 116 again.
    EXPECT_EQ(Feed({ Key(true, SDLK_b, KMOD_LSHIFT) }), (Events { "key 1 2" }));
    EXPECT_EQ(Feed({ WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), Key(true, SDLK_b, KMOD_LSHIFT) }),
        (Events { "activate 1", "key 116 2", "key 1 2" }));
}

TEST_F(WindowInputTest, MouseOutsideTheBoardLeavesThePositionAndShowsTheCursor)
{
    // The board is the left 100 pixels, so x 50 and 10 are on it and 150 is not.
    window->SetBoardTest([](int x, int) { return x < 100; });
    window->SetCursorVisible(false, true);
    EXPECT_EQ(Feed({ Motion(50, 20) }), (Events { "move" }));
    int x = -1, y = -1;
    window->GetCursorPos(x, y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 20);
    EXPECT_FALSE(window->CursorShown());
    EXPECT_TRUE(Feed({ Motion(150, 30) }).empty());
    window->GetCursorPos(x, y);
    // The move to 150 was not taken over: the last place on the board stays, and the cursor shows
    // although it was asked to hide.
    EXPECT_EQ(x, 50);
    EXPECT_TRUE(window->CursorShown());
    // Back on the board the wanted (hidden) cursor applies again.
    EXPECT_EQ(Feed({ Motion(10, 10) }), (Events { "move" }));
    EXPECT_FALSE(window->CursorShown());
}

TEST_F(WindowInputTest, EventsQueuedInSdlReachTheListenerThroughThePump)
{
    // Pumping first brings waiting system events into SDL's queue, so that the flush removes them
    // too; otherwise they could show up among the two events pushed below.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event a = Key(true, SDLK_a);
    SDL_Event click = Button(true, SDL_BUTTON_LEFT);
    SDL_PushEvent(&a);
    SDL_PushEvent(&click);
    recorder.events.clear();
    EXPECT_TRUE(window->PumpMessages());
    EXPECT_EQ(recorder.events, (Events { "key 0 2", "button 0 1" }));
}

TEST_F(WindowInputTest, HotKeysNeedAnAltKey)
{
    // A plain input replaces the recorder because hot keys are polled from key states, not events.
    // The recorder remains the listener and sees the result.
    ENG_Input input;
    window->SetInput(&input);
    struct Case {
        const char* name;
        int alt;
        int key;
        bool loading;
        Events out;
    } cases[] = {
        { "Alt+F4 while loading", EngineKey::LeftAlt, EngineKey::F4, true, { "close" } },
        { "Alt+Enter while loading", EngineKey::RightAlt, EngineKey::Enter, true, {} },
        { "Alt+Enter in the game", EngineKey::RightAlt, EngineKey::Enter, false, { "toggle" } },
        { "F4 without Alt", -1, EngineKey::F4, false, {} },
    };
    for (const Case& c : cases) {
        // A new input for each row, so that an Alt held in one does not reach the next.
        input = ENG_Input();
        if (c.alt >= 0)
            input.SetKeyState(c.alt, EngineKey::StateDown);
        input.SetKeyState(c.key, EngineKey::StateDown);
        recorder.events.clear();
        // Loading blocks Alt+Enter but not Alt+F4: the first gives no call, the second "close".
        window->HandleHotkeys(c.loading);
        EXPECT_EQ(recorder.events, c.out) << c.name;
    }
    // The local input ends with this function, before TearDown would unset it.
    window->SetInput(nullptr);
}

TEST_F(WindowInputTest, MissingSystemCursorFallsBackToTheArrowWithAWarningOncePerShape)
{
    test::TempDir dir;
    ASSERT_TRUE(SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/")));
    // Shapes this system lacks (help, up arrow; without a display every
    // shape) warn the first time each, not at every call. The log folds a
    // warning given again within a second into "... repeated N times",
    // written when the log closes: the count is read from the closed log.
    for (int frame = 0; frame < 4; ++frame)
        for (int shape : { 3, 9, 1 })
            window->SetSystemCursor(shape);
    test::RenewLog();
    int warnings = 0;
    for (const std::string& line : test::LogTexts(dir.str() + "/sysdebug.log")) {
        if (line.find("Can not load hardware cursor") == std::string::npos)
            continue;
        const size_t repeated = line.find(" ... repeated ");
        // A plain line counts as one warning and a folded one as its N; 14 is the length of " ...
        // repeated ". A warning at every call would add up to 4 frames times 3 shapes, 12, far
        // over the limit.
        warnings += repeated == std::string::npos ? 1 : std::atoi(line.c_str() + repeated + 14);
    }
    // Two when one of the three shapes can be loaded, three when none can.
    EXPECT_GE(warnings, 2);
    EXPECT_LE(warnings, 3);
}

} // namespace
