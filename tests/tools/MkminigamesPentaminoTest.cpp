// The pentomino board tools/mkminigames writes: read back as the puzzle
// reads it, every figure's solution place snaps onto free cells and the
// twelve fill the cross; at the start the figures lie apart from each
// other and from the board, inside the screen, and do not snap.
#include "minigames/PentaBoard.h"

#include "tests/support/TestSupport.h"
#include "tests/tools/GeneratedPuzzles.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>

namespace {

// Screen pixels with y growing downwards; right and bottom lie just past the last covered pixel.
struct Box {
    int left, top, right, bottom;
};

// Strict comparisons let boxes that only touch pass: one ending at x 100 and one starting at x 100
// do not overlap.
bool Overlap(const Box& a, const Box& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The size comes from the largest cell offset plus one, so offsets up to 2 across give a width of
// 3 cells. The box covers empty corners of the shape as well, which makes the tests for overlap
// stricter than the figure itself needs.
Box FigureBox(int n, int x, int y)
{
    int w = 0, h = 0;
    for (const auto& o : PentaBoard::ShapeOf(n)) {
        w = std::max(w, o.x + 1);
        h = std::max(h, o.y + 1);
    }
    return Box { x, y, x + w * PentaBoard::kCell, y + h * PentaBoard::kCell };
}

TEST(MkminigamesPentamino, TheSolutionFillsTheCrossAndTheStartLiesApart)
{
    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    const test::PuzzleFolder& dir = *generated;
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile((dir.str() + "/maps/MGPentamino.xml").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = document.RootElement();
    std::map<std::string, std::pair<int, int>> at;
    Box board {};
    for (const tinyxml2::XMLElement* node = root->FirstChildElement("nodes")->FirstChildElement(); node;
         node = node->NextSiblingElement()) {
        const std::string id = node->Attribute("item_id");
        at[id] = { node->IntAttribute("x"), node->IntAttribute("y") };
        const std::string file = node->Attribute("file");
        // Cutting 10 characters drops "resources/", as the tool's output folder takes the place of
        // that folder.
        if (file.rfind("resources/images/minigames/", 0) == 0)
            EXPECT_TRUE(std::filesystem::exists(dir.str() + "/" + file.substr(10))) << id;
        // With the hot spot at 0, a node's x and y are its top-left corner, which FigureBox and
        // the board's box below rely on.
        if (id.rfind("MGP_Penta_", 0) == 0 || id.rfind("t_MGP_", 0) == 0 || id == "t_PentaBoard") {
            EXPECT_STREQ(node->Attribute("HotSpotX"), "0") << id;
            EXPECT_STREQ(node->Attribute("HotSpotY"), "0") << id;
        }
        // The side is 11 * 44 + 28 = 512 pixels, so a board at x 100 would end at 612.
        if (id == "t_PentaBoard")
            board = Box { at[id].first, at[id].second, at[id].first + 11 * 44 + 28, at[id].second + 11 * 44 + 28 };
    }
    // The box starts out all zero, so a map without the board node stops here.
    ASSERT_GT(board.right, 0);

    // Two boards are kept: the first fills up figure by figure, while the second stays empty, so
    // that a refused snap at the start places cannot be put down to taken cells.
    PentaBoard solved, start;
    int n = 0;
    for (const tinyxml2::XMLElement* figure = root->FirstChildElement("mg")->FirstChildElement("figure"); figure;
         figure = figure->NextSiblingElement("figure")) {
        ++n;
        ASSERT_LE(n, 12);
        // A figure's number is its order in the list, counted from 1, and not an attribute read
        // from the file.
        auto cells = solved.SnapCells(n, float(figure->IntAttribute("right_x")), float(figure->IntAttribute("right_y")));
        ASSERT_TRUE(cells) << "figure " << n;
        // Taken cells are closed at once, so that a later figure whose solution overlaps this one
        // no longer finds them free.
        for (const auto& cell : *cells)
            solved.SetFree(cell.row, cell.column, false);
    }
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(solved.IsFull());

    for (int a = 1; a <= 12; ++a) {
        const std::string name = "MGP_Penta_" + std::to_string(a);
        // Checked before the lookup, since operator[] would add a missing figure at 0, 0.
        ASSERT_TRUE(at.count(name) && at.count("t_MGP_Penta_Shadow_" + std::to_string(a))) << name;
        const Box box = FigureBox(a, at[name].first, at[name].second);
        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= 1024 && box.bottom <= 768) << name;
        EXPECT_FALSE(Overlap(box, board)) << name;
        // Clear of the hint window's two buttons in the bottom-left corner.
        EXPECT_FALSE(Overlap(box, Box { 20, 684, 168, 756 })) << name;
        EXPECT_FALSE(start.SnapCells(a, float(box.left), float(box.top))) << name;
        // Starting at a + 1 compares each pair once and never a figure with itself.
        for (int b = a + 1; b <= 12; ++b) {
            const std::string other = "MGP_Penta_" + std::to_string(b);
            EXPECT_FALSE(Overlap(box, FigureBox(b, at[other].first, at[other].second))) << name << " " << other;
        }
    }
}

} // namespace
