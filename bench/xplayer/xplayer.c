/* A player's hand on an X server for the benchmark scripts: moves the
 * pointer, clicks and types into the game's window through the server's
 * XTest devices, and takes pictures of the window.
 *
 *   xplayer <window title> <command>...
 *
 * Commands, run in order (points are pixels of the game's window; a design
 * point is a point of the game's 1024 x 768 design, fitted into the window
 * keeping its proportions, as the game shows it):
 *   wait-window <seconds>   until a window of that title is shown
 *   wait-map <seconds>      prints "watching", then, once a window of that
 *                           title is mapped, the moment it was (the
 *                           monotonic clock in ms); start it before the game
 *   now                     prints the monotonic clock in ms (the clock of
 *                           the frame log bench/xplayer/frametimes.c writes;
 *                           alone, it needs no server)
 *   move <x> <y>            pointer onto the window's pixel
 *   dmove <x> <y>           pointer onto the design point
 *   click <x> <y>           move there, left button down and up
 *   dclick <x> <y>          the same at a design point
 *   key <keysym name>       a key down and up ("Return", "Escape", "a")
 *   sleep <ms>
 *   shot <file.ppm>         the window's pixels as a binary PPM
 *   cursor <file.ppm>       the pointer's picture (as the server shows it,
 *                           over white) as a binary PPM
 *   size                    prints the window's width and height
 * Exits with 1 when the server, XTest or the window is missing. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static Display* dpy;
static const char* title;

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static void Pause(long ms)
{
    struct timespec t = { ms / 1000, (ms % 1000) * 1000000L };
    nanosleep(&t, NULL);
}

/* Windows come and go while the tree is walked (the game's window made
 * again, a window of another program closed): a request about a window gone
 * by the time the server reads it fails with BadWindow, BadDrawable or
 * BadMatch, which the requests below answer as a window not found (their
 * results are checked). Any other error ends the program as Xlib's own
 * handler would. */
static int Errors(Display* display, XErrorEvent* e)
{
    if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)
        return 0;
    char text[160];
    XGetErrorText(display, e->error_code, text, sizeof text);
    fprintf(stderr, "xplayer: X error %s (request %d)\n", text, e->request_code);
    exit(1);
}

/* The first viewable window below `from` whose name contains the title. */
static Window Find(Window from)
{
    char* name = NULL;
    if (XFetchName(dpy, from, &name) && name) {
        int match = strstr(name, title) != NULL;
        XFree(name);
        XWindowAttributes a;
        if (match && XGetWindowAttributes(dpy, from, &a) && a.map_state == IsViewable && a.width > 1)
            return from;
    }
    Window root, parent, *children = NULL;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(dpy, from, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = Find(children[i]);
        if (children)
            XFree(children);
    }
    return found;
}

/* The game's window, its place on the screen and its size; a window that
 * goes while it is asked about is looked for again (for up to 2 s). */
static Window Game(int* x, int* y, int* width, int* height)
{
    for (int tries = 0; tries < 20; ++tries) {
        if (tries > 0)
            Pause(100);
        Window w = Find(DefaultRootWindow(dpy));
        if (!w)
            continue;
        XWindowAttributes a;
        Window child;
        if (!XGetWindowAttributes(dpy, w, &a)
            || !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, x, y, &child))
            continue;
        *width = a.width;
        *height = a.height;
        return w;
    }
    fprintf(stderr, "xplayer: no window named \"%s\"\n", title);
    exit(1);
}

static int Named(Window w)
{
    char* name = NULL;
    int match = 0;
    if (XFetchName(dpy, w, &name) && name) {
        match = strstr(name, title) != NULL;
        XFree(name);
    }
    return match;
}

/* Waits for the game's window to be mapped and prints when it was. The
 * moment is taken as the server tells of the map; the window's name may
 * come a little later, so windows mapped without it are kept and asked
 * about again. Returns 0 when the window did not come in time. */
static int WaitMap(double limit)
{
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    printf("watching\n");
    fflush(stdout);
    enum { kKept = 64 };
    Window kept[kKept];
    double when[kKept];
    int count = 0;
    double start = Now();
    while (Now() - start < limit * 1000.0) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect && count < kKept) {
                kept[count] = e.xmap.window;
                when[count++] = Now();
            }
        }
        for (int k = 0; k < count; ++k)
            if (Named(kept[k])) {
                printf("%.3f\n", when[k]);
                return 1;
            }
        struct pollfd fd = { ConnectionNumber(dpy), POLLIN, 0 };
        poll(&fd, 1, count > 0 ? 5 : 100);
    }
    return 0;
}

static void Design(int dx, int dy, int* x, int* y)
{
    int ox, oy, w, h;
    Game(&ox, &oy, &w, &h);
    double scale = (double)w / 1024.0 < (double)h / 768.0 ? (double)w / 1024.0 : (double)h / 768.0;
    int offsetX = (int)((w - scale * 1024.0) * 0.5), offsetY = (int)((h - scale * 768.0) * 0.5);
    *x = offsetX + (int)(dx * scale + 0.5);
    *y = offsetY + (int)(dy * scale + 0.5);
}

static void Move(int x, int y)
{
    int ox, oy, w, h;
    Game(&ox, &oy, &w, &h);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), ox + x, oy + y, CurrentTime);
    XSync(dpy, False);
}

static void Click(void)
{
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XSync(dpy, False);
    Pause(60);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
}

static void Shot(const char* path)
{
    int ox, oy, w, h;
    Window win = Game(&ox, &oy, &w, &h);
    XImage* image = XGetImage(dpy, win, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    for (int tries = 0; !image && tries < 20; ++tries) {
        Pause(100);
        win = Game(&ox, &oy, &w, &h);
        image = XGetImage(dpy, win, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    }
    if (!image) {
        fprintf(stderr, "xplayer: no picture of the window\n");
        exit(1);
    }
    FILE* out = fopen(path, "wb");
    if (!out) {
        perror(path);
        exit(1);
    }
    fprintf(out, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            unsigned char rgb[3] = { (unsigned char)((p & image->red_mask) >> 16),
                (unsigned char)((p & image->green_mask) >> 8), (unsigned char)(p & image->blue_mask) };
            fwrite(rgb, 1, 3, out);
        }
    fclose(out);
    XDestroyImage(image);
}

static void CursorShot(const char* path)
{
    XFixesCursorImage* image = XFixesGetCursorImage(dpy);
    if (!image) {
        fprintf(stderr, "xplayer: no cursor picture\n");
        exit(1);
    }
    FILE* out = fopen(path, "wb");
    if (!out) {
        perror(path);
        exit(1);
    }
    fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
    for (int i = 0; i < image->width * image->height; ++i) {
        /* Premultiplied ARGB over white. */
        unsigned long p = image->pixels[i];
        unsigned a = (p >> 24) & 255;
        unsigned char rgb[3] = { (unsigned char)(((p >> 16) & 255) + 255 - a), (unsigned char)(((p >> 8) & 255) + 255 - a),
            (unsigned char)((p & 255) + 255 - a) };
        fwrite(rgb, 1, 3, out);
    }
    fclose(out);
    XFree(image);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: xplayer <window title> <command>...\n");
        return 2;
    }
    title = argv[1];
    /* The clock alone needs no server. */
    if (argc == 3 && !strcmp(argv[2], "now")) {
        printf("%.3f\n", Now());
        return 0;
    }
    XSetErrorHandler(Errors);
    dpy = XOpenDisplay(NULL);
    int event, error, major, minor;
    if (!dpy || !XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        fprintf(stderr, "xplayer: no X server with XTest on %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "?");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const char* c = argv[i];
        int x = 0, y = 0;
        if (!strcmp(c, "wait-window") && i + 1 < argc) {
            double limit = atof(argv[++i]);
            for (double waited = 0; !Find(DefaultRootWindow(dpy)); waited += 0.1) {
                if (waited > limit) {
                    fprintf(stderr, "xplayer: the window \"%s\" did not come\n", title);
                    return 1;
                }
                Pause(100);
            }
        } else if ((!strcmp(c, "move") || !strcmp(c, "click")) && i + 2 < argc) {
            Move(atoi(argv[i + 1]), atoi(argv[i + 2]));
            i += 2;
            if (!strcmp(c, "click")) {
                Pause(100);
                Click();
            }
        } else if ((!strcmp(c, "dmove") || !strcmp(c, "dclick")) && i + 2 < argc) {
            Design(atoi(argv[i + 1]), atoi(argv[i + 2]), &x, &y);
            Move(x, y);
            i += 2;
            if (!strcmp(c, "dclick")) {
                Pause(100);
                Click();
            }
        } else if (!strcmp(c, "key") && i + 1 < argc) {
            KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(argv[++i]));
            if (!code) {
                fprintf(stderr, "xplayer: no key %s\n", argv[i]);
                return 1;
            }
            XTestFakeKeyEvent(dpy, code, True, CurrentTime);
            XSync(dpy, False);
            Pause(40);
            XTestFakeKeyEvent(dpy, code, False, CurrentTime);
            XSync(dpy, False);
        } else if (!strcmp(c, "wait-map") && i + 1 < argc) {
            if (!WaitMap(atof(argv[++i]))) {
                fprintf(stderr, "xplayer: no window \"%s\" was mapped\n", title);
                return 1;
            }
        } else if (!strcmp(c, "now")) {
            printf("%.3f\n", Now());
        } else if (!strcmp(c, "sleep") && i + 1 < argc) {
            Pause(atol(argv[++i]));
        } else if (!strcmp(c, "shot") && i + 1 < argc) {
            Shot(argv[++i]);
        } else if (!strcmp(c, "cursor") && i + 1 < argc) {
            CursorShot(argv[++i]);
        } else if (!strcmp(c, "size")) {
            int ox, oy, w, h;
            Game(&ox, &oy, &w, &h);
            printf("%d %d\n", w, h);
        } else {
            fprintf(stderr, "xplayer: unknown command %s\n", c);
            return 2;
        }
    }
    XCloseDisplay(dpy);
    return 0;
}
