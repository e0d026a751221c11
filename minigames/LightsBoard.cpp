/*
 * Holds the lamps as one row-major bit vector and works out which buttons would light them all.
 * Reset fixes the size after ShapeOf has accepted it; single lamps are then reached as row *
 * columns_ + column behind the test in Inside. Solve leaves the pattern alone and answers in the
 * same order: on a board 5 columns wide, entry 7 is the button at row 1, column 2.
 */
#include "minigames/LightsBoard.h"

#include <bitset>
#include <utility>

LightsBoard::Shape LightsBoard::ShapeOf(int count, int columns)
{
    if (count <= 0 || columns <= 0)
        return Shape::Empty;
    // The row count is rounded up, so a part-filled last row counts too: 401 buttons in 20 columns
    // give (401 + 19) / 20 = 21 rows and TooLarge, not Ragged.
    if (columns > kMaxSize || (count + columns - 1) / columns > kMaxSize)
        return Shape::TooLarge;
    return count % columns == 0 ? Shape::Ok : Shape::Ragged;
}

bool LightsBoard::Reset(int count, int columns)
{
    // Emptied before the check, so a refused shape leaves a 0 x 0 board where Inside rejects all
    // cells.
    rows_ = columns_ = 0;
    on_.clear();
    if (ShapeOf(count, columns) != Shape::Ok)
        return false;
    columns_ = columns;
    rows_ = count / columns;
    on_.assign(size_t(count), false);
    return true;
}

bool LightsBoard::Inside(int row, int column) const
{
    return row >= 0 && row < rows_ && column >= 0 && column < columns_;
}

bool LightsBoard::On(int row, int column) const
{
    return Inside(row, column) && on_[size_t(row * columns_ + column)];
}

void LightsBoard::Set(int row, int column, bool on)
{
    if (Inside(row, column))
        on_[size_t(row * columns_ + column)] = on;
}

int LightsBoard::Press(int row, int column)
{
    if (!Inside(row, column))
        return 0;
    // The pressed lamp comes first, then its four neighbours; in a corner of a 2 x 2 board two
    // steps fall outside and 3 is returned.
    static constexpr int kSteps[5][2] = { { 0, 0 }, { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
    int toggled = 0;
    for (const auto& step : kSteps) {
        const int r = row + step[0], c = column + step[1];
        if (!Inside(r, c))
            continue;
        Set(r, c, !On(r, c));
        ++toggled;
    }
    return toggled;
}

// An empty board counts as all on.
bool LightsBoard::AllOn() const
{
    for (bool on : on_)
        if (!on)
            return false;
    return true;
}

void LightsBoard::AllOff() { on_.assign(on_.size(), false); }

void LightsBoard::AllLit() { on_.assign(on_.size(), true); }

std::optional<std::vector<bool>> LightsBoard::Solve() const
{
    // Elimination over GF(2): one equation per lamp, one unknown per
    // button; the last column says whether the lamp must change.
    constexpr int kMax = kMaxSize * kMaxSize;
    using Row = std::bitset<kMax + 1>;
    const int n = rows_ * columns_;
    std::vector<Row> system(static_cast<size_t>(n));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            Row& eq = system[size_t(r * columns_ + c)];
            // Lamp (r, c) changes with its own button and its neighbours'.
            eq.set(size_t(r * columns_ + c));
            if (r > 0)
                eq.set(size_t((r - 1) * columns_ + c));
            if (r + 1 < rows_)
                eq.set(size_t((r + 1) * columns_ + c));
            if (c > 0)
                eq.set(size_t(r * columns_ + c - 1));
            if (c + 1 < columns_)
                eq.set(size_t(r * columns_ + c + 1));
            // A dark lamp needs an odd number of toggles. The wanted change sits at the fixed
            // index kMax, past the unknowns of even the largest board.
            eq[kMax] = !On(r, c);
        }
    std::vector<int> pivotOf(size_t(n), -1);
    int rank = 0;
    for (int col = 0; col < n && rank < n; ++col) {
        int pivot = -1;
        for (int i = rank; i < n; ++i)
            if (system[size_t(i)][size_t(col)]) {
                pivot = i;
                break;
            }
        // No remaining row holds this button, so it stays free and rank does not advance.
        if (pivot < 0)
            continue;
        std::swap(system[size_t(pivot)], system[size_t(rank)]);
        // Clearing the column above the pivot as well as below makes back substitution
        // unnecessary.
        for (int i = 0; i < n; ++i)
            if (i != rank && system[size_t(i)][size_t(col)])
                system[size_t(i)] ^= system[size_t(rank)];
        pivotOf[size_t(rank)] = col;
        ++rank;
    }
    // Rows from rank on have no unknowns left; a set last bit there reads 0 = 1.
    for (int i = rank; i < n; ++i)
        if (system[size_t(i)][kMax])
            return std::nullopt;
    // Free buttons stay unpressed, so a pivot's button equals its row's last bit. The answer is
    // one solution, not necessarily the shortest.
    std::vector<bool> presses(size_t(n), false);
    for (int i = 0; i < rank; ++i)
        presses[size_t(pivotOf[size_t(i)])] = system[size_t(i)][kMax];
    return presses;
}
