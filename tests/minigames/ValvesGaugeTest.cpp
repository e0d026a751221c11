// The gauge's dial and the positions a skip turns the valves to.
#include "minigames/ValvesGauge.h"

#include <gtest/gtest.h>

namespace {

TEST(ValvesGauge, TheDialFollowsTheGaugesFormula)
{
    // The needle stands at p / 50 x 270 - 135.5 + 1 degrees for a pressure
    // p, stopped at 134.5; an angle a reads floor((a + 135.5) / 270 x 50 +
    // 0.5). Its bottom rest is -135.5.
    struct Needle {
        float pressure;
        float angle;
    };
    const Needle needles[] = { { 0, -134.5f }, { 1, -129.1f }, { 10, -80.5f }, { 39, 76.1f }, { 40, 81.5f },
        { 41, 86.9f }, { 49, 130.1f }, { 50, 134.5f }, { 60, 134.5f }, { 1000, 134.5f } };
    for (const Needle& n : needles)
        EXPECT_NEAR(valves::AngleOf(n.pressure), n.angle, 1e-3) << n.pressure;
    struct Reading {
        float angle;
        int reading;
    };
    const Reading readings[] = { { -135.5f, 0 }, { -133.0f, 0 }, { -132.5f, 1 }, { 81.5f, 40 }, { 83.0f, 40 },
        { 84.0f, 41 }, { 134.5f, 50 } };
    for (const Reading& r : readings)
        EXPECT_EQ(valves::ReadingOf(r.angle), r.reading) << r.angle;
    // Whole pressures read back as themselves up to 49; from 50 on the
    // needle stands at the stop, which reads 50.
    for (int pressure = 0; pressure <= 60; ++pressure)
        EXPECT_EQ(valves::ReadingOf(valves::AngleOf(float(pressure))), pressure < 50 ? pressure : 50) << pressure;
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
