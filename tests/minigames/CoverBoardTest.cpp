// The gear board apart from nodes: reading rows (short rows blocked, rows
// beyond the fifth left out), the start, which clicks are legal, where a
// move ends and what it covers, and the search that covers the board.
#include "minigames/CoverBoard.h"

#include <gtest/gtest.h>

namespace {

using Places = std::vector<std::pair<int, int>>;

TEST(CoverBoard, ReadingTakesFiveCharactersOfAtMostFiveRowsAndBlocksWhatIsMissing)
{
    CoverBoard board;
    CoverBoard::ReadNotes notes;
    EXPECT_EQ(board.Read({ "1111111", "12", "x0901", "11111", "11111", "11111", "11111" }, &notes), 5);
    EXPECT_EQ(notes.extraRows, 2);
    EXPECT_EQ(notes.shortRows, 1);
    // Only five characters count; a short row's missing places are blocked.
    EXPECT_EQ(board.OpenCount(), 5 + 2 + 2 + 5 + 5);
    EXPECT_TRUE(board.Open(1, 1));
    EXPECT_FALSE(board.Open(1, 2) || board.Open(1, 4));
    // Any non-zero digit is open; a non-digit is blocked.
    EXPECT_FALSE(board.Open(2, 0) || board.Open(2, 1) || board.Open(2, 3));
    EXPECT_TRUE(board.Open(2, 2) && board.Open(2, 4));
    // Fewer rows: the rest is blocked; no rows: nothing open, solved.
    EXPECT_EQ(board.Read({ "11111" }), 1);
    EXPECT_FALSE(board.Open(1, 0));
    EXPECT_EQ(board.Read({}), 0);
    EXPECT_TRUE(board.Solved());
    ASSERT_TRUE(board.Solve().has_value());
    EXPECT_TRUE(board.Solve()->empty());
}

TEST(CoverBoard, AMoveRunsToTheFarEndOfTheOpenStretch)
{
    // Start in the middle of row 2 of this board:
    //   11111
    //   11011
    //   10111
    //   11111
    //   11101
    struct Case {
        int row, column;
        bool legal;
        int endRow, endColumn;
        Places covered;
    };
    const Case cases[] = {
        // Right to the edge, whichever cell of the stretch is clicked.
        { 2, 3, true, 2, 4, { { 2, 3 }, { 2, 4 } } },
        { 2, 4, true, 2, 4, { { 2, 3 }, { 2, 4 } } },
        // Left: stops before the block at (2, 1)...
        { 2, 0, true, 2, 2, {} },
        // ...down to the edge; up: stops at once before the block at (1, 2),
        // still a legal click beyond it.
        { 4, 2, true, 4, 2, { { 3, 2 }, { 4, 2 } } },
        { 0, 2, true, 2, 2, {} },
        // Off the gear's row and column, on a block, on its own place.
        { 0, 0, false, 2, 2, {} },
        { 2, 1, false, 2, 2, {} },
        { 2, 2, false, 2, 2, {} },
    };
    for (const Case& c : cases) {
        CoverBoard board;
        board.Read({ "11111", "11011", "10111", "11111", "11101" });
        ASSERT_TRUE(board.Start(2, 2));
        const int open = board.OpenCount();
        EXPECT_EQ(board.LegalTarget(c.row, c.column), c.legal) << c.row << "," << c.column;
        auto move = board.MoveToward(c.row, c.column);
        ASSERT_EQ(move.has_value(), c.legal) << c.row << "," << c.column;
        EXPECT_EQ(board.Row(), c.endRow);
        EXPECT_EQ(board.Column(), c.endColumn);
        if (!move)
            continue;
        EXPECT_EQ(move->covered, c.covered) << c.row << "," << c.column;
        EXPECT_EQ(board.OpenCount(), open - int(c.covered.size()));
        for (const auto& [r, col] : c.covered)
            EXPECT_FALSE(board.Open(r, col));
    }
}

TEST(CoverBoard, CoveredCellsStopTheGearAndCannotBeStartedOn)
{
    CoverBoard board;
    board.Read({ "11111", "11111", "11111", "11111", "11111" });
    EXPECT_FALSE(board.MoveToward(0, 1).has_value()); // no gear yet
    EXPECT_TRUE(board.LegalTarget(4, 4));             // any open cell before the start
    ASSERT_TRUE(board.Start(0, 0));
    EXPECT_FALSE(board.Start(1, 1));
    board.MoveToward(0, 3); // covers the first row
    board.MoveToward(4, 4); // down the last column
    board.MoveToward(4, 0); // along the last row
    // Up the first column: stops below the covered (0, 0).
    auto up = board.MoveToward(2, 0);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->row, 1);
    EXPECT_FALSE(board.LegalTarget(0, 2));
}

TEST(CoverBoard, TheSearchFindsClicksThatCoverEverythingOrNone)
{
    const std::vector<std::string> solvable = { "11111", "11011", "11111", "10111", "11111" };
    CoverBoard board;
    board.Read(solvable);
    const auto clicks = board.Solve();
    ASSERT_TRUE(clicks.has_value());
    ASSERT_FALSE(clicks->empty());
    ASSERT_TRUE(board.Start(clicks->front().first, clicks->front().second));
    for (size_t i = 1; i < clicks->size(); ++i)
        ASSERT_TRUE(board.MoveToward((*clicks)[i].first, (*clicks)[i].second).has_value()) << i;
    EXPECT_TRUE(board.Solved());
    // Two open cells apart from each other cannot both be covered.
    board.Read({ "10001", "00000" });
    EXPECT_FALSE(board.Solve().has_value());
}

} // namespace
