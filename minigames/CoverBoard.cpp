/*
 * Keeps a 5 x 5 grid where 1 is open and 0 is blocked or covered, and finds clicks that cover it.
 * Read replaces the whole board, Start places the gear once, and MoveToward then slides it and
 * clears what it passes. Solve tries starts in turn on copies and Search goes deeper on further
 * copies, so the board in play stays unchanged.
 */
#include "minigames/CoverBoard.h"

int CoverBoard::Read(const std::vector<std::string>& rows, ReadNotes* notes)
{
    *this = CoverBoard();
    ReadNotes seen;
    for (const std::string& text : rows) {
        if (rows_ == kSize) {
            ++seen.extraRows;
            continue;
        }
        if (text.size() < size_t(kSize))
            ++seen.shortRows;
        for (int c = 0; c < kSize && size_t(c) < text.size(); ++c)
            value_[rows_][c] = text[size_t(c)] >= '1' && text[size_t(c)] <= '9' ? 1 : 0;
        ++rows_;
    }
    if (notes)
        *notes = seen;
    return rows_;
}

int CoverBoard::OpenCount() const
{
    int count = 0;
    for (const auto& row : value_)
        for (int v : row)
            count += v == 1 ? 1 : 0;
    return count;
}

bool CoverBoard::Start(int row, int column)
{
    if (started_ || !Open(row, column))
        return false;
    value_[row][column] = 0;
    row_ = row;
    column_ = column;
    started_ = true;
    return true;
}

bool CoverBoard::LegalTarget(int row, int column) const
{
    if (!Open(row, column))
        return false;
    return !started_ || row == row_ || column == column_;
}

std::optional<CoverBoard::Move> CoverBoard::MoveToward(int row, int column)
{
    if (!started_ || !LegalTarget(row, column))
        return std::nullopt;
    Move move;
    int dr = 0, dc = 0;
    // The gear's own cell is covered and so is not a legal target: in the same row the column must
    // differ.
    if (row == row_) {
        move.direction = column > column_ ? Right : Left;
        dc = column > column_ ? 1 : -1;
    } else {
        move.direction = row > row_ ? Down : Up;
        dr = row > row_ ? 1 : -1;
    }
    int r = row_, c = column_;
    // The target gives only the direction. With a row 1 1 1 0 1 and the gear in column 0, clicks
    // on column 1 and on column 4 both stop at column 2.
    while (Open(r + dr, c + dc)) {
        r += dr;
        c += dc;
        value_[r][c] = 0;
        move.covered.emplace_back(r, c);
    }
    row_ = move.row = r;
    column_ = move.column = c;
    return move;
}

bool CoverBoard::Search(std::vector<std::pair<int, int>>& clicks) const
{
    if (Solved())
        return true;
    const int steps[4][2] = { { 0, 1 }, { 0, -1 }, { 1, 0 }, { -1, 0 } };
    for (const auto& step : steps) {
        const int r = row_ + step[0], c = column_ + step[1];
        // Only a move whose next place is open covers anything.
        if (!Open(r, c))
            continue;
        // Each step covers at least one more cell, which bounds the depth of the recursion.
        CoverBoard next = *this;
        next.MoveToward(r, c);
        clicks.emplace_back(r, c);
        if (next.Search(clicks))
            return true;
        // Drops the failed click, so that clicks holds only the path being tried.
        clicks.pop_back();
    }
    return false;
}

std::optional<std::vector<std::pair<int, int>>> CoverBoard::Solve() const
{
    if (started_)
        return std::nullopt;
    if (Solved())
        return std::vector<std::pair<int, int>>();
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) {
            CoverBoard board = *this;
            if (!board.Start(r, c))
                continue;
            std::vector<std::pair<int, int>> clicks { { r, c } };
            if (board.Search(clicks))
                return clicks;
        }
    return std::nullopt;
}
