#pragma once

// The sum square ("MGSumSquare") of the demo: the vault's number lock.

#include "minigames/SumSquareBoard.h"
#include "tools/minigames/Common.h"

namespace minigames {

// --- the sum square ("MGSumSquare"): sixteen numbered tiles; each 2 x 2
// quarter must add up to 34. The map's layout (a magic square) is the one
// the skip restores.

inline constexpr int kSquareCell = 100;
inline constexpr int kSquareLeft = 512 - 2 * kSquareCell;
inline constexpr int kSquareTop = 170;
// Rows top to bottom: every quarter adds up to 34.
inline constexpr int kSquareNumbers[4][4] = { { 16, 3, 2, 13 }, { 5, 10, 11, 8 }, { 9, 6, 7, 12 }, { 4, 15, 14, 1 } };

inline Canvas SquareTile(bool right)
{
    Canvas tile(kSquareCell - 8, kSquareCell - 8);
    const float w = float(tile.Width());
    tile.RoundRect(0, 0, w, w, 12, right ? Rgb(30, 90, 40) : Rgb(70, 56, 40));
    tile.RoundRect(5, 5, w - 5, w - 5, 9, right ? Rgb(90, 170, 100) : Rgb(150, 120, 86));
    return tile;
}

inline bool WriteSumSquare(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/sumsquare";
    const std::string files = "resources/images/minigames/sumsquare/";
    bool ok = Write(SquareTile(false), folder, "tile.png");
    ok &= Write(SquareTile(true), folder, "tile_right.png");
    // The wall with the board, the one node before the tiles.
    Canvas board(1024, 768);
    board.Paint([](float, float y) { return Mix(Rgb(52, 46, 58), Rgb(30, 26, 34), y / 768.0f); });
    const float left = kSquareLeft - 12.0f, top = kSquareTop - 12.0f, side = 4 * kSquareCell + 24.0f;
    board.RoundRect(left, top, left + side, top + side, 16, Rgb(40, 32, 26));
    board.Rect(left + 12 + 2 * kSquareCell - 2, top + 8, left + 12 + 2 * kSquareCell + 2, top + side - 8, Rgb(120, 100, 70));
    board.Rect(left + 8, top + 12 + 2 * kSquareCell - 2, left + side - 8, top + 12 + 2 * kSquareCell + 2, Rgb(120, 100, 70));
    ok &= Write(board, folder, "board.png");

    // The map lists the tiles so that the k-th one sits at the codes
    // 4 - k mod 4, 4 - k div 4 (code 1 the left column and the top row).
    SumSquareBoard check;
    std::string tiles;
    for (int k = 0; k < SumSquareBoard::kTiles; ++k) {
        int column = 0, row = 0;
        SumSquareBoard::CodesOf(k, column, row);
        const int number = kSquareNumbers[row - 1][column - 1];
        check.Add(number, k);
        tiles += NodeLine(std::to_string(number), files + "tile.png", kSquareLeft + (column - 1) * kSquareCell + kSquareCell / 2,
            kSquareTop + (row - 1) * kSquareCell + kSquareCell / 2, 10 + k, 6);
    }
    if (!check.Solved()) {
        std::fprintf(stderr, "the sum square's layout does not add up to 34 in every quarter\n");
        ok = false;
    }
    // A text node's text colour is its tint.
    auto text = [](const std::string& id, int x, int y, int z, const std::string& colour, const std::string& extra) {
        return "    <textnode item_id=\"" + id + "\" text=\"\" font=\"Title\" x=\"" + Num(x) + "\" y=\"" + Num(y)
            + "\" z=\"" + Num(z) + "\" layer=\"7\" width=\"90\" height=\"60\" align=\"center\" valign=\"center\" "
            + "text_color=\"" + colour + "\" " + extra + "/>\n";
    };
    std::string rest = text("t_default_item_text", 0, 0, 40, "ffffff", "show=\"0\"");
    const int sumX[4] = { kSquareLeft - 70, kSquareLeft + 4 * kSquareCell + 70, kSquareLeft - 70,
        kSquareLeft + 4 * kSquareCell + 70 };
    const int sumY[4] = { kSquareTop + kSquareCell, kSquareTop + kSquareCell, kSquareTop + 3 * kSquareCell,
        kSquareTop + 3 * kSquareCell };
    for (int q = 0; q < 4; ++q)
        rest += text("t_square_sum" + std::to_string(q + 1), sumX[q], sumY[q], 5, "b2ac9b", "");
    rest += text("t_right_sum_text", 0, 0, 5, "30d040", "show=\"0\"");
    rest += NodeLine("right_surface", files + "tile_right.png", 0, 0, 1, 8, "show=\"0\"");
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The vault's number lock (written by tools/mkminigames). After the first node come the\n"
          "     sixteen tiles, each named by its number, from the bottom right backwards; this layout\n"
          "     (every 2 x 2 quarter adds up to 34) is the one a skip restores. -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
        + NodeLine("t_Board", files + "board.png", 512, 384, 0, 3) + tiles + rest + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGSumSquare.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"Every quarter of the lock adds up to 34.\"/>\n";
    return ok;
}

} // namespace minigames
