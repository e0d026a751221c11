// The fifteen puzzle's rules without pictures: move states around the hole,
// a seeded shuffle, the in-place count, auto-solve and the solving clicks.
#include "minigames/TagBoard.h"

#include "app/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A size x size board; the hole at the last cell.
TagBoard MakeBoard(int size = 4)
{
    TagBoard board;
    // Tiles go in row by row with their cell as home, so the board starts solved and the hole is
    // the last tile added.
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col)
            board.AddTile(col, row, col == size - 1 && row == size - 1);
    // Move states depend on where the hole is, so they are worked out once the whole layout
    // stands.
    board.UpdateMoveStates();
    return board;
}

// Recounts from the cells themselves, the hole included, as an independent check on the board's
// own InPlace. A solved 4 x 4 board gives 16.
int CountInPlace(const TagBoard& board)
{
    int n = 0;
    for (int i = 0; i < board.Count(); ++i)
        n += board.At(i).col == board.At(i).homeCol && board.At(i).row == board.At(i).homeRow ? 1 : 0;
    return n;
}

TEST(TagBoard, TileNamesGiveTheirHomeCells)
{
    int col = -1, row = -1;
    // The column comes before the row in the name.
    EXPECT_TRUE(TagBoard::ParseTileName("tag_Move_Block_2_3", col, row));
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 3);
    EXPECT_FALSE(TagBoard::ParseTileName("tag_Move_Block_2", col, row));
    EXPECT_FALSE(TagBoard::ParseTileName("tag_Move_Block_x_1", col, row));
}

TEST(TagBoard, MoveStatesAroundTheHole)
{
    TagBoard board;
    // A plus around the hole at (1, 1), and a corner.
    const int hole = board.AddTile(1, 1, true);
    // Each state names the tile's side of the hole, with rows growing downward: (1, 2) is below
    // (1, 1).
    const int right = board.AddTile(2, 1, false);
    const int left = board.AddTile(0, 1, false);
    const int below = board.AddTile(1, 2, false);
    const int above = board.AddTile(1, 0, false);
    const int corner = board.AddTile(0, 0, false);
    board.UpdateMoveStates();
    EXPECT_EQ(board.At(right).moveState, TagBoard::kRightOfHole);
    EXPECT_EQ(board.At(left).moveState, TagBoard::kLeftOfHole);
    EXPECT_EQ(board.At(below).moveState, TagBoard::kBelowHole);
    EXPECT_EQ(board.At(above).moveState, TagBoard::kAboveHole);
    EXPECT_EQ(board.At(corner).moveState, TagBoard::kNotNext);
    EXPECT_EQ(board.At(hole).moveState, TagBoard::kNotNext);

    // A tile that is not next to the hole, and the hole itself, are refused.
    EXPECT_FALSE(board.Move(corner));
    EXPECT_FALSE(board.Move(hole));
    EXPECT_TRUE(board.Move(right));
    EXPECT_EQ(board.At(right).col, 1);
    EXPECT_EQ(board.At(hole).col, 2);
    // The move exchanges the tile and the hole, so both leave home: 6 - 2 = 4 remain in place.
    EXPECT_EQ(board.InPlace(), board.Count() - 2);
    // The moved tile now stands at (1, 1) with the hole at (2, 1), so its side flips, while the
    // tile at (0, 1) is two cells away and can no longer move.
    EXPECT_EQ(board.At(right).moveState, TagBoard::kLeftOfHole);
    EXPECT_EQ(board.At(left).moveState, TagBoard::kNotNext);
}

TEST(TagBoard, SeededShufflesEndUnsolvedWithTheRightCountAndSolveBack)
{
    for (uint32_t seed : { 1u, 7u, 42u, 2026u }) {
        Random random(seed);
        TagBoard board = MakeBoard();
        int reported = 0;
        ASSERT_TRUE(board.Shuffle(50, random, [&](int) { ++reported; }));
        // The callback must run once for each of the 50 steps.
        EXPECT_EQ(reported, 50);
        EXPECT_FALSE(board.IsSolved()) << "seed " << seed;
        EXPECT_EQ(board.InPlace(), CountInPlace(board)) << "seed " << seed;
        // The cells stay a permutation.
        std::set<std::pair<int, int>> cells;
        for (int i = 0; i < board.Count(); ++i)
            cells.emplace(board.At(i).col, board.At(i).row);
        // Sixteen distinct cells for sixteen tiles means that no two tiles share a cell.
        EXPECT_EQ(cells.size(), 16u);

        // Clicking the solution's tiles in order is always legal and ends home.
        TagBoard copy = board;
        // The solution is computed once, before the first click. Each of its tiles must be next to
        // the hole when its turn comes, so the order matters.
        for (int tile : copy.Solve())
            ASSERT_TRUE(copy.Move(tile));
        EXPECT_TRUE(copy.IsSolved());
        EXPECT_TRUE(copy.Solve().empty());

        // Auto-solve from the same board.
        board.SolveSwaps();
        EXPECT_TRUE(board.IsSolved());
        EXPECT_EQ(CountInPlace(board), 16);
    }
}

TEST(TagBoard, AutoSolveFromRandomPermutations)
{
    Random random(99);
    for (int round = 0; round < 20; ++round) {
        TagBoard board = MakeBoard(3);
        // Arbitrary exchanges, legal or not.
        for (int i = 0; i < 30; ++i)
            board.Swap(random.Below(9), random.Below(9));
        EXPECT_EQ(board.InPlace(), CountInPlace(board));
        board.SolveSwaps();
        EXPECT_TRUE(board.IsSolved());
        EXPECT_EQ(CountInPlace(board), 9);
    }
}

TEST(TagBoard, ThePickerDrawsEveryValueOncePerRound)
{
    Random random(3);
    for (int count : { 16, 9, 1 }) {
        // The picker outlives the inner rounds, so the second round shows that it starts afresh by
        // itself once all values are drawn.
        NoRepeatPicker picker(count);
        for (int round = 0; round < 2; ++round) {
            std::set<int> seen;
            for (int i = 0; i < count; ++i)
                seen.insert(picker.Draw(random));
            EXPECT_EQ(int(seen.size()), count);
            // With the size check above, a largest value of count - 1 pins the draws to 0 up to
            // count - 1; for a count of 1 that is just 0.
            EXPECT_EQ(*seen.rbegin(), count - 1);
        }
    }
    NoRepeatPicker empty(0);
    EXPECT_EQ(empty.Draw(random), -1);
}

TEST(TagBoard, AShuffleWithNothingToMoveEnds)
{
    TagBoard board;
    board.AddTile(0, 0, true);
    // This tile is far from the hole at (0, 0), so no legal move exists and the shuffle must give
    // up with false instead of searching on.
    board.AddTile(5, 5, false);
    board.UpdateMoveStates();
    Random random(1);
    EXPECT_FALSE(board.Shuffle(50, random, [](int) {}));
}

} // namespace
