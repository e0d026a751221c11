#pragma once

// The lights puzzle ("MGLightall") of the demo: the attic hatch.

#include "minigames/LightsBoard.h"
#include "tools/minigames/Common.h"

namespace minigames {

// --- the lights puzzle ("MGLightall"): the attic hatch's panel of 4 x 4
// stone buttons, each under its lamp. The shown lamps are the start; it is
// reached from all lit by a few presses, so it can be lit again.

constexpr int kLightSize = 4;
constexpr int kLightCell = 96;
constexpr int kLightLeft = 320;
constexpr int kLightTop = 160;
// The presses that lead from all lit to the start.
const int kLightStartPresses[][2] = { { 0, 0 }, { 1, 2 }, { 3, 1 }, { 2, 3 } };

inline std::string LightNode(const std::string& name, const std::string& file, int x, int y, int z, bool shown)
{
    return "    <node item_id=\"" + name + "\" file=\"resources/images/minigames/lights/" + file + "\" x=\""
        + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\" layer=\"6\""
        + (shown ? "" : " show=\"0\"") + "/>\n";
}

inline bool WriteLights(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/lights";
    Canvas button(kLightCell - 6, kLightCell - 6);
    button.RoundRect(0, 0, float(button.Width()), float(button.Height()), 12, Rgb(70, 60, 52));
    button.RoundRect(6, 6, float(button.Width() - 6), float(button.Height() - 6), 9, Rgb(112, 98, 84));
    button.Circle(button.Width() / 2.0f, button.Height() / 2.0f, 20, Rgb(60, 52, 46));
    bool ok = Write(button, folder, "button.png");
    Canvas lamp(kLightCell - 6, kLightCell - 6);
    lamp.Glow(lamp.Width() / 2.0f, lamp.Height() / 2.0f, 40, Rgb(255, 220, 110, 0.8f));
    lamp.Circle(lamp.Width() / 2.0f, lamp.Height() / 2.0f, 20, Rgb(255, 236, 150));
    ok &= Write(lamp, folder, "lamp.png");
    Canvas reset(120, 44), resetPressed(120, 44);
    reset.RoundRect(0, 0, 120, 44, 10, Rgb(120, 40, 36));
    reset.RoundRect(4, 4, 116, 38, 8, Rgb(176, 64, 52));
    resetPressed.RoundRect(0, 0, 120, 44, 10, Rgb(90, 30, 28));
    resetPressed.RoundRect(6, 6, 114, 40, 8, Rgb(130, 46, 40));
    StartOverMark(reset, 60, 22, Rgb(250, 226, 200));
    StartOverMark(resetPressed, 60, 23, Rgb(220, 190, 170));
    ok &= Write(reset, folder, "reset.png") && Write(resetPressed, folder, "reset_pressed.png");
    Canvas frame(kLightSize * kLightCell + 40, kLightSize * kLightCell + 40);
    frame.RoundRect(0, 0, float(frame.Width()), float(frame.Height()), 18, Rgb(58, 44, 34));
    frame.RoundRect(12, 12, float(frame.Width() - 12), float(frame.Height() - 12), 8, Rgb(30, 24, 20));
    ok &= Write(frame, folder, "frame.png");
    // The hatch in the keeper's room's ceiling that the panel locks.
    Canvas hatch(170, 84);
    hatch.RoundRect(0, 0, 170, 84, 8, Rgb(44, 30, 22));
    hatch.RoundRect(6, 6, 164, 78, 6, Rgb(128, 88, 52));
    for (int i = 1; i < 4; ++i)
        hatch.Rect(6.0f + 39.5f * float(i) - 1.5f, 8, 6.0f + 39.5f * float(i) + 1.5f, 76, Rgb(84, 56, 34));
    hatch.Rect(10, 20, 160, 26, Rgb(70, 66, 64));
    hatch.Rect(10, 58, 160, 64, Rgb(70, 66, 64));
    hatch.Circle(85, 42, 9, Rgb(200, 170, 90));
    hatch.Circle(85, 42, 5, Rgb(128, 88, 52));
    ok &= Write(hatch, folder, "hatch.png");
    // The same hatch opened: a dark opening in the frame, the top of a
    // ladder in it, the lid hanging down on its hinge at the left.
    Canvas open(170, 84);
    open.RoundRect(0, 0, 170, 84, 8, Rgb(44, 30, 22));
    open.Paint([](float x, float y) {
        if (x < 6 || x >= 164 || y < 6 || y >= 78)
            return Colour { 0, 0, 0, 0 };
        return Mix(Rgb(10, 8, 14), Rgb(36, 28, 30), y / 84.0f);
    });
    for (float rail : { 62.0f, 108.0f })
        open.Rect(rail - 3, 6, rail + 3, 78, Rgb(120, 86, 50));
    for (int rung = 0; rung < 4; ++rung)
        open.Rect(62, 14.0f + 18.0f * float(rung), 108, 19.0f + 18.0f * float(rung), Rgb(140, 100, 60));
    open.Polygon({ { 6, 6 }, { 22, 6 }, { 22, 84 }, { 6, 84 } }, Rgb(128, 88, 52));
    open.Rect(6, 6, 22, 10, Rgb(70, 66, 64));
    ok &= Write(open, folder, "hatch_open.png");

    LightsBoard board;
    ok &= board.Reset(kLightSize * kLightSize, kLightSize);
    board.AllLit();
    for (const auto& press : kLightStartPresses)
        board.Press(press[0], press[1]);
    if (!ok || !board.Solvable() || board.AllOn()) {
        std::fprintf(stderr, "the lights puzzle's start cannot be lit or is already lit\n");
        ok = false;
    }
    // Buttons row by row in map order (the grid's order), lamps above them.
    std::string buttons, lamps;
    for (int row = 0; row < kLightSize; ++row)
        for (int col = 0; col < kLightSize; ++col) {
            const std::string name = "MGL_Btn_" + std::to_string(row) + "_" + std::to_string(col);
            const int x = kLightLeft + col * kLightCell + kLightCell / 2;
            const int y = kLightTop + row * kLightCell + kLightCell / 2;
            buttons += LightNode(name, "button.png", x, y, 10 + row * kLightSize + col, true);
            lamps += LightNode("t_" + name + "_Light", "lamp.png", x, y, 40, board.On(row, col));
        }
    const int centreX = kLightLeft + kLightSize * kLightCell / 2;
    const int bottom = kLightTop + kLightSize * kLightCell;
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The lights of the attic hatch (written by tools/mkminigames). Each button \"<id>\" has its lamp\n"
          "     \"t_<id>_Light\"; the buttons are listed row by row, four to a row (MGLightall_columnCount);\n"
          "     the shown lamps are the start. -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
          "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
          "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
        + LightNode("t_LightFrame", "frame.png", centreX, kLightTop + kLightSize * kLightCell / 2, 1, true) + buttons
        + lamps + LightNode("MGL_Btn_reset", "reset.png", centreX, bottom + 60, 10, true)
        + LightNode("MGL_Btn_reset_pressed", "reset_pressed.png", centreX, bottom + 60, 11, false)
        + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGLightall.xml", map);
    level.homeLevel = "attic";
    // The hatch opens with a sound (it stands open at the room's next entry:
    // its level task "hatchOpens"), and the attic is the next goal.
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"Every lamp of the hatch is lit.\"/>\n"
                          "      <task taskID=\"setClickState\" destID=\"Hatch\" text=\"open\"/>\n"
                          "      <task taskID=\"playSound\" text=\"door_open\" destID=\"Sound\"/>\n"
                          "      <task taskID=\"tasksSwitch\" destID=\"scene2\" text=\"hatchOpens\" val=\"1\"/>\n"
                          "      <task taskID=\"delTask\" text=\"task_open_hatch\"/>\n"
                          "      <task taskID=\"delTask\" text=\"hint_open_hatch\" val1=\"1\"/>\n"
                          "      <task taskID=\"addTask\" text=\"task_search_attic\"/>\n";
    return ok;
}

} // namespace minigames
