/*
 * Keeps the frame clock and passes draw calls on to the OpenGL back end, which owns the window.
 * Create builds the back end, BeginFrame then advances the clock and prepares the GL state for
 * each frame, and End shuts the back end down. Draws made while the back end is not ready are
 * dropped silently.
 */
#include "engine/render/Render.h"

#include "engine/DebugLog.h"
#include "engine/render/GLState.h"
#include "engine/render/Textures.h"

#include <GL/gl.h>

#include <atomic>

namespace {
std::atomic<ENG_Render*> g_current { nullptr };
}

ENG_Render::~ENG_Render()
{
    // Must come before the reset, since End reaches the back end through the pointer.
    End();
    backEnd.reset();
    ENG_Render* self = this;
    // Clears the published pointer only if it is still this object, so a renderer published later
    // stays current. A failed exchange overwrites self, hence the local copy.
    g_current.compare_exchange_strong(self, nullptr);
}

ENG_Render* ENG_Render::Current() { return g_current.load(); }

void ENG_Render::SetCurrent(ENG_Render* render) { g_current.store(render); }

ENG_Window* ENG_Render::Create(const WindowParams& params, WindowEventsListener* listener)
{
    EngineLog("Creating Render", DebugLog::BEGIN);
    // Destroys the old back end and its window before the new one is built; the assignment alone
    // would have both alive for a moment.
    backEnd.reset();
    backEnd = std::make_unique<OpenGLRender>();
    return backEnd->Create(params, listener);
}

void ENG_Render::ResetFrameTimer()
{
    frameTimer.Start();
    frameDelta = 0.0f;
    lastFrameTime = float(frameTimer.Elapsed());
}

void ENG_Render::ResetFrameCounters()
{
    if (!backEnd)
        return;
    backEnd->blocksDrawn = 0;
    backEnd->secondCounter = 0;
}

void ENG_Render::BeginFrame()
{
    float t = float(frameTimer.Elapsed());
    ++frameCounter;
    frameDelta = t - lastFrameTime;
    lastFrameTime = t;
    currentTime = t;
    // The current frame is already counted: from 0 with frames 16 apart, the sample falls at 1008
    // and gives 63.
    if (t - lastSampleTime > 1000.0f) {
        framesPerSecond = frameCounter;
        frameCounter = 0;
        lastSampleTime = t;
    }
    if (IsReady()) {
        GLState& gl = GLState::Get();
        gl.Flush();
        gl.BeginFrame();
        // Colour is left alone; ClearScreen clears it separately.
        gl.Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.SelectModelView();
        ENG_Textures::FlushDeleted();
        ENG_Textures::NextFrame();
        // Pictures built without a context (a level loaded in the
        // background) reach the driver a few megabytes a frame.
        ENG_Textures::RunPosted(ENG_Textures::kFrameUploadBytes, ENG_Textures::kFrameUploadMs);
    }
}

void ENG_Render::ClearScreen()
{
    if (!ENG_Textures::HasContext())
        return;
    GLState::Get().Clear(GL_COLOR_BUFFER_BIT);
}

void ENG_Render::End()
{
    if (!backEnd)
        return;
    // The back end object stays, so the destructor calls this again after an explicit End.
    backEnd->End();
    backEnd->math.End();
}

void ENG_Render::BlitText(const ENG_BitmapFontView& font, const std::string& text, float x, float y,
    int charSpacing, int lineSpacing, const ENG_BlendState& blend, int alignment)
{
    if (IsReady())
        backEnd->BlitText(font, text, x, y, charSpacing, lineSpacing, blend, alignment);
}

bool ENG_Render::BlitRegion(const ENG_Surface* surface, int rx, int ry, int rw, int rh)
{
    return IsReady() && backEnd->BlitRegion(surface, rx, ry, rw, rh);
}

void ENG_Render::DrawLine(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha)
{
    if (IsReady())
        backEnd->DrawLine(r, g, b, x1, y1, x2, y2, alpha);
}

void ENG_Render::DrawRectangle(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha)
{
    if (IsReady())
        backEnd->DrawRectangle(r, g, b, x1, y1, x2, y2, alpha);
}

void ENG_Render::FillRectangle(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha)
{
    if (IsReady())
        backEnd->FillRectangle(r, g, b, x1, y1, x2, y2, alpha);
}

void ENG_Render::SetTransform(const TransformParams& params, Matrix4* out)
{
    // Needs no back end and pushes nothing, unlike the path below, whose push the next draw pops.
    if (out) {
        *out = ComputeTransform(params);
        return;
    }
    if (IsReady())
        backEnd->ApplyTransform(params);
}
