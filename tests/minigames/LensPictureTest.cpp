// The lens picture's rules apart from nodes: the scatter places, a scatter
// on sixteen distinct places that a seed repeats, and the edge margin.
#include "minigames/LensPicture.h"

#include "app/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(LensPicture, TheDefaultPlacesRunAlongTheEdges)
{
    const auto places = lens::ScatterPlaces(100, 50);
    const int expected[16][2] = { { 100, 50 }, { 100, 718 }, { 264, 50 }, { 264, 718 }, { 428, 50 }, { 428, 718 },
        { 592, 50 }, { 592, 718 }, { 756, 50 }, { 756, 718 }, { 100, 183 }, { 924, 183 }, { 100, 316 },
        { 924, 316 }, { 100, 449 }, { 924, 449 } };
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(places[i].x, expected[i][0]) << i;
        EXPECT_EQ(places[i].y, expected[i][1]) << i;
    }
}

TEST(LensPicture, AScatterTakesSixteenDistinctPlacesAndASeedRepeatsIt)
{
    for (uint32_t seed : { 1u, 7u, 12345u }) {
        Random a(seed), b(seed);
        const lens::Deal first = lens::Scatter(a, 16);
        const lens::Deal again = lens::Scatter(b, 16);
        std::set<int> places(first.place.begin(), first.place.end());
        EXPECT_EQ(places.size(), 16u) << seed;
        EXPECT_EQ(first.place, again.place);
        EXPECT_EQ(first.quarters, again.quarters);
        for (int q : first.quarters)
            EXPECT_TRUE(q >= 0 && q < 4);
    }
    // Fewer pieces take fewer places.
    Random random(3);
    const lens::Deal few = lens::Scatter(random, 5);
    EXPECT_EQ(std::set<int>(few.place.begin(), few.place.begin() + 5).size(), 5u);
}

TEST(LensPicture, APieceKeepsAQuarterOfItsSizeFromTheEdges)
{
    struct Case {
        float x, y;
        bool allowed;
    };
    // A 96 x 80 piece: 24 from the sides, 20 from the top and bottom.
    const Case cases[] = { { 25, 21, true }, { 24, 300, false }, { 999, 300, true }, { 1000, 300, false },
        { 500, 20, false }, { 500, 747, true }, { 500, 748, false } };
    for (const Case& c : cases)
        EXPECT_EQ(lens::MoveAllowed(c.x, c.y, 96, 80), c.allowed) << c.x << "," << c.y;
}

} // namespace
