/*
 * Plays the sliding blocks on a grid of counters, where each block adds one to the cells it
 * covers. FreeRun reads the counters to find how far a block can slide, and DragRange, Move and
 * Solve build on its answer. CellsFor turns a drop's pixel offset into the whole cells that Move
 * takes. Solve searches on boards of its own and leaves this one unchanged.
 */
#include "minigames/BlocksBoard.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <queue>

namespace {

// Empty parts are kept: "a__b" gives three parts, and a trailing underscore adds an empty last
// one.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('_', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Numbers far outside the grid all mean the same: kept small so that no
// sum overflows.
int Number(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return int(std::clamp(value, -1000L, 1000L));
}

} // namespace

std::optional<BlocksBoard::Block> BlocksBoard::Parse(const std::string& itemId)
{
    const std::vector<std::string> parts = Split(itemId);
    if (parts.size() < 5 || (parts[1] != "H" && parts[1] != "V"))
        return std::nullopt;
    Block block;
    block.vertical = parts[1] == "V";
    block.column = Number(parts[2]);
    block.row = Number(parts[3]);
    block.length = Number(parts[4]);
    // Counts only as the sixth and last part; with a seventh part the block is an ordinary one.
    block.key = parts.size() == 6 && parts[5] == "key";
    return block;
}

void BlocksBoard::Clear()
{
    blocks_.clear();
    for (auto& column : cells_)
        for (int& cell : column)
            cell = 0;
    solved_ = false;
}

int BlocksBoard::Add(const Block& block)
{
    blocks_.push_back(block);
    Mark(Count() - 1, 1);
    return Count() - 1;
}

// Adds to the cells instead of setting them, so where two blocks overlap, removing one still
// leaves the cell occupied by the other.
void BlocksBoard::Mark(int index, int value)
{
    const Block& block = blocks_[size_t(index)];
    // Only the part that can lie inside the grid.
    const int start = block.vertical ? block.row : block.column;
    // A block starting at -2 begins with its third cell, i = 2, and the walk stops at the far
    // edge, so even a length of 1000 visits no more than six cells.
    for (int i = std::max(0, -start); i < block.length && start + i < kSize; ++i) {
        const int column = block.vertical ? block.column : block.column + i;
        const int row = block.vertical ? block.row + i : block.row;
        if (column >= 0 && column < kSize && row >= 0 && row < kSize)
            cells_[column][row] += value;
    }
}

bool BlocksBoard::Occupied(int column, int row) const
{
    if (column < 0 || column >= kSize || row < 0 || row >= kSize)
        return true;
    return cells_[column][row] > 0;
}

BlocksBoard::Run BlocksBoard::FreeRun(int index) const
{
    const Block& block = blocks_[size_t(index)];
    // Along the block's axis: the cell at position p of its line.
    auto taken = [&](int p) {
        return block.vertical ? Occupied(block.column, p) : Occupied(p, block.row);
    };
    const int start = block.vertical ? block.row : block.column;
    Run run;
    run.lo = start;
    // Cells outside the grid count as occupied, so both walks end at its edges at the latest.
    while (!taken(run.lo - 1))
        --run.lo;
    run.hi = start + block.length - 1;
    while (!taken(run.hi + 1))
        ++run.hi;
    // A key already resting on the last row has no free cell below it but can still leave, so exit
    // alone makes it movable.
    run.exit = block.key && block.vertical && run.hi == kSize - 1;
    // The block's own cells count as taken. A block of length 2 at cell 2 without room has the run
    // 2..3, both its own; a free neighbour on either side widens the run and leaves that end
    // untaken.
    run.movable = run.exit || !(taken(run.lo) && taken(run.hi));
    return run;
}

std::optional<BlocksBoard::Range> BlocksBoard::DragRange(
    int index, int originX, int originY, int nodeX, int nodeY) const
{
    const Block& block = blocks_[size_t(index)];
    const Run run = FreeRun(index);
    if (!run.movable)
        return std::nullopt;
    Range range;
    if (block.vertical) {
        // One pixel wide across the axis, which pins the block to its line.
        range.left = nodeX;
        range.right = nodeX + 1;
        range.top = originY + run.lo * kCell;
        // With originY 100 and a run of 2..5, the key's range goes from 268 to 604, and the exit
        // extends it to 772.
        range.bottom = originY + (run.hi + 1) * kCell + (run.exit ? kExit : 0);
    } else {
        range.top = nodeY;
        range.bottom = nodeY + 1;
        range.left = originX + run.lo * kCell;
        range.right = originX + (run.hi + 1) * kCell;
    }
    return range;
}

int BlocksBoard::CellsFor(int offset)
{
    const int distance = std::abs(offset);
    if (distance < kHalfCell + 1)
        return 0;
    // Rounds up beyond the first half cell: 43 to 126 pixels give one cell, 127 gives two.
    const int cells = (distance - kHalfCell + kCell - 1) / kCell;
    return offset < 0 ? -cells : cells;
}

bool BlocksBoard::Move(int index, int cells)
{
    Block& block = blocks_[size_t(index)];
    const Run run = FreeRun(index);
    int& start = block.vertical ? block.row : block.column;
    // Never into another block: the move stays inside the free run, or
    // runs the key out of the grid.
    int target = start + cells;
    if (target < run.lo)
        target = run.lo;
    // Only a key with a free way down may pass the upper limit. At row 1 with length 2, a move of
    // 3 cells ends on rows 4 and 5 and stays in; a move of 4 would reach row 6, so the key leaves.
    const bool leaves = run.exit && target + block.length - 1 > kSize - 1;
    if (!leaves && target + block.length - 1 > run.hi)
        target = run.hi - block.length + 1;
    // Mark works from the block's current position, so the old cells must be released before that
    // changes. A key that leaves is not marked again.
    Mark(index, -1);
    if (leaves) {
        block.row = kSize;
        solved_ = true;
        return true;
    }
    start = target;
    Mark(index, 1);
    return false;
}

// Half of the block's length is length * 42: a horizontal block of length 2 at column 1 rests 84 +
// 84 = 168 pixels right of the origin.
void BlocksBoard::Centre(int index, int originX, int originY, int& x, int& y) const
{
    const Block& block = blocks_[size_t(index)];
    if (block.vertical) {
        x = originX + block.column * kCell + kHalfCell;
        y = originY + block.row * kCell + block.length * kHalfCell;
    } else {
        x = originX + block.column * kCell + block.length * kHalfCell;
        y = originY + block.row * kCell + kHalfCell;
    }
}

// Breadth-first search over the blocks' positions along their own axes, the only part of the board
// that changes. A drag of any distance is one step, so the first exit found uses the fewest drags.
// A solved board gives an empty list, an unsolvable one gives nullopt.
std::optional<std::vector<BlocksBoard::Step>> BlocksBoard::Solve() const
{
    if (solved_)
        return std::vector<Step>();
    using State = std::vector<int>;
    auto stateOf = [](const BlocksBoard& board) {
        State state;
        for (const Block& block : board.blocks_)
            state.push_back(block.vertical ? block.row : block.column);
        return state;
    };
    auto boardOf = [this](const State& state) {
        BlocksBoard board;
        for (size_t i = 0; i < blocks_.size(); ++i) {
            Block block = blocks_[i];
            (block.vertical ? block.row : block.column) = state[i];
            board.Add(block);
        }
        return board;
    };
    // Each state's way in: the state it came from and the drag.
    std::map<State, std::pair<State, Step>> from;
    std::queue<State> open;
    const State first = stateOf(*this);
    // The map also serves as the set of visited states, so entering the start here keeps the
    // search from returning to it.
    from[first] = { first, Step() };
    open.push(first);
    while (!open.empty()) {
        const State state = open.front();
        open.pop();
        const BlocksBoard board = boardOf(state);
        for (int i = 0; i < board.Count(); ++i) {
            const Block& block = board.At(i);
            const Run run = board.FreeRun(i);
            if (!run.movable)
                continue;
            const int start = state[size_t(i)];
            // The last drag is the shortest that passes the edge: a key of length 2 at row 2 moves
            // 6 + 1 - 2 - 2 = 3 cells, which puts its lower cell on row 6.
            if (run.exit) {
                // Out of the grid: the way back to the start.
                std::vector<Step> path { Step { i, kSize + 1 - start - block.length } };
                // The walk goes from the end to the start, so each drag is put in front of the
                // later ones.
                for (State at = state; at != first; at = from[at].first)
                    path.insert(path.begin(), from[at].second);
                return path;
            }
            for (int to = run.lo; to + block.length - 1 <= run.hi; ++to) {
                if (to == start)
                    continue;
                State next = state;
                next[size_t(i)] = to;
                if (from.count(next))
                    continue;
                from[next] = { state, Step { i, to - start } };
                open.push(next);
            }
        }
    }
    return std::nullopt;
}
