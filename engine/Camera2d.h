#pragma once

#include "engine/render/Matrix.h"

// Position, zoom and angle of one 2D view. With the camera at (w/2, h/2),
// zoom 1 and angle 0, the logical rectangle (0, 0)-(w, h) fills a viewport of
// w x h pixels with (0, 0) at its top-left corner.
struct ENG_Camera2d {
    ENG_Camera2d() = default;
    ENG_Camera2d(int px, int py) : x(px), y(py) {}

    int x = 0;
    int y = 0;
    float zoomX = 1.0f;
    float zoomY = 1.0f;
    float angle = 0.0f; // degrees

    // The projection for a viewport of width x height pixels: it shows
    // [w/2, 3w/2] x [h/2, 3h/2] with y growing downwards.
    static Matrix4 Projection(int width, int height);
    // Translation by position x zoom, rotation, then the zoom; identity steps
    // skipped.
    Matrix4 ModelView() const;
    // Where a logical point lands in the viewport, in pixels from its top-left
    // corner.
    void LogicalToViewport(float lx, float ly, int viewportWidth, int viewportHeight, float& px, float& py) const;
};

// A float moving towards a target at a fixed speed per unit of time.
struct ApproachValue {
    float current = 0.0f;
    float speed = 0.0f; // per unit of the elapsed argument, expected positive
    float target = 0.0f;

    // False, changing nothing, when current already equals the target; else
    // moves towards the target, stopping on it, and answers true.
    bool Step(float elapsed);
};
