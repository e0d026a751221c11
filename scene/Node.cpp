/*
 * Fills scene nodes from map elements or from another node, passes their values to the embedded
 * entity, and answers position and hit questions from that entity. Construction sets the node's
 * own fields; ApplyAttributes later pushes them across, and Register hands the entity to the
 * engine's entity manager on the node's layer. The setters for angle, scale, transparency and hot
 * spot change the entity alone, so another ApplyAttributes brings the node's own values back.
 */
#include "scene/Node.h"

#include "app/ResourcePaths.h"
#include "engine/Animation.h"
#include "engine/EngineLib.h"
#include "engine/Entity2dManager.h"
#include "engine/Particle.h"
#include "engine/Surface.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

uint8_t ToByte(int value) { return uint8_t(std::clamp(value, 0, 255)); }

bool Finite(double value) { return std::isfinite(value); }

// Hot spots are fractions of the picture's size; the entity turns them
// into whole pixels, so values far beyond any picture are refused.
constexpr float kHotSpotLimit = 1000.0f;

bool UsableHotSpot(float value) { return std::isfinite(value) && std::fabs(value) <= kHotSpotLimit; }

// Reads into a copy so that a refused number leaves the caller's default alone: 1000 is accepted,
// while 1000.5 is reported as malformed and a hot spot of 0.5 stays 0.5.
void ReadHotSpot(NodeAttributeReader& reader, const char* name, float& value)
{
    float read = value;
    if (!reader.ReadFloat(name, read))
        return;
    if (UsableHotSpot(read))
        value = read;
    else
        reader.WarnMalformed(name, reader.Text(name));
}

} // namespace

// compare clips to the name's length, so the one-letter name "t" differs from "t_" and gets a
// mask, as "door" does; "t_door" does not.
bool NameHasHitMask(const std::string& name) { return !name.empty() && name.compare(0, 2, "t_") != 0; }

namespace {
// Nodes are made on the loader and preloader threads too.
std::atomic<size_t> g_liveNodes { 0 };
} // namespace

Node::Census::Census() { g_liveNodes.fetch_add(1, std::memory_order_relaxed); }

Node::Census::Census(const Census&) { g_liveNodes.fetch_add(1, std::memory_order_relaxed); }

Node::Census::~Census() { g_liveNodes.fetch_sub(1, std::memory_order_relaxed); }

size_t Node::LiveCount() { return g_liveNodes.load(std::memory_order_relaxed); }

Node::Node() : engine(CEngineLib::Peek()) {}

Node::Node(const std::string& nodeName) : engine(CEngineLib::Peek()), name(nodeName) {}

Node::Node(const tinyxml2::XMLElement& element, NodeZone* zone) : engine(CEngineLib::Peek())
{
    NodeAttributeReader reader(element);
    reader.ReadText("item_id", name, true);
    reader.SetNodeName(name);
    hitMask = NameHasHitMask(name);

    std::string path;
    if (!reader.ReadText("file_surface", path))
        reader.ReadText("file", path);
    if (!path.empty())
        file = ResolveResourcePath(path);

    reader.ReadFloat("x", x, true);
    reader.ReadFloat("y", y, true);
    reader.ReadInt("z", z, true);
    if (zone)
        layer = zone->ZoneLayer();
    else
        reader.ReadInt("layer", layer, true);

    reader.ReadInt("tint_r", tintR);
    reader.ReadInt("tint_g", tintG);
    reader.ReadInt("tint_b", tintB);
    reader.ReadBool01("show", visible);
    ReadHotSpot(reader, "HotSpotX", hotSpotX);
    ReadHotSpot(reader, "HotSpotY", hotSpotY);
    reader.ReadFloat("angle", angle);
    reader.ReadInt("trans", transparency);
    reader.ReadFlag("mirror_x", mirrorX);
    reader.ReadFlag("mirror_y", mirrorY);
    reader.ReadFloat("scale", scale);
    reader.ReadFlag("if_wrap", wrap);
    reader.ReadInt("region_width", regionWidth);
    reader.ReadInt("region_height", regionHeight);
    enabled = true;
    registered = false;
}

// life_ and census_ are not in this list and run their default initialisers, so a copy gets its
// own token and is counted as a node of its own. z goes up by one, 5 to 6, except at INT32_MAX,
// where adding one would overflow.
Node::Node(const Node& source)
    : engine(CEngineLib::Peek()),
      x(source.x),
      y(source.y),
      z(source.z == INT32_MAX ? source.z : source.z + 1),
      visible(source.visible),
      hitMask(source.hitMask),
      enabled(source.enabled),
      registered(false),
      layer(source.layer),
      hotSpotX(source.hotSpotX),
      hotSpotY(source.hotSpotY),
      tintR(source.tintR),
      tintG(source.tintG),
      tintB(source.tintB),
      scale(source.scale),
      angle(source.angle),
      transparency(source.transparency),
      regionWidth(source.regionWidth),
      regionHeight(source.regionHeight),
      wrap(source.wrap),
      mirrorX(source.mirrorX),
      mirrorY(source.mirrorY)
{
}

Node::~Node() { Unregister(); }

void Node::Register()
{
    if (entity.manager) {
        registered = true;
        return;
    }
    if (engine && engine->entityManager && engine->entityManager->IsInitialised())
        engine->entityManager->Add(&entity, layer);
    // Set even when no initialised manager took the entity: SetVisible still starts and stops the
    // node, and a later Register tries the add again.
    registered = true;
}

void Node::Unregister()
{
    if (entity.manager)
        entity.manager->Delete(&entity);
    registered = false;
}

// Answers the same object, not a copy, so a caller must not take the result for a second node to
// own or delete.
Node* Node::Clone(const std::string&) { return this; }

ENG_Surface* Node::GetSurface() { return nullptr; }

// The flag is stored before the early return, so a node hidden while unregistered keeps that
// state. Start and Stop follow show alone, without regard to enabled.
void Node::SetVisible(bool show)
{
    visible = show;
    entity.show = (show && enabled) ? 1 : 0;
    if (!registered)
        return;
    if (show)
        Start();
    else
        Stop();
}

namespace {

// Where the entity stands: a particle node's emitters carry its position.
std::pair<float, float> EntityPosition(const ENG_Entity2d& entity)
{
    float x = entity.x, y = entity.y;
    if (entity.particle && !entity.particle->emitters.empty())
        entity.particle->GetPosition(x, y);
    return { x, y };
}

} // namespace

float Node::GetPosX() { return EntityPosition(entity).first; }

float Node::GetPosY() { return EntityPosition(entity).second; }

int Node::GetZ() { return entity.zOrder; }
float Node::GetHotSpotX() { return entity.hotSpotX; }
float Node::GetHotSpotY() { return entity.hotSpotY; }
float Node::GetScaleX() { return entity.scaleX; }
float Node::GetScaleY() { return entity.scaleY; }
float Node::GetAngleZ() { return entity.angleZ; }
float Node::GetAngleX() { return entity.angleX; }
float Node::GetAngleY() { return entity.angleY; }

void Node::SetPosition(float newX, float newY, int newZ)
{
    x = newX;
    y = newY;
    // -1 means keep the current depth, so this call cannot place a node at z -1.
    if (newZ != -1)
        z = newZ;
    entity.SetPosition(x, y, z);
}

void Node::SetAngleZ(float degrees) { entity.SetAngleXYZ(entity.angleX, entity.angleY, degrees); }

void Node::SetScale(float sx, float sy) { entity.SetScale(sx, sy); }

void Node::SetTransparency(int value) { entity.transparency = ToByte(value); }

bool Node::HitTest(float, float) { return false; }

int Node::GetWidth() { return entity.GetGraphicWidth(); }

int Node::GetHeight() { return entity.GetGraphicHeight(); }

int Node::GetRadius() { return entity.radius; }

void Node::SetAngleXYZ(float ax, float ay, float az) { entity.SetAngleXYZ(ax, ay, az); }

bool Node::ReloadSurface() { return false; }

void Node::SetEnabled(bool on)
{
    entity.show = on ? 1 : 0;
    enabled = on;
}

void Node::SetSurface(ENG_Surface*, bool) {}

void Node::Start() {}

void Node::Stop() {}

// The entity's surface or animation must be set before this call, or wrap and region are skipped.
// A region needs both sides at least 1; with the default 0 x 0 the entity keeps the region it had.
void Node::ApplyAttributes()
{
    entity.SetPosition(x, y, z);
    entity.SetHotSpot(hotSpotX, hotSpotY);
    entity.SetAngleXYZ(entity.angleX, entity.angleY, angle);
    if (scale != entity.scaleX || scale != entity.scaleY) {
        entity.transformDirty = 1;
        entity.scaleX = scale;
        entity.scaleY = scale;
    }
    entity.transparency = ToByte(transparency);
    entity.SetMirror(mirrorX, mirrorY);
    if (entity.surface || entity.animation) {
        entity.wrap = wrap ? 1 : 0;
        if (regionWidth >= 1 && regionHeight >= 1) {
            entity.regionX = 0;
            entity.regionY = 0;
            entity.regionWidth = regionWidth;
            entity.regionHeight = regionHeight;
        }
    }
    entity.show = visible ? 1 : 0;
}

// Carries the point back into picture pixels: offset from the node, rotation undone, then scale,
// then the hot spot added. With a 100 x 50 picture at (200, 100), hot spot 0.5, scale 2 and angle
// 0, the point (220, 110) gives u = 20 / 2 + 50 = 60 and v = 10 / 2 + 25 = 30; at 90 degrees it
// gives 55 and 15.
bool Node::ContainsPoint(float px, float py)
{
    const ENG_Surface* surface = GetSurface();
    if (!surface)
        return false;
    const double sx = GetScaleX(), sy = GetScaleY();
    // A picture scaled to nothing (or to something that is not a number)
    // covers no point.
    if (!Finite(sx) || !Finite(sy) || sx == 0.0 || sy == 0.0)
        return false;
    const double a = double(GetAngleZ()) * kPi / 180.0;
    const double hx = GetHotSpotX(), hy = GetHotSpotY();
    const double w = surface->Width(), h = surface->Height();
    const double dx = double(px) - GetPosX(), dy = double(py) - GetPosY();
    const double c = std::cos(-a), s = std::sin(-a);
    double u = (c * dx - s * dy) / sx + hx * w;
    double v = (s * dx + c * dy) / sy + hy * h;
    if (entity.mirrorX)
        u = w - u;
    if (entity.mirrorY)
        v = h - v;
    // A position, angle or hot spot that is not finite ends up in u or v, so this check covers
    // them before the conversion to int.
    if (!Finite(u) || !Finite(v))
        return false;
    const int iu = TruncateToInt(u), iv = TruncateToInt(v);
    if (iu < 0 || iv < 0 || iu >= surface->Width() || iv >= surface->Height())
        return false;
    return !surface->IsTransparentAt(iu, iv, hitMask);
}

bool Node::HitTestPicture(int width, int height, const ENG_Surface* surface, bool scaled, float px, float py)
{
    const double sx = scaled ? double(GetScaleX()) : 1.0;
    const double sy = scaled ? double(GetScaleY()) : 1.0;
    if (!Finite(sx) || !Finite(sy) || !Finite(px) || !Finite(py))
        return false;
    // The size is cut to whole pixels before the hot spot is applied: 101 wide at scale 0.5 gives
    // 50, so at x 200 with hot spot 0.5 the rectangle runs from 175 to 225.
    const int w = TruncateToInt(width * sx), h = TruncateToInt(height * sy);
    const double left = double(GetPosX()) - double(GetHotSpotX()) * w;
    const double top = double(GetPosY()) - double(GetHotSpotY()) * h;
    if (!Finite(left) || !Finite(top))
        return false;
    if (px < left || px > left + w || py < top || py > top + h)
        return false;
    // Without a surface the rectangle alone decides. With one, the zero scale check must come
    // before the divisions below.
    if (!surface)
        return true;
    if (sx == 0.0 || sy == 0.0)
        return false;
    // Both edges of the rectangle count: a point on the far edge tests the
    // last column or row of the picture.
    int u = TruncateToInt((px - left) / sx), v = TruncateToInt((py - top) / sy);
    // For a picture 100 wide at scale 1, spanning 150 to 250, the point 250 gives u = 100, which
    // becomes 99. The size test keeps an empty surface from turning the index into -1.
    if (u >= surface->Width() && surface->Width() > 0)
        u = surface->Width() - 1;
    if (v >= surface->Height() && surface->Height() > 0)
        v = surface->Height() - 1;
    return !surface->IsTransparentAt(u, v, hitMask);
}

bool Node::CollidesWith(const std::string& areaNames, ENG_Entity2d* other)
{
    if (!other || !engine || !engine->entityManager)
        return false;
    return engine->entityManager->IsCollision(&entity, "editor", other, areaNames);
}

void Node::SetHotSpot(float hx, float hy)
{
    if (!UsableHotSpot(hx) || !UsableHotSpot(hy))
        return;
    entity.SetHotSpot(hx, hy);
}

void Node::ReattachToLayer()
{
    // A node whose map is not active stays out of the drawing; it joins its
    // new layer when the map registers it.
    if (!registered)
        return;
    // Register returns early while the entity has a manager, so the node must leave first; the new
    // layer has to be in the layer field before this call.
    Unregister();
    Register();
}

// Red sits in the low byte: 0x000080FF gives red 255, green 128 and blue 0; the top byte is
// ignored.
void Node::SetTint(uint32_t colour)
{
    tintR = int(colour & 0xff);
    tintG = int((colour >> 8) & 0xff);
    tintB = int((colour >> 16) & 0xff);
    entity.tintR = ToByte(tintR);
    entity.tintG = ToByte(tintG);
    entity.tintB = ToByte(tintB);
}
