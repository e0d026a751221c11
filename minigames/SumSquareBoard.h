#pragma once

#include <array>
#include <cstddef>
#include <vector>

class Random;

// The stages of the sum square puzzle, by the numbers it keeps: set up,
// the tiles shuffled, played, put home by a skip, solved.
enum class SumSquareStage { SetUp = 0, Skipped = 1, Playing = 2, Solved = 4, Mixing = 5 };

// The sum square's rules ("MGSumSquare"), apart from its nodes: numbered
// tiles on a 4 x 4 board of column and row codes 1..4, split into four
// 2 x 2 quarters; solved when every quarter sums to 34, whatever the
// layout. Each tile remembers its home place (the map's layout, which the
// skip restores).
class SumSquareBoard {
public:
    static constexpr int kSide = 4;
    static constexpr int kTiles = kSide * kSide;
    static constexpr int kTarget = 34;

    struct Tile {
        int number = 0;
        int column = 0; // code 1..4
        int row = 0;    // code 1..4
        int homeColumn = 0;
        int homeRow = 0;
    };

    // The quarter 1..4 of a place: 1 top left of the codes (both below
    // 2.5), 2 with the column above, 3 with the row above, 4 both.
    static int QuarterOf(int column, int row);
    // The codes of the k-th tile of the map (k = 0..15): 4 - k mod 4 and
    // 4 - k div 4.
    static void CodesOf(int k, int& column, int& row);

    void Clear() { tiles_.clear(); }
    // A tile at home at the k-th place.
    int Add(int number, int k);
    int Count() const { return int(tiles_.size()); }
    const Tile& At(int index) const { return tiles_[size_t(index)]; }
    // The tile at a place, -1 when none.
    int TileAt(int column, int row) const;

    std::array<int, 4> Sums() const;
    bool Solved() const;
    // The two tiles exchange places.
    void Swap(int a, int b);
    // Each tile in turn swaps with a random one of all the tiles there are;
    // drawn again (a few times at most) while the result is solved.
    void Shuffle(Random& random);
    // The swaps, in order, that bring every tile home.
    std::vector<std::array<int, 2>> HomeSwaps() const;

private:
    std::vector<Tile> tiles_;
};
