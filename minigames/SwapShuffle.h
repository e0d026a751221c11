#pragma once

#include "app/Random.h"

// The shuffle of the puzzles whose pieces change places by swaps: each
// piece in turn swaps with a random one of all the pieces there are; the
// whole round is drawn again (16 rounds at most) while it lands solved.
// `Board` gives Count(), Swap(a, b) and Solved().
template <class Board>
void ShuffleBySwaps(Board& board, Random& random)
{
    constexpr int kRounds = 16;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < board.Count(); ++i)
            board.Swap(i, random.Below(board.Count()));
        if (!board.Solved())
            return;
    }
}
