/*
 * Stores the requested size, mode, title and listener in the window before creating it, since
 * CreateOSWindow is passed no arguments, then keeps and returns its answer.
 */
#include "engine/window/Window.h"

#include "engine/DebugLog.h"

bool ENG_Window::Init(const WindowParams& params, WindowEventsListener* newListener)
{
    if (created) {
        EngineLog("Finalizing the window", DebugLog::BEGIN);
        EngineLog("Window finalized", DebugLog::END);
        created = false;
    }
    width = params.width;
    height = params.height;
    bitsPerPixel = params.bitsPerPixel;
    vsync = params.vsync;
    fullScreen = params.fullScreen;
    title = params.title;
    listener = newListener;
    created = CreateOSWindow();
    return created;
}
