/*
 * Keeps zoom zones by name and lets one of them be open at a time for the shown map. Zones come in
 * through LoadMapZone, LoadZone and Register, and go through ForgetMapZones and RemoveMapZones;
 * zones_, namesByFile_ and fileOfZone_ have to change together. The board's queries walk zones_ in
 * name order and pass over zones that IsShown rejects for the file read once by ShownFile. Guard
 * counts nested operations in depth_, and Defer uses that count to choose between running a call
 * now and queuing it for the outermost Guard.
 */
#include "scene/ComplexNodeManager.h"

#include "app/SystemDebug.h"
#include "scene/ComplexNode.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <tinyxml2.h>

// Holds the registry's lock; the outermost one runs the deferred calls
// once it has let the lock go.
class ComplexNodeManager::Guard {
public:
    // lock_ is taken in the initializer list, so depth_ is raised only once the lock is held.
    explicit Guard(ComplexNodeManager& manager) : manager_(manager), lock_(manager.mutex_) { ++manager_.depth_; }
    ~Guard()
    {
        if (--manager_.depth_ != 0)
            return;
        // The queue is moved to a local while still locked, because a call may enter the registry
        // again and queue more. Those new calls are run by their own outermost Guard. A nested
        // Guard returned above and merely gives back its level of the recursive lock.
        std::vector<std::function<void()>> calls;
        calls.swap(manager_.deferred_);
        lock_.unlock();
        for (auto& call : calls)
            call();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    ComplexNodeManager& manager_;
    std::unique_lock<std::recursive_mutex> lock_;
};

ENG_Camera2d* ComplexNodeManager::LayerCamera(int layer)
{
    GameBoard* board = GameBoard::Peek();
    return board ? board->view.GetLayerCamera(layer) : nullptr;
}

ComplexNodeManager::ComplexNodeManager() = default;

// Defined here, where ComplexNode is a complete type, because deleting the zones held by
// unique_ptr needs it; the header only declares the class.
ComplexNodeManager::~ComplexNodeManager() = default;

namespace {

// Read by the map preloader's worker as it loads and deletes maps.
std::atomic<bool> g_mapZones { false };

} // namespace

void ComplexNodeManager::EnableMapZones() { g_mapZones = true; }

void ComplexNodeManager::DisableMapZones() { g_mapZones = false; }

bool ComplexNodeManager::LoadMapZone(const tinyxml2::XMLElement& element, LMap& map)
{
    if (!g_mapZones)
        return false;
    if (ComplexNodeManager* zones = Peek())
        zones->LoadZone(element, map);
    // True means the element was a zone's business, not that a zone was made: it is also the
    // answer when LoadZone refuses or no registry exists.
    return true;
}

void ComplexNodeManager::ForgetMapZones(const std::string& mapFile, const LMap& map)
{
    if (!g_mapZones)
        return;
    if (ComplexNodeManager* zones = Peek())
        zones->RemoveMapZones(mapFile, &map);
}

bool ComplexNodeManager::LoadZone(const tinyxml2::XMLElement& element, LMap& map)
{
    const char* id = element.Attribute("item_id");
    // Only a filled id can be looked up this early; a zone that ends up without a name is refused
    // in Register.
    if (id && *id) {
        Guard guard(*this);
        if (zones_.count(id)) {
            // Refused before its sub-map is loaded: the map keeps nothing.
            LogWarning(std::string("Game: Load map error: Duplicate zoom zone: ") + id + " in " + map.GetFileName());
            return false;
        }
    }
    // Built without the lock: loading the sub-map may take long (on the
    // preloader's worker).
    auto zone = std::make_unique<ComplexNode>(element, map, this);
    // Register tests the name again, since another thread may have taken it while the sub-map was
    // loading without the lock.
    return Register(std::move(zone), map.GetFileName());
}

bool ComplexNodeManager::Register(std::unique_ptr<ComplexNode> zone, const std::string& mapFile)
{
    if (!zone)
        return false;
    Guard guard(*this);
    if (zone->name.empty() || zones_.count(zone->name)) {
        LogWarning("Game: Load map error: "
            + std::string(zone->name.empty() ? "Zoom zone without a name" : "Duplicate zoom zone: " + zone->name)
            + " in " + mapFile);
        // Its nodes leave the map with it.
        LMap* owner = const_cast<LMap*>(zone->Owner());
        // The node pointers are copied out because the items holding them die with the zone. The
        // zone goes first, so no item is left pointing at a node already removed from the map.
        std::vector<Node*> nodes;
        for (auto& [nodeName, item] : zone->items)
            if (item->node)
                nodes.push_back(item->node);
        zone.reset();
        if (owner)
            for (Node* node : nodes)
                owner->RemoveNode(node);
        return false;
    }
    ComplexNode* raw = zone.get();
    // A zone built after the last SetZoom has not received the board's zoom yet, so it is brought
    // in line here.
    if (raw->scaleX != zoomX || raw->scaleY != zoomY) {
        raw->scaleX = zoomX;
        raw->scaleY = zoomY;
        raw->UpdateGeometry();
    }
    namesByFile_[mapFile].insert(raw->name);
    fileOfZone_[raw] = mapFile;
    // Only queued, as this may be running on the preloader's worker; the next Update hands the
    // names on.
    if (raw->IsParsed())
        levelsToActivate_.push_back(raw->name);
    zones_[raw->name] = std::move(zone);
    return true;
}

void ComplexNodeManager::RemoveMapZones(const std::string& mapFile, const LMap* owner)
{
    Guard guard(*this);
    auto names = namesByFile_.find(mapFile);
    if (names == namesByFile_.end())
        return;
    for (auto name = names->second.begin(); name != names->second.end();) {
        auto found = zones_.find(*name);
        // Two maps may have been loaded from the same file. A zone built by the other one stays,
        // and so does its name in the set, so the file's entry survives until that map goes as
        // well.
        if (found != zones_.end() && owner && found->second->Owner() != owner) {
            ++name;
            continue;
        }
        if (found != zones_.end()) {
            // Erased first, because the key is the zone's address and has to be read from the
            // entry that the next line destroys.
            fileOfZone_.erase(found->second.get());
            zones_.erase(found);
        }
        name = names->second.erase(name);
    }
    if (names->second.empty())
        namesByFile_.erase(names);
}

std::optional<std::string> ComplexNodeManager::ShownFile() const
{
    const LMap* shown = ShownMap();
    // No map gives nullopt, which lets every zone take part; a map whose file name is empty still
    // filters by that empty name.
    if (!shown)
        return std::nullopt;
    return shown->GetFileName();
}

bool ComplexNodeManager::IsShown(const ComplexNode& zone, const std::optional<std::string>& shownFile) const
{
    if (!shownFile)
        return true;
    auto found = fileOfZone_.find(&zone);
    return found != fileOfZone_.end() && found->second == *shownFile;
}

void ComplexNodeManager::ActivatePendingLevels()
{
    std::vector<std::string> levels;
    // The list is emptied even when the port has no activateLevel entry, so those names are
    // dropped rather than kept for a later frame.
    levels.swap(levelsToActivate_);
    if (!port.activateLevel)
        return;
    for (const std::string& level : levels)
        Defer([this, level] {
            // Tested again because the call runs later, when the entry may have been replaced.
            if (port.activateLevel)
                port.activateLevel(level);
        });
}

void ComplexNodeManager::Defer(std::function<void()> call)
{
    {
        // A plain lock rather than a Guard, which would raise depth_ itself. Inside an operation
        // of the same thread the recursive lock is granted at once and depth_ is above 0, so the
        // call is queued. Another thread waits here until the operation ends, then finds 0 and
        // runs its call after this block has released the lock.
        std::lock_guard lock(mutex_);
        if (depth_ > 0) {
            deferred_.push_back(std::move(call));
            return;
        }
    }
    call();
}

void ComplexNodeManager::Update()
{
    Guard guard(*this);
    ActivatePendingLevels();
    // By name: a zone's handlers may open another zone, never add or
    // remove one (map changes wait for the lock).
    for (auto& [name, zone] : zones_) {
        zone->MoveZoom::Update();
        zone->UpdateDelays();
    }
}

bool ComplexNodeManager::SetZoneOpen(const std::string& name, bool open, const std::string& trigger)
{
    Guard guard(*this);
    auto found = zones_.find(name);
    if (found == zones_.end())
        return false;
    ComplexNode& zone = *found->second;
    if (!open) {
        // False leaves the hide delay in force, unlike the forced closings below that pass true.
        zone.RequestHide(false);
        return true;
    }
    std::optional<std::string> shownFile = ShownFile();
    for (auto& [otherName, other] : zones_) {
        if (!other->itemsVisible || !IsShown(*other, shownFile))
            continue;
        if (other.get() == &zone && !zone.closing)
            return true; // already open
        // With A open and B asked for, A gets pendingZone "B" and starts closing, and B is opened
        // when that ends. A zone asked for while it is itself closing gets its own name here, and
        // so opens again afterwards.
        other->pendingZone = name;
        other->RequestHide(true);
        return true;
    }
    if (trigger != ComplexNode::kEmptyTrigger)
        zone.SetTrigger(trigger);
    zone.RequestShow(false);
    return true;
}

void ComplexNodeManager::CloseAll(bool quitting)
{
    Guard guard(*this);
    for (auto& [name, zone] : zones_) {
        zone->itemsVisible = false;
        zone->HideItems(false);
        if (quitting) {
            // Copied, since the call runs after the lock is released, when the zone and its key in
            // zones_ may be gone.
            std::string level = name;
            Defer([this, level] {
                if (port.quitLevel)
                    port.quitLevel(level);
            });
        }
    }
}

std::string ComplexNodeManager::GetOpenZoneName()
{
    Guard guard(*this);
    std::optional<std::string> shownFile = ShownFile();
    for (auto& [name, zone] : zones_)
        if (zone->isActive && IsShown(*zone, shownFile))
            return name;
    return std::string();
}

bool ComplexNodeManager::SetNodeVisible(const std::string& nodeName, bool visible)
{
    Guard guard(*this);
    std::optional<std::string> shownFile = ShownFile();
    for (auto& [name, zone] : zones_) {
        if (!IsShown(*zone, shownFile))
            continue;
        ComplexNodeItem* item = zone->FindItem(nodeName);
        if (!item || !item->node)
            continue;
        if (zone->itemsVisible) {
            item->node->SetVisible(visible);
        } else {
            // Hidden even when the wish is to show it: the node must not appear in the scene
            // outside its zone, so the wish waits in deferredVisible.
            item->node->SetVisible(false);
            item->deferredVisible = visible;
        }
        return true;
    }
    return false;
}

ComplexNodeItem* ComplexNodeManager::FindNodeItem(const std::string& nodeName)
{
    Guard guard(*this);
    std::optional<std::string> shownFile = ShownFile();
    for (auto& [name, zone] : zones_)
        if (IsShown(*zone, shownFile))
            if (ComplexNodeItem* item = zone->FindItem(nodeName))
                return item;
    return nullptr;
}

bool ComplexNodeManager::RefreshNodeBase(Node* node)
{
    Guard guard(*this);
    std::optional<std::string> shownFile = ShownFile();
    for (auto& [name, zone] : zones_)
        if (IsShown(*zone, shownFile) && zone->RefreshNodeBase(node))
            return true;
    return false;
}

bool ComplexNodeManager::IsZoneLayer(int layer, bool render)
{
    Guard guard(*this);
    std::optional<std::string> shownFile = ShownFile();
    bool any = false;
    for (auto& [name, zone] : zones_) {
        if (zone->layer != layer || !IsShown(*zone, shownFile))
            continue;
        // Drawing stops at the first open zone. A layer 5 holding only closed zones draws nothing
        // yet still answers true, so the caller knows the layer belongs to zones.
        if (render && zone->itemsVisible) {
            zone->Render();
            return true;
        }
        any = true;
    }
    return any;
}

bool ComplexNodeManager::IsAnyZoneMoving()
{
    Guard guard(*this);
    std::optional<std::string> shownFile = ShownFile();
    for (auto& [name, zone] : zones_)
        if ((zone->opening || zone->closing) && IsShown(*zone, shownFile))
            return true;
    return false;
}

ComplexNode* ComplexNodeManager::OpenZoneOnLayer(int layer)
{
    // Takes no lock itself: callers hold a Guard, and must keep it for as long as they use the
    // returned zone.
    std::optional<std::string> shownFile = ShownFile();
    for (auto& [name, zone] : zones_)
        if (zone->layer == layer && zone->itemsVisible && IsShown(*zone, shownFile))
            return zone.get();
    return nullptr;
}

bool ComplexNodeManager::IsOpenZoneOnLayer(int layer)
{
    Guard guard(*this);
    return OpenZoneOnLayer(layer) != nullptr;
}

bool ComplexNodeManager::IsOutsideOpenZone(int layer, int x, int y)
{
    Guard guard(*this);
    ComplexNode* zone = OpenZoneOnLayer(layer);
    return zone && !zone->ContainsPoint(x, y);
}

void ComplexNodeManager::CloseOpenZoneOnLayer(int layer)
{
    Guard guard(*this);
    if (ComplexNode* zone = OpenZoneOnLayer(layer))
        zone->RequestHide(true);
}

void ComplexNodeManager::SetZoom(float x, float y)
{
    Guard guard(*this);
    for (auto& [name, zone] : zones_) {
        if (zone->scaleX == x && zone->scaleY == y)
            continue;
        zone->scaleX = x;
        zone->scaleY = y;
        zone->UpdateGeometry();
    }
    // Kept for Register, which gives the same zoom to zones that arrive later.
    zoomX = x;
    zoomY = y;
}

ComplexNode* ComplexNodeManager::FindZone(const std::string& name)
{
    Guard guard(*this);
    auto found = zones_.find(name);
    // The pointer outlives the lock, so it must not be kept across a removal of the zone's map.
    return found == zones_.end() ? nullptr : found->second.get();
}

std::vector<std::string> ComplexNodeManager::ZoneNames()
{
    Guard guard(*this);
    // A copy in name order, which the caller can walk without the lock; a name in it may be
    // unregistered by then.
    std::vector<std::string> names;
    for (const auto& [name, zone] : zones_)
        names.push_back(name);
    return names;
}
