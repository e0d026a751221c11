#pragma once

#include "engine/window/Window.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>

union SDL_Event;
struct _XDisplay;
struct SDL_Window;
struct SDL_Cursor;

// The window over SDL2: an OpenGL compatibility-profile window (RGBA 8888,
// depth 16, double buffer) with the main context, and a hidden helper window
// that carries the second, texture-sharing context, so the loader thread can
// hold its context while the main thread holds the main one.
class ENG_Window_SDL : public ENG_Window {
public:
    ENG_Window_SDL();
    ~ENG_Window_SDL() override;

    void SwapBuffers() override;
    bool PresentBoxes(const std::vector<PixelBox>& boxes) override;
    bool PacedByDisplay() override;
    bool MakeSecondContextCurrent() override;
    bool MakeMainContextCurrent() override;
    void ReleaseCurrentContext() override;
    bool CreateContexts() override;
    std::string FileDialog(const std::string& filter, bool open, const std::string& title) override;
    bool InitSound(const std::function<int(void* nativeWindow)>& startDevice) override;
    bool PumpMessages() override;
    void WaitForEvents(int milliseconds) override;
    void GetCursorPos(int& x, int& y) override;
    void SetCursorPos(int x, int y) override;
    void SetCursorVisible(bool visible, bool applyNow) override;
    void SetSystemCursor(int shape) override;
    bool ShowPictureCursor(
        const uint32_t* pixels, int width, int height, int hotX, int hotY, uint64_t* kept = nullptr) override;
    bool KeepPictureCursor(
        const uint32_t* pixels, int width, int height, int hotX, int hotY, uint64_t* kept = nullptr) override;
    bool ShowKeptPictureCursor(uint64_t kept) override;
    void EndPictureCursor() override;
    void HandleHotkeys(bool loading) override;
    void OnLoadingStep() override {}
    void Minimize() override;
    bool CreateOSWindow() override;
    bool SetMode(const WindowParams& params) override;
    void SetTitle(const std::wstring& newTitle) override;
    int RefreshRate() override;

    // Turns one SDL event into listener calls (PumpMessages feeds every
    // waiting event through it).
    void HandleEvent(const SDL_Event& event);

    SDL_Window* NativeWindow() const { return window_; }
    uint32_t WindowId() const;
    bool CursorShown() const { return cursorShown_; }

private:
    void HandleKey(int32_t keycode, uint16_t modifiers, bool down);
    void HandleMouseMotion(int windowX, int windowY);
    // To the input state, when there is one: a key, and the pointer at its
    // last place on the board.
    void ReportKey(int key, int state);
    void ReportMouseMove();
    // After a mode change on an X server: the pointer read again where it
    // is in the new window (the position kept from the old one means
    // another point of the picture there), or off the board when it is
    // outside; the server's repeat of the old position is then no move.
    void FollowPointer();
    // Window points to drawable pixels (high-DPI displays differ).
    void ToPixels(int windowX, int windowY, int& x, int& y) const;
    void CentredPosition(int pixelWidth, int pixelHeight, int& x, int& y) const;
    // Reads the drawable's real size; when it changed, takes it as the
    // window's size and tells the listener.
    void FollowDrawableSize();
    void ReleaseNative();
    void Destroy();
    bool SwitchContext(SDL_Window* window, void* context);
    // Shows what the cursor state asks for: the system cursor (its shape)
    // where it is wanted or the pointer is off the board, else the picture
    // cursor when there is one, else nothing.
    void ApplyCursor();
    void ShowSDLCursor(bool shown);

    SDL_Window* window_ = nullptr;
    SDL_Window* helperWindow_ = nullptr;
    void* mainContext_ = nullptr;
    void* secondContext_ = nullptr;
    bool videoStarted_ = false;
    // The window is made hidden and shown by its first swap.
    bool showAtSwap_ = false;
    float pixelScale_ = 1.0f; // drawable pixels per window point
    // The drawable's size in pixels (what is drawn into and where the
    // pointer is read), which also updates pixelScale_; false when the
    // window has none yet. On an X server the size is the one the server
    // gave the window, which is not always the one asked for.
    bool ReadDrawableSize(int& pixelsW, int& pixelsH);
    // On an X server without a window manager nobody acts on a request for
    // full screen (or back): the window is moved and sized itself to the
    // rectangle, and the server's answer awaited. Nothing elsewhere.
    void PlaceWithoutWindowManager(int x, int y, int width, int height);
    // The window system's copy of a part of the back buffer to the window
    // (looked up once per window: null where there is none).
    using CopyBoxFn = void (*)(_XDisplay*, unsigned long, int, int, int, int);
    CopyBoxFn copyBox_ = nullptr;
    bool copyBoxLooked_ = false;
    bool LookUpCopyBox(_XDisplay* display);
    // The first frames the window shows reach the screen in strips, one a
    // swap over its first kFirstShowStrips swaps, then whole swaps: the X
    // server's first copy to a window first touches the memory of the
    // window's pixels on its side (its screen and the shared image, about
    // 1,700 pages for 1024 x 768), and the swap waits for it (a quarter of
    // a second and more when the server gets little processor time); in
    // strips each swap waits for a part.
    static constexpr int kFirstShowStrips = 8;
    int firstShowStripsLeft_ = 0;
    bool SwapFirstShowStrip();
    // Whole frames still to be swapped after the window's size changed: the
    // driver takes the new size with the first swap, after which its back
    // buffer holds nothing of what was drawn, so the frame after that is
    // drawn whole as well.
    int wholeSwapsOwed_ = 0;
    void SizeChanged();
    bool cursorShown_ = true;
    bool cursorWanted_ = false;
    uint8_t heldModifiers_ = 0; // bit per side-specific modifier, see HandleKey
    int cursorX_ = 0;
    int cursorY_ = 0;
    bool pointerOnBoard_ = true;
    // The window points of the last pointer motion, and whether a motion
    // there is a repeat from before a mode change (FollowPointer).
    int lastMotionX_ = -1, lastMotionY_ = -1;
    bool staleMotion_ = false;
    std::map<int, SDL_Cursor*> cursors_;
    std::set<int> cursorWarned_; // shapes already reported as missing
    SDL_Cursor* systemCursor_ = nullptr; // the shape SetSystemCursor chose last
    // Picture cursors made so far by their pictures' hash, the one used
    // longest ago first in the order; the one shown; whether the window
    // system refused one.
    std::map<uint64_t, SDL_Cursor*> pictures_;
    std::deque<uint64_t> pictureOrder_;
    void UsedPicture(uint64_t hash);
    // The window system's cursor of the picture, made and kept (or found
    // among those kept), and the picture's hash; null when refused.
    SDL_Cursor* PictureCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY, uint64_t& hash);
    SDL_Cursor* picture_ = nullptr;
    bool picturesRefused_ = false;
};
