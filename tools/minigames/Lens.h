#pragma once

// The lens picture ("MGLens") of the demo: a painting of the valley at
// dusk cut into 4 x 4 pieces, put together again under the lens.

#include "minigames/LensPicture.h"
#include "tools/minigames/Common.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace minigames {

constexpr int kLensPiece = 96;
constexpr int kLensSide = 4 * kLensPiece;
// The picture's top-left corner on the board.
constexpr int kLensLeft = 512 - kLensSide / 2;
constexpr int kLensTop = 384 - kLensSide / 2;

// A soft, unrepeating ripple of the painting's sky and grass (-1..1): thin
// wisps in the sky, tufts in the grass. It runs on across the pieces' edges
// and no two stretches of it look alike, so that two pieces of plain sky
// or plain grass only join where the painting has them side by side.
inline float LensRipple(float x, float y)
{
    return 0.6f * std::sin(y / 6.0f + 2.5f * std::sin(x / 47.0f) + 1.5f * std::sin(x / 19.0f + y / 53.0f))
        + 0.4f * std::sin(x / 13.0f + 2.0f * std::sin(y / 31.0f) + y / 23.0f);
}

// The painting, 384 x 384. Every piece holds a thing of its own (the moon,
// stars, a cloud, birds, the tree, a balloon, the sun, the cottage, a
// fence, flowers, a pond...), so that no two pieces look alike and each
// shows which way is up; the sky warms towards the sun on the right and
// wisps run through it, grass tufts through the meadow, and things lie
// across the pieces' edges, so that each piece's place and turn show in
// how it joins its neighbours.
inline Canvas LensPainting()
{
    Canvas picture(kLensSide, kLensSide);
    picture.Paint([](float x, float y) {
        const float hill = 248.0f + 20.0f * std::sin(x / 45.0f) + 8.0f * std::sin(x / 13.0f);
        const float far = 232.0f + 22.0f * std::sin(x / 70.0f + 1.3f);
        const float ripple = LensRipple(x, y);
        if (y > hill)
            return Mix(Mix(Rgb(70, 120, 60), Rgb(30, 60, 34), (y - hill) / 130.0f), Rgb(150, 190, 80),
                0.2f + 0.25f * ripple);
        if (y > far)
            return Mix(Rgb(90, 96, 130), Rgb(60, 70, 100), (y - far) / 60.0f);
        const Colour sky = Mix(Rgb(250, 196, 120), Rgb(70, 90, 170), 1.0f - y / 230.0f);
        const Colour warm = Mix(sky, Rgb(250, 150, 110), 0.45f * x / float(kLensSide));
        // Light wisps and rosy ones.
        return ripple > 0.0f ? Mix(warm, Rgb(255, 246, 236), ripple * 0.5f) : Mix(warm, Rgb(170, 100, 150), -ripple * 0.4f);
    });
    const Colour pale = Rgb(250, 246, 230), dark = Rgb(34, 30, 40);
    // The top row: the crescent moon, the evening stars, a cloud, birds.
    picture.Fill([](float x, float y) { return std::hypot(x - 44.0f, y - 44.0f) < 26.0f && std::hypot(x - 58.0f, y - 36.0f) > 24.0f; },
        Rgb(250, 240, 190));
    for (auto [x, y, r] : { std::array { 118.0f, 26.0f, 6.0f }, { 150.0f, 54.0f, 8.0f }, { 176.0f, 22.0f, 5.0f },
             { 130.0f, 78.0f, 4.0f } }) {
        picture.Polygon({ { x, y - 2 * r }, { x + r / 2, y - r / 2 }, { x + 2 * r, y }, { x + r / 2, y + r / 2 },
                            { x, y + 2 * r }, { x - r / 2, y + r / 2 }, { x - 2 * r, y }, { x - r / 2, y - r / 2 } },
            pale);
    }
    for (auto [x, y, r] : { std::array { 220.0f, 56.0f, 18.0f }, { 242.0f, 42.0f, 24.0f }, { 264.0f, 58.0f, 16.0f },
             { 238.0f, 64.0f, 16.0f } })
        picture.Circle(x, y, r, Rgb(236, 226, 236));
    for (auto [x, y] : { std::pair { 312.0f, 30.0f }, { 342.0f, 50.0f }, { 320.0f, 72.0f }, { 360.0f, 24.0f } })
        picture.Polygon({ { x - 14, y - 7 }, { x, y + 2 }, { x + 14, y - 7 }, { x + 14, y - 2 }, { x, y + 7 },
                            { x - 14, y - 2 } },
            dark);
    // The second row: a balloon over the left hill, the sun, a kite.
    picture.Glow(270, 150, 60, Rgb(255, 230, 160, 0.8f));
    picture.Circle(270, 150, 28, Rgb(255, 236, 170));
    picture.Circle(150, 126, 24, Rgb(200, 60, 70));
    picture.Fill([](float x, float y) { return std::fabs(x - 150.0f) < 8.0f && std::hypot(x - 150.0f, y - 126.0f) < 24.0f; },
        Rgb(250, 220, 110));
    picture.Polygon({ { 130, 138 }, { 170, 138 }, { 156, 156 }, { 144, 156 } }, Rgb(200, 60, 70));
    picture.Rect(142, 158, 158, 172, Rgb(110, 70, 40));
    picture.Polygon({ { 340, 112 }, { 362, 136 }, { 340, 160 }, { 318, 136 } }, Rgb(60, 150, 200));
    picture.Polygon({ { 340, 112 }, { 362, 136 }, { 340, 136 } }, Rgb(250, 220, 80));
    for (int k = 0; k < 5; ++k)
        picture.Circle(336.0f - 5.0f * k, 166.0f + 6.0f * k, 3, Rgb(60, 150, 200));
    // Flowers all over the meadow and small stars all over the dusk, each
    // in a place of its own on an uneven grid: many lie across the
    // pieces' edges.
    const Colour petals[] = { Rgb(240, 90, 120), Rgb(250, 230, 90), Rgb(250, 250, 250), Rgb(190, 120, 230) };
    for (int gy = 0; gy < 22; ++gy)
        for (int gx = 0; gx < 22; ++gx) {
            const float jx = std::sin(float(gx * 7 + gy * 13) * 1.7f), jy = std::sin(float(gx * 11 + gy * 5) * 2.3f);
            const float x = 9.0f + 17.5f * float(gx) + 7.0f * jx, y = 9.0f + 17.5f * float(gy) + 7.0f * jy;
            const float hill = 248.0f + 20.0f * std::sin(x / 45.0f) + 8.0f * std::sin(x / 13.0f);
            if (y > hill + 6.0f)
                picture.Circle(x, y, 2.5f + 1.0f * std::fabs(jx), petals[size_t(gx + 2 * gy) % 4]);
            else if (y < 84.0f && (gx * 3 + gy * 5) % 4 == 0)
                picture.Circle(x, y, 1.5f, pale);
        }
    // A tree and a cottage on the near hill.
    picture.Rect(84, 200, 94, 280, Rgb(70, 46, 30));
    picture.Circle(89, 170, 30, Rgb(40, 90, 44));
    picture.Circle(68, 196, 22, Rgb(46, 100, 50));
    picture.Circle(110, 196, 22, Rgb(46, 100, 50));
    picture.Circle(76, 166, 5, Rgb(220, 70, 50));
    picture.Circle(100, 186, 5, Rgb(220, 70, 50));
    picture.Rect(220, 262, 300, 312, Rgb(200, 170, 130));
    picture.Polygon({ { 210, 264 }, { 260, 226 }, { 310, 264 } }, Rgb(150, 60, 44));
    picture.Rect(284, 226, 296, 250, Rgb(120, 60, 44));
    picture.Rect(250, 284, 270, 312, Rgb(90, 60, 40));
    picture.Rect(230, 272, 244, 286, Rgb(255, 220, 120));
    // A windmill on the far hill and a fence on the right.
    picture.Polygon({ { 150, 262 }, { 156, 212 }, { 172, 212 }, { 178, 262 } }, Rgb(210, 200, 180));
    for (int blade = 0; blade < 4; ++blade) {
        const float a = float(blade) * kPi / 2.0f + 0.3f;
        const float s = std::sin(a), k = std::cos(a);
        picture.Polygon({ { 164 + 4 * k, 210 + 4 * s }, { 164 + 4 * k + 34 * s, 210 + 4 * s - 34 * k },
                            { 164 - 4 * k + 34 * s, 210 - 4 * s - 34 * k }, { 164 - 4 * k, 210 - 4 * s } },
            Rgb(120, 90, 60));
    }
    for (int post = 0; post < 5; ++post)
        picture.Rect(300.0f + 18.0f * float(post), 238, 306.0f + 18.0f * float(post), 276, Rgb(150, 110, 70));
    picture.Rect(300, 246, 384, 251, Rgb(150, 110, 70));
    picture.Rect(300, 262, 384, 267, Rgb(150, 110, 70));
    // The bottom row: flowers, a pond, the cottage's path, a haystack.
    for (int i = 0; i < 8; ++i) {
        const float x = 10.0f + 11.0f * float(i), y = i % 2 ? 318.0f : 350.0f;
        picture.Rect(x - 1, y, x + 1, y + 14, Rgb(30, 80, 36));
        picture.Circle(x, y, 5, i % 3 ? Rgb(240, 90, 120) : Rgb(250, 230, 90));
    }
    picture.Fill([](float x, float y) { return std::hypot((x - 146.0f) / 40.0f, (y - 340.0f) / 20.0f) < 1.0f; },
        Rgb(80, 130, 200));
    picture.Circle(132, 336, 6, Rgb(250, 250, 250));
    picture.Polygon({ { 250, 312 }, { 270, 312 }, { 292, 384 }, { 228, 384 } }, Rgb(190, 160, 110));
    picture.Fill([](float x, float y) { return y > 300 && std::hypot((x - 340.0f) / 34.0f, (y - 360.0f) / 40.0f) < 1.0f; },
        Rgb(220, 180, 70));
    picture.Rect(306, 356, 374, 360, Rgb(170, 130, 50));
    // Across the rows' edges: the kite's string down to the fence, smoke
    // from the chimney, reeds by the pond.
    for (int k = 0; k < 40; ++k) {
        const float t = float(k) / 39.0f;
        picture.Circle(312.0f + 56.0f * t, 190.0f + 50.0f * t + 8.0f * std::sin(t * kPi), 1.2f, Rgb(80, 70, 60));
    }
    for (int k = 0; k < 6; ++k)
        picture.Circle(288.0f - 7.0f * float(k), 218.0f - 10.0f * float(k), 5.0f + 1.5f * float(k),
            Rgb(200, 196, 200, 0.85f - 0.1f * float(k)));
    for (int k = 0; k < 5; ++k) {
        const float x = 102.0f + 7.0f * float(k), top = 276.0f + 6.0f * float(k % 3);
        picture.Rect(x - 1, top, x + 1, 330, Rgb(40, 90, 40));
        picture.RoundRect(x - 2.5f, top, x + 2.5f, top + 12, 2, Rgb(110, 70, 40));
    }
    return picture;
}

inline Canvas LensCut(const Canvas& picture, int column, int row)
{
    Canvas piece(kLensPiece, kLensPiece);
    piece.Paint([&](float x, float y) {
        const int px = column * kLensPiece + int(x), py = row * kLensPiece + int(y);
        Colour c = picture.At(px, py);
        // A thin dark edge so the pieces read as pieces.
        if (x < 1.0f || y < 1.0f || x > kLensPiece - 1.0f || y > kLensPiece - 1.0f)
            c = Mix(c, Rgb(0, 0, 0), 0.4f);
        return c;
    });
    return piece;
}

inline bool WriteLens(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/lens";
    const std::string files = "resources/images/minigames/lens/";
    const Canvas painting = LensPainting();
    bool ok = Write(painting, folder, "picture.png");
    Canvas frame(kLensSide + 40, kLensSide + 40);
    frame.RoundRect(0, 0, float(frame.Width()), float(frame.Height()), 18, Rgb(80, 60, 40));
    frame.RoundRect(14, 14, float(frame.Width() - 14), float(frame.Height() - 14), 6, Rgb(36, 30, 26));
    for (int i = 1; i < 4; ++i) {
        frame.Rect(20.0f + float(i * kLensPiece) - 0.5f, 20, 20.0f + float(i * kLensPiece) + 0.5f,
            float(frame.Height() - 20), Rgb(60, 52, 46));
        frame.Rect(20, 20.0f + float(i * kLensPiece) - 0.5f, float(frame.Width() - 20),
            20.0f + float(i * kLensPiece) + 0.5f, Rgb(60, 52, 46));
    }
    ok &= Write(frame, folder, "frame.png");
    std::string pieces, fixed;
    for (int i = 0; i < lens::kPieces; ++i) {
        const int column = i % 4, row = i / 4;
        const std::string file = "piece_" + std::to_string(i) + ".png";
        ok &= Write(LensCut(painting, column, row), folder, file);
        const int x = kLensLeft + column * kLensPiece + kLensPiece / 2;
        const int y = kLensTop + row * kLensPiece + kLensPiece / 2;
        // Map z values stay at 33 or below: a carried piece lies at 36,
        // its shadow at 34.
        pieces += NodeLine("Lens_" + std::to_string(i), files + file, x, y, 10 + i, 6);
        fixed += NodeLine("t_Lens_" + std::to_string(i), files + file, x, y, 3, 6, "show=\"0\"");
    }
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The lens picture (written by tools/mkminigames): the pieces \"Lens_0\" .. \"Lens_15\" at home,\n"
          "     their fixed images \"t_Lens_<n>\", the shadow \"t_Sh\" and the finished picture\n"
          "     \"t_Puzzle_Complete\". Every z stays at 33 or below. -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
          "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
          "y=\"384\" z=\"0\" layer=\"3\" trans=\"90\"/>\n"
        + NodeLine("t_LensFrame", files + "frame.png", 512, 384, 1, 6)
        + NodeLine("t_Sh", files + "piece_0.png", 512, 384, 2, 6, "show=\"0\"") + fixed + pieces
        + NodeLine("t_Puzzle_Complete", files + "picture.png", 512, 384, 30, 6, "show=\"0\"")
        + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGLens.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The painting is whole again.\"/>\n";
    // Completed once the finished picture has faded in (half a second): it
    // stays in view a while longer.
    level.winShownMs = 2000;
    // The pieces are scattered along the top: the info line goes in two
    // lines between the frame (down to y 596) and the bottom row of pieces
    // (from y 652).
    level.info = { 512, 626, 720, 48 };
    return ok;
}

} // namespace minigames
