// The rays and lenses puzzle's rules without pictures: the coordinate and
// border texts, the lit test, the shuffle (shared points stay shared, a
// draw that merges lenses or solves the round is drawn again) and the
// lenses a round builds.
#include "minigames/LensRays.h"

#include "app/Random.h"

#include <gtest/gtest.h>

namespace {

using lensrays::BorderResult;

TEST(LensRays, CoordinatesReadLikeAtoiInPairs)
{
    struct Case {
        const char* text;
        bool ok;
        std::vector<LensPoint> points;
    };
    const Case cases[] = {
        { "10,20;30,40", true, { { 10, 20 }, { 30, 40 } } },
        { " -5;+7", true, { { -5, 7 } } },
        { "12px,3.9", true, { { 12, 3 } } },
        { ",5", true, { { 0, 5 } } },
        { "1,2,3", false, {} },
        { "", false, {} },
        { "1,,2", false, {} },
        { "99999999999,1", true, { { 2147483647, 1 } } },
    };
    for (const Case& c : cases) {
        std::vector<LensPoint> points;
        EXPECT_EQ(lensrays::ParseCoordinates(c.text, points), c.ok) << c.text;
        EXPECT_EQ(points, c.points) << c.text;
    }
}

TEST(LensRays, BordersOfOneToFourItems)
{
    struct Case {
        const char* text;
        BorderResult result;
        LensMargins margins; // top, right, bottom, left
    };
    const Case cases[] = {
        { "10 20 30 40", BorderResult::Ok, { 10, 20, 30, 40 } },
        { "10 20 30", BorderResult::Ok, { 10, 20, 30, 20 } },
        { "10,20", BorderResult::Ok, { 10, 20, 10, 20 } },
        { "15", BorderResult::Ok, { 15, 15, 15, 15 } },
        { "1.5 2 3 4", BorderResult::Ok, { 1.5f, 2, 3, 4 } },
        // A comma and a blank give an empty item between them: it counts as
        // 0 and is reported.
        { "10, 20", BorderResult::BadItem, { 10, 0, 20, 0 } },
        { "10 x", BorderResult::BadItem, { 10, 0, 10, 0 } },
        { "1 2 3 4 5", BorderResult::BadCount, { 0, 0, 0, 0 } },
        { "", BorderResult::BadItem, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        LensMargins margins { 9, 9, 9, 9 };
        EXPECT_EQ(lensrays::ParseBorder(c.text, margins), c.result) << c.text;
        EXPECT_EQ(margins.top, c.margins.top) << c.text;
        EXPECT_EQ(margins.right, c.margins.right) << c.text;
        EXPECT_EQ(margins.bottom, c.margins.bottom) << c.text;
        EXPECT_EQ(margins.left, c.margins.left) << c.text;
    }
}

TEST(LensRays, CrossesByTheNearestPointOfTheSegment)
{
    struct Case {
        const char* what;
        LensPoint a, b, p;
        float radius;
        bool lit;
    };
    const Case cases[] = {
        { "line at exactly the radius", { 0, 0 }, { 10, 0 }, { 5, 3 }, 3.0f, true },
        { "line just beyond", { 0, 0 }, { 10, 0 }, { 5, 4 }, 3.0f, false },
        { "on the line", { 0, 0 }, { 100, 100 }, { 50, 50 }, 1.0f, true },
        // Beside the segment past B: the distance to B (5) counts, not the
        // distance to the line (3).
        { "past end B", { 0, 0 }, { 10, 0 }, { 14, 3 }, 4.0f, false },
        { "past end B within", { 0, 0 }, { 10, 0 }, { 14, 3 }, 5.0f, true },
        { "before end A", { 0, 0 }, { 10, 0 }, { -3, 4 }, 5.0f, true },
        { "before end A beyond", { 0, 0 }, { 10, 0 }, { -3, 4 }, 4.9f, false },
        { "a point ray", { 7, 7 }, { 7, 7 }, { 10, 11 }, 5.0f, true },
        { "a point ray beyond", { 7, 7 }, { 7, 7 }, { 10, 11 }, 4.5f, false },
        { "on an end", { 7, 7 }, { 70, 7 }, { 7, 7 }, 0.0f, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lensrays::Crosses(c.a, c.b, c.p, c.radius), c.lit) << c.what;
}

TEST(LensRays, TheShuffleKeepsSharedPointsSharedInsideTheMargins)
{
    // Three rays in a chain: the middle points are shared.
    const std::vector<LensPoint> solution = { { 100, 100 }, { 200, 100 }, { 200, 100 }, { 300, 200 },
        { 300, 200 }, { 100, 100 }, { 500, 500 } };
    const LensMargins margins { 10, 20, 30, 40 };
    for (uint32_t seed : { 1u, 2u, 3u, 35u }) {
        Random random(seed);
        std::vector<LensPoint> points = solution;
        ASSERT_TRUE(lensrays::Shuffle(points, margins, 25, random));
        for (size_t i = 0; i < points.size(); ++i) {
            for (size_t j = 0; j < points.size(); ++j)
                EXPECT_EQ(points[i] == points[j], solution[i] == solution[j]) << seed << ": " << i << ", " << j;
            EXPECT_GE(points[i].x, 40 + 25);
            EXPECT_LT(points[i].x, 1024 - 20 - 25);
            EXPECT_GE(points[i].y, 10 + 25);
            EXPECT_LT(points[i].y, 768 - 30 - 25);
        }
    }
    // No room: nothing moves.
    Random random(1);
    std::vector<LensPoint> points = solution;
    EXPECT_FALSE(lensrays::Shuffle(points, { 0, 500, 0, 500 }, 12, random));
    EXPECT_FALSE(lensrays::Shuffle(points, { 400, 0, 368, 0 }, 0, random));
    EXPECT_EQ(points, solution);
    // Margins far out of range: no room, or room clamped, never an overflow.
    EXPECT_FALSE(lensrays::Shuffle(points, { 1e30f, 1e30f, 1e30f, 1e30f }, 0, random));
    ASSERT_TRUE(lensrays::Shuffle(points, { -1e30f, -1e30f, -1e30f, -1e30f }, 0, random));
    EXPECT_EQ(LensRound::LensCount(points), LensRound::LensCount(solution));
}

TEST(LensRays, PointsAtTheEndsOfTheIntegerRangeStillMeasure)
{
    const LensPoint low { -2147483647 - 1, -2147483647 - 1 }, high { 2147483647, 2147483647 };
    EXPECT_FALSE(lensrays::Crosses(low, low, high, 1000.0f));
    EXPECT_TRUE(lensrays::Crosses(low, high, { 0, 0 }, 1.0f));
    EXPECT_FALSE(lensrays::Crosses({ low.x, 0 }, { high.x, 0 }, { 0, 5000 }, 10.0f));
}

TEST(LensRays, ADrawThatMergesLensesOrSolvesTheRoundIsDrawnAgain)
{
    // A play area of 2 x 2 pixels: most draws of four points merge some.
    const std::vector<LensPoint> solution = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
    const LensMargins tiny { 383, 511, 383, 511 };
    Random random(4);
    std::vector<LensPoint> points = solution;
    ASSERT_TRUE(lensrays::ShuffleRound(points, {}, 1.0f, tiny, 0, random));
    EXPECT_EQ(LensRound::LensCount(points), 4);

    // A target that any ray in the area lights: every draw solves it; the
    // draws stop after the bound and the last one is kept.
    const std::vector<LensPoint> target = { { 512, 384 } };
    points = solution;
    ASSERT_TRUE(lensrays::ShuffleRound(points, target, 5000.0f, { 100, 100, 100, 100 }, 0, random));
    EXPECT_NE(points, solution);

    // A target lit by the solution only rarely by a draw.
    const std::vector<LensPoint> ray = { { 100, 384 }, { 900, 384 } };
    int drawnAgainSolved = 0;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        Random r(seed);
        points = ray;
        ASSERT_TRUE(lensrays::ShuffleRound(points, target, 10.0f, {}, 0, r));
        drawnAgainSolved += LensRound::AllLit(points, target, 10.0f) ? 1 : 0;
    }
    EXPECT_EQ(drawnAgainSolved, 0);
}

TEST(LensRays, ARoundBuildsSharedLensesRaysAndATrailingLoneLens)
{
    LensRound round;
    round.Build({ { 10, 10 }, { 50, 10 }, { 50, 10 }, { 50, 60 }, { 200, 200 } }, { { 30, 12 }, { 52, 40 }, { 400, 400 } });
    ASSERT_EQ(round.movable.size(), 4u);
    ASSERT_EQ(round.rays.size(), 2u);
    EXPECT_EQ(round.rays[0], std::make_pair(0, 1));
    EXPECT_EQ(round.rays[1], std::make_pair(1, 2));
    EXPECT_EQ(round.lensOfPoint, (std::vector<int> { 0, 1, 1, 2, 3 }));
    EXPECT_FALSE(round.UpdateLit(3.0f));
    EXPECT_EQ(round.lit, (std::vector<bool> { true, true, false }));
    // Moving the shared lens moves both rays' ends.
    round.movable[1] = { 400, 10 };
    round.movable[2] = { 400, 500 };
    EXPECT_FALSE(round.UpdateLit(3.0f));
    EXPECT_EQ(round.lit, (std::vector<bool> { true, false, true }));
    // A round without targets is solved as soon as it is built.
    round.Build({ { 1, 1 } }, {});
    EXPECT_TRUE(round.UpdateLit(3.0f));
}

} // namespace
