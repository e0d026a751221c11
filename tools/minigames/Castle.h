#pragma once

// The rotating pieces ("MGCastle") of the demo: the castle gate's relief.

#include "app/Random.h"
#include "minigames/RotationRules.h"
#include "tools/minigames/Common.h"
#include "tools/minigames/Tag.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace minigames {

// --- the rotating pieces ("MGCastle"): the castle gate's relief, the
// fifteen puzzle's valley cut into 3 x 3 square stones (without the tiles'
// numbers); each stone's map angle is its home,
// the middle one's 45 degrees (it stands on its corner).

inline constexpr int kCastleSize = 3;
inline constexpr int kCastleLeft = 362;
inline constexpr int kCastleTop = 234;
inline constexpr float kCastleMiddleAngle = 45.0f;
inline constexpr float kCastleMiddleScale = 0.7f;

// The middle stone: drawn turned by its home angle and scaled, it stands on
// its corner as a window onto the valley, which shows upright there and
// runs on into the stones around it. So its picture is the valley turned
// back by that angle.
inline Canvas CastleMiddleStone(const Canvas& picture)
{
    const float a = kCastleMiddleAngle * kPi / 180.0f;
    const float centre = 1.5f * kTile;
    Canvas stone(kTile, kTile);
    stone.Paint([&](float x, float y) {
        const float dx = x - kTile / 2.0f, dy = y - kTile / 2.0f;
        // Where this point shows once turned clockwise by the angle and
        // scaled.
        const float px = centre + kCastleMiddleScale * (dx * std::cos(a) - dy * std::sin(a));
        const float py = centre + kCastleMiddleScale * (dx * std::sin(a) + dy * std::cos(a));
        Colour c = picture.At(std::clamp(int(px), 0, picture.Width() - 1), std::clamp(int(py), 0, picture.Height() - 1));
        const float edge = std::min(std::min(x, y), std::min(kTile - x, kTile - y));
        if (edge < 3.0f)
            return Mix(c, Rgb(30, 24, 20), 0.7f);
        if (edge < 6.0f)
            return Mix(c, Rgb(255, 255, 255), 0.25f);
        return c;
    });
    return stone;
}

inline bool WriteCastle(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/castle";
    bool ok = true;
    std::string nodes;
    std::vector<float> homes;
    const Canvas picture = TagPicture();
    for (int row = 0; row < kCastleSize; ++row)
        for (int col = 0; col < kCastleSize; ++col) {
            const std::string file = "stone_" + std::to_string(col) + "_" + std::to_string(row) + ".png";
            const bool middle = col == 1 && row == 1;
            ok &= Write(middle ? CastleMiddleStone(picture) : TagTile(picture, col, row, false), folder, file);
            homes.push_back(middle ? kCastleMiddleAngle : 0.0f);
            nodes += "    <node item_id=\"Castle_Stone_" + std::to_string(col) + "_" + std::to_string(row)
                + "\" file=\"resources/images/minigames/castle/" + file + "\" x=\""
                + std::to_string(kCastleLeft + col * kTile + kTile / 2) + "\" y=\""
                + std::to_string(kCastleTop + row * kTile + kTile / 2) + "\" z=\"" + std::to_string(10 + (middle ? 5 : 0))
                + "\" layer=\"6\""
                + (middle ? " angle=\"" + Num(int(kCastleMiddleAngle)) + "\" scale=\"0.7\"" : "") + "/>\n";
        }
    // Every home angle is reached by whole quarter turns from its mixes.
    Random random(1);
    const std::vector<float> mixed = rotation::Mixed(homes, random);
    ok &= !rotation::AllHome(mixed, homes);
    if (!ok)
        std::fprintf(stderr, "the rotating pieces' layout does not hold\n");
    const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- The castle gate's relief (written by tools/mkminigames). Every clickable node is a stone;\n"
                            "     its angle here is its home, which the puzzle turns away by quarters at every start. -->\n"
                            "<map game_mode=\"3\">\n  <nodes>\n"
                            "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
                            "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
        + nodes + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGCastle.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The castle gate's stones are all upright.\"/>\n";
    return ok;
}

} // namespace minigames
