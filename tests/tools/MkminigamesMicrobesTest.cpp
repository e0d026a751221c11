// The microscope tools/mkminigames writes: every microbe that changes a
// glass's counter is shown beside that glass, so that a counter going
// down, or back up after a spiky one was caught, says why.
#include "tests/tools/GeneratedPuzzles.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <map>
#include <string>

namespace {

// Each kind is matched to its decoration by picture file, since the decorations carry no glass
// number: the counting microbe and the one drawn beside the glass must use the same image. The
// glass itself is then settled by distance alone.
TEST(GeneratedMicrobes, EveryKindThatCountsIsShownBesideItsGlass)
{
    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    tinyxml2::XMLDocument map;
    ASSERT_EQ(map.LoadFile((generated->str() + "/maps/MGCatch.xml").c_str()), tinyxml2::XML_SUCCESS);
    struct Shown {
        std::string file;
        double x, y;
    };
    std::map<std::string, Shown> nodes;
    // A multimap, because two glasses may show the same picture and each copy has to be tried.
    std::multimap<std::string, Shown> decorations;
    for (const tinyxml2::XMLElement* node = map.RootElement()->FirstChildElement("nodes")->FirstChildElement(); node;
         node = node->NextSiblingElement()) {
        const Shown shown { node->Attribute("file"), node->DoubleAttribute("x"), node->DoubleAttribute("y") };
        const std::string id = node->Attribute("item_id");
        nodes[id] = shown;
        // A decoration with show set to false is left out, as the player could not see it; a
        // missing attribute counts as shown.
        if (id.rfind("t_", 0) == 0 && node->BoolAttribute("show", true))
            decorations.emplace(shown.file, shown);
    }
    auto distance = [](const Shown& a, const Shown& b) { return std::hypot(a.x - b.x, a.y - b.y); };
    int kinds = 0;
    for (int glass = 1; nodes.count("MGM_Glass_" + std::to_string(glass)); ++glass)
        for (const char* kind : { "MGM_Microb_", "MGM_Microb_Anti_" }) {
            // The first microbe of a kind stands for the whole kind, and a glass without that kind
            // is skipped.
            const std::string first = kind + std::to_string(glass) + "_1";
            if (!nodes.count(first))
                continue;
            ++kinds;
            bool beside = false;
            const auto [from, to] = decorations.equal_range(nodes[first].file);
            for (auto it = from; it != to; ++it) {
                // Nearer to its own glass than to any other.
                bool nearest = true;
                // The glass is also compared with itself, which holds because of the "or equal"; a
                // tie with another glass passes too.
                for (int other = 1; nodes.count("MGM_Glass_" + std::to_string(other)); ++other)
                    nearest = nearest
                        && distance(it->second, nodes["MGM_Glass_" + std::to_string(glass)])
                            <= distance(it->second, nodes["MGM_Glass_" + std::to_string(other)]);
                beside = beside || nearest;
            }
            EXPECT_TRUE(beside) << first << " is not shown beside glass " << glass;
        }
    // Guards against an empty pass: missing nodes would skip the checks above without failing any.
    EXPECT_EQ(kinds, 4);
}

} // namespace
