#include "engine/window/SDLWindow.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/DebugLog.h"
#include "engine/Input.h"
#include "engine/render/GLState.h"
#include "engine/window/KeyTable.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>
#include <chrono>
#include <thread>

#include <algorithm>
#include <cmath>

namespace {

std::string Utf8(const std::wstring& text) { return Platform::Utf8FromWide(text); }

// The X display and window of an SDL window on an X server.
bool X11Window(SDL_Window* window, Display*& display, Window& xwindow)
{
    if (!window)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display != nullptr && xwindow != 0;
}

// The size the X server gave the window.
bool X11Size(Display* display, Window xwindow, int& width, int& height)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return width > 0 && height > 0;
}

// Whether a window manager that follows the common conventions runs (it
// names its check window on the root window).
bool X11HasWindowManager(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                           &type, &format, &items, &after, &data)
            == Success
        && items > 0;
    if (data)
        XFree(data);
    return found;
}

// The side-specific modifiers in the order the key handling polls them.
struct ModifierKey {
    uint16_t mask;
    int engineKey;
};
const ModifierKey kModifiers[] = {
    { KMOD_RSHIFT, EngineKey::RightShift },
    { KMOD_LSHIFT, EngineKey::LeftShift },
    { KMOD_RCTRL, EngineKey::RightCtrl },
    { KMOD_LCTRL, EngineKey::LeftCtrl },
    { KMOD_RALT, EngineKey::RightAlt },
    { KMOD_LALT, EngineKey::LeftAlt },
};

void SetContextAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // No alpha in the window's buffers: nothing reads the destination alpha,
    // a compositor would show the desktop through pixels that blending left
    // below full alpha, and the software rasteriser blends three channels
    // faster than four.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    // No depth buffer: nothing is ever depth-tested, and without one the
    // software rasteriser fills plain rectangles (backgrounds) on its fast
    // path and has no depth tiles to clear each frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// What the quit watcher asks while the main loop stands still (see
// Platform::SetCloseProbe): whether the window was asked to close. A close
// already among the window system's events waiting for the main thread
// counts (SDL's queue may be read from any thread); on X11 the window
// manager's close message, which only the main thread's pump would read, is
// taken from the display connection itself (thread-safe: the video driver
// opened it for threads).
struct CloseProbe {
    Display* display = nullptr;
    Window window = 0;
    Atom deleteWindow = 0;

    static Bool IsClose(Display*, XEvent* event, XPointer self)
    {
        const auto* probe = reinterpret_cast<const CloseProbe*>(self);
        return event->type == ClientMessage && event->xclient.window == probe->window && event->xclient.format == 32
            && Atom(event->xclient.data.l[0]) == probe->deleteWindow;
    }

    bool operator()()
    {
        SDL_Event events[32];
        if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0)
            return true;
        const int count = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        for (int i = 0; i < count; ++i)
            if (events[i].window.event == SDL_WINDOWEVENT_CLOSE)
                return true;
        if (display && deleteWindow) {
            XEvent event;
            if (XCheckIfEvent(display, &event, &CloseProbe::IsClose, reinterpret_cast<XPointer>(this)))
                return true;
        }
        return false;
    }
};

void InstallCloseProbe(SDL_Window* window)
{
    CloseProbe probe;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        probe.display = info.info.x11.display;
        probe.window = info.info.x11.window;
        probe.deleteWindow = XInternAtom(probe.display, "WM_DELETE_WINDOW", True);
    }
    Platform::SetCloseProbe(probe);
}

} // namespace

ENG_Window_SDL::ENG_Window_SDL() = default;

ENG_Window_SDL::~ENG_Window_SDL() { Destroy(); }

void ENG_Window_SDL::ReleaseNative()
{
    if (window_)
        Platform::SetCloseProbe(nullptr);
    if (window_ || helperWindow_) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        GLState::Get().NewContext();
        if (mainContext_)
            SDL_GL_DeleteContext(mainContext_);
        if (secondContext_)
            SDL_GL_DeleteContext(secondContext_);
        mainContext_ = secondContext_ = nullptr;
        SDL_SetCursor(SDL_GetDefaultCursor());
        for (auto& [shape, cursor] : cursors_)
            SDL_FreeCursor(cursor);
        cursors_.clear();
        for (auto& [hash, cursor] : pictures_)
            SDL_FreeCursor(cursor);
        pictures_.clear();
        pictureOrder_.clear();
        picture_ = nullptr;
        systemCursor_ = nullptr;
        if (helperWindow_)
            SDL_DestroyWindow(helperWindow_);
        if (window_)
            SDL_DestroyWindow(window_);
        helperWindow_ = window_ = nullptr;
    }
    heldModifiers_ = 0;
}

void ENG_Window_SDL::Destroy()
{
    ReleaseNative();
    title.clear();
    if (created) {
        EngineLog("Finalizing the window", DebugLog::BEGIN);
        EngineLog("Window finalized", DebugLog::END);
        created = false;
    }
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
}

uint32_t ENG_Window_SDL::WindowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

void ENG_Window_SDL::CentredPosition(int pixelWidth, int pixelHeight, int& x, int& y) const
{
    SDL_Rect area { 0, 0, pixelWidth, pixelHeight };
    if (SDL_GetDisplayUsableBounds(0, &area) != 0)
        area = SDL_Rect { 0, 0, pixelWidth, pixelHeight };
    int w = int(std::lround(pixelWidth / pixelScale_));
    int h = int(std::lround(pixelHeight / pixelScale_));
    x = std::max(0, (area.w - w) / 2) + area.x;
    y = std::max(0, (area.h - h) / 2) + area.y;
}

bool ENG_Window_SDL::CreateOSWindow()
{
    ReleaseNative();
    if (!videoStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            EngineLog("Unable to create window", DebugLog::ERROR);
            LogWarning(std::string("SDL video: ") + SDL_GetError());
            return false;
        }
        videoStarted_ = true;
        // The OpenGL library, and with it the driver, stays loaded for the
        // life of the process: a new window (or a mode change) does not
        // reload the driver. The load is the video subsystem's, so it is
        // made again each time the subsystem starts: a window made after the
        // subsystem was ended and started again would otherwise unload the
        // driver when it goes, and the driver's once-only set-up for its
        // first draw would be lost with it.
        SDL_GL_LoadLibrary(nullptr);
    }
    SetContextAttributes();

    int x = 0, y = 0;
    CentredPosition(width, height, x, y);
    // The window is shown with its first frame (see SwapBuffers): what the
    // start-up does before it has one to show goes on behind it, rather
    // than in a window standing empty and unanswering.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::string caption = Utf8(title);
    window_ = SDL_CreateWindow(caption.c_str(), x, y, std::max(1, width), std::max(1, height), flags);
    if (!window_) {
        std::string why = SDL_GetError();
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error!", "Cant create window!", nullptr);
        EngineLog("Unable to create window", DebugLog::ERROR);
        LogWarning("SDL window: " + why);
        return false;
    }
    // The helper window is never shown; it only gives the second context a
    // surface of its own.
    helperWindow_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    showAtSwap_ = true;

    // Client size in drawable pixels; on a high-DPI display the drawable is
    // larger than the window's size in points.
    int pixelsW = 0, pixelsH = 0;
    if (ReadDrawableSize(pixelsW, pixelsH)) {
        width = pixelsW;
        height = pixelsH;
    }

    SetCursorVisible(false, false);
    if (!helperWindow_ || !CreateContexts()) {
        EngineLog("Unable to set pixel format", DebugLog::ERROR);
        LogWarning(std::string("SDL OpenGL context: ") + SDL_GetError());
        return false;
    }
    MakeMainContextCurrent();
    InstallCloseProbe(window_);
    if (DebugLog* log = DebugLog::Peek())
        log->Text(fullScreen ? "Full screen" : "Window", true);
    EngineLog("Window OK", DebugLog::END);
    return true;
}

bool ENG_Window_SDL::CreateContexts()
{
    if (mainContext_)
        return true;
    if (!window_ || !helperWindow_)
        return false;
    SetContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    mainContext_ = SDL_GL_CreateContext(window_);
    if (!mainContext_)
        return false;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    secondContext_ = SDL_GL_CreateContext(helperWindow_);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!secondContext_) {
        SDL_GL_DeleteContext(mainContext_);
        mainContext_ = nullptr;
        return false;
    }
    if (!SwitchContext(window_, mainContext_))
        return false;
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    return true;
}

bool ENG_Window_SDL::MakeMainContextCurrent()
{
    return mainContext_ && SwitchContext(window_, mainContext_);
}

bool ENG_Window_SDL::MakeSecondContextCurrent()
{
    return secondContext_ && SwitchContext(helperWindow_, secondContext_);
}

void ENG_Window_SDL::ReleaseCurrentContext()
{
    SwitchContext(nullptr, nullptr);
    // SDL keeps the current context and window of each thread in data of
    // its own, which it frees when a thread it started ends; the thread
    // that ends here is ours.
    SDL_TLSCleanup();
}

bool ENG_Window_SDL::SwitchContext(SDL_Window* window, void* context)
{
    // What the calling thread batched belongs to the context it had; what
    // it knew of that context's state does not hold for the next one.
    GLState& gl = GLState::Get();
    if (SDL_GL_GetCurrentContext())
        gl.Flush();
    bool ok = SDL_GL_MakeCurrent(window, context) == 0;
    gl.Forget();
    return ok;
}

int ENG_Window_SDL::RefreshRate()
{
    if (!window_)
        return 0;
    int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode mode {};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

bool ENG_Window_SDL::PacedByDisplay()
{
    return window_ && vsync && SDL_GL_GetCurrentContext() && SDL_GL_GetSwapInterval() != 0 && RefreshRate() > 0;
}

void ENG_Window_SDL::SwapBuffers()
{
    swappedInStrip = false;
    if (window_) {
        if (SDL_GL_GetCurrentContext())
            GLState::Get().Flush();
        if (showAtSwap_) {
            showAtSwap_ = false;
            SDL_ShowWindow(window_);
            firstShowStripsLeft_ = kFirstShowStrips;
        }
        if (firstShowStripsLeft_ > 0) {
            if (SwapFirstShowStrip())
                return;
            firstShowStripsLeft_ = 0;
        }
        SDL_GL_SwapWindow(window_);
        if (wholeSwapsOwed_ > 0 && --wholeSwapsOwed_ > 0)
            redrawRequested = true;
    }
}

bool ENG_Window_SDL::PresentBoxes(const std::vector<PixelBox>& boxes)
{
    // A display that paces the loop does so through the swap.
    if (!window_ || boxes.empty() || wholeSwapsOwed_ > 0 || firstShowStripsLeft_ > 0 || !SDL_GL_GetCurrentContext()
        || PacedByDisplay())
        return false;
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window_, display, xwindow))
        return false;
    if (!LookUpCopyBox(display))
        return false;
    GLState::Get().Flush();
    for (const PixelBox& box : JoinForCopy(boxes)) {
        const PixelBox inside = box.Intersection(PixelBox { 0, 0, width, height });
        if (!inside.Empty())
            copyBox_(display, xwindow, inside.x0, inside.y0, inside.x1 - inside.x0, inside.y1 - inside.y0);
    }
    ++framesPresentedInBoxes;
    return true;
}

bool ENG_Window_SDL::LookUpCopyBox(Display* display)
{
    if (!copyBoxLooked_) {
        // Only where the server's GL names the copy among what it offers
        // (the lookup answers an entry point for any name).
        copyBoxLooked_ = true;
        using ExtensionsFn = const char* (*)(Display*, int);
        auto extensions = reinterpret_cast<ExtensionsFn>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
        const char* offered = extensions ? extensions(display, DefaultScreen(display)) : nullptr;
        const std::string name = "GLX_MESA_copy_sub_buffer";
        bool found = false;
        for (const char* at = offered ? std::strstr(offered, name.c_str()) : nullptr; at && !found;
             at = std::strstr(at + 1, name.c_str()))
            found = (at == offered || at[-1] == ' ') && (at[name.size()] == ' ' || at[name.size()] == '\0');
        if (found)
            copyBox_ = reinterpret_cast<CopyBoxFn>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    }
    return copyBox_ != nullptr;
}

// One strip of the back buffer, the frame as drawn now, copied to the
// window; false where it cannot be (the caller swaps whole then). Each strip
// holds the newest frame's rows, so rows shown early may lag until the
// whole swap after the last strip, which the window asks for.
bool ENG_Window_SDL::SwapFirstShowStrip()
{
    if (wholeSwapsOwed_ > 0 || !SDL_GL_GetCurrentContext() || PacedByDisplay())
        return false;
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window_, display, xwindow) || !LookUpCopyBox(display))
        return false;
    const PixelBox strip = WindowStrip(kFirstShowStrips - firstShowStripsLeft_, kFirstShowStrips, width, height);
    if (strip.Empty())
        return false;
    copyBox_(display, xwindow, strip.x0, strip.y0, strip.x1 - strip.x0, strip.y1 - strip.y0);
    if (--firstShowStripsLeft_ == 0)
        redrawRequested = true;
    swappedInStrip = true;
    return true;
}

void ENG_Window_SDL::SizeChanged()
{
    wholeSwapsOwed_ = 2;
    redrawRequested = true;
}

std::string ENG_Window_SDL::FileDialog(const std::string& /*filter*/, bool /*open*/, const std::string& /*title*/)
{
    return VarDB::Instance()->GetString("DebugFileDialogPath", "");
}

bool ENG_Window_SDL::InitSound(const std::function<int(void*)>& startDevice)
{
    return startDevice && startDevice(window_) == 0;
}

void ENG_Window_SDL::WaitForEvents(int milliseconds)
{
    if (!window_ || milliseconds <= 0)
        return;
    // Drivers without a display of their own cannot wait for events: SDL
    // would look for them every millisecond. There the pass sleeps, in
    // slices, until an event is queued (one pushed by another thread).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        constexpr int kSliceMs = 10;
        for (int left = milliseconds; left > 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); left -= kSliceMs)
            SDL_Delay(Uint32(std::min(left, kSliceMs)));
        return;
    }
    SDL_WaitEventTimeout(nullptr, milliseconds);
}

bool ENG_Window_SDL::PumpMessages()
{
    // The window may outlive the platform object (a quit during loading
    // leaves the engine to the end of the process).
    if (Platform* platform = Platform::Peek(); window_ && platform && platform->TakeRaiseRequest()) {
        SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
    }
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        any = true;
        HandleEvent(event);
    }
    return any;
}

void ENG_Window_SDL::ToPixels(int windowX, int windowY, int& x, int& y) const
{
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
    if (window_) {
        SDL_GetWindowSize(window_, &pointsW, &pointsH);
        SDL_GL_GetDrawableSize(window_, &pixelsW, &pixelsH);
    }
    x = pointsW > 0 ? int(int64_t(windowX) * pixelsW / pointsW) : windowX;
    y = pointsH > 0 ? int(int64_t(windowY) * pixelsH / pointsH) : windowY;
}

bool ENG_Window_SDL::ReadDrawableSize(int& pixelsW, int& pixelsH)
{
    int pointsW = 0, pointsH = 0;
    SDL_GetWindowSize(window_, &pointsW, &pointsH);
    SDL_GL_GetDrawableSize(window_, &pixelsW, &pixelsH);
    // SDL tells the size it asked for (after a request for full screen, the
    // screen's); the server knows the size the window has. X has no
    // high-DPI scaling of its own: points are pixels.
    Display* display = nullptr;
    Window xwindow = 0;
    if (X11Window(window_, display, xwindow) && X11Size(display, xwindow, pixelsW, pixelsH)) {
        pointsW = pixelsW;
        pointsH = pixelsH;
    }
    if (pointsW > 0 && pixelsW > 0)
        pixelScale_ = float(pixelsW) / float(pointsW);
    return pixelsW > 0 && pixelsH > 0;
}

void ENG_Window_SDL::FollowDrawableSize()
{
    if (!window_)
        return;
    int pixelsW = 0, pixelsH = 0;
    if (!ReadDrawableSize(pixelsW, pixelsH) || (pixelsW == width && pixelsH == height))
        return;
    width = pixelsW;
    height = pixelsH;
    listener->OnResize(width, height);
}

void ENG_Window_SDL::HandleEvent(const SDL_Event& event)
{
    if (!listener)
        return;
    uint32_t ours = WindowId();
    auto forUs = [ours](uint32_t id) { return id == 0 || id == ours; };
    switch (event.type) {
    case SDL_QUIT:
        listener->OnClose();
        break;
    case SDL_WINDOWEVENT:
        if (!forUs(event.window.windowID))
            break;
        // Whatever happened to the window, what is in it is drawn again.
        redrawRequested = true;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            listener->OnActivate(true);
            heldModifiers_ = 0;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            listener->OnActivate(false);
            if (fullScreen)
                Minimize();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            listener->OnClose();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            SizeChanged();
            FollowDrawableSize();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            listener->OnMinimize(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            listener->OnMinimize(false);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            // Maximising toggles full screen instead.
            if (!fullScreen) {
                if (window_)
                    SDL_RestoreWindow(window_);
                listener->OnToggleFullscreen();
            }
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        if (forUs(event.motion.windowID))
            HandleMouseMotion(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!forUs(event.button.windowID))
            break;
        int button = event.button.button == SDL_BUTTON_LEFT ? 0
            : event.button.button == SDL_BUTTON_RIGHT       ? 1
            : event.button.button == SDL_BUTTON_MIDDLE      ? 2
                                                            : -1;
        if (button >= 0 && input)
            input->ReportMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN ? 1 : 0);
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (!forUs(event.wheel.windowID))
            break;
        int y = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (y == 0)
            break;
        if (!input)
            break;
        bool up = y > 0;
        input->ReportWheel(up);
        // One press (down and up within the frame) of record 3 or 4.
        int record = up ? EngineMouse::WheelUp : EngineMouse::WheelDown;
        input->ReportMouseButton(record, 1);
        input->ReportMouseButton(record, 0);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (forUs(event.key.windowID))
            HandleKey(event.key.keysym.sym, event.key.keysym.mod, event.type == SDL_KEYDOWN);
        break;
    default:
        break;
    }
}

void ENG_Window_SDL::HandleKey(int32_t keycode, uint16_t modifiers, bool down)
{
    int code = EngineKeyFromSDL(keycode);
    if (code < 0)
        return;
    // The side-specific modifier records change only when a key of the table
    // is handled: the modifier state that came with the event is compared
    // with the held set.
    for (size_t i = 0; i < std::size(kModifiers); ++i) {
        uint8_t bit = uint8_t(1u << i);
        bool isDown = (modifiers & kModifiers[i].mask) != 0;
        bool held = (heldModifiers_ & bit) != 0;
        if (isDown && !held) {
            heldModifiers_ |= bit;
            ReportKey(kModifiers[i].engineKey, EngineKey::StateDown);
        } else if (!isDown && held) {
            heldModifiers_ &= uint8_t(~bit);
            ReportKey(kModifiers[i].engineKey, EngineKey::StateUp);
        }
    }
    ReportKey(code, down ? EngineKey::StateDown : EngineKey::StateUp);
}

void ENG_Window_SDL::HandleMouseMotion(int windowX, int windowY)
{
    // Right after a mode change the server may repeat the last position in
    // the old window's points, which in the new window is another point:
    // that is not a move of the pointer (FollowPointer read where it is).
    if (staleMotion_) {
        if (windowX == lastMotionX_ && windowY == lastMotionY_)
            return;
        staleMotion_ = false;
    }
    lastMotionX_ = windowX;
    lastMotionY_ = windowY;
    int x = 0, y = 0;
    ToPixels(windowX, windowY, x, y);
    bool inside = boardTest ? boardTest(x, y) : (x >= 0 && y >= 0 && x < width && y < height);
    pointerOnBoard_ = inside;
    ApplyCursor();
    if (inside) {
        cursorX_ = x;
        cursorY_ = y;
        ReportMouseMove();
    }
}

void ENG_Window_SDL::ReportKey(int key, int state)
{
    if (input)
        input->ReportKey(key, state);
}

void ENG_Window_SDL::ReportMouseMove()
{
    if (input)
        input->ReportMouseMove(cursorX_, cursorY_);
}

void ENG_Window_SDL::ShowSDLCursor(bool shown)
{
    if (shown == cursorShown_)
        return;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    cursorShown_ = shown;
}

void ENG_Window_SDL::ApplyCursor()
{
    const bool system = cursorWanted_ || !pointerOnBoard_;
    SDL_Cursor* wanted = system ? (systemCursor_ ? systemCursor_ : SDL_GetDefaultCursor()) : picture_;
    if (wanted && SDL_GetCursor() != wanted)
        SDL_SetCursor(wanted);
    ShowSDLCursor(system || picture_);
}

SDL_Cursor* ENG_Window_SDL::PictureCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY,
    uint64_t& hash)
{
    if (!window_ || picturesRefused_ || !pixels || width <= 0 || height <= 0)
        return nullptr;
    // FNV-1a over the pixels and the hot spot.
    hash = 1469598103934665603ull;
    auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    mix(uint64_t(uint32_t(width)) << 32 | uint32_t(height));
    mix(uint64_t(uint32_t(hotX)) << 32 | uint32_t(hotY));
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
        mix(pixels[i]);
    if (auto found = pictures_.find(hash); found != pictures_.end()) {
        UsedPicture(hash);
        return found->second;
    }
    // Only the part that shows goes to the window system (the picture is
    // mostly transparent around the cursor), with the hot spot inside it:
    // the server then takes and converts a few kilobytes per picture.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[size_t(y) * size_t(width) + size_t(x)] >> 24) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const int spotX = std::clamp(hotX, 0, width - 1), spotY = std::clamp(hotY, 0, height - 1);
    left = std::min(left, spotX);
    right = std::max(right, spotX);
    top = std::min(top, spotY);
    bottom = std::max(bottom, spotY);
    // Rows packed: the window system's cursor takes the rows as one run.
    const int shownW = right - left + 1, shownH = bottom - top + 1;
    std::vector<uint32_t> shown(size_t(shownW) * size_t(shownH));
    for (int y = 0; y < shownH; ++y)
        std::memcpy(shown.data() + size_t(y) * size_t(shownW),
            pixels + size_t(top + y) * size_t(width) + size_t(left), size_t(shownW) * sizeof(uint32_t));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        shown.data(), shownW, shownH, 32, shownW * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* cursor = surface ? SDL_CreateColorCursor(surface, hotX - left, hotY - top) : nullptr;
    if (surface)
        SDL_FreeSurface(surface);
    if (!cursor) {
        // No cursors of pictures here (a display without one): the
        // game draws its cursor from now on.
        picturesRefused_ = true;
        EndPictureCursor();
        return nullptr;
    }
    pictures_[hash] = cursor;
    pictureOrder_.push_back(hash);
    // An animation's pictures come round again: a few dozen are kept.
    constexpr size_t kKeptPictures = 64;
    while (pictureOrder_.size() > kKeptPictures) {
        const uint64_t oldest = pictureOrder_.front();
        pictureOrder_.pop_front();
        auto gone = pictures_.find(oldest);
        if (gone == pictures_.end())
            continue;
        if (gone->second == picture_) {
            pictureOrder_.push_back(oldest);
            continue;
        }
        if (SDL_GetCursor() == gone->second)
            SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(gone->second);
        pictures_.erase(gone);
    }
    return cursor;
}

bool ENG_Window_SDL::ShowPictureCursor(
    const uint32_t* pixels, int width, int height, int hotX, int hotY, uint64_t* kept)
{
    uint64_t hash = 0;
    SDL_Cursor* cursor = PictureCursor(pixels, width, height, hotX, hotY, hash);
    if (!cursor)
        return false;
    picture_ = cursor;
    ApplyCursor();
    if (kept)
        *kept = hash;
    return true;
}

bool ENG_Window_SDL::KeepPictureCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY,
    uint64_t* kept)
{
    uint64_t hash = 0;
    if (!PictureCursor(pixels, width, height, hotX, hotY, hash))
        return false;
    if (kept)
        *kept = hash;
    return true;
}

bool ENG_Window_SDL::ShowKeptPictureCursor(uint64_t kept)
{
    if (!window_ || picturesRefused_)
        return false;
    auto found = pictures_.find(kept);
    if (found == pictures_.end())
        return false;
    UsedPicture(kept);
    picture_ = found->second;
    ApplyCursor();
    return true;
}

void ENG_Window_SDL::UsedPicture(uint64_t hash)
{
    // The pictures an animation comes back to stay; the ones of a single
    // moment (a cross-fade's steps) go first.
    auto at = std::find(pictureOrder_.begin(), pictureOrder_.end(), hash);
    if (at != pictureOrder_.end())
        pictureOrder_.erase(at);
    pictureOrder_.push_back(hash);
}

void ENG_Window_SDL::EndPictureCursor()
{
    if (!picture_)
        return;
    picture_ = nullptr;
    ApplyCursor();
}

void ENG_Window_SDL::GetCursorPos(int& x, int& y)
{
    x = cursorX_;
    y = cursorY_;
}

void ENG_Window_SDL::SetCursorPos(int x, int y)
{
    if (!window_)
        return;
    cursorX_ = x;
    cursorY_ = y;
    SDL_WarpMouseInWindow(window_, int(std::lround(x / pixelScale_)), int(std::lround(y / pixelScale_)));
}

void ENG_Window_SDL::SetCursorVisible(bool visible, bool applyNow)
{
    cursorWanted_ = visible;
    if (applyNow)
        ApplyCursor();
}

void ENG_Window_SDL::SetSystemCursor(int shape)
{
    // -1: a shape this system has no cursor for.
    int id = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
    case 2: id = SDL_SYSTEM_CURSOR_NO; break;
    case 3: id = -1; break; // arrow with question mark
    case 4:
    case 5: id = SDL_SYSTEM_CURSOR_HAND; break;
    case 6:
    case 7:
    case 8:
    case 10: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case 9: id = -1; break; // up arrow
    default: break;
    }
    auto load = [this](int systemId) -> SDL_Cursor* {
        auto found = cursors_.find(systemId);
        if (found != cursors_.end())
            return found->second;
        SDL_Cursor* cursor = SDL_CreateSystemCursor(SDL_SystemCursor(systemId));
        if (cursor)
            cursors_[systemId] = cursor;
        return cursor;
    };
    SDL_Cursor* cursor = id >= 0 ? load(id) : nullptr;
    if (!cursor) {
        // Asked for every frame the pointer is over such a shape: once each.
        if (cursorWarned_.insert(shape).second)
            LogWarning("Can not load hardware cursor");
        cursor = id == SDL_SYSTEM_CURSOR_ARROW ? nullptr : load(SDL_SYSTEM_CURSOR_ARROW);
        if (!cursor)
            cursor = SDL_GetDefaultCursor();
    }
    systemCursor_ = cursor;
    ApplyCursor();
}

void ENG_Window_SDL::HandleHotkeys(bool loading)
{
    if (!input || !listener)
        return;
    if (!input->IsKeyDown(EngineKey::LeftAlt) && !input->IsKeyDown(EngineKey::RightAlt))
        return;
    if (input->IsKeyPressed(EngineKey::F4))
        listener->OnClose();
    if (!loading && input->IsKeyPressed(EngineKey::Enter))
        listener->OnToggleFullscreen();
}

void ENG_Window_SDL::Minimize()
{
    if (window_)
        SDL_MinimizeWindow(window_);
}

bool ENG_Window_SDL::SetMode(const WindowParams& params)
{
    if (!window_)
        return false;
    bool ok = true;
    int newWidth = params.width, newHeight = params.height;
    if (params.fullScreen) {
        ok = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
        SDL_Rect screen;
        if (ok && SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) == 0)
            PlaceWithoutWindowManager(screen.x, screen.y, screen.w, screen.h);
    } else {
        ok = SDL_SetWindowFullscreen(window_, 0) == 0;
        if (ok) {
            const int w = std::max(1, int(std::lround(params.width / pixelScale_)));
            const int h = std::max(1, int(std::lround(params.height / pixelScale_)));
            SDL_SetWindowSize(window_, w, h);
            int x = 0, y = 0;
            CentredPosition(params.width, params.height, x, y);
            SDL_SetWindowPosition(window_, x, y);
            PlaceWithoutWindowManager(x, y, w, h);
        }
    }
    if (!ok) {
        LogWarning(std::string("SDL window mode: ") + SDL_GetError());
        return false;
    }
    // The size asked for is not always granted (an X server may leave the
    // window as it was): the drawable's real size is the one drawn into and
    // the one the pointer is read in. A later grant arrives as a size event.
    int pixelsW = 0, pixelsH = 0;
    if (ReadDrawableSize(pixelsW, pixelsH)) {
        newWidth = pixelsW;
        newHeight = pixelsH;
    }
    width = newWidth;
    height = newHeight;
    fullScreen = params.fullScreen;
    vsync = params.vsync;
    SizeChanged();
    if (MakeMainContextCurrent())
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    FollowPointer();
    return true;
}

void ENG_Window_SDL::FollowPointer()
{
    // Only where the server answers where the pointer is on the screen.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!window_ || !listener || !driver || std::string(driver) != "x11")
        return;
    staleMotion_ = true;
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window_, &windowX, &windowY);
    int x = 0, y = 0;
    ToPixels(globalX - windowX, globalY - windowY, x, y);
    const bool inside = x >= 0 && y >= 0 && x < width && y < height;
    pointerOnBoard_ = inside && (!boardTest || boardTest(x, y));
    ApplyCursor();
    cursorX_ = inside ? x : -1;
    cursorY_ = inside ? y : -1;
    ReportMouseMove();
}

void ENG_Window_SDL::PlaceWithoutWindowManager(int x, int y, int width, int height)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window_, display, xwindow) || X11HasWindowManager(display))
        return;
    int w = 0, h = 0;
    XSync(display, False);
    if (X11Size(display, xwindow, w, h) && w == width && h == height) {
        XMoveWindow(display, xwindow, x, y);
        XSync(display, False);
        return;
    }
    XMoveResizeWindow(display, xwindow, x, y, unsigned(width), unsigned(height));
    XRaiseWindow(display, xwindow);
    XSync(display, False);
    // The server acts on the request at once when nobody manages the
    // window; its answer is read back (a quarter of a second at most).
    for (int i = 0; i < 50 && X11Size(display, xwindow, w, h) && (w != width || h != height); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (w != width || h != height)
        LogWarning("SDL window: the X server left the window at " + std::to_string(w) + " x " + std::to_string(h)
            + " instead of " + std::to_string(width) + " x " + std::to_string(height));
}

void ENG_Window_SDL::SetTitle(const std::wstring& newTitle)
{
    title = newTitle;
    if (window_)
        SDL_SetWindowTitle(window_, Utf8(title).c_str());
}
