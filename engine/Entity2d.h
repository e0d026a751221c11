#pragma once

#include "engine/CollisionArea.h"
#include "engine/Rendering.h"
#include "engine/render/Matrix.h"
#include "engine/render/OpenGLRender.h"

#include <cstdint>
#include <string>

// How an entity's picture meets what is drawn under it: the entity's blend
// mode, the maps' "blend_mode". Modes 2 and 3 both weight the picture by the
// colour already there; a picture node loads its picture premultiplied for
// them.
namespace EntityBlend {
constexpr int Alpha = 0;
constexpr int Additive = 1;
constexpr int DestinationColour = 2;
constexpr int DestinationColourToo = 3;
} // namespace EntityBlend

class CollisionParser;
class ENG_Animation;
class ENG_Entity2dManager;
class ENG_Font;
class ENG_Particle;
class ENG_Surface;
class ENG_Video;

// Primitive kinds an entity can draw instead of a graphic.
constexpr int ENG_PRIMITIVE_NONE = 0;
constexpr int ENG_PRIMITIVE_POINT = 400;
constexpr int ENG_PRIMITIVE_LINE = 401;
constexpr int ENG_PRIMITIVE_RECTANGLE = 402;
constexpr int ENG_PRIMITIVE_POLYLINE = 403;
constexpr int ENG_PRIMITIVE_POLYGON = 404;
constexpr int ENG_PRIMITIVE_FILLED_RECTANGLE = 405;

// The size the hot spot of a particle system refers to.
constexpr int ENG_PARTICLE_HOTSPOT_SIZE = 30;

// A drop shadow drawn under a surface entity.
struct ENG_Shadow {
    uint8_t enabled = 0;
    int offsetX = 0;
    int offsetY = 0;
    int alpha = 0;
    uint8_t r = 0, g = 0, b = 0;
};

// The engine's drawable: one graphic (a surface, an animation, a video, a
// particle system, a bitmap-font text or a coloured primitive) with a 2D
// transform, colour, blending and named collision areas. Drawn by the
// render layers on the main thread. The graphic is not owned.
//
// The world matrix is computed only when a transform field changed (the
// dirty flag); setters compare before they store. A particle system is
// scaled, turned and mirrored about its emitter position.
class ENG_Entity2d : public ENG_RenderingObject {
public:
    ENG_Entity2d();
    // Leaves the entity manager when still listed there.
    virtual ~ENG_Entity2d();
    ENG_Entity2d(const ENG_Entity2d&) = delete;
    ENG_Entity2d& operator=(const ENG_Entity2d&) = delete;

    void DestroyAndFree() { delete this; }

    // Every field back to its initial value except the shadow, the manager
    // and the layer; the collision areas are deleted.
    void Init();
    // Init, then shows the animation: the type of its first frame, the whole
    // of sequence 0 as playing range, this entity as its owner.
    void SetAnimation(ENG_Animation* newAnimation);

    void SetPosition(float newX, float newY, int z);
    void SetPosition(float newX, float newY) { SetPosition(newX, newY, zOrder); }
    void SetAngleXYZ(float ax, float ay, float az);
    void SetScale(float sx, float sy);
    // Fractions of the graphic's size (30 x 30 for a particle system).
    bool SetHotSpot(float hx, float hy);
    void SetMirror(bool mx, bool my);

    // The surface's size; else the video's frame size; else the current
    // frame's size; else 0.
    int GetGraphicWidth() const;
    int GetGraphicHeight() const;
    bool HasGraphic() const { return surface || animation || particle || video; }

    // Adds a rectangle area to the entity's own list (an entity with a
    // surface, animation or particle system, positive size only).
    bool SetBoundingRectangle(const std::string& name, int rx, int ry, int width, int height);
    // Deletes the areas of the group ("*" all); false without a surface.
    bool DeleteNamedBoundingAreas(const std::string& name);
    void DeleteBoundingAreas() { boundingAreas.clear(); }
    // The areas collision tests use: the current animation frame's for an
    // animated entity, else the entity's own.
    const ENG_BoundingAreaList& GetCollisionAreas() const;

    // The transform of the entity's fields; the position of a particle
    // entity is given (its emitter's place).
    TransformParams GetTransformParams(float atX, float atY) const;
    // World matrix from the current fields, without drawing; a particle
    // entity is taken at its first emitter's position. The dirty flag stays.
    Matrix4 ComputeWorldMatrix() const;
    ENG_BlendState GetBlendState() const;

    void Render() override;

    // Text naming an entity in the log.
    static std::string Identity(const ENG_Entity2d* entity);

    ENG_Shadow shadow;
    CollisionParser* collisionParser = nullptr;

    ENG_Surface* surface = nullptr;
    ENG_Animation* animation = nullptr;
    int primitive = ENG_PRIMITIVE_NONE;
    ENG_Font* font = nullptr;
    ENG_Particle* particle = nullptr;
    ENG_Video* video = nullptr;

    uint8_t transformDirty = 1;
    float x = 0.0f, y = 0.0f;
    float angleX = 0.0f, angleY = 0.0f, angleZ = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint8_t culling = 1;
    float hotSpotX = 0.0f, hotSpotY = 0.0f;
    float hotSpotOffsetX = 0.0f, hotSpotOffsetY = 0.0f;
    uint8_t mirrorX = 0, mirrorY = 0;
    Matrix4 worldMatrix = Matrix4::Zero();
    int type = 200;
    uint8_t tintR = 255, tintG = 255, tintB = 255, transparency = 255;
    uint8_t fadeR = 0, fadeG = 0, fadeB = 0, fadeA = 255;
    int blendSource = 0;
    int blendDestination = 0;
    int blendMode = 0; // EntityBlend
    int regionX = 0, regionY = 0, regionWidth = 0, regionHeight = 0;
    uint8_t wrap = 0;

    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int radius = 0;
    const int* points = nullptr; // x, y pairs, not owned
    int segmentCount = 0;
    int sideCount = 0;
    float polygonAngle = 0.0f;

    int alignment = 301;
    int charSpacing = 0;
    int lineSpacing = 20;
    std::string text;

    ENG_BoundingAreaList boundingAreas;

    ENG_Entity2dManager* manager = nullptr;
    int layer = -1;

private:
    void RenderPrimitive(OpenGLRender& gl);
    void RenderShadow(OpenGLRender& gl);
};
