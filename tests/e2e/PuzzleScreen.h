#pragma once
// What a player sees of the running puzzle, for the solvers of
// PuzzleSolvers.h: the drawn places, angles and pictures of the level map's
// nodes (what the renderer draws) and what the shipped data files say (the
// level's map and the puzzles' settings under resources/). Nothing here
// asks the running puzzle for its own state. Runs in the game's process.
#include "tests/e2e/PuzzleSolvers.h"

#include <optional>
#include <string>
#include <vector>

class Node;

namespace e2e {

// A node of a shipped map file.
struct ShippedNode {
    std::string name;
    std::string file;
    Spot at;
    float angle = 0;
    bool shown = true;
};

// A map file of the demo as shipped: resources/maps/<level>.xml.
struct ShippedMap {
    std::vector<ShippedNode> nodes;
    // The "mg" section's elements: name and attributes, in order.
    struct Element {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::string Attribute(const std::string& key) const;
    };
    std::vector<Element> mg;
    std::vector<std::pair<std::string, std::string>> mgAttributes;

    const ShippedNode* Find(const std::string& name) const;
};
const ShippedMap& Shipped(const std::string& level);
// A setting of the shipped resources/cfg/minigames.xml (fallback when absent).
int ShippedSetting(const std::string& name, int fallback);

// The current level's node of that name (null when none).
Node* MapNode(const std::string& name);
// Whether a node is drawn: shown and not fully transparent.
bool Drawn(const Node* node);
Spot At(Node* node);
// Whether the node shows the picture of that resource file.
bool Shows(Node* node, const std::string& file);
// A point of the node's drawn picture that nothing drawn above it covers,
// nearest its place; its place when there is none.
Spot Uncovered(Node* node);

// The drawn state of every node of the level's map, for telling when the
// board has come to rest (angles left out for boards with ever-turning
// cogs).
std::string Fingerprint(bool withAngles = true);

// Each puzzle's board as seen; nothing while its pieces are not there.
std::optional<TagSeen> SeeTag();
std::optional<CageSeen> SeeCage();
std::optional<CastleSeen> SeeCastle();
std::optional<LightsSeen> SeeLights();
std::optional<PipesSeen> SeePipes();
std::optional<FountainSeen> SeeFountain();
std::optional<SwapSeen> SeeBooks();
std::optional<SwapSeen> SeeSumSquare();
std::optional<ValvesSeen> SeeValves();
std::optional<CodeSeen> SeeCode();
std::optional<BalanceSeen> SeeBalance();
std::optional<LensSeen> SeeLens();
std::optional<PentaminoSeen> SeePentamino();
std::optional<RaysSeen> SeeRays();
std::optional<CogwheelSeen> SeeCogwheel();
std::optional<FullboardSeen> SeeFullboard();
std::optional<BlocksSeen> SeeBlocks();

// The microbe catching: the good microbes flying in the ocular's view
// whose glass still wants some (its lid stands open), and the view's
// middle.
struct MicrobeSeen {
    Spot at;
    int glass = 0;
};
struct MicrobesSeen {
    Spot view { 512, 290 };
    std::vector<MicrobeSeen> good;
};
MicrobesSeen SeeMicrobes();

} // namespace e2e
