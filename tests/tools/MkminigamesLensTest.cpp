// The lens picture tools/mkminigames writes: every z of the map stays at
// 33 or below (the carried piece and its shadow use 36 and 34), the
// sixteen pieces each have their fixed image, and the scatter places of the
// settings it writes keep the pieces apart from each other, from the frame
// and from the hint and guide buttons in the bottom-left corner, inside the
// minigame frame's rim and off the frame's info line.
#include "minigames/LensPicture.h"

#include "tests/support/TestSupport.h"
#include "tests/tools/GeneratedPuzzles.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>

namespace {

TEST(MkminigamesLens, ZValuesStayBelowTheCarriedPieceAndTheScatterKeepsPiecesApart)
{
    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    const test::PuzzleFolder& dir = *generated;
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile((dir.str() + "/maps/MGLens.xml").c_str()), tinyxml2::XML_SUCCESS);
    std::set<std::string> ids;
    int frameX = 0, frameY = 0;
    for (const tinyxml2::XMLElement* node = document.RootElement()->FirstChildElement("nodes")->FirstChildElement();
         node; node = node->NextSiblingElement()) {
        const std::string id = node->Attribute("item_id");
        ids.insert(id);
        EXPECT_LE(node->IntAttribute("z"), lens::kTopMapZ) << id;
        if (id == "t_LensFrame") {
            frameX = node->IntAttribute("x");
            frameY = node->IntAttribute("y");
        }
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(ids.count("Lens_" + std::to_string(i))) << i;
        EXPECT_TRUE(ids.count("t_Lens_" + std::to_string(i))) << i;
    }
    EXPECT_TRUE(ids.count("t_Sh") && ids.count("t_Puzzle_Complete"));
    tinyxml2::XMLDocument settings;
    ASSERT_EQ(settings.LoadFile((dir.str() + "/cfg/minigames.xml").c_str()), tinyxml2::XML_SUCCESS);
    std::map<std::string, int> vars;
    for (const tinyxml2::XMLElement* var = settings.RootElement()->FirstChildElement("InitVars")->FirstChildElement("var");
         var; var = var->NextSiblingElement("var"))
        vars[var->Attribute("varID")] = var->IntAttribute("varVal");
    ASSERT_TRUE(vars.count("dXzone") && vars.count("dYzone"));
    // Pieces of 96 pixels around the places; the frame 424 wide; the hint
    // window's two buttons (maps/GUI/Inventory.xml, Hint.xml) cover x 20 to
    // 168 from y 684 down.
    tinyxml2::XMLDocument info;
    ASSERT_EQ(info.LoadFile((dir.str() + "/maps/GUI/MGinfo/MGLens.xml").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* line = info.RootElement()->FirstChildElement("nodes")->FirstChildElement("textnode");
    ASSERT_NE(line, nullptr);
    const int lineX = line->IntAttribute("x"), lineY = line->IntAttribute("y");
    const int lineW = line->IntAttribute("width"), lineH = line->IntAttribute("height");
    const auto places = lens::ScatterPlaces(vars["dXzone"], vars["dYzone"]);
    for (size_t a = 0; a < places.size(); ++a) {
        EXPECT_TRUE(std::abs(places[a].x - lineX) >= 48 + lineW / 2 || std::abs(places[a].y - lineY) >= 48 + lineH / 2)
            << a;
        EXPECT_TRUE(std::abs(places[a].x - frameX) >= 48 + 212 || std::abs(places[a].y - frameY) >= 48 + 212) << a;
        EXPECT_TRUE(places[a].x - 48 >= 168 || places[a].y + 48 <= 684) << a;
        // Inside the minigame frame's rim, 12 pixels round the screen, and
        // clear of it: a piece two pixels off the gold reads as touching it.
        const int rim = 12 + 6;
        EXPECT_TRUE(places[a].x - 48 >= rim && places[a].x + 48 <= 1024 - rim && places[a].y - 48 >= rim
            && places[a].y + 48 <= 768 - rim)
            << a;
        for (size_t b = a + 1; b < places.size(); ++b)
            EXPECT_TRUE(std::abs(places[a].x - places[b].x) >= 96 || std::abs(places[a].y - places[b].y) >= 96)
                << a << " " << b;
    }
}

} // namespace
