#pragma once

#include "engine/window/Window.h"

#include <cstdlib>

// Opens the renderer's window (ENG_Render or OpenGLRender) on the offscreen
// display, so that a benchmark runs without a screen; false when no window
// could be made.
template <class Renderer>
bool OpenOffscreenWindow(Renderer& render, int width, int height)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowParams params;
    params.title = L"bench";
    params.width = width;
    params.height = height;
    return render.Create(params, nullptr) != nullptr;
}
