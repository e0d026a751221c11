/* Loaded into LOVE by bench/compare_love.sh (LD_PRELOAD): LOVE always asks
 * for an alpha channel in its window, which the engine's window has not
 * (blending then writes four channels instead of three). This asks for
 * none, so both windows have the same format: 8 bits of red, green and
 * blue, no alpha, depth or stencil (LOVE's configuration drops those two). */
#define _GNU_SOURCE
#include <dlfcn.h>

enum { kAlphaSize = 3 }; /* SDL_GL_ALPHA_SIZE */

int SDL_GL_SetAttribute(int attribute, int value)
{
    static int (*next)(int, int) = 0;
    if (!next)
        next = (int (*)(int, int))dlsym(RTLD_NEXT, "SDL_GL_SetAttribute");
    if (attribute == kAlphaSize)
        value = 0;
    return next ? next(attribute, value) : -1;
}
