#pragma once

// The cogwheel sliding puzzle ("MGCogwheel") of the demo: a clockwork
// plate of 4 x 5 cells whose cogs must carry the crank's turn to the
// bell's cog.

#include "app/Random.h"
#include "minigames/CogwheelBoard.h"
#include "tools/minigames/Common.h"

#include <cmath>
#include <vector>

namespace minigames {

// The board as the map gives it, which is solved: the driving cog (4) turns
// the three movable cogs (3) of the third row along to the target cog (5);
// 1 fixed, 0 plain, 6 a hole. The mix keeps its targets out of the middle
// row and column (the settings' bands of one), so it sends the cogs out of
// the third row and the holes out of the middle column, and the player
// brings the cogs back. Nearly all the places it draws from hold plain
// cells, so a cell's draws always find one to change places with.
const std::vector<std::string> kCogwheelRows = { "10001", "00600", "43335", "00600" };
constexpr int kCogCell = 96;
// The centre of the top-left cell.
constexpr int kCogLeft = 320;
constexpr int kCogTop = 216;

// A cog of the given colour: a round body with twelve teeth and a hub.
inline Canvas Cog(Colour body, Colour hub)
{
    Canvas cog(112, 112);
    cog.Fill(
        [](float x, float y) {
            const float dx = x - 56.0f, dy = y - 56.0f;
            const float r = std::hypot(dx, dy);
            const float a = std::atan2(dy, dx) * 12.0f / 6.2831853f;
            const float tooth = a - std::floor(a);
            return r < 42.0f || (r < 53.0f && tooth > 0.25f && tooth < 0.75f);
        },
        body);
    cog.Circle(56, 56, 30, Mix(body, Rgb(0, 0, 0), 0.25f));
    cog.Circle(56, 56, 12, hub);
    return cog;
}

inline Canvas Plate(Colour edge, Colour face)
{
    Canvas plate(kCogCell, kCogCell);
    plate.RoundRect(1, 1, kCogCell - 1, kCogCell - 1, 8, edge);
    plate.RoundRect(5, 5, kCogCell - 5, kCogCell - 5, 6, face);
    return plate;
}

inline bool WriteCogwheel(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/cogwheel";
    const std::string files = "resources/images/minigames/cogwheel/";
    bool ok = Write(Plate(Rgb(92, 70, 44), Rgb(168, 132, 84)), folder, "cell.png");
    Canvas fixed = Plate(Rgb(50, 48, 52), Rgb(96, 94, 100));
    for (float x : { 14.0f, 82.0f })
        for (float y : { 14.0f, 82.0f })
            fixed.Circle(x, y, 5, Rgb(60, 58, 62));
    ok &= Write(fixed, folder, "cell_static.png");
    Canvas hole(kCogCell, kCogCell);
    hole.RoundRect(4, 4, kCogCell - 4, kCogCell - 4, 8, Rgb(24, 18, 14, 0.85f));
    ok &= Write(hole, folder, "hole.png");
    ok &= Write(Cog(Rgb(196, 160, 70), Rgb(90, 70, 30)), folder, "cog.png");
    ok &= Write(Cog(Rgb(200, 70, 50), Rgb(250, 220, 120)), folder, "cog_start.png");
    ok &= Write(Cog(Rgb(70, 170, 90), Rgb(250, 220, 120)), folder, "cog_end.png");
    ok &= Write(Cog(Rgb(0, 0, 0, 0.45f), Rgb(0, 0, 0, 0.45f)), folder, "cog_shadow.png");
    const int columns = int(kCogwheelRows.front().size()), rows = int(kCogwheelRows.size());
    Canvas frame(columns * kCogCell + 48, rows * kCogCell + 48);
    frame.RoundRect(0, 0, float(frame.Width()), float(frame.Height()), 18, Rgb(64, 46, 30));
    frame.RoundRect(12, 12, float(frame.Width() - 12), float(frame.Height() - 12), 8, Rgb(34, 26, 20));
    ok &= Write(frame, folder, "frame.png");

    // The map's board is the solved one; it must be playable by the rules,
    // and the puzzle's mix must find a plain cell or a hole for every cell
    // and leave a board clicks can solve.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        CogwheelBoard board;
        Random random(seed);
        if (board.Read(kCogwheelRows, random) != CogwheelBoard::ReadResult::Ok || !board.Solved()
            || !board.HasTargets()) {
            std::fprintf(stderr, "the cogwheel board is not a solved board\n");
            ok = false;
            break;
        }
        const CogwheelBoard::MixResult mixed = board.Mix(random);
        if (mixed.stuck || mixed.stillSolved || mixed.unswapped > 0 || mixed.unsolvable > 0 || mixed.bySlides) {
            std::fprintf(stderr, "the cogwheel board's mix (seed %u) does not go as it should\n", seed);
            ok = false;
            break;
        }
    }
    const int centreX = kCogLeft - kCogCell / 2 + columns * kCogCell / 2;
    const int centreY = kCogTop - kCogCell / 2 + rows * kCogCell / 2;
    std::string nodes = "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene2/background.jpg\" x=\"512\" "
                        "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
        + NodeLine("t_CW_Frame", files + "frame.png", centreX, centreY, 1, 4);
    // The templates, hidden: the cells are made from them.
    const std::pair<const char*, const char*> templates[] = { { "CW_Cell", "cell.png" },
        { "CW_Cell_Static", "cell_static.png" }, { "CW_Cell_Hole", "hole.png" }, { "t_CW_Cog", "cog.png" },
        { "t_CW_Cog_Start", "cog_start.png" }, { "t_CW_Cog_End", "cog_end.png" },
        { "t_CW_Cog_Shadow", "cog_shadow.png" } };
    for (const auto& [name, file] : templates)
        nodes += NodeLine(name, files + file, kCogLeft, kCogTop, 1, 5, "show=\"0\"");
    std::string grid;
    for (const std::string& row : kCogwheelRows)
        grid += "    <row elements=\"" + row + "\"/>\n";
    ok &= WriteText(resources + "/maps/MGCogwheel.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The clockwork plate (written by tools/mkminigames): the cells are made from the hidden\n"
        "     templates; \"mg\" holds the board, one digit per cell (see docs/minigames.md). -->\n"
        "<map game_mode=\"3\">\n  <nodes>\n"
            + nodes + "  </nodes>\n  <mg>\n" + grid + "  </mg>\n</map>\n");
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The bell's cog turns.\"/>\n";
    return ok;
}

} // namespace minigames
