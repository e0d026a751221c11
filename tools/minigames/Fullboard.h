/*
 * Draws the floor's pictures, proves that its layout can be covered and writes the map that ties
 * them together. One table of rows feeds both the solver check and the map's board, so what was
 * checked is what gets played. The place size and the top-left centre fix the rest of the layout:
 * frame, templates and reset button are all derived from them. A failed write or check does not
 * stop the run; it is gathered into one result for the caller.
 */
#pragma once

// The board-covering gear ("MGFullboard") of the demo: a 5 x 5 stone floor
// with two sunken stones, to be covered in one unbroken chain.

#include "minigames/CoverBoard.h"
#include "tools/minigames/Common.h"

#include <cmath>
#include <vector>

namespace minigames {

// The board: 1 an open stone, 0 a sunken (blocked) one.
const std::vector<std::string> kFullboardRows = { "11111", "11011", "11111", "10111", "11111" };
// Side of a place in pixels; cell, block and chain pictures are drawn to this size, so they meet
// without gaps or scaling.
constexpr int kFullCell = 88;
// The centre of the top-left place.
constexpr int kFullLeft = 336;
// This is a centre, so the board's upper edge lies half a cell higher, at 164 - 44 = 120.
constexpr int kFullTop = 164;

// Fills in the level's closing tasks, info box and display time even when something failed; the
// caller must look at the returned flag.
inline bool WriteFullboard(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/fullboard";
    const std::string files = "resources/images/minigames/fullboard/";
    Canvas cell(kFullCell, kFullCell);
    cell.RoundRect(2, 2, kFullCell - 2, kFullCell - 2, 10, Rgb(84, 92, 100));
    cell.RoundRect(7, 7, kFullCell - 7, kFullCell - 7, 8, Rgb(150, 160, 168));
    bool ok = Write(cell, folder, "cell.png");
    Canvas block(kFullCell, kFullCell);
    block.RoundRect(2, 2, kFullCell - 2, kFullCell - 2, 10, Rgb(30, 26, 24));
    block.RoundRect(9, 9, kFullCell - 9, kFullCell - 9, 8, Rgb(58, 50, 46));
    ok &= Write(block, folder, "block.png");
    Canvas gear(76, 76);
    gear.Fill(
        [](float x, float y) {
            const float dx = x - 38.0f, dy = y - 38.0f;
            const float r = std::hypot(dx, dy);
            // The angle counted in tenths of a turn, which gives ten teeth. Subtracting the floor
            // keeps the fraction in 0..1 for negative angles too: -0.3 becomes 0.7.
            const float a = std::atan2(dy, dx) * 10.0f / 6.2831853f;
            const float tooth = a - std::floor(a);
            // A solid ring from radius 9 to 29, then teeth out to 37 that fill the middle half of
            // each tenth.
            return (r < 29.0f && r > 9.0f) || (r < 37.0f && r >= 29.0f && tooth > 0.25f && tooth < 0.75f);
        },
        Rgb(214, 150, 60));
    gear.Circle(38, 38, 5, Rgb(120, 76, 30));
    ok &= Write(gear, folder, "gear.png");
    // A chain laid down a column; turned a quarter for a row.
    Canvas chain(18, kFullCell);
    // Four links at a pitch of 22 make up the 88 pixels of a cell: the last runs from 68 to 88,
    // and the 2 pixels left free at the top keep the same gap to the chain in the next cell.
    for (int i = 0; i < 4; ++i) {
        const float top = 2.0f + 22.0f * float(i);
        chain.RoundRect(2, top, 16, top + 20, 7, Rgb(70, 70, 76));
        chain.RoundRect(6, top + 4, 12, top + 16, 3, Rgb(0, 0, 0, 0));
    }
    ok &= Write(chain, folder, "chain.png");
    Canvas reset(120, 44), resetPressed(120, 44);
    reset.RoundRect(0, 0, 120, 44, 10, Rgb(120, 40, 36));
    reset.RoundRect(4, 4, 116, 38, 8, Rgb(176, 64, 52));
    resetPressed.RoundRect(0, 0, 120, 44, 10, Rgb(90, 30, 28));
    resetPressed.RoundRect(6, 6, 114, 40, 8, Rgb(130, 46, 40));
    StartOverMark(reset, 60, 22, Rgb(250, 226, 200));
    // One pixel lower than on the released button, so the mark seems to sink with the press.
    StartOverMark(resetPressed, 60, 23, Rgb(220, 190, 170));
    ok &= Write(reset, folder, "reset.png") && Write(resetPressed, folder, "reset_pressed.png");
    // Leaves a rim of 20 pixels on each side of the places: 5 * 88 + 40 = 480.
    Canvas frame(CoverBoard::kSize * kFullCell + 40, CoverBoard::kSize * kFullCell + 40);
    frame.RoundRect(0, 0, float(frame.Width()), float(frame.Height()), 18, Rgb(54, 48, 44));
    frame.RoundRect(12, 12, float(frame.Width() - 12), float(frame.Height() - 12), 8, Rgb(26, 22, 20));
    ok &= Write(frame, folder, "frame.png");

    CoverBoard board;
    board.Read(kFullboardRows);
    // The order matters: the untouched board is tested for being solved already before the solver
    // runs on it. A failure is reported and turns the result false, yet the map is still written.
    if (board.Rows() != CoverBoard::kSize || board.Solved() || !board.Solve()) {
        std::fprintf(stderr, "the gear board cannot be covered\n");
        ok = false;
    }
    // Half a cell is taken off because the left constant is a centre: 336 - 44 + 220 = 512, the
    // middle of the 1024-wide screen.
    const int centre = kFullLeft - kFullCell / 2 + CoverBoard::kSize * kFullCell / 2;
    // The places' lower edge, 164 - 44 + 440 = 560; the reset button's centre sits 44 below it, at
    // 604.
    const int bottom = kFullTop - kFullCell / 2 + CoverBoard::kSize * kFullCell;
    std::string grid;
    for (const std::string& row : kFullboardRows)
        grid += "    <row elements=\"" + row + "\"/>\n";
    // The hidden templates all stand on the top-left place, with z and layer rising from stone to
    // chain to gear. Both reset pictures share one spot, the pressed one hidden and above.
    ok &= WriteText(resources + "/maps/MGFullboard.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The gear floor (written by tools/mkminigames): the stones are made from the hidden\n"
        "     templates; \"mg\" holds the board, 1 an open stone, 0 a sunken one. -->\n"
        "<map game_mode=\"3\">\n  <nodes>\n"
        "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" y=\"384\" "
        "z=\"0\" layer=\"3\" trans=\"110\"/>\n"
            + NodeLine("t_MGF_Frame", files + "frame.png", centre, kFullTop - kFullCell / 2 + CoverBoard::kSize * kFullCell / 2,
                1, 4)
            + NodeLine("MGF_Cell", files + "cell.png", kFullLeft, kFullTop, 1, 5, "show=\"0\"")
            + NodeLine("t_MGF_Block", files + "block.png", kFullLeft, kFullTop, 1, 5, "show=\"0\"")
            + NodeLine("t_MGF_Chain", files + "chain.png", kFullLeft, kFullTop, 2, 6, "show=\"0\"")
            + NodeLine("t_MGF_Gear", files + "gear.png", kFullLeft, kFullTop, 3, 7, "show=\"0\"")
            + NodeLine("MGF_Reset", files + "reset.png", centre, bottom + 44, 1, 6)
            + NodeLine("MGF_Reset_Pressed", files + "reset_pressed.png", centre, bottom + 44, 2, 6, "show=\"0\"")
            + "  </nodes>\n  <mg>\n" + grid + "  </mg>\n</map>\n");
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The gear has covered the floor.\"/>\n";
    // The info runs to two lines above the board, from the frame's rim on
    // the left to 12 pixels short of its menu button.
    level.info = { 476, 40, 888, 48 };
    // Completed the moment it is solved: the solved board stays in view a
    // while.
    level.winShownMs = 2500;
    return ok;
}

} // namespace minigames
