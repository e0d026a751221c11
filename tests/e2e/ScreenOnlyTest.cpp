// The puzzles whose players decide from the screen alone: what their
// players know of a level (Drawn) leaves out every angle, the lens pieces'
// home places, the finished picture and which book stood where; while a
// player decides, the level's map and its solution's pictures are refused
// and counted (the players' runs warn of it, PuzzleKit.cpp), and the
// players' eyes ask for neither.
#include "tests/e2e/PuzzleScreen.h"

#include <gtest/gtest.h>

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

} // namespace
