/*
 * Holds a scene's nodes in layers sorted by z, and builds them from map files. LoadLevel is the
 * main path: it stops and empties the old map, loads or takes over the new one, adds the service
 * particles, sorts, activates, then shows the start emitters. Nodes in the layers are owned unless
 * listed as borrowed, and Release makes that distinction. Added nodes are also tracked in a set,
 * so one that no layer accepted is still released. Zone maps load through LoadDocument too, with
 * guards against loops and excessive depth.
 */
#include "scene/LMap.h"

#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/ImageManager.h"
#include "engine/MP_Manager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameModes.h"
#include "scene/ImageNode.h"
#include "scene/MapPreloader.h"
#include "scene/MapAttributes.h"
#include "scene/MapPictures.h"
#include "scene/Node.h"
#include "scene/NodeKinds.h"

#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kLoadError = "Game: Load map error: ";
constexpr const char* kCameraRoot = "__CamLayers";
constexpr const char* kCameraPrefix = "__CamLayer";
// The length of kCameraPrefix; GetNode reads the camera number from this offset, so the two must
// change together.
constexpr size_t kCameraPrefixLength = 10;

const std::vector<Node*> kNoNodes;

// Splits at every ",", ";" and " ", leaving out the empty words.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ',' || c == ';' || c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

void WarnInvalidLayer(int layer, const std::string& subject)
{
    LogWarning(std::string(kLoadError) + "Invalid layer " + std::to_string(layer) + " for " + subject);
}

// A node of the kind built from the element; null, after a warning, for an
// unknown kind or a layer outside 0..17.
Node* BuildKnownNode(const char* kind, const tinyxml2::XMLElement& element, NodeZone* zone)
{
    NodeBuilder build = FindNodeBuilder(kind);
    if (!build) {
        LogWarning(std::string(kLoadError) + "Unknown node kind: " + kind);
        return nullptr;
    }
    Node* node = build(element, zone);
    // The layer is known only once the node has read its attributes, so a bad one is found after
    // building. The callers index layers_ with it unchecked and rely on this test.
    if (!Node::IsValidLayer(node->layer)) {
        WarnInvalidLayer(node->layer, "node = " + node->name);
        delete node;
        return nullptr;
    }
    return node;
}

// Read where a level's map is taken (main thread) and set where the game's
// board is set up and shut down.
std::atomic<bool> g_levelsFromPreloader { false };

} // namespace

void LMap::TakeLevelsFromPreloader(bool on) { g_levelsFromPreloader = on; }

// One set of callbacks shared by all maps.
LMapPort& LMap::Port()
{
    static LMapPort port;
    return port;
}

LMap::LMap() : engine(CEngineLib::Peek()) {}

LMap::~LMap() { Clear(); }

// A strict comparison: nodes of equal z are not less than each other, so the stable sort leaves
// them in their existing order.
bool LMap::NodeZLess(const Node* a, const Node* b) { return const_cast<Node*>(a)->GetZ() < const_cast<Node*>(b)->GetZ(); }

bool LMap::Load(const std::string& fileName, NodeZone* zone, bool activate)
{
    LogLine("Game: Loading map file: " + fileName);
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, fileName)) {
        LogWarning(std::string(kLoadError) + "Can't open file " + fileName);
        WarnXmlLoadFailure(document, fileName, true);
        return false;
    }
    return LoadDocument(document, fileName, zone, activate);
}

namespace {

// The map files this thread is loading, outermost first: a zoom zone whose
// sub-map is a map already being loaded (the scene itself, or a zone's map
// that leads back) would load it again without end. Files are told apart
// by what the file system says they are (device and inode), so that another
// name of the same file is the same map.
thread_local std::vector<std::string> t_mapsLoading;

// The decoded pictures one map may ask for: many times a level of the game
// (a few screens of pictures), far below what would take the machine's
// memory.
constexpr uint64_t kMapPictureBudget = 256ull << 20;

// Marks a map as being loaded for as long as it lives.
class MapLoading {
public:
    // Constructor and destructor keep the list in step with the nesting of loads, on early returns
    // as well.
    explicit MapLoading(std::string identity) { t_mapsLoading.push_back(std::move(identity)); }
    ~MapLoading() { t_mapsLoading.pop_back(); }
    MapLoading(const MapLoading&) = delete;
    MapLoading& operator=(const MapLoading&) = delete;
};

} // namespace

bool LMap::LoadDocument(const tinyxml2::XMLDocument& document, const std::string& fileName, NodeZone* zone,
    bool activate)
{
    // The checks come before Clear, so a refused map leaves the present nodes untouched.
    std::string identity = FileIdentity(fileName);
    if (std::find(t_mapsLoading.begin(), t_mapsLoading.end(), identity) != t_mapsLoading.end()) {
        LogWarning(std::string(kLoadError) + "the map " + fileName
            + " is already being loaded (a zoom zone leads back to it); not loaded again");
        return false;
    }
    // The scene's own map is the first entry, so the size equals the depth of the zone about to
    // load. Were the limit 3, a zone at depth 3 would pass (3 > 3 is false) and one at depth 4
    // would be refused.
    if (zone && t_mapsLoading.size() > kDeepestZoneMap) {
        LogWarning(std::string(kLoadError) + "the zoom zone map " + fileName + " lies deeper than "
            + std::to_string(kDeepestZoneMap) + " zone maps below its scene's map; not loaded");
        return false;
    }
    MapLoading loading(std::move(identity));
    DataFileScope asker(fileName);
    // The pictures of a map (with its zones' maps) within a budget.
    PictureBudget pictures(kMapPictureBudget, fileName);
    // Only a scene's map replaces the contents. Clear must run before the new name is stored,
    // because it forgets the zones under the old one.
    if (!zone) {
        Clear();
        fileName_ = fileName;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("map");
    if (!root) {
        LogWarning(std::string(kLoadError) + "Can't find \"map\" section!");
        return false;
    }
    gameMode_ = ParseLeadingInt(root->Attribute("game_mode"));
    // Lives through the node loop below, so that nodes repeating a picture do not probe for its
    // variants again.
    FileProbeMemo probes;
    const tinyxml2::XMLElement* nodes = root->FirstChildElement("nodes");
    if (!nodes) {
        LogWarning(std::string(kLoadError) + "Can't find \"nodes\" section!");
        return false;
    }
    for (const tinyxml2::XMLElement* element = nodes->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        Node* node = BuildNode(*element, zone);
        // Null covers zoom zones as well as rejected elements; the remaining elements are still
        // read.
        if (!node)
            continue;
        // A zone's node is entered both in its zone and in this map's layers.
        if (zone)
            zone->AddNode(node);
        layers_[size_t(node->layer)].push_back(node);
    }
    SortLayers();
    if (activate && !zone)
        SetActive(true);
    return true;
}

Node* LMap::BuildNode(const tinyxml2::XMLElement& element, NodeZone* zone)
{
    const char* kind = element.Name();
    if (std::strcmp(kind, "zoomnode") == 0) {
        if (!ComplexNodeManager::LoadMapZone(element, *this))
            LogWarning(std::string(kLoadError) + "Zoom zones are not available: zoomnode skipped");
        // The zone manager deals with the zone itself, so there is no node for the caller to
        // place.
        return nullptr;
    }
    Node* node = BuildKnownNode(kind, element, zone);
    if (node && std::strcmp(kind, "partnode") == 0)
        if (const char* start = element.Attribute("startEmitter"))
            startEmitters_[node] = ParseLeadingInt(start);
    return node;
}

// Ends this map's hold on a node: a borrowed one is unregistered and left to its owner, an owned
// one is deleted. Callers take the pointer out of their own containers, since it may dangle
// afterwards.
void LMap::Release(Node* node)
{
    auto borrowed = borrowed_.find(node);
    if (borrowed != borrowed_.end()) {
        // The owner keeps the node; it is not drawn through this map any more.
        node->Unregister();
        borrowed_.erase(borrowed);
        return;
    }
    delete node;
}

// Unlike Detach, this also has the zone manager forget the zones recorded under this map's file
// name.
void LMap::Clear()
{
    if (!fileName_.empty())
        ComplexNodeManager::ForgetMapZones(fileName_, *this);
    Detach();
}

void LMap::Detach()
{
    // Its keys are node pointers about to be released.
    startEmitters_.clear();
    for (auto& layer : layers_) {
        for (Node* node : layer) {
            // Taken out of the added set before the release; otherwise the loop after the layers
            // would release the same node again.
            added_.erase(node);
            Release(node);
        }
        layer.clear();
    }
    // Added nodes that no layer took.
    for (Node* node : added_)
        Release(node);
    added_.clear();
    borrowed_.clear();
    active_ = false;
}

// Shares the source's nodes without taking ownership. The source must keep them alive until this
// map has let go, since Release still calls Unregister on them. They are appended in the source's
// order, without sorting or registering.
void LMap::BorrowNodes(const LMap& source)
{
    for (size_t i = 0; i < layers_.size(); ++i)
        for (Node* node : source.layers_[i]) {
            layers_[i].push_back(node);
            borrowed_.insert(node);
        }
    for (const auto& [node, value] : source.startEmitters_)
        startEmitters_[node] = value;
    gameMode_ = source.gameMode_;
    fileName_ = source.fileName_;
}

bool LMap::IsBorrowed(const Node* node) const { return borrowed_.count(const_cast<Node*>(node)) != 0; }

Node* LMap::GetNode(const std::string& nodeName) const
{
    // Must be tested first: the root's name also contains the camera prefix and would otherwise be
    // looked up as a numbered camera.
    if (nodeName == kCameraRoot)
        return rootCamera_.get();
    if (nodeName.find(kCameraPrefix) != std::string::npos) {
        // "__CamLayer3" gives index 3. A missing or unreadable number leaves -1, which finds
        // nothing, because CreateCameraNode keeps -1 apart as the root and does not store it in
        // cameras_.
        int index = -1;
        if (nodeName.size() > kCameraPrefixLength && !ParseLeadingIntStrict(nodeName.c_str() + kCameraPrefixLength, index))
            index = -1;
        auto found = cameras_.find(index);
        return found == cameras_.end() ? nullptr : found->second.get();
    }
    // When several nodes share a name, the one in the lowest layer wins, and within a layer the
    // first in its order.
    for (const auto& layer : layers_)
        for (Node* node : layer)
            if (node->name == nodeName)
                return node;
    return nullptr;
}

// Matches parts of names, so "lamp" finds "lamp1" and "oldlamp". A node is listed once per
// matching word: "lamp,la" lists "lamp1" twice. An empty text returns every node in the layers,
// while a text of separators alone returns none.
void LMap::GetNodes(const std::string& names, std::vector<Node*>& out) const
{
    out.clear();
    const std::vector<std::string> words = SplitWords(names);
    for (const auto& layer : layers_)
        for (Node* node : layer) {
            if (names.empty()) {
                out.push_back(node);
                continue;
            }
            for (const std::string& word : words)
                if (node->name.find(word) != std::string::npos)
                    out.push_back(node);
        }
}

std::vector<Node*> LMap::GetNodes(const std::string& names) const
{
    std::vector<Node*> out;
    GetNodes(names, out);
    return out;
}

Node* LMap::GetNodeByEntity(const ENG_Entity2d* entity) const
{
    if (!entity)
        return nullptr;
    for (const auto& layer : layers_)
        for (Node* node : layer)
            if (&node->entity == entity)
                return node;
    return nullptr;
}

// Takes ownership of the node and brings it into play at once. A node added before is ignored, so
// it cannot be placed twice.
void LMap::AddNode(Node* node)
{
    if (!node || added_.count(node))
        return;
    ENG_Entity2d& entity = node->entity;
    // Rotation is reduced to the Z angle and the X scale is used for both axes: a scale of 2 by 3
    // becomes 2 by 2.
    entity.SetAngleXYZ(0.0f, 0.0f, entity.angleZ);
    entity.SetScale(entity.scaleX, entity.scaleX);
    // Recorded before the layer test, so a node with a bad layer still belongs to the map and is
    // released by Detach.
    added_.insert(node);
    if (!Node::IsValidLayer(node->layer)) {
        WarnInvalidLayer(node->layer, "node = " + node->name);
        return;
    }
    node->Register();
    if (node->visible)
        node->Start();
    layers_[size_t(node->layer)].push_back(node);
    SortLayers();
}

ImageNode* LMap::AddImageNode(const std::string& imageFile, int x, int y, int z, int layer)
{
    if (!Node::IsValidLayer(layer)) {
        WarnInvalidLayer(layer, "image " + imageFile);
        return nullptr;
    }
    auto* node = new ImageNode(imageFile, x, y, z, layer);
    // A node without its picture is dropped before it enters any list, so there is nothing to
    // undo.
    if (!node->picture) {
        delete node;
        return nullptr;
    }
    node->Register();
    node->Start();
    added_.insert(node);
    layers_[size_t(layer)].push_back(node);
    SortLayers();
    return node;
}

// Searches the layers by pointer and does nothing for a node found in none of them.
void LMap::RemoveNode(Node* node)
{
    if (!node)
        return;
    for (auto& layer : layers_) {
        auto found = std::find(layer.begin(), layer.end(), node);
        if (found == layer.end())
            continue;
        layer.erase(found);
        // Both records go before the release, while the pointer is still valid; a leftover start
        // emitter entry would have LoadLevel call a deleted node.
        added_.erase(node);
        startEmitters_.erase(node);
        Release(node);
        return;
    }
}

void LMap::SetActive(bool on)
{
    if (MP_Manager* particles = MP_Manager::Peek())
        particles->RefreshAtlases();
    active_ = on;
    for (const auto& layer : layers_)
        for (Node* node : layer) {
            if (on) {
                // Registered before being started, as in AddNode. Hidden nodes are registered too,
                // but not started.
                node->Register();
                if (node->visible)
                    node->Start();
                SyncNodeWithItem(node);
            } else {
                node->Unregister();
                node->Stop();
            }
        }
}

// The old level is gone even when this returns false: it is stopped and emptied before the new map
// is looked at, and an empty file name means a level without a map.
bool LMap::LoadLevel(const std::string& mapFile, const std::string& levelFolder, int levelGameMode)
{
    SetActive(false);
    Detach();
    // Set before loading, so that the new map's files are looked for with this level's folder in
    // place.
    SetResourceSearchFolder(levelFolder);
    if (mapFile.empty())
        return false;
    MapPreloader* preloader = g_levelsFromPreloader ? MapPreloader::Peek() : nullptr;
    // Loaded without activation, because the service particles must join the layers before the
    // nodes are started together.
    bool taken = preloader ? preloader->TakeMap(*this, mapFile) : Load(mapFile, nullptr, false);
    if (!taken)
        return false;
    LoadServiceParticles(levelGameMode);
    SortLayers();
    SetActive(true);
    // Comes after SetActive, when these nodes are already registered. It also covers service
    // particles marked with "show".
    for (const auto& entry : startEmitters_)
        entry.first->SetVisible(true);
    return true;
}

void LMap::SortLayers()
{
    // The sort is stable, so nodes of equal z keep the order in which they were added, which for a
    // fresh map is the file's order.
    for (auto& layer : layers_)
        std::stable_sort(layer.begin(), layer.end(), NodeZLess);
}

void LMap::DisableLayerOneNodes()
{
    for (Node* node : layers_[1])
        node->SetEnabled(false);
}

// The camera is only tested for null; the node made here is found again by name through GetNode. A
// second root replaces the first, while a repeated number is refused with a warning.
void LMap::CreateCameraNode(ENG_Camera2d* camera, int index)
{
    if (!camera)
        return;
    if (index == -1) {
        rootCamera_ = std::make_unique<Node>(kCameraRoot);
        return;
    }
    if (cameras_.count(index)) {
        LogWarning("Duplication camera layer" + std::to_string(index));
        return;
    }
    cameras_[index] = std::make_unique<Node>(GetCameraLayerName(index));
}

// The returned reference is to a member that the next call overwrites, so keep a copy if the name
// is needed longer.
const std::string& LMap::GetCameraLayerName(int index)
{
    cameraName_ = kCameraPrefix + std::to_string(index);
    return cameraName_;
}

void LMap::LoadServiceParticles(int levelGameMode)
{
    if (gameMode_ == -1)
        return;
    std::string path = GetResourcesFolder() + VarDB::Instance()->GetString("ParticlesFile", "maps/servicePart.xml");
    tinyxml2::XMLDocument document;
    if (LoadXmlDocument(document, path) != tinyxml2::XML_SUCCESS) {
        WarnXmlLoadFailure(document, path, true);
        return;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("map");
    if (!root) {
        LogWarning("Service particles file " + path + ": no <map> element");
        return;
    }
    // Hidden object levels get the "nodes_HO" sections in addition to the plain "nodes" ones. The
    // choice uses the mode passed in, not the one read from the map.
    const bool hiddenObjectMode = levelGameMode == GameMode::Hog || levelGameMode == GameMode::Frog;
    for (const tinyxml2::XMLElement* section = root->FirstChildElement(); section;
         section = section->NextSiblingElement()) {
        if (std::strcmp(section->Name(), "nodes") == 0
            || (hiddenObjectMode && std::strcmp(section->Name(), "nodes_HO") == 0))
            ReadServiceSection(*section);
    }
}

// Nodes are placed without being sorted, registered or started; LoadLevel does that right
// afterwards, so another caller would have to do the same.
void LMap::ReadServiceSection(const tinyxml2::XMLElement& section)
{
    for (const tinyxml2::XMLElement* element = section.FirstChildElement("partnode"); element;
         element = element->NextSiblingElement("partnode")) {
        Node* node = BuildKnownNode("partnode", *element, nullptr);
        if (!node)
            continue;
        added_.insert(node);
        layers_[size_t(node->layer)].push_back(node);
        // Unlike "startEmitter", this needs a non-zero number. The stored 0 is just a filler, as
        // the key alone marks the node to be shown.
        if (const char* show = element->Attribute("show"); show && ParseLeadingInt(show) != 0)
            startEmitters_[node] = 0;
    }
}

void LMap::SyncNodeWithItem(Node* node)
{
    // The callback is optional; without it nodes keep the state their map gave them.
    if (node && Port().syncNodeWithItem)
        Port().syncNodeWithItem(*this, *node);
}

const std::vector<Node*>& LMap::GetLayer(int index) const
{
    // An index out of range gets a shared empty list, so callers can loop over the result without
    // a test.
    if (index < 0 || index >= kLayerCount)
        return kNoNodes;
    return layers_[size_t(index)];
}

// Returns a copy in layer order, so adding or removing nodes does not disturb a walk over it;
// pointers to removed nodes remain in it, however.
std::vector<Node*> LMap::AllNodes() const
{
    std::vector<Node*> all;
    for (const auto& layer : layers_)
        all.insert(all.end(), layer.begin(), layer.end());
    return all;
}
