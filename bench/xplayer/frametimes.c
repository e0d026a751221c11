/* Preloaded into the game by bench/real_window.sh: every buffer swap writes
 * one line to the file named by TV_FRAME_LOG, "<wall ms> <thread cpu ms>",
 * the monotonic clock and the processor time of the thread that swaps (the
 * main thread), so that the script can tell how long each frame took and
 * how much of that the main thread spent working. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static FILE* out;

static double Ms(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (!out) {
        const char* path = getenv("TV_FRAME_LOG");
        out = fopen(path ? path : "/dev/null", "w");
    }
    if (out) {
        fprintf(out, "%.3f %.3f\n", Ms(CLOCK_MONOTONIC), Ms(CLOCK_THREAD_CPUTIME_ID));
        fflush(out);
    }
    real(window);
}
