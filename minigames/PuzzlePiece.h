#pragma once

#include "scene/Node.h"

#include <cstdint>
#include <map>
#include <string>

class LMap;

// One animated value: it moves toward its target at a constant speed
// (units per second) and stops exactly there.
struct PieceTween {
    float value = 0.0f;
    float target = 0.0f;
    float speed = 7.0f;

    // One step of dt seconds; false when already at the target (true also
    // on the step that reaches it).
    bool Step(float dt);
};

// The clickable things of the code wheels (arrows and their pressed
// images) and of other puzzles: a main node of the level map and the
// copies made of it (an additive hover highlight "_hover", a movable copy
// "_item", a drop shadow "_shadow"), kept under keys that are also the
// copies' names in the map (the main node under its name + "_node").
// Lookups by a suffix match the first key, in key order, that contains
// name + suffix. The nodes, main node and copies, belong to the level's
// map: the piece holds them by handle and never deletes them; a copy made
// again under the same name replaces the old one in the map. Each handled
// node but the shadows has a quest item of its name, whose mouse-over
// state ("take" or "none") sets the cursor over it.
class PuzzlePiece {
public:
    PuzzlePiece() = default;
    explicit PuzzlePiece(Node* mainNode) { Init(mainNode); }
    // Deletes the quest items of the nodes it handles (the nodes stay).
    ~PuzzlePiece();
    PuzzlePiece(const PuzzlePiece&) = delete;
    PuzzlePiece& operator=(const PuzzlePiece&) = delete;

    // Starts over on the node (or empty): the node's quest item anew with
    // the state "none", and its hover copy. The tweens keep their values.
    void Init(Node* mainNode);
    // Null, with a warning, without a source node or the level's map.
    Node* AddHoverCopy(Node* source, const std::string& name = "");
    Node* AddItemCopy(Node* source, const std::string& name = "");
    Node* AddShadowCopy(Node* source, const std::string& name = "");
    Node* FindItem(const std::string& name = "") const;
    Node* FindHover(const std::string& name = "") const;
    Node* FindShadow(const std::string& name = "") const;
    Node* GetMainNode() const;
    // The node becomes the main node (no hover copy is made).
    void ReplaceMainNode(Node* node);
    bool Contains(const Node* node) const;
    void Show();
    void Hide();
    // Ignored once the hover is pinned.
    void SetHoverTarget(float value);
    // The hover at once, pinned from now on.
    void SetHoverNow(float value);
    void FadeTo(float value) { opacity.target = value; }
    void SetOpacityNow(float value);
    void SetAngleNow(float degrees);
    void TurnTo(float degrees, float speed);
    // One frame of the engine's frame time.
    void Update();
    // One frame of dt seconds.
    void Step(float dt);
    // The quest items of every node but the shadows take that mouse-over
    // state ("take": the hand cursor).
    void SetCursorState(const std::string& state);
    // Deletes the quest items it made, by each node's own name.
    void Release();

    bool hoverPinned = false;
    uint8_t hoverMaxAlpha = 255;
    PieceTween hover { 0.0f, 0.0f, 7.0f };
    uint8_t opacityMaxAlpha = 255;
    PieceTween opacity { 0.0f, 0.0f, 7.0f };
    PieceTween angle { 0.0f, 0.0f, 10.0f };
    float shadowOffsetX = 2.0f;
    float shadowOffsetY = 2.0f;

    struct Child {
        NodeHandle node;
        // The node's name, which its quest item bears ("" for none).
        std::string itemId;
    };
    std::map<std::string, Child> children;

    // The transparency a fraction gives with a maximum alpha: the low byte
    // of trunc(maximum x fraction).
    static int AlphaOf(uint8_t maximum, float fraction);

private:
    // A fresh copy of the source under the key, replacing a map node of
    // that name; null with a warning when there is nothing to copy.
    Node* MakeCopy(Node* source, const std::string& key, const char* what);
    void BindItem(Node* node, const std::string& state);
    Node* FindKey(const std::string& text) const;
};
