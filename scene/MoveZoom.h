#pragma once

#include "engine/Camera2d.h"

#include <cstdint>

// The visual part of a window (or zoom zone): its rectangle on the 1024 x
// 768 design screen (x, y, width, height), the board scale (scaleX,
// scaleY: window pixels per design unit), a zoom around the rectangle's
// centre, timed moves and zooms, the rectangle in board pixels with its
// clipping at the board's edges, and the camera that shows the rectangle
// in its own viewport.
//
// The owner's handlers (OnMoveFinished, OnZoomFinished, OnGeometryChanged,
// OnVisibilityChanged) are called from the operations below. A move or zoom
// reports its end one frame after its value reached the target.
class MoveZoom {
public:
    virtual ~MoveZoom() = default;

    // The render layer drawn by Render; -1: none.
    virtual int GetLayer() const { return -1; }
    // When on screen: own viewport and camera, then the layer.
    virtual void Render();
    // Sets the visible and active flags (a hide first settles a running
    // move and zoom at their targets), then tells the owner.
    void SetVisible(bool visible);

    virtual void OnMoveFinished() {}
    virtual void OnZoomFinished() {}
    virtual void OnFadeInFinished() {}
    virtual void OnFadeOutFinished() {}
    // The fade value moved this frame (0..255).
    virtual void OnFadeStep() {}
    virtual void OnGeometryChanged() {}
    virtual void OnVisibilityChanged(bool /*visible*/) {}
    // A position given to MoveTo in the owner's own terms, as a design
    // position (windows add their layout position; zones keep it).
    virtual int ToLayoutX(int value) const { return value; }
    virtual int ToLayoutY(int value) const { return value; }
    virtual bool IsZoomZone() const { return false; }

    // Moves the top-left corner to (toX, toY) over the duration (0: at
    // once); a converted value of 999 keeps that axis. With hideWhenDone the
    // object hides when the move ends.
    void MoveTo(int toX, int toY, uint32_t durationMs, bool hideWhenDone);
    // Zooms to the target over the duration (0: at once), from start when
    // it is positive, else from the current zoom.
    void ZoomTo(float target, float start, uint32_t durationMs, bool hideWhenDone);
    // Fades the value from 0 to 255 (in) or 255 to 0 (out) over the time in
    // milliseconds; -1: the default fade time. A time of 0 or less jumps to
    // the target at the first step (reported by OnFadeStep); the end is
    // reported on the frame after.
    void FadeIn(float timeMs);
    void FadeOut(float timeMs);
    bool IsFading() const { return fadeState != 0; }

    // The per-frame step on the renderer's last frame time.
    void Update();
    // The same for a given time step.
    void Step(float seconds);
    // Effective scale, board rectangle, clipping and camera from the design
    // rectangle, zoom and board scale; then OnGeometryChanged.
    void UpdateGeometry();
    // The viewport of the board rectangle (within the board) and the
    // camera; false (nothing set) without a renderer or an empty viewport.
    bool ApplyViewport();

    bool IsMoving() const { return moving; }
    bool IsZooming() const { return zooming; }

    // Design rectangle.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Board scale.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float zoomX = 1.0f;
    float zoomY = 1.0f;
    // Board scale x zoom.
    float effectiveScaleX = 1.0f;
    float effectiveScaleY = 1.0f;
    // The rectangle in pixels from the board's origin, clipped to the
    // board; the design units cut off at its edges.
    int screenX = 0;
    int screenY = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int clipX = 0;
    int clipY = 0;
    bool onScreen = false;
    // Added to the camera's position (0 for windows).
    int cameraOffsetX = 0;
    int cameraOffsetY = 0;
    ENG_Camera2d camera;
    bool isVisible = false;
    bool isActive = false;

    // 0 none, 1 fading in, 2 fading out.
    int fadeState = 0;
    float defaultFadeTime = 1.0f;
    ApproachValue fadeValue { 0.0f, 0.0f, 0.0f };
    bool fadeFirstFrame = false;
    // A fade of no time: its next step jumps to the target.
    bool fadeJump = false;

private:
    void StartFade(float from, float to, float timeMs, int state);

    bool zooming = false;
    bool moving = false;
    bool hideAfterZoom = false;
    bool hideAfterMove = false;
    ApproachValue zoomValue { 1.0f, 0.0f, 1.0f };
    ApproachValue moveX;
    ApproachValue moveY;
};
