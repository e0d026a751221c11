#pragma once

#include <optional>
#include <vector>

// The lights of the lights puzzle: a grid of lamps, each with a button
// that toggles its own lamp and its four neighbours'. Solved when every
// lamp is on.
class LightsBoard {
public:
    static constexpr int kMaxSize = 20;

    enum class Shape { Ok, Empty, TooLarge, Ragged };
    // The shape of count buttons laid out columns per row.
    static Shape ShapeOf(int count, int columns);

    // All lamps off; false (and an empty board) unless the shape is Ok.
    bool Reset(int count, int columns);
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    bool Inside(int row, int column) const;
    bool On(int row, int column) const;
    void Set(int row, int column, bool on);
    // Toggles the lamp and its neighbours inside the grid; the number of
    // lamps toggled.
    int Press(int row, int column);
    bool AllOn() const;
    void AllOff();
    void AllLit();

    // The buttons to press once each (row-major, true = press) that light
    // every lamp from the current pattern; nothing when no presses can.
    std::optional<std::vector<bool>> Solve() const;
    bool Solvable() const { return Solve().has_value(); }

private:
    int rows_ = 0;
    int columns_ = 0;
    std::vector<bool> on_;
};
