#pragma once

#include <string>
#include <utility>
#include <vector>

class Random;

// Draws each of n values once, in random order; when all have been drawn
// the next draw starts over.
class NoRepeatPicker {
public:
    explicit NoRepeatPicker(int count = 16) { Resize(count); }
    void Resize(int count);
    void Clear();
    // A value in [0, count); -1 when count is 0.
    int Draw(Random& random);
    int Count() const { return int(used_.size()); }

private:
    std::vector<bool> used_;
    int drawn_ = 0;
};

// The rules of the fifteen puzzle, apart from its pictures: tiles that sit
// in abstract cells (column, row) with one empty cell, the hole. A tile
// next to the hole may move into it; the board is solved when every tile
// and the hole are in their home cells.
class TagBoard {
public:
    // Where a tile stands relative to the hole.
    enum MoveState { kRightOfHole = 0, kLeftOfHole = 1, kBelowHole = 2, kAboveHole = 3, kNotNext = 4 };

    struct Tile {
        int col = 0;
        int row = 0;
        int homeCol = 0;
        int homeRow = 0;
        bool hole = false;
        int moveState = kNotNext;
    };

    // A tile name's home cell: the name split at "_", part 3 the column and
    // part 4 the row ("t_Move_Block_2_3"). False when they are no numbers.
    static bool ParseTileName(const std::string& name, int& col, int& row);

    void Clear();
    // A tile at its home cell; returns its index.
    int AddTile(int homeCol, int homeRow, bool hole);
    // Exactly one hole.
    bool HasOneHole() const;

    void UpdateMoveStates();
    // Moves the tile into the hole when it is next to it.
    bool Move(int tile);
    // Exchanges the cells of two tiles, keeping the in-place count.
    void Swap(int a, int b);
    // `turns` successful random moves drawn with the picker; each move is
    // reported to onMove. Stops early (false) when no tile can move.
    template <class OnMove>
    bool Shuffle(int turns, Random& random, OnMove&& onMove);
    // The exchanges that bring every tile home, in order, already applied:
    // each tile in turn swaps with the later tile standing on its home.
    std::vector<std::pair<int, int>> SolveSwaps();
    // The tiles to click, in order, that bring the board home by legal
    // moves from where it stands now (the moves made so far, undone).
    std::vector<int> Solve() const;

    bool IsSolved() const { return inPlace_ == int(tiles_.size()); }
    int InPlace() const { return inPlace_; }
    int Count() const { return int(tiles_.size()); }
    int Hole() const { return hole_; }
    const Tile& At(int index) const { return tiles_[size_t(index)]; }
    // The tile standing on the cell, or -1.
    int TileAt(int col, int row) const;

private:
    bool InHome(const Tile& tile) const { return tile.col == tile.homeCol && tile.row == tile.homeRow; }

    std::vector<Tile> tiles_;
    int hole_ = -1;
    int inPlace_ = 0;
    // The tiles moved, in order; a move straight back cancels the last.
    std::vector<int> history_;
    NoRepeatPicker picker_;
};

template <class OnMove>
bool TagBoard::Shuffle(int turns, Random& random, OnMove&& onMove)
{
    picker_.Resize(Count());
    picker_.Clear();
    for (int done = 0; done < turns;) {
        bool any = false;
        for (const Tile& tile : tiles_)
            any = any || (!tile.hole && tile.moveState != kNotNext);
        if (!any)
            return false;
        const int tile = picker_.Draw(random);
        if (tile >= 0 && Move(tile)) {
            onMove(tile);
            ++done;
        }
    }
    return true;
}
