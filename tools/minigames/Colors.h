#pragma once

// The book pairs ("MGColors") of the demo: the library's shelf.

#include "minigames/BookPairs.h"
#include "tools/minigames/Common.h"

namespace minigames {

// --- the book pairs ("MGColors"): twelve books on a shelf, two places per
// colour, each pair of places marked on the shelf's edge with the colour it
// takes; a lamp above each pair lights while both its books stand there.

inline constexpr int kBookWidth = 60, kBookHeight = 200;
inline constexpr int kBookGap = 8, kPairGap = 36;
inline constexpr int kShelfY = 430;

inline int BookX(int k)
{
    const int width = 12 * kBookWidth + 6 * kBookGap + 5 * kPairGap;
    return 512 - width / 2 + kBookWidth / 2 + k * (kBookWidth + kBookGap) + (k / 2) * (kPairGap - kBookGap);
}

inline Colour BookColour(int pair)
{
    const Colour colours[] = { Rgb(180, 40, 40), Rgb(40, 90, 170), Rgb(50, 140, 60), Rgb(200, 160, 40),
        Rgb(120, 60, 150), Rgb(40, 150, 160) };
    return colours[pair % 6];
}

inline Canvas BookPicture(int pair)
{
    Canvas book(kBookWidth, kBookHeight);
    const Colour colour = BookColour(pair);
    book.RoundRect(2, 2, kBookWidth - 2, kBookHeight - 2, 6, Mix(colour, Rgb(0, 0, 0), 0.4f));
    book.RoundRect(6, 6, kBookWidth - 6, kBookHeight - 6, 4, colour);
    for (float y : { 30.0f, kBookHeight - 40.0f })
        book.Rect(6, y, kBookWidth - 6, y + 8, Rgb(230, 200, 120));
    return book;
}

inline Canvas PairLamp(int pair)
{
    Canvas lamp(60, 60);
    lamp.Glow(30, 30, 30, Mix(BookColour(pair), Rgb(255, 255, 255), 0.4f));
    lamp.Circle(30, 30, 12, Mix(BookColour(pair), Rgb(255, 255, 255), 0.6f));
    return lamp;
}

inline bool WriteColors(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/colors";
    const std::string files = "resources/images/minigames/colors/";
    Canvas shelf(1024, 768);
    shelf.Paint([](float, float y) { return Mix(Rgb(70, 50, 36), Rgb(40, 28, 20), y / 768.0f); });
    shelf.Rect(32, kShelfY + kBookHeight / 2.0f, 992, kShelfY + kBookHeight / 2.0f + 24, Rgb(110, 76, 44));
    for (int pair = 0; pair < BookPairs::kPairs; ++pair) {
        const float x = (BookX(2 * pair) + BookX(2 * pair + 1)) / 2.0f;
        shelf.Circle(x, kShelfY - 170, 14, Rgb(50, 44, 40));
        // The pair's mark: a plate of its colour on the shelf's edge under
        // its two places.
        const float left = float(BookX(2 * pair) - kBookWidth / 2), right = float(BookX(2 * pair + 1) + kBookWidth / 2);
        const float top = kShelfY + kBookHeight / 2.0f + 3, bottom = top + 18;
        shelf.RoundRect(left, top, right, bottom, 5, Mix(BookColour(pair), Rgb(0, 0, 0), 0.4f));
        shelf.RoundRect(left + 3, top + 3, right - 3, bottom - 3, 3, BookColour(pair));
    }
    bool ok = Write(shelf, folder, "shelf.png");
    std::string books, lamps;
    for (int k = 0; k < 12; ++k) {
        if (k % 2 == 0)
            ok &= Write(BookPicture(k / 2), folder, "book_" + std::to_string(k / 2) + ".png");
        books += NodeLine("Book_" + std::to_string(k), files + "book_" + std::to_string(k / 2) + ".png", BookX(k),
            kShelfY, 10 + k, 5);
    }
    for (int pair = 0; pair < BookPairs::kPairs; ++pair) {
        ok &= Write(PairLamp(pair), folder, "lamp_" + std::to_string(pair) + ".png");
        const int x = (BookX(2 * pair) + BookX(2 * pair + 1)) / 2;
        lamps += NodeLine("t_Lamp_" + std::to_string(pair), files + "lamp_" + std::to_string(pair) + ".png", x,
            kShelfY - 170, 10 + pair, 6);
    }
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The library's shelf (written by tools/mkminigames). After the first node come the twelve\n"
          "     books, two by two a pair of places (the map's order is the order that counts); then the\n"
          "     lamps on layer 6, one per pair in order. -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
        + NodeLine("t_Shelf", files + "shelf.png", 512, 384, 0, 3) + books + lamps + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGColors.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"Every book stands beside its twin.\"/>\n";
    // Completed the moment it is solved: the solved board stays in view a
    // while.
    level.winShownMs = 2500;
    // The rule takes two lines above the lamps.
    level.info = { 512, 40, 816, 48 };
    return ok;
}

} // namespace minigames
