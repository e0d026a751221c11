// The book pairs' rules: counts and sounds of swaps, the shuffle, the
// skip's single pass from random layouts, a short shelf.
#include "minigames/BookPairs.h"

#include "app/Random.h"

#include <gtest/gtest.h>

namespace {

// Book k belongs to pair k / 2, so books 0 and 1 form pair 0 and books 10 and 11 pair 5. An odd
// count leaves the last pair with one book: Shelf(9) puts book 8 alone in pair 4.
BookPairs Shelf(int books = 12)
{
    BookPairs pairs;
    for (int k = 0; k < books; ++k)
        pairs.Add(k / 2);
    return pairs;
}

TEST(BookPairs, SwapsKeepTheCountsAndSayWhetherAPairWasCompleted)
{
    BookPairs pairs = Shelf();
    for (int pair = 0; pair < BookPairs::kPairs; ++pair)
        EXPECT_EQ(pairs.CountOf(pair), 2);
    struct Step {
        int a, b;
        const char* sound;
        int counts[6];
    };
    // Books 0,1 belong to pair 0, 2,3 to pair 1, 4,5 to pair 2.
    const Step steps[] = {
        { 0, 2, "BookNO", { 1, 1, 2, 2, 2, 2 } }, // both leave home
        { 1, 3, "BookNO", { 0, 0, 2, 2, 2, 2 } },
        // Books 0 and 2 come home, but their twins stand elsewhere.
        { 0, 2, "BookNO", { 1, 1, 2, 2, 2, 2 } },
        { 1, 3, "BookOK", { 2, 2, 2, 2, 2, 2 } },
        { 0, 4, "BookNO", { 1, 2, 1, 2, 2, 2 } },
        { 0, 4, "BookOK", { 2, 2, 2, 2, 2, 2 } },
    };
    // The same shelf runs through the whole table, so a row's counts hold only after the rows
    // above it. The sound answers for the swap just made: it is BookOK when that swap completes a
    // pair, whatever state the other pairs are in.
    for (const Step& step : steps) {
        EXPECT_EQ(pairs.Swap(step.a, step.b), step.sound) << step.a << " " << step.b;
        for (int pair = 0; pair < BookPairs::kPairs; ++pair)
            EXPECT_EQ(pairs.CountOf(pair), step.counts[pair]) << step.a << " " << step.b << " pair " << pair;
    }
    EXPECT_TRUE(pairs.Solved());
}

TEST(BookPairs, TheShuffleNeverLandsSolvedAndTheSkipTakesEveryBookHomeInOnePass)
{
    Random random(9);
    for (int round = 0; round < 100; ++round) {
        BookPairs pairs = Shelf();
        pairs.Shuffle(random);
        EXPECT_FALSE(pairs.Solved()) << round;
        // SkipSwaps is called once, before the first swap, so its list must already allow for the
        // books its own earlier swaps will move. Applying the swaps in another order could leave
        // books away from home.
        for (const auto& swap : pairs.SkipSwaps())
            pairs.Swap(swap[0], swap[1]);
        EXPECT_TRUE(pairs.Solved()) << round;
        for (int pair = 0; pair < BookPairs::kPairs; ++pair)
            EXPECT_EQ(pairs.CountOf(pair), 2) << round;
    }
}

TEST(BookPairs, AShortShelfCanStillBeSolved)
{
    Random random(4);
    BookPairs pairs = Shelf(9);
    pairs.Shuffle(random);
    EXPECT_FALSE(pairs.Solved());
    for (const auto& swap : pairs.SkipSwaps())
        pairs.Swap(swap[0], swap[1]);
    EXPECT_TRUE(pairs.Solved());
    // Solved cannot simply ask for two books in every pair: on this shelf pair 4 can reach only 1
    // and pair 5 stays at 0.
    EXPECT_EQ(pairs.CountOf(4), 1) << "the pair with one book";
    EXPECT_EQ(pairs.CountOf(5), 0);
}

} // namespace
