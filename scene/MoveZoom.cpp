/*
 * Animates the position, zoom and fade of a window on the board and draws its layer through a
 * viewport and camera of its own. Timed changes are kept as a current value, a speed per second
 * and a target; Update turns the frame time into seconds, and Step advances what is running and
 * calls the finish hooks. Moves and zooms end in UpdateGeometry, which derives the screen
 * rectangle, its clipping and the camera. Render relies on those stored results, so a new position
 * or scale shows only once UpdateGeometry has run.
 */
#include "scene/MoveZoom.h"

#include "app/DesignSize.h"
#include "app/NextChange.h"
#include "engine/EngineLib.h"
#include "engine/Rendering.h"
#include "engine/render/Render.h"
#include "scene/GameBoard.h"
#include "scene/MapAttributes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kKeepAxis = 999;

} // namespace

// Hiding settles a running zoom or move at its target without calling OnZoomFinished or
// OnMoveFinished, and drops the pending hides. A running fade is left alone. OnVisibilityChanged
// is called even when the state stays the same.
void MoveZoom::SetVisible(bool visible)
{
    if (!visible) {
        if (zooming) {
            zooming = false;
            zoomValue.current = zoomValue.target;
            zoomX = zoomY = zoomValue.target;
        }
        if (moving) {
            moving = false;
            moveX.current = moveX.target;
            moveY.current = moveY.target;
            x = TruncateToInt(moveX.target);
            y = TruncateToInt(moveY.target);
        }
        hideAfterZoom = false;
        hideAfterMove = false;
    }
    isVisible = visible;
    isActive = visible;
    OnVisibilityChanged(visible);
}

void MoveZoom::MoveTo(int toX, int toY, uint32_t durationMs, bool hideWhenDone)
{
    const int layoutX = ToLayoutX(toX);
    const int layoutY = ToLayoutY(toY);
    // The keep value is compared after the conversion to layout coordinates, so it is the
    // converted number that has to match.
    float targetX = float(layoutX == kKeepAxis ? x : layoutX);
    float targetY = float(layoutY == kKeepAxis ? y : layoutY);
    if (durationMs != 0) {
        // Each axis gets its own speed so that both arrive together: from (100, 50) to (300, 100)
        // in 500 ms gives 200 / 0.5 = 400 and 50 / 0.5 = 100 units a second.
        float seconds = float(durationMs) / 1000.0f;
        moving = true;
        moveX = ApproachValue { float(x), std::fabs(targetX - float(x)) / seconds, targetX };
        moveY = ApproachValue { float(y), std::fabs(targetY - float(y)) / seconds, targetY };
        isVisible = true;
        hideAfterMove = hideWhenDone;
    } else {
        // Without a duration the move lands now: OnMoveFinished is not called, hideWhenDone is not
        // used and the visibility stays as it is.
        moving = false;
        x = TruncateToInt(targetX);
        y = TruncateToInt(targetY);
        moveX = ApproachValue { targetX, 0.0f, targetX };
        moveY = ApproachValue { targetY, 0.0f, targetY };
    }
    UpdateGeometry();
}

void MoveZoom::ZoomTo(float target, float start, uint32_t durationMs, bool hideWhenDone)
{
    if (durationMs != 0) {
        zooming = true;
        // A start of 0 or less goes on from the present zoom. From 0.5 to 1 in 250 ms the speed is
        // 0.5 / 0.25 = 2 a second.
        float from = start > 0.0f ? start : zoomX;
        zoomX = zoomY = from;
        zoomValue = ApproachValue { from, std::fabs(from - target) / (float(durationMs) / 1000.0f), target };
        isVisible = true;
        hideAfterZoom = hideWhenDone;
    } else {
        zooming = false;
        zoomX = zoomY = target;
        zoomValue = ApproachValue { target, 0.0f, target };
    }
    UpdateGeometry();
}

void MoveZoom::StartFade(float from, float to, float timeMs, int state)
{
    if (timeMs == -1.0f)
        timeMs = defaultFadeTime;
    // A time of 0 or less (or not a number) is no division by it: the first
    // step jumps to the target and reports it (windows take their alpha
    // from that step), and the end notification follows on the next frame.
    fadeJump = !(timeMs > 0.0f);
    // The speed spans the full range of 255: a fade of 500 ms runs at 255 / 0.5 = 510 a second.
    if (fadeJump)
        fadeValue = ApproachValue { from, 0.0f, to };
    else
        fadeValue = ApproachValue { from, 255.0f / (timeMs / 1000.0f), to };
    // 1 is a fade in, 2 a fade out and 0 none; Step chooses the finish hook by it.
    fadeState = state;
    fadeFirstFrame = true;
}

void MoveZoom::FadeIn(float timeMs) { StartFade(0.0f, 255.0f, timeMs, 1); }

void MoveZoom::FadeOut(float timeMs) { StartFade(255.0f, 0.0f, timeMs, 2); }

// The renderer's delta is in milliseconds; with no engine or renderer the step runs with 0
// seconds.
void MoveZoom::Update()
{
    CEngineLib* engine = CEngineLib::Peek();
    float seconds = engine && engine->render ? engine->render->GetFrameDelta() / 1000.0f : 0.0f;
    Step(seconds);
}

void MoveZoom::Step(float seconds)
{
    // Moves, zooms and fades go on frame by frame.
    if (zooming || moving || fadeState != 0)
        PassChanges().Unknown();
    bool zoomed = false;
    if (zooming) {
        zoomed = true;
        bool changed = zoomValue.Step(seconds);
        zoomX = zoomY = zoomValue.current;
        if (!changed) {
            zooming = false;
            OnZoomFinished();
            if (hideAfterZoom) {
                hideAfterZoom = false;
                // This also settles a running move, so the move block below is skipped and the
                // zoomed branch brings the geometry to the final position.
                SetVisible(false);
            }
        }
    }
    if (moving) {
        bool changedX = moveX.Step(seconds);
        bool changedY = moveY.Step(seconds);
        x = TruncateToInt(moveX.current);
        y = TruncateToInt(moveY.current);
        // One axis may stand still while the other is on its way, so the move is over only when
        // neither changed in the same step.
        if (!changedX && !changedY) {
            moving = false;
            OnMoveFinished();
            if (hideAfterMove) {
                hideAfterMove = false;
                SetVisible(false);
            }
        }
        UpdateGeometry();
    } else if (zoomed) {
        UpdateGeometry();
    }
    if (fadeState != 0) {
        if (fadeFirstFrame) {
            // The first step changes nothing, so its frame time does not count towards the fade.
            fadeFirstFrame = false;
        } else if (fadeJump) {
            fadeJump = false;
            fadeValue.current = fadeValue.target;
            OnFadeStep();
        } else if (fadeValue.Step(seconds)) {
            OnFadeStep();
        } else {
            int ended = fadeState;
            // Cleared before the hook runs, so that a fade started from inside the hook is not
            // wiped out.
            fadeState = 0;
            if (ended == 1)
                OnFadeInFinished();
            else
                OnFadeOutFinished();
        }
    }
}

void MoveZoom::UpdateGeometry()
{
    // A minimised window (board scale 0) keeps its last geometry.
    if (!(scaleX > 0.0f) || !(scaleY > 0.0f))
        return;
    effectiveScaleX = scaleX * zoomX;
    effectiveScaleY = scaleY * zoomY;
    // The zoomed rectangle stays centred on the design rectangle.
    screenX = TruncateToInt(double(scaleX) * (x - TruncateToInt(-0.5 * (1.0 - double(zoomX)) * width)));
    // With y 100, height 200, zoomY 0.5 and scaleY 2 the inset is 50, so screenY is 2 * 150 = 300
    // and screenHeight 200. The centre stays at 400, where the unzoomed rectangle (200 to 600) has
    // it.
    screenY = TruncateToInt(double(scaleY) * (y - TruncateToInt(-0.5 * (1.0 - double(zoomY)) * height)));
    screenWidth = TruncateToInt(double(effectiveScaleX) * width);
    screenHeight = TruncateToInt(double(effectiveScaleY) * height);
    onScreen = !(screenX + screenWidth < 0 || screenY + screenHeight < 0 || screenX > scaleX * float(kDesignWidth) - 1.0f
        || screenY > scaleY * float(kDesignHeight) - 1.0f);
    clipX = 0;
    clipY = 0;
    if (!onScreen) {
        // Off the board, the rectangle stays unclipped and the camera keeps its last values;
        // Render draws nothing while onScreen is false.
        OnGeometryChanged();
        return;
    }
    if (screenX < 0) {
        clipX = effectiveScaleX != 0.0f ? 3 * TruncateToInt(screenX / double(effectiveScaleX)) : 0;
        screenWidth += screenX;
        screenX = 0;
    }
    if (screenY < 0) {
        clipY = effectiveScaleY != 0.0f ? 3 * TruncateToInt(screenY / double(effectiveScaleY)) : 0;
        screenHeight += screenY;
        screenY = 0;
    }
    int limitX = TruncateToInt(double(scaleX) * double(kDesignWidth));
    if (screenX + screenWidth > limitX) {
        // With a limit of 1000, screenX 900, screenWidth 400 and a scale of 2, clipX is (1000 -
        // 400 - 900) / 2 = -150 and 100 pixels remain. For a width of 200 the camera then sits at
        // (200 - 150) / 2 = 25, the middle of the 50 units still shown.
        clipX = effectiveScaleX != 0.0f
            ? TruncateToInt((limitX - screenWidth - screenX) / double(effectiveScaleX))
            : 0;
        screenWidth = limitX - screenX;
    }
    int limitY = TruncateToInt(double(scaleY) * double(kDesignHeight));
    if (screenY + screenHeight > limitY) {
        clipY = effectiveScaleY != 0.0f
            ? TruncateToInt((limitY - screenHeight - screenY) / double(effectiveScaleY))
            : 0;
        screenHeight = limitY - screenY;
    }
    OnGeometryChanged();
    // Filled after the hook: inside OnGeometryChanged the screen rectangle and clip are new, but
    // the camera is still the previous one.
    camera.x = (width + clipX) / 2 + cameraOffsetX;
    camera.y = (height + clipY) / 2 + cameraOffsetY;
    camera.zoomX = effectiveScaleX;
    camera.zoomY = effectiveScaleY;
}

bool MoveZoom::ApplyViewport()
{
    ENG_Render* render = ENG_Render::Current();
    OpenGLRender* gl = render ? render->backEnd.get() : nullptr;
    if (!gl)
        return false;
    GameBoard* board = GameBoard::Peek();
    int originX = board ? board->boardOriginX : 0;
    int originY = board ? board->boardOriginY : 0;
    // Without a board the whole window is the area, with its origin at 0.
    int windowWidth = board ? board->windowWidth : gl->windowWidth;
    int windowHeight = board ? board->windowHeight : gl->windowHeight;
    int viewX = originX + screenX;
    int viewY = originY + screenY;
    // Not past the board's right and bottom edges (the board is centred).
    int viewWidth = std::min(screenWidth, windowWidth - originX - viewX);
    // The margin is taken off at both ends: a window height of 1080, an origin of 60 and viewY
    // 1000 leave at most 1080 - 60 - 1000 = 20 pixels.
    int viewHeight = std::min(screenHeight, windowHeight - originY - viewY);
    // Odd sizes go down to even ones, 101 to 100; a strip of 1 pixel becomes 0 and is refused
    // below.
    if (viewWidth > 0 && viewWidth % 2 == 1)
        --viewWidth;
    if (viewHeight > 0 && viewHeight % 2 == 1)
        --viewHeight;
    if (viewWidth <= 0 || viewHeight <= 0 || !gl->SetViewport(viewX, viewY, viewWidth, viewHeight))
        return false;
    gl->ApplyCamera(camera);
    return true;
}

// A negative layer means there is nothing to draw. The layer is also skipped when the viewport
// could not be set, as it would otherwise be drawn with the viewport and camera left from before.
void MoveZoom::Render()
{
    int layer = GetLayer();
    if (!onScreen || layer < 0)
        return;
    if (ApplyViewport())
        Rendering::Instance()->RenderLayer(layer);
}
