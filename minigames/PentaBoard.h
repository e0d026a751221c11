#pragma once

#include <array>
#include <optional>
#include <vector>

// The pentomino board: a cross of 60 free cells on a 12 x 12 grid whose
// cell corners lie at (270 + 44 (c - 1), 142 + 44 (r - 1)), rows and
// columns counted from 1. The twelve figures keep fixed orientations; a
// figure at (x, y) (its top-left cell's corner) covers the corners
// (x, y) + 44 x its shape's cell offsets. A point snaps to a free cell
// whose corner lies closer than sqrt(11^2 + 11^2) pixels. The centre cell
// (row 6, column 6) is never free.
class PentaBoard {
public:
    static constexpr int kSize = 12;
    static constexpr int kFigures = 12;
    static constexpr float kOriginX = 270.0f;
    static constexpr float kOriginY = 142.0f;
    static constexpr int kCell = 44;

    struct Cell {
        int row = 0; // 1..12
        int column = 0; // 1..12
        float x = 0.0f;
        float y = 0.0f;
    };
    struct Offset {
        int x = 0;
        int y = 0;
    };
    using Shape = std::array<Offset, 5>;
    // Figure n's cells (n = 1..12: F U W Z V L N I Y P X T), in cells.
    static const Shape& ShapeOf(int figure);
    static float SnapRadius();

    // The cross, all else closed.
    PentaBoard();
    bool Free(int row, int column) const;
    void SetFree(int row, int column, bool free);
    int FreeCount() const;
    bool IsFull() const { return FreeCount() == 0; }
    // The first free cell (rows, then columns) whose corner lies closer
    // than the snap radius to the point.
    std::optional<Cell> FindSnapCell(float x, float y) const;
    // The five free cells a figure dropped at (x, y) snaps onto (not yet
    // closed); nothing when fewer than five snap.
    std::optional<std::vector<Cell>> SnapCells(int figure, float x, float y) const;

    // Every way the twelve figures tile the free cells, as each figure's
    // place (x, y of its top-left corner, index figure - 1); at most
    // `limit` of them.
    using Tiling = std::array<Offset, kFigures>;
    std::vector<Tiling> Tilings(size_t limit = 2) const;

private:
    std::array<std::array<bool, kSize>, kSize> free_ {};
};
