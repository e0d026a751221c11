#pragma once

#include <optional>
#include <string>
#include <vector>

// The stages of the sliding blocks puzzle, by the numbers it keeps: set
// up, one frame before play (nothing is mixed), played, solved.
enum class BlocksStage { SetUp = 0, Playing = 2, Solved = 4, Mixing = 5 };

// The rules of the sliding-blocks puzzle ("MGBlocks"), apart from its
// nodes: blocks lie along rows (horizontal) or columns (vertical) of a
// 6 x 6 grid and slide only along their own axis into free cells; the
// puzzle is solved when the vertical key block leaves the grid through its
// lower edge. Cells outside the grid count as occupied and are never
// written.
class BlocksBoard {
public:
    static constexpr int kSize = 6;
    static constexpr int kCell = 84;
    static constexpr int kHalfCell = 42;
    // How far the key may be dragged past the grid's lower edge.
    static constexpr int kExit = 2 * kCell;

    struct Block {
        int column = 0; // the leftmost cell
        int row = 0;    // the topmost cell
        int length = 0;
        bool vertical = false;
        bool key = false;
    };

    // A block from its item_id "<word>_<H|V>_<column>_<row>_<length>" with
    // an optional sixth part "key"; text that is not a number counts as 0.
    // Ids of fewer than five parts, or whose second part is neither "H"
    // nor "V", are not blocks.
    static std::optional<Block> Parse(const std::string& itemId);

    // The free run a block may slide in, in cells along its axis: first
    // and last cell the block may cover. `exit` when the key may leave the
    // grid (its column is free down to the last row); `movable` false when
    // it is boxed in at both ends.
    struct Run {
        int lo = 0;
        int hi = 0;
        bool exit = false;
        bool movable = false;
    };

    // A drag range in pixels (edges of the area the block's picture may
    // cover).
    struct Range {
        int left = -1;
        int top = -1;
        int right = -1;
        int bottom = -1;
    };

    void Clear();
    // Adds a block and marks its cells; its index.
    int Add(const Block& block);
    int Count() const { return int(blocks_.size()); }
    const Block& At(int index) const { return blocks_[size_t(index)]; }
    bool Occupied(int column, int row) const;
    bool Solved() const { return solved_; }

    Run FreeRun(int index) const;
    // The pixel range of a block whose node stands at (nodeX, nodeY) on a
    // grid whose top-left corner is (originX, originY); nothing when it is
    // boxed in.
    std::optional<Range> DragRange(int index, int originX, int originY, int nodeX, int nodeY) const;

    // The whole cells a drop `offset` pixels from the block's resting
    // centre moves it: none within 42 pixels, then one cell per 84 more.
    static int CellsFor(int offset);
    // Moves a block by whole cells along its axis (the caller keeps it in
    // its free run); true when this move took the vertical key out of the
    // grid (its row is then 6).
    bool Move(int index, int cells);
    // Where a block's node rests: the centre of its cells.
    void Centre(int index, int originX, int originY, int& x, int& y) const;

    // A shortest list of drags (block index, cells) that takes the key out
    // of the grid; nothing when none does. Used to prove layouts solvable.
    struct Step {
        int block = 0;
        int cells = 0;
    };
    std::optional<std::vector<Step>> Solve() const;

private:
    void Mark(int index, int value);

    std::vector<Block> blocks_;
    int cells_[kSize][kSize] = {}; // [column][row]
    bool solved_ = false;
};
