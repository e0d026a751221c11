#pragma once

// The ring fountain ("MGFontain") of the demo: the courtyard fountain.

#include "minigames/FountainRings.h"
#include "tools/minigames/Common.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace minigames {

// --- the ring fountain: three stone rings around the basin, turned by 60
// degrees; six symbols on the plaques left and right light up one by one.
// Each plaque carries, beside its symbol's carving, a small stone key: the
// three rings drawn with their brass marks where the symbol wants them.

inline constexpr int kFountainX = 512, kFountainY = 400;
// Inner and outer radius of ring 0 (outermost), 1 and 2.
inline constexpr int kRingRadii[3][2] = { { 170, 220 }, { 115, 165 }, { 60, 110 } };
// The rings' starting angles (no symbol's setting).
inline constexpr int kRingStart[3] = { 60, 120, 240 };
// The keys' rings, inner and outer radius (ring 0 outermost), and the
// key's size.
inline constexpr float kKeyRadii[3][2] = { { 41, 53 }, { 27, 37 }, { 13, 23 } };
inline constexpr int kKeySize = 116;
// How far a key stands from its symbol, outwards (towards the screen's
// edge).
inline constexpr int kKeyOffset = 110;

inline std::pair<int, int> FountainSymbolPlace(int index)
{
    return { index < 3 ? 200 : 824, 220 + 180 * (index % 3) };
}

inline std::pair<int, int> FountainKeyPlace(int index)
{
    const auto [x, y] = FountainSymbolPlace(index);
    return { index < 3 ? x - kKeyOffset : x + kKeyOffset, y };
}

inline Canvas FountainRing(int ring)
{
    const float inner = float(kRingRadii[ring][0]), outer = float(kRingRadii[ring][1]);
    const int size = int(2 * outer) + 4;
    const float c = size / 2.0f;
    Canvas picture(size, size);
    const Colour stone = ring == 1 ? Rgb(150, 140, 120) : Rgb(126, 118, 104);
    picture.Fill(
        [&](float x, float y) {
            const float d = std::hypot(x - c, y - c);
            return d >= inner && d <= outer;
        },
        stone);
    picture.Fill(
        [&](float x, float y) {
            const float d = std::hypot(x - c, y - c);
            return (d >= inner && d < inner + 4) || (d > outer - 4 && d <= outer);
        },
        Mix(stone, Rgb(0, 0, 0), 0.4f));
    // Six notches, one every 60 degrees, and a brass marker at the top.
    const float mid = (inner + outer) / 2.0f;
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) * 3.14159265f / 3.0f;
        picture.Circle(c + mid * std::sin(a), c - mid * std::cos(a), 5, Mix(stone, Rgb(0, 0, 0), 0.3f));
    }
    picture.Polygon({ { c - 12, c - outer + 8 }, { c + 12, c - outer + 8 }, { c, c - inner - 6 } }, Rgb(220, 170, 60));
    return picture;
}

// A symbol's key: the three rings small, on a dark basin, each with its
// brass mark turned to the angle (degrees, clockwise from the top) the
// symbol asks of it, as the mark of the ring itself stands there.
inline Canvas FountainKey(const std::array<int, 3>& angles)
{
    Canvas key(kKeySize, kKeySize);
    const float c = kKeySize / 2.0f;
    key.Circle(c, c, c - 1, Rgb(40, 38, 34));
    key.Circle(c, c, kKeyRadii[2][0] - 2, Rgb(40, 90, 130));
    for (int ring = 0; ring < 3; ++ring) {
        const float inner = kKeyRadii[ring][0], outer = kKeyRadii[ring][1];
        const Colour stone = ring == 1 ? Rgb(150, 140, 120) : Rgb(126, 118, 104);
        key.Fill(
            [&](float x, float y) {
                const float d = std::hypot(x - c, y - c);
                return d >= inner && d <= outer;
            },
            stone);
        const float a = float(angles[size_t(ring)]) * 3.14159265f / 180.0f;
        const float s = std::sin(a), k = std::cos(a);
        // Along the mark's direction (s, -k), across it (k, s).
        const float half = 7.0f;
        key.Polygon({ { c + outer * s - half * k, c - outer * k - half * s },
                        { c + outer * s + half * k, c - outer * k + half * s },
                        { c + (inner + 1) * s, c - (inner + 1) * k } },
            Rgb(220, 170, 60));
    }
    return key;
}

inline std::vector<std::pair<float, float>> FountainGlyph(int index, float cx, float cy, float r)
{
    std::vector<std::pair<float, float>> points;
    const int corners[] = { 3, 4, 5, 6, 8, 10 };
    const int n = corners[index % 6];
    for (int k = 0; k < n; ++k) {
        const float a = float(k) * 2.0f * 3.14159265f / float(n);
        // The last two are stars: every other corner drawn in.
        const float radius = index >= 4 && k % 2 == 1 ? r * 0.45f : r;
        points.emplace_back(cx + radius * std::sin(a), cy - radius * std::cos(a));
    }
    return points;
}

inline Colour FountainColour(int index)
{
    const Colour colours[] = { Rgb(90, 180, 240), Rgb(240, 200, 70), Rgb(120, 220, 120), Rgb(240, 120, 90),
        Rgb(200, 130, 240), Rgb(240, 240, 240) };
    return colours[index % 6];
}

inline bool WriteFontain(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/fontain";
    const std::string files = "resources/images/minigames/fontain/";
    Canvas yard(1024, 768);
    yard.Paint([](float, float y) { return Mix(Rgb(60, 72, 66), Rgb(30, 38, 36), y / 768.0f); });
    yard.Circle(kFountainX, kFountainY, 236, Rgb(70, 66, 60));
    yard.Circle(kFountainX, kFountainY, 56, Rgb(40, 90, 130));
    yard.Glow(kFountainX, kFountainY, 50, Rgb(120, 190, 240, 0.8f));
    // The plaques with the symbols' empty places and their keys' niches.
    for (int i = 0; i < 6; ++i) {
        const auto [x, y] = FountainSymbolPlace(i);
        const auto [kx, ky] = FountainKeyPlace(i);
        const bool left = kx < x;
        yard.RoundRect(float(left ? kx - 66 : x - 60), float(y - 70), float(left ? x + 60 : kx + 66), float(y + 70), 10,
            Rgb(84, 80, 74));
        yard.Polygon(FountainGlyph(i, float(x), float(y), 40), Rgb(64, 60, 56));
        yard.Circle(float(kx), float(ky), kKeySize / 2.0f + 3, Rgb(64, 60, 56));
    }
    bool ok = Write(yard, folder, "yard.png");
    std::string nodes = NodeLine("t_Yard", files + "yard.png", 512, 384, 0, 3);
    for (int ring = 0; ring < 3; ++ring) {
        const std::string name = "ring_" + Num(ring) + ".png";
        ok &= Write(FountainRing(ring), folder, name);
        nodes += NodeLine("Ring_" + Num(ring), files + name, kFountainX, kFountainY, 10 + ring, 5,
            "angle=\"" + Num(kRingStart[ring]) + "\"");
    }
    const auto& symbols = FountainRings::Table();
    for (size_t i = 0; i < symbols.size(); ++i) {
        Canvas glyph(100, 100);
        glyph.Glow(50, 50, 50, Mix(FountainColour(int(i)), Rgb(255, 255, 255), 0.3f));
        glyph.Polygon(FountainGlyph(int(i), 50, 50, 38), FountainColour(int(i)));
        const std::string name = "symbol_" + Num(symbols[i].id) + ".png";
        ok &= Write(glyph, folder, name);
        const auto [x, y] = FountainSymbolPlace(int(i));
        nodes += NodeLine(Num(symbols[i].id), files + name, x, y, 10 + int(i), 6);
        const std::string keyName = "key_" + Num(symbols[i].id) + ".png";
        ok &= Write(FountainKey(symbols[i].angles), folder, keyName);
        const auto [kx, ky] = FountainKeyPlace(int(i));
        nodes += NodeLine("t_Key_" + Num(symbols[i].id), files + keyName, kx, ky, 1, 3);
    }
    const auto particles = [](const std::string& id, const std::string& file, int z) {
        return "    <partnode item_id=\"" + id + "\" file=\"resources/particles/" + file + "\" x=\"" + Num(kFountainX)
            + "\" y=\"" + Num(kFountainY) + "\" z=\"" + Num(z) + "\" layer=\"7\" show=\"0\"/>\n";
    };
    nodes += particles("t_fly", "trail.xml", 20) + particles("t_end", "burst.xml", 21)
        + particles("t_start", "flash.xml", 22);
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The courtyard fountain (written by tools/mkminigames): the rings \"Ring_0\" (outer) to\n"
          "     \"Ring_2\" at their starting angles, the six symbols named by their ids, each with its key\n"
          "     \"t_Key_<id>\" beside it (the rings' brass marks as the symbol wants them), and the particle\n"
          "     templates \"t_fly\" (flies to a symbol), \"t_end\" (burst on it), \"t_start\". -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
        + nodes + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGFontain.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The fountain's six symbols shine.\"/>\n";
    // Completed the moment it is solved: the solved board stays in view a
    // while.
    level.winShownMs = 2500;
    return ok;
}

} // namespace minigames
