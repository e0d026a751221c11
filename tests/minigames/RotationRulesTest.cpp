// The rotating pieces' rules: clicks turn by quarters, home is compared
// modulo 360 within half a degree, and a mix keeps every piece on its home
// angle's quarters and never leaves the board solved.
#include "minigames/RotationRules.h"

#include "app/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(RotationRules, LeftLeftRightIsAQuarterAndFourTurnsComeBackExactly)
{
    float target = 0.0f;
    target = rotation::Turned(target, 0);
    target = rotation::Turned(target, 0);
    target = rotation::Turned(target, 1);
    EXPECT_EQ(target, 90.0f);
    EXPECT_EQ(rotation::Turned(target, 2), 90.0f);
    float angle = 45.0f;
    for (int i = 0; i < 4; ++i)
        angle = rotation::Turned(angle, 1);
    EXPECT_TRUE(rotation::AtHome(angle, 45.0f));
}

TEST(RotationRules, HomeComparesModuloThreeSixtyWithinHalfADegree)
{
    struct Case {
        float angle, home;
        bool home_;
    };
    const Case cases[] = { { 360.0f, 0.0f, true }, { -270.0f, 90.0f, true }, { 405.0f, 45.0f, true },
        { 45.4f, 45.0f, true }, { 44.6f, 45.0f, true }, { 359.7f, 0.0f, true }, { 46.0f, 45.0f, false },
        { 135.0f, 45.0f, false }, { 0.0f, 180.0f, false }, { NAN, 0.0f, false } };
    for (const Case& c : cases)
        EXPECT_EQ(rotation::AtHome(c.angle, c.home), c.home_) << c.angle << " vs " << c.home;
    EXPECT_FALSE(rotation::AllHome({ 0.0f }, { 0.0f, 90.0f }));
    EXPECT_TRUE(rotation::AllHome({ 360.0f, 450.0f }, { 0.0f, 90.0f }));
}

TEST(RotationRules, AMixStaysOnTheHomesQuartersAndIsNeverSolved)
{
    Random random(3);
    const std::vector<float> homes = { 45.0f, 0.0f, 270.0f };
    for (int run = 0; run < 200; ++run) {
        const std::vector<float> mixed = rotation::Mixed(homes, random);
        ASSERT_EQ(mixed.size(), homes.size());
        EXPECT_FALSE(rotation::AllHome(mixed, homes));
        for (size_t i = 0; i < homes.size(); ++i) {
            // Some number of quarter turns from here leads home: a home angle
            // of 45 can be solved.
            float angle = mixed[i];
            bool reached = false;
            for (int turn = 0; turn < 4 && !reached; ++turn, angle = rotation::Turned(angle, 0))
                reached = rotation::AtHome(angle, homes[i]);
            EXPECT_TRUE(reached) << mixed[i];
        }
    }
    // One piece: drawn again until it is away from home.
    for (int run = 0; run < 50; ++run)
        EXPECT_FALSE(rotation::AtHome(rotation::Mixed({ 45.0f }, random)[0], 45.0f));
    EXPECT_TRUE(rotation::Mixed({}, random).empty());
}

} // namespace
