#pragma once
// What a player sees of the running puzzle, for the solvers of
// PuzzleSolvers.h: a frame as the renderer drew it (Pass::Look), read with
// the demo's own pictures, fonts and maps as shipped (Sight.h). Nothing
// here asks the game for anything: not the puzzle's objects, not the scene
// nodes' state, not the puzzle's stored solution. Where the answer of a
// puzzle is not drawn, the player finds it as a player does, from the
// clues the game shows and from what the board does (see PuzzleKit.h).
// The puzzles whose maps hold their answer (ScreenOnly) are read without
// their maps: only the pictures and the fixed places a player sees
// (Drawn), the rest from the frame.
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

// --- the levels decided from the screen alone

// The puzzles whose maps hold their solution where a player cannot see it:
// the lens picture (the pieces' home places and turns), the rotating stones
// and the pipes (each piece's home angle), the book pairs (which pair of
// places each colour takes, by the order of the books). Their players see
// the level through Drawn() only.
bool ScreenOnly(const std::string& level);

// A node of such a level as a player knows it before playing: the picture
// it draws, and where it stands where that is seen and tells nothing of the
// solution (a stone, a pipe's cell, a book's place, the frame); never its
// angle.
struct DrawnNode {
    std::string name;
    // Empty where the picture together with the place would tell the
    // solution (the books on their places at home).
    std::string file;
    // Where it stands; none for pieces whose place is their home.
    std::optional<Spot> at;
    float scale = 1;
    float hotX = 0.5f;
    float hotY = 0.5f;
    bool shown = true;
    // Drawn at that place, turned so.
    Placement Place(double x, double y, double turned) const;
    const Picture& Look() const { return ShippedPicture(file); }
};
struct DrawnLevel {
    std::vector<DrawnNode> nodes;
    // The pictures of the nodes whose file is withheld, each once, in the
    // order of the file names (the books' colours).
    std::vector<std::string> pictures;
    const DrawnNode* Find(const std::string& name) const;
};
const DrawnLevel& Drawn(const std::string& level);

// While an object of this lives, a player decides the moves of the level:
// when it is a screen-only level, Shipped() refuses its map (an empty map)
// and the pictures only its solution shows are refused (RefusedPictures),
// each ask counted. The players' runs (PuzzleKit.h) decide inside one and
// fail when anything was refused.
class DecidingFor {
public:
    explicit DecidingFor(const std::string& level);
    ~DecidingFor();
    DecidingFor(const DecidingFor&) = delete;
    DecidingFor& operator=(const DecidingFor&) = delete;
    // Maps and pictures refused so far, in the whole run.
    static int Refused();

private:
    std::string previous_;
    std::optional<RefusedPictures> pictures_;
};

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
