#pragma once

#include "app/DesignSize.h"
#include "engine/render/FrameDamage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ENG_Input;

// What the window tells its owner (the engine object) of the window itself;
// the window calls these from inside ENG_Window::PumpMessages on the main
// thread. The player's input goes to the input state (ENG_Window::SetInput).
class WindowEventsListener {
public:
    virtual ~WindowEventsListener() = default;
    virtual void OnActivate(bool active) = 0;
    virtual bool IsWindowActive() = 0;
    virtual void OnMinimize(bool minimised) = 0;
    virtual void OnClose() = 0;
    virtual void OnDragStart() = 0;
    virtual void OnDragEnd() = 0;
    virtual void OnToggleFullscreen() = 0;
    // The drawable changed size (a window manager resized the window):
    // drawing and mouse mapping follow the new size in pixels.
    virtual void OnResize(int /*width*/, int /*height*/) {}
    virtual void PauseRequestA() = 0;
    virtual void PauseRequestB() = 0;
};

// What the renderer passes to ENG_Window::Init and ENG_Window::SetMode.
struct WindowParams {
    std::wstring title;
    int width = kDesignWidth;
    int height = kDesignHeight;
    int bitsPerPixel = 32;
    bool vsync = false;
    bool fullScreen = false;
    bool stretch = false; // not used by the window
};

// The engine's window: one system window with two OpenGL contexts sharing
// their textures (the second for the loader thread), its message pump, the
// translation of system input into listener events, the system cursor and
// the two hot keys. Everything runs on the main thread except
// MakeSecondContextCurrent, which the loader thread calls for itself.
class ENG_Window {
public:
    virtual ~ENG_Window() = default;

    virtual void SwapBuffers() = 0;
    // Shows only these boxes of the back buffer (drawable pixels, rows from
    // the bottom, as OpenGL counts them) and leaves the rest of the window
    // as it is; the back buffer keeps what it holds. For a frame that
    // differs from the one shown only there: the window system then copies
    // a few boxes instead of the whole window. False when the window cannot
    // (nothing is shown then: the caller swaps).
    virtual bool PresentBoxes(const std::vector<PixelBox>& boxes)
    {
        (void)boxes;
        return false;
    }
    // Both answer whether the context is now current on the calling thread.
    virtual bool MakeSecondContextCurrent() = 0;
    virtual bool MakeMainContextCurrent() = 0;
    // Releases whatever context the calling thread holds (a thread that ends
    // lets go of its context so another thread may take it), and with it
    // what the window system keeps for the thread.
    virtual void ReleaseCurrentContext() = 0;
    virtual bool CreateContexts() = 0;
    // The debug file dialog: answers the path held by the setting
    // "DebugFileDialogPath" (empty when unset, as a cancelled dialog).
    virtual std::string FileDialog(const std::string& filter, bool open, const std::string& title) = 0;
    // Starts the sound device through the given call, handing it this
    // window's native handle; true when the call answered 0.
    virtual bool InitSound(const std::function<int(void* nativeWindow)>& startDevice) = 0;
    // Handles every waiting event without waiting; true when there was one.
    virtual bool PumpMessages() = 0;
    // The mouse position in client pixels (drawable pixels).
    virtual void GetCursorPos(int& x, int& y) = 0;
    virtual void SetCursorPos(int x, int y) = 0;
    virtual void SetCursorVisible(bool visible, bool applyNow) = 0;
    // Shapes: 2 unavailable, 3 help, 4-5 hand, 6-8 and 10 size-all, 9 up
    // arrow, anything else the arrow.
    virtual void SetSystemCursor(int shape) = 0;
    // The game's own cursor shown by the window system as a picture
    // (premultiplied ARGB words, 0xAARRGGBB, rows from the top) with its hot
    // spot, over the board where the system cursor is hidden
    // (SetCursorVisible false): the pointer then moves it without the game
    // drawing a frame, and the game leaves its cursor out of its frames.
    // Where the system cursor shows (wanted, or the pointer off the board)
    // it shows as before. False when the window system takes no such
    // pictures (the game draws its cursor itself then). When shown, *kept
    // (if given) names the picture for ShowKeptPictureCursor.
    virtual bool ShowPictureCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY,
        uint64_t* kept = nullptr)
    {
        (void)pixels, (void)width, (void)height, (void)hotX, (void)hotY, (void)kept;
        return false;
    }
    // Takes the picture as ShowPictureCursor does without showing it (what
    // shows stays), so that a later ShowKeptPictureCursor shows it at once.
    virtual bool KeepPictureCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY,
        uint64_t* kept = nullptr)
    {
        (void)pixels, (void)width, (void)height, (void)hotX, (void)hotY, (void)kept;
        return false;
    }
    // Shows again a picture ShowPictureCursor or KeepPictureCursor took and
    // named; false when the window no longer keeps it (the picture is to be
    // given again).
    virtual bool ShowKeptPictureCursor(uint64_t kept)
    {
        (void)kept;
        return false;
    }
    // No picture cursor any more: over the board the cursor is hidden again.
    virtual void EndPictureCursor() {}
    // While an Alt key is down: Alt+F4 closes; Alt+Enter toggles full screen
    // unless loading.
    virtual void HandleHotkeys(bool loading) = 0;
    virtual void OnLoadingStep() = 0;
    virtual void Minimize() = 0;
    virtual bool CreateOSWindow() = 0;
    virtual bool SetMode(const WindowParams& params) = 0;
    virtual void SetTitle(const std::wstring& title) = 0;
    // Frames per second of the display the window is on; 0 when unknown
    // (no real display).
    virtual int RefreshRate() { return 0; }
    // Whether a real display holds each swap to its refresh (a known rate
    // and a swap interval in force); without one nothing stops finished
    // frames from queueing up in the driver.
    virtual bool PacedByDisplay() { return false; }
    // Waits until the system has an event for the window (input, a window
    // change) or the time has passed; the event stays for PumpMessages.
    virtual void WaitForEvents(int milliseconds) { (void)milliseconds; }

    // Creates the system window (finalising an earlier one first).
    bool Init(const WindowParams& params, WindowEventsListener* newListener);

    // The input state: the window reports the player's input to it as it
    // comes (moves on the board, buttons, keys, the wheel) and the hot keys
    // read it. Without one the input goes nowhere.
    void SetInput(ENG_Input* state) { input = state; }
    // Decides whether a client point lies on the game board; the cursor is
    // shown outside it and mouse moves reach the input only inside. Without
    // a test the whole client area counts as the board.
    void SetBoardTest(std::function<bool(int x, int y)> test) { boardTest = std::move(test); }
    void SetListener(WindowEventsListener* newListener) { listener = newListener; }
    // Whether the system asked for the window's content since the last call
    // (shown, uncovered, restored, resized, focused): a frame that looks
    // like the one shown must be drawn again then.
    bool TakeRedrawRequest()
    {
        const bool asked = redrawRequested;
        redrawRequested = false;
        return asked;
    }

    bool created = false;
    bool redrawRequested = true;
    // Frames shown through PresentBoxes (counted for tests and benchmarks).
    int framesPresentedInBoxes = 0;
    // Whether the last SwapBuffers showed only a band of the back buffer
    // (a window's first frames may be shown so): the back buffer holds the
    // frame as drawn, and that swap tells nothing of what a swap leaves in
    // it.
    bool swappedInStrip = false;
    WindowEventsListener* listener = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    bool vsync = false;
    bool fullScreen = false;
    std::wstring title;

protected:
    ENG_Input* input = nullptr;
    std::function<bool(int, int)> boardTest;
};
