// The pentomino board apart from nodes: the cross, the snap distance, the
// closed centre, drops that do not snap, and the one tiling of the fixed
// figures.
#include "minigames/PentaBoard.h"

#include <gtest/gtest.h>

namespace {

float CornerX(int column) { return PentaBoard::kOriginX + float((column - 1) * PentaBoard::kCell); }
float CornerY(int row) { return PentaBoard::kOriginY + float((row - 1) * PentaBoard::kCell); }

TEST(PentaBoard, TheCrossHasSixtyFreeCellsAndTheCentreNeverOpens)
{
    PentaBoard board;
    EXPECT_EQ(board.FreeCount(), 60);
    EXPECT_TRUE(board.Free(5, 1));
    EXPECT_TRUE(board.Free(1, 5));
    EXPECT_FALSE(board.Free(1, 4));
    EXPECT_FALSE(board.Free(5, 12));
    EXPECT_FALSE(board.Free(6, 6));
    board.SetFree(6, 6, true);
    EXPECT_FALSE(board.Free(6, 6));
    EXPECT_FALSE(board.FindSnapCell(CornerX(6), CornerY(6)));
    // The cross figure centred on the middle covers it: it does not snap.
    EXPECT_FALSE(board.SnapCells(11, CornerX(5), CornerY(5)));
}

TEST(PentaBoard, APointSnapsOnlyCloserThanElevenPixelsDiagonally)
{
    struct Case {
        float dx, dy;
        bool snaps;
    };
    const Case cases[] = {
        { 0, 0, true },
        { 12, 0, true }, // straight-line distance 12
        { 0, -12, true },
        { 15, 0, true },
        { 12, 12, false }, // about 17
        { -11, 10, true },
        { 16, 0, false },
    };
    PentaBoard board;
    for (const Case& c : cases) {
        auto cell = board.FindSnapCell(CornerX(5) + c.dx, CornerY(7) + c.dy);
        EXPECT_EQ(bool(cell), c.snaps) << c.dx << "," << c.dy;
        if (cell) {
            EXPECT_EQ(cell->row, 7);
            EXPECT_EQ(cell->column, 5);
            EXPECT_EQ(cell->x, CornerX(5));
            EXPECT_EQ(cell->y, CornerY(7));
        }
    }
    // A closed cell never catches a point.
    board.SetFree(7, 5, false);
    EXPECT_FALSE(board.FindSnapCell(CornerX(5), CornerY(7)));
}

TEST(PentaBoard, AFigureSnapsOnlyWithAllFiveCellsOverFreeCells)
{
    PentaBoard board;
    // The long bar down the top arm: rows 1..5 of column 5.
    auto cells = board.SnapCells(8, CornerX(5) + 12, CornerY(1));
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->size(), 5u);
    EXPECT_EQ(cells->front().row, 1);
    EXPECT_EQ(cells->back().row, 5);
    // One row higher its top cell is off the board: four of five.
    EXPECT_FALSE(board.SnapCells(8, CornerX(5), CornerY(0)));
    // With one of its cells taken it stays loose, and the others stay free.
    board.SetFree(3, 5, false);
    EXPECT_FALSE(board.SnapCells(8, CornerX(5), CornerY(1)));
    EXPECT_EQ(board.FreeCount(), 59);
}

TEST(PentaBoard, TheFixedFiguresTileTheCrossExactlyOneWay)
{
    PentaBoard board;
    const auto tilings = board.Tilings(2);
    ASSERT_EQ(tilings.size(), 1u);
    // Dropping every figure at its place fills the board.
    for (int n = 1; n <= PentaBoard::kFigures; ++n) {
        const auto& place = tilings[0][size_t(n - 1)];
        auto cells = board.SnapCells(n, float(place.x), float(place.y));
        ASSERT_TRUE(cells) << "figure " << n;
        for (const auto& cell : *cells)
            board.SetFree(cell.row, cell.column, false);
    }
    EXPECT_TRUE(board.IsFull());
    // A board that is not 60 cells cannot be tiled.
    PentaBoard other;
    other.SetFree(1, 5, false);
    EXPECT_TRUE(other.Tilings().empty());
}

} // namespace
