#include "minigames/TagBoard.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

TEST(Mkminigames, TheFifteenPuzzleBoardHasSixteenTilesAndOneEmptyCell)
{
    test::TempDir dir;
    const std::string command = std::string(TV_BINARY_DIR) + "/tools/mkminigames " + dir.str() + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    tinyxml2::XMLDocument map;
    ASSERT_EQ(map.LoadFile((dir.str() + "/maps/MGTag.xml").c_str()), tinyxml2::XML_SUCCESS);
    TagBoard board;
    for (const tinyxml2::XMLElement* node = map.RootElement()->FirstChildElement("nodes")->FirstChildElement("node");
         node; node = node->NextSiblingElement("node")) {
        const std::string name = node->Attribute("item_id");
        if (name.find("Move_Block") == std::string::npos)
            continue;
        int col = -1, row = -1;
        ASSERT_TRUE(TagBoard::ParseTileName(name, col, row)) << name;
        board.AddTile(col, row, node->IntAttribute("show", 1) == 0);
        const std::string file = node->Attribute("file");
        EXPECT_TRUE(std::filesystem::exists(dir.str() + "/" + file.substr(std::string("resources/").size()))) << file;
    }
    EXPECT_EQ(board.Count(), 16);
    EXPECT_TRUE(board.HasOneHole());
    EXPECT_TRUE(std::filesystem::exists(dir.str() + "/cfg/minigames.xml"));
}

} // namespace
