/*
 * Tracks where numbered tiles lie on a square board and tests whether its quarters reach the
 * target sum. Tiles keep their index while Swap exchanges their places, and TileAt scans for the
 * tile at a place. Solved goes by the sums alone, so a layout other than the home one can win.
 */
#include "minigames/SumSquareBoard.h"

#include "minigames/SwapShuffle.h"

#include <utility>

int SumSquareBoard::QuarterOf(int column, int row)
{
    const bool right = column >= 3, lower = row >= 3;
    return lower ? (right ? 4 : 3) : (right ? 2 : 1);
}

// The codes run backwards: k = 0 gives (4, 4), k = 5 gives (3, 3) and k = 15 gives (1, 1).
void SumSquareBoard::CodesOf(int k, int& column, int& row)
{
    column = kSide - k % kSide;
    row = kSide - k / kSide;
}

int SumSquareBoard::Add(int number, int k)
{
    Tile tile;
    tile.number = number;
    CodesOf(k, tile.column, tile.row);
    tile.homeColumn = tile.column;
    tile.homeRow = tile.row;
    tiles_.push_back(tile);
    return Count() - 1;
}

int SumSquareBoard::TileAt(int column, int row) const
{
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i].column == column && tiles_[i].row == row)
            return int(i);
    return -1;
}

std::array<int, 4> SumSquareBoard::Sums() const
{
    std::array<int, 4> sums {};
    for (const Tile& tile : tiles_)
        sums[size_t(QuarterOf(tile.column, tile.row) - 1)] += tile.number;
    return sums;
}

bool SumSquareBoard::Solved() const
{
    for (int sum : Sums())
        if (sum != kTarget)
            return false;
    return true;
}

void SumSquareBoard::Swap(int a, int b)
{
    Tile& first = tiles_[size_t(a)];
    Tile& second = tiles_[size_t(b)];
    std::swap(first.column, second.column);
    std::swap(first.row, second.row);
}

void SumSquareBoard::Shuffle(Random& random) { ShuffleBySwaps(*this, random); }

std::vector<std::array<int, 2>> SumSquareBoard::HomeSwaps() const
{
    std::vector<std::array<int, 2>> swaps;
    // The swaps are tried on a copy, so this board stays unchanged and the caller applies the list
    // in order. With distinct homes a tile brought home is not moved again, because a tile
    // standing on another's home is not on its own.
    SumSquareBoard board = *this;
    for (int i = 0; i < board.Count(); ++i) {
        const Tile& tile = board.At(i);
        if (tile.column == tile.homeColumn && tile.row == tile.homeRow)
            continue;
        const int other = board.TileAt(tile.homeColumn, tile.homeRow);
        if (other < 0)
            continue;
        board.Swap(i, other);
        swaps.push_back({ i, other });
    }
    return swaps;
}
