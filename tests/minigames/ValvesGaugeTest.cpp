// The gauge's dial and the positions a skip turns the valves to.
#include "minigames/ValvesGauge.h"

#include <gtest/gtest.h>

namespace {

TEST(ValvesGauge, TheReadingIsThePressureUpTo49AndStopsAt50)
{
    for (int pressure = 0; pressure <= 60; ++pressure) {
        const float angle = valves::AngleOf(float(pressure));
        EXPECT_EQ(valves::ReadingOf(angle), pressure < 50 ? pressure : 50) << pressure;
        EXPECT_LE(angle, valves::kStopAngle) << pressure;
    }
    EXPECT_EQ(valves::AngleOf(50.0f), valves::kStopAngle);
    EXPECT_EQ(valves::ReadingOf(valves::kRestAngle), 0);
    // 40 and 41 either side of the line.
    EXPECT_EQ(valves::ReadingOf(valves::AngleOf(40.0f)), 40);
    EXPECT_GT(valves::ReadingOf(valves::AngleOf(41.0f)), 40);
}

TEST(ValvesGauge, SkipPositions)
{
    // Valve 1 adds 0/10/20/30, valve 2 0/5/10/15, valve 3 0/2/4/40.
    const valves::Values values { { { 0, 10, 20, 30 }, { 0, 5, 10, 15 }, { 0, 2, 4, 40 } } };
    struct Case {
        const char* what;
        valves::Values values;
        valves::Positions configured;
        std::optional<valves::Positions> expected;
    };
    const valves::Values zero {};
    // 40 only at valve 1's last position, past 45 on the way.
    const valves::Values overshoot { { { 0, 45, 45, 40 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } };
    const Case cases[] = {
        { "the configured positions give 40", values, { 3, 2, 0 }, valves::Positions { 3, 2, 0 } },
        { "none configured: the first that gives 40", values, { -1, -1, -1 }, valves::Positions { 0, 0, 3 } },
        { "configured past the last position", values, { 4, 0, 0 }, valves::Positions { 0, 0, 3 } },
        { "configured positions that give 35", values, { 2, 3, 0 }, valves::Positions { 0, 0, 3 } },
        { "no pressures at all", zero, { -1, -1, -1 }, std::nullopt },
        { "40 only by passing it", overshoot, { 3, 0, 0 }, valves::Positions { 3, 0, 0 } },
        { "40 only by passing it, not configured", overshoot, { -1, 0, 0 }, std::nullopt },
    };
    for (const Case& c : cases) {
        const auto positions = valves::SkipPositions(c.values, c.configured);
        EXPECT_EQ(positions, c.expected) << c.what;
        if (positions)
            EXPECT_EQ(valves::PressureOf(c.values, *positions), valves::kTarget) << c.what;
    }
}

} // namespace
