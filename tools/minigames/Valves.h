#pragma once

// The valves and pressure gauge ("MGValves") of the demo: the boiler of the
// keeper's cellar.

#include "minigames/ValvesGauge.h"
#include "tools/minigames/Common.h"

#include <array>
#include <cmath>

namespace minigames {

// --- the valves ("MGValves"): three handwheels under a gauge. Each turn
// of a handwheel adds the same amount, written on the brass plate under
// it (+6, +8, +10); the needle starts at 0 on a dial numbered every ten,
// whose red band beyond 40 shows where the safety lever blows.

// Pressures by valve and position (the settings "MGValves_Valve<n>_<k>").
inline constexpr std::array<int, 3> kValveSteps { 6, 8, 10 };
inline constexpr valves::Values kValvePressures { { { 0, 6, 12, 18 }, { 0, 8, 16, 24 }, { 0, 10, 20, 30 } } };
// A setting that reads 40, 0-based (the settings "MGValves_ValveR<n>" hold
// these plus 1); two turns, one turn and two turns. Three turns, one turn
// and one turn read 40 too.
inline constexpr valves::Positions kValveRight { 2, 1, 2 };
inline constexpr int kGaugeX = 512, kGaugeY = 250, kGaugeRadius = 150;
inline constexpr int kValveY = 560, kValveSpacing = 200;
inline constexpr int kLampY = 440, kLampSpacing = 40;
inline constexpr int kLeverX = 880, kLeverY = 540;

inline int ValveX(int n) { return kGaugeX + (n - 2) * kValveSpacing; }

// A point on the dial at a needle angle (0 up, clockwise).
inline std::pair<float, float> DialPoint(float cx, float cy, float radius, float degrees)
{
    const float rad = degrees * 3.14159265f / 180.0f;
    return { cx + radius * std::sin(rad), cy - radius * std::cos(rad) };
}

// The dial's rings, in pixels from its centre: the numbers stand outside
// the needle's reach, so that the needle never covers one (least of all
// the 40 it rests on at the end); the dots and the red band lie under its
// tip.
inline constexpr float kDialNumbers = 120.0f, kDialNumberHeight = 22.0f;
inline constexpr float kDialDots = 90.0f;
inline constexpr float kDialBandInner = 78.0f, kDialBandOuter = 102.0f;
inline constexpr float kNeedleTip = 96.0f;

inline Canvas GaugeDial()
{
    const int size = 2 * kGaugeRadius;
    const float c = float(kGaugeRadius);
    Canvas dial(size, size);
    dial.Circle(c, c, c, Rgb(90, 70, 40));
    dial.Circle(c, c, c - 10, Rgb(236, 228, 206));
    // The band beyond 40 in red, the mark at 40 in green.
    const float over = valves::AngleOf(float(valves::kTarget) + 0.5f), end = valves::AngleOf(float(valves::kDialMax));
    const float at = valves::AngleOf(float(valves::kTarget));
    dial.Fill(
        [=](float x, float y) {
            const float d = std::hypot(x - c, y - c);
            const float a = std::atan2(x - c, c - y) * 180.0f / 3.14159265f;
            return d >= kDialBandInner && d <= kDialBandOuter && a >= over && a <= end + 1.0f;
        },
        Rgb(210, 60, 40));
    dial.Fill(
        [=](float x, float y) {
            const float d = std::hypot(x - c, y - c);
            const float a = std::atan2(x - c, c - y) * 180.0f / 3.14159265f;
            return d >= kDialBandInner - 4 && d <= kDialBandOuter && std::fabs(a - at) <= 3.0f;
        },
        Rgb(40, 150, 60));
    for (int p = 0; p <= valves::kDialMax; ++p) {
        const float angle = valves::AngleOf(float(p));
        const bool major = p % 10 == 0;
        const auto [x, y] = DialPoint(c, c, kDialDots, angle);
        dial.Circle(x, y, major ? 5.0f : 2.5f, p > valves::kTarget ? Rgb(250, 230, 210) : Rgb(40, 36, 30));
        // The numbers every ten, 40 in green.
        if (major) {
            const auto [nx, ny] = DialPoint(c, c, kDialNumbers, angle);
            SevenSegmentNumber(dial, p, nx, ny, kDialNumberHeight,
                p == valves::kTarget ? Rgb(30, 130, 50) : Rgb(50, 44, 36));
        }
    }
    return dial;
}

// The needle, pointing up from the picture's centre (it turns about it),
// its tip on the dots, short of the numbers.
inline Canvas GaugeNeedle()
{
    const int size = 2 * kGaugeRadius;
    const float c = float(kGaugeRadius);
    Canvas needle(size, size);
    needle.Polygon({ { c - 5, c + 16 }, { c + 5, c + 16 }, { c + 1.5f, c - kNeedleTip }, { c - 1.5f, c - kNeedleTip } },
        Rgb(170, 30, 24));
    needle.Circle(c, c, 12, Rgb(60, 50, 40));
    needle.Circle(c, c, 5, Rgb(200, 180, 120));
    return needle;
}

// A handwheel turned by `step` eighths.
inline Canvas ValveWheel(int step)
{
    Canvas wheel(120, 120);
    const float c = 60.0f;
    wheel.Paint([&](float x, float y) {
        const float d = std::hypot(x - c, y - c);
        if (d > 56.0f)
            return Colour { 0, 0, 0, 0 };
        if (d > 44.0f)
            return Mix(Rgb(176, 40, 30), Rgb(110, 24, 20), (d - 44.0f) / 12.0f);
        return Colour { 0, 0, 0, 0 };
    });
    for (int spoke = 0; spoke < 4; ++spoke) {
        const float a = float(spoke * 90 + step * 45);
        const auto [x0, y0] = DialPoint(c, c, 8, a + 90);
        const auto [x1, y1] = DialPoint(c, c, 8, a - 90);
        const auto [x2, y2] = DialPoint(c, c, 50, a - 6);
        const auto [x3, y3] = DialPoint(c, c, 50, a + 6);
        wheel.Polygon({ { x0, y0 }, { x1, y1 }, { x2, y2 }, { x3, y3 } }, Rgb(150, 34, 26));
    }
    wheel.Circle(c, c, 14, Rgb(200, 170, 90));
    // The handle knob shows how far it is turned.
    const auto [kx, ky] = DialPoint(c, c, 50, float(step * 45));
    wheel.Circle(kx, ky, 8, Rgb(236, 206, 110));
    return wheel;
}

inline Canvas LampPicture(bool glow)
{
    Canvas lamp(40, 40);
    if (glow)
        lamp.Glow(20, 20, 20, Rgb(255, 200, 90, 0.9f));
    else
        lamp.Circle(20, 20, 10, Rgb(255, 236, 150));
    return lamp;
}

inline Canvas LampSocket()
{
    Canvas socket(40, 40);
    socket.Circle(20, 20, 13, Rgb(40, 36, 34));
    socket.Circle(20, 20, 10, Rgb(80, 70, 60));
    return socket;
}

inline Canvas LeverPicture(bool up)
{
    Canvas lever(80, 200);
    lever.RoundRect(10, 80, 70, 120, 8, Rgb(70, 66, 64));
    const float tipY = up ? 16.0f : 184.0f;
    lever.Polygon({ { 34, 100 }, { 46, 100 }, { 44, tipY }, { 36, tipY } }, Rgb(160, 156, 150));
    lever.Circle(40, tipY, 14, Rgb(190, 40, 30));
    lever.Circle(40, 100, 10, Rgb(40, 36, 34));
    return lever;
}

// A brass plate with a handwheel's amount per turn ("+6").
inline void StepPlate(Canvas& canvas, float cx, float cy, int step)
{
    canvas.RoundRect(cx - 44, cy - 20, cx + 44, cy + 20, 6, Rgb(120, 90, 40));
    canvas.RoundRect(cx - 40, cy - 16, cx + 40, cy + 16, 4, Rgb(214, 176, 92));
    const Colour ink = Rgb(60, 40, 24);
    const float digits = step >= 10 ? 28.0f : 12.0f;
    const float plus = cx - digits / 2.0f - 10.0f;
    canvas.Rect(plus - 8, cy - 1.5f, plus + 8, cy + 1.5f, ink);
    canvas.Rect(plus - 1.5f, cy - 8, plus + 1.5f, cy + 8, ink);
    SevenSegmentNumber(canvas, step, cx + 10.0f, cy, 22, ink);
}

// The boiler's panel: 900 x 580 from (62, 100), so that it ends above the
// hint and guide buttons of the bottom-left corner (from y 684).
inline constexpr int kPanelW = 900, kPanelH = 580, kPanelTop = 100;
inline constexpr int kValvePlateY = 646;

inline Canvas BoilerPanel()
{
    Canvas panel(kPanelW, kPanelH);
    panel.RoundRect(0, 0, kPanelW, kPanelH, 24, Rgb(54, 58, 62));
    panel.RoundRect(10, 10, kPanelW - 10, kPanelH - 10, 18, Rgb(84, 90, 96));
    // Pipes from the valves up to the gauge.
    const float left = 450.0f - kValveSpacing, right = 450.0f + kValveSpacing;
    const Colour pipe = Rgb(120, 110, 96);
    panel.Rect(left - 10, 300, right + 10, 320, pipe);
    for (float x : { left, 450.0f, right })
        panel.Rect(x - 10, 300, x + 10, 470, pipe);
    panel.Rect(440, 220, 460, 310, pipe);
    // Bolts along the top, and in the bottom corners (the plates take the
    // middle of the bottom edge).
    for (int i = 0; i < 8; ++i) {
        const float x = i < 6 ? 30.0f + float(i) * 168.0f : (i == 6 ? 30.0f : kPanelW - 30.0f);
        panel.Circle(x, i < 6 ? 30.0f : kPanelH - 30.0f, 6, Rgb(40, 42, 46));
    }
    // Each handwheel's amount per turn, on a plate below it.
    for (int n = 1; n <= valves::kValves; ++n)
        StepPlate(panel, 450.0f + float((n - 2) * kValveSpacing), float(kValvePlateY - kPanelTop),
            kValveSteps[size_t(n - 1)]);
    return panel;
}

inline bool WriteValves(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/valves";
    const std::string files = "resources/images/minigames/valves/";
    bool ok = true;
    for (int n = 0; n < valves::kValves; ++n)
        for (int k = 0; k < valves::kPositions; ++k)
            if (kValvePressures[size_t(n)][size_t(k)] != k * kValveSteps[size_t(n)]) {
                std::fprintf(stderr, "valve %d does not add its plate's amount per turn\n", n + 1);
                ok = false;
            }
    if (valves::SkipPositions(kValvePressures, kValveRight) != kValveRight) {
        std::fprintf(stderr, "the valves' right positions do not read 40\n");
        ok = false;
    }
    ok &= Write(BoilerPanel(), folder, "panel.png");
    ok &= Write(GaugeDial(), folder, "dial.png");
    ok &= Write(GaugeNeedle(), folder, "needle.png");
    for (int k = 1; k <= valves::kPositions; ++k)
        ok &= Write(ValveWheel(k - 1), folder, "wheel_" + std::to_string(k) + ".png");
    ok &= Write(LampPicture(true), folder, "lamp_glow.png");
    ok &= Write(LampPicture(false), folder, "lamp_bulb.png");
    ok &= Write(LampSocket(), folder, "socket.png");
    ok &= Write(LeverPicture(true), folder, "lever_up.png");
    ok &= Write(LeverPicture(false), folder, "lever_down.png");

    std::string nodes = NodeLine("t_Panel", files + "panel.png", 512, kPanelTop + kPanelH / 2, 1, 5)
        + NodeLine("t_Dial", files + "dial.png", kGaugeX, kGaugeY, 2, 5);
    for (int n = 1; n <= valves::kValves; ++n) {
        const int x = ValveX(n);
        for (int k = 1; k <= valves::kPositions; ++k)
            nodes += NodeLine("MGValves_Valve" + std::to_string(n) + "_" + std::to_string(k),
                files + "wheel_" + std::to_string(k) + ".png", x, kValveY, 10, 6, k == 1 ? "" : "show=\"0\"");
        for (int k = 1; k < valves::kPositions; ++k) {
            const int lx = x + (k - 2) * kLampSpacing;
            const std::string lamp = "MGValves_Lamp" + std::to_string(n) + "_" + std::to_string(k);
            nodes += NodeLine("t_Socket" + std::to_string(n) + "_" + std::to_string(k), files + "socket.png", lx,
                kLampY, 3, 5);
            nodes += NodeLine(lamp + "_1", files + "lamp_glow.png", lx, kLampY, 12, 6, "show=\"0\"");
            nodes += NodeLine(lamp + "_2", files + "lamp_bulb.png", lx, kLampY, 13, 6, "show=\"0\"");
        }
    }
    nodes += NodeLine("MGValves_Arrow", files + "needle.png", kGaugeX, kGaugeY, 20, 6);
    nodes += NodeLine("MGValves_Lever_1", files + "lever_up.png", kLeverX, kLeverY, 10, 6);
    nodes += NodeLine("MGValves_Lever_2", files + "lever_down.png", kLeverX, kLeverY, 10, 6, "show=\"0\"");
    for (int i = 1; i <= 2; ++i)
        nodes += "    <partnode item_id=\"MGValves_Particles" + std::to_string(i)
            + "\" file=\"resources/particles/steam.xml\" x=\"" + Num(kGaugeX + (i == 1 ? -190 : 190)) + "\" y=\""
            + Num(kGaugeY + 60) + "\" z=\"30\" layer=\"7\" show=\"0\"/>\n";
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The cellar's boiler (written by tools/mkminigames): three handwheels\n"
          "     \"MGValves_Valve<n>_<k>\" (one picture per position), their lamps \"MGValves_Lamp<n>_<k>_1\"\n"
          "     and \"_2\", the needle \"MGValves_Arrow\", the lever \"MGValves_Lever_1\" (pulled:\n"
          "     \"MGValves_Lever_2\") and the steam. The pressures are settings (cfg/minigames.xml). -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
          "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
          "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
        + nodes + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGValves.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The boiler's gauge stands on 40.\"/>\n";
    // The info runs to two lines, above the boiler's panel, from the frame's
    // rim on the left to 12 pixels short of its menu button.
    level.info = { 476, 52, 888, 52 };
    return ok;
}

// The valves' settings lines for cfg/minigames.xml.
inline std::string ValvesSettings()
{
    std::string lines = "    <var varID=\"MGValves_RotationSpeed\" varVal=\"20\"/>\n"
                        "    <var varID=\"MGValves_ResetSpeed\" varVal=\"50\"/>\n";
    for (int n = 1; n <= valves::kValves; ++n) {
        for (int k = 1; k <= valves::kPositions; ++k)
            lines += "    <var varID=\"MGValves_Valve" + std::to_string(n) + "_" + std::to_string(k) + "\" varVal=\""
                + std::to_string(kValvePressures[size_t(n - 1)][size_t(k - 1)]) + "\"/>\n";
        lines += "    <var varID=\"MGValves_ValveR" + std::to_string(n) + "\" varVal=\""
            + std::to_string(kValveRight[size_t(n - 1)] + 1) + "\"/>\n";
    }
    return lines;
}

} // namespace minigames
