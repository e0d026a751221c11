#pragma once

#include "scene/ResourceMap.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

class CEngineLib;
struct ENG_Camera2d;
class ENG_Entity2d;
class ImageNode;
class LMap;
class Node;
class NodeZone;

// What a map needs of quest logic, which installs it at start-up; an empty
// entry is skipped.
struct LMapPort {
    // Aligns a freshly registered node with the quest item of its name.
    std::function<void(LMap& map, Node& node)> syncNodeWithItem;
};

// The nodes of one map file in 18 layers, each kept sorted by z with a
// stable sort (equal z: file order, then order of addition; the later node
// is drawn on top). Finds nodes by name for the whole program, accepts
// nodes added at run time and registers its nodes with the entity manager
// while active.
//
// Ownership: the map owns the nodes it loaded or was given, and deletes
// them in Clear, Detach, RemoveNode and its destructor. Nodes borrowed from
// another map (the preloader's cache, BorrowNodes) stay owned by that map:
// this one only lets go of them.
//
// Map file: root "map" ("game_mode": leading integer) with a "nodes"
// section whose child elements are the nodes, by element name (see
// NodeKinds.h; "zoomnode" elements are zoom zones). A node whose layer is
// not 0..17, or whose element is no node kind, is refused with a warning.
class LMap : public ResourceMap {
public:
    static constexpr int kLayerCount = 18;

    LMap();
    ~LMap() override;
    LMap(const LMap&) = delete;
    LMap& operator=(const LMap&) = delete;

    // Loads a map file. Without a zone the map is cleared first and
    // remembers the file; with one the nodes join this map and the zone,
    // taking the zone's layer. activate (without a zone) registers the
    // nodes at once. Failures are warnings and give false.
    bool Load(const std::string& fileName, NodeZone* zone = nullptr, bool activate = false);
    // The same from a parsed document (fileName only names it).
    bool LoadDocument(const tinyxml2::XMLDocument& document, const std::string& fileName, NodeZone* zone,
        bool activate);
    // Forgets the map's zoom zones and deletes its nodes (borrowed ones are
    // let go); the camera nodes stay.
    void Clear();

    // "__CamLayers": the root camera node; a name containing "__CamLayer":
    // the camera node of the index written after the name's first ten
    // characters; otherwise the first node of that name, layers 0 to 17 in
    // stored order. Null when none.
    Node* GetNode(const std::string& nodeName) const;
    // The nodes whose names contain one of the words of the list (split at
    // ",", ";" and " "; empty words are skipped), layers 0 to 17 in stored
    // order, a node once per word it contains. An empty text gives every
    // node.
    void GetNodes(const std::string& names, std::vector<Node*>& out) const;
    std::vector<Node*> GetNodes(const std::string& names) const;
    Node* GetNodeByEntity(const ENG_Entity2d* entity) const;

    // Takes ownership of a node made elsewhere and makes it live: its X and
    // Y angles are reset, its vertical scale follows the horizontal one, it
    // is registered on its layer and started when visible. A node whose
    // layer is not 0..17 is kept (and deleted with the map) but not drawn.
    void AddNode(Node* node);
    // A new picture node, registered and started; null (nothing added) when
    // the picture cannot be loaded or the layer is not 0..17.
    ImageNode* AddImageNode(const std::string& imageFile, int x, int y, int z, int layer);
    // Takes the node out of the first layer holding it and deletes it (a
    // borrowed node is unregistered and let go). A node no layer holds is
    // left alone.
    void RemoveNode(Node* node);

    // Registers (and starts the visible) or unregisters (and stops) every
    // node of the layers.
    void SetActive(bool on);
    bool IsActive() const { return active_; }
    // Switches the board's map to a level: deactivates and detaches the
    // previous level, takes the level's nodes (from the map preloader's
    // cache while levels come from it, see TakeLevelsFromPreloader, else
    // loads the file), adds the service particles, activates and shows the
    // start emitters.
    bool LoadLevel(const std::string& mapFile, const std::string& levelFolder, int levelGameMode);
    // Empties the layers: borrowed nodes are let go, the map's own nodes
    // (the added ones included) deleted; the start emitters are forgotten.
    void Detach();
    // Appends the layer nodes of another map (the preloader's cache) as
    // borrowed nodes, with its start emitters, game mode and file name.
    void BorrowNodes(const LMap& source);
    void SortLayers();
    // SetEnabled(false) on every node of layer 1.
    void DisableLayerOneNodes();

    // Camera nodes: index -1 the root ("__CamLayers"), else "__CamLayer" +
    // index; a second node of one index is refused with a warning. Nothing
    // without a camera.
    void CreateCameraNode(ENG_Camera2d* camera, int index);
    const std::string& GetCameraLayerName(int index);
    // The particle nodes of the service particles file: "nodes" always,
    // "nodes_HO" in game modes 1 and 2; nothing when the map's game mode
    // is -1.
    void LoadServiceParticles(int levelGameMode);
    void SyncNodeWithItem(Node* node);

    static bool NodeZLess(const Node* a, const Node* b);
    static LMapPort& Port();
    // While on (the game's board is set up), LoadLevel fills the map from
    // the map preloader's cache (MapPreloader::TakeMap, which loads the file
    // when it is not cached); off, or without a preloader, the map loads the
    // file itself.
    static void TakeLevelsFromPreloader(bool on);

    const std::vector<Node*>& GetLayer(int index) const;
    // Every node of layers 0 to 17 in stored order.
    std::vector<Node*> AllNodes() const;
    const std::set<Node*>& GetAddedNodes() const { return added_; }
    const std::map<Node*, int>& GetStartEmitters() const { return startEmitters_; }
    bool IsBorrowed(const Node* node) const;
    int GetGameMode() const { return gameMode_; }
    const std::string& GetFileName() const { return fileName_; }
    // Names the file the map stands for before it is loaded (a document's
    // page maps are made empty; the viewer loads each by this name).
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }

    CEngineLib* engine = nullptr;

private:
    // Builds one element's node (null for a zone or a refused element).
    Node* BuildNode(const tinyxml2::XMLElement& element, NodeZone* zone);
    // Deletes an owned node, lets go of a borrowed one.
    void Release(Node* node);
    void ReadServiceSection(const tinyxml2::XMLElement& section);

    std::array<std::vector<Node*>, kLayerCount> layers_;
    std::set<Node*> added_;
    std::set<Node*> borrowed_;
    int gameMode_ = 0;
    std::map<Node*, int> startEmitters_;
    std::unique_ptr<Node> rootCamera_;
    std::map<int, std::unique_ptr<Node>> cameras_;
    std::string cameraName_;
    std::string fileName_;
    bool active_ = false;
};
