// The sum square's rules: the quarters of the codes, the map order's codes,
// any layout of 34 in every quarter solving, the shuffle and the skip's
// swaps home.
#include "minigames/SumSquareBoard.h"

#include "app/Random.h"

#include <gtest/gtest.h>

namespace {

// A board from numbers by rows (top to bottom, codes 1..4), built in the
// map's order (the k-th tile at 4 - k mod 4, 4 - k div 4).
SumSquareBoard BoardOf(const int numbers[4][4], int tiles = 16)
{
    SumSquareBoard board;
    for (int k = 0; k < tiles; ++k) {
        int column = 0, row = 0;
        SumSquareBoard::CodesOf(k, column, row);
        board.Add(numbers[row - 1][column - 1], k);
    }
    return board;
}

const int kMagic[4][4] = { { 16, 3, 2, 13 }, { 5, 10, 11, 8 }, { 9, 6, 7, 12 }, { 4, 15, 14, 1 } };

TEST(SumSquareBoard, QuartersAndCodes)
{
    const int quarters[4][4] = { { 1, 1, 2, 2 }, { 1, 1, 2, 2 }, { 3, 3, 4, 4 }, { 3, 3, 4, 4 } };
    for (int row = 1; row <= 4; ++row)
        for (int column = 1; column <= 4; ++column)
            EXPECT_EQ(SumSquareBoard::QuarterOf(column, row), quarters[row - 1][column - 1]) << column << "," << row;
    const int codes[][3] = { { 0, 4, 4 }, { 1, 3, 4 }, { 3, 1, 4 }, { 4, 4, 3 }, { 15, 1, 1 } };
    for (const auto& c : codes) {
        int column = 0, row = 0;
        SumSquareBoard::CodesOf(c[0], column, row);
        EXPECT_EQ(column, c[1]) << c[0];
        EXPECT_EQ(row, c[2]) << c[0];
    }
}

TEST(SumSquareBoard, AnyLayoutOf34InEveryQuarterSolves)
{
    SumSquareBoard board = BoardOf(kMagic);
    EXPECT_TRUE(board.Solved());
    // Tiles swapped inside a quarter, and whole quarters exchanged, still
    // add up.
    board.Swap(board.TileAt(1, 1), board.TileAt(2, 2));
    EXPECT_TRUE(board.Solved());
    for (int row = 1; row <= 2; ++row)
        for (int column = 1; column <= 2; ++column)
            board.Swap(board.TileAt(column, row), board.TileAt(column + 2, row + 2));
    EXPECT_TRUE(board.Solved());
    // Across a quarter's edge: 10 and 11 stay in their quarters' sums only
    // when equal.
    board.Swap(board.TileAt(2, 1), board.TileAt(3, 1));
    EXPECT_FALSE(board.Solved());
    EXPECT_EQ(board.Sums()[0] + board.Sums()[1], 68);
}

TEST(SumSquareBoard, TheShuffleNeverEndsSolvedAndTheSkipSwapsLeadHome)
{
    Random random(11);
    for (int round = 0; round < 50; ++round) {
        SumSquareBoard board = BoardOf(kMagic);
        board.Shuffle(random);
        EXPECT_FALSE(board.Solved()) << round;
        for (const auto& swap : board.HomeSwaps())
            board.Swap(swap[0], swap[1]);
        for (int i = 0; i < board.Count(); ++i) {
            EXPECT_EQ(board.At(i).column, board.At(i).homeColumn);
            EXPECT_EQ(board.At(i).row, board.At(i).homeRow);
        }
    }
}

TEST(SumSquareBoard, AShortBoardShufflesOnlyTheTilesItHas)
{
    Random random(5);
    SumSquareBoard board = BoardOf(kMagic, 9);
    board.Shuffle(random);
    ASSERT_EQ(board.Count(), 9);
    // The places stay the nine the map gave.
    for (int i = 0; i < board.Count(); ++i) {
        const int owner = [&] {
            for (int j = 0; j < board.Count(); ++j)
                if (board.At(j).homeColumn == board.At(i).column && board.At(j).homeRow == board.At(i).row)
                    return j;
            return -1;
        }();
        EXPECT_GE(owner, 0) << i;
    }
}

} // namespace
