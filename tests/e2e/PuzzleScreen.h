#pragma once
// What a player sees of the running puzzle, for the solvers of
// PuzzleSolvers.h: a frame as the renderer drew it (Pass::Look), read with
// the demo's own pictures, fonts and maps as shipped (Sight.h). Nothing
// here asks the game for anything: not the puzzle's objects, not the scene
// nodes' state, not the puzzle's stored solution. Where the answer of a
// puzzle is not drawn, the player finds it as a player does, from the
// clues the game shows and from what the board does (see PuzzleKit.h).
#include "tests/e2e/PuzzleSolvers.h"
#include "tests/e2e/Sight.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A node of a shipped map file.
struct ShippedNode {
    std::string name;
    std::string file;
    Spot at;
    float angle = 0;
    float scale = 1;
    float hotX = 0.5f;
    float hotY = 0.5f;
    bool shown = true;
    // Where the map draws its picture.
    Placement Place() const;
    // The same at another place or angle.
    Placement Place(double x, double y, double turned) const;
    const Picture& Look() const { return ShippedPicture(file); }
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
    std::string MgAttribute(const std::string& key) const;
};
const ShippedMap& Shipped(const std::string& level);
// A text of the shipped English text tables (empty when there is none).
std::string ShippedText(const std::string& id);
// A setting of the shipped resources/cfg/minigames.xml (fallback when
// absent): for what a test expects, not for what a player sees.
int ShippedSetting(const std::string& name, int fallback);

// A board as seen, with a line that tells boards apart (the same board
// seen twice gives the same line, a board that moved a different one).
template <class Board>
struct Seen {
    Board board;
    std::string key;
};

// Each puzzle's board as seen on the frame; nothing while its pieces are
// not there to be seen (a board in motion may still be read: the player
// waits until two looks agree).
std::optional<Seen<TagSeen>> SeeTag(const Image& frame);
std::optional<Seen<CageSeen>> SeeCage(const Image& frame);
std::optional<Seen<CastleSeen>> SeeCastle(const Image& frame);
std::optional<Seen<LightsSeen>> SeeLights(const Image& frame);
std::optional<Seen<PipesSeen>> SeePipes(const Image& frame);
std::optional<Seen<FountainSeen>> SeeFountain(const Image& frame);
std::optional<Seen<BooksSeen>> SeeBooks(const Image& frame);
std::optional<Seen<SumSquareSeen>> SeeSumSquare(const Image& frame);
std::optional<Seen<ValvesSeen>> SeeValves(const Image& frame);
std::optional<Seen<CodeSeen>> SeeCode(const Image& frame);
std::optional<Seen<BalanceSeen>> SeeBalance(const Image& frame);
std::optional<Seen<LensSeen>> SeeLens(const Image& frame);
std::optional<Seen<PentaminoSeen>> SeePentamino(const Image& frame);
std::optional<Seen<RaysSeen>> SeeRays(const Image& frame);
std::optional<Seen<CogwheelSeen>> SeeCogwheel(const Image& frame);
std::optional<Seen<FullboardSeen>> SeeFullboard(const Image& frame);
std::optional<Seen<BlocksSeen>> SeeBlocks(const Image& frame);

// The stone memory: the stones of the grid (rows, then columns, as the map
// lists them), which of them show their symbol (the round lets them be
// pressed) and which stand pressed down.
struct StonesSeen {
    std::vector<Spot> stones;
    std::vector<bool> enabled;
    std::vector<bool> pressed;
};
std::optional<StonesSeen> SeeStones(const Image& frame);

// The microbe catching: the good microbes flying in the ocular's view
// whose glass still wants some (its lid stands open), and the view's
// middle.
struct MicrobeSeen {
    Spot at;
    int glass = 0;
};
struct MicrobesSeen {
    Spot view { 512, 290 };
    int radius = 200;
    std::vector<MicrobeSeen> good;
    // The glasses whose lid stands open.
    std::vector<int> open;
};
MicrobesSeen SeeMicrobes(const Image& frame);

} // namespace e2e
