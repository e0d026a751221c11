/*
 * Models a grid of cells in which turning spreads from the drivers through touching cogs, and the
 * board is solved when every target turns. Cells keep their index from reading on; a move changes
 * only their row and column and the grid that maps places to cells, and the two must agree. Swap
 * leaves the turning flags stale, so whoever moves cells calls Spread before Solved is asked.
 * Mixing tries random swaps first, checks by search that the result can be solved, and falls back
 * to slides that can be undone.
 */
#include "minigames/CogwheelBoard.h"

#include "app/Random.h"

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_set>

// Only 7 and 8 draw from the random source; a character that isn't a digit reads as 0.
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
    // The board has been reset by now, so a failed read leaves it empty rather than with its old
    // cells.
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
            // Holes and bare places count as movable because swaps may exchange them; Clickable is
            // what keeps them from being slid.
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
        // Another draw changes types but not the shape, so a bad shape ends the attempts at once.
        if (read.result != ReadResult::Ok)
            return read;
        if (solved()) {
            read.solvedAtHome = true;
            return read;
        }
    }
    // The loop leaves the counter one past the limit.
    read.draws = kMaxDraws;
    read.fellBack = true;
    // With a 3 for each 7 and 8 nothing is left to draw. This board may still be unsolved at home,
    // so that is tested again.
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

// Flood fill from all drivers at once, over the four straight neighbours. The flags are rebuilt
// from nothing, so cogs that lost their link to a driver stop turning.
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
            // Marked before it is stored, so a cell enters the list only once and the loop ends
            // even where cogs form a circle.
            cell.turning = true;
            open.push_back(next);
        }
    }
}

bool CogwheelBoard::Solved() const
{
    return std::all_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.type != Target || c.turning; });
}

// The result is a direction code, 3 above, 4 below, 1 left, 2 right, or 0 for no hole, in which
// case the output is left untouched. With several holes the first in this order wins; CanBeSolved
// has to look in the same order.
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

// Exchanges the places of two cells, which need not touch. The indexes must be valid. Calling it
// again with the same pair restores the board, which MixBySlides uses to try a slide out.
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
    // The order of the tests matters: the range check guards the indexing in Clickable, and
    // HoleBeside fills in the hole that Swap uses.
    if (cell < 0 || cell >= CellCount() || !Clickable(cell) || !HoleBeside(cell, &hole) || !Swap(cell, hole))
        return -1;
    Spread();
    return hole;
}

// Makes up to the given number of random slides, each of which a click can take back. The way back
// to the starting board therefore stays open, and a board that could be solved before can still be
// solved after.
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
        // Leaves out the cell that moved last, as sliding it again would only undo the previous
        // move. When it is the sole choice it stays, so the mix doesn't stop there.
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

// The band is half open: 8 places and size 4 give first 2 and last 6, which leaves 0, 1, 6 and 7.
// Asking for size + 2 places keeps at least one free on either side, and DrawTarget needs both
// sides. Otherwise the band stays at its default.
CogwheelBoard::Band CogwheelBoard::ClearBand(int places, int size)
{
    Band band;
    if (size > 0 && places >= size + 2) {
        band.first = places / 2 - size / 2;
        band.last = band.first + size;
    }
    return band;
}

int CogwheelBoard::DrawTarget(Random& random, int places, Band band)
{
    if (band.Empty())
        return random.Below(places);
    // Six draws in ten land after the band, the rest before it.
    if (random.Below(10) < 6)
        return band.last + random.Below(places - band.last);
    return random.Below(band.first);
}

// Walks the board by place, not by cell, so a cell swapped to a later place can be moved again in
// the same pass.
CogwheelBoard::SwapPass CogwheelBoard::MixBySwaps(Random& random, Band rowBand, Band columnBand)
{
    SwapPass pass;
    const int draws = rows_ * columns_;
    for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column) {
            const int cell = CellAt(row, column);
            if (!cells_[size_t(cell)].movable)
                continue;
            int target = -1;
            for (int draw = 1; draw <= draws; ++draw) {
                target = CellAt(DrawTarget(random, rows_, rowBand), DrawTarget(random, columns_, columnBand));
                const int type = cells_[size_t(target)].type;
                if (type == Plain || type == Hole)
                    break;
                // The last draw is used whatever it hit. Swap may still accept it, for instance a
                // movable cog, so this counts the places that ran out of draws, not the swaps that
                // failed.
                if (draw == draws)
                    ++pass.unswapped;
            }
            if (Swap(cell, target))
                pass.moved = true;
        }
    Spread();
    return pass;
}

// Breadth-first search over all boards that clicks can reach from the present one, which is itself
// left alone. Cells of one type are interchangeable in a key, which keeps the number of boards
// down. Unsolvable is answered only when all reachable boards have been seen; Unknown means the
// limit came first.
CogwheelBoard::Solvability CogwheelBoard::CanBeSolved(size_t limit, size_t* searched) const
{
    // Boards by their keys (the types by place): fixed cells never move,
    // so a place's type says all a click needs.
    const int places = rows_ * columns_;
    std::vector<std::array<int, 4>> around(size_t(places), { -1, -1, -1, -1 });
    for (int p = 0; p < places; ++p) {
        const int r = p / columns_, c = p % columns_;
        // The order a click looks for a hole in: above, below, left, right.
        const int looks[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
        for (int k = 0; k < 4; ++k)
            if (Inside(r + looks[k][0], c + looks[k][1]))
                around[size_t(p)][size_t(k)] = (r + looks[k][0]) * columns_ + c + looks[k][1];
    }
    auto isCog = [](char t) { return t >= '0' + FixedCog && t <= '0' + Target; };
    std::vector<char> turning(static_cast<size_t>(places));
    std::vector<int> open;
    // The same flood fill as Spread, but on a key, so the search needs no cell objects. The two
    // must follow the same rules, or the answer won't fit the real board.
    auto solved = [&](const std::string& key) {
        std::fill(turning.begin(), turning.end(), 0);
        open.clear();
        for (int p = 0; p < places; ++p)
            if (key[size_t(p)] == '0' + Driver) {
                turning[size_t(p)] = 1;
                open.push_back(p);
            }
        while (!open.empty()) {
            const int p = open.back();
            open.pop_back();
            for (int next : around[size_t(p)])
                if (next >= 0 && !turning[size_t(next)] && isCog(key[size_t(next)])) {
                    turning[size_t(next)] = 1;
                    open.push_back(next);
                }
        }
        for (int p = 0; p < places; ++p)
            if (key[size_t(p)] == '0' + Target && !turning[size_t(p)])
                return false;
        return true;
    };
    const std::string start = Key();
    std::unordered_set<std::string> seen { start };
    std::deque<std::string> queue { start };
    // Each exit goes through here so that the caller can charge the boards seen to its budget.
    auto answer = [&](Solvability result) {
        if (searched)
            *searched = seen.size();
        return result;
    };
    while (!queue.empty()) {
        const std::string key = std::move(queue.front());
        queue.pop_front();
        if (solved(key))
            return answer(Solvability::Solvable);
        for (int p = 0; p < places; ++p) {
            const char t = key[size_t(p)];
            if (t != '0' + Plain && t != '0' + MovableCog)
                continue;
            for (int next : around[size_t(p)]) {
                if (next < 0 || key[size_t(next)] != '0' + Hole)
                    continue;
                std::string moved = key;
                std::swap(moved[size_t(p)], moved[size_t(next)]);
                if (seen.insert(moved).second) {
                    // The board just found is already counted, so the reported number can be one
                    // above the limit.
                    if (seen.size() > limit)
                        return answer(Solvability::Unknown);
                    queue.push_back(std::move(moved));
                }
                // A click slides into the first hole found, so a second hole beside the same cell
                // isn't a move of its own.
                break;
            }
        }
    }
    return answer(Solvability::Unsolvable);
}

// Repeats swap passes until one gives an unsolved board that can be solved. A solved outcome is
// kept as the start of the next pass; one that can't be solved, or isn't settled, is taken back.
CogwheelBoard::MixResult CogwheelBoard::Mix(Random& random, int clearRows, int clearColumns, int maxPasses)
{
    MixResult result;
    const Band rowBand = ClearBand(rows_, clearRows);
    const Band columnBand = ClearBand(columns_, clearColumns);
    const CogwheelBoard start = *this;
    bool mixed = false;
    bool unsettled = false;
    size_t budget = kSolveBudget;
    while (result.passes < std::max(maxPasses, 1)) {
        const CogwheelBoard before = *this;
        const SwapPass pass = MixBySwaps(random, rowBand, columnBand);
        ++result.passes;
        result.unswapped += pass.unswapped;
        if (!pass.moved) {
            result.stuck = true;
            return result;
        }
        // Without targets there is nothing to solve, so a single pass that moved something is
        // enough.
        if (!HasTargets())
            return result;
        if (Solved())
            continue;
        size_t searched = 0;
        const Solvability solvable = CanBeSolved(std::min(kSolveLimit, budget), &searched);
        if (solvable == Solvability::Solvable) {
            mixed = true;
            break;
        }
        *this = before;
        ++result.unsolvable;
        // The searches of all passes share one budget. Taking the smaller value keeps the unsigned
        // subtraction from wrapping below 0.
        budget -= std::min(searched, budget);
        if (solvable == Solvability::Unknown || budget == 0) {
            unsettled = true;
            break;
        }
    }
    if (mixed)
        return result;
    // Each pass ended solved and no search failed, so the limit on passes ran out; the board stays
    // as the last pass left it.
    if (result.unsolvable == 0 && !unsettled) {
        result.stillSolved = true;
        return result;
    }
    // No swap pass gave a board that can be solved: slides, which can.
    const int unswapped = result.unswapped, unsolvable = result.unsolvable;
    *this = start;
    // This overwrites the whole result, so the two counts saved above are put back, while passes
    // now counts the slide passes alone.
    result = MixWithSlides(random, maxPasses);
    result.unswapped = unswapped;
    result.unsolvable = unsolvable;
    result.bySlides = true;
    return result;
}

// One pass asks for three slides per place, 60 on a board of 4 by 5. It runs at least once and
// repeats only while the slides end on a solved board.
CogwheelBoard::MixResult CogwheelBoard::MixWithSlides(Random& random, int maxPasses)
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

// Each cell has a home of its own, so this loop rewrites the entire grid and no old entry
// survives.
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

// Compares cells, not types: two plain cells that traded places are not home, though Key gives the
// same text as before.
bool CogwheelBoard::AllHome() const
{
    return std::all_of(
        cells_.begin(), cells_.end(), [](const Cell& c) { return c.row == c.homeRow && c.column == c.homeColumn; });
}

// One character per place, row by row, giving the type of the cell there now. CanBeSolved relies
// on this order to find neighbours.
std::string CogwheelBoard::Key() const
{
    std::string key;
    for (int place : grid_)
        key += char('0' + cells_[size_t(place)].type);
    return key;
}
