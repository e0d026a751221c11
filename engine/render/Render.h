#pragma once

#include "engine/TickTimer.h"
#include "engine/render/OpenGLRender.h"

#include <memory>

// The renderer's front object held by the engine object: the frame clock and
// the forwarding of draw requests to the back end. It is also published as
// the process-wide current render that drawables use.
class ENG_Entity2d;

class ENG_Render {
public:
    ENG_Render() = default;
    ~ENG_Render();
    ENG_Render(const ENG_Render&) = delete;
    ENG_Render& operator=(const ENG_Render&) = delete;

    static ENG_Render* Current();
    static void SetCurrent(ENG_Render* render);

    // Creates the back end and its window; null on failure.
    ENG_Window* Create(const WindowParams& params, WindowEventsListener* listener);
    void ResetFrameTimer();
    // Zeroes the back end's counts of blocks drawn and of the second (the
    // main loop does it before each game frame).
    void ResetFrameCounters();
    // Frame clock step; with a ready back end also clears depth and stencil,
    // selects the model-view matrix and runs the jobs posted for the main
    // context.
    void BeginFrame();
    void ClearScreen();
    void End();
    bool IsReady() const { return backEnd && backEnd->ready; }

    void BlitText(const ENG_BitmapFontView& font, const std::string& text, float x, float y, int charSpacing,
        int lineSpacing, const ENG_BlendState& blend, int alignment);
    bool BlitRegion(const ENG_Surface* surface, int rx, int ry, int rw, int rh);
    void DrawLine(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha);
    void DrawRectangle(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha);
    void FillRectangle(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha);
    void SetTransform(const TransformParams& params, Matrix4* out = nullptr);
    // The entity's world matrix from its current fields, stored in the
    // entity without drawing (collision tests right after a move); the
    // dirty flag stays as it was.
    static void ComputeEntityMatrix(ENG_Entity2d& entity);

    float GetFrameDelta() const { return frameDelta; }
    int GetFPS() const { return framesPerSecond; }
    float GetCurrentTime() const { return currentTime; }

    std::unique_ptr<OpenGLRender> backEnd;
    TickTimer frameTimer;
    float lastFrameTime = 0.0f;
    float frameDelta = 0.0f;
    int frameCounter = 0;
    float currentTime = 0.0f;
    float lastSampleTime = 0.0f;
    int framesPerSecond = 0;
};
