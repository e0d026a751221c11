// Writes the demo's puzzle levels: for each puzzle its pictures
// (images/minigames/<puzzle>/), its level map (maps/<level>.xml) and its
// settings (cfg/minigames.xml). The layouts are checked with the same rule
// classes the game plays them with, so what is written can be solved. The
// level list entries and item files that lead to the puzzles are written
// by hand (quitem/).
// Usage: mkminigames <resources folder>

#include "minigames/LensRays.h"
#include "minigames/LightsBoard.h"
#include "minigames/TagBoard.h"
#include "minigames/TubesBoard.h"
#include "tools/PictureCanvas.h"

#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace pictures;

bool Write(const Canvas& canvas, const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    if (!canvas.Save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s %dx%d\n", path.c_str(), canvas.Width(), canvas.Height());
    return true;
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    std::printf("%s\n", path.c_str());
    return bool(out);
}

// --- the fifteen puzzle ("MGTag"): a picture of the valley cut into 4 x 4
// tiles; the last one is the empty cell.

constexpr int kTagSize = 4;
constexpr int kTile = 100;
constexpr int kTagLeft = 312; // the board's top-left corner on the screen
constexpr int kTagTop = 184;

// The whole picture, 400 x 400: sky, sun, hills, a lake and a house.
Colour ValleyAt(float x, float y)
{
    const float hill1 = 250.0f + 30.0f * std::sin(x / 55.0f);
    const float hill2 = 290.0f + 22.0f * std::sin(x / 37.0f + 1.7f);
    if (std::hypot(x - 300.0f, y - 90.0f) < 42.0f)
        return Rgb(250, 214, 96);
    if (x > 90 && x < 170 && y > 205 && y < 265)
        return Rgb(186, 92, 70); // house wall
    if (y > 160 && y < 210 && std::fabs(x - 130.0f) < (y - 160.0f) * 1.0f)
        return Rgb(120, 48, 40); // roof
    if (y > 340 && y < 372)
        return Mix(Rgb(60, 120, 200), Rgb(120, 180, 230), (y - 340.0f) / 32.0f);
    if (y > hill2)
        return Rgb(58, 128, 64);
    if (y > hill1)
        return Rgb(96, 164, 84);
    return Mix(Rgb(70, 110, 190), Rgb(190, 214, 240), y / 260.0f);
}

Canvas TagTile(int col, int row)
{
    Canvas tile(kTile, kTile);
    const float ox = float(col * kTile), oy = float(row * kTile);
    tile.Paint([&](float x, float y) {
        // A bevelled edge so the tiles read as pieces.
        const float edge = std::min(std::min(x, y), std::min(kTile - x, kTile - y));
        Colour c = ValleyAt(ox + x, oy + y);
        if (edge < 3.0f)
            return Mix(c, Rgb(30, 24, 20), 0.7f);
        if (edge < 6.0f)
            return Mix(c, Rgb(255, 255, 255), 0.25f);
        return c;
    });
    return tile;
}

Canvas TagFrame()
{
    const int size = kTagSize * kTile + 40;
    Canvas frame(size, size);
    frame.RoundRect(0, 0, float(size), float(size), 18, Rgb(92, 60, 36));
    frame.RoundRect(12, 12, float(size - 12), float(size - 12), 8, Rgb(40, 28, 20));
    return frame;
}

bool WriteTag(const std::string& resources)
{
    const std::string folder = resources + "/images/minigames/tag";
    bool ok = Write(TagFrame(), folder, "frame.png");
    std::string nodes;
    TagBoard board;
    for (int row = 0; row < kTagSize; ++row)
        for (int col = 0; col < kTagSize; ++col) {
            const std::string file = "tile_" + std::to_string(col) + "_" + std::to_string(row) + ".png";
            ok &= Write(TagTile(col, row), folder, file);
            const std::string name = "tag_Move_Block_" + std::to_string(col) + "_" + std::to_string(row);
            int c = -1, r = -1;
            ok &= TagBoard::ParseTileName(name, c, r) && c == col && r == row;
            const bool hole = col == kTagSize - 1 && row == kTagSize - 1;
            board.AddTile(c, r, hole);
            nodes += "    <node item_id=\"" + name + "\" file=\"resources/images/minigames/tag/" + file + "\" x=\""
                + std::to_string(kTagLeft + col * kTile + kTile / 2) + "\" y=\""
                + std::to_string(kTagTop + row * kTile + kTile / 2) + "\" z=\"" + std::to_string(10 + row * 4 + col)
                + "\" layer=\"6\"" + (hole ? " show=\"0\"" : "") + "/>\n";
        }
    // One empty cell, every tile next to some other: the shuffle can move.
    board.UpdateMoveStates();
    ok &= board.HasOneHole() && board.Count() == kTagSize * kTagSize;
    if (!ok)
        std::fprintf(stderr, "the fifteen puzzle's layout does not hold\n");
    const int centre = kTagLeft + kTagSize * kTile / 2;
    const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- The fifteen puzzle that locks the valley's chest (written by tools/mkminigames).\n"
                            "     Tiles \"<word>_Move_Block_<column>_<row>\"; the hidden tile is the empty cell. -->\n"
                            "<map game_mode=\"3\">\n  <nodes>\n"
                            "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
                            "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
                            "    <node item_id=\"t_TagFrame\" file=\"resources/images/minigames/tag/frame.png\" x=\""
        + std::to_string(centre) + "\" y=\"" + std::to_string(kTagTop + kTagSize * kTile / 2)
        + "\" z=\"1\" layer=\"5\"/>\n" + nodes + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGTag.xml", map);
    return ok;
}

// --- the pipe puzzle ("MGPipesdoor"): two springs at the top feed one
// drain at the bottom through 11 x 8 cells of 60 pixels. Each glyph of the
// layout is a piece at its solved angle; the puzzle turns them away at
// every start.

constexpr int kPipeCell = 60;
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
Canvas PipePiece(unsigned openings, bool fixed)
{
    Canvas tile(kPipeCell, kPipeCell);
    tile.RoundRect(1, 1, kPipeCell - 1, kPipeCell - 1, 6, fixed ? Rgb(70, 80, 96) : Rgb(104, 84, 62));
    tile.RoundRect(4, 4, kPipeCell - 4, kPipeCell - 4, 5, fixed ? Rgb(84, 96, 112) : Rgb(126, 104, 78));
    const float c = kPipeCell / 2.0f, w = 9.0f;
    const Colour pipe = Rgb(168, 176, 186), rim = Rgb(60, 64, 72);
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
    if (openings)
        tile.Circle(c, c, w + 2, pipe);
    if (fixed)
        tile.Circle(c, c, 7, Rgb(70, 140, 220));
    return tile;
}

// Water spilling over one side of a cell (direction d), the rest clear.
Canvas PipeLeak(int d)
{
    Canvas leak(kPipeCell, kPipeCell);
    leak.Paint([d](float x, float y) {
        const float c = kPipeCell / 2.0f;
        const float along = d == 0 ? y : d == 1 ? kPipeCell - x : d == 2 ? kPipeCell - y : x;
        const float across = d == 0 || d == 2 ? x - c : y - c;
        const float spread = 8.0f + (12.0f - along) * 0.8f;
        if (along > 14.0f || std::fabs(across) > spread)
            return Colour { 0, 0, 0, 0 };
        return Mix(Rgb(120, 200, 255, 0.95f), Rgb(40, 110, 220, 0.8f), along / 14.0f);
    });
    return leak;
}

std::string PipeNode(const std::string& name, const std::string& file, int x, int y, int z, int layer, int angle,
    bool shown)
{
    return "    <node item_id=\"" + name + "\" file=\"resources/images/minigames/pipes/" + file + "\" x=\""
        + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\" layer=\""
        + std::to_string(layer) + "\"" + (angle ? " angle=\"" + std::to_string(angle) + "\"" : std::string())
        + (shown ? "" : " show=\"0\"") + "/>\n";
}

bool WritePipes(const std::string& resources)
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
    const char* const leakFiles[4] = { "leak_up.png", "leak_right.png", "leak_down.png", "leak_left.png" };
    for (int d = 0; d < 4; ++d)
        ok &= Write(PipeLeak(d), folder, leakFiles[d]);
    Canvas frame(TubesBoard::kCols * kPipeCell + 24, TubesBoard::kRows * kPipeCell + 24);
    frame.RoundRect(0, 0, float(frame.Width()), float(frame.Height()), 12, Rgb(52, 40, 30));
    frame.RoundRect(8, 8, float(frame.Width() - 8), float(frame.Height() - 8), 6, Rgb(28, 24, 22));
    ok &= Write(frame, folder, "frame.png");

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
            if (!found) {
                std::fprintf(stderr, "pipe layout: unknown glyph %c\n", glyph);
                return false;
            }
            int kind = 0, role = 0;
            TubesBoard::ParseSuffix(found->suffix, kind, role);
            board.Set(col, row, kind, role, found->angle);
            board.At(col, row).angle = found->angle;
            nodes += PipeNode("C" + std::to_string(col) + "R" + std::to_string(row) + found->suffix,
                fileOf(found->suffix), kPipeLeft + col * kPipeCell + kPipeCell / 2,
                kPipeTop + row * kPipeCell + kPipeCell / 2, 10, 6, found->angle, true);
        }
    // At the solved angles nothing leaks and each spring alone feeds the
    // drain.
    board.Flow();
    board.MarkDirty();
    board.EvaluateIfDirty();
    if (!board.Solved() || board.SourceCount() == 0 || board.DrainCount() == 0) {
        std::fprintf(stderr, "the pipe puzzle's layout is not solved at its own angles\n");
        ok = false;
    }
    const char* const leakNames[4] = { "t_Water_Tube_Up", "t_Water_Tube_Right", "t_Water_Tube_Down",
        "t_Water_Tube_Left" };
    std::string templates;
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
    return ok;
}

// --- the rays and lenses puzzle ("MGRaysropes"): two rounds on a dark
// glass plate. The "mg" element holds each round's solution; the puzzle
// scatters the movable lenses at every start.

constexpr int kRayBorder = 60;
constexpr int kRayLensRadius = 20;
constexpr int kRayDelay = 600;

struct RayRound {
    const char* rays;
    const char* lenses;
};
// Round 1: one ray through two targets. Round 2: two rays sharing their
// middle lens, three targets.
const RayRound kRayRounds[] = {
    { "250,300;770,300", "400,300;620,300" },
    { "200,200;512,560;512,560;820,200", "356,380;666,380;512,540" },
};

Canvas RayLens(int size, Colour rim, Colour glass, float glow)
{
    Canvas lens(size, size);
    const float c = size / 2.0f;
    if (glow > 0)
        lens.Glow(c, c, c, Rgb(255, 230, 140, glow));
    lens.Circle(c, c, c * (glow > 0 ? 0.78f : 0.96f), rim);
    lens.Circle(c, c, c * (glow > 0 ? 0.62f : 0.78f), glass);
    lens.Circle(c - c * 0.25f, c - c * 0.25f, c * 0.16f, Rgb(255, 255, 255, 0.7f));
    return lens;
}

bool WriteRays(const std::string& resources)
{
    const std::string folder = resources + "/images/minigames/rays";
    bool ok = Write(RayLens(48, Rgb(196, 168, 96), Rgb(150, 200, 230), 0), folder, "lens_move.png");
    ok &= Write(RayLens(56, Rgb(70, 70, 84), Rgb(40, 48, 70), 0), folder, "lens.png");
    ok &= Write(RayLens(56, Rgb(250, 220, 120), Rgb(255, 244, 190), 0.9f), folder, "lens_light.png");
    // The beam: long enough for the screen's diagonal; the puzzle shows as
    // much of it as the ray is long.
    Canvas beam(12, 1300);
    beam.Paint([](float x, float) {
        const float d = std::fabs(x - 6.0f) / 6.0f;
        return Rgb(255, 236, 150, std::max(0.0f, 1.0f - d * d));
    });
    ok &= Write(beam, folder, "ray.png");
    Canvas plate(1024 - 2 * kRayBorder + 24, 768 - 2 * kRayBorder + 24);
    plate.RoundRect(0, 0, float(plate.Width()), float(plate.Height()), 16, Rgb(60, 48, 36));
    plate.RoundRect(10, 10, float(plate.Width() - 10), float(plate.Height() - 10), 8, Rgb(18, 22, 34, 0.92f));
    ok &= Write(plate, folder, "plate.png");

    // Every round's solution lights all its targets, inside the play area
    // kept clear of the border by half a lens.
    LensMargins margins;
    ok &= lensrays::ParseBorder(std::to_string(kRayBorder), margins) == lensrays::BorderResult::Ok;
    std::string rounds;
    for (const RayRound& round : kRayRounds) {
        std::vector<LensPoint> rays, lenses;
        ok &= lensrays::ParseCoordinates(round.rays, rays) && lensrays::ParseCoordinates(round.lenses, lenses);
        if (!LensRound::AllLit(rays, lenses, float(kRayLensRadius))) {
            std::fprintf(stderr, "a rays round is not solved by its own points: %s\n", round.rays);
            ok = false;
        }
        for (const LensPoint& p : rays)
            if (p.x < kRayBorder + 24 || p.x > 1024 - kRayBorder - 24 || p.y < kRayBorder + 24
                || p.y > 768 - kRayBorder - 24) {
                std::fprintf(stderr, "a rays point lies outside the play area: %d,%d\n", p.x, p.y);
                ok = false;
            }
        rounds += std::string("    <round>\n      <rays coordinates=\"") + round.rays + "\"/>\n      <lenses coordinates=\""
            + round.lenses + "\"/>\n    </round>\n";
    }
    auto node = [](const std::string& name, const std::string& file, int z, bool shown) {
        return "    <node item_id=\"" + name + "\" file=\"resources/images/minigames/rays/" + file
            + "\" x=\"2000\" y=\"2000\" z=\"" + std::to_string(z) + "\" layer=\"6\"" + (shown ? "" : " show=\"0\"")
            + "/>\n";
    };
    const std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- The rays and lenses of the observatory (written by tools/mkminigames). Each round's\n"
                            "     \"rays\" are the solved places of the movable lenses, two by two the ends of a ray;\n"
                            "     \"lenses\" are the targets to light. -->\n"
                            "<map game_mode=\"3\">\n  <nodes>\n"
                            "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
                            "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
                            "    <node item_id=\"t_RayPlate\" file=\"resources/images/minigames/rays/plate.png\" "
                            "x=\"512\" y=\"384\" z=\"1\" layer=\"5\"/>\n"
        + node("Lens", "lens.png", 10, false) + node("Lens_light", "lens_light.png", 10, false)
        + node("Ray", "ray.png", 20, false) + node("Lens_move", "lens_move.png", 30, false) + "  </nodes>\n"
        + "  <mg border=\"" + std::to_string(kRayBorder) + "\" delayAfterRound=\"" + std::to_string(kRayDelay)
        + "\" lensRadius=\"" + std::to_string(kRayLensRadius) + "\">\n" + rounds + "  </mg>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGRaysropes.xml", map);
    return ok;
}

// --- the microbe catching minigame ("MGCatch"): microbes cross the round
// view of a microscope; two numbered glasses below count what is still to
// catch. Two rounds, read from the settings.

constexpr int kOcularX = 512, kOcularY = 290, kOcularRadius = 220;
constexpr int kDigitW = 28, kDigitH = 36;
constexpr int kGlassY = 640;
const int kGlassX[2] = { 380, 644 };

// The digits 0 to 9 stacked from the top, drawn as seven segments.
Canvas DigitStrip()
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
Canvas Microbe(Colour body, Colour core, int frame, bool spiky)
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

bool WriteCatch(const std::string& resources)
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
    for (int g = 0; g < 2; ++g) {
        const std::string n = std::to_string(g + 1);
        const int x = kGlassX[g];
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
    return ok;
}

// --- the lights puzzle ("MGLightall"): the attic hatch's panel of 4 x 4
// stone buttons, each under its lamp. The shown lamps are the start; it is
// reached from all lit by a few presses, so it can be lit again.

constexpr int kLightSize = 4;
constexpr int kLightCell = 96;
constexpr int kLightLeft = 320;
constexpr int kLightTop = 160;
// The presses that lead from all lit to the start.
const int kLightStartPresses[][2] = { { 0, 0 }, { 1, 2 }, { 3, 1 }, { 2, 3 } };

std::string LightNode(const std::string& name, const std::string& file, int x, int y, int z, bool shown)
{
    return "    <node item_id=\"" + name + "\" file=\"resources/images/minigames/lights/" + file + "\" x=\""
        + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\" layer=\"6\""
        + (shown ? "" : " show=\"0\"") + "/>\n";
}

bool WriteLights(const std::string& resources)
{
    const std::string folder = resources + "/images/minigames/lights";
    Canvas button(kLightCell - 6, kLightCell - 6);
    button.RoundRect(0, 0, float(button.Width()), float(button.Height()), 12, Rgb(70, 60, 52));
    button.RoundRect(6, 6, float(button.Width() - 6), float(button.Height() - 6), 9, Rgb(112, 98, 84));
    button.Circle(button.Width() / 2.0f, button.Height() / 2.0f, 20, Rgb(60, 52, 46));
    bool ok = Write(button, folder, "button.png");
    Canvas lamp(kLightCell - 6, kLightCell - 6);
    lamp.Glow(lamp.Width() / 2.0f, lamp.Height() / 2.0f, 40, Rgb(255, 220, 110, 0.8f));
    lamp.Circle(lamp.Width() / 2.0f, lamp.Height() / 2.0f, 20, Rgb(255, 236, 150));
    ok &= Write(lamp, folder, "lamp.png");
    Canvas reset(120, 44), resetPressed(120, 44);
    reset.RoundRect(0, 0, 120, 44, 10, Rgb(120, 40, 36));
    reset.RoundRect(4, 4, 116, 38, 8, Rgb(176, 64, 52));
    resetPressed.RoundRect(0, 0, 120, 44, 10, Rgb(90, 30, 28));
    resetPressed.RoundRect(6, 6, 114, 40, 8, Rgb(130, 46, 40));
    ok &= Write(reset, folder, "reset.png") && Write(resetPressed, folder, "reset_pressed.png");
    Canvas frame(kLightSize * kLightCell + 40, kLightSize * kLightCell + 40);
    frame.RoundRect(0, 0, float(frame.Width()), float(frame.Height()), 18, Rgb(58, 44, 34));
    frame.RoundRect(12, 12, float(frame.Width() - 12), float(frame.Height() - 12), 8, Rgb(30, 24, 20));
    ok &= Write(frame, folder, "frame.png");

    LightsBoard board;
    ok &= board.Reset(kLightSize * kLightSize, kLightSize);
    board.AllLit();
    for (const auto& press : kLightStartPresses)
        board.Press(press[0], press[1]);
    if (!ok || !board.Solvable() || board.AllOn()) {
        std::fprintf(stderr, "the lights puzzle's start cannot be lit or is already lit\n");
        ok = false;
    }
    // Buttons row by row in map order (the grid's order), lamps above them.
    std::string buttons, lamps;
    for (int row = 0; row < kLightSize; ++row)
        for (int col = 0; col < kLightSize; ++col) {
            const std::string name = "MGL_Btn_" + std::to_string(row) + "_" + std::to_string(col);
            const int x = kLightLeft + col * kLightCell + kLightCell / 2;
            const int y = kLightTop + row * kLightCell + kLightCell / 2;
            buttons += LightNode(name, "button.png", x, y, 10 + row * kLightSize + col, true);
            lamps += LightNode("t_" + name + "_Light", "lamp.png", x, y, 40, board.On(row, col));
        }
    const int centreX = kLightLeft + kLightSize * kLightCell / 2;
    const int bottom = kLightTop + kLightSize * kLightCell;
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The lights of the attic hatch (written by tools/mkminigames). Each button \"<id>\" has its lamp\n"
          "     \"t_<id>_Light\"; the buttons are listed row by row, four to a row (MGLightall_columnCount);\n"
          "     the shown lamps are the start. -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
          "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
          "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
        + LightNode("t_LightFrame", "frame.png", centreX, kLightTop + kLightSize * kLightCell / 2, 1, true) + buttons
        + lamps + LightNode("MGL_Btn_reset", "reset.png", centreX, bottom + 60, 10, true)
        + LightNode("MGL_Btn_reset_pressed", "reset_pressed.png", centreX, bottom + 60, 11, false)
        + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGLightall.xml", map);
    return ok;
}

bool WriteSettings(const std::string& resources)
{
    return WriteText(resources + "/cfg/minigames.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The puzzles' tuning (written by tools/mkminigames). -->\n"
        "<SettingList>\n  <InitVars>\n"
        "    <var varID=\"MGCompleteTime\" varVal=\"3000\"/>\n"
        "    <var varID=\"MGItemAccuracy\" varVal=\"5\"/>\n"
        "    <var varID=\"MGTag_Move_Speed\" varVal=\"7\"/>\n"
        "    <var varID=\"MGTag_Mix_Move\" varVal=\"0\"/>\n"
        "    <var varID=\"MGTag_Mix_Turns\" varVal=\"40\"/>\n"
        "    <var varID=\"MGLightall_columnCount\" varVal=\"4\"/>\n"
        "    <var varID=\"MGCatchRoundDelay\" varVal=\"500\"/>\n"
        "    <var varID=\"MGCatchCounterSpeed\" varVal=\"200\"/>\n"
        "    <var varID=\"MGCatchMicrobeFrameSpeed\" varVal=\"5\"/>\n"
        "    <var varID=\"MGCatchMicrobeMoveSpeed1\" varVal=\"180\"/>\n"
        "    <var varID=\"MGCatchFlyingMicrobesCount1\" varVal=\"4\"/>\n"
        "    <var varID=\"MGCatchMicrobesCount_1_1\" varVal=\"2\"/>\n"
        "    <var varID=\"MGCatchMicrobesCount_1_2\" varVal=\"1\"/>\n"
        "    <var varID=\"MGCatchMicrobesCount_2_1\" varVal=\"1\"/>\n"
        "    <var varID=\"MGCatchMicrobesCount_2_2\" varVal=\"2\"/>\n"
        "  </InitVars>\n</SettingList>\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkminigames <resources folder>\n");
        return 2;
    }
    const std::string resources = argv[1];
    FreeImage_Initialise();
    bool ok = WriteTag(resources);
    ok &= WritePipes(resources);
    ok &= WriteRays(resources);
    ok &= WriteCatch(resources);
    ok &= WriteLights(resources);
    ok &= WriteSettings(resources);
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
