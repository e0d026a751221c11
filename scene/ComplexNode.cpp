/*
 * Runs a zoom zone: a sub-map that flies out from its spot on the board, stands over a darkened
 * scene and shrinks back again. The constructor reads the map element, settles the position and
 * loads the sub-map; AddNode turns nodes into items that move with the zone. OnShow and OnHide
 * start a zoom and a move of equal length, and the handlers for their end switch particles and
 * report the entered level. Level changes are reported through the registry's deferred calls, and
 * the opening and closing flags tell the handlers which way the zone is going.
 */
#include "scene/ComplexNode.h"

#include "app/DesignSize.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Surface.h"
#include "engine/render/Render.h"
#include "engine/window/Window.h"
#include "scene/ComplexNodeManager.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/ParticleNode.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBoardCentreX = kDesignWidth / 2;
constexpr int kBoardCentreY = kDesignHeight / 2;
// The zone keeps this far from the board's edges.
constexpr int kEdgeMargin = 50;
// Positions from data are kept within this distance of the board, so that
// the zone's sums stay in range.
constexpr int kCoordinateLimit = 1 << 20;

int Bounded(int value) { return std::clamp(value, -kCoordinateLimit, kCoordinateLimit); }

// The slash is kept: "maps/zone/a.xml" gives "maps/zone/", and a bare file name gives an empty
// folder.
std::string FolderOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

ComplexNode::ComplexNode(const tinyxml2::XMLElement& element, LMap& owner, ComplexNodeManager* registry)
    : owner_(&owner), registry_(registry)
{
    const char* id = GetMapAttribute("item_id", &element, false);
    const char* candidate = GetMapAttribute("trigger", &element, true);
    const char* mapFile = GetMapAttribute("file_map", &element, false);
    const char* layerText = GetMapAttribute("layer", &element, false);
    if (id)
        name = id;
    std::string newTrigger = candidate ? candidate : kEmptyTrigger;
    if (mapFile)
        subMapFile = ResolveResourcePath(mapFile);
    NodeAttributeReader reader(element);
    reader.SetNodeName(name);
    if (layerText)
        reader.ReadInt("layer", layer);
    int readX = 0, readY = 0;
    xGiven = reader.ReadInt("x", readX);
    yGiven = reader.ReadInt("y", readY);
    // -1 marks an axis without a fixed destination, for which TargetPosition works out the place
    // itself.
    if (reader.ReadInt("destX", destX) && destX != -1)
        destX = Bounded(destX);
    if (reader.ReadInt("destY", destY) && destY != -1)
        destY = Bounded(destY);
    // The base stays behind as the spot that flights leave from and return to, while x and y move
    // with the zone.
    x = baseX = Bounded(readX);
    y = baseY = Bounded(readY);
    // Has to come after the coordinates are read, because SetTrigger fills in only an axis the
    // element did not give.
    SetTrigger(newTrigger);
    // A zone lacking its id, sub-map or layer stops here, with parsed_ not set and no sub-map
    // loaded.
    if (!id || !mapFile || !layerText)
        return;
    parsed_ = true;

    // The sub-map's own pictures are found next to it first.
    std::string savedFolder = GetResourceSearchFolder();
    // The search folder is shared by all resource lookups, so the former one is put back as soon
    // as the sub-map is loaded.
    SetResourceSearchFolder(FolderOf(subMapFile));
    owner.Load(subMapFile, this, false);
    SetResourceSearchFolder(savedFolder);

    int hideDelay = VarDB::Instance()->GetDuration("ZoomZoneHideDelay", 0, kLongestSettingMs);
    // The delay is held at zero or above before the cast, since a negative value would turn into a
    // huge unsigned one.
    SetDelays(0, uint32_t(std::max(0, hideDelay)), 0);
    opening = false;
    closing = false;
    itemsVisible = false;
    // The zone starts closed. Items that were visible are marked here, so that the first opening
    // shows them again.
    HideItems(false);
}

ComplexNode::~ComplexNode() = default;

// True means the position is settled, either by the element's own coordinates or by a trigger.
// When the owner has no node of that name the result is false, and the old trigger and position
// stay.
bool ComplexNode::SetTrigger(const std::string& newTrigger)
{
    if (xGiven && yGiven)
        return true;
    if (newTrigger == trigger && trigger != kEmptyTrigger)
        return true;
    if (trigger != newTrigger && trigger != kEmptyTrigger)
        LogWarning("Game: Load map warning: Trigger changed from " + trigger + " to " + newTrigger);
    Node* node = owner_ ? owner_->GetNode(newTrigger) : nullptr;
    if (!node)
        return false;
    if (!xGiven)
        x = baseX = Bounded(TruncateToInt(node->GetPosX()));
    if (!yGiven)
        y = baseY = Bounded(TruncateToInt(node->GetPosY()));
    trigger = newTrigger;
    return true;
}

// Hiding marks the items it hides, and restoring shows only the marked ones, so an item that was
// already invisible stays so. Hiding twice in a row is harmless: the second pass finds the nodes
// invisible and leaves their marks alone.
void ComplexNode::HideItems(bool restore)
{
    for (auto& [nodeName, item] : items) {
        Node* node = item->node;
        if (!node)
            continue;
        if (restore) {
            if (item->deferredVisible) {
                node->SetVisible(true);
                item->deferredVisible = false;
            }
        } else if (node->visible && node->registered) {
            item->deferredVisible = true;
            node->SetVisible(false);
        }
    }
}

void ComplexNode::LayerCameraPosition(int& cameraX, int& cameraY) const
{
    // The board's centre is the fallback because it cancels out in StartPosition, leaving the zone
    // centred on its base.
    cameraX = kBoardCentreX;
    cameraY = kBoardCentreY;
    ENG_Camera2d* camera = registry_ ? ComplexNodeManager::LayerCamera(layer) : nullptr;
    if (camera) {
        cameraX = camera->x;
        cameraY = camera->y;
    }
}

void ComplexNode::StartPosition(int cameraX, int cameraY, int& startX, int& startY) const
{
    // Centres the zone on its base as seen by the layer camera: base 300, width 200 and a camera
    // at 512 give 200; with the camera at 600 the result is 112.
    startX = baseX - width / 2 - cameraX + kBoardCentreX;
    startY = baseY - height / 2 - cameraY + kBoardCentreY;
}

void ComplexNode::TargetPosition(int startX, int startY, int& targetX, int& targetY) const
{
    int candidateX = startX;
    int candidateY = startY;
    // A zone reaching into the right margin is pulled back: start 900 and width 400 give 1024 - 50
    // - 400 = 574.
    if (startX + width + kEdgeMargin >= kDesignWidth)
        candidateX = kDesignWidth - kEdgeMargin - width;
    if (startY + height + kEdgeMargin >= kDesignHeight)
        candidateY = kDesignHeight - kEdgeMargin - height;
    // A fixed destination names the zone's centre and is used without the edge margin. Otherwise
    // the left margin wins: a width of 1000 gives -26 above, which becomes 50 here.
    if (destX != -1)
        targetX = destX - width / 2;
    else
        targetX = candidateX > kEdgeMargin ? candidateX : kEdgeMargin;
    if (destY != -1)
        targetY = destY - height / 2;
    else
        targetY = candidateY > kEdgeMargin ? candidateY : kEdgeMargin;
}

uint32_t ComplexNode::FlightDuration(int fromX, int fromY, int toX, int toY)
{
    double dx = double(fromX) - toX;
    double dy = double(fromY) - toY;
    double ms = std::sqrt(dy * dy + dx * dx) / kFlightSpeed * 1000.0;
    // The time is capped at 3600000 ms before the conversion, so that a long distance cannot
    // overflow the unsigned result, and very short flights still last kMinimumFlightMs.
    return std::max(kMinimumFlightMs, uint32_t(std::min(ms, 3600000.0)));
}

void ComplexNode::EnableParticles(bool on)
{
    // The cast gives null for an item without a node as well, so such items are skipped.
    for (auto& [nodeName, item] : items)
        if (dynamic_cast<ParticleNode*>(item->node))
            item->node->SetEnabled(on);
}

void ComplexNode::OnShow()
{
    closing = false;
    SetVisible(true);
    // Particles stay off during the flight; OnMoveFinished switches them on again.
    EnableParticles(false);
    opening = true;

    int cameraX = 0, cameraY = 0;
    LayerCameraPosition(cameraX, cameraY);
    int startX = 0, startY = 0;
    StartPosition(cameraX, cameraY, startX, startY);
    // A move of zero duration puts the zone at its start first, wherever it was left, so that the
    // flight sets out from the base.
    MoveTo(startX, startY, 0, false);
    int targetX = 0, targetY = 0;
    TargetPosition(startX, startY, targetX, targetY);
    lastFlightMs_ = FlightDuration(startX, startY, targetX, targetY);
    ZoomTo(1.0f, 0.01f, lastFlightMs_, false);
    MoveTo(targetX, targetY, lastFlightMs_, false);
}

void ComplexNode::OnHide()
{
    // A zone that is not shown has nothing to close.
    if (closing || !isVisible)
        return;
    closing = true;
    opening = false;
    if (registry_) {
        std::string level = name;
        ComplexNodeManager* registry = registry_;
        // The call runs later, so it captures copies of the name and the registry pointer instead
        // of this zone, and tests the port only when it runs.
        registry_->Defer([registry, level] {
            if (registry->port.enterOrQuitLevel)
                registry->port.enterOrQuitLevel(level, false);
        });
    }
    int cameraX = 0, cameraY = 0;
    LayerCameraPosition(cameraX, cameraY);
    int startX = 0, startY = 0;
    StartPosition(cameraX, cameraY, startX, startY);
    // Measured from where the zone is now, so one closed halfway through its opening has a shorter
    // way back. The start is worked out afresh because the camera may have moved since.
    lastFlightMs_ = FlightDuration(x, y, startX, startY);
    ZoomTo(0.01f, 1.0f, lastFlightMs_, true);
    MoveTo(startX, startY, lastFlightMs_, false);
}

void ComplexNode::OnZoomFinished()
{
    // Only an opening reports the level as entered; for a closing zone OnHide has already queued
    // the quit.
    if (!closing && registry_) {
        std::string level = name;
        ComplexNodeManager* registry = registry_;
        registry_->Defer([registry, level] {
            if (registry->port.enterOrQuitLevel)
                registry->port.enterOrQuitLevel(level, true);
        });
    }
    closing = false;
    opening = false;
}

void ComplexNode::OnMoveFinished()
{
    if (!closing)
        EnableParticles(true);
}

void ComplexNode::OnVisibilityChanged(bool visible)
{
    itemsVisible = visible;
    HideItems(visible);
    if (visible)
        return;
    if (!pendingZone.empty()) {
        // The name is copied and cleared before the next zone opens, so the request is used up
        // just once.
        std::string next = pendingZone;
        pendingZone.clear();
        if (registry_)
            registry_->SetZoneOpen(next, true, kEmptyTrigger);
    }
    for (auto& [nodeName, item] : items) {
        if (registry_ && registry_->port.isItemChanged && registry_->port.isItemChanged(nodeName))
            break;
        Node* node = item->node;
        if (!node)
            continue;
        // The base is recorded after the node is back at its reference position, so that it
        // describes the restored place.
        node->SetPosition(float(item->referenceX), float(item->referenceY), item->z);
        item->RecordBase();
    }
}

void ComplexNode::OnGeometryChanged()
{
    for (auto& [nodeName, item] : items)
        item->Place(x, y);
    cameraOffsetX = -x;
    cameraOffsetY = -y;
}

void ComplexNode::Render()
{
    if (!isVisible || !onScreen)
        return;
    ENG_Render* render = ENG_Render::Current();
    CEngineLib* engine = CEngineLib::Peek();
    if (render && render->backEnd) {
        ENG_Camera2d fallback(kBoardCentreX, kBoardCentreY);
        ENG_Camera2d* camera
            = registry_ ? ComplexNodeManager::LayerCamera(layer) : nullptr;
        if (!camera)
            camera = &fallback;
        int windowWidth = engine && engine->window ? engine->window->width : kDesignWidth;
        int windowHeight = engine && engine->window ? engine->window->height : kDesignHeight;
        // The zooms are divisors below, so one that is zero, negative or NaN is replaced by 1.
        float cameraZoomX = camera->zoomX > 0.0f ? camera->zoomX : 1.0f;
        float cameraZoomY = camera->zoomY > 0.0f ? camera->zoomY : 1.0f;
        // The backdrop covers what the camera sees: a 1280 pixel window at zoom 1.25 with the
        // camera at 512 gives left 0 and width 1024.
        int left = TruncateToInt(camera->x - windowWidth / (2.0 * cameraZoomX));
        int top = TruncateToInt(camera->y - windowHeight / (2.0 * cameraZoomY));
        int backdropWidth = TruncateToInt(windowWidth / double(cameraZoomX));
        int backdropHeight = TruncateToInt(windowHeight / double(cameraZoomY));
        // The darkening follows the smaller zoom, so it grows and fades with the zone: 75 at half
        // size, 150 at full size.
        int alpha = TruncateToInt(150.0 * std::min(zoomX, zoomY));
        render->FillRectangle(0, 0, 0, left, top, left + backdropWidth, top + backdropHeight, alpha);
    }
    // Drawn after the backdrop, so that the zone lies on top of it.
    MoveZoom::Render();
}

void ComplexNode::AddNode(Node* node)
{
    if (!node)
        return;
    if (node->name.find("Background") != std::string::npos) {
        backgroundName = node->name;
        if (!node->hitMask)
            node->ReloadSurface();
    }
    if (const ENG_Surface* surface = node->GetSurface()) {
        // The zone's size is that of its largest surfaces, width and height taken separately; the
        // nodes' positions do not count.
        width = std::max(width, surface->Width());
        height = std::max(height, surface->Height());
    }
    auto item = std::make_unique<ComplexNodeItem>(node);
    // The base is taken before Place applies the zone's position to the node.
    item->RecordBase();
    item->Place(x, y);
    // A second node of the same name replaces the earlier item.
    items[node->name] = std::move(item);
}

ComplexNodeItem* ComplexNode::FindItem(const std::string& nodeName)
{
    auto found = items.find(nodeName);
    return found == items.end() ? nullptr : found->second.get();
}

Node* ComplexNode::FindNode(const std::string& nodeName)
{
    ComplexNodeItem* item = FindItem(nodeName);
    return item ? item->node : nullptr;
}

bool ComplexNode::RefreshNodeBase(Node* node)
{
    if (!node)
        return false;
    ComplexNodeItem* item = FindItem(node->name);
    if (!item)
        return false;
    item->RecordBase();
    return true;
}

bool ComplexNode::ContainsPoint(int px, int py)
{
    // All four edges count as inside, and this cheap test spares the look at the background for
    // points outside.
    if (px < x || py < y || px > x + width || py > y + height)
        return false;
    if (backgroundName.empty())
        return true;
    Node* background = FindNode(backgroundName);
    // With a background named, the point must hit that node too, so its shape can narrow the
    // rectangle.
    return background && background->ContainsPoint(float(px), float(py));
}
