#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The stages of the tubes puzzle, by the numbers it keeps: set up (and
// played), the tubes turned home one by one after a skip.
enum class TubesStage { SetUp = 0, Skipped = 1 };

// The rules of the pipe puzzle apart from its pictures: a grid of 11 rows
// by 8 columns of pipe pieces. Water runs from the sources through the
// openings that face each other; an opening that faces the border, an
// empty cell, a turning piece or a piece without an opening back leaks.
// The board is solved when nothing leaks and each source on its own
// reaches every drain. Directions: 0 up, 1 right, 2 down, 3 left; at angle
// a the local opening d faces (d + a / 90) mod 4.
class TubesBoard {
public:
    static constexpr int kRows = 11;
    static constexpr int kCols = 8;
    // A quarter turn lasts this long at speed 1.
    static constexpr int kTurnMs = 300;

    enum Kind {
        kEmpty = 0,
        kLine = 2,
        kTriangle = 3,
        kCorner = 4,
        kCross = 5,
        kTopTube = 6,
        kRightTube = 7,
        kBottomTube = 8,
        kLeftTube = 9,
    };
    enum Role { kPlain = 0, kSource = 1, kDrain = 2 };

    struct Piece {
        int kind = kEmpty;
        int role = kPlain;
        // The angle the map gives: the solution.
        int authored = 0;
        // 0, 90, 180, 270 (360 while a backward turn from 0 runs).
        int angle = 0;
        int turnStart = 0;
        int turnDirection = 0;
        bool turnTimed = false;
        int64_t turnStartMs = 0;
        bool wet = false;
        // Bit d: water escapes here toward direction d.
        unsigned leaks = 0;
    };

    // The openings of a kind at angle 0, bit d for direction d.
    static unsigned Openings(int kind);
    static bool Turnable(int kind) { return kind >= kLine && kind <= kCross; }
    static bool Fixed(int kind) { return kind >= kTopTube && kind <= kLeftTube; }
    // The openings at an angle (whole quarter turns; 360 counts as 0).
    static unsigned Rotated(unsigned openings, int angle);
    // 90, 180 and 270 stay; every other angle counts as 0.
    static int AuthoredAngle(float degrees);
    // The cell name's kind and role from its suffix ("_Corner", "_TopOut",
    // "_BottomIn", ...); false for a name without one of them.
    static bool ParseSuffix(const std::string& suffix, int& kind, int& role);
    // The suffixes in the order a cell's node is looked up by.
    static const std::vector<std::string>& Suffixes();

    void Clear();
    // Places a piece; it stands at angle 0 (fixed pieces always do).
    void Set(int col, int row, int kind, int role, int authored);
    Piece& At(int col, int row) { return cells_[size_t(row * kCols + col)]; }
    const Piece& At(int col, int row) const { return cells_[size_t(row * kCols + col)]; }
    static bool Inside(int col, int row) { return col >= 0 && col < kCols && row >= 0 && row < kRows; }

    // Openings of the cell's piece at its current angle.
    unsigned OpeningsAt(int col, int row) const;

    // One flow pass from every source: wet flags, leaks and reached drains.
    void Flow();
    // When nothing leaks and a turn happened since: counts the sources that
    // reach every drain on their own. Leaves the leaks of the last pass.
    void EvaluateIfDirty();
    bool Solved() const { return leakCount_ == 0 && solvedSources_ == SourceCount(); }

    // Starts a turn of a turnable piece: +1 left button, -1 right (0 becomes
    // 360 first). The piece blocks water at once. False when it cannot turn
    // (not turnable, or another turn runs).
    bool StartTurn(int col, int row, int direction);
    // Steps the running turn to the clock; true when it ended this call.
    bool StepTurn(int64_t nowMs, float speed);
    bool Turning() const { return turningCol_ >= 0; }
    int TurningCol() const { return turningCol_; }
    int TurningRow() const { return turningRow_; }
    // Puts a piece at its authored angle at once (the skip); false when it
    // was there already or cannot turn.
    bool SetToAuthored(int col, int row);

    // Whether the pieces at the angles the map gives them solve the board
    // (the skip turns them there); the leaks they leave in *leaks.
    bool AuthoredSolves(int* leaks = nullptr) const;

    int LeakCount() const { return leakCount_; }
    int SourceCount() const { return int(sources_.size()); }
    int DrainCount() const { return int(drains_.size()); }
    int SolvedSources() const { return solvedSources_; }
    bool Dirty() const { return dirty_; }
    void MarkDirty() { dirty_ = true; }

private:
    void ResetPass();
    void FlowFrom(int col, int row);

    std::vector<Piece> cells_ = std::vector<Piece>(size_t(kRows * kCols));
    std::vector<int> sources_;
    std::vector<int> drains_;
    std::vector<bool> reached_ = std::vector<bool>(size_t(kRows * kCols));
    int reachedCount_ = 0;
    int leakCount_ = 0;
    int solvedSources_ = 0;
    bool dirty_ = false;
    int turningCol_ = -1;
    int turningRow_ = -1;
};
