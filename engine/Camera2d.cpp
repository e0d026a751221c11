/*
 * Builds the matrices of a 2D view, maps logical points to viewport pixels and moves a value
 * towards its target without overshooting.
 */
#include "engine/Camera2d.h"

Matrix4 ENG_Camera2d::Projection(int width, int height)
{
    float w = float(width);
    float h = float(height);
    return Matrix4::Ortho(0.5f * w, 1.5f * w, 1.5f * h, 0.5f * h, -2048.0f, 2048.0f);
}

Matrix4 ENG_Camera2d::ModelView() const
{
    Matrix4 r;
    float tx = float(x) * zoomX;
    float ty = float(y) * zoomY;
    if (tx != 0.0f || ty != 0.0f)
        r.Translate(tx, ty, 0.0f);
    if (angle != 0.0f)
        r.Rotate(angle, 0.0f, 0.0f, 1.0f);
    if (zoomX != 1.0f || zoomY != 1.0f)
        r.Scale(zoomX, zoomY, 1.0f);
    return r;
}

void ENG_Camera2d::LogicalToViewport(float lx, float ly, int viewportWidth, int viewportHeight, float& px, float& py) const
{
    float ex, ey;
    ModelView().TransformPoint(lx, ly, ex, ey);
    // Takes off the half viewport at which Projection starts. With a viewport of 800 x 600, the
    // camera at (400, 300) and zoom 1, point (10, 20) becomes (410, 320) and lands at (10, 20).
    px = ex - 0.5f * float(viewportWidth);
    py = ey - 0.5f * float(viewportHeight);
}

bool ApproachValue::Step(float elapsed)
{
    if (current == target)
        return false;
    if (current < target) {
        current += elapsed * speed;
        // A long step may overshoot: 0.9 plus 0.3 towards 1 stops at 1.
        if (current > target)
            current = target;
    } else {
        current -= elapsed * speed;
        if (current < target)
            current = target;
    }
    return true;
}
