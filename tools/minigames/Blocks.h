/*
 * Builds the sliding crates puzzle from one fixed layout: its pictures, its node map and the
 * level's settings. WriteBlocks loads the layout into a BlocksBoard and has it solved as a check,
 * then draws the floor, the key and one crate and shadow picture per shape. The board also gives
 * each block's screen position, and the block's place and direction go into its node id. The key
 * must stand first in the layout, since its column decides where the floor's gap is cut.
 */
#pragma once

// The sliding blocks ("MGBlocks") of the demo: the cellar's crate stack.

#include "minigames/BlocksBoard.h"
#include "tools/minigames/Common.h"

#include <vector>

namespace minigames {

// --- the sliding blocks ("MGBlocks"): crates on a 6 x 6 floor of the
// cellar; the red key crate must leave through the gap in the lower edge
// of its column. Each crate but the key has a shadow "t_<id>_shadow".

inline constexpr int kBlocksLeft = 260;
// Left and top give the corner of cell (0, 0), not of the frame: the floor picture's 24-pixel rim
// starts at y 56.
inline constexpr int kBlocksTop = 80;
inline constexpr int kBlocksShadow = 6;

// The layout: the key first (column 2, rows 0 and 1). The search finds ten
// drags at the fewest.
inline const std::vector<BlocksBoard::Block>& BlocksLayout()
{
    // Each entry holds column, row, length, vertical, key; column and row name the upper left
    // cell. So { 3, 3, 2, false, false } covers columns 3 and 4 of row 3. Entries must not share a
    // cell.
    static const std::vector<BlocksBoard::Block> layout = {
        { 2, 0, 2, true, true },
        { 3, 3, 2, false, false },
        { 3, 4, 2, false, false },
        { 0, 3, 2, true, false },
        { 1, 4, 2, true, false },
        { 5, 3, 2, true, false },
        { 4, 5, 2, false, false },
        { 0, 2, 2, false, false },
        { 4, 1, 2, true, false },
        { 1, 3, 2, false, false },
        { 2, 5, 2, false, false },
    };
    return layout;
}

// The second layout entry becomes "Crate1_H_3_3_2" and the key "Key_V_2_0_2_key". The crate number
// is its index, so reordering the layout renames nodes.
inline std::string BlockId(int index, const BlocksBoard::Block& block)
{
    return (block.key ? std::string("Key") : "Crate" + std::to_string(index)) + "_" + (block.vertical ? "V" : "H")
        + "_" + std::to_string(block.column) + "_" + std::to_string(block.row) + "_"
        + std::to_string(block.length) + (block.key ? "_key" : "");
}

inline Canvas CratePicture(int length, bool vertical, bool key)
{
    constexpr int kCell = BlocksBoard::kCell;
    const int w = vertical ? kCell : length * kCell, h = vertical ? length * kCell : kCell;
    Canvas crate(w, h);
    const Colour edge = key ? Rgb(110, 24, 20) : Rgb(84, 56, 30);
    const Colour face = key ? Rgb(200, 52, 40) : (vertical ? Rgb(150, 104, 58) : Rgb(186, 138, 80));
    // The 4-pixel margin leaves 8 pixels between neighbouring crates; the face, 5 pixels further
    // in, leaves the edge colour as a border.
    crate.RoundRect(4, 4, float(w - 4), float(h - 4), 10, edge);
    crate.RoundRect(9, 9, float(w - 9), float(h - 9), 7, face);
    // Planks along the crate.
    for (int i = 1; i < length; ++i) {
        if (vertical)
            crate.Rect(12, float(i * kCell - 2), float(w - 12), float(i * kCell + 2), Mix(face, edge, 0.6f));
        else
            crate.Rect(float(i * kCell - 2), 12, float(i * kCell + 2), float(h - 12), Mix(face, edge, 0.6f));
    }
    if (key) {
        // A gold key ring on the red crate.
        const float cx = w / 2.0f, cy = h / 2.0f;
        // The smaller disc in the face colour turns the gold one into a ring, so it has to be
        // drawn second. The key is drawn upright whatever the crate's direction.
        crate.Circle(cx, cy - 24, 16, Rgb(236, 196, 80));
        crate.Circle(cx, cy - 24, 8, face);
        crate.Rect(cx - 4, cy - 10, cx + 4, cy + 40, Rgb(236, 196, 80));
        crate.Rect(cx + 4, cy + 22, cx + 16, cy + 28, Rgb(236, 196, 80));
        crate.Rect(cx + 4, cy + 34, cx + 12, cy + 40, Rgb(236, 196, 80));
    }
    return crate;
}

// Same size and outline as the crate's picture, so that only the node's offset of kBlocksShadow
// makes it show, at the right and below.
inline Canvas CrateShadow(int length, bool vertical)
{
    constexpr int kCell = BlocksBoard::kCell;
    const int w = vertical ? kCell : length * kCell, h = vertical ? length * kCell : kCell;
    Canvas shadow(w, h);
    shadow.RoundRect(4, 4, float(w - 4), float(h - 4), 10, Rgb(0, 0, 0, 0.45f));
    return shadow;
}

// The floor: a frame around 6 x 6 cells with a gap below the key's column.
inline Canvas BlocksFloor(int exitColumn)
{
    constexpr int kCell = BlocksBoard::kCell, kSide = BlocksBoard::kSize * kCell, kRim = 24;
    Canvas floor(kSide + 2 * kRim, kSide + 2 * kRim);
    floor.RoundRect(0, 0, float(floor.Width()), float(floor.Height()), 16, Rgb(62, 44, 30));
    floor.Rect(kRim, kRim, kRim + kSide, kRim + kSide, Rgb(46, 40, 36));
    // Seven lines bound six cells, hence the <= in the loop.
    for (int i = 0; i <= BlocksBoard::kSize; ++i) {
        const float at = float(kRim + i * kCell);
        floor.Rect(at - 1, kRim, at + 1, kRim + kSide, Rgb(66, 58, 52));
        floor.Rect(kRim, at - 1, kRim + kSide, at + 1, Rgb(66, 58, 52));
    }
    // Drawn last, over the rim: for column 2 the gap runs from x 192 to 276.
    const float gapLeft = float(kRim + exitColumn * kCell);
    floor.Rect(gapLeft, kRim + kSide, gapLeft + kCell, float(floor.Height()), Rgb(20, 16, 14));
    return floor;
}

inline bool WriteBlocks(const std::string& resources, PuzzleLevel& level)
{
    const std::string folder = resources + "/images/minigames/blocks";
    const std::string files = "resources/images/minigames/blocks/";
    BlocksBoard board;
    for (const BlocksBoard::Block& block : BlocksLayout())
        board.Add(block);
    // An empty way means the key is already out, which is refused like no way at all. The files
    // are still written, but the result stays false.
    const auto way = board.Solve();
    bool ok = way.has_value() && !way->empty();
    if (!ok)
        std::fprintf(stderr, "the sliding blocks' layout cannot be solved\n");
    const BlocksBoard::Block& key = BlocksLayout().front();
    ok &= Write(BlocksFloor(key.column), folder, "floor.png");
    ok &= Write(CratePicture(key.length, true, true), folder, "key.png");
    std::string nodes, written;
    for (const BlocksBoard::Block& block : BlocksLayout()) {
        const std::string shape = std::string(block.vertical ? "v" : "h") + std::to_string(block.length);
        // The key is skipped before its shape is noted; otherwise its "v2" would keep the plain
        // vertical crates from getting a picture. This layout leaves "h2 v2 " in the list.
        if (block.key || written.find(shape) != std::string::npos)
            continue;
        written += shape + " ";
        ok &= Write(CratePicture(block.length, block.vertical, false), folder, "crate_" + shape + ".png");
        ok &= Write(CrateShadow(block.length, block.vertical), folder, "shadow_" + shape + ".png");
    }
    for (int i = 0; i < board.Count(); ++i) {
        const BlocksBoard::Block& block = board.At(i);
        const std::string id = BlockId(i, block);
        const std::string shape = std::string(block.vertical ? "v" : "h") + std::to_string(block.length);
        int x = 0, y = 0;
        board.Centre(i, kBlocksLeft, kBlocksTop, x, y);
        // All shadows share z 5, below the crates' 10 + i, so no shadow falls on a neighbouring
        // crate.
        if (!block.key)
            nodes += NodeLine("t_" + id + "_shadow", files + "shadow_" + shape + ".png", x + kBlocksShadow,
                y + kBlocksShadow, 5, 6);
        nodes += NodeLine(id, files + (block.key ? "key.png" : "crate_" + shape + ".png"), x, y, 10 + i, 6);
    }
    // The side is 504 pixels, which puts the floor's middle at (512, 332). The rim is equally wide
    // all round, so the picture's cells meet the crates'.
    const int side = BlocksBoard::kSize * BlocksBoard::kCell;
    const std::string map
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!-- The cellar's crates (written by tools/mkminigames). Each crate \"<word>_<H|V>_<column>_<row>_<length>\"\n"
          "     lies on a 6 x 6 floor of 84-pixel cells, centred on its cells; the key crate ends in \"_key\" and\n"
          "     must leave through the lower edge. \"t_<id>_shadow\" moves with its crate. -->\n"
          "<map game_mode=\"3\">\n  <nodes>\n"
          "    <node item_id=\"t_Backdrop\" file=\"resources/images/scene1/background.png\" x=\"512\" "
          "y=\"384\" z=\"0\" layer=\"3\" trans=\"110\"/>\n"
        + NodeLine("t_Floor", files + "floor.png", kBlocksLeft + side / 2, kBlocksTop + side / 2, 1, 6) + nodes
        + "  </nodes>\n</map>\n";
    ok &= WriteText(resources + "/maps/MGBlocks.xml", map);
    level.completeTasks = "      <task taskID=\"debugMessage\" text=\"The key crate is out of the stack.\"/>\n";
    // The long info line runs to two lines between the frame's rim and the
    // board.
    level.info = { 512, 36, 816, 40 };
    return ok;
}

} // namespace minigames
