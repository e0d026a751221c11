/*
 * Keeps the state of one object on screen and draws it: a surface, video, animation or particle
 * effect, or, with none of these, a text or simple shape. The setters store values and raise
 * transformDirty only on a real change; Render then rebuilds worldMatrix once and reuses it while
 * the entity stands still. Init puts nearly everything back to defaults, so a graphic, its place
 * and its look have to be set after it. Collision areas come from the entity itself or from the
 * animation's current frame.
 */
#include "engine/Entity2d.h"

#include "engine/Animation.h"
#include "engine/DebugLog.h"
#include "engine/Entity2dManager.h"
#include "engine/Font.h"
#include "engine/Particle.h"
#include "engine/Surface.h"
#include "engine/Video.h"
#include "engine/render/Render.h"

ENG_Entity2d::ENG_Entity2d()
{
    // Set here and not in Init, so SetAnimation, which calls Init, keeps the entity's depth and
    // visibility.
    zOrder = 0;
    show = 1;
    Init();
}

ENG_Entity2d::~ENG_Entity2d()
{
    // The manager is told first, while the entity is still whole.
    if (manager)
        manager->Delete(this);
    DeleteBoundingAreas();
}

std::string ENG_Entity2d::Identity(const ENG_Entity2d* entity) { return EngineObjectName(entity); }

// Only forgets the graphics, font and points; it deletes none of them. The shadow settings,
// zOrder, show and manager are left as they were.
void ENG_Entity2d::Init()
{
    collisionParser = CollisionParser::Instance();
    surface = nullptr;
    animation = nullptr;
    primitive = ENG_PRIMITIVE_NONE;
    font = nullptr;
    particle = nullptr;
    video = nullptr;
    // Has to be set together with the zero worldMatrix below: drawing with that matrix would
    // collapse the picture to nothing, so the first Render must compute a real one.
    transformDirty = 1;
    x = y = 0.0f;
    angleX = angleY = angleZ = 0.0f;
    scaleX = scaleY = 1.0f;
    culling = 1;
    hotSpotX = hotSpotY = 0.0f;
    hotSpotOffsetX = hotSpotOffsetY = 0.0f;
    mirrorX = mirrorY = 0;
    worldMatrix = Matrix4::Zero();
    type = 200;
    tintR = tintG = tintB = transparency = 255;
    fadeR = fadeG = fadeB = 0;
    fadeA = 255;
    blendSource = blendDestination = blendMode = 0;
    regionX = regionY = regionWidth = regionHeight = 0;
    wrap = 0;
    x1 = y1 = x2 = y2 = 0;
    radius = 0;
    points = nullptr;
    segmentCount = sideCount = 0;
    polygonAngle = 0.0f;
    alignment = 301;
    charSpacing = 0;
    lineSpacing = 20;
    text.clear();
    boundingAreas.clear();
}

void ENG_Entity2d::SetAnimation(ENG_Animation* newAnimation)
{
    // Wipes position, scale, tint, hot spot and bounding areas too, so callers set those after the
    // animation. A null animation leaves a cleared entity.
    Init();
    animation = newAnimation;
    if (!animation)
        return;
    // Only the first frame's surface decides the type; without one, the default from Init stays.
    if (!animation->frames.empty() && animation->frames.front().surface)
        type = animation->frames.front().surface->Type();
    animation->rangeStart = 0;
    // The range covers the first sequence, both ends included: 5 steps give 0 to 4. With no
    // sequence the end is -1, below the start, which makes the range empty.
    animation->rangeEnd = animation->sequences.empty() ? -1 : animation->sequences.front().stepCount - 1;
    animation->owner = this;
}

void ENG_Entity2d::SetPosition(float newX, float newY, int z)
{
    if (newX != x || newY != y) {
        x = newX;
        y = newY;
        transformDirty = 1;
        // The particle effect keeps its own place, which ComputeWorldMatrix reads, so it is moved
        // at once and not only at the next Render.
        if (particle)
            particle->SetPosition(x, y);
    }
    // Depth is not part of the matrix, so changing it alone does not mark the transform dirty.
    zOrder = z;
}

void ENG_Entity2d::SetAngleXYZ(float ax, float ay, float az)
{
    if (ax != angleX || ay != angleY || az != angleZ) {
        angleX = ax;
        angleY = ay;
        angleZ = az;
        transformDirty = 1;
    }
}

void ENG_Entity2d::SetScale(float sx, float sy)
{
    if (sx != scaleX || sy != scaleY) {
        scaleX = sx;
        scaleY = sy;
        transformDirty = 1;
    }
}

void ENG_Entity2d::SetMirror(bool mx, bool my)
{
    if (uint8_t(mx) != mirrorX || uint8_t(my) != mirrorY) {
        mirrorX = mx ? 1 : 0;
        mirrorY = my ? 1 : 0;
        transformDirty = 1;
    }
}

// Takes the hot spot as fractions of the graphic's size and stores it as a whole negative pixel
// offset. The graphic must be in place first, because its size is read here; with none, the size
// and the offset are 0.
bool ENG_Entity2d::SetHotSpot(float hx, float hy)
{
    if (hx == hotSpotX && hy == hotSpotY)
        return true;
    hotSpotX = hx;
    hotSpotY = hy;
    transformDirty = 1;
    // A particle effect has no picture size, and GetGraphicWidth would give 0 for it, so a fixed
    // size stands in.
    int width = particle ? ENG_PARTICLE_HOTSPOT_SIZE : GetGraphicWidth();
    int height = particle ? ENG_PARTICLE_HOTSPOT_SIZE : GetGraphicHeight();
    // The fraction is cut off before the sign changes: 0.5 of a width of 65 is 32.5, cut to 32,
    // giving -32.
    hotSpotOffsetX = float(-int(hx * float(width)));
    hotSpotOffsetY = float(-int(hy * float(height)));
    return true;
}

// A surface wins over a video, and a video over an animation. For an animation the answer follows
// the current frame and can change as it plays; a missing frame or surface gives 0.
int ENG_Entity2d::GetGraphicWidth() const
{
    if (surface)
        return surface->Width();
    if (video)
        return video->GetFrameWidth();
    if (animation)
        if (ENG_AnimationFrame* frame = animation->GetCurrentFrame(); frame && frame->surface)
            return frame->surface->Width();
    return 0;
}

int ENG_Entity2d::GetGraphicHeight() const
{
    if (surface)
        return surface->Height();
    if (video)
        return video->GetFrameHeight();
    if (animation)
        if (ENG_AnimationFrame* frame = animation->GetCurrentFrame(); frame && frame->surface)
            return frame->surface->Height();
    return 0;
}

bool ENG_Entity2d::SetBoundingRectangle(const std::string& name, int rx, int ry, int width, int height)
{
    // Empty or negative sizes are refused, as are entities showing only a video, text or shape.
    if (!(surface || animation || particle) || width <= 0 || height <= 0)
        return false;
    CollisionParser::AddRectangle(boundingAreas, name, rx, ry, width, height);
    return true;
}

bool ENG_Entity2d::DeleteNamedBoundingAreas(const std::string& name)
{
    if (!surface)
        return false;
    CollisionParser::DeleteAreas(boundingAreas, name);
    return true;
}

const ENG_BoundingAreaList& ENG_Entity2d::GetCollisionAreas() const
{
    // An animation answers with its current frame's areas, so collisions follow the picture. The
    // reference points into that frame, so ask again after the animation has moved on.
    if (!surface && !particle && animation)
        if (ENG_AnimationFrame* frame = animation->GetCurrentFrame())
            return frame->boundingAreas;
    return boundingAreas;
}

TransformParams ENG_Entity2d::GetTransformParams(float atX, float atY) const
{
    TransformParams p;
    p.x = atX;
    p.y = atY;
    p.angleX = angleX;
    p.angleY = angleY;
    p.angleZ = angleZ;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    p.hotSpotX = hotSpotOffsetX;
    p.hotSpotY = hotSpotOffsetY;
    p.mirrorX = mirrorX != 0;
    p.mirrorY = mirrorY != 0;
    // With a hot-spot offset of 0 and the emitter at x 300, hotSpotX becomes -300. A particle at
    // 310 then counts as 10 from the emitter, and a scale of 2 shows it at 320.
    if (particle) {
        // The particles are emitted at the emitter's place in world
        // coordinates: scale, turn and mirror them about that place.
        p.hotSpotX -= atX;
        p.hotSpotY -= atY;
    }
    return p;
}

// Computes a fresh matrix without touching worldMatrix or transformDirty. A particle effect is
// asked for its own position, which may differ from x and y.
Matrix4 ENG_Entity2d::ComputeWorldMatrix() const
{
    float px = x, py = y;
    if (particle)
        particle->GetPosition(px, py);
    return ComputeTransform(GetTransformParams(px, py));
}

ENG_BlendState ENG_Entity2d::GetBlendState() const
{
    ENG_BlendState s;
    s.type = type;
    s.culling = culling != 0;
    s.mirrorX = mirrorX != 0;
    s.mirrorY = mirrorY != 0;
    s.tintR = tintR;
    s.tintG = tintG;
    s.tintB = tintB;
    s.transparency = transparency;
    s.fadeR = fadeR;
    s.fadeG = fadeG;
    s.fadeB = fadeB;
    s.fadeA = fadeA;
    s.blendSource = blendSource;
    s.blendDestination = blendDestination;
    s.blendMode = blendMode;
    return s;
}

// Runs before any matrix is pushed, so the entity's angles, scale and mirroring have no effect
// here. Lines and rectangles use x1 to y2 as they stand, so SetPosition does not move them;
// points, polygons and text do follow x and y.
void ENG_Entity2d::RenderPrimitive(OpenGLRender& gl)
{
    switch (primitive) {
    case ENG_PRIMITIVE_NONE:
        if (font)
            gl.BlitText(font->View(), text, x, y, charSpacing, lineSpacing, GetBlendState(), alignment);
        break;
    case ENG_PRIMITIVE_POINT: gl.DrawPoint(tintR, tintG, tintB, int(x), int(y), transparency); break;
    case ENG_PRIMITIVE_LINE: gl.DrawLine(tintR, tintG, tintB, x1, y1, x2, y2, transparency); break;
    case ENG_PRIMITIVE_RECTANGLE: gl.DrawRectangle(tintR, tintG, tintB, x1, y1, x2, y2, transparency); break;
    case ENG_PRIMITIVE_POLYLINE: gl.DrawPolyline(tintR, tintG, tintB, points, segmentCount, transparency); break;
    case ENG_PRIMITIVE_POLYGON:
        gl.DrawRegularPolygon(tintR, tintG, tintB, int(x), int(y), radius, sideCount, polygonAngle, transparency);
        break;
    case ENG_PRIMITIVE_FILLED_RECTANGLE: gl.FillRectangle(tintR, tintG, tintB, x1, y1, x2, y2, transparency); break;
    default: break;
    }
}

// Draws the same surface again in the shadow's colour, shifted by its offset. The caller must have
// checked that surface is set.
void ENG_Entity2d::RenderShadow(OpenGLRender& gl)
{
    TransformParams p;
    p.x = x + float(shadow.offsetX);
    p.y = y + float(shadow.offsetY);
    p.angleZ = angleZ;
    p.hotSpotX = hotSpotOffsetX;
    p.hotSpotY = hotSpotOffsetY;
    gl.ApplyTransform(p);
    gl.SetCulling(true, true);
    // The shadow fades along with the entity. With fadeA 255 and transparency 128, t is 128; a
    // shadow alpha of 127 then gives 127 / 255 * 128 = 63.75, cut to 63.
    int t = int(float(fadeA) * float(transparency) / 255.0f);
    int a = int(float(shadow.alpha) / 255.0f * float(t));
    float r = shadow.r / 255.0f, g = shadow.g / 255.0f, b = shadow.b / 255.0f;
    if (surface->Type() == ENG_OPAQUE) {
        // One and Zero replace what lies beneath; the other branch mixes the shadow in by its
        // alpha.
        gl.SetBlendFunction(BlendFactor::One, BlendFactor::Zero);
        gl.SetColor(r, g, b, float(a) / 255.0f);
    } else {
        gl.SetColor(r, g, b, float(a) / 255.0f);
        gl.SetBlendFunction(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
    }
    gl.DrawSurface(surface);
}

void ENG_Entity2d::Render()
{
    ENG_Render* render = ENG_Render::Current();
    if (!render || !render->IsReady())
        return;
    OpenGLRender& gl = *render->backEnd;

    if (!HasGraphic()) {
        RenderPrimitive(gl);
        return;
    }

    if (surface && !transformDirty && shadow.enabled) {
        RenderShadow(gl);
        transformDirty = 1;
    }

    if (transformDirty) {
        transformDirty = 0;
        if (particle) {
            // The emitter takes over the entity's place and turn before the matrix is built around
            // that same place.
            particle->SetPosition(x, y);
            particle->SetDirection(angleZ);
        }
        worldMatrix = ComputeTransform(GetTransformParams(x, y));
    }

    gl.PushMatrix(worldMatrix);
    gl.SetBlending(GetBlendState());

    if (surface) {
        // A region counts only when both sizes are positive; the zeros from Init mean the whole
        // surface.
        if (regionWidth > 0 && regionHeight > 0) {
            if (wrap)
                gl.PopModelView();
            else
                gl.BlitRegion(surface, regionX, regionY, regionWidth, regionHeight);
        } else {
            gl.DrawSurface(surface);
        }
    } else if (video) {
        gl.DrawSurface(video->GetFrameSurface());
        // The subtitles are an entity of their own, drawn after the frame so that they lie on top
        // of it.
        if (ENG_Entity2d* subtitles = video->GetSubtitleEntity())
            subtitles->Render();
        // Hides the entity once its video has stopped; show is not read in this method, so the
        // current frame has already been drawn.
        if (video->IsStopped())
            show = 0;
    } else if (animation) {
        gl.DrawAnimation(*this);
    } else if (particle) {
        particle->Render();
        gl.PopModelView();
    }
}
