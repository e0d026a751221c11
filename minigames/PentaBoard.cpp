/*
 * Holds the free cells of a pentomino board, snaps dropped figures onto them and searches for
 * complete tilings. Callers use rows and columns from 1, while free_ and the search count from 0.
 * SnapCells only reports the cells a figure would take, and the caller closes them through
 * SetFree. Tilings works on a copy of the cells, so the board stays unchanged.
 */
#include "minigames/PentaBoard.h"

#include <cmath>

namespace {

// In each pair x is the column and y the row. (0, 0) is the corner of the figure's box, which F, V
// and X leave empty.
const PentaBoard::Shape kShapes[PentaBoard::kFigures] = {
    { { { 1, 0 }, { 2, 0 }, { 0, 1 }, { 1, 1 }, { 1, 2 } } }, // F
    { { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 2 }, { 1, 2 } } }, // U
    { { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 2 }, { 2, 2 } } }, // W
    { { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 2, 2 } } }, // Z
    { { { 2, 0 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 } } }, // V
    { { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 3, 1 } } }, // L
    { { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 2 }, { 1, 3 } } }, // N
    { { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 } } }, // I
    { { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 2 }, { 0, 3 } } }, // Y
    { { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 } } }, // P
    { { { 1, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 1, 2 } } }, // X
    { { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 1, 1 }, { 1, 2 } } }, // T
};

// The free cells of the cross, row by row.
const char* const kCross[PentaBoard::kSize] = {
    "....###.....",
    "....###.....",
    "....###.....",
    "...#####....",
    "###########.",
    "#####.#####.",
    "###########.",
    "...#####....",
    "....###.....",
    "....###.....",
    "....###.....",
    "............",
};

} // namespace

// Any number outside 1..12 gives figure 1, so the index stays within the table.
const PentaBoard::Shape& PentaBoard::ShapeOf(int figure)
{
    if (figure < 1 || figure > kFigures)
        figure = 1;
    return kShapes[figure - 1];
}

// About 15.56, less than half the 44 pixel cell, so one point can be near enough to one corner at
// most.
float PentaBoard::SnapRadius() { return std::sqrt(11.0f * 11.0f + 11.0f * 11.0f); }

PentaBoard::PentaBoard()
{
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
            free_[size_t(r)][size_t(c)] = kCross[r][c] == '#';
    // The centre stays closed whatever the cross says.
    free_[5][5] = false;
}

// Outside the grid the answer is false, and the range tests come first so the array is not read
// there.
bool PentaBoard::Free(int row, int column) const
{
    return row >= 1 && row <= kSize && column >= 1 && column <= kSize && free_[size_t(row - 1)][size_t(column - 1)];
}

void PentaBoard::SetFree(int row, int column, bool free)
{
    // Writes outside the grid are ignored, as are those to the centre, which keeps it closed after
    // construction.
    if (row >= 1 && row <= kSize && column >= 1 && column <= kSize && !(row == 6 && column == 6))
        free_[size_t(row - 1)][size_t(column - 1)] = free;
}

int PentaBoard::FreeCount() const
{
    int count = 0;
    for (const auto& row : free_)
        for (bool cell : row)
            count += cell ? 1 : 0;
    return count;
}

std::optional<PentaBoard::Cell> PentaBoard::FindSnapCell(float x, float y) const
{
    const float radius = SnapRadius();
    for (int r = 1; r <= kSize; ++r)
        for (int c = 1; c <= kSize; ++c) {
            // The point (450, 325) lies about 8.1 from the corner (446, 318) of row 5, column 5,
            // and snaps there if that cell is free. At (468, 318) it is 22 from the nearest
            // corners and snaps to nothing.
            const float cx = kOriginX + float((c - 1) * kCell), cy = kOriginY + float((r - 1) * kCell);
            if (std::hypot(x - cx, y - cy) < radius && Free(r, c))
                return Cell { r, c, cx, cy };
        }
    return std::nullopt;
}

std::optional<std::vector<PentaBoard::Cell>> PentaBoard::SnapCells(int figure, float x, float y) const
{
    std::vector<Cell> cells;
    // Each cell snaps on its own. On a fresh board X dropped at (446, 142) finds all five; one
    // cell further right its right arm meets closed column 8, four remain and the result is empty.
    for (const Offset& offset : ShapeOf(figure))
        if (auto cell = FindSnapCell(x + float(offset.x * kCell), y + float(offset.y * kCell)))
            cells.push_back(*cell);
    if (cells.size() != 5)
        return std::nullopt;
    return cells;
}

namespace {

// State of a depth-first search. Run closes cells and marks figures on the way down and undoes
// both on the way back.
struct Search {
    std::array<std::array<bool, PentaBoard::kSize>, PentaBoard::kSize> free {};
    PentaBoard::Tiling places {};
    std::array<bool, PentaBoard::kFigures> used {};
    std::vector<PentaBoard::Tiling> found;
    size_t limit = 2;

    void Run()
    {
        if (found.size() >= limit)
            return;
        // The first free cell in reading order is the top-left cell (the
        // first in reading order) of whichever figure covers it.
        int fr = -1, fc = -1;
        for (int r = 0; r < PentaBoard::kSize && fr < 0; ++r)
            for (int c = 0; c < PentaBoard::kSize; ++c)
                if (free[size_t(r)][size_t(c)]) {
                    fr = r;
                    fc = c;
                    break;
                }
        // No cell is left. Tilings starts the search with exactly 60 free cells, so all twelve
        // figures are placed and each entry of places belongs to this path.
        if (fr < 0) {
            found.push_back(places);
            return;
        }
        for (int f = 0; f < PentaBoard::kFigures; ++f) {
            if (used[size_t(f)])
                continue;
            const PentaBoard::Shape& shape = PentaBoard::ShapeOf(f + 1);
            // The shape's first cell in reading order lands on (fr, fc).
            PentaBoard::Offset first = shape[0];
            for (const auto& o : shape)
                if (o.y < first.y || (o.y == first.y && o.x < first.x))
                    first = o;
            // On a fresh board the first free cell is row 0, column 4. F's first cell is (1, 0),
            // so its box starts at column 3; its cell (0, 1) then falls on closed row 1, column 3,
            // and F is passed over.
            const int r0 = fr - first.y, c0 = fc - first.x;
            bool fits = true;
            for (const auto& o : shape) {
                const int r = r0 + o.y, c = c0 + o.x;
                // r0 + y or c0 + x may lie outside the grid, so the bounds are tested before the
                // cell is read.
                if (r < 0 || c < 0 || r >= PentaBoard::kSize || c >= PentaBoard::kSize || !free[size_t(r)][size_t(c)]) {
                    fits = false;
                    break;
                }
            }
            if (!fits)
                continue;
            for (const auto& o : shape)
                free[size_t(r0 + o.y)][size_t(c0 + o.x)] = false;
            used[size_t(f)] = true;
            // Stored in pixels: a box at row 0, column 4 becomes (446, 142).
            places[size_t(f)] = { int(PentaBoard::kOriginX) + c0 * PentaBoard::kCell,
                int(PentaBoard::kOriginY) + r0 * PentaBoard::kCell };
            Run();
            // Undone before the limit is tested, so the cells and marks are restored on an early
            // return too.
            used[size_t(f)] = false;
            for (const auto& o : shape)
                free[size_t(r0 + o.y)][size_t(c0 + o.x)] = true;
            if (found.size() >= limit)
                return;
        }
    }
};

} // namespace

// The default limit of 2 is enough to tell a single solution from several without finding them
// all.
std::vector<PentaBoard::Tiling> PentaBoard::Tilings(size_t limit) const
{
    Search search;
    search.free = free_;
    search.limit = limit;
    // Twelve figures of five cells each: nothing else can be tiled.
    if (FreeCount() == kFigures * 5)
        search.Run();
    return search.found;
}
