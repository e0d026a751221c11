// The money-changer's scales tools/mkminigames writes: after each weighing
// the scales show what its result line says (level, or the left or right
// pan sunk), the pans hang from the beam's ends and the signed coins
// weighed so far lie on their pans, whether the weighings are played or
// skipped.
#include "minigames/BalanceWeighings.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/GeneratedPuzzles.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <map>
#include <tuple>
#include <string>
#include <vector>

namespace {

struct Place {
    double x = 0, y = 0, angle = 0;
};

// The nodes' places after the tasks of one list: the moves and turns land
// where they head.
void Apply(const tinyxml2::XMLElement* list, std::map<std::string, Place>& nodes)
{
    for (const tinyxml2::XMLElement* task = list->FirstChildElement("task"); task;
         task = task->NextSiblingElement("task")) {
        const std::string id = task->Attribute("taskID");
        const char* dest = task->Attribute("destID");
        if (!dest)
            continue;
        Place& place = nodes[dest];
        if (id == "move" || id == "MoveNode") {
            place.x = task->DoubleAttribute("val");
            place.y = task->DoubleAttribute("val1");
        } else if (id == "rotate" || id == "SetAngleZ_d10") {
            place.angle = task->DoubleAttribute("val") / 10.0;
        }
    }
}

TEST(GeneratedScales, AfterEachWeighingTheScalesShowWhatItsResultSays)
{
    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    tinyxml2::XMLDocument map, items, texts;
    ASSERT_EQ(map.LoadFile((generated->str() + "/maps/MGLogic.xml").c_str()), tinyxml2::XML_SUCCESS);
    ASSERT_EQ(items.LoadFile((generated->str() + "/quitem/MGLogic_item.xml").c_str()), tinyxml2::XML_SUCCESS);
    ASSERT_EQ(texts.LoadFile((std::string(TV_SOURCE_DIR) + "/resources/text/en/text.xml").c_str()),
        tinyxml2::XML_SUCCESS);
    std::map<std::string, std::string> results;
    for (const tinyxml2::XMLElement* text = texts.RootElement()->FirstChildElement("text"); text;
         text = text->NextSiblingElement("text"))
        if (std::string(text->Attribute("id")).rfind("MGLogic_result_", 0) == 0)
            results[text->Attribute("id")] = text->Attribute("t");
    std::map<std::string, Place> start;
    for (const tinyxml2::XMLElement* node = map.RootElement()->FirstChildElement("nodes")->FirstChildElement(); node;
         node = node->NextSiblingElement())
        start[node->Attribute("item_id")] = { node->DoubleAttribute("x"), node->DoubleAttribute("y"), 0.0 };
    for (const char* needed : { "t_Beam", "t_CollisionL", "t_CollisionR", "t_Chains_L", "t_Chains_R" })
        ASSERT_TRUE(start.count(needed)) << needed;
    const tinyxml2::XMLElement* lists
        = items.RootElement()->FirstChildElement("MG_Logic_Tech")->FirstChildElement("MouseClick");
    auto list = [&](const std::string& id) -> const tinyxml2::XMLElement* {
        for (const tinyxml2::XMLElement* l = lists->FirstChildElement("Tasks"); l; l = l->NextSiblingElement("Tasks"))
            if (id == l->Attribute("ID"))
                return l;
        return nullptr;
    };

    const Place pivot = start["t_Beam"];
    const double arm = start["t_CollisionR"].x - pivot.x;
    const double chainsAbove = start["t_CollisionL"].y - start["t_Chains_L"].y;
    // Played weighing by weighing, and skipped from each weighing on.
    for (int skippedFrom = 0; skippedFrom <= BalanceWeighings::kWeighings; ++skippedFrom) {
        std::map<std::string, Place> nodes = start;
        for (int w = 0; w < BalanceWeighings::kWeighings; ++w) {
            const std::string name = std::string(w >= skippedFrom ? "Skip_" : "") + "Stage_" + std::to_string(w + 1);
            SCOPED_TRACE(name);
            const tinyxml2::XMLElement* tasks = list(name);
            ASSERT_NE(tasks, nullptr);
            // A weighing played: the player has put its two coins on the
            // pans where they hang now (the puzzle puts a coin, and its
            // shadow, at the pan's place).
            if (w < skippedFrom)
                for (int side = 0; side < 2; ++side) {
                    const std::string coin = BalanceWeighings::StageCoinName(2 * w + side);
                    const Place pan = nodes[side == 0 ? "t_CollisionL" : "t_CollisionR"];
                    for (const std::string& node : { coin, "t_" + coin })
                        nodes[node] = pan;
                }
            Apply(tasks, nodes);
            const std::string result = results["MGLogic_result_" + std::to_string(w + 1)];
            const Place left = nodes["t_CollisionL"], right = nodes["t_CollisionR"];
            if (result.find("left pan sinks") != std::string::npos)
                EXPECT_GT(left.y, right.y + 20) << result;
            else if (result.find("right pan sinks") != std::string::npos)
                EXPECT_GT(right.y, left.y + 20) << result;
            else
                EXPECT_EQ(left.y, right.y) << result;
            // The pans hang from the beam's ends.
            const double radians = nodes["t_Beam"].angle * 3.14159265 / 180.0;
            for (const auto& [pan, chains, sign] : { std::tuple { "t_CollisionL", "t_Chains_L", -1.0 },
                     std::tuple { "t_CollisionR", "t_Chains_R", 1.0 } }) {
                EXPECT_NEAR(nodes[pan].x, pivot.x + sign * arm * std::cos(radians), 1.0) << pan;
                EXPECT_NEAR(nodes[pan].y, start[pan].y + sign * arm * std::sin(radians), 1.0) << pan;
                EXPECT_EQ(nodes[chains].x, nodes[pan].x) << chains;
                EXPECT_EQ(nodes[pan].y - nodes[chains].y, chainsAbove) << chains;
            }
            // The signed coins weighed so far lie on their pans.
            for (int done = 0; done <= w; ++done)
                for (int side = 0; side < 2; ++side) {
                    const std::string coin = BalanceWeighings::StageCoinName(2 * done + side);
                    const Place pan = nodes[side == 0 ? "t_CollisionL" : "t_CollisionR"];
                    for (const std::string& node : { coin, "t_" + coin }) {
                        EXPECT_EQ(nodes[node].x, pan.x) << node;
                        EXPECT_EQ(nodes[node].y, pan.y) << node;
                    }
                }
        }
    }
}

} // namespace
