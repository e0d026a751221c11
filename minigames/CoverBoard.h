#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The board of the board-covering gear puzzle: 5 x 5 places, open (1) or
// blocked (0). The gear starts on an open cell; each move sends it in a
// straight line along its row or column over every open cell up to the
// next blocked or covered place or the edge, covering them. Covered cells
// count as blocked from then on. Solved when no open cell is left.
class CoverBoard {
public:
    static constexpr int kSize = 5;

    struct ReadNotes {
        // Rows beyond the fifth, left out.
        int extraRows = 0;
        // Rows shorter than five characters (their missing places are
        // blocked).
        int shortRows = 0;
    };
    // One text per row; the first five characters of each (a non-zero
    // digit is open, anything else blocked). Missing rows and characters
    // are blocked. The number of rows read (at most five).
    int Read(const std::vector<std::string>& rows, ReadNotes* notes = nullptr);

    static bool Inside(int row, int column) { return row >= 0 && row < kSize && column >= 0 && column < kSize; }
    bool Open(int row, int column) const { return Inside(row, column) && value_[row][column] == 1; }
    int Rows() const { return rows_; }
    bool Started() const { return started_; }
    int Row() const { return row_; }
    int Column() const { return column_; }
    int OpenCount() const;
    bool Solved() const { return OpenCount() == 0; }

    // Puts the gear on an open cell, covering it; false when it is not
    // open or the gear is already on the board.
    bool Start(int row, int column);
    // An open cell in the gear's row or column (before the start: any
    // open cell).
    bool LegalTarget(int row, int column) const;

    enum Direction { Right, Left, Down, Up };
    struct Move {
        Direction direction = Right;
        int row = 0;
        int column = 0;
        // The places covered on the way, in order.
        std::vector<std::pair<int, int>> covered;
    };
    // The move toward a legal target: the gear runs to the far end of the
    // open stretch that way (it may not move at all). Nothing when the
    // target is not legal.
    std::optional<Move> MoveToward(int row, int column);

    // A start and the cells to click after it that cover every open cell
    // (depth first); nothing when there is none or the gear is already
    // on the board.
    std::optional<std::vector<std::pair<int, int>>> Solve() const;

private:
    bool Search(std::vector<std::pair<int, int>>& clicks) const;

    int value_[kSize][kSize] = {};
    int rows_ = 0;
    bool started_ = false;
    int row_ = 0;
    int column_ = 0;
};
