#pragma once

#include "engine/Entity2d.h"
#include "scene/Node.h"
#include "scene/PuzzleItemMotion.h"

#include <cstdint>

class LMap;
class ENG_Surface;

// A puzzle piece wrapping one scene node: it remembers the node's home,
// eases the node toward its targets every frame (PuzzleItemMotion), shows
// an additive glow copy while hovered or selected, can raise the node to
// another layer until it arrives, and answers whether it sits at home.
// The node is held by a handle: once the map deleted it, the item does
// nothing.
class MGPuzzleItem {
public:
    MGPuzzleItem(Node* node, LMap* map);
    // The shadow moves with the node, at its own z.
    MGPuzzleItem(Node* node, Node* shadow, LMap* map);
    // Takes the glow out of the renderer; the node is left alone.
    virtual ~MGPuzzleItem();
    MGPuzzleItem(const MGPuzzleItem&) = delete;
    MGPuzzleItem& operator=(const MGPuzzleItem&) = delete;

    // Targets from the node; with glow and a picture the glow copy joins
    // the node's layer above it; the accuracy from "MGItemAccuracy".
    void Init(bool withGlow);
    // Once per frame.
    void Update();
    // One frame of dt seconds (Update with the engine's frame time).
    void Step(float dt);

    // z -1 keeps the node's z; keepTarget 0 makes (x, y) the target too.
    void SetPosition(int z, float x, float y, int keepTarget);
    void SetAngle(float angle, bool setTarget);
    void SetLayer(int layer);
    // 0..255.
    void SetAlpha(int alpha);
    void Reset();
    void SetHighlight(bool on);
    // Within home ± accuracy (angles modulo 360): put exactly home, true.
    // Otherwise not placed, false.
    bool SnapHome();
    // Sends the item toward its home position and angle.
    bool ReturnHome();

    bool IsRotating() const { return motion.IsRotating(); }
    bool IsMoving() const { return motion.IsMoving(); }
    bool IsScaling() const { return motion.IsScaling(); }
    bool IsFading() const { return motion.IsFading(); }
    bool IsFlipping() const { return motion.IsFlipping(); }
    bool IsBusy() const { return motion.IsBusy(); }

    Node* GetNode() const { return node.Get(); }

    NodeHandle node;
    NodeHandle shadow;
    ENG_Entity2d glowEntity;
    bool glowAdded = false;
    LMap* map = nullptr;
    ENG_Surface* image = nullptr;
    int homeZ = 0;
    int homeLayer = 0;
    int currentLayer = 0;
    bool hovered = false;
    bool placed = false;
    bool selected = false;
    bool returnToHomeLayer = false;
    uint8_t glowMaxAlpha = 128;
    PuzzleItemMotion motion;

private:
    void Capture(Node* target);
    void ApplyToNode();
};
