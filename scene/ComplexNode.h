#pragma once

#include "scene/ComplexNodeItem.h"
#include "scene/Node.h"
#include "scene/MoveZoom.h"
#include "scene/ShowHideDelay.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

class ComplexNodeManager;
class LMap;

// A zoom zone: a close-up view inside a scene. A "zoomnode" element of a
// scene map names a sub-map whose nodes are loaded into the same map on the
// zone's own layer:
//   <zoomnode item_id="ChestZone" trigger="Chest" file_map="resources/maps/chest.xml"
//             layer="5" x=".." y=".." destX=".." destY=".."/>
// ("item_id", "file_map" and "layer" required; the others optional). The
// zone's name is also the id of its level. Opened, the zone flies and grows
// from its place in the scene (the trigger node's position unless both "x"
// and "y" are given) over a darkened backdrop, its nodes show and its
// level's enter tasks run once the zoom has ended; closed, it shrinks back,
// leaves its level and its nodes hide again, remembering which were shown.
//
// The zone's rectangle (MoveZoom) has the size of its largest picture; its
// nodes sit at their base positions (their places in the sub-map) plus the
// rectangle's corner. The zone owns its items, not the nodes: they belong
// to the map. The zone registry (ComplexNodeManager) owns the zones.
class ComplexNode : public ShowHideDelay, public MoveZoom, public NodeZone {
public:
    static constexpr const char* kEmptyTrigger = "empty trigger";
    // Pixels per second of the open and close flights, and their shortest
    // duration in milliseconds.
    static constexpr double kFlightSpeed = 800.0;
    static constexpr uint32_t kMinimumFlightMs = 500;

    // Reads the element and, when "item_id", "file_map" and "layer" are
    // present, loads the sub-map into the owner with this zone as receiver
    // and hides the zone's nodes. The registry may be null (a zone made
    // outside it).
    ComplexNode(const tinyxml2::XMLElement& element, LMap& owner, ComplexNodeManager* registry);
    ~ComplexNode() override;
    ComplexNode(const ComplexNode&) = delete;
    ComplexNode& operator=(const ComplexNode&) = delete;

    // Whether the required attributes were present.
    bool IsParsed() const { return parsed_; }

    // Re-centres the zone on a node of the owner map (unless both "x" and
    // "y" were given). False, keeping everything, when the node is absent.
    bool SetTrigger(const std::string& newTrigger);
    // Without restore: every shown, registered node of the zone is hidden
    // and remembered. With it: the remembered ones are shown again.
    void HideItems(bool restore);

    // Where the flight starts with the layer camera at (cameraX, cameraY):
    // the base position as the zone's centre, in the camera's terms.
    void StartPosition(int cameraX, int cameraY, int& startX, int& startY) const;
    // Where an opening flight from (startX, startY) ends: kept 50 pixels off
    // the board's edges, or centred on "destX"/"destY" when given.
    void TargetPosition(int startX, int startY, int& targetX, int& targetY) const;
    // The flight's duration between two corners at 800 pixels per second,
    // at least 500 ms.
    static uint32_t FlightDuration(int fromX, int fromY, int toX, int toY);

    // ShowHideDelay.
    void OnShow() override;
    void OnHide() override;

    // MoveZoom.
    int GetLayer() const override { return layer; }
    // The backdrop, then the zone's layer in its rectangle (only while
    // shown and on screen).
    void Render() override;
    void OnMoveFinished() override;
    void OnZoomFinished() override;
    void OnGeometryChanged() override;
    void OnVisibilityChanged(bool visible) override;

    // NodeZone: the sub-map's nodes take the zone's layer and become items.
    int ZoneLayer() const override { return layer; }
    void AddNode(Node* node) override;

    ComplexNodeItem* FindItem(const std::string& nodeName);
    Node* FindNode(const std::string& nodeName);
    // Re-records the base of the node's item; false when the zone has none.
    bool RefreshNodeBase(Node* node);
    // Whether the board point lies in the zone's rectangle (edges
    // included) and on its background picture. A zone without a background
    // node is judged by its rectangle alone.
    bool ContainsPoint(int px, int py);
    const LMap* Owner() const { return owner_; }
    // The duration of the last flight started, in milliseconds.
    uint32_t LastFlightMs() const { return lastFlightMs_; }

    std::map<std::string, std::unique_ptr<ComplexNodeItem>> items;
    std::string name;
    std::string trigger = kEmptyTrigger;
    std::string subMapFile;
    std::string backgroundName;
    // A zone to open once this one has finished closing.
    std::string pendingZone;
    int layer = 0;
    bool itemsVisible = false;
    int baseX = 0;
    int baseY = 0;
    bool opening = false;
    bool closing = false;
    bool xGiven = false;
    bool yGiven = false;
    int destX = -1;
    int destY = -1;

private:
    // The layer camera's position, (512, 384) without one.
    void LayerCameraPosition(int& cameraX, int& cameraY) const;
    void EnableParticles(bool on);

    LMap* owner_ = nullptr;
    ComplexNodeManager* registry_ = nullptr;
    bool parsed_ = false;
    uint32_t lastFlightMs_ = 0;
};
