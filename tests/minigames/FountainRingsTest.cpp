// The ring fountain's rules: readings and snapping of ring angles, a
// symbol completing once, the skip, a board without some symbols.
#include "minigames/FountainRings.h"

#include "tests/minigames/FountainSymbols.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace {

TEST(FountainRings, ReadingsAndSnapping)
{
    struct Case {
        float angle;
        int reading;
    };
    // A ring at 300 turned left lies at 360 until the item brings it back.
    const Case readings[] = { { 360.0f, 0 }, { 300.0f, 300 }, { 59.9f, 59 }, { 720.0f, 0 }, { -60.0f, 300 },
        { 0.0f, 0 } };
    for (const Case& c : readings)
        EXPECT_EQ(FountainRings::Reading(c.angle), c.reading) << c.angle;

    struct Snap {
        float angle;
        int snapped;
        bool warned;
    };
    const Snap snaps[] = { { 0.0f, 0, false }, { 120.0f, 120, false }, { 360.0f, 0, false }, { 45.0f, 60, true },
        { 29.0f, 0, true }, { 335.0f, 0, true }, { -50.0f, 300, true }, { 1.0e9f, 0, true } };
    for (const Snap& c : snaps) {
        bool warned = false;
        EXPECT_EQ(FountainRings::Snap(c.angle, warned), c.snapped) << c.angle;
        EXPECT_EQ(warned, c.warned) << c.angle;
    }
    EXPECT_EQ(FountainRings::TurnsTo(300, 0), 1);
    EXPECT_EQ(FountainRings::TurnsTo(120, 60), 5);
    EXPECT_EQ(FountainRings::TurnsTo(180, 180), 0);
}

const std::map<int, std::array<int, 3>>& kSettings = fountaintest::SymbolSettings();

TEST(FountainRings, ASymbolCompletesOnceAndOnlyInItsSetting)
{
    FountainRings rings;
    for (const auto& [id, setting] : kSettings)
        EXPECT_TRUE(rings.Add(id)) << id;
    EXPECT_FALSE(rings.Add(0)) << "a symbol already there";
    EXPECT_FALSE(rings.Add(90)) << "no such symbol";
    ASSERT_EQ(rings.Symbols().size(), 6u);

    EXPECT_TRUE(rings.Check({ 60.0f, 60.0f, 60.0f }).empty());
    // Symbol "180" (0, 180, 0), with ring 0 come round from 300.
    EXPECT_EQ(rings.Check({ 360.0f, 180.0f, 0.0f }), std::vector<int> { 180 });
    EXPECT_TRUE(rings.Check({ 0.0f, 180.0f, 0.0f }).empty()) << "matched a second time";
    EXPECT_FALSE(rings.Solved());

    // Every one of the 216 settings, on a board of its own: the symbol of
    // that setting completes, and nothing else does.
    for (int a = 0; a < 360; a += 60)
        for (int b = 0; b < 360; b += 60)
            for (int c = 0; c < 360; c += 60) {
                FountainRings fresh;
                for (const auto& [id, setting] : kSettings)
                    fresh.Add(id);
                std::vector<int> expected;
                for (const auto& [id, setting] : kSettings)
                    if (setting == std::array<int, 3> { a, b, c })
                        expected.push_back(id);
                EXPECT_EQ(fresh.Check({ float(a), float(b), float(c) }), expected) << a << ", " << b << ", " << c;
            }
    for (const auto& [id, setting] : kSettings)
        rings.Check({ float(setting[0]), float(setting[1]), float(setting[2]) });
    EXPECT_TRUE(rings.Solved());
    EXPECT_TRUE(rings.CompleteAll().empty());
}

TEST(FountainRings, TheSkipCompletesWhatIsLeftOfAShortBoard)
{
    FountainRings rings;
    rings.Add(60);
    rings.Add(300);
    EXPECT_EQ(rings.Check({ 0.0f, 0.0f, 300.0f }), std::vector<int> { 300 });
    EXPECT_EQ(rings.CompleteAll(), std::vector<int> { 60 });
    EXPECT_TRUE(rings.Solved());
    FountainRings none;
    EXPECT_TRUE(none.Solved());
}

} // namespace
