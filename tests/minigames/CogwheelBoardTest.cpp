// The cogwheel board apart from nodes: reading the grid, power spreading
// from the driving cogs, the hole a click prefers, and the mix by random
// target swaps, which leaves the central bands alone and always gives a
// board that a breadth-first search over clicks can solve.
#include "minigames/CogwheelBoard.h"

#include "app/Random.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace {

CogwheelBoard Board(const std::vector<std::string>& rows)
{
    CogwheelBoard board;
    Random random(3);
    EXPECT_EQ(board.Read(rows, random), CogwheelBoard::ReadResult::Ok);
    return board;
}

// The fewest clicks (cells by index) from the board to a solved one; -1
// when no clicks can solve it (searched up to `limit` boards).
int ClicksToSolve(const CogwheelBoard& start, size_t limit = 200000)
{
    std::deque<std::pair<CogwheelBoard, int>> open { { start, 0 } };
    std::set<std::string> seen { start.Key() };
    while (!open.empty() && seen.size() < limit) {
        auto [board, depth] = open.front();
        open.pop_front();
        if (board.Solved())
            return depth;
        for (int cell = 0; cell < board.CellCount(); ++cell) {
            CogwheelBoard next = board;
            if (next.Slide(cell) >= 0 && seen.insert(next.Key()).second)
                open.emplace_back(next, depth + 1);
        }
    }
    return -1;
}

TEST(CogwheelBoard, ReadingRefusesBadGridsAndLeavesNothingBehind)
{
    struct Case {
        std::vector<std::string> rows;
        CogwheelBoard::ReadResult result;
    };
    const std::string wide(21, '0');
    const Case cases[] = {
        { {}, CogwheelBoard::ReadResult::Empty },
        { { "" }, CogwheelBoard::ReadResult::Empty },
        { { "012", "01" }, CogwheelBoard::ReadResult::Ragged },
        { { wide }, CogwheelBoard::ReadResult::TooLarge },
        { std::vector<std::string>(21, "0"), CogwheelBoard::ReadResult::TooLarge },
        { std::vector<std::string>(20, std::string(20, '6')), CogwheelBoard::ReadResult::Ok },
    };
    for (const Case& c : cases) {
        CogwheelBoard board = Board({ "4365" });
        Random random(1);
        EXPECT_EQ(board.Read(c.rows, random), c.result) << c.rows.size();
        if (c.result != CogwheelBoard::ReadResult::Ok) {
            EXPECT_EQ(board.Rows(), 0);
            EXPECT_EQ(board.Columns(), 0);
            EXPECT_EQ(board.CellCount(), 0);
        }
    }
}

TEST(CogwheelBoard, DigitsGiveTheirCellsAndDrawnOnesStayInRange)
{
    CogwheelBoard board = Board({ "0123456x9" });
    const int types[] = { 0, 1, 2, 3, 4, 5, 6, 0, CogwheelBoard::Bare };
    const bool clickable[] = { true, false, false, true, false, false, false, true, false };
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(board.At(board.CellAt(0, c)).type, types[c]) << c;
        EXPECT_EQ(board.Clickable(board.CellAt(0, c)), clickable[c]) << c;
    }
    // A bare cell is movable (a neighbour may swap with it) yet never clicked.
    EXPECT_TRUE(board.At(board.CellAt(0, 8)).movable);
    EXPECT_LT(board.Slide(board.CellAt(0, 8)), 0);
    Random random(9);
    std::set<int> sevens, eights;
    for (int i = 0; i < 200; ++i) {
        sevens.insert(CogwheelBoard::TypeOf('7', random));
        eights.insert(CogwheelBoard::TypeOf('8', random));
    }
    EXPECT_EQ(sevens, (std::set<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(eights, (std::set<int> { 0, 3 }));
}

TEST(CogwheelBoard, PowerSpreadsAcrossEdgesOnlyAndNeighboursTurnInOpposition)
{
    // The driver turns the cogs touching it in a chain, not across a
    // plain cell nor across a corner.
    CogwheelBoard board = Board({ "4320", "0035", "3000" });
    auto turning = [&](int r, int c) { return board.At(board.CellAt(r, c)).turning; };
    EXPECT_TRUE(turning(0, 0) && turning(0, 1) && turning(0, 2) && turning(1, 2) && turning(1, 3));
    EXPECT_FALSE(turning(2, 0));
    EXPECT_TRUE(board.Solved());
    // A gap in the chain: the target stands still until the cog closes it.
    CogwheelBoard broken = Board({ "4365" });
    EXPECT_FALSE(broken.Solved());
    EXPECT_TRUE(broken.At(broken.CellAt(0, 1)).turning);
    broken.Slide(broken.CellAt(0, 1));
    EXPECT_FALSE(broken.At(broken.CellAt(0, 2)).turning);
    EXPECT_EQ(CogwheelBoard::Phase(0, 0), 5.0f);
    EXPECT_EQ(CogwheelBoard::Phase(0, 1), 0.0f);
    EXPECT_EQ(CogwheelBoard::Phase(3, 5), 5.0f);
    // No target cog: solved.
    EXPECT_TRUE(Board({ "4360" }).Solved());
}

TEST(CogwheelBoard, AClickPrefersTheHoleAboveThenBelowLeftAndRight)
{
    struct Case {
        std::vector<std::string> rows;
        int direction;
        int holeRow, holeColumn;
    };
    // The clicked cell is the plain one in the middle.
    const Case cases[] = {
        { { "161", "606", "161" }, 3, 0, 1 },
        { { "111", "606", "161" }, 4, 2, 1 },
        { { "111", "606", "111" }, 1, 1, 0 },
        { { "111", "106", "111" }, 2, 1, 2 },
        { { "111", "101", "111" }, 0, -1, -1 },
    };
    for (const Case& c : cases) {
        CogwheelBoard board = Board(c.rows);
        const int cell = board.CellAt(1, 1);
        int hole = -1;
        EXPECT_EQ(board.HoleBeside(cell, &hole), c.direction) << c.rows[0] << c.rows[1] << c.rows[2];
        if (c.direction == 0) {
            EXPECT_LT(board.Slide(cell), 0);
            continue;
        }
        EXPECT_EQ(hole, board.CellAt(c.holeRow, c.holeColumn));
        EXPECT_EQ(board.Slide(cell), hole);
        EXPECT_EQ(board.CellAt(c.holeRow, c.holeColumn), cell);
        EXPECT_EQ(board.CellAt(1, 1), hole);
    }
    // Fixed cells and holes do not swap.
    CogwheelBoard board = Board({ "16" });
    EXPECT_FALSE(board.Swap(board.CellAt(0, 0), board.CellAt(0, 1)));
    EXPECT_FALSE(board.Swap(board.CellAt(0, 1), board.CellAt(0, 1)));
}

TEST(CogwheelBoard, AMixCanAlwaysBeSolvedByClicks)
{
    struct Case {
        std::vector<std::string> rows;
        int clearRows;
        int clearColumns;
        // Some seed's swaps left a board clicks cannot solve (taken back).
        bool someUnsolvable;
        // Every seed ends with slides: no swap pass can be solved.
        bool bySlides;
    } cases[] = {
        // Open boards: every swap keeps the board solvable.
        { { "4330", "0630", "1035" }, 1, 1, false, false },
        { { "43300", "60306", "10335" }, 1, 1, false, false },
        // A pocket of two plain cells no hole reaches (bottom right): a
        // cog swapped into it is lost, and such a pass is drawn again.
        { { "43301", "06301", "10351", "11100" }, 1, 1, true, false },
        // The only hole sits in the central cross, where no target is
        // drawn: every pass sends the cog into a pocket, so the mix is
        // made by slides; without bands the hole can be drawn.
        { { "14351", "11611", "00100" }, 1, 1, true, true },
        { { "14351", "11611", "00100" }, 0, 0, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.front() + " bands " + std::to_string(c.clearRows) + "x" + std::to_string(c.clearColumns));
        bool someUnsolvable = false, allBySlides = true;
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            CogwheelBoard board = Board(c.rows);
            ASSERT_TRUE(board.Solved());
            Random random(seed);
            const CogwheelBoard::MixResult mixed = board.Mix(random, c.clearRows, c.clearColumns);
            EXPECT_FALSE(mixed.stuck || mixed.stillSolved) << "seed " << seed;
            EXPECT_FALSE(board.Solved()) << "seed " << seed;
            EXPECT_GT(ClicksToSolve(board), 0) << "seed " << seed;
            someUnsolvable = someUnsolvable || mixed.unsolvable > 0;
            allBySlides = allBySlides && mixed.bySlides;
            board.PutHome();
            EXPECT_TRUE(board.AllHome() && board.Solved());
        }
        EXPECT_EQ(someUnsolvable, c.someUnsolvable);
        EXPECT_EQ(allBySlides, c.bySlides);
    }
}

TEST(CogwheelBoard, TheClearBandsKeepEverySwapOutOfTheMiddle)
{
    struct Band {
        int places;
        int size;
        int first;
        int last;
    } bands[] = {
        { 4, 1, 2, 3 }, { 5, 1, 2, 3 }, { 3, 1, 1, 2 }, { 6, 2, 2, 4 }, { 4, 2, 1, 3 }, { 7, 5, 1, 6 },
        // Too few places, or no band asked for.
        { 2, 1, 0, 0 }, { 4, 3, 0, 0 }, { 5, 0, 0, 0 }, { 5, -2, 0, 0 },
    };
    Random random(5);
    for (const Band& b : bands) {
        SCOPED_TRACE(std::to_string(b.places) + " places, band " + std::to_string(b.size));
        const CogwheelBoard::Band band = CogwheelBoard::ClearBand(b.places, b.size);
        EXPECT_EQ(band.first, b.first);
        EXPECT_EQ(band.last, b.last);
        int before = 0, after = 0;
        for (int i = 0; i < 400; ++i) {
            const int target = CogwheelBoard::DrawTarget(random, b.places, band);
            ASSERT_TRUE(target >= 0 && target < b.places);
            EXPECT_FALSE(band.Holds(target)) << target;
            (target < band.first ? before : after) += 1;
        }
        // Six draws in ten after the band.
        if (!band.Empty())
            EXPECT_TRUE(after > 200 && after < 280 && before > 0) << before << " before, " << after << " after";
    }

    // Movable cogs and plain cells all round a middle cross of plain
    // cells: with the bands no cog is swapped into the cross; without them
    // some are.
    const std::vector<std::string> rows = { "30030", "03003", "00000", "30030", "03063" };
    auto cogsInTheCross = [](const CogwheelBoard& board) {
        int count = 0;
        for (int cell = 0; cell < board.CellCount(); ++cell) {
            const CogwheelBoard::Cell& c = board.At(cell);
            count += c.type == CogwheelBoard::MovableCog && (c.row == 2 || c.column == 2);
        }
        return count;
    };
    int withoutBands = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        CogwheelBoard banded = Board(rows);
        Random first(seed);
        const CogwheelBoard::SwapPass pass
            = banded.MixBySwaps(first, CogwheelBoard::ClearBand(5, 1), CogwheelBoard::ClearBand(5, 1));
        EXPECT_TRUE(pass.moved);
        EXPECT_EQ(pass.unswapped, 0);
        EXPECT_EQ(cogsInTheCross(banded), 0) << "seed " << seed;
        // The puzzle's mix, with the settings' default bands of one row
        // and one column.
        CogwheelBoard mixed = Board(rows);
        Random third(seed);
        mixed.Mix(third);
        EXPECT_EQ(cogsInTheCross(mixed), 0) << "seed " << seed;
        CogwheelBoard open = Board(rows);
        Random second(seed);
        open.MixBySwaps(second, CogwheelBoard::ClearBand(5, 0), CogwheelBoard::ClearBand(5, 0));
        withoutBands += cogsInTheCross(open);
    }
    EXPECT_GT(withoutBands, 0);
}

TEST(CogwheelBoard, ACellWhoseDrawsFindNoPlainCellOrHoleIsCounted)
{
    // Two cogs, the hole in the middle column (which the band keeps out of
    // the draws) and two fixed cells: each of the three movable cells
    // draws five times without finding a plain cell or a hole and takes
    // the last place drawn anyway (a fixed one refuses). Without the band
    // the hole can be drawn, and finding itself it stays.
    int withoutBands = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        CogwheelBoard banded = Board({ "33611" });
        Random random(seed);
        EXPECT_EQ(banded.MixBySwaps(random, {}, CogwheelBoard::ClearBand(5, 1)).unswapped, 3) << "seed " << seed;
        CogwheelBoard open = Board({ "33611" });
        withoutBands += open.MixBySwaps(random, {}, {}).unswapped;
    }
    EXPECT_LT(withoutBands, 8 * 3);
}

TEST(CogwheelBoard, MixingAGridWithoutTargetsOrMovesEndsAtOnce)
{
    // No target: one pass, the board counts solved.
    std::vector<std::string> rows(19, "43000000000000000000");
    rows.push_back("43000000000000000006");
    CogwheelBoard free = Board(rows);
    Random random(2);
    CogwheelBoard::MixResult mixed = free.Mix(random);
    EXPECT_EQ(mixed.passes, 1);
    EXPECT_FALSE(mixed.stuck || mixed.stillSolved);
    EXPECT_TRUE(free.Solved());
    // Nothing movable beside a hole: the pass is stuck.
    CogwheelBoard fixed = Board({ "4125" });
    mixed = fixed.Mix(random);
    EXPECT_TRUE(mixed.stuck);
    EXPECT_EQ(mixed.passes, 1);
    // Every mix solved (the target sits beside the driver): capped.
    CogwheelBoard always = Board({ "4560" });
    mixed = always.Mix(random, 1, 1, 7);
    EXPECT_TRUE(mixed.stillSolved);
    EXPECT_EQ(mixed.passes, 7);
}

TEST(CogwheelBoard, DrawsThatLeaveATargetStillAreDrawnAgain)
{
    struct Case {
        std::vector<std::string> rows;
        bool drawn;
        bool fellBack;
        bool solvedAtHome;
    } cases[] = {
        // Fixed types: read once, solved at home or not.
        { { "4335" }, false, false, true },
        { { "4305" }, false, false, false },
        // Two 7s between driver and target: a draw carries the turning
        // only when both are cogs (one in four); some draw does.
        { { "4775" }, true, false, true },
        // An 8 is a cog six times in ten.
        { { "4885", "1111" }, true, false, true },
        // No draw can help past a plain cell: the 7s become cogs and the
        // board still leaves the target still.
        { { "47075" }, true, true, false },
        // No target: solved whatever is drawn.
        { { "4776" }, true, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.front());
        Random random(11);
        CogwheelBoard board;
        const CogwheelBoard::PlayableRead read = board.ReadPlayable(c.rows, random);
        EXPECT_EQ(read.result, CogwheelBoard::ReadResult::Ok);
        EXPECT_EQ(read.draws > 0, c.drawn);
        EXPECT_LE(read.draws, CogwheelBoard::kMaxDraws);
        EXPECT_EQ(read.fellBack, c.fellBack);
        EXPECT_EQ(read.solvedAtHome, c.solvedAtHome);
        EXPECT_EQ(read.solvedAtHome, !board.HasTargets() || board.Solved());
        if (c.fellBack)
            EXPECT_EQ(board.At(1).type, CogwheelBoard::MovableCog);
    }
    CogwheelBoard board;
    Random random(1);
    EXPECT_EQ(board.ReadPlayable({ "47", "7" }, random).result, CogwheelBoard::ReadResult::Ragged);
}

} // namespace
