/* Preloaded into the game by bench/real_window.sh: writes to the file named
 * by TV_FRAME_LOG a line for every buffer swap,
 *   "S <wall ms> <thread cpu ms>"
 * the monotonic clock (the clock `xplayer now` prints) and the processor
 * time of the thread that swaps (the main thread), and one for every wait
 * for input in SDL (SDL_WaitEvent, SDL_WaitEventTimeout), which an event
 * ends at once,
 *   "W <wall ms at its start> <wall ms at its end>".
 * A frame that changed only in a few boxes may be shown by copying the
 * boxes to the window (glXCopySubBufferMESA, which the game asks SDL for)
 * instead of a swap, after asking SDL for the window's X11 handles: the
 * first copy after that writes
 *   "B <wall ms> <thread cpu ms>",
 * one line a frame shown.
 * bench/xplayer/frames.py reads the frames from it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static FILE* out;

static double Ms(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* SDL's window and event calls run on the main thread only: no lock is
 * needed. */
static FILE* Log(void)
{
    if (!out) {
        const char* path = getenv("TV_FRAME_LOG");
        out = fopen(path ? path : "/dev/null", "w");
    }
    return out;
}

void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (Log()) {
        fprintf(out, "S %.3f %.3f\n", Ms(CLOCK_MONOTONIC), Ms(CLOCK_THREAD_CPUTIME_ID));
        fflush(out);
    }
    real(window);
}

static void (*realCopy)(void*, unsigned long, int, int, int, int);
static int frameBegun;

int SDL_GetWindowWMInfo(void* window, void* info)
{
    static int (*real)(void*, void*);
    if (!real)
        real = (int (*)(void*, void*))dlsym(RTLD_NEXT, "SDL_GetWindowWMInfo");
    frameBegun = 1;
    return real(window, info);
}

static void CopyBox(void* display, unsigned long drawable, int x, int y, int width, int height)
{
    if (frameBegun && Log()) {
        frameBegun = 0;
        fprintf(out, "B %.3f %.3f\n", Ms(CLOCK_MONOTONIC), Ms(CLOCK_THREAD_CPUTIME_ID));
        fflush(out);
    }
    realCopy(display, drawable, x, y, width, height);
}

void* SDL_GL_GetProcAddress(const char* name)
{
    static void* (*real)(const char*);
    if (!real)
        real = (void* (*)(const char*))dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    void* found = real(name);
    if (found && name && strcmp(name, "glXCopySubBufferMESA") == 0) {
        realCopy = (void (*)(void*, unsigned long, int, int, int, int))found;
        return (void*)CopyBox;
    }
    return found;
}

static void Waited(double from)
{
    if (Log()) {
        fprintf(out, "W %.3f %.3f\n", from, Ms(CLOCK_MONOTONIC));
        fflush(out);
    }
}

int SDL_WaitEventTimeout(void* event, int timeout)
{
    static int (*real)(void*, int);
    if (!real)
        real = (int (*)(void*, int))dlsym(RTLD_NEXT, "SDL_WaitEventTimeout");
    double from = Ms(CLOCK_MONOTONIC);
    int result = real(event, timeout);
    Waited(from);
    return result;
}

int SDL_WaitEvent(void* event)
{
    static int (*real)(void*);
    if (!real)
        real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_WaitEvent");
    double from = Ms(CLOCK_MONOTONIC);
    int result = real(event);
    Waited(from);
    return result;
}
