// The sliding blocks' rules apart from nodes: block names, free runs and
// drag ranges, snapping distances, the key's way out and the search.
#include "minigames/BlocksBoard.h"

#include <gtest/gtest.h>

namespace {

using Block = BlocksBoard::Block;

TEST(BlocksBoard, BlockNames)
{
    struct Case {
        const char* id;
        bool block;
        Block expected;
    };
    const Case cases[] = {
        { "Key_V_2_0_2_key", true, { 2, 0, 2, true, true } },
        { "Bar_H_1_3_3", true, { 1, 3, 3, false, false } },
        { "Bar_H_x_3_3", true, { 0, 3, 3, false, false } },
        { "Bar_V_1_2_3_lock", true, { 1, 2, 3, true, false } },
        { "Bar_V_1_2_3_key_x", true, { 1, 2, 3, true, false } },
        // Fewer than five parts, or neither H nor V: not blocks.
        { "Bar_H_1_3", false, {} },
        { "Door_V_", false, {} },
        { "Bar_D_1_2_3", false, {} },
    };
    for (const Case& c : cases) {
        const auto block = BlocksBoard::Parse(c.id);
        ASSERT_EQ(block.has_value(), c.block) << c.id;
        if (!block)
            continue;
        EXPECT_EQ(block->column, c.expected.column) << c.id;
        EXPECT_EQ(block->row, c.expected.row) << c.id;
        EXPECT_EQ(block->length, c.expected.length) << c.id;
        EXPECT_EQ(block->vertical, c.expected.vertical) << c.id;
        EXPECT_EQ(block->key, c.expected.key) << c.id;
    }
}

// . = free; K key (V, col 2, rows 0-1); A (H, row 2, cols 1-2); B (V, col 0,
// rows 3-5); C (V, col 4, rows 1-2) boxed by D (H, row 0, cols 3-4) and
// E (H, row 3, cols 4-5).
//   0 1 2 3 4 5
// 0 . . K D D .
// 1 . . K . C .
// 2 . A A . C .
// 3 B . . . E E
// 4 B . . . . .
// 5 B . . . . .
class BlocksLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        key = board.Add({ 2, 0, 2, true, true });
        a = board.Add({ 1, 2, 2, false, false });
        b = board.Add({ 0, 3, 3, true, false });
        c = board.Add({ 4, 1, 2, true, false });
        d = board.Add({ 3, 0, 2, false, false });
        e = board.Add({ 4, 3, 2, false, false });
    }
    BlocksBoard board;
    int key = 0, a = 0, b = 0, c = 0, d = 0, e = 0;
};

TEST_F(BlocksLayout, DragRanges)
{
    constexpr int kLeft = 100, kTop = 50, kCell = BlocksBoard::kCell;
    struct Case {
        const char* what;
        int block;
        bool movable;
        int lo, hi;
        // Along the axis, in pixels.
        int from, to;
    };
    const Case cases[] = {
        { "the key, sitting on A, boxed", key, false, 0, 1, 0, 0 },
        { "A: three free cells to the left, one to the right", a, true, 0, 3, kLeft, kLeft + 4 * kCell },
        { "B: free above only", b, true, 0, 5, kTop, kTop + 6 * kCell },
        { "C: boxed by D and E", c, false, 1, 2, 0, 0 },
        { "D: the key on its left", d, true, 3, 5, kLeft + 3 * kCell, kLeft + 6 * kCell },
        { "E: B stops it at column 1", e, true, 1, 5, kLeft + 1 * kCell, kLeft + 6 * kCell },
    };
    for (const Case& t : cases) {
        const BlocksBoard::Run run = board.FreeRun(t.block);
        EXPECT_EQ(run.movable, t.movable) << t.what;
        EXPECT_EQ(run.lo, t.lo) << t.what;
        EXPECT_EQ(run.hi, t.hi) << t.what;
        EXPECT_FALSE(run.exit) << t.what;
        int x = 0, y = 0;
        board.Centre(t.block, kLeft, kTop, x, y);
        const auto range = board.DragRange(t.block, kLeft, kTop, x, y);
        ASSERT_EQ(range.has_value(), t.movable) << t.what;
        if (!range)
            continue;
        const bool vertical = board.At(t.block).vertical;
        // Across the axis the range is one pixel wide at the node.
        EXPECT_EQ(vertical ? range->left : range->top, vertical ? x : y) << t.what;
        EXPECT_EQ(vertical ? range->right : range->bottom, (vertical ? x : y) + 1) << t.what;
        EXPECT_EQ(vertical ? range->top : range->left, t.from) << t.what;
        EXPECT_EQ(vertical ? range->bottom : range->right, t.to) << t.what;
    }
}

TEST_F(BlocksLayout, TheKeyLeavesOnlyDownAFreeColumnAndMovesStayInTheirRun)
{
    // A dragged two left is stopped by the grid's edge, not written outside.
    EXPECT_FALSE(board.Move(a, -2));
    EXPECT_EQ(board.At(a).column, 0);
    EXPECT_FALSE(board.Occupied(2, 2));
    // The column below the key is free: it may run two cells past the edge.
    const BlocksBoard::Run run = board.FreeRun(key);
    EXPECT_TRUE(run.exit);
    EXPECT_EQ(run.hi, 5);
    const auto range = board.DragRange(key, 100, 50, 100 + 2 * 84 + 42, 50 + 84);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->bottom, 50 + 6 * 84 + 2 * 84);
    // Four cells down it still lies inside (rows 4 and 5); one more takes
    // a cell past row 5.
    EXPECT_FALSE(board.Move(key, 4));
    EXPECT_EQ(board.At(key).row, 4);
    EXPECT_FALSE(board.Solved());
    EXPECT_TRUE(board.Move(key, 1));
    EXPECT_TRUE(board.Solved());
    EXPECT_EQ(board.At(key).row, 6);
    EXPECT_FALSE(board.Occupied(2, 4) || board.Occupied(2, 5));
}

TEST(BlocksBoard, AHorizontalKeyNeverLeaves)
{
    BlocksBoard board;
    const int key = board.Add({ 3, 2, 2, false, true });
    const BlocksBoard::Run run = board.FreeRun(key);
    EXPECT_FALSE(run.exit);
    EXPECT_EQ(run.hi, 5);
    const auto range = board.DragRange(key, 0, 0, 4 * 84, 2 * 84 + 42);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->right, 6 * 84);
    EXPECT_FALSE(board.Move(key, 5));
    EXPECT_EQ(board.At(key).column, 4);
    EXPECT_FALSE(board.Solved());
    EXPECT_FALSE(board.Solve().has_value());
}

TEST(BlocksBoard, SnappingDistances)
{
    const int cases[][2] = { { 0, 0 }, { 42, 0 }, { -42, 0 }, { 43, 1 }, { -43, -1 }, { 126, 1 }, { 127, 2 },
        { -127, -2 }, { 210, 2 }, { 211, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(BlocksBoard::CellsFor(c[0]), c[1]) << c[0];
}

TEST_F(BlocksLayout, TheSearchFindsAShortestWayOutAndItWorks)
{
    const auto steps = board.Solve();
    ASSERT_TRUE(steps.has_value());
    // A out of the key's column (one drag), then the key out.
    EXPECT_EQ(steps->size(), 2u);
    for (const auto& step : *steps) {
        EXPECT_TRUE(board.FreeRun(step.block).movable);
        board.Move(step.block, step.cells);
    }
    EXPECT_TRUE(board.Solved());
}

TEST(BlocksBoard, ABlockedKeyHasNoWayOut)
{
    BlocksBoard board;
    board.Add({ 0, 0, 2, true, true });
    // A wall of two verticals the full height below it cannot move.
    board.Add({ 0, 2, 4, true, false });
    EXPECT_FALSE(board.Solve().has_value());
}

} // namespace
