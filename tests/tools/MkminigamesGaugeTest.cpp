// The boiler's gauge tools/mkminigames draws: with the needle at rest on
// 40, where the player must bring it, the dial's green "40" stays readable.
#include "minigames/ValvesGauge.h"
#include "tests/tools/GeneratedPuzzles.h"
#include "tests/tools/Pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(GeneratedGauge, TheNeedleAtRestOnFortyLeavesTheFortyReadable)
{
    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    const std::string folder = generated->str() + "/images/minigames/valves/";
    const test::RgbaPicture dial = test::LoadRgba(folder + "dial.png"), needle = test::LoadRgba(folder + "needle.png");
    ASSERT_GT(dial.width, 0);
    ASSERT_GT(needle.width, 0);
    // The number 40 is written in its own green on the dial.
    auto isForty = [](const std::array<int, 4>& p) {
        return p[3] > 128 && std::abs(p[0] - 30) < 8 && std::abs(p[1] - 130) < 8 && std::abs(p[2] - 50) < 8;
    };
    int forty = 0;
    for (const auto& p : dial.pixels)
        forty += isForty(p);
    ASSERT_GT(forty, 50) << "no green 40 on the dial";

    // Both pictures are centred on the gauge's axis; the needle drawn
    // pointing up turns clockwise by its angle.
    const float radians = valves::AngleOf(float(valves::kTarget)) * 3.14159265f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    int covered = 0;
    for (int y = 0; y < needle.height; ++y)
        for (int x = 0; x < needle.width; ++x) {
            if (needle.At(x, y)[3] == 0)
                continue;
            const float dx = float(x) + 0.5f - needle.width / 2.0f, dy = float(y) + 0.5f - needle.height / 2.0f;
            const int u = int(std::floor(dial.width / 2.0f + dx * c - dy * s));
            const int v = int(std::floor(dial.height / 2.0f + dx * s + dy * c));
            if (u >= 0 && v >= 0 && u < dial.width && v < dial.height && isForty(dial.At(u, v)))
                ++covered;
        }
    EXPECT_EQ(covered, 0) << "the needle at 40 covers " << covered << " of the 40's " << forty << " pixels";
}

} // namespace
