#pragma once
// How a player solves each puzzle, worked out from what its board shows.
// Every solver is a pure function from an observed board (the drawn places,
// angles and pictures of the pieces, as PuzzleScreen.h reads them, and what
// the shipped data files say) to the moves of a player's hand. Nothing here
// knows the game's objects: the solvers keep their own model of each
// puzzle's rules, so a puzzle that breaks its rules fails its run instead of
// being followed into the fault.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A point of the 1024 x 768 design.
struct Spot {
    int x = 0;
    int y = 0;
    bool operator==(const Spot&) const = default;
};

// One thing the hand does. A click or a wheel notch comes after the mouse
// rests on the spot for a few passes; a drag is a press, moves and a
// release, one a pass; Settle waits until the board is still; Puzzled says
// the board could not be worked out (and waits for it to change).
struct Gesture {
    enum Kind { Click, RightClick, Press, MoveTo, Release, WheelUp, WheelDown, Settle, Puzzled };
    Kind kind = Click;
    Spot at;
};
// Gestures played one after another; the board is let settle after each
// move before the next is worked out.
using Move = std::vector<Gesture>;
using Plan = std::vector<Move>;

// A plan of one Puzzled gesture.
Plan Puzzled();
Move ClickOn(Spot at);
Move RightClickOn(Spot at);
// Press, a few pixels across (the drag begins), along to the end, release.
Move DragFromTo(Spot from, Spot to);

// --- the fifteen puzzle: a click slides a tile next to the gap into it.
struct TagSeen {
    struct Tile {
        Spot home; // its place in the shipped map
        Spot at;   // where it is drawn
        bool shown = true;
    };
    std::vector<Tile> tiles;
};
Plan SolveTag(const TagSeen& board);

// --- the coloured rings: a left click turns a ring +120 degrees, a right
// click -120; a gem arriving where two rings overlap hands its colour to
// the other ring's gem there. Solved when each outer ring shows only its
// own colour.
struct CageSeen {
    struct Gem {
        Spot ring;   // its ring's middle (the node's place)
        float angle = 0;
        int colour = -1; // 0, 1, 2 by picture
        Spot drawn;  // where the gem itself shows
    };
    struct Ring {
        Spot middle;
        int colour = -1; // -1: the centre ring
    };
    std::vector<Gem> gems;
    std::vector<Ring> rings;
};
Plan SolveCage(const CageSeen& board);

// --- the rotating stones: a left click turns a stone a quarter forward
// (clockwise), a right click back; solved when every stone stands upright,
// which the player tells from its picture.
struct CastleSeen {
    struct Stone {
        Spot at;
        // Quarter turns clockwise it stands from upright (0..3).
        int turned = 0;
    };
    std::vector<Stone> stones;
};
Plan SolveCastle(const CastleSeen& board);

// --- the lights: a button toggles its lamp and its four neighbours'.
struct LightsSeen {
    struct Button {
        Spot at;
        int row = 0;
        int column = 0;
        bool lit = false;
    };
    std::vector<Button> buttons;
};
Plan SolveLights(const LightsSeen& board);

// --- the pipes: a left click turns a piece a quarter forward, a right one
// back. Water runs from the sources through openings that face each other;
// solved when nothing leaks and each source on its own reaches every drain.
// The player reads each piece's openings as they are drawn and turns the
// pieces until the openings meet.
struct PipesSeen {
    enum Role { Plain = 0, Source = 1, Drain = 2 };
    struct Piece {
        Spot at;
        int column = 0;
        int row = 0;
        // Openings as drawn: bit 0 up, 1 right, 2 down, 3 left.
        unsigned openings = 0;
        // Quarter turns clockwise from as drawn (the solver's).
        int angle = 0;
        bool turnable = true;
        int role = Plain;
    };
    std::vector<Piece> pieces;
};
// Whether the water runs as the pieces stand.
bool PipesRun(const PipesSeen& board);
Plan SolvePipes(const PipesSeen& board);

// --- the ring fountain: three rings turned by 60 degrees (left click
// forward, right click back); each of the six symbols belongs to one
// setting of the rings, which the key beside the symbol shows (the rings'
// brass marks as they stand in it), and shines once the rings come to rest
// there. The player turns the rings to the key of the nearest dark symbol.
struct FountainSeen {
    std::array<int, 3> angles {}; // whole degrees, 0..300
    std::array<Spot, 3> rings {}; // where a click turns each ring
    std::vector<int> dark;        // the symbols not shining yet
    // The settings the keys show, by symbol (those read in full).
    std::map<int, std::array<int, 3>> keys;
};
// The nearest dark symbol's setting of those given, each ring the short
// way round.
Plan SolveFountain(const FountainSeen& board, const std::map<int, std::array<int, 3>>& settings);
// For tests of the puzzle's rules rather than of what a player sees: the
// settings as the puzzle is documented for authors.
Plan SolveFountainByTheBook(const FountainSeen& board);

// --- the book pairs: two clicks swap two books; each pair of places is
// marked on the shelf with the colour of the twins it takes.
struct BooksSeen {
    std::vector<Spot> places; // two by two the places of a pair
    std::vector<int> colours; // the colour of the book on each place (-1: none seen)
    std::vector<int> marks;   // the colour each pair's mark shows, by pair (-1: not read)
};
class BooksPlayer {
public:
    // The swaps that bring each pair's twins onto its mark, one a move.
    Plan Next(const BooksSeen& board);
};

// --- the sum square: two clicks swap two tiles; solved as soon as the
// numbers of every quarter add up to the sum the instructions name.
struct SumSquareSeen {
    std::vector<Spot> places;
    std::vector<int> numbers; // on each place, -1 unread
    std::vector<int> quarter; // each place's quarter (0..3)
    int sum = 34;
};
// The fewest swaps the player finds that bring every quarter to the sum.
Plan SolveSumSquare(const SumSquareSeen& board);

// --- the valves: a click turns a valve one step on (never back); the
// gauge shows the pressure the valves' positions give together, which the
// player learns by turning them and reading it; the needle wants 40; the
// lever puts every valve back (the needle then falls to nought), and so
// does the lever itself when the needle stands above 40.
struct ValvesSeen {
    std::array<int, 3> positions {};
    std::array<Spot, 3> valves {};
    Spot lever;
    bool leverDown = false;
    // The gauge's reading (0..50) and whether the needle stands on one.
    int reading = 0;
    bool needleOnMark = true;
};
class ValvesPlayer {
public:
    Plan Next(const ValvesSeen& board);
    // Readings learned.
    int learned = 0;
    // Turns that blew the lever.
    int blown = 0;

private:
    // What each valve's step adds to the pressure at position 0, learned
    // (-1000: not yet; above 1000: more than that less 1000).
    std::array<std::array<int, 4>, 3> gain_ { { { 0, -1000, -1000, -1000 }, { 0, -1000, -1000, -1000 },
        { 0, -1000, -1000, -1000 } } };
    int base_ = -1; // the pressure with every valve at 0
    bool afterTurn_ = false;
    int turned_ = -1;
    std::array<int, 3> before_ {};
};

// --- the code wheels: the arrow below a wheel (or a notch of the mouse
// wheel down over it) turns it one digit on, the one above one digit back;
// 9 rolls into 1. The code is the player's: read elsewhere in the game.
struct CodeSeen {
    struct Wheel {
        int digit = 1;
        Spot back, on, window;
    };
    std::vector<Wheel> wheels;
};
Plan SolveCode(const CodeSeen& board, const std::vector<int>& code, bool byWheel = false);

// --- the coin balance: the line under the balance asks for a weighing by
// a rule (the signs two by two by their corners, the fewest first, the
// fewer on the left; then the two stars by their points); a click takes a
// coin, a click over a pan puts it down. The last result line says the
// false coin is found.
struct BalanceSeen {
    struct Coin {
        Spot at;
        std::string sign; // what its face shows ("" for the dotted coins)
    };
    std::vector<Coin> coins;
    std::array<Spot, 2> pans {};
    // The weighing the line asks for (1..3; 0: no line read).
    int weighing = 0;
    // The last result shows: the false coin found.
    bool found = false;
};
// The signs a weighing puts on the left and the right pan, by the rule.
std::array<std::string, 2> BalanceWeighing(int weighing);
Plan SolveBalance(const BalanceSeen& board);

// --- the lens picture: a click takes a piece, right clicks turn it a
// quarter clockwise, it is carried home by the mouse and locks there. The
// player lays the picture by how the pieces join (PuzzleScreen.h).
struct LensSeen {
    struct Piece {
        Spot at;
        // Right clicks that turn it as it lies in the picture.
        int turns = 0;
        // Its place in the frame.
        Spot home;
    };
    // The pieces still loose.
    std::vector<Piece> pieces;
};
Plan SolveLens(const LensSeen& board);

// --- the pentominoes: the twelve figures, never turned, dragged into the
// cross until every slot is filled (it lifts 4 pixels while held). The
// player tiles the cross himself.
struct PentaminoSeen {
    struct Figure {
        Spot at;                      // its top-left corner as drawn
        std::vector<Spot> cells;      // its cells, in cells from that corner
        Spot grab;                    // an opaque point of its picture, from the corner
    };
    std::vector<Figure> figures;
    // The cross's slots, row by row (true: a figure may fill it), and
    // where the slot (0, 0) has its corner.
    std::vector<std::vector<bool>> slots;
    Spot origin;
    int cell = 44;
};
// The figures' places in a tiling of the cross (corner of each figure),
// none when there is none.
std::optional<std::vector<Spot>> TileCross(const PentaminoSeen& board);
Plan SolvePentamino(const PentaminoSeen& board);

// --- the rays: lenses joined two by two by rays are dragged until every
// dark lens lies on a ray; the player puts a lens with a ray on each dark
// one.
struct RaysSeen {
    std::vector<Spot> lenses;  // the movable ones
    std::vector<Spot> targets; // the dark lenses and the lit ones
    // The movable lenses that a ray joins, by index.
    std::vector<std::array<int, 2>> rays;
    std::vector<bool> lit;
};
Plan SolveRays(const RaysSeen& board);

// --- the cogwheel plate: a click slides a movable cell beside a hole into
// it; drivers always turn and turning passes to cogs across cell edges;
// solved when every target cog turns.
struct CogwheelSeen {
    enum Type { Plain = 0, Fixed = 1, FixedCog = 2, MovableCog = 3, Driver = 4, Target = 5, Hole = 6, None = -1 };
    int rows = 0;
    int columns = 0;
    std::vector<int> types; // by place, row by row
    Spot origin;            // the place (0, 0)
    int pitch = 0;
};
Plan SolveCogwheel(const CogwheelSeen& board);

// --- the gear floor: the first click puts the gear on an open stone; each
// further click on an open stone in its row or column rolls it that way up
// to the next sunken or covered stone. Every open stone covered: solved.
struct FullboardSeen {
    enum Cell { Sunken = 0, Open = 1, Covered = 2 };
    std::array<std::array<int, 5>, 5> cells {};
    int gearRow = -1;
    int gearColumn = -1;
    std::array<std::array<Spot, 5>, 5> places {};
    Spot reset;
};
// `limit` moves at most (-1: all).
Plan SolveFullboard(const FullboardSeen& board, int limit = -1);

// --- the sliding crates: crates slide along their own axis into free
// cells of a 6 x 6 floor; the vertical key crate leaves through the lower
// edge.
struct BlocksSeen {
    struct Crate {
        Spot at; // the centre as drawn
        int column = 0;
        int row = 0;
        int length = 2;
        bool vertical = false;
        bool key = false;
    };
    std::vector<Crate> crates;
    int cell = 84;
};
Plan SolveBlocks(const BlocksSeen& board);

} // namespace e2e
