// The pipe puzzle's rules without pictures: openings by kind and angle,
// water flow with its leaks, turns on the clock, and the win rule (each
// source alone reaches every drain).
#include "minigames/TubesBoard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

constexpr unsigned kUp = 1, kRight = 2, kDown = 4, kLeft = 8;

TEST(TubesBoard, OpeningsTurnWithTheAngle)
{
    struct Case {
        int kind;
        int angle;
        unsigned openings;
    };
    const Case cases[] = {
        { TubesBoard::kLine, 0, kUp | kDown },
        { TubesBoard::kLine, 90, kRight | kLeft },
        { TubesBoard::kLine, 180, kUp | kDown },
        { TubesBoard::kCorner, 0, kUp | kRight },
        { TubesBoard::kCorner, 90, kRight | kDown },
        { TubesBoard::kCorner, 180, kDown | kLeft },
        { TubesBoard::kCorner, 270, kLeft | kUp },
        { TubesBoard::kCorner, 360, kUp | kRight },
        { TubesBoard::kTriangle, 0, kUp | kRight | kLeft },
        { TubesBoard::kTriangle, 90, kUp | kRight | kDown },
        { TubesBoard::kTriangle, 270, kUp | kDown | kLeft },
        { TubesBoard::kCross, 90, kUp | kRight | kDown | kLeft },
        { TubesBoard::kTopTube, 0, kDown },
        { TubesBoard::kRightTube, 0, kLeft },
        { TubesBoard::kBottomTube, 0, kUp },
        { TubesBoard::kLeftTube, 0, kRight },
        { TubesBoard::kEmpty, 90, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TubesBoard::Rotated(TubesBoard::Openings(c.kind), c.angle), c.openings)
            << "kind " << c.kind << " at " << c.angle;
}

TEST(TubesBoard, AuthoredAnglesAndSuffixes)
{
    const std::pair<float, int> angles[] = { { 90.0f, 90 }, { 180.7f, 180 }, { 270.0f, 270 }, { 45.0f, 0 },
        { -90.0f, 0 }, { 360.0f, 0 }, { 1e30f, 0 }, { NAN, 0 } };
    for (const auto& [degrees, whole] : angles)
        EXPECT_EQ(TubesBoard::AuthoredAngle(degrees), whole) << degrees;
    int kind = -1, role = -1;
    ASSERT_TRUE(TubesBoard::ParseSuffix("_BottomIn", kind, role));
    EXPECT_EQ(kind, TubesBoard::kBottomTube);
    EXPECT_EQ(role, TubesBoard::kDrain);
    ASSERT_TRUE(TubesBoard::ParseSuffix("_LeftOut", kind, role));
    EXPECT_EQ(kind, TubesBoard::kLeftTube);
    EXPECT_EQ(role, TubesBoard::kSource);
    EXPECT_FALSE(TubesBoard::ParseSuffix("_Elbow", kind, role));
}

// A source at the top of column 2 over a line, a corner and a drain
// coming in from the right of row 2:
//   C2R0 source (opening down), C2R1 line, C2R2 corner (up, right),
//   C3R2 line turned (left, right), C4R2 drain "_RightIn" (opening left).
TubesBoard Chain()
{
    TubesBoard board;
    board.Set(2, 0, TubesBoard::kTopTube, TubesBoard::kSource, 0);
    board.Set(2, 1, TubesBoard::kLine, TubesBoard::kPlain, 0);
    board.Set(2, 2, TubesBoard::kCorner, TubesBoard::kPlain, 0);
    board.Set(3, 2, TubesBoard::kLine, TubesBoard::kPlain, 90);
    board.Set(4, 2, TubesBoard::kRightTube, TubesBoard::kDrain, 0);
    board.At(3, 2).angle = 90;
    return board;
}

TEST(TubesBoard, ABoardThatStartsConnectedIsSolvedAtTheFirstEvaluation)
{
    TubesBoard board = Chain();
    board.Flow();
    EXPECT_EQ(board.LeakCount(), 0);
    EXPECT_TRUE(board.At(4, 2).wet);
    // Without a turn nothing is evaluated; the puzzle marks the start dirty.
    board.EvaluateIfDirty();
    EXPECT_FALSE(board.Solved());
    board.MarkDirty();
    board.EvaluateIfDirty();
    EXPECT_TRUE(board.Solved());
}

TEST(TubesBoard, EndsFacingTheBorderAnEmptyCellOrAClosedSideLeak)
{
    struct Case {
        const char* what;
        int col, row, kind, angle;
        int leakCol, leakRow;
        unsigned leaks;
    };
    // Each case changes one cell of the chain.
    const Case cases[] = {
        // The corner turned to (down, left): the line above ends on its
        // closed side, and nothing else gets wet.
        { "closed side", 2, 2, TubesBoard::kCorner, 180, 2, 1, kDown },
        // The line across row 2 gone: the corner's right end meets an empty
        // cell.
        { "empty cell", 3, 2, TubesBoard::kEmpty, 0, 2, 2, kRight },
        // A triangle in the line: its spare end meets an empty cell.
        { "spare end", 2, 1, TubesBoard::kTriangle, 90, 2, 1, kRight },
    };
    for (const Case& c : cases) {
        TubesBoard board = Chain();
        board.Set(c.col, c.row, c.kind, TubesBoard::kPlain, 0);
        board.At(c.col, c.row).angle = c.angle;
        board.Flow();
        EXPECT_EQ(board.At(c.leakCol, c.leakRow).leaks, c.leaks) << c.what;
        EXPECT_GT(board.LeakCount(), 0) << c.what;
    }
    // An end on the grid's own edge: a line standing on row 0 under no
    // source, reached from below, leaks upward.
    TubesBoard board;
    board.Set(5, 1, TubesBoard::kBottomTube, TubesBoard::kSource, 0);
    board.Set(5, 0, TubesBoard::kLine, TubesBoard::kPlain, 0);
    board.Flow();
    EXPECT_EQ(board.At(5, 0).leaks, kUp);
    board.Set(7, 0, TubesBoard::kLeftTube, TubesBoard::kSource, 0);
    board.Flow();
    EXPECT_EQ(board.At(7, 0).leaks, kRight);
    EXPECT_EQ(board.LeakCount(), 2);
}

TEST(TubesBoard, ATurningPieceBlocksTheWaterAndTheWaterLeaksBeforeIt)
{
    TubesBoard board = Chain();
    ASSERT_TRUE(board.StartTurn(2, 2, 1));
    EXPECT_TRUE(board.Turning());
    // The line above leaks into the turning corner, which carries nothing.
    EXPECT_EQ(board.At(2, 1).leaks, kDown);
    EXPECT_FALSE(board.At(2, 2).wet);
    EXPECT_EQ(board.At(2, 2).leaks, 0u);
    EXPECT_FALSE(board.At(3, 2).wet);
    // A second turn waits for the first; fixed pieces never turn.
    EXPECT_FALSE(board.StartTurn(2, 1, 1));
    EXPECT_FALSE(board.StartTurn(2, 0, 1));
}

TEST(TubesBoard, TurnsRunOnTheClockRightFrom0Through360To270AndLeftFrom270To0)
{
    TubesBoard board = Chain();
    ASSERT_TRUE(board.StartTurn(2, 2, -1));
    EXPECT_EQ(board.At(2, 2).angle, 360);
    // The first step takes the start time.
    EXPECT_FALSE(board.StepTurn(1000, 1.0f));
    EXPECT_EQ(board.At(2, 2).angle, 360);
    EXPECT_FALSE(board.StepTurn(1150, 1.0f));
    EXPECT_EQ(board.At(2, 2).angle, 315);
    EXPECT_TRUE(board.StepTurn(1300, 1.0f));
    EXPECT_EQ(board.At(2, 2).angle, 270);
    EXPECT_FALSE(board.Turning());
    EXPECT_TRUE(board.Dirty());

    ASSERT_TRUE(board.StartTurn(2, 2, 1));
    EXPECT_FALSE(board.StepTurn(0, 3.0f));
    EXPECT_FALSE(board.StepTurn(50, 3.0f));
    EXPECT_EQ(board.At(2, 2).angle, 270 + 45);
    EXPECT_TRUE(board.StepTurn(100, 3.0f));
    EXPECT_EQ(board.At(2, 2).angle, 0);
    board.EvaluateIfDirty();
    EXPECT_TRUE(board.Solved());
}

TEST(TubesBoard, EachSourceAloneMustReachEveryDrain)
{
    // Two separate chains: source A to drain A in column 1, source B to
    // drain B in column 5. Nothing leaks, yet neither source reaches both.
    TubesBoard board;
    for (int col : { 1, 5 }) {
        board.Set(col, 0, TubesBoard::kTopTube, TubesBoard::kSource, 0);
        for (int row = 1; row < 10; ++row)
            board.Set(col, row, TubesBoard::kLine, TubesBoard::kPlain, 0);
        board.Set(col, 10, TubesBoard::kBottomTube, TubesBoard::kDrain, 0);
    }
    board.Flow();
    board.MarkDirty();
    board.EvaluateIfDirty();
    EXPECT_EQ(board.LeakCount(), 0);
    EXPECT_EQ(board.SolvedSources(), 0);
    EXPECT_FALSE(board.Solved());

    // Joined by a bar across row 5 (triangles in both columns, lines
    // between) each source reaches both drains.
    board.Set(1, 5, TubesBoard::kTriangle, TubesBoard::kPlain, 90);
    board.At(1, 5).angle = 90;
    board.Set(5, 5, TubesBoard::kTriangle, TubesBoard::kPlain, 270);
    board.At(5, 5).angle = 270;
    for (int col = 2; col < 5; ++col) {
        board.Set(col, 5, TubesBoard::kLine, TubesBoard::kPlain, 90);
        board.At(col, 5).angle = 90;
    }
    board.Flow();
    board.MarkDirty();
    board.EvaluateIfDirty();
    EXPECT_EQ(board.LeakCount(), 0);
    EXPECT_EQ(board.SolvedSources(), 2);
    EXPECT_TRUE(board.Solved());
}

TEST(TubesBoard, TheSkipSetsAuthoredAnglesAndEndsARunningTurn)
{
    TubesBoard board = Chain();
    board.At(3, 2).angle = 0;
    board.At(2, 1).angle = 180; // a line half a turn round carries water alike
    ASSERT_TRUE(board.StartTurn(2, 2, 1));
    EXPECT_TRUE(board.SetToAuthored(2, 2));
    EXPECT_FALSE(board.Turning());
    EXPECT_TRUE(board.SetToAuthored(3, 2));
    EXPECT_TRUE(board.SetToAuthored(2, 1));
    EXPECT_FALSE(board.SetToAuthored(2, 1));
    EXPECT_FALSE(board.SetToAuthored(2, 0));
    board.EvaluateIfDirty();
    EXPECT_TRUE(board.Solved());
}

TEST(TubesBoard, AuthoredAnglesAreCheckedWhereverThePiecesStand)
{
    struct Case {
        const char* what;
        int cornerAuthored;
        bool solves;
    } cases[] = {
        { "the chain as authored", 0, true },
        // The corner authored a quarter round: the line above it leaks.
        { "the corner authored wrong", 90, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TubesBoard board = Chain();
        board.At(2, 2).authored = c.cornerAuthored;
        // Wherever the pieces stand now (and a turn running) does not count.
        board.At(2, 1).angle = 90;
        ASSERT_TRUE(board.StartTurn(3, 2, 1));
        int leaks = -1;
        EXPECT_EQ(board.AuthoredSolves(&leaks), c.solves);
        EXPECT_EQ(leaks == 0, c.solves);
        EXPECT_TRUE(board.Turning()) << "the board itself is left alone";
        EXPECT_EQ(board.At(2, 1).angle, 90);
    }
}

} // namespace
