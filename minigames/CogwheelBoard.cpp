#include "minigames/CogwheelBoard.h"

#include "app/Random.h"

#include <algorithm>

int CogwheelBoard::TypeOf(char digit, Random& random)
{
    const int value = digit >= '0' && digit <= '9' ? digit - '0' : 0;
    if (value == 7)
        return random.Below(4);
    if (value == 8)
        return random.Below(10) < 6 ? MovableCog : Plain;
    if (value > Hole)
        return Bare;
    return value;
}

CogwheelBoard::ReadResult CogwheelBoard::Read(const std::vector<std::string>& rows, Random& random)
{
    *this = CogwheelBoard();
    if (rows.empty() || rows.front().empty())
        return ReadResult::Empty;
    const int columns = int(rows.front().size());
    for (const std::string& row : rows)
        if (int(row.size()) != columns)
            return ReadResult::Ragged;
    if (int(rows.size()) > kMaxSize || columns > kMaxSize)
        return ReadResult::TooLarge;
    rows_ = int(rows.size());
    columns_ = columns;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            Cell cell;
            cell.type = TypeOf(rows[size_t(r)][size_t(c)], random);
            cell.movable = cell.type == Plain || cell.type == MovableCog || cell.type == Hole || cell.type == Bare;
            cell.cog = cell.type >= FixedCog && cell.type <= Target;
            cell.row = cell.homeRow = r;
            cell.column = cell.homeColumn = c;
            grid_.push_back(int(cells_.size()));
            cells_.push_back(cell);
        }
    Spread();
    return ReadResult::Ok;
}

CogwheelBoard::PlayableRead CogwheelBoard::ReadPlayable(const std::vector<std::string>& rows, Random& random)
{
    PlayableRead read;
    const bool drawn = std::any_of(rows.begin(), rows.end(),
        [](const std::string& row) { return row.find_first_of("78") != std::string::npos; });
    auto solved = [this] { return !HasTargets() || Solved(); };
    if (!drawn) {
        read.result = Read(rows, random);
        read.solvedAtHome = read.result == ReadResult::Ok && solved();
        return read;
    }
    for (read.draws = 1; read.draws <= kMaxDraws; ++read.draws) {
        read.result = Read(rows, random);
        if (read.result != ReadResult::Ok)
            return read;
        if (solved()) {
            read.solvedAtHome = true;
            return read;
        }
    }
    read.draws = kMaxDraws;
    read.fellBack = true;
    std::vector<std::string> fixed = rows;
    for (std::string& row : fixed)
        for (char& digit : row)
            if (digit == '7' || digit == '8')
                digit = '3';
    read.result = Read(fixed, random);
    read.solvedAtHome = read.result == ReadResult::Ok && solved();
    return read;
}

int CogwheelBoard::CellAt(int row, int column) const
{
    return Inside(row, column) ? grid_[size_t(row * columns_ + column)] : -1;
}

bool CogwheelBoard::Clickable(int cell) const
{
    const Cell& c = cells_[size_t(cell)];
    return c.movable && c.type != Hole && c.type != Bare;
}

bool CogwheelBoard::HasTargets() const
{
    return std::any_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.type == Target; });
}

void CogwheelBoard::Spread()
{
    for (Cell& cell : cells_)
        cell.turning = cell.type == Driver;
    std::vector<int> open;
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].type == Driver)
            open.push_back(int(i));
    while (!open.empty()) {
        const Cell& from = cells_[size_t(open.back())];
        open.pop_back();
        const int around[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
        for (const auto& step : around) {
            const int next = CellAt(from.row + step[0], from.column + step[1]);
            if (next < 0)
                continue;
            Cell& cell = cells_[size_t(next)];
            if (cell.turning || !cell.cog)
                continue;
            cell.turning = true;
            open.push_back(next);
        }
    }
}

bool CogwheelBoard::Solved() const
{
    return std::all_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.type != Target || c.turning; });
}

int CogwheelBoard::HoleBeside(int cell, int* hole) const
{
    const Cell& c = cells_[size_t(cell)];
    const int looks[4][3] = { { -1, 0, 3 }, { 1, 0, 4 }, { 0, -1, 1 }, { 0, 1, 2 } };
    for (const auto& look : looks) {
        const int next = CellAt(c.row + look[0], c.column + look[1]);
        if (next >= 0 && cells_[size_t(next)].type == Hole) {
            if (hole)
                *hole = next;
            return look[2];
        }
    }
    return 0;
}

bool CogwheelBoard::Swap(int a, int b)
{
    if (a == b || !cells_[size_t(a)].movable || !cells_[size_t(b)].movable)
        return false;
    Cell& ca = cells_[size_t(a)];
    Cell& cb = cells_[size_t(b)];
    std::swap(ca.row, cb.row);
    std::swap(ca.column, cb.column);
    grid_[size_t(ca.row * columns_ + ca.column)] = a;
    grid_[size_t(cb.row * columns_ + cb.column)] = b;
    return true;
}

int CogwheelBoard::Slide(int cell)
{
    int hole = -1;
    if (cell < 0 || cell >= CellCount() || !Clickable(cell) || !HoleBeside(cell, &hole) || !Swap(cell, hole))
        return -1;
    Spread();
    return hole;
}

int CogwheelBoard::MixBySlides(Random& random, int moves)
{
    int made = 0;
    int last = -1;
    std::vector<int> choices;
    for (int m = 0; m < moves; ++m) {
        choices.clear();
        for (int cell = 0; cell < CellCount(); ++cell) {
            int hole = -1;
            if (!Clickable(cell) || !HoleBeside(cell, &hole))
                continue;
            // Only a slide the same cell's next click undoes: beside two
            // holes the click may prefer the other one.
            Swap(cell, hole);
            int back = -1;
            const bool undone = HoleBeside(cell, &back) && back == hole;
            Swap(cell, hole);
            if (undone)
                choices.push_back(cell);
        }
        if (choices.size() > 1)
            choices.erase(std::remove(choices.begin(), choices.end(), last), choices.end());
        if (choices.empty())
            break;
        last = choices[size_t(random.Below(int(choices.size())))];
        int hole = -1;
        HoleBeside(last, &hole);
        Swap(last, hole);
        ++made;
    }
    Spread();
    return made;
}

CogwheelBoard::MixResult CogwheelBoard::Mix(Random& random, int maxPasses)
{
    MixResult result;
    const int moves = rows_ * columns_ * 3;
    int made = 0;
    do {
        made = MixBySlides(random, moves);
        ++result.passes;
    } while (made > 0 && HasTargets() && Solved() && result.passes < maxPasses);
    result.stuck = made == 0;
    result.stillSolved = made > 0 && HasTargets() && Solved();
    return result;
}

void CogwheelBoard::PutHome()
{
    for (size_t i = 0; i < cells_.size(); ++i) {
        Cell& cell = cells_[i];
        cell.row = cell.homeRow;
        cell.column = cell.homeColumn;
        grid_[size_t(cell.row * columns_ + cell.column)] = int(i);
    }
    Spread();
}

bool CogwheelBoard::AllHome() const
{
    return std::all_of(
        cells_.begin(), cells_.end(), [](const Cell& c) { return c.row == c.homeRow && c.column == c.homeColumn; });
}

std::string CogwheelBoard::Key() const
{
    std::string key;
    for (int place : grid_)
        key += char('0' + cells_[size_t(place)].type);
    return key;
}
