/*
 * Brings the engine's parts up and down around one window and turns the window's events into game
 * reactions. Init creates the parts, opens the window through the renderer, then hands each
 * manager the others it works with; End stops them all before deleting them. In between, the event
 * methods update the shared flags and the input state and pass the news to the installed port.
 * Focus and minimising both feed UpdateAppActive, which pauses or resumes the game only when the
 * combined state changes.
 */
#include "engine/EngineLib.h"

#include "app/DesignSize.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/AnimationManager.h"
#include "engine/DebugLog.h"
#include "engine/EngineMath.h"
#include "engine/EnginePort.h"
#include "engine/Entity2dManager.h"
#include "engine/FontManager.h"
#include "engine/GUIManager.h"
#include "engine/ImageManager.h"
#include "engine/Input.h"
#include "engine/Rendering.h"
#include "engine/SurfaceManager.h"
#include "engine/TTFFontManager.h"
#include "engine/VideoManager.h"
#include "engine/render/Render.h"

namespace {

[[noreturn]] void Fatal(const std::string& text) { SystemDebug::Instance()->Die(text); }

// Turns a failed step into the end of the process, so each later step of Init can rely on the
// earlier ones.
void Require(bool ok)
{
    if (!ok)
        Fatal("CEngineLib init failed!");
}

// Kept outside the engine object, so a port can be installed before the engine is made and stays
// installed after End.
EnginePort* g_port = nullptr;

} // namespace

void CEngineLib::SetPort(EnginePort* port) { g_port = port; }

EnginePort* CEngineLib::Port() { return g_port; }

CEngineLib::CEngineLib() { renderLayers_.Make(); }

// After an explicit End, input and render are null and this second call returns at once.
CEngineLib::~CEngineLib() { End(); }

bool CEngineLib::Init(const std::wstring& logFolder, const std::wstring& title, bool useVsync, bool fullScreen,
    bool useStretch, int logLevel)
{
    windowTitle = title;
    vsync = useVsync ? 1 : 0;
    // An engine started again after its end makes its lists anew.
    renderLayers_.Ensure();
    Platform* platform = Platform::Instance();
    platform->SetWorkingDirectory();
    LogLine("CEngineLib init: Start init... ");
    // The engine's log is the owner's, made before.
    if (DebugLog* log = DebugLog::Peek())
        log->Open(logFolder, logLevel);

    // All parts are created before any is initialised, because the Init calls below pass them to
    // each other as raw pointers. SetCurrent then makes the renderer reachable through
    // ENG_Render::Current, which entities use to draw.
    input = std::make_unique<ENG_Input>();
    render = std::make_unique<ENG_Render>();
    imageManager = std::make_unique<ENG_ImageManager>();
    videoManager = std::make_unique<ENG_VideoManager>();
    surfaceManager = std::make_unique<ENG_SurfaceManager>();
    animationManager = std::make_unique<ENG_AnimationManager>();
    fontManager = std::make_unique<ENG_FontManager>();
    entityManager = std::make_unique<ENG_Entity2dManager>();
    math = std::make_unique<ENG_Math>();
    ENG_Render::SetCurrent(render.get());

    platform->InitScreenMetrics();
    // The design size is the starting request. The window parameters are filled in after the
    // platform call, so they carry the size and mode it settled on.
    int width = kDesignWidth, height = kDesignHeight;
    platform->GetWindowSize(width, height, fullScreen, useStretch);
    stretch = useStretch ? 1 : 0;

    LogLine("CEngineLib init: Window & render init... ");
    WindowParams params;
    params.title = title;
    params.width = width;
    params.height = height;
    params.bitsPerPixel = 32;
    params.vsync = useVsync;
    params.fullScreen = fullScreen;
    params.stretch = useStretch;
    render->ResetFrameTimer();
    render->frameCounter = 0;
    render->currentTime = 0.0f;
    render->lastSampleTime = 0.0f;
    render->framesPerSecond = 0;
    // The engine passes itself along to receive the window's events. A null window ends the
    // process here, so the lines below use it unchecked.
    window = render->Create(params, this);
    if (!window)
        Fatal("CEngineLib init: Window or render init failed!");
    window->SetInput(input.get());
    render->ResetFrameCounters();

    LogLine("CEngineLib init: LightManager init... ");
    LogLine("CEngineLib init: ImageManager init... ");
    Require(imageManager->Init());
    LogLine("CEngineLib init: VideoManager init... ");
    Require(videoManager->Init(render.get()));
    LogLine("CEngineLib init: SurfaceManager init... ");
    // The order follows the arguments: surfaces need images and the renderer, while animations and
    // fonts need surfaces and images, so each manager starts after those it is given.
    Require(surfaceManager->Init(imageManager.get(), render.get()));
    LogLine("CEngineLib init: AnimationManager init... ");
    Require(animationManager->Init(surfaceManager.get(), imageManager.get()));
    LogLine("CEngineLib init: FontManager init... ");
    Require(fontManager->Init(surfaceManager.get(), imageManager.get()));
    LogLine("CEngineLib init: Entity2dManager init... ");
    Require(entityManager->Init(render.get()));
    LogLine("CEngineLib init: Input init... ");
    // The flags are cleared while initialised is 0; it goes to 1 only once they are in their
    // starting state.
    input->initialised = 0;
    input->mouseMoved = 0;
    input->ResetFrameFlags();
    input->quit = 0;
    input->initialised = 1;
    input->render = render.get();
    LogLine("CEngineLib init: Math init... ");
    math->Init();
    // Init of the math part returns nothing, so its flag is what gets checked.
    Require(math->initialised != 0);
    LogLine("CEngineLib init: TTF FontManager init... ");
    // The fonts' registry and the GUI toolkit are the owner's, made before.
    TTF_FontManager* fonts = TTF_FontManager::Peek();
    // The null test comes first, so an absent registry ends the process with the init message
    // instead of being called.
    Require(fonts && fonts->Start(render.get(), imageManager.get(), surfaceManager.get()));
    LogLine("CEngineLib init: GUIManager init... ");
    GUIManager* toolkit = GUIManager::Peek();
    Require(toolkit != nullptr);
    // The toolkit only borrows these pointers, which is why End shuts it down before the renderer
    // is deleted.
    toolkit->renderer = render.get();
    toolkit->fontManager = fonts;
    LogLine("CEngineLib init: OK ");
    return true;
}

void CEngineLib::End()
{
    // Both are null before Init and after a completed End, so repeated calls do nothing.
    if (!input && !render)
        return;
    LogLine("Finalizing: EngineLib.GUIManager");
    if (GUIManager* toolkit = GUIManager::Peek())
        toolkit->Shutdown();
    LogLine("Finalizing: EngineLib.TTF_FontManager");
    if (TTF_FontManager* fonts = TTF_FontManager::Peek())
        fonts->End();

    LogLine("Finalizing: EngineLib.EndInstances");
    // First pass: every part is ended while all the others still exist, since they hold pointers
    // to each other. The managers and the renderer get End again in the second pass, so their End
    // must tolerate being called twice.
    if (math)
        math->End();
    if (input)
        input->initialised = 0;
    if (entityManager)
        entityManager->End();
    if (fontManager)
        fontManager->End();
    if (videoManager)
        videoManager->End();
    if (animationManager)
        animationManager->End();
    if (surfaceManager)
        surfaceManager->End();
    if (imageManager)
        imageManager->End();
    if (render)
        render->End();
    // Init makes these lists again through Ensure if the engine is restarted.
    renderLayers_.Reset();

    LogLine("Finalizing: EngineLib.DeleteInstances");
    LogLine("Finalizing: EngineLib.DeleteInstances: Math");
    math.reset();
    LogLine("Finalizing: EngineLib.DeleteInstances: Input");
    input.reset();
    // Ends and deletes one part, whatever its type. The log line is written even when the part is
    // null, so the logged sequence stays the same.
    auto finish = [](const char* name, auto& part) {
        LogLine(std::string("Finalizing: EngineLib.DeleteInstances: ") + name);
        if (part)
            part->End();
        part.reset();
    };
    finish("Entity2dManager", entityManager);
    finish("VideoManager", videoManager);
    finish("FontManager", fontManager);
    finish("AnimationManager", animationManager);
    finish("SurfaceManager", surfaceManager);
    finish("ImageManager", imageManager);
    finish("Render", render);
    LogLine("Finalizing: EngineLib.DeleteInstances: Window");
    // A borrowed pointer, so it is cleared and not deleted.
    window = nullptr;
    LogLine("Finalizing: EngineLib::End ");
    LogLine("Finalizing: EngineLib.Delete CEngineLib Instance");
}

// Without a port this is false, so the system cursor is hidden while the application is active.
bool CEngineLib::UsesSystemCursor() const { return g_port && g_port->UsesSystemCursor(); }

bool CEngineLib::ResetScreen(int width, int height, bool fullScreen)
{
    LogLine("Options: Reset screen");
    bool useStretch = g_port && g_port->PlayerStretch();
    // The platform gets a copy of the mode and may change it. If windowed mode is asked for
    // (false) and full comes back true, ok becomes false and the back end is never asked to reset.
    bool full = fullScreen;
    Platform::Instance()->GetWindowSize(width, height, full, useStretch);
    stretch = useStretch ? 1 : 0;
    bool ok = full == fullScreen;
    SystemDebug::Instance()->BeginLine() << "Options: change to = " << width << " x " << height
                                         << ", fullscreen = " << (fullScreen ? "1" : "0");
    if (ok && window && render && render->backEnd) {
        // Title, colour depth and vsync are carried over from the running window, because the back
        // end takes a complete set of parameters.
        WindowParams params;
        params.title = window->title;
        params.bitsPerPixel = window->bitsPerPixel;
        params.width = width;
        params.height = height;
        params.vsync = vsync != 0;
        params.fullScreen = fullScreen;
        params.stretch = useStretch;
        ok = render->backEnd->Reset(params);
        if (ok) {
            // The game is told the window's own size after the reset, not the requested one.
            if (g_port)
                g_port->ScreenSizeChanged(window->width, window->height);
            window->SetCursorVisible(UsesSystemCursor(), false);
        }
    } else {
        ok = false;
    }
    if (!ok)
        LogWarning("Options: Reset screen error!");
    return ok;
}

void CEngineLib::UpdateAppActive()
{
    // Active means focused and not minimised. Minimising a focused window turns 1 into 0 and
    // pauses; losing focus after that leaves 0 and returns below, so the game is not paused twice.
    uint8_t active = (windowActive && !minimised) ? 1 : 0;
    if (active == appActive)
        return;
    appActive = active;
    if (!active) {
        if (window)
            window->SetCursorVisible(true, false);
        if (g_port)
            g_port->PauseGame();
        return;
    }
    if (window && !UsesSystemCursor())
        window->SetCursorVisible(false, false);
    // Input gathered while the window was away is dropped before the game resumes, so it does not
    // react to old movements or key flags.
    if (input) {
        input->mouseMoved = 0;
        input->ResetFrameFlags();
        input->quit = 0;
    }
    if (g_port)
        g_port->UnPauseGame();
}

void CEngineLib::OnActivate(bool active)
{
    if (uint8_t(active) == windowActive)
        return;
    // A modifier key let go while another window had the focus sends no release here and would
    // otherwise still count as held.
    if (active && input)
        input->ReleaseModifierKeys();
    windowActive = active ? 1 : 0;
    UpdateAppActive();
}

void CEngineLib::OnMinimize(bool isMinimised)
{
    if (uint8_t(isMinimised) == minimised)
        return;
    minimised = isMinimised ? 1 : 0;
    UpdateAppActive();
}

void CEngineLib::OnClose()
{
    // The request is recorded in three places; with no port, the platform and the input flag still
    // carry it.
    Platform::RequestQuit();
    if (g_port)
        g_port->RequestExit();
    if (input)
        input->quit = 1;
}

void CEngineLib::OnDragStart()
{
    if (g_port && g_port->VideosFollowWindowDrag() && videoManager)
        videoManager->PauseAll();
}

void CEngineLib::OnDragEnd()
{
    if (g_port && g_port->VideosFollowWindowDrag() && videoManager)
        videoManager->ResumeAll();
}

void CEngineLib::OnResize(int width, int height)
{
    // The back end takes the new size before the game hears of it, so the game's reaction already
    // finds the renderer resized.
    if (render && render->backEnd)
        render->backEnd->Resize(width, height);
    SystemDebug::Instance()->BeginLine() << "Window: resized to " << width << " x " << height;
    if (g_port)
        g_port->ScreenSizeChanged(width, height);
}

void CEngineLib::OnToggleFullscreen()
{
    if (!window)
        return;
    // The current window size is only the starting request; ResetScreen lets the platform adjust
    // it for the other mode.
    ResetScreen(window->width, window->height, !window->fullScreen);
    if (g_port)
        g_port->SaveScreenMode();
}

void CEngineLib::PauseRequestA()
{
    // Goes straight to the port and leaves appActive alone, so UpdateAppActive sends no matching
    // resume for this pause.
    if (g_port)
        g_port->PauseGame();
}

void CEngineLib::PauseRequestB()
{
    if (g_port)
        g_port->PauseGame();
}
