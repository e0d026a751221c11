#pragma once

#include "engine/Entity2d.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

class CEngineLib;
class ENG_Surface;
class Node;

// What loading a map needs of a zoom zone whose sub-map is loaded into the
// map that holds it: the zone's layer, which its nodes take, and the zone's
// registration of each node built.
class NodeZone {
public:
    virtual ~NodeZone() = default;
    virtual int ZoneLayer() const = 0;
    virtual void AddNode(Node* node) = 0;
};

// One named object of a scene, a zoom zone, a window page or a loading
// screen, drawn by the entity it embeds. Built from one element of a map
// file, or from parameters, or copied by Clone; owned by the map that
// loaded or received it.
//
// The fields below are the values loaded from the map; the entity holds
// what is drawn. ApplyAttributes pushes the loaded values into the entity;
// afterwards only SetPosition writes back into x, y and z, the other
// setters change the entity alone.
class Node {
public:
    // Map layers 0 to 17.
    static constexpr int kLayerCount = 18;

    // Empty name and file, every attribute at its default, no hit mask.
    Node();
    // A camera node: the name, everything else at its default.
    explicit Node(const std::string& name);
    // The attributes every kind shares, read from a map element. With a
    // zone the node takes the zone's layer and "layer" is not read.
    Node(const tinyxml2::XMLElement& element, NodeZone* zone);
    // Leaves the entity manager when registered.
    virtual ~Node();
    Node& operator=(const Node&) = delete;

    // A new node copied from this one under the name (image, text and
    // particle nodes); the others answer themselves.
    virtual Node* Clone(const std::string& newName);
    virtual ENG_Surface* GetSurface();
    // visible := show; the entity shows when also enabled; a registered
    // node starts on show and stops on hide.
    virtual void SetVisible(bool show);
    // The entity's position (a particle entity's emitter position).
    virtual float GetPosX();
    virtual float GetPosY();
    virtual int GetZ();
    virtual float GetHotSpotX();
    virtual float GetHotSpotY();
    virtual float GetScaleX();
    virtual float GetScaleY();
    virtual float GetAngleZ();
    virtual float GetAngleX();
    virtual float GetAngleY();
    // Stores x and y (and z unless it is -1) in the node and moves the
    // entity there.
    virtual void SetPosition(float newX, float newY, int newZ = -1);
    virtual void SetAngleZ(float degrees);
    virtual void SetScale(float sx, float sy);
    virtual void SetTransparency(int value);
    // The picture's scaled rectangle, edges included, then its hit mask
    // (rotation and mirroring are not considered); false here.
    virtual bool HitTest(float px, float py);
    // The entity's surface size; else its video's frame size; else its
    // animation's current frame size; else 0.
    virtual int GetWidth();
    virtual int GetHeight();
    virtual int GetRadius();
    virtual void SetAngleXYZ(float ax, float ay, float az);
    virtual bool ReloadSurface();
    // The entity shows exactly when on, whatever visible says.
    virtual void SetEnabled(bool on);
    virtual void SetSurface(ENG_Surface* surface, bool reset);
    virtual void Start();
    virtual void Stop();

    // Pushes the loaded attributes into the entity.
    void ApplyAttributes();
    // The point on an opaque pixel of the current surface, with position,
    // rotation, scale, hot spot and mirroring applied.
    bool ContainsPoint(float px, float py);
    // This node's "editor" areas against the other entity's areas of the
    // given names.
    bool CollidesWith(const std::string& areaNames, ENG_Entity2d* other);
    // The entity's hot spot; the node's own fields stay.
    void SetHotSpot(float hx, float hy);
    // Leaves the entity manager and joins it again on the current layer
    // (nothing for a node that is not registered).
    void ReattachToLayer();
    // 0x00BBGGRR: the entity's tint and the node's tint fields.
    void SetTint(uint32_t colour);

    // Adds the entity to the engine's entity manager on the node's layer
    // and marks the node registered (the maps do this on activation).
    void Register();
    // Takes the entity out of the entity manager; registered := false.
    void Unregister();

    static bool IsValidLayer(int layer) { return layer >= 0 && layer < kLayerCount; }

    // A token that lives exactly as long as this node; a NodeHandle holds
    // it weakly to notice the node's deletion.
    std::weak_ptr<const bool> LifeToken() const { return life_; }

    CEngineLib* engine = nullptr;
    ENG_Entity2d entity;
    float x = 0.0f;
    float y = 0.0f;
    int z = 0;
    bool visible = true;
    // Set for a non-empty name that does not begin with "t_": the node's
    // pictures are hit only on their opaque pixels. The clickable flag.
    bool hitMask = false;
    std::string file;
    std::string name;
    bool enabled = true;
    bool registered = false;
    int layer = 0;
    float hotSpotX = 0.5f;
    float hotSpotY = 0.5f;
    int tintR = 255;
    int tintG = 255;
    int tintB = 255;
    float scale = 1.0f;
    float angle = 0.0f;
    int transparency = 255;
    int regionWidth = 0;
    int regionHeight = 0;
    bool wrap = false;
    bool mirrorX = false;
    bool mirrorY = false;

    // The nodes alive in the process, copies included: a level change gives
    // back what the level before made.
    static size_t LiveCount();

private:
    // Every node, copies included, has its own token.
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
    // Keeps LiveCount.
    struct Census {
        Census();
        Census(const Census&);
        ~Census();
    } census_;

protected:
    // For Clone: the shared attributes, z one step up, no name or file, a
    // fresh entity, not registered.
    Node(const Node& source);

    // The hit rule with a picture of width x height pixels and, when given,
    // its surface's mask (per-pixel only when the node has a hit mask).
    bool HitTestPicture(int width, int height, const ENG_Surface* surface, bool scaled, float px, float py);
};

// Whether the name asks for per-pixel hits: not empty and not beginning
// with "t_".
bool NameHasHitMask(const std::string& name);

// A reference to a node that can be kept across frames: it answers null
// once the node was deleted (a level change, a closed zoom zone).
class NodeHandle {
public:
    NodeHandle() = default;
    explicit NodeHandle(Node* target) { Reset(target); }
    void Reset(Node* target = nullptr)
    {
        node_ = target;
        life_ = target ? target->LifeToken() : std::weak_ptr<const bool>();
    }
    // The node, or null when none was given or it is gone.
    Node* Get() const { return node_ && !life_.expired() ? node_ : nullptr; }
    bool Refers(const Node* target) const { return target && Get() == target; }

private:
    Node* node_ = nullptr;
    std::weak_ptr<const bool> life_;
};
