#pragma once

// The lens picture ("MGLens") of the demo: a painting of the valley at
// dusk cut into 4 x 4 pieces, put together again under the lens.

#include "minigames/LensPicture.h"
#include "tools/minigames/Common.h"

#include <cmath>
#include <cstdio>

namespace minigames {

constexpr int kLensPiece = 96;
constexpr int kLensSide = 4 * kLensPiece;
// The picture's top-left corner on the board.
constexpr int kLensLeft = 512 - kLensSide / 2;
constexpr int kLensTop = 384 - kLensSide / 2;

inline Canvas LensPainting()
{
    Canvas picture(kLensSide, kLensSide);
    picture.Paint([](float x, float y) {
        const float hill = 250.0f + 24.0f * std::sin(x / 45.0f) + 10.0f * std::sin(x / 13.0f);
        const float far = 220.0f + 30.0f * std::sin(x / 70.0f + 1.3f);
        if (y > hill)
            return Mix(Rgb(70, 120, 60), Rgb(30, 60, 34), (y - hill) / 130.0f);
        if (y > far)
            return Mix(Rgb(90, 96, 130), Rgb(60, 70, 100), (y - far) / 60.0f);
        return Mix(Rgb(250, 196, 120), Rgb(70, 90, 170), 1.0f - y / 230.0f);
    });
    picture.Glow(270, 150, 60, Rgb(255, 230, 160, 0.8f));
    picture.Circle(270, 150, 28, Rgb(255, 236, 170));
    // A tree and a cottage on the near hill.
    picture.Rect(84, 200, 94, 280, Rgb(70, 46, 30));
    picture.Circle(89, 190, 30, Rgb(40, 90, 44));
    picture.Circle(72, 212, 20, Rgb(46, 100, 50));
    picture.Circle(106, 212, 20, Rgb(46, 100, 50));
    picture.Rect(220, 262, 300, 312, Rgb(200, 170, 130));
    picture.Polygon({ { 210, 264 }, { 260, 226 }, { 310, 264 } }, Rgb(150, 60, 44));
    picture.Rect(250, 284, 270, 312, Rgb(90, 60, 40));
    picture.Rect(230, 272, 244, 286, Rgb(255, 220, 120));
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
    // The pieces are scattered along the top: the info line goes in two
    // lines below the frame, above the bottom row of pieces.
    level.info = { 512, 627, 720, 52 };
    return ok;
}

} // namespace minigames
