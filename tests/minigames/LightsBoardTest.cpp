// The lights: which lamps a press toggles, the grid shapes refused, and the
// solver over every pattern of the default 4 x 4 grid.
#include "minigames/LightsBoard.h"

#include <gtest/gtest.h>

namespace {

TEST(LightsBoard, CornerEdgeAndInsidePressesToggleThreeFourAndFive)
{
    struct Case {
        int row, column, toggled;
    };
    const Case cases[] = { { 0, 0, 3 }, { 3, 3, 3 }, { 0, 3, 3 }, { 0, 1, 4 }, { 2, 0, 4 }, { 3, 2, 4 }, { 1, 1, 5 },
        { 2, 2, 5 }, { 4, 0, 0 }, { -1, 1, 0 } };
    for (const Case& c : cases) {
        LightsBoard board;
        ASSERT_TRUE(board.Reset(16, 4));
        EXPECT_EQ(board.Press(c.row, c.column), c.toggled) << c.row << "," << c.column;
        int lit = 0;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                lit += board.On(r, col) ? 1 : 0;
        EXPECT_EQ(lit, c.toggled) << c.row << "," << c.column;
        // The same press again restores the pattern.
        board.Press(c.row, c.column);
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_FALSE(board.On(r, col));
    }
}

TEST(LightsBoard, OneLampOffAnywhereIsNotAllOn)
{
    // Every lamp of grids of several shapes, the first and the last
    // included, is the one left dark in turn.
    const std::pair<int, int> shapes[] = { { 1, 1 }, { 4, 2 }, { 16, 4 }, { 15, 5 }, { 20, 1 }, { 400, 20 } };
    for (const auto& [count, columns] : shapes) {
        LightsBoard board;
        ASSERT_TRUE(board.Reset(count, columns));
        EXPECT_FALSE(board.AllOn()) << count << " lamps, all dark";
        for (int i = 0; i < count; ++i) {
            board.AllLit();
            ASSERT_TRUE(board.AllOn());
            board.Set(i / columns, i % columns, false);
            EXPECT_FALSE(board.AllOn()) << count << " lamps by " << columns << ", lamp " << i << " dark";
        }
    }
}

TEST(LightsBoard, GridsOverTwentyRaggedOrEmptyAreRefused)
{
    EXPECT_EQ(LightsBoard::ShapeOf(16, 4), LightsBoard::Shape::Ok);
    EXPECT_EQ(LightsBoard::ShapeOf(400, 20), LightsBoard::Shape::Ok);
    EXPECT_EQ(LightsBoard::ShapeOf(21, 21), LightsBoard::Shape::TooLarge);
    EXPECT_EQ(LightsBoard::ShapeOf(21, 1), LightsBoard::Shape::TooLarge);
    EXPECT_EQ(LightsBoard::ShapeOf(15, 4), LightsBoard::Shape::Ragged);
    EXPECT_EQ(LightsBoard::ShapeOf(0, 4), LightsBoard::Shape::Empty);
    EXPECT_EQ(LightsBoard::ShapeOf(4, 0), LightsBoard::Shape::Empty);
    LightsBoard board;
    EXPECT_FALSE(board.Reset(15, 4));
    EXPECT_EQ(board.Rows(), 0);
    EXPECT_EQ(board.Press(0, 0), 0);
}

TEST(LightsBoard, TheSolverLightsEverySolvableFourByFourPatternAndFlagsTheRest)
{
    int solvable = 0;
    for (unsigned pattern = 0; pattern < (1u << 16); ++pattern) {
        LightsBoard board;
        ASSERT_TRUE(board.Reset(16, 4));
        for (int i = 0; i < 16; ++i)
            board.Set(i / 4, i % 4, (pattern >> i) & 1u);
        const auto presses = board.Solve();
        if (!presses)
            continue;
        ++solvable;
        for (int i = 0; i < 16; ++i)
            if ((*presses)[size_t(i)])
                board.Press(i / 4, i % 4);
        ASSERT_TRUE(board.AllOn()) << pattern;
    }
    // Four independent quiet patterns: one pattern in sixteen.
    EXPECT_EQ(solvable, 65536 / 16);
    // All off is among them; a 5 x 5 grid has its own solution from dark.
    LightsBoard dark;
    ASSERT_TRUE(dark.Reset(16, 4));
    EXPECT_TRUE(dark.Solvable());
    ASSERT_TRUE(dark.Reset(25, 5));
    const auto presses = dark.Solve();
    ASSERT_TRUE(presses);
    for (int i = 0; i < 25; ++i)
        if ((*presses)[size_t(i)])
            dark.Press(i / 5, i % 5);
    EXPECT_TRUE(dark.AllOn());
}

TEST(LightsBoard, ALargeGridIsSolvedToo)
{
    LightsBoard board;
    ASSERT_TRUE(board.Reset(400, 20));
    board.Press(3, 7);
    board.Press(19, 19);
    const auto presses = board.Solve();
    ASSERT_TRUE(presses);
    for (int i = 0; i < 400; ++i)
        if ((*presses)[size_t(i)])
            board.Press(i / 20, i % 20);
    EXPECT_TRUE(board.AllOn());
}

} // namespace
