/*
 * Starts a virtual X server, drives the game's window with synthetic input and reads the screen
 * back. XServer forks the server, learns its display number through a pipe and supplies the
 * environment that points SDL at it. XInput runs in the process that owns the SDL window: it fakes
 * input over its own X connection, then waits until SDL's queue shows the result, which is why it
 * counts events before sending. XScreen needs only a display name; over a separate connection it
 * grabs pixels, finds the window and warps the pointer.
 */
#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

constexpr const char* kServer = "/usr/bin/Xvfb";

} // namespace

XServer::~XServer()
{
    // Without a child there is nothing to stop, and kill() with 0 or -1 would signal a whole group
    // of processes instead of one.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Polls for up to about five seconds (100 waits of 50 ms) so the server can shut down by
    // itself; the successful waitpid also reaps it.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            return;
        usleep(50 * 1000);
    }
    // SIGKILL cannot be ignored, so the blocking wait that follows ends and leaves no zombie.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

// Launch leaves the reason for a failure in why_. Normally the caller just gets false, but with
// TV_X_SERVER_REQUIRED set to exactly "1" the running test is marked as failed too.
bool XServer::Start(int width, int height, int timeoutMs)
{
    if (Launch(width, height, timeoutMs))
        return true;
    const char* required = std::getenv("TV_X_SERVER_REQUIRED");
    if (required && std::string(required) == "1")
        ADD_FAILURE() << "the X server is required here (TV_X_SERVER_REQUIRED=1): " << why_;
    return false;
}

bool XServer::Launch(int width, int height, int timeoutMs)
{
    if (access(kServer, X_OK) != 0) {
        why_ = std::string("no X server to run a real window: ") + kServer + " is missing (Debian package xvfb)";
        return false;
    }
    int fds[2];
    // Both ends close on exec. The child's dup() below drops that flag, so its copy is the one
    // pipe descriptor the server inherits.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "no pipe for the X server's display number";
        return false;
    }
    // Width, height and colour depth: 1280 by 720 gives "1280x720x24". XScreen::Grab relies on the
    // 8-bit channels of this depth.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        why_ = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The server writes the display it took on this descriptor once it
        // accepts connections.
        int out = dup(fds[1]);
        int quiet = open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            dup2(quiet, STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        std::string fd = std::to_string(out);
        execl(kServer, kServer, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent, and closes the pipe, so the parent reads end of file at once instead of
        // waiting out the timeout.
        _exit(127);
    }
    // Stored before the wait for readiness, so the destructor also stops a server that never
    // reported its display.
    pid_ = pid;
    // The parent must give up its write end, or read() would never see end of file when the child
    // dies.
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The number may arrive in pieces, "9" and then "9\n"; only the newline proves it complete.
    while (number.empty() || number.back() != '\n') {
        // Recomputed on each pass, so partial reads cannot stretch the total wait beyond
        // timeoutMs.
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0)
            break;
        pollfd p { fds[0], POLLIN, 0 };
        if (poll(&p, 1, left) <= 0)
            break;
        char c[16];
        ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0)
            break;
        number.append(c, size_t(n));
    }
    close(fds[0]);
    if (number.empty() || number.back() != '\n') {
        why_ = std::string("the X server ") + kServer + " did not start";
        return false;
    }
    // Drops the newline: "99\n" becomes the display name ":99".
    number.pop_back();
    display_ = ":" + number;
    return true;
}

// Meaningful only after Start has returned true, since display_ is filled in at the end of Launch.
std::vector<std::pair<std::string, std::string>> XServer::Environment() const
{
    return { { "SDL_VIDEODRIVER", "x11" }, { "DISPLAY", display_ } };
}

// --- XInput

namespace {

Display* Dpy(_XDisplay* display) { return display; }

// The key of the keyboard that gives the SDL key code.
KeySym KeySymOf(SDL_Keycode key)
{
    // Searched before the ranges below, because these keys have no character that doubles as their
    // X key symbol: Return is 13 in SDL but 0xff0d in X.
    static const std::pair<SDL_Keycode, KeySym> table[] = {
        { SDLK_RETURN, XK_Return }, { SDLK_ESCAPE, XK_Escape }, { SDLK_BACKSPACE, XK_BackSpace },
        { SDLK_TAB, XK_Tab }, { SDLK_DELETE, XK_Delete }, { SDLK_PAUSE, XK_Pause }, { SDLK_UP, XK_Up },
        { SDLK_DOWN, XK_Down }, { SDLK_LEFT, XK_Left }, { SDLK_RIGHT, XK_Right }, { SDLK_HOME, XK_Home },
        { SDLK_END, XK_End }, { SDLK_PAGEUP, XK_Page_Up }, { SDLK_PAGEDOWN, XK_Page_Down },
        { SDLK_INSERT, XK_Insert }, { SDLK_KP_ENTER, XK_KP_Enter }, { SDLK_LSHIFT, XK_Shift_L },
        { SDLK_RSHIFT, XK_Shift_R }, { SDLK_LCTRL, XK_Control_L }, { SDLK_RCTRL, XK_Control_R },
        { SDLK_LALT, XK_Alt_L }, { SDLK_RALT, XK_Alt_R }, { SDLK_PRINTSCREEN, XK_Print },
    };
    for (const auto& [sdl, sym] : table)
        if (sdl == key)
            return sym;
    // Both libraries number F1 to F12 consecutively, so the offset carries over: F5 is four past
    // F1 in each.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return XK_F1 + KeySym(key - SDLK_F1);
    // Printable keys: SDL's code is the character, as is the Latin-1 key
    // symbol.
    if (key >= 0x20 && key < 0x7f)
        return KeySym(key);
    return NoSymbol;
}

// Counts the queued events of the types first to last without removing them, so the game still
// receives them. Pumping first moves what has arrived from the X server into SDL's queue.
int QueuedEvents(uint32_t first, uint32_t last)
{
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, first, last);
}

} // namespace

// Created on the first call, which is when DISPLAY is read; changing the variable afterwards has
// no effect on this connection.
XInput& XInput::Get()
{
    static XInput input;
    return input;
}

XInput::XInput()
{
    const char* name = std::getenv("DISPLAY");
    Display* display = XOpenDisplay(name);
    if (!display) {
        why_ = std::string("no X server at DISPLAY=") + (name ? name : "(unset)");
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        why_ = "the X server has no XTest extension";
        XCloseDisplay(display);
        return;
    }
    // Set only once the connection and XTest are both there, so the input methods need to test
    // nothing but display_.
    display_ = display;
}

XInput::~XInput()
{
    if (display_)
        XCloseDisplay(Dpy(display_));
}

// Returns false so that callers can write "return Deliver(...) || Fail(...)". The reason kept by
// the constructor, if there is one, is added in brackets.
bool XInput::Fail(const std::string& what)
{
    LogWarning("X input: " + what + (why_.empty() ? "" : " (" + why_ + ")"));
    return false;
}

bool XInput::Locate(unsigned long& window, int& rootX, int& rootY)
{
    // The game's window is the one shown (the helper window of the second
    // context never is); after a switch of mode, the newest.
    SDL_Window* found = nullptr;
    // SDL gives out rising window ids, so letting later matches overwrite earlier ones leaves the
    // newest shown window.
    for (uint32_t id = 1; id < 256; ++id)
        if (SDL_Window* candidate = SDL_GetWindowFromID(id))
            if ((SDL_GetWindowFlags(candidate) & SDL_WINDOW_SHOWN) != 0)
                found = candidate;
    if (!found)
        return false;
    SDL_SysWMinfo info;
    // SDL requires the caller's version in the structure before it will fill it in.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(found, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    window = info.info.x11.window;
    Window child = 0;
    Display* display = Dpy(display_);
    // Maps the window's own (0, 0) to the root window, giving the offset MovePointer adds to its
    // coordinates.
    return XTranslateCoordinates(display, Window(window), DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
}

// The caller must take "before" ahead of sending, and nothing may drain the queue meanwhile. With
// two events queued before, this returns true once a third appears. XSync makes the server process
// the request, but the event still has to travel over SDL's own connection, hence the polling.
bool XInput::Deliver(uint32_t first, uint32_t last, int before)
{
    XSync(Dpy(display_), False);
    // A backstop far above the time the server takes on a busy machine:
    // only an event that never comes fails.
    const auto deadline = std::chrono::steady_clock::now() + test::kBackstop;
    while (QueuedEvents(first, last) <= before) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool XInput::WindowShown()
{
    unsigned long window = 0;
    int x = 0, y = 0;
    XWindowAttributes attributes;
    // SDL's shown flag is not enough: IsViewable means the server has mapped the window and all
    // its ancestors.
    return display_ && Locate(window, x, y) && XGetWindowAttributes(Dpy(display_), Window(window), &attributes)
        && attributes.map_state == IsViewable;
}

bool XInput::MovePointer(int x, int y)
{
    if (!display_)
        return Fail("pointer not moved");
    unsigned long window = 0;
    int originX = 0, originY = 0;
    if (!Locate(window, originX, originY))
        return Fail("no game window to move the pointer over");
    Display* display = Dpy(display_);
    Window root = 0, child = 0;
    int atX = 0, atY = 0, inX = 0, inY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &atX, &atY, &inX, &inY, &mask);
    // A pointer already in place may cause no motion event, and waiting for one would run into the
    // backstop. With the window at (100, 50), point (60, 330) is (160, 380) on the root.
    if (atX == originX + x && atY == originY + y)
        return true;
    const int before = QueuedEvents(SDL_MOUSEMOTION, SDL_MOUSEMOTION);
    XTestFakeMotionEvent(display, DefaultScreen(display), originX + x, originY + y, CurrentTime);
    // A point off the window moves the pointer but tells the window nothing.
    int width = 0, height = 0;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, Window(window), &attributes)) {
        width = attributes.width;
        height = attributes.height;
    }
    if (x < 0 || y < 0 || x >= width || y >= height) {
        XSync(display, False);
        return true;
    }
    return Deliver(SDL_MOUSEMOTION, SDL_MOUSEMOTION, before) || Fail("the window saw no motion");
}

bool XInput::Button(uint8_t button, bool down)
{
    if (!display_)
        return Fail("button not pressed");
    // X numbers the buttons left 1, middle 2, right 3; whatever is neither left nor middle is sent
    // as right.
    const unsigned xButton = button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_MIDDLE ? 2 : 3;
    const int before = QueuedEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
    XTestFakeButtonEvent(Dpy(display_), xButton, down ? True : False, CurrentTime);
    return Deliver(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, before) || Fail("the window saw no button");
}

bool XInput::Wheel(bool up)
{
    if (!display_)
        return Fail("wheel not turned");
    const int before = QueuedEvents(SDL_MOUSEWHEEL, SDL_MOUSEWHEEL);
    // The wheel is buttons 4 (up) and 5 (down) of the pointer.
    XTestFakeButtonEvent(Dpy(display_), up ? 4 : 5, True, CurrentTime);
    // X reports a wheel notch as a press and a release; without the release the button would stay
    // held.
    XTestFakeButtonEvent(Dpy(display_), up ? 4 : 5, False, CurrentTime);
    return Deliver(SDL_MOUSEWHEEL, SDL_MOUSEWHEEL, before) || Fail("the window saw no wheel");
}

bool XInput::Key(SDL_Keycode key, bool down, uint16_t modifiers)
{
    if (!display_)
        return Fail("key not pressed");
    Display* display = Dpy(display_);
    const KeySym sym = KeySymOf(key);
    // Zero is never a valid key code, so it stands both for a key without a symbol and for a
    // symbol the keyboard lacks.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0)
        return Fail(std::string("no key on the server's keyboard for ") + SDL_GetKeyName(key));
    // Held modifiers, left ones where the keyboard has no right one.
    std::vector<KeyCode> held;
    const std::pair<uint16_t, std::pair<KeySym, KeySym>> sides[] = {
        { KMOD_LSHIFT, { XK_Shift_L, XK_Shift_L } }, { KMOD_RSHIFT, { XK_Shift_R, XK_Shift_L } },
        { KMOD_LCTRL, { XK_Control_L, XK_Control_L } }, { KMOD_RCTRL, { XK_Control_R, XK_Control_L } },
        { KMOD_LALT, { XK_Alt_L, XK_Alt_L } }, { KMOD_RALT, { XK_Alt_R, XK_Alt_L } },
    };
    for (const auto& [mask, syms] : sides)
        if (modifiers & mask) {
            KeyCode modifier = XKeysymToKeycode(display, syms.first);
            if (modifier == 0)
                modifier = XKeysymToKeycode(display, syms.second);
            if (modifier != 0)
                held.push_back(modifier);
        }
    const int before = QueuedEvents(SDL_KEYDOWN, SDL_KEYUP);
    // Modifiers go down before the key and come up after it in reverse order, so the key is
    // modified throughout. The release must be called with the same modifiers as the press, or
    // some stay held.
    if (down)
        for (KeyCode modifier : held)
            XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    if (!down)
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            XTestFakeKeyEvent(display, *it, False, CurrentTime);
    // Each modifier makes an event of its own: with Ctrl held and an empty queue, the wait ends at
    // the second event, not at Ctrl's alone.
    return Deliver(SDL_KEYDOWN, SDL_KEYUP, before + int(held.size())) || Fail("the window saw no key");
}

bool XInput::CloseWindow()
{
    if (!display_)
        return Fail("window not closed");
    unsigned long window = 0;
    int x = 0, y = 0;
    if (!Locate(window, x, y))
        return Fail("no game window to close");
    Display* display = Dpy(display_);
    // The message a window manager sends when the user clicks the close button, built by hand so
    // that no window manager has to run.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const int before = QueuedEvents(SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    // With an empty event mask the server delivers the event to the client that created the
    // window, here SDL's connection.
    XSendEvent(display, Window(window), False, NoEventMask, &event);
    return Deliver(SDL_WINDOWEVENT, SDL_WINDOWEVENT, before) || Fail("the window saw no close request");
}

XScreen::XScreen(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XScreen::~XScreen()
{
    if (display_)
        XCloseDisplay(display_);
}

// Returns an empty image if the server gives no pixels. The root window's image leaves out the
// pointer, so it is blended in separately on request, where XFixes is available.
Image XScreen::Grab(bool pointer) const
{
    Image image;
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root, &attributes);
    XImage* grab = XGetImage(display_, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
        AllPlanes, ZPixmap);
    if (!grab)
        return image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(grab, x, y);
            uint8_t* out = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
            // The shifts expect red, green and blue in bytes two, one and zero: 0x336699 gives 51,
            // 102, 153.
            out[0] = uint8_t((pixel & grab->red_mask) >> 16);
            out[1] = uint8_t((pixel & grab->green_mask) >> 8);
            out[2] = uint8_t(pixel & grab->blue_mask);
            out[3] = 255;
        }
    XDestroyImage(grab);
    int event = 0, error = 0;
    XFixesCursorImage* cursor
        = pointer && XFixesQueryExtension(display_, &event, &error) ? XFixesGetCursorImage(display_) : nullptr;
    if (!cursor)
        return image;
    // Premultiplied ARGB, one to a long, over the screen's pixels.
    for (int y = 0; y < cursor->height; ++y)
        for (int x = 0; x < cursor->width; ++x) {
            // cursor->x and cursor->y locate the hot spot, not the corner: at x 100 with a hot
            // spot 4 pixels in, the picture starts at column 96. Parts beyond the screen's edge
            // are skipped.
            const int sx = cursor->x - cursor->xhot + x, sy = cursor->y - cursor->yhot + y;
            if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height)
                continue;
            const unsigned long pixel = cursor->pixels[size_t(y) * size_t(cursor->width) + size_t(x)];
            const unsigned alpha = unsigned(pixel >> 24) & 255u;
            uint8_t* out = &image.rgba[(size_t(sy) * size_t(image.width) + size_t(sx)) * 4];
            for (int c = 0; c < 3; ++c) {
                const unsigned over = unsigned(pixel >> (16 - 8 * c)) & 255u;
                // The cursor's colour is already multiplied by alpha, so only the background is
                // scaled: colour 100 with alpha 128 over 200 gives 100 + 99 = 199. The minimum
                // keeps the sum within a byte.
                out[c] = uint8_t(std::min(255u, over + out[c] * (255u - alpha) / 255u));
            }
        }
    XFree(cursor);
    return image;
}

// Returns x, y, width and height on the root, or four zeros if no viewable window matches. Only
// direct children of the root are searched, so a window reparented into a frame is not found.
std::array<int, 4> XScreen::GameWindow() const
{
    const Window root = DefaultRootWindow(display_);
    Window rootBack = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::array<int, 4> found { 0, 0, 0, 0 };
    if (!XQueryTree(display_, root, &rootBack, &parent, &children, &count))
        return found;
    // XQueryTree lists children from bottom to top, so the last match kept is the topmost.
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display_, children[i], &name) && name && std::string(name) == "Tindervale"
            && XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
            found = { attributes.x, attributes.y, attributes.width, attributes.height };
        // Xlib allocates the name, so it is freed for every child, matching or not.
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

// Takes root coordinates, unlike XInput::MovePointer, and waits only for the server to process the
// move, not for a window to see it.
void XScreen::MovePointer(int x, int y) const
{
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

} // namespace e2e
