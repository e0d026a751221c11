#pragma once

// The coin balance ("MGLogic") of the demo: the money-changer's scales.

#include "minigames/BalanceWeighings.h"
#include "tools/minigames/Common.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace minigames {

// --- the coin balance: a two-pan balance on the counter, eighteen bronze
// coins in two rows below it. Six of them carry a sign and are weighed in
// pairs, three times; the twelve others carry dots. The pan zones are the
// pans themselves; the probe that follows the mouse lies under the wall.

inline constexpr int kBalancePanX[2] = { 352, 672 };
inline constexpr int kBalancePanY = 340;
inline constexpr int kBalanceBeamY = 176;
inline constexpr int kBalanceCoin = 56;

// Where the coins lie: slot k of the two rows of nine.
inline std::pair<int, int> BalanceSlot(int slot) { return { 160 + 88 * (slot % 9), 584 + 62 * (slot / 9) }; }

// The slot of each stage coin (0..5) and fake coin (6..17): the signed
// coins lie among the others.
inline constexpr int kBalanceSlots[18] = { 2, 12, 6, 16, 10, 4, 0, 1, 3, 5, 7, 8, 9, 11, 13, 14, 15, 17 };

// The signs of the stage coins: triangle, square, pentagon, hexagon, a
// four-pointed and a five-pointed star.
inline std::vector<std::pair<float, float>> BalanceSign(int stageCoin, float cx, float cy, float r)
{
    const int corners[] = { 3, 4, 5, 6, 8, 10 };
    const int n = corners[stageCoin % 6];
    std::vector<std::pair<float, float>> points;
    for (int k = 0; k < n; ++k) {
        const float a = float(k) * 2.0f * 3.14159265f / float(n) + (n == 4 ? 3.14159265f / 4.0f : 0.0f);
        const float radius = stageCoin >= 4 && k % 2 == 1 ? r * 0.42f : r;
        points.emplace_back(cx + radius * std::sin(a), cy - radius * std::cos(a));
    }
    return points;
}

// A bronze coin with its sign (stage coins) or its dots (fake coins).
inline Canvas BalanceCoin(int index)
{
    const float c = kBalanceCoin / 2.0f;
    Canvas coin(kBalanceCoin, kBalanceCoin);
    coin.Circle(c, c, c - 1, Rgb(110, 74, 30));
    coin.Circle(c, c, c - 4, Rgb(196, 146, 72));
    coin.Circle(c - 6, c - 7, c - 14, Rgb(214, 170, 96));
    const Colour mark = Rgb(104, 66, 26);
    if (index < BalanceWeighings::kStageCoins) {
        coin.Polygon(BalanceSign(index, c, c, 14), mark);
    } else {
        const int dots = index - BalanceWeighings::kStageCoins + 1;
        for (int k = 0; k < dots; ++k) {
            const float a = float(k) * 2.0f * 3.14159265f / float(dots);
            const float r = dots == 1 ? 0.0f : (dots <= 6 ? 11.0f : 15.0f);
            coin.Circle(c + r * std::sin(a), c - r * std::cos(a), dots <= 6 ? 3.5f : 2.6f, mark);
        }
    }
    return coin;
}

// The shadow a coin casts, down and right of it.
inline Canvas BalanceShadow()
{
    const float c = kBalanceCoin / 2.0f + 4.0f;
    Canvas shadow(kBalanceCoin + 8, kBalanceCoin + 8);
    shadow.Glow(c + 4, c + 5, kBalanceCoin / 2.0f + 3, Rgb(0, 0, 0, 0.55f));
    return shadow;
}

inline Canvas BalancePan()
{
    Canvas pan(180, 44);
    pan.Fill(
        [](float x, float y) {
            const float dx = (x - 90.0f) / 88.0f, dy = (y - 6.0f) / 36.0f;
            return y >= 6.0f && dx * dx + dy * dy <= 1.0f;
        },
        Rgb(150, 112, 50));
    pan.RoundRect(0, 0, 180, 10, 5, Rgb(196, 156, 80));
    return pan;
}

inline Canvas BalanceRoom()
{
    Canvas room(1024, 768);
    room.Paint([](float, float y) {
        if (y > 480)
            return Mix(Rgb(92, 58, 36), Rgb(60, 36, 22), (y - 480) / 288.0f);
        return Mix(Rgb(70, 80, 92), Rgb(48, 54, 64), y / 480.0f);
    });
    room.Rect(0, 476, 1024, 486, Rgb(120, 80, 48));
    // The stand: foot and post; the beam and the pans' chains are nodes of
    // their own, which tilt with the weighings.
    const Colour brass = Rgb(182, 142, 70);
    room.RoundRect(432, 446, 592, 472, 8, Mix(brass, Rgb(0, 0, 0), 0.3f));
    room.Rect(504, kBalanceBeamY, 520, 452, brass);
    room.Circle(512, float(kBalanceBeamY), 12, Mix(brass, Rgb(0, 0, 0), 0.2f));
    // The dial behind the needle.
    room.Circle(512, 250, 52, Rgb(232, 220, 190));
    room.Circle(512, 250, 6, Rgb(60, 50, 40));
    return room;
}

inline Canvas BalanceNeedle()
{
    Canvas needle(16, 100);
    needle.Polygon({ { 8, 2 }, { 13, 50 }, { 8, 56 }, { 3, 50 } }, Rgb(150, 30, 30));
    return needle;
}

// The beam, centred on its pivot at the post's top.
inline Canvas BalanceBeam()
{
    const int w = kBalancePanX[1] - kBalancePanX[0] + 24;
    Canvas beam(w, 16);
    beam.RoundRect(0, 0, float(w), 16, 6, Rgb(182, 142, 70));
    return beam;
}

// A pan's chains, from the beam's end down to the pan's rim, centred
// between the two.
inline constexpr int kBalanceChainsH = kBalancePanY - 16 - kBalanceBeamY;
inline Canvas BalanceChains()
{
    Canvas chains(164, kBalanceChainsH);
    const Colour brass = Mix(Rgb(182, 142, 70), Rgb(0, 0, 0), 0.2f);
    for (float end : { -80.0f, 80.0f })
        chains.Polygon({ { 80, 0 }, { 84, 0 }, { 84 + end, float(kBalanceChainsH) }, { 80 + end, float(kBalanceChainsH) } },
            brass);
    return chains;
}

// How the beam tilts after each weighing, in tenths of a degree (negative:
// the left pan sinks), as the weighings' results tell.
inline constexpr int kBalanceTilt[BalanceWeighings::kWeighings] = { 0, -70, 0 };

// Where a pan's middle lies with the beam tilted (tenths of a degree): the
// beam's end turns about the pivot, the pan hangs straight below it.
inline std::pair<int, int> BalancePanAt(int side, int tilt)
{
    const float radians = float(tilt) / 10.0f * 3.14159265f / 180.0f;
    const float arm = float(kBalancePanX[side] - 512);
    return { 512 + int(std::lround(arm * std::cos(radians))),
        kBalancePanY + int(std::lround(arm * std::sin(radians))) };
}

// The tasks that bring the scales to the state after weighing `w` (0..2):
// beam, pans, chains, and the signed coins of the weighings done so far on
// their pans. Animated for a weighing played, at once for a skip (a skip
// runs the lists of several weighings in one frame).
inline std::string BalanceTiltTasks(int w, bool animated)
{
    std::string tasks;
    const auto move = [&](const std::string& node, int x, int y) {
        tasks += animated ? "        <task taskID=\"move\" destID=\"" + node + "\" val=\"" + Num(x) + "\" val1=\""
                + Num(y) + "\" text=\"40\"/>\n"
                          : "        <task taskID=\"MoveNode\" destID=\"" + node + "\" text=\"xy\" val=\"" + Num(x)
                + "\" val1=\"" + Num(y) + "\"/>\n";
    };
    const int tilt = kBalanceTilt[w];
    tasks += animated ? "        <task taskID=\"rotate\" destID=\"t_Beam\" val=\"" + Num(tilt) + "\" text=\"40\"/>\n"
                      : "        <task taskID=\"SetAngleZ_d10\" destID=\"t_Beam\" val=\"" + Num(tilt) + "\"/>\n";
    for (int side = 0; side < 2; ++side) {
        const auto [x, y] = BalancePanAt(side, tilt);
        move(side == 0 ? "t_CollisionL" : "t_CollisionR", x, y);
        move(side == 0 ? "t_Chains_L" : "t_Chains_R", x, y - 16 - kBalanceChainsH / 2);
        for (int done = 0; done <= w; ++done) {
            const std::string coin = BalanceWeighings::StageCoinName(2 * done + side);
            move(coin, x, y);
            move("t_" + coin, x, y);
        }
    }
    return tasks;
}

inline bool WriteBalance(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/balance";
    const std::string files = "resources/images/minigames/balance/";
    bool ok = Write(BalanceRoom(), folder, "room.png");
    ok &= Write(BalancePan(), folder, "pan.png");
    ok &= Write(BalanceNeedle(), folder, "needle.png");
    ok &= Write(BalanceBeam(), folder, "beam.png");
    ok &= Write(BalanceChains(), folder, "chains.png");
    ok &= Write(BalanceShadow(), folder, "shadow.png");
    Canvas probe(6, 6);
    probe.Rect(0, 0, 6, 6, Rgb(255, 255, 255));
    ok &= Write(probe, folder, "probe.png");

    // The probe lies on the wall's layer under the wall: it is never seen.
    std::string nodes = NodeLine("t_CollisionNode", files + "probe.png", 512, 700, 0, 3);
    nodes += NodeLine("t_Room", files + "room.png", 512, 384, 1, 3);
    nodes += NodeLine("t_Needle", files + "needle.png", 512, 250, 2, 4);
    nodes += NodeLine("t_Beam", files + "beam.png", 512, kBalanceBeamY, 1, 4);
    for (int side = 0; side < 2; ++side)
        nodes += NodeLine(side == 0 ? "t_Chains_L" : "t_Chains_R", files + "chains.png", kBalancePanX[side],
            kBalancePanY - 16 - kBalanceChainsH / 2, 1, 4);
    nodes += NodeLine("t_CollisionL", files + "pan.png", kBalancePanX[0], kBalancePanY, 1, 4);
    nodes += NodeLine("t_CollisionR", files + "pan.png", kBalancePanX[1], kBalancePanY, 1, 4);
    for (int i = 0; i < BalanceWeighings::kStageCoins + 12; ++i) {
        const bool stage = i < BalanceWeighings::kStageCoins;
        const std::string name = stage ? BalanceWeighings::StageCoinName(i)
                                       : BalanceWeighings::FakeCoinName(i - BalanceWeighings::kStageCoins);
        const std::string file = "coin_" + Num(i) + ".png";
        ok &= Write(BalanceCoin(i), folder, file);
        const auto [x, y] = BalanceSlot(kBalanceSlots[i]);
        // Later weighings lie above earlier ones on the pans; the dotted
        // coins above them all.
        const int layer = stage ? 5 + BalanceWeighings::WeighingOf(i) : 8;
        nodes += NodeLine("t_" + name, files + "shadow.png", x, y, 10 + 2 * i, layer);
        nodes += NodeLine(name, files + file, x, y, 11 + 2 * i, layer);
    }
    const auto text = [](const std::string& id, int y, bool shown) {
        return "    <textnode item_id=\"t_" + id + "\" text=\"MGLogic_" + id + "\" font=\"Main\" x=\"512\" y=\""
            + Num(y) + "\" z=\"5\" layer=\"4\" width=\"900\" height=\"30\" align=\"center\" valign=\"center\" "
            + "text_color=\"f4e2b0\" shadow_dx=\"1\" shadow_dy=\"1\" shadow_alpha=\"160\""
            + (shown ? "" : " show=\"0\"") + "/>\n";
    };
    for (int i = 1; i <= BalanceWeighings::kWeighings; ++i)
        nodes += text("task_" + Num(i), 502, i == 1) + text("result_" + Num(i), 530, false);
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The money-changer's scales (written by tools/mkminigames): the pans \"t_CollisionL\" and\n"
          "     \"t_CollisionR\", the probe \"t_CollisionNode\", the six signed coins \"Stage_<n>_DL_2_B_Coin\" /\n"
          "     \"Stage_<n>_DR_2_B_Coin\" and the twelve dotted ones \"Fake_Coin_<n>\", each with its shadow\n"
          "     \"t_\" + its name; the weighings' texts are shown by the tasks of \"MG_Logic_Tech\". -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
        + nodes + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGLogic.xml", map);

    // The weighings' tasks: the needle and the beam show the result (the
    // pans, their chains and the coins on them follow the beam's ends), the
    // next task's text replaces the last one. A skipped weighing shows the
    // same.
    const int needle[3] = { 0, -250, 0 };
    std::string lists;
    for (int w = 1; w <= BalanceWeighings::kWeighings; ++w) {
        std::string tasks = "        <task taskID=\"SetAngleZ_d10\" destID=\"t_Needle\" val=\"" + Num(needle[w - 1])
            + "\"/>\n        <task taskID=\"hide\" destID=\"t_task_" + Num(w) + "\"/>\n";
        if (w > 1)
            tasks += "        <task taskID=\"hide\" destID=\"t_result_" + Num(w - 1) + "\"/>\n";
        tasks += "        <task taskID=\"show\" destID=\"t_result_" + Num(w) + "\"/>\n";
        if (w < BalanceWeighings::kWeighings)
            tasks += "        <task taskID=\"show\" destID=\"t_task_" + Num(w + 1) + "\"/>\n";
        // A weighing played tilts the scales when its result differs from
        // the last one's (the scales start level).
        const bool tilts = kBalanceTilt[w - 1] != (w > 1 ? kBalanceTilt[w - 2] : 0);
        for (const std::string prefix : { "", "Skip_" })
            lists += "      <Tasks ID=\"" + prefix + "Stage_" + Num(w) + "\">\n" + tasks
                + (prefix.empty() ? (tilts ? BalanceTiltTasks(w - 1, true) : "") : BalanceTiltTasks(w - 1, false))
                + "        <task taskID=\"debugMessage\" text=\"balance: weighing " + Num(w)
                + (prefix.empty() ? "" : " skipped") + "\"/>\n      </Tasks>\n";
    }
    ok &= WriteText(resources + "/quitem/MGLogic_item.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The coin balance's quest item (written by tools/mkminigames): the puzzle runs\n"
        "     \"Stage_<n>\" when a weighing is done and \"Skip_Stage_<n>\" for the weighings a skip\n"
        "     completes. An item needs a mouse-over state for its click lists to be read. -->\n"
        "<ItemList>\n  <MG_Logic_Tech>\n    <MouseOver IsOver=\"none\">\n      <OverState ID=\"none\"/>\n"
        "    </MouseOver>\n    <MouseClick IsClick=\"none\">\n"
            + lists + "    </MouseClick>\n  </MG_Logic_Tech>\n</ItemList>\n");
    level.itemFile = "resources/quitem/MGLogic_item.xml";
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The scales have found the false coin.\"/>\n";
    // Completed the moment it is solved: the solved board stays in view a
    // while, and the last weighing's result stays readable.
    level.winShownMs = 3500;
    // The info runs to two lines, above the scales, from the frame's rim on
    // the left to 12 pixels short of its menu button.
    level.info = { 476, 52, 888, 52 };
    return ok;
}

} // namespace minigames
