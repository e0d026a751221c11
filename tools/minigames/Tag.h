#pragma once

// The fifteen puzzle ("MGTag") of the demo: the lock of the valley's chest.

#include "minigames/TagBoard.h"
#include "tools/minigames/Common.h"

#include <cmath>

namespace minigames {

// --- the fifteen puzzle ("MGTag"): a picture of the valley cut into 4 x 4
// tiles; the last one is the empty cell.

constexpr int kTagSize = 4;
constexpr int kTile = 100;
constexpr int kTagLeft = 312; // the board's top-left corner on the screen
constexpr int kTagTop = 184;

// The whole picture, 400 x 400: sky, sun, hills, a lake and a house.
inline Colour ValleyAt(float x, float y)
{
    const float hill1 = 250.0f + 30.0f * std::sin(x / 55.0f);
    const float hill2 = 290.0f + 22.0f * std::sin(x / 37.0f + 1.7f);
    if (std::hypot(x - 300.0f, y - 90.0f) < 42.0f)
        return Rgb(250, 214, 96);
    if (x > 90 && x < 170 && y > 205 && y < 265)
        return Rgb(186, 92, 70); // house wall
    if (y > 160 && y < 210 && std::fabs(x - 130.0f) < (y - 160.0f) * 1.0f)
        return Rgb(120, 48, 40); // roof
    if (y > 340 && y < 372)
        return Mix(Rgb(60, 120, 200), Rgb(120, 180, 230), (y - 340.0f) / 32.0f);
    if (y > hill2)
        return Rgb(58, 128, 64);
    if (y > hill1)
        return Rgb(96, 164, 84);
    return Mix(Rgb(70, 110, 190), Rgb(190, 214, 240), y / 260.0f);
}

inline Canvas TagTile(int col, int row)
{
    Canvas tile(kTile, kTile);
    const float ox = float(col * kTile), oy = float(row * kTile);
    tile.Paint([&](float x, float y) {
        // A bevelled edge so the tiles read as pieces.
        const float edge = std::min(std::min(x, y), std::min(kTile - x, kTile - y));
        Colour c = ValleyAt(ox + x, oy + y);
        if (edge < 3.0f)
            return Mix(c, Rgb(30, 24, 20), 0.7f);
        if (edge < 6.0f)
            return Mix(c, Rgb(255, 255, 255), 0.25f);
        return c;
    });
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
    for (int row = 0; row < kTagSize; ++row)
        for (int col = 0; col < kTagSize; ++col) {
            const std::string file = "tile_" + std::to_string(col) + "_" + std::to_string(row) + ".png";
            ok &= Write(TagTile(col, row), folder, file);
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
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The chest's lock is open.\"/>\n"
                          "      <task taskID=\"setClickState\" destID=\"Chest\" text=\"open\"/>\n";
    return ok;
}

} // namespace minigames
