#pragma once

#include <string>
#include <vector>

class Random;

// The board of the cogwheel sliding puzzle: a grid of cells, some carrying
// cogs, with one or more holes. Driving cogs always turn; turning spreads
// to every cog that touches a turning cog across a cell edge. A click on a
// movable cell beside a hole slides it into the hole. Solved when every
// target cog turns (a board without target cogs counts as solved).
//
// Cell types, one digit per cell in the map's rows:
//   0 plain (movable)   1 fixed   2 fixed cog   3 movable cog
//   4 driving cog       5 target cog            6 hole
//   7 drawn at reading: 0..3     8 drawn at reading: 3 (six in ten) or 0
//   9 (or any other)    a movable cell with nothing on it, never clicked
class CogwheelBoard {
public:
    static constexpr int kMaxSize = 20;

    enum Type { Plain = 0, Fixed = 1, FixedCog = 2, MovableCog = 3, Driver = 4, Target = 5, Hole = 6, Bare = 9 };

    struct Cell {
        int type = Plain;
        bool movable = true;
        bool cog = false;
        bool turning = false;
        int row = 0;
        int column = 0;
        int homeRow = 0;
        int homeColumn = 0;
    };

    enum class ReadResult { Ok, Empty, Ragged, TooLarge };
    // Reads one text per row, one digit per cell (a non-digit reads as 0);
    // 7 and 8 are drawn from random as they are met. Anything but Ok
    // leaves an empty board (no rows, no columns).
    ReadResult Read(const std::vector<std::string>& rows, Random& random);

    // How many times ReadPlayable draws the 7s and 8s.
    static constexpr int kMaxDraws = 50;
    struct PlayableRead {
        ReadResult result = ReadResult::Empty;
        // Draws made (0 for a board without 7 or 8).
        int draws = 0;
        // No draw turned every target: the 7s and 8s read as movable cogs.
        bool fellBack = false;
        // Every target cog turns with the cells at home: the mix starts
        // there and a skip goes back there, so the board can be solved.
        bool solvedAtHome = false;
    };
    // Reads as Read does, drawing the 7s and 8s again while the cells at
    // home leave a target cog still, at most kMaxDraws times; then they
    // read as movable cogs (3), the choice that carries the turning.
    PlayableRead ReadPlayable(const std::vector<std::string>& rows, Random& random);
    // The type a digit stands for (7 and 8 drawn).
    static int TypeOf(char digit, Random& random);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    bool Inside(int row, int column) const { return row >= 0 && row < rows_ && column >= 0 && column < columns_; }
    int CellCount() const { return int(cells_.size()); }
    const Cell& At(int cell) const { return cells_[size_t(cell)]; }
    // The cell standing at a place, -1 outside.
    int CellAt(int row, int column) const;
    // The phase of a place in degrees: 5 where row + column is even, else
    // 0; such neighbours turn the other way round.
    static float Phase(int row, int column) { return (row + column) % 2 == 0 ? 5.0f : 0.0f; }

    // A cell a click may move: movable, not a hole, not bare.
    bool Clickable(int cell) const;
    bool HasTargets() const;
    // Who turns, from the driving cogs outwards.
    void Spread();
    bool Solved() const;

    // The hole beside a cell, looked for above, below, left, then right:
    // 3, 4, 1, 2 (0 none); the hole's cell in *hole.
    int HoleBeside(int cell, int* hole) const;
    // Exchanges two cells' places; refused for one cell or an immovable one.
    bool Swap(int a, int b);
    // The click: a clickable cell beside a hole slides into it and turning
    // is recomputed. The hole it took, or -1.
    int Slide(int cell);
    // Random clicks from the current board (each undone by one click on
    // the same cell, so the board can always be brought back); the number
    // made. Does not go straight back and forth where there is a choice.
    int MixBySlides(Random& random, int moves);

    // The central band of `size` rows (or columns) out of `places` that a
    // mix draws no target from: [first, last), empty for a size of 0 or
    // less or fewer than size + 2 places.
    struct Band {
        int first = 0;
        int last = 0;
        bool Empty() const { return first == last; }
        bool Holds(int place) const { return place >= first && place < last; }
    };
    static Band ClearBand(int places, int size);
    // A target row (or column) out of `places`: any without a band; with
    // one, after it six times in ten, else before it, never inside.
    static int DrawTarget(Random& random, int places, Band band);
    struct SwapPass {
        // Some swap was made.
        bool moved = false;
        // Cells whose last allowed draw was made without finding a plain
        // cell or a hole.
        int unswapped = 0;
    };
    // One pass of random target swaps: every place in turn, row by row;
    // the movable cell standing there draws target places (row and column
    // each outside its band) until one holds a plain cell or a hole, at
    // most rows x columns draws, and swaps with the last one drawn (an
    // immovable one refuses). Turning recomputed.
    SwapPass MixBySwaps(Random& random, Band rowBand, Band columnBand);

    // Whether clicks can bring the board to a solved one, from a search
    // over the boards they reach (at most `limit` of them).
    enum class Solvability { Solvable, Unsolvable, Unknown };
    // `searched`, when given, receives the number of boards looked at.
    Solvability CanBeSolved(size_t limit, size_t* searched = nullptr) const;
    // The boards one search of the mix looks at, and all of its searches
    // together: a board whose search cannot be settled within them is
    // mixed by slides.
    static constexpr size_t kSolveLimit = 20000;
    static constexpr size_t kSolveBudget = 100000;

    // The puzzle's mix: passes of target swaps (MixBySwaps, the central
    // bands of clearRows rows and clearColumns columns left out of the
    // targets), another while every target cog still turns, at most
    // maxPasses. A pass that leaves a board clicks cannot solve is taken
    // back and drawn again; when no pass gives a board that can be solved,
    // or the searches cannot tell within their limits, the board is mixed
    // by slides instead (passes of rows x columns x 3 random clicks, which
    // clicks undo). A board without target cogs is solved whatever the mix
    // and gets one pass.
    struct MixResult {
        int passes = 0;
        // The last pass moved nothing.
        bool stuck = false;
        // Every pass left every target turning.
        bool stillSolved = false;
        // "Don't swap" draws over all passes (SwapPass::unswapped).
        int unswapped = 0;
        // Swap passes taken back: clicks could not solve their boards.
        int unsolvable = 0;
        // Mixed by slides in the end.
        bool bySlides = false;
    };
    MixResult Mix(Random& random, int clearRows = 1, int clearColumns = 1, int maxPasses = 50);
    // The mix by slides alone: passes of rows x columns x 3 random clicks,
    // another while every target cog still turns, at most maxPasses.
    MixResult MixWithSlides(Random& random, int maxPasses = 50);
    // Every cell to its home place, turning recomputed.
    void PutHome();
    bool AllHome() const;

    // The types by place, row by row: equal keys play the same.
    std::string Key() const;

private:
    int rows_ = 0;
    int columns_ = 0;
    std::vector<Cell> cells_;
    // Place (row * columns + column) -> cell.
    std::vector<int> grid_;
};
