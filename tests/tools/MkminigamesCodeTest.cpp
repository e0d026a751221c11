// The code wheels tools/mkminigames writes can be opened: read back from
// the written map the way the puzzle reads it (wheels in order, their
// nodes, the arrows) and played with the puzzle's own rules from every
// start.
#include "minigames/CodeLock.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/GeneratedPuzzles.h"
#include "tests/tools/Pictures.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

TEST(GeneratedCodeWheels, EveryWheelHasItsNodeAndArrowsAndEveryStartOpens)
{
    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    const test::PuzzleFolder& dir = *generated;

    tinyxml2::XMLDocument map;
    ASSERT_EQ(map.LoadFile((dir.str() + "/maps/MGCode.xml").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = map.FirstChildElement("map");
    ASSERT_TRUE(root && root->FirstChildElement("nodes") && root->FirstChildElement("mg"));
    std::set<std::string> nodes;
    double stripY = 0.0;
    std::string stripFile;
    for (const tinyxml2::XMLElement* node = root->FirstChildElement("nodes")->FirstChildElement(); node;
         node = node->NextSiblingElement()) {
        nodes.insert(node->Attribute("item_id"));
        if (std::string(node->Attribute("item_id")) == "Code_Wheel_1") {
            stripY = node->DoubleAttribute("y");
            stripFile = node->Attribute("file");
        }
    }
    for (const char* column : { "L", "C", "R" })
        for (const char* side : { "T", "B" }) {
            const std::string arrow = std::string("Code_Arrow_") + side + column;
            EXPECT_TRUE(nodes.count(arrow) && nodes.count("t_" + arrow + "_Press")) << arrow;
        }
    std::vector<int> right;
    for (const tinyxml2::XMLElement* wheel = root->FirstChildElement("mg")->FirstChildElement("wheel"); wheel;
         wheel = wheel->NextSiblingElement("wheel")) {
        int digit = 0;
        ASSERT_EQ(wheel->QueryIntAttribute("right_position", &digit), tinyxml2::XML_SUCCESS);
        EXPECT_TRUE(CodeLock::ValidDigit(digit)) << digit;
        right.push_back(digit);
        EXPECT_TRUE(nodes.count("Code_Wheel_" + std::to_string(right.size())));
    }
    ASSERT_EQ(right.size(), 3u);

    // The strip is nine digits tall, so the patch continues it exactly.
    const std::string picture = dir.str() + "/" + stripFile.substr(std::string("resources/").size());
    FIBITMAP* strip = FreeImage_Load(FIF_PNG, picture.c_str());
    ASSERT_NE(strip, nullptr) << picture;
    EXPECT_EQ(FreeImage_GetHeight(strip), unsigned(9 * CodeLock::kDigitStep));
    FreeImage_Unload(strip);

    for (int start = 0; start < 9 * 9 * 9; ++start) {
        CodeLock lock;
        for (size_t w = 0, s = size_t(start); w < right.size(); ++w, s /= 9)
            lock.AddWheelAt(stripY, 9 * CodeLock::kDigitStep, right[w], 1 + int(s % 9));
        for (const auto& [wheel, forward] : lock.Solve()) {
            ASSERT_TRUE(lock.Turn(wheel, forward));
            for (int frame = 0; frame < 1000 && lock.AnyMoving(); ++frame)
                lock.Step(0.02, 300.0);
        }
        ASSERT_TRUE(lock.IsOpen()) << "start " << start;
    }
}

// Whether a picture points down: more of it is drawn in its top half (the
// base of a triangle) than in its bottom half (its tip).
bool PointsDown(const std::string& file)
{
    const test::RgbaPicture picture = test::LoadRgba(file);
    int top = 0, bottom = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y)[3] > 0)
                (y < picture.height / 2 ? top : bottom) += 1;
    return top > bottom;
}

TEST(GeneratedCodeWheels, AnArrowPointsTheWayItTurnsTheDigit)
{
    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    tinyxml2::XMLDocument map;
    ASSERT_EQ(map.LoadFile((generated->str() + "/maps/MGCode.xml").c_str()), tinyxml2::XML_SUCCESS);
    int arrows = 0;
    for (const tinyxml2::XMLElement* node = map.RootElement()->FirstChildElement("nodes")->FirstChildElement(); node;
         node = node->NextSiblingElement()) {
        const std::string id = node->Attribute("item_id");
        // "Code_Arrow_T..." above a wheel turns it back (the digit one
        // lower), "Code_Arrow_B..." below it on (one higher); their pressed
        // pictures likewise.
        const std::string::size_type at = id.find("Code_Arrow_");
        if (at == std::string::npos)
            continue;
        ++arrows;
        const bool lowers = id[at + std::string("Code_Arrow_").size()] == 'T';
        const std::string file = generated->str() + "/" + std::string(node->Attribute("file")).substr(10);
        EXPECT_EQ(PointsDown(file), lowers) << id << " (" << file << ")";
    }
    EXPECT_EQ(arrows, 12);
}

} // namespace
