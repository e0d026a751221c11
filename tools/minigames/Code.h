#pragma once

// The code wheels ("MGCode") of the demo: the lock of the desk's drawer in
// the keeper's room. Three strips of the digits 1 to 9 (1 at the bottom)
// behind the windows of a brass panel, an arrow above and below each: the
// one pointing down lowers the digit, the one pointing up raises it.

#include "minigames/CodeLock.h"
#include "app/Random.h"
#include "tools/minigames/Common.h"

#include <array>

namespace minigames {

constexpr int kCodeWheels = 3;
constexpr std::array<int, kCodeWheels> kCodeRight = { 3, 7, 5 };
constexpr int kCodeStripW = 120;
constexpr int kCodeStep = int(CodeLock::kDigitStep);
constexpr int kCodeStripH = 9 * kCodeStep;
constexpr int kCodeWindowY = 384;
constexpr int kCodeWindowW = 112, kCodeWindowH = 150;

inline int CodeWheelX(int wheel) { return 392 + 120 * wheel; }
// The strip's y where its window shows digit 1.
inline int CodeStripBaseY() { return kCodeWindowY - kCodeStripH / 2 + kCodeStep / 2; }

inline Canvas CodeStrip()
{
    Canvas strip(kCodeStripW, kCodeStripH);
    strip.Paint([](float, float y) {
        const float inCell = std::fmod(y, float(kCodeStep)) / kCodeStep;
        return Mix(Rgb(236, 226, 200), Rgb(196, 184, 156), std::fabs(inCell - 0.5f) * 2.0f);
    });
    for (int d = 1; d <= 9; ++d) {
        const float centre = kCodeStripH - (d - 0.5f) * kCodeStep;
        strip.Rect(0, centre + kCodeStep / 2.0f - 2, kCodeStripW, centre + kCodeStep / 2.0f, Rgb(120, 108, 90));
        SevenSegment(strip, d, kCodeStripW / 2.0f - 26, centre - 46, 52, 92, Rgb(60, 40, 30));
    }
    return strip;
}

// The brass panel over the whole screen, with a window per wheel.
inline Canvas CodePanel()
{
    Canvas panel(1024, 768);
    panel.Paint([](float x, float y) {
        for (int w = 0; w < kCodeWheels; ++w)
            if (std::fabs(x - CodeWheelX(w)) < kCodeWindowW / 2.0f && std::fabs(y - kCodeWindowY) < kCodeWindowH / 2.0f)
                return Colour { 0, 0, 0, 0 };
        const bool plate = std::fabs(x - 512) < 250 && std::fabs(y - 384) < 250;
        if (plate) {
            for (int w = 0; w < kCodeWheels; ++w)
                if (std::fabs(x - CodeWheelX(w)) < kCodeWindowW / 2.0f + 8 && std::fabs(y - kCodeWindowY) < kCodeWindowH / 2.0f + 8)
                    return Rgb(70, 50, 24);
            return Mix(Rgb(214, 170, 84), Rgb(150, 110, 44), (y - 134) / 500.0f);
        }
        return Mix(Rgb(84, 56, 36), Rgb(54, 36, 24), y / 768.0f);
    });
    return panel;
}

inline Canvas CodeArrow(bool up, bool pressed)
{
    Canvas arrow(90, 60);
    const Colour edge = pressed ? Rgb(60, 30, 16) : Rgb(80, 40, 20);
    const Colour fill = pressed ? Rgb(150, 70, 40) : Rgb(214, 100, 56);
    const float inset = pressed ? 6.0f : 0.0f;
    auto tri = [&](float grow, Colour c) {
        if (up)
            arrow.Polygon({ { 45, 2 + inset - grow }, { 88 - inset + grow, 58 - inset + grow }, { 2 + inset - grow, 58 - inset + grow } }, c);
        else
            arrow.Polygon({ { 45, 58 - inset + grow }, { 88 - inset + grow, 2 + inset - grow }, { 2 + inset - grow, 2 + inset - grow } }, c);
    };
    tri(0, edge);
    tri(-5, fill);
    return arrow;
}

// Every start of the wheels can be opened by turning each the short way
// round, as the game's own rules play it.
inline bool CodeLayoutSolvable(const std::array<int, kCodeWheels>& right, double baseY, double height)
{
    for (int start = 0; start < 9 * 9 * 9; ++start) {
        CodeLock lock;
        for (int w = 0, s = start; w < kCodeWheels; ++w, s /= 9)
            lock.AddWheelAt(baseY, height, right[size_t(w)], 1 + s % 9);
        for (const auto& [wheel, forward] : lock.Solve()) {
            if (!lock.Turn(wheel, forward))
                return false;
            for (int frame = 0; frame < 1000 && lock.AnyMoving(); ++frame)
                lock.Step(0.02, 200.0);
        }
        if (!lock.IsOpen())
            return false;
    }
    return true;
}

// The desk's drawer front in the keeper's room.
inline Canvas Drawer()
{
    Canvas drawer(160, 40);
    drawer.RoundRect(0, 0, 160, 40, 4, Rgb(40, 26, 18));
    drawer.RoundRect(3, 3, 157, 37, 3, Rgb(100, 66, 40));
    drawer.RoundRect(64, 16, 96, 24, 4, Rgb(200, 164, 80));
    for (int i = 0; i < 3; ++i)
        drawer.Circle(116.0f + 12 * i, 20, 4, Rgb(60, 40, 24));
    return drawer;
}

// The drawer pulled open, on a picture of the same width centred where the
// shut one is: the front 12 units lower, and above it the drawer's dusty
// inside with an old pencil.
inline Canvas DrawerOpen()
{
    Canvas drawer(160, 64);
    drawer.Rect(6, 0, 154, 26, Rgb(40, 26, 18));
    drawer.Rect(10, 2, 150, 26, Rgb(62, 42, 28));
    drawer.Polygon({ { 34, 14 }, { 120, 8 }, { 122, 12 }, { 36, 18 } }, Rgb(210, 170, 60));
    drawer.Polygon({ { 120, 8 }, { 130, 9 }, { 122, 12 } }, Rgb(60, 50, 40));
    drawer.RoundRect(0, 24, 160, 64, 4, Rgb(40, 26, 18));
    drawer.RoundRect(3, 27, 157, 61, 3, Rgb(112, 74, 46));
    drawer.RoundRect(64, 40, 96, 48, 4, Rgb(200, 164, 80));
    for (int i = 0; i < 3; ++i)
        drawer.Circle(116.0f + 12 * i, 44, 4, Rgb(60, 40, 24));
    return drawer;
}

inline bool WriteCode(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/code";
    const std::string files = "resources/images/minigames/code/";
    bool ok = Write(CodeStrip(), folder, "strip.png");
    ok &= Write(Drawer(), folder, "drawer.png");
    ok &= Write(DrawerOpen(), folder, "drawer_open.png");
    ok &= Write(CodePanel(), folder, "panel.png");
    for (bool up : { true, false }) {
        ok &= Write(CodeArrow(up, false), folder, up ? "arrow_up.png" : "arrow_down.png");
        ok &= Write(CodeArrow(up, true), folder, up ? "arrow_up_press.png" : "arrow_down_press.png");
    }
    for (int right : kCodeRight)
        ok &= CodeLock::ValidDigit(right);
    ok &= CodeLayoutSolvable(kCodeRight, CodeStripBaseY(), kCodeStripH);
    if (!ok)
        std::fprintf(stderr, "the code wheels' layout does not hold\n");

    std::string nodes = NodeLine("t_Code_Panel", files + "panel.png", 512, 384, 20, 5);
    std::string mg;
    static const char* kColumn[kCodeWheels] = { "L", "C", "R" };
    for (int w = 0; w < kCodeWheels; ++w) {
        const int x = CodeWheelX(w);
        nodes += NodeLine("Code_Wheel_" + Num(w + 1), files + "strip.png", x, CodeStripBaseY(), 10, 4);
        for (bool up : { true, false }) {
            const std::string id = std::string("Code_Arrow_") + (up ? "T" : "B") + kColumn[w];
            const int y = up ? kCodeWindowY - kCodeWindowH / 2 - 50 : kCodeWindowY + kCodeWindowH / 2 + 50;
            // The arrow above turns its wheel back, to the digit one lower,
            // and so points down; the arrow below turns it on, one higher,
            // and points up. Both point at the window.
            const std::string picture = up ? "arrow_down" : "arrow_up";
            nodes += NodeLine(id, files + picture + ".png", x, y, 30, 6);
            nodes += NodeLine("t_" + id + "_Press", files + picture + "_press.png", x, y, 30, 6, "show=\"0\"");
        }
        mg += "    <wheel right_position=\"" + Num(kCodeRight[size_t(w)]) + "\"/>\n";
    }
    ok &= WriteText(resources + "/maps/MGCode.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The code wheels that lock the desk's drawer (written by tools/mkminigames).\n"
        "     Strips \"Code_Wheel_<n>\" stand where their window shows 1; the arrows above\n"
        "     (pointing down) turn them back, the arrows below (pointing up) on; \"mg\" holds\n"
        "     each wheel's right digit. -->\n"
        "<map game_mode=\"3\">\n  <nodes>\n"
            + nodes + "  </nodes>\n  <mg>\n" + mg + "  </mg>\n</map>\n");
    level.homeLevel = "scene2";
    // The drawer opens, and slides open at the room's next entry (its level
    // task "drawerOpens").
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The drawer's lock is open.\"/>\n"
                          "      <task taskID=\"setClickState\" destID=\"Drawer\" text=\"open\"/>\n"
                          "      <task taskID=\"tasksSwitch\" destID=\"scene2\" text=\"drawerOpens\" val=\"1\"/>\n"
                          "      <task taskID=\"delTask\" text=\"task_open_drawer\"/>\n";
    return ok;
}

} // namespace minigames
