#pragma once

#include "app/SingletonTemplate.h"

#include <atomic>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class ComplexNode;
class ComplexNodeItem;
class LMap;
class Node;
struct ENG_Camera2d;

// What the zones need of quest logic: the game installs it when it sets the
// board up (GameBoardFrame::Init); tests replace single entries. An empty
// entry is skipped.
struct ComplexNodePort {
    // Entering a zone's level runs its "enterLevel" task; leaving stops its
    // counters.
    std::function<void(const std::string& levelId, bool enter)> enterOrQuitLevel;
    // Quitting at shutdown: the level's counters stop and its "quitLevel"
    // task runs.
    std::function<void(const std::string& levelId)> quitLevel;
    // Whether the quest item of that name is marked changed.
    std::function<bool(const std::string& itemId)> isItemChanged;
    // Marks a level active.
    std::function<void(const std::string& levelId)> activateLevel;
};

// The zoom zones of the loaded maps by name, stepped every frame and
// consulted by the board's hit test and render.
//
// While map zones are on (EnableMapZones), zones come from "zoomnode"
// elements when a map loads (LoadMapZone) and go when that map is cleared
// (ForgetMapZones). Names are unique: an empty or already
// registered name is refused with a warning, and the refused zone's nodes
// leave the map again. The queries of the board (layers, hit tests, the
// open zone) concern only the zones of the file of the map the board shows
// (ShownMap, scene/GameBoard.h), so zones of maps cached for later levels
// hide nothing of the current one; without a board's map every zone takes
// part.
//
// Threads: the map preloader's worker loads and deletes cached maps, and
// with them registers and removes zones. Every operation therefore holds
// the registry's lock (recursive: the zones' handlers call back into the
// registry). What a zone asks of quest logic while the lock is held runs
// once the outermost operation has released it, so quest tasks never run
// in the middle of a walk over the zones and never hold the lock while a
// level change waits for the worker. Zones register their levels as active
// on the main thread, at the next Update.
class ComplexNodeManager : public PublishedInstance<ComplexNodeManager> {
public:
    ComplexNodeManager();
    ~ComplexNodeManager();
    ComplexNodeManager(const ComplexNodeManager&) = delete;
    ComplexNodeManager& operator=(const ComplexNodeManager&) = delete;

    // Creates the registry (on the calling thread: call it on the main
    // thread) and has maps build and forget zones in it, until
    // DisableMapZones.
    static void EnableMapZones();
    static void DisableMapZones();
    // What a map asks: builds the zone of a "zoomnode" element of the map
    // (false while map zones are off: the element is not used), and
    // forgets the zones the map built under its file name.
    static bool LoadMapZone(const tinyxml2::XMLElement& element, LMap& map);
    static void ForgetMapZones(const std::string& mapFile, const LMap& map);
    // The board's camera of a layer; null when there is no board or no
    // such camera.
    static ENG_Camera2d* LayerCamera(int layer);

    // Builds the zone of a "zoomnode" element of the map and registers it
    // under the map's file name; false (nothing kept) when refused.
    bool LoadZone(const tinyxml2::XMLElement& element, LMap& map);
    // Takes the zone; false (the zone deleted) for an empty or taken name.
    bool Register(std::unique_ptr<ComplexNode> zone, const std::string& mapFile);
    // Deletes the zones registered under the file (only those built by that
    // map when one is given); their nodes stay with the map.
    void RemoveMapZones(const std::string& mapFile, const LMap* owner = nullptr);

    // Steps every zone's move, zoom and delays.
    void Update();
    // Opens (open) or closes a zone. Opening while another zone is open
    // closes that one at once and opens this one when it has closed; a
    // trigger other than "empty trigger" re-centres the zone first. False
    // for an unknown name.
    bool SetZoneOpen(const std::string& name, bool open, const std::string& trigger);
    // Every zone: items hidden and remembered, not open; with quitting, the
    // zones' levels are quit too. Running flights are left to end.
    void CloseAll(bool quitting);
    // The first zone (by name) that is shown, from the start of its opening
    // to the end of its closing; empty when none.
    std::string GetOpenZoneName();
    // A node of a zone: shown or hidden at once while the zone is open,
    // else hidden and the wish kept for its opening. False when no zone
    // holds the node.
    bool SetNodeVisible(const std::string& nodeName, bool visible);
    ComplexNodeItem* FindNodeItem(const std::string& nodeName);
    bool RefreshNodeBase(Node* node);

    // Whether a zone lives on the layer; with render, the layer's open zone
    // draws itself (and the answer is true).
    bool IsZoneLayer(int layer, bool render);
    // A zone is opening or closing.
    bool IsAnyZoneMoving();
    bool IsOpenZoneOnLayer(int layer);
    // True when an open zone lives on the layer and the board point is not
    // on it; false when none is open there.
    bool IsOutsideOpenZone(int layer, int x, int y);
    // The layer's open zone closes at once, without its hide delay.
    void CloseOpenZoneOnLayer(int layer);
    // The board's zoom, given to every zone.
    void SetZoom(float x, float y);

    // Null when unknown.
    ComplexNode* FindZone(const std::string& name);
    std::vector<std::string> ZoneNames();

    // Runs the call once no registry operation holds the lock (at once when
    // none does).
    void Defer(std::function<void()> call);

    ComplexNodePort port;
    float zoomX = 1.0f;
    float zoomY = 1.0f;

private:
    class Guard;
    // Whether the zone belongs to the shown map (file given by the caller).
    bool IsShown(const ComplexNode& zone, const std::optional<std::string>& shownFile) const;
    std::optional<std::string> ShownFile() const;
    // The first open zone of the shown map on the layer.
    ComplexNode* OpenZoneOnLayer(int layer);
    void ActivatePendingLevels();

    std::recursive_mutex mutex_;
    int depth_ = 0;
    std::vector<std::function<void()>> deferred_;
    std::map<std::string, std::unique_ptr<ComplexNode>> zones_;
    std::map<std::string, std::set<std::string>> namesByFile_;
    std::map<const ComplexNode*, std::string> fileOfZone_;
    std::vector<std::string> levelsToActivate_;
};
