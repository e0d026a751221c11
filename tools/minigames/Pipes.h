/*
 * Paints the pipe tiles, leak splashes and frame, then turns the text layout into the XML map of
 * the puzzle. Each glyph is looked up in a table for a name suffix and an angle, and the suffix
 * settles the board kind, the picture and the node's name. The same pass fills a TubesBoard, which
 * must come out solved at these angles for the result to be true. Failed picture writes are
 * gathered in one flag and do not stop the later ones.
 */
#pragma once

// The pipe puzzle ("MGPipesdoor") of the demo.

#include "minigames/TubesBoard.h"
#include "tools/minigames/Common.h"

#include <cmath>

namespace minigames {

// --- the pipe puzzle ("MGPipesdoor"): two springs at the top feed one
// drain at the bottom through 11 x 8 cells of 60 pixels. Each glyph of the
// layout is a piece at its solved angle; the puzzle turns them away at
// every start.

constexpr int kPipeCell = 60;
// Centred by hand on the 1024 x 768 screen: 8 columns take 480 pixels and (1024 - 480) / 2 is 272;
// 11 rows take 660 and (768 - 660) / 2 is 54. Work both out again if the cell or grid size
// changes.
constexpr int kPipeLeft = 272;
constexpr int kPipeTop = 54;

// '.' empty; line '|' 0, '-' 90; corner 'a' 0 (up, right), 'b' 90, 'c' 180,
// 'd' 270; triangle 'e' 0 (up, right, left), 'f' 90, 'g' 180, 'h' 270;
// cross '+'; 'S' a spring (source) opening down; 'D' a drain opening up.
// Pieces that no water reaches in the solution are decoys.
const char* const kPipeLayout[TubesBoard::kRows] = {
    ".S....S.",
    ".|.+..|.",
    ".a-g--d.",
    "...|.-..",
    "..-a-c..",
    ".....|..",
    "...b-d..",
    "...|....",
    "..c|e...",
    "...|....",
    "...D....",
};

// The suffix ends the node's name, picks the picture in WritePipes and is parsed into the board's
// kind and role, so all three must know it. Angles turn clockwise: 'a' opens up and right, so 'b'
// at 90 opens right and down.
struct PipeGlyph {
    char glyph;
    const char* suffix;
    int angle;
};
const PipeGlyph kPipeGlyphs[] = {
    { '|', "_Line", 0 }, { '-', "_Line", 90 }, { 'a', "_Corner", 0 }, { 'b', "_Corner", 90 },
    { 'c', "_Corner", 180 }, { 'd', "_Corner", 270 }, { 'e', "_Triangle", 0 }, { 'f', "_Triangle", 90 },
    { 'g', "_Triangle", 180 }, { 'h', "_Triangle", 270 }, { '+', "_Cross", 0 }, { 'S', "_TopOut", 0 },
    { 'D', "_BottomIn", 0 },
};

// A piece's picture at angle 0: a stone tile with pipes from the centre to
// each open side (bit 0 up, 1 right, 2 down, 3 left).
inline Canvas PipePiece(unsigned openings, bool fixed)
{
    Canvas tile(kPipeCell, kPipeCell);
    tile.RoundRect(1, 1, kPipeCell - 1, kPipeCell - 1, 6, fixed ? Rgb(70, 80, 96) : Rgb(104, 84, 62));
    tile.RoundRect(4, 4, kPipeCell - 4, kPipeCell - 4, 5, fixed ? Rgb(84, 96, 112) : Rgb(126, 104, 78));
    const float c = kPipeCell / 2.0f, w = 9.0f;
    const Colour pipe = Rgb(168, 176, 186), rim = Rgb(60, 64, 72);
    // Each arm starts from the centre square and is stretched to its own edge: with c 30 and w 9
    // the right arm covers x 21 to 60, y 21 to 39. The arms overlap in the middle, so they always
    // join.
    for (int d = 0; d < 4; ++d) {
        if (!(openings & (1u << d)))
            continue;
        float l = c - w, t = c - w, r = c + w, b = c + w;
        if (d == 0)
            t = 0;
        if (d == 1)
            r = kPipeCell;
        if (d == 2)
            b = kPipeCell;
        if (d == 3)
            l = 0;
        tile.Rect(l - 2, t - (d == 0 ? 0 : 2), r + 2, b + (d == 2 ? 0 : 2), rim);
        tile.Rect(l, t, r, b, pipe);
    }
    // Must follow the loop: the rim of a later arm cuts across an earlier one near the centre, and
    // this disc covers the middle of that seam. A piece without openings stays a bare tile.
    if (openings)
        tile.Circle(c, c, w + 2, pipe);
    if (fixed)
        tile.Circle(c, c, 7, Rgb(70, 140, 220));
    return tile;
}

// Water spilling over one side of a cell (direction d), the rest clear.
inline Canvas PipeLeak(int d)
{
    Canvas leak(kPipeCell, kPipeCell);
    leak.Paint([d](float x, float y) {
        const float c = kPipeCell / 2.0f;
        // Distance inwards from the leaking side, so one formula serves all four directions: for d
        // 1, x 55 gives 5.
        const float along = d == 0 ? y : d == 1 ? kPipeCell - x : d == 2 ? kPipeCell - y : x;
        const float across = d == 0 || d == 2 ? x - c : y - c;
        // Half the splash's width: 17.6 at the cell's edge, 6.4 at 14 pixels in, so the water
        // narrows towards the pipe.
        const float spread = 8.0f + (12.0f - along) * 0.8f;
        if (along > 14.0f || std::fabs(across) > spread)
            return Colour { 0, 0, 0, 0 };
        return Mix(Rgb(120, 200, 255, 0.95f), Rgb(40, 110, 220, 0.8f), along / 14.0f);
    });
    return leak;
}

// Leaves out the angle when it is 0 and "show" when the node is visible, so whatever reads the map
// must take these as defaults. The strings go in unescaped and must hold no quotes or markup
// characters.
inline std::string PipeNode(const std::string& name, const std::string& file, int x, int y, int z, int layer, int angle,
    bool shown)
{
    return "    <node item_id=\"" + name + "\" file=\"resources/images/minigames/pipes/" + file + "\" x=\""
        + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\" layer=\""
        + std::to_string(layer) + "\"" + (angle ? " angle=\"" + std::to_string(angle) + "\"" : std::string())
        + (shown ? "" : " show=\"0\"") + "/>\n";
}

inline bool WritePipes(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/pipes";
    struct Picture {
        const char* file;
        int kind;
    };
    const Picture pictures[] = { { "line.png", TubesBoard::kLine }, { "corner.png", TubesBoard::kCorner },
        { "triangle.png", TubesBoard::kTriangle }, { "cross.png", TubesBoard::kCross },
        { "spring.png", TubesBoard::kTopTube }, { "drain.png", TubesBoard::kBottomTube } };
    bool ok = true;
    for (const Picture& picture : pictures)
        ok &= Write(PipePiece(TubesBoard::Openings(picture.kind), TubesBoard::Fixed(picture.kind)), folder,
            picture.file);
    // Same order as PipeLeak's directions and leakNames below; reordering one list alone would
    // give a node the splash of another side.
    const char* const leakFiles[4] = { "leak_up.png", "leak_right.png", "leak_down.png", "leak_left.png" };
    for (int d = 0; d < 4; ++d)
        ok &= Write(PipeLeak(d), folder, leakFiles[d]);
    Canvas frame(TubesBoard::kCols * kPipeCell + 24, TubesBoard::kRows * kPipeCell + 24);
    frame.RoundRect(0, 0, float(frame.Width()), float(frame.Height()), 12, Rgb(52, 40, 30));
    frame.RoundRect(8, 8, float(frame.Width() - 8), float(frame.Height() - 8), 6, Rgb(28, 24, 22));
    ok &= Write(frame, folder, "frame.png");

    // A suffix not tested here falls through to the drain's picture. With the present table that
    // is only "_BottomIn"; a new suffix needs its own test.
    auto fileOf = [](const std::string& suffix) -> std::string {
        if (suffix == "_Line")
            return "line.png";
        if (suffix == "_Corner")
            return "corner.png";
        if (suffix == "_Triangle")
            return "triangle.png";
        if (suffix == "_Cross")
            return "cross.png";
        return suffix == "_TopOut" ? "spring.png" : "drain.png";
    };
    std::string nodes;
    TubesBoard board;
    for (int row = 0; row < TubesBoard::kRows; ++row)
        for (int col = 0; col < TubesBoard::kCols; ++col) {
            const char glyph = kPipeLayout[row][col];
            if (glyph == '.')
                continue;
            const PipeGlyph* found = nullptr;
            for (const PipeGlyph& g : kPipeGlyphs)
                found = g.glyph == glyph ? &g : found;
            // A row one character short also ends here, as its terminating zero matches no glyph.
            // The pictures are already written by then, but the map is not.
            if (!found) {
                std::fprintf(stderr, "pipe layout: unknown glyph %c\n", glyph);
                return false;
            }
            int kind = 0, role = 0;
            TubesBoard::ParseSuffix(found->suffix, kind, role);
            board.Set(col, row, kind, role, found->angle);
            board.At(col, row).angle = found->angle;
            // Nodes stand at cell centres: the spring in column 1, row 0 becomes "C1R0_TopOut" at
            // x 272 + 60 + 30 = 362, y 54 + 30 = 84.
            nodes += PipeNode("C" + std::to_string(col) + "R" + std::to_string(row) + found->suffix,
                fileOf(found->suffix), kPipeLeft + col * kPipeCell + kPipeCell / 2,
                kPipeTop + row * kPipeCell + kPipeCell / 2, 10, 6, found->angle, true);
        }
    // At the solved angles nothing leaks and each spring alone feeds the
    // drain.
    board.Flow();
    board.MarkDirty();
    board.EvaluateIfDirty();
    // The two counts refuse a layout without a spring or a drain, whatever Solved says of it.
    // Unlike an unknown glyph, this failure still lets the map be written.
    if (!board.Solved() || board.SourceCount() == 0 || board.DrainCount() == 0) {
        std::fprintf(stderr, "the pipe puzzle's layout is not solved at its own angles\n");
        ok = false;
    }
    const char* const leakNames[4] = { "t_Water_Tube_Up", "t_Water_Tube_Right", "t_Water_Tube_Down",
        "t_Water_Tube_Left" };
    std::string templates;
    // Hidden nodes parked at 2000, 2000, outside the screen. The leaks take z 40 on layer 7,
    // against z 10 on layer 6 for the pieces they spill over.
    for (int d = 0; d < 4; ++d)
        templates += PipeNode(leakNames[d], leakFiles[d], 2000, 2000, 40, 7, 0, false);
    templates += PipeNode("TB_Line", "line.png", 2000, 2000, 1, 6, 0, false);
    templates += PipeNode("TB_Triangle", "triangle.png", 2000, 2000, 1, 6, 0, false);
    templates += PipeNode("TB_Corner", "corner.png", 2000, 2000, 1, 6, 0, false);
    templates += PipeNode("TB_Cross", "cross.png", 2000, 2000, 1, 6, 0, false);
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The pipe puzzle of the well (written by tools/mkminigames). Pieces \"C<column>R<row>_<kind>\"\n"
          "     stand at their solved angles; the puzzle turns them away at every start. -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
          "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
          "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
        + PipeNode("t_PipeFrame", "frame.png", kPipeLeft + TubesBoard::kCols * kPipeCell / 2,
            kPipeTop + TubesBoard::kRows * kPipeCell / 2, 1, 5, 0, true)
        + templates + nodes + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGPipesdoor.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The well's pipes run clear.\"/>\n";
    return ok;
}

} // namespace minigames
