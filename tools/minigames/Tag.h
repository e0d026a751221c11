#pragma once

// The fifteen puzzle ("MGTag") of the demo: the lock of the valley's chest.

#include "minigames/TagBoard.h"
#include "tools/minigames/Common.h"

#include <array>
#include <cmath>
#include <utility>

namespace minigames {

// --- the fifteen puzzle ("MGTag"): a picture of the valley cut into 4 x 4
// tiles; the last one is the empty cell. Every tile holds a thing of its
// own (a cloud, birds, a kite, the sun, a balloon...) and its number in the
// top-left corner, so that no two tiles look alike and the order can be
// read off the board.

constexpr int kTagSize = 4;
constexpr int kTile = 100;
constexpr int kTagLeft = 312; // the board's top-left corner on the screen
constexpr int kTagTop = 184;

// The river's middle line across the picture's bottom row.
inline float TagRiverY(float x) { return 352.0f + 14.0f * std::sin(x / 70.0f + 0.4f); }

// The whole picture, 400 x 400.
inline Canvas TagPicture()
{
    const int side = kTagSize * kTile;
    Canvas c(side, side);
    c.Paint([](float x, float y) {
        const float hill1 = 246.0f + 22.0f * std::sin(x / 55.0f);
        const float hill2 = 292.0f + 16.0f * std::sin(x / 37.0f + 1.7f);
        if (std::fabs(y - TagRiverY(x)) < 16.0f)
            return Mix(Rgb(50, 110, 196), Rgb(120, 180, 232), (y - TagRiverY(x) + 16.0f) / 32.0f);
        if (y > hill2)
            return Rgb(58, 128, 64);
        if (y > hill1)
            return Rgb(96, 164, 84);
        return Mix(Rgb(70, 110, 190), Rgb(190, 214, 240), y / 260.0f);
    });
    const Colour white = Rgb(250, 250, 252), dark = Rgb(40, 34, 30);
    // Row 0: a cloud, three birds, a kite, the sun.
    for (auto [x, y, r] : { std::array { 30.0f, 58.0f, 20.0f }, { 52.0f, 44.0f, 26.0f }, { 74.0f, 60.0f, 18.0f },
             { 50.0f, 66.0f, 18.0f } })
        c.Circle(x, y, r, white);
    for (auto [x, y] : { std::pair { 130.0f, 40.0f }, { 160.0f, 62.0f }, { 138.0f, 78.0f } })
        c.Polygon({ { x - 16, y - 8 }, { x, y + 2 }, { x + 16, y - 8 }, { x + 16, y - 3 }, { x, y + 8 },
                      { x - 16, y - 3 } },
            dark);
    c.Polygon({ { 250, 14 }, { 278, 44 }, { 250, 74 }, { 222, 44 } }, Rgb(220, 50, 60));
    c.Polygon({ { 250, 14 }, { 278, 44 }, { 250, 44 } }, Rgb(250, 210, 60));
    c.Polygon({ { 250, 44 }, { 222, 44 }, { 250, 74 } }, Rgb(250, 210, 60));
    for (int k = 0; k < 4; ++k)
        c.Circle(252.0f + 6.0f * k, 80.0f + 5.0f * k, 3.5f, Rgb(220, 50, 60));
    for (int ray = 0; ray < 12; ++ray) {
        const float a = float(ray) * kPi / 6.0f;
        c.Polygon({ { 345 + 30 * std::sin(a - 0.12f), 52 - 30 * std::cos(a - 0.12f) },
                      { 345 + 44 * std::sin(a), 52 - 44 * std::cos(a) },
                      { 345 + 30 * std::sin(a + 0.12f), 52 - 30 * std::cos(a + 0.12f) } },
            Rgb(250, 190, 60));
    }
    c.Circle(345, 52, 28, Rgb(250, 214, 96));
    // Row 1: a snowy peak, a balloon, the tree's crown, the mill's sails.
    c.Polygon({ { 0, 200 }, { 52, 112 }, { 100, 200 } }, Rgb(120, 120, 150));
    c.Polygon({ { 40, 133 }, { 52, 112 }, { 64, 133 }, { 58, 128 }, { 52, 136 }, { 46, 128 } }, white);
    c.Circle(150, 140, 30, Rgb(230, 120, 40));
    c.Fill([](float x, float y) { return std::fabs(x - 150.0f) < 10.0f && std::hypot(x - 150.0f, y - 140.0f) < 30.0f; },
        Rgb(250, 230, 120));
    c.Polygon({ { 124, 154 }, { 176, 154 }, { 156, 176 }, { 144, 176 } }, Rgb(230, 120, 40));
    c.Rect(140, 178, 160, 192, Rgb(120, 80, 40));
    c.Circle(250, 186, 44, Rgb(40, 110, 50));
    c.Circle(232, 160, 24, Rgb(56, 132, 60));
    c.Circle(272, 168, 22, Rgb(56, 132, 60));
    c.Circle(240, 150, 5, Rgb(220, 60, 50));
    c.Circle(266, 190, 5, Rgb(220, 60, 50));
    // Row 2: the house, a sheep, the tree's trunk, the mill.
    c.Rect(18, 224, 86, 290, Rgb(186, 92, 70));
    c.Polygon({ { 8, 226 }, { 52, 186 }, { 96, 226 } }, Rgb(120, 48, 40));
    c.Rect(44, 254, 62, 290, Rgb(90, 56, 36));
    c.Rect(24, 236, 38, 250, Rgb(255, 226, 120));
    c.Rect(68, 236, 82, 250, Rgb(255, 226, 120));
    for (auto [x, y] : { std::pair { 140.0f, 262.0f }, { 154.0f, 256.0f }, { 166.0f, 264.0f }, { 150.0f, 270.0f } })
        c.Circle(x, y, 12, white);
    c.Circle(176, 254, 8, dark);
    for (float leg : { 140.0f, 162.0f })
        c.Rect(leg, 276, leg + 4, 290, dark);
    c.Rect(242, 226, 258, 296, Rgb(100, 64, 36));
    c.Circle(250, 226, 26, Rgb(40, 110, 50));
    c.Polygon({ { 330, 294 }, { 336, 206 }, { 364, 206 }, { 370, 294 } }, Rgb(220, 214, 196));
    c.Rect(343, 264, 357, 294, Rgb(90, 60, 40));
    for (int blade = 0; blade < 4; ++blade) {
        const float a = float(blade) * kPi / 2.0f + 0.4f;
        const float s = std::sin(a), k = std::cos(a);
        c.Polygon({ { 350 + 6 * k, 200 + 6 * s }, { 350 + 6 * k + 56 * s, 200 + 6 * s - 56 * k },
                      { 350 - 6 * k + 56 * s, 200 - 6 * s - 56 * k }, { 350 - 6 * k, 200 - 6 * s } },
            Rgb(140, 100, 60));
    }
    c.Circle(350, 200, 7, dark);
    // Row 3: flowers, a boat, a bridge, reeds and a duck.
    for (int i = 0; i < 9; ++i) {
        const float x = 12.0f + 10.0f * float(i), y = i % 2 ? 314.0f : 384.0f;
        c.Rect(x - 1, y, x + 1, y + 12, Rgb(30, 90, 40));
        c.Circle(x, y, 5, i % 3 ? Rgb(240, 80, 90) : Rgb(250, 220, 70));
    }
    const float boatY = TagRiverY(150.0f);
    c.Polygon({ { 118, boatY - 4 }, { 182, boatY - 4 }, { 170, boatY + 10 }, { 130, boatY + 10 } }, Rgb(120, 70, 36));
    c.Rect(148, boatY - 46, 152, boatY - 4, dark);
    c.Polygon({ { 153, boatY - 46 }, { 180, boatY - 8 }, { 153, boatY - 8 } }, white);
    c.Fill([](float x, float y) {
        const float top = TagRiverY(250.0f) - 28.0f + 0.004f * (x - 250.0f) * (x - 250.0f);
        return x > 206 && x < 294 && y > top && y < top + 14;
    }, Rgb(150, 100, 56));
    for (float post : { 214.0f, 284.0f })
        c.Rect(post - 4, TagRiverY(250.0f) - 22, post + 4, TagRiverY(250.0f) + 18, Rgb(110, 70, 40));
    for (int i = 0; i < 6; ++i) {
        const float x = 310.0f + 7.0f * float(i);
        c.Rect(x, 316, x + 3, 350, Rgb(60, 100, 40));
        c.RoundRect(x - 1, 310, x + 4, 326, 2, Rgb(110, 70, 40));
    }
    const float duckY = TagRiverY(370.0f);
    c.Circle(366, duckY, 10, Rgb(240, 240, 230));
    c.Circle(378, duckY - 10, 6, Rgb(40, 120, 60));
    c.Polygon({ { 383, duckY - 11 }, { 392, duckY - 9 }, { 383, duckY - 7 } }, Rgb(240, 160, 40));
    return c;
}

// The tile at (col, row) cut from the picture, with a bevelled edge and,
// when numbered, for the fifteen tiles its number in a disc at the top left.
inline Canvas TagTile(const Canvas& picture, int col, int row, bool numbered = true)
{
    Canvas tile(kTile, kTile);
    tile.Paint([&](float x, float y) {
        const float edge = std::min(std::min(x, y), std::min(kTile - x, kTile - y));
        Colour c = picture.At(col * kTile + int(x), row * kTile + int(y));
        if (edge < 3.0f)
            return Mix(c, Rgb(30, 24, 20), 0.7f);
        if (edge < 6.0f)
            return Mix(c, Rgb(255, 255, 255), 0.25f);
        return c;
    });
    const int number = row * kTagSize + col + 1;
    if (numbered && number < kTagSize * kTagSize) {
        tile.Circle(22, 22, 15, Rgb(60, 40, 30, 0.85f));
        tile.Circle(22, 22, 13, Rgb(250, 240, 214));
        SevenSegmentNumber(tile, number, 22, 22, 13, Rgb(60, 40, 30));
    }
    return tile;
}

inline Canvas TagFrame()
{
    const int size = kTagSize * kTile + 40;
    Canvas frame(size, size);
    frame.RoundRect(0, 0, float(size), float(size), 18, Rgb(92, 60, 36));
    frame.RoundRect(12, 12, float(size - 12), float(size - 12), 8, Rgb(40, 28, 20));
    return frame;
}

inline bool WriteTag(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/tag";
    bool ok = Write(TagFrame(), folder, "frame.png");
    std::string nodes;
    TagBoard board;
    const Canvas picture = TagPicture();
    for (int row = 0; row < kTagSize; ++row)
        for (int col = 0; col < kTagSize; ++col) {
            const std::string file = "tile_" + std::to_string(col) + "_" + std::to_string(row) + ".png";
            ok &= Write(TagTile(picture, col, row), folder, file);
            const std::string name = "tag_Move_Block_" + std::to_string(col) + "_" + std::to_string(row);
            int c = -1, r = -1;
            ok &= TagBoard::ParseTileName(name, c, r) && c == col && r == row;
            const bool hole = col == kTagSize - 1 && row == kTagSize - 1;
            board.AddTile(c, r, hole);
            nodes += "    <node item_id=\"" + name + "\" file=\"resources/images/minigames/tag/" + file + "\" x=\""
                + std::to_string(kTagLeft + col * kTile + kTile / 2) + "\" y=\""
                + std::to_string(kTagTop + row * kTile + kTile / 2) + "\" z=\"" + std::to_string(10 + row * 4 + col)
                + "\" layer=\"6\"" + (hole ? " show=\"0\"" : "") + "/>\n";
        }
    // One empty cell, every tile next to some other: the shuffle can move.
    board.UpdateMoveStates();
    ok &= board.HasOneHole() && board.Count() == kTagSize * kTagSize;
    if (!ok)
        std::fprintf(stderr, "the fifteen puzzle's layout does not hold\n");
    const int centre = kTagLeft + kTagSize * kTile / 2;
    const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- The fifteen puzzle that locks the valley's chest (written by tools/mkminigames).\n"
                            "     Tiles \"<word>_Move_Block_<column>_<row>\"; the hidden tile is the empty cell. -->\n"
                            "<map game_mode=\"3\">\n  <nodes>\n"
                            "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
                            "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
                            "    <node item_id=\"t_TagFrame\" file=\"resources/images/minigames/tag/frame.png\" x=\""
        + std::to_string(centre) + "\" y=\"" + std::to_string(kTagTop + kTagSize * kTile / 2)
        + "\" z=\"1\" layer=\"5\"/>\n" + nodes + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGTag.xml", map);
    level.homeLevel = "scene1";
    // The chest opens, and shows its lock hanging open at the valley's next
    // entry (its level task "chestUnlocks").
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The chest's lock is open.\"/>\n"
                          "      <task taskID=\"setClickState\" destID=\"Chest\" text=\"open\"/>\n"
                          "      <task taskID=\"tasksSwitch\" destID=\"scene1\" text=\"chestUnlocks\" val=\"1\"/>\n"
                          "      <task taskID=\"delTask\" text=\"hint_open_chest\" val1=\"1\"/>\n";
    // Completed about 0.6 s after the last tile stops: the whole picture
    // stays in view a while longer.
    level.winShownMs = 2000;
    return ok;
}

} // namespace minigames
