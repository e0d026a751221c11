#pragma once

// The microbe catching minigame ("MGCatch") of the demo.

#include "tools/minigames/Common.h"

#include <cmath>

namespace minigames {

// --- the microbe catching minigame ("MGCatch"): microbes cross the round
// view of a microscope; two numbered glasses below count what is still to
// catch. Two rounds, read from the settings.

constexpr int kOcularX = 512, kOcularY = 290, kOcularRadius = 220;
constexpr int kDigitW = 28, kDigitH = 36;
constexpr int kGlassY = 640;
const int kGlassX[2] = { 380, 644 };

// The digits 0 to 9 stacked from the top, drawn as seven segments.
inline Canvas DigitStrip()
{
    Canvas strip(kDigitW, kDigitH * 10);
    static const char* const segments[10] = { "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc",
        "abcdefg", "abcdfg" };
    for (int d = 0; d < 10; ++d) {
        const float top = float(d * kDigitH);
        strip.Rect(0, top, kDigitW, top + kDigitH, Rgb(24, 28, 26));
        const Colour on = Rgb(120, 240, 150);
        for (const char* c = segments[d]; *c; ++c) {
            const float l = 6, r = kDigitW - 6, t = top + 5, m = top + kDigitH / 2.0f, b = top + kDigitH - 5;
            switch (*c) {
            case 'a': strip.Rect(l, t, r, t + 3, on); break;
            case 'b': strip.Rect(r - 3, t, r, m, on); break;
            case 'c': strip.Rect(r - 3, m, r, b, on); break;
            case 'd': strip.Rect(l, b - 3, r, b, on); break;
            case 'e': strip.Rect(l, m, l + 3, b, on); break;
            case 'f': strip.Rect(l, t, l + 3, m, on); break;
            default: strip.Rect(l, m - 1.5f, r, m + 1.5f, on); break;
            }
        }
    }
    return strip;
}

// A microbe: a soft body with a nucleus and little legs that wave with
// the frame.
inline Canvas Microbe(Colour body, Colour core, int frame, bool spiky)
{
    Canvas m(40, 40);
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * kPi / 4.0f + (frame ? 0.2f : -0.2f);
        const float reach = spiky ? 19.0f : 17.0f;
        m.Circle(20 + std::cos(a) * reach, 20 + std::sin(a) * reach, spiky ? 2.5f : 2.0f, core);
    }
    m.Circle(20, 20, 14, body);
    m.Circle(22, 18, 5, core);
    return m;
}

// A sign drawn beside a microbe of a glass's key: "-1" (it counts its
// glass down) or "+1" (up again).
inline Canvas CountSign(bool up)
{
    Canvas sign(44, 36);
    const Colour ink = up ? Rgb(230, 90, 70) : Rgb(120, 240, 150);
    sign.Rect(2, 16, 20, 20, ink);
    if (up)
        sign.Rect(9, 9, 13, 27, ink);
    sign.Rect(30, 4, 34, 32, ink);
    sign.Polygon({ { 30, 4 }, { 34, 4 }, { 26, 12 }, { 24, 10 } }, ink);
    return sign;
}

// Where a glass's key stands: beside the glass, on the side away from the
// other glass; the row of its good microbe above, of its spiky one below.
inline std::pair<int, int> CatchKeyPlace(int glass, bool anti)
{
    return { kGlassX[glass] + (glass == 0 ? -150 : 110), kGlassY - 30 + (anti ? 56 : 0) };
}

inline bool WriteCatch(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/catch";
    bool ok = Write(DigitStrip(), folder, "digits.png");
    Canvas view(2 * kOcularRadius, 2 * kOcularRadius);
    view.Circle(kOcularRadius, kOcularRadius, kOcularRadius, Rgb(210, 226, 200));
    view.Circle(kOcularRadius, kOcularRadius, kOcularRadius - 30, Rgb(226, 238, 214));
    ok &= Write(view, folder, "view.png");
    Canvas ring(2 * kOcularRadius + 60, 2 * kOcularRadius + 60);
    ring.Paint([](float x, float y) {
        const float d = std::hypot(x - (kOcularRadius + 30), y - (kOcularRadius + 30));
        if (d < kOcularRadius - 4 || d > kOcularRadius + 30)
            return Colour { 0, 0, 0, 0 };
        return Mix(Rgb(40, 40, 46), Rgb(110, 110, 120), std::fabs(d - kOcularRadius - 13) / 17.0f);
    });
    ok &= Write(ring, folder, "ocular.png");
    Canvas glass(96, 110);
    glass.RoundRect(8, 4, 88, 106, 14, Rgb(190, 220, 235, 0.45f));
    glass.RoundRect(14, 40, 82, 100, 10, Rgb(120, 190, 140, 0.5f));
    ok &= Write(glass, folder, "glass.png");
    Canvas open(96, 20), closed(96, 20);
    open.RoundRect(4, 4, 40, 16, 4, Rgb(140, 110, 80));
    closed.RoundRect(4, 4, 92, 16, 4, Rgb(140, 110, 80));
    ok &= Write(open, folder, "lid_open.png") && Write(closed, folder, "lid_closed.png");
    struct Kind {
        const char* name;
        Colour body, core;
        bool spiky;
    };
    const Kind kinds[] = {
        { "MGM_Microb_1_", Rgb(110, 200, 110), Rgb(40, 110, 50), false },
        { "MGM_Microb_Anti_1_", Rgb(220, 90, 80), Rgb(120, 30, 30), true },
        { "MGM_Microb_2_", Rgb(100, 150, 230), Rgb(30, 60, 140), false },
        { "MGM_Microb_Anti_2_", Rgb(170, 90, 200), Rgb(80, 30, 110), true },
        { "MGM_Microb_Decor_1_", Rgb(180, 180, 170), Rgb(120, 120, 110), false },
    };
    std::string nodes;
    auto node = [](const std::string& name, const std::string& file, int x, int y, int z, int layer, bool shown) {
        return "    <node item_id=\"" + name + "\" file=\"resources/images/minigames/catch/" + file + "\" x=\""
            + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\" layer=\""
            + std::to_string(layer) + "\"" + (shown ? "" : " show=\"0\"") + "/>\n";
    };
    for (const Kind& kind : kinds)
        for (int frame = 1; frame <= 2; ++frame) {
            const std::string file = std::string(kind.name) + std::to_string(frame) + ".png";
            ok &= Write(Microbe(kind.body, kind.core, frame - 1, kind.spiky), folder, file);
            nodes += node(std::string(kind.name) + std::to_string(frame), file, kOcularX, kOcularY, 20, 6, false);
        }
    ok &= Write(CountSign(false), folder, "count_down.png") && Write(CountSign(true), folder, "count_up.png");
    for (int g = 0; g < 2; ++g) {
        const std::string n = std::to_string(g + 1);
        const int x = kGlassX[g];
        // The glass's key: its microbe counts it down, its spiky one up
        // again, so that a counter that rises says why.
        for (bool anti : { false, true }) {
            const auto [kx, ky] = CatchKeyPlace(g, anti);
            const std::string kind = std::string(anti ? "MGM_Microb_Anti_" : "MGM_Microb_") + n + "_1.png";
            nodes += node(std::string("t_Key_") + (anti ? "Up_" : "Down_") + n, kind, kx, ky, 12, 5, true);
            nodes += node(std::string("t_Key_Sign_") + (anti ? "Up_" : "Down_") + n,
                anti ? "count_up.png" : "count_down.png", kx + 44, ky, 12, 5, true);
        }
        nodes += node("MGM_Glass_" + n, "glass.png", x, kGlassY, 12, 5, true);
        nodes += node("MGM_Glass_Open_" + n, "lid_open.png", x, kGlassY - 58, 14, 5, false);
        nodes += node("MGM_Glass_Close_" + n, "lid_closed.png", x, kGlassY - 58, 14, 5, true);
        // The digit strips: the window shows the strip's top digit at the
        // picture's top edge, 36 pixels high, above the glass.
        const int top = kGlassY - 112;
        nodes += node("MGM_Numbers_Left_" + n, "digits.png", x - kDigitW / 2, top + 5 * kDigitH, 16, 5, true);
        nodes += node("MGM_Numbers_Right_" + n, "digits.png", x + kDigitW / 2, top + 5 * kDigitH, 16, 5, true);
    }
    const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- The microscope of the apothecary (written by tools/mkminigames). Microbes\n"
                            "     \"MGM_Microb_<glass>_<frame>\" count their glass down, \"MGM_Microb_Anti_...\" up;\n"
                            "     the rounds' counts are settings (cfg/minigames.xml). -->\n"
                            "<map game_mode=\"3\">\n  <nodes>\n"
                            "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
                            "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
        + node("t_MGM_Ocular", "view.png", kOcularX, kOcularY, 1, 4, true)
        + node("MGM_Ocular", "ocular.png", kOcularX, kOcularY, 40, 7, true) + nodes + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGCatch.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The glasses are full.\"/>\n";
    return ok;
}

} // namespace minigames
