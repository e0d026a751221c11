#pragma once

// The pentomino board ("MGPentamino") of the demo: a wooden cross of 60
// slots, its centre a brass boss, and the twelve painted figures laid out
// on both sides of it.

#include "minigames/PentaBoard.h"
#include "tools/minigames/Common.h"

#include <cstdio>

namespace minigames {

// Where each figure lies at the start (its top-left cell's corner): six on
// the left of the board, five on the right and one under it, all clear of
// the hint and guide buttons of the bottom-left corner (from y 684), of
// the back button of the bottom-right (from y 698) and of the menu button
// of the top-right corner (from x 932; the L stands between it and the
// line above the board), with 12 pixels or more
// between them and the minigame frame's rim (12 pixels round the screen),
// the board and each other, so every one stands free and can be taken.
const int kPentaStart[PentaBoard::kFigures][2] = {
    { 24, 212 }, // F
    { 780, 556 }, // U
    { 24, 356 }, // W
    { 24, 500 }, // Z
    { 780, 412 }, // V
    { 752, 24 }, // L
    { 24, 24 }, // N
    { 184, 220 }, // I
    { 124, 24 }, // Y
    { 446, 652 }, // P
    { 780, 124 }, // X
    { 780, 268 }, // T
};

inline Colour PentaColour(int n)
{
    static const Colour colours[PentaBoard::kFigures] = { Rgb(196, 70, 58), Rgb(220, 150, 50), Rgb(200, 190, 70),
        Rgb(110, 170, 70), Rgb(60, 150, 120), Rgb(60, 140, 190), Rgb(80, 100, 200), Rgb(140, 90, 190),
        Rgb(190, 90, 160), Rgb(160, 110, 70), Rgb(120, 120, 130), Rgb(70, 170, 170) };
    return colours[n - 1];
}

inline bool PentaHas(const PentaBoard::Shape& shape, int x, int y)
{
    for (const auto& o : shape)
        if (o.x == x && o.y == y)
            return true;
    return false;
}

// A figure's picture (or its shadow): its five cells joined, the cell size
// each, the top-left of the bounding box at the picture's corner.
inline Canvas PentaPicture(int n, bool shadow)
{
    const PentaBoard::Shape& shape = PentaBoard::ShapeOf(n);
    int w = 0, h = 0;
    for (const auto& o : shape) {
        w = std::max(w, o.x + 1);
        h = std::max(h, o.y + 1);
    }
    constexpr float c = float(PentaBoard::kCell);
    Canvas picture(w * PentaBoard::kCell, h * PentaBoard::kCell);
    const Colour face = PentaColour(n);
    const Colour edge = Mix(face, Rgb(0, 0, 0), 0.5f);
    for (const auto& o : shape) {
        const float x = float(o.x) * c, y = float(o.y) * c;
        if (shadow) {
            picture.Rect(x, y, x + c, y + c, Rgb(0, 0, 0, 0.45f));
            continue;
        }
        picture.Rect(x, y, x + c, y + c, edge);
        // Inset only where the figure ends, so its cells read as one piece.
        const float l = PentaHas(shape, o.x - 1, o.y) ? 0 : 3, r = PentaHas(shape, o.x + 1, o.y) ? 0 : 3;
        const float t = PentaHas(shape, o.x, o.y - 1) ? 0 : 3, b = PentaHas(shape, o.x, o.y + 1) ? 0 : 3;
        picture.Rect(x + l, y + t, x + c - r, y + c - b, face);
        picture.Circle(x + c / 2, y + c / 2, 6, Mix(face, Rgb(255, 255, 255), 0.3f));
    }
    return picture;
}

inline bool WritePentamino(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/pentamino";
    const std::string files = "resources/images/minigames/pentamino/";
    bool ok = true;
    // The board: a frame around the 11 x 11 cells the cross spans.
    constexpr int kMargin = 14;
    constexpr int kSpan = 11 * PentaBoard::kCell;
    Canvas boardPicture(kSpan + 2 * kMargin, kSpan + 2 * kMargin);
    PentaBoard board;
    boardPicture.RoundRect(0, 0, float(boardPicture.Width()), float(boardPicture.Height()), 20, Rgb(70, 48, 30));
    boardPicture.RoundRect(6, 6, float(boardPicture.Width() - 6), float(boardPicture.Height() - 6), 16,
        Rgb(104, 72, 44));
    for (int r = 1; r <= 11; ++r)
        for (int col = 1; col <= 11; ++col) {
            const float x = float(kMargin + (col - 1) * PentaBoard::kCell);
            const float y = float(kMargin + (r - 1) * PentaBoard::kCell);
            if (board.Free(r, col)) {
                boardPicture.Rect(x, y, x + PentaBoard::kCell, y + PentaBoard::kCell, Rgb(52, 36, 24));
                boardPicture.Rect(x + 2, y + 2, x + PentaBoard::kCell - 2, y + PentaBoard::kCell - 2, Rgb(150, 112, 70));
            } else if (r == 6 && col == 6) {
                boardPicture.Circle(x + 22, y + 22, 18, Rgb(120, 92, 40));
                boardPicture.Circle(x + 22, y + 22, 13, Rgb(214, 176, 86));
            }
        }
    ok &= Write(boardPicture, folder, "board.png");

    const auto tilings = board.Tilings(2);
    if (tilings.size() != 1) {
        std::fprintf(stderr, "the pentomino cross has %zu tilings, not one\n", tilings.size());
        return false;
    }
    std::string figures, shadows, mg;
    for (int n = 1; n <= PentaBoard::kFigures; ++n) {
        const std::string number = std::to_string(n);
        ok &= Write(PentaPicture(n, false), folder, "figure_" + number + ".png");
        ok &= Write(PentaPicture(n, true), folder, "shadow_" + number + ".png");
        figures += NodeLine("MGP_Penta_" + number, files + "figure_" + number + ".png", kPentaStart[n - 1][0],
            kPentaStart[n - 1][1], 10 + 2 * n, 6, "HotSpotX=\"0\" HotSpotY=\"0\"");
        shadows += NodeLine("t_MGP_Penta_Shadow_" + number, files + "shadow_" + number + ".png",
            kPentaStart[n - 1][0], kPentaStart[n - 1][1], 1, 6, "HotSpotX=\"0\" HotSpotY=\"0\" show=\"0\"");
        const auto& place = tilings[0][size_t(n - 1)];
        mg += "    <figure right_x=\"" + Num(place.x) + "\" right_y=\"" + Num(place.y) + "\"/>\n";
    }
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The pentomino board (written by tools/mkminigames). Figure n is \"MGP_Penta_<n>\" with its\n"
          "     shadow \"t_MGP_Penta_Shadow_<n>\", placed by its top-left cell's corner; \"mg\" gives\n"
          "     each figure's place in the cross's one tiling. -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
          "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
          "y=\"384\" z=\"0\" layer=\"3\" trans=\"90\"/>\n"
        + NodeLine("t_PentaBoard", files + "board.png", int(PentaBoard::kOriginX) - kMargin,
            int(PentaBoard::kOriginY) - kMargin, 1, 4, "HotSpotX=\"0\" HotSpotY=\"0\"")
        + shadows + figures + "  </nodes>\n  <mg>\n" + mg + "  </mg>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGPentamino.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The cross is filled.\"/>\n";
    // Completed the moment it is solved: the solved board stays in view a
    // while.
    level.winShownMs = 2500;
    // The info line in two lines above the board, between the figures.
    level.info = { 512, 66, 480, 52 };
    return ok;
}

} // namespace minigames
