/*
 * Paints the stones, their shadow and the runes, and writes the map of the memory board. One pass
 * over the grid lays four nodes on each cell, tied together by the row and column digits that end
 * their names, while the rune's file goes by a running index. The rounds are fixed text and do not
 * follow the grid constants. A failed write clears the returned flag but does not stop the later
 * ones.
 */
#pragma once

// The stone sequence memory ("MGSimon") of the demo: the shrine's rune
// stones.

#include "tools/minigames/Common.h"

#include <cmath>

namespace minigames {

// --- the stone memory ("MGSimon"): 3 x 3 rune stones; the first round
// plays four of them, the second all nine.

inline constexpr int kSimonSize = 3;
// Stones are 112 pixels wide, which leaves 18 between neighbours; the shadow's shift of 6 and 8
// stays within that gap.
inline constexpr int kSimonCell = 130;
// Centres the grid on x 512: 512 - 195 = 317, so the columns' centres fall at 382, 512 and 642.
inline constexpr int kSimonLeft = 512 - kSimonSize * kSimonCell / 2;
inline constexpr int kSimonTop = 160;

// Both states share one outline and differ only in colour, so the raised stone covers the pressed
// one exactly when they lie on the same spot.
inline Canvas SimonStone(bool raised)
{
    Canvas stone(112, 112);
    if (raised) {
        stone.RoundRect(2, 2, 110, 110, 22, Rgb(120, 116, 110));
        stone.RoundRect(8, 8, 104, 104, 18, Rgb(164, 158, 148));
    } else {
        stone.RoundRect(2, 2, 110, 110, 22, Rgb(70, 68, 64));
        stone.RoundRect(8, 8, 104, 104, 18, Rgb(98, 94, 88));
    }
    return stone;
}

inline Canvas SimonShadow()
{
    Canvas shadow(112, 112);
    shadow.RoundRect(2, 2, 110, 110, 22, Rgb(0, 0, 0, 0.5f));
    return shadow;
}

// Nine runes, each its own shape and colour.
inline Canvas SimonSymbol(int index)
{
    Canvas symbol(64, 64);
    const Colour colours[] = { Rgb(210, 60, 50), Rgb(60, 140, 210), Rgb(230, 190, 60), Rgb(80, 170, 90),
        Rgb(170, 90, 190), Rgb(230, 130, 50), Rgb(60, 180, 180), Rgb(200, 80, 140), Rgb(240, 240, 230) };
    // The remainder keeps the index inside the nine colours, so index 9 would repeat rune 0. A
    // negative index is not allowed.
    const Colour colour = colours[index % 9];
    const float c = 32.0f;
    switch (index % 9) {
    case 0:
        symbol.Circle(c, c, 22, colour);
        break;
    case 1:
        symbol.Rect(12, 12, 52, 52, colour);
        break;
    case 2:
        symbol.Polygon({ { c, 8 }, { 56, 54 }, { 8, 54 } }, colour);
        break;
    case 3:
        symbol.Polygon({ { c, 6 }, { 58, c }, { c, 58 }, { 6, c } }, colour);
        break;
    case 4:
        symbol.Rect(26, 6, 38, 58, colour);
        symbol.Rect(6, 26, 58, 38, colour);
        break;
    case 5:
        symbol.Circle(c, c, 24, colour);
        // The ring's hole is not clear but painted in the face colour of the raised stone, so the
        // two must be changed together.
        symbol.Circle(c, c, 13, Rgb(164, 158, 148));
        break;
    case 6: {
        std::vector<std::pair<float, float>> star;
        // Ten corners 36 degrees apart, clockwise from the top, switching between radius 27 and
        // 11: corner 0 is the tip at (32, 5), corner 5 the inner notch at (32, 43).
        for (int i = 0; i < 10; ++i) {
            const float a = float(i) * 3.14159265f / 5.0f, r = i % 2 ? 11.0f : 27.0f;
            star.emplace_back(c + r * std::sin(a), c - r * std::cos(a));
        }
        symbol.Polygon(star, colour);
        break;
    }
    case 7:
        symbol.Polygon({ { 8, 8 }, { 56, 8 }, { c, 56 } }, colour);
        break;
    default:
        symbol.Rect(8, 24, 56, 40, colour);
        symbol.Circle(c, c, 12, colour);
        break;
    }
    return symbol;
}

inline bool WriteSimon(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/simon";
    const std::string files = "resources/images/minigames/simon/";
    bool ok = Write(SimonStone(true), folder, "stone.png");
    ok &= Write(SimonStone(false), folder, "stone_pressed.png");
    ok &= Write(SimonShadow(), folder, "shadow.png");
    std::string nodes;
    for (int r = 0; r < kSimonSize; ++r)
        for (int c = 0; c < kSimonSize; ++c) {
            const int index = r * kSimonSize + c;
            // Row and column are joined without a separator, which stays unambiguous only while
            // both are single digits. Row 1, column 2 gives place "12" but index 5, so its rune is
            // symbol_5.png.
            const std::string place = std::to_string(r) + std::to_string(c);
            const std::string symbolFile = "symbol_" + std::to_string(index) + ".png";
            ok &= Write(SimonSymbol(index), folder, symbolFile);
            const int x = kSimonLeft + c * kSimonCell + kSimonCell / 2, y = kSimonTop + r * kSimonCell + kSimonCell / 2;
            nodes += NodeLine("t_MGS_Stone_Shadow_" + place, files + "shadow.png", x + 6, y + 8, 5, 6);
            // The four z values stack the cell from shadow to rune. The pressed stone lies under
            // the raised one and shows only where that one is out of the way.
            nodes += NodeLine("MGS_Pressed_Stone_" + place, files + "stone_pressed.png", x, y, 8, 6);
            nodes += NodeLine("t_MGS_Stone_" + place, files + "stone.png", x, y, 10, 6);
            nodes += NodeLine("t_MGS_Symbol_" + place, files + symbolFile, x, y, 12, 6);
        }
    // The "mg" sizes and the button rows are typed out for a 3 x 3 grid, so a change of kSimonSize
    // must be repeated there. With a quarter of each press time spent released, 900 ms keeps a
    // stone down for 675 and 800 ms for 600.
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The shrine's rune stones (written by tools/mkminigames). Stone <r><c> is the pressed stone\n"
          "     \"MGS_Pressed_Stone_<r><c>\" (clicked), its shadow, its raised stone and its rune; the rounds\n"
          "     below enable stones (a digit 1-9) and give the sequence length and press times. -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
          "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
          "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
        + nodes
        + "  </nodes>\n"
          // Each round starts with every stone of it down for 1.35 s and up
          // for 0.45 s: the first round's flash covers the level's fade-in
          // (a second), so its sequence plays once the scene is in full
          // view. Each stone of a sequence stays down 0.6 s or more.
          "  <mg rows=\"3\" columns=\"3\" PressButtonTime=\"300\" RoundDelayTime=\"1800\" "
          "ButtonReleasedTimePercent=\"25\">\n"
          "    <round CodeLength=\"4\" PressButtonTime=\"900\">\n"
          "      <row buttons=\"101\"/>\n      <row buttons=\"000\"/>\n      <row buttons=\"101\"/>\n"
          "    </round>\n"
          "    <round CodeLength=\"6\" PressButtonTime=\"800\">\n"
          "      <row buttons=\"111\"/>\n      <row buttons=\"111\"/>\n      <row buttons=\"111\"/>\n"
          "    </round>\n"
          "  </mg>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGSimon.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The shrine's stones are quiet again.\"/>\n";
    // The info runs to two lines above the stones.
    level.info = { 512, 40, 816, 48 };
    return ok;
}

} // namespace minigames
