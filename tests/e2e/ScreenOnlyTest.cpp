// The puzzles whose players decide from the screen alone: what their
// players know of a level (Drawn) leaves out every angle, the lens pieces'
// home places, the finished picture and which book stood where; while a
// player decides, the level's map and its solution's pictures are refused
// and counted (the players' runs warn of it, PuzzleKit.cpp), and the
// players' eyes ask for neither.
#include "tests/e2e/PuzzleScreen.h"

#include "minigames/LensPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using e2e::DecidingFor;
using e2e::Drawn;
using e2e::DrawnNode;
using e2e::Shipped;
using e2e::ShippedNode;

TEST(ScreenOnly, APlayerKnowsNoAnglesNorHomePlacesNorWhereEachBookStood)
{
    for (const char* level : { "MGLens", "MGCastle", "MGPipesdoor", "MGColors" }) {
        EXPECT_TRUE(e2e::ScreenOnly(level)) << level;
        EXPECT_EQ(Drawn(level).nodes.size(), Shipped(level).nodes.size()) << level;
    }
    EXPECT_FALSE(e2e::ScreenOnly("MGTag"));
    struct Case {
        const char* level;
        const char* prefix;
        bool placeKnown;
        bool pictureKnown;
    };
    const Case cases[] = {
        { "MGLens", "Lens_", false, true },
        { "MGLens", "t_Lens_", false, true },
        { "MGLens", "t_Puzzle_Complete", false, false },
        { "MGLens", "t_LensFrame", true, true },
        { "MGCastle", "Castle_Stone_", true, true },
        { "MGPipesdoor", "C", true, true },
        { "MGColors", "Book_", true, false },
        { "MGColors", "t_Lamp_", true, false },
    };
    for (const Case& c : cases) {
        int nodes = 0;
        for (const DrawnNode& node : Drawn(c.level).nodes) {
            if (node.name.rfind(c.prefix, 0) != 0)
                continue;
            ++nodes;
            EXPECT_EQ(node.at.has_value(), c.placeKnown) << c.level << " " << node.name;
            EXPECT_EQ(!node.file.empty(), c.pictureKnown) << c.level << " " << node.name;
        }
        EXPECT_GT(nodes, 0) << c.level << " " << c.prefix;
    }
    // The books' colours are known, each once; not which stood where.
    EXPECT_EQ(Drawn("MGColors").pictures.size(), 6u);
}

TEST(ScreenOnly, WhileAPlayerDecidesItsLevelsMapAndSolutionPicturesAreRefusedAndCounted)
{
    const ShippedNode* finished = Shipped("MGLens").Find("t_Puzzle_Complete");
    ASSERT_NE(finished, nullptr);
    const int before = DecidingFor::Refused();
    {
        DecidingFor deciding("MGLens");
        EXPECT_TRUE(Shipped("MGLens").nodes.empty());
        EXPECT_TRUE(e2e::ShippedPicture(finished->file).Empty());
        // Another level's map, and the pieces' pictures, are not refused.
        EXPECT_FALSE(Shipped("MGTag").nodes.empty());
        EXPECT_FALSE(e2e::ShippedPicture(Shipped("MGTag").nodes.back().file).Empty());
    }
    EXPECT_EQ(DecidingFor::Refused(), before + 2);
    // Once decided, the map and the picture are there again (for what a
    // test expects).
    EXPECT_FALSE(Shipped("MGLens").nodes.empty());
    EXPECT_FALSE(e2e::ShippedPicture(finished->file).Empty());
    // A puzzle that is not decided from the screen alone keeps its map.
    {
        DecidingFor deciding("MGTag");
        EXPECT_FALSE(Shipped("MGTag").nodes.empty());
    }
    EXPECT_EQ(DecidingFor::Refused(), before + 2);
}

TEST(ScreenOnly, ThePlayersEyesAskForNeitherTheMapNorTheSolution)
{
    // A frame of the backdrop's grey with nothing of a puzzle on it: the
    // eyes look for every piece, the lens's frame, every book and mark.
    e2e::Image frame;
    frame.width = 1024;
    frame.height = 768;
    frame.rgba.assign(size_t(frame.width) * size_t(frame.height) * 4, 90);
    const std::pair<const char*, std::function<void()>> players[] = {
        { "MGLens", [&] { (void)e2e::SeeLens(frame); } },
        { "MGCastle", [&] { (void)e2e::SeeCastle(frame); } },
        { "MGPipesdoor", [&] { (void)e2e::SeePipes(frame); } },
        { "MGColors", [&] { (void)e2e::SeeBooks(frame); } },
    };
    for (const auto& [level, see] : players) {
        const int before = DecidingFor::Refused();
        {
            DecidingFor deciding(level);
            see();
        }
        EXPECT_EQ(DecidingFor::Refused(), before) << level;
    }
}

// A frame of the lens picture as the game draws it: the frame at its place
// and piece i at scatter place i, turned by turns(i) quarters clockwise,
// over a dark ground; the design drawn into a window of that size (smaller
// windows sample it as the renderer's filter does).
e2e::Image LensFrame(const std::function<int(int)>& turns, int width, int height)
{
    e2e::Image design;
    design.width = 1024;
    design.height = 768;
    design.rgba.assign(size_t(1024) * 768 * 4, 30);
    for (size_t i = 3; i < design.rgba.size(); i += 4)
        design.rgba[i] = 255;
    const auto draw = [&](const e2e::Picture& picture, int middleX, int middleY, int quarters) {
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                // The picture's pixel that lands here once turned.
                int sx = x, sy = y;
                for (int q = 0; q < quarters; ++q) {
                    const int t = sx;
                    sx = sy;
                    sy = picture.width - 1 - t;
                }
                const uint8_t* p = picture.At(sx, sy);
                const int fx = middleX - picture.width / 2 + x, fy = middleY - picture.height / 2 + y;
                if (fx < 0 || fy < 0 || fx >= 1024 || fy >= 768)
                    continue;
                uint8_t* d = design.rgba.data() + (size_t(fy) * 1024 + size_t(fx)) * 4;
                for (int c = 0; c < 3; ++c)
                    d[c] = uint8_t((p[c] * p[3] + d[c] * (255 - p[3])) / 255);
            }
    };
    const e2e::ShippedMap& map = Shipped("MGLens");
    const ShippedNode* board = map.Find("t_LensFrame");
    if (board)
        draw(board->Look(), board->at.x, board->at.y, 0);
    const auto places = lens::ScatterPlaces(e2e::ShippedSetting("dXzone", 100), e2e::ShippedSetting("dYzone", 50));
    for (int i = 0; i < lens::kPieces; ++i)
        if (const ShippedNode* piece = map.Find("Lens_" + std::to_string(i)))
            draw(piece->Look(), places[size_t(i)].x, places[size_t(i)].y, turns(i));
    if (width == 1024 && height == 768)
        return design;
    e2e::Image frame;
    frame.width = width;
    frame.height = height;
    const double scale = std::min(width / 1024.0, height / 768.0);
    const int offsetX = int((width - scale * 1024.0) * 0.5), offsetY = int((height - scale * 768.0) * 0.5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = std::clamp((x - offsetX + 0.5) / scale - 0.5, 0.0, 1022.999);
            const double dy = std::clamp((y - offsetY + 0.5) / scale - 0.5, 0.0, 766.999);
            const int ix = int(dx), iy = int(dy);
            const double fx = dx - ix, fy = dy - iy;
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return double(design.rgba[(size_t(py) * 1024 + size_t(px)) * 4 + size_t(c)]); };
                const double v = (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy)
                    + (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
                frame.rgba.push_back(uint8_t(std::lround(v)));
            }
        }
    return frame;
}

TEST(ScreenOnly, TheLensPlayerLaysEachPieceByHowItJoinsTheOthersOnAFullAndASmallerWindow)
{
    // Piece i belongs to the frame's place i (row by row) upright; the
    // player is told neither and works both out from the joins.
    const ShippedNode* board = Shipped("MGLens").Find("t_LensFrame");
    ASSERT_NE(board, nullptr);
    const int side = Shipped("MGLens").Find("Lens_0")->Look().width;
    struct Case {
        int width, height;
        std::function<int(int)> turns;
    };
    const Case cases[] = {
        { 1024, 768, [](int i) { return i % 4; } },
        // A smaller window: the pieces' rims blur into their edges.
        { 837, 627, [](int i) { return (i * 3 + 1) % 4; } },
    };
    const auto places = lens::ScatterPlaces(e2e::ShippedSetting("dXzone", 100), e2e::ShippedSetting("dYzone", 50));
    for (const Case& c : cases) {
        const e2e::Image frame = LensFrame(c.turns, c.width, c.height);
        std::optional<e2e::Seen<e2e::LensSeen>> seen;
        {
            DecidingFor deciding("MGLens");
            seen = e2e::SeeLens(frame);
        }
        ASSERT_TRUE(seen) << c.width;
        ASSERT_EQ(seen->board.pieces.size(), size_t(lens::kPieces)) << c.width;
        for (const e2e::LensSeen::Piece& piece : seen->board.pieces) {
            int i = 0;
            while (i < lens::kPieces && !(places[size_t(i)].x == piece.at.x && places[size_t(i)].y == piece.at.y))
                ++i;
            ASSERT_LT(i, lens::kPieces) << "no piece lies at " << piece.at.x << "," << piece.at.y;
            const int left = board->at.x - 2 * side, top = board->at.y - 2 * side;
            EXPECT_EQ(piece.home.x, left + (i % 4) * side + side / 2) << c.width << ": Lens_" << i;
            EXPECT_EQ(piece.home.y, top + (i / 4) * side + side / 2) << c.width << ": Lens_" << i;
            EXPECT_EQ(piece.turns % 4, (4 - c.turns(i)) % 4) << c.width << ": Lens_" << i;
        }
    }
}

} // namespace
