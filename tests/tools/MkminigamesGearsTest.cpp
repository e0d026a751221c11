// The gear puzzles tools/mkminigames writes can be solved: each board is
// read back from the written map the way its puzzle reads it, mixed or
// played with the puzzle's own rules, and a search finds the way through.
#include "minigames/CogwheelBoard.h"
#include "minigames/CoverBoard.h"

#include "app/Random.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/GeneratedPuzzles.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

class GearLayouts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir = test::GeneratedPuzzles(); }
    void SetUp() override { ASSERT_NE(dir, nullptr) << "tools/mkminigames failed"; }

    // The map's "mg" rows, and its node ids (each picture written).
    std::vector<std::string> Rows(const std::string& map, std::set<std::string>& ids)
    {
        tinyxml2::XMLDocument document;
        EXPECT_EQ(document.LoadFile((dir->str() + "/maps/" + map).c_str()), tinyxml2::XML_SUCCESS) << map;
        std::vector<std::string> rows;
        const tinyxml2::XMLElement* root = document.RootElement();
        if (!root)
            return rows;
        for (const tinyxml2::XMLElement* node = root->FirstChildElement("nodes")->FirstChildElement(); node;
             node = node->NextSiblingElement()) {
            ids.insert(node->Attribute("item_id"));
            const std::string file = node->Attribute("file") ? node->Attribute("file") : "";
            if (file.rfind("resources/images/minigames/", 0) == 0)
                EXPECT_TRUE(std::filesystem::exists(dir->str() + "/" + file.substr(10))) << file;
        }
        const tinyxml2::XMLElement* mg = root->FirstChildElement("mg");
        for (const tinyxml2::XMLElement* row = mg ? mg->FirstChildElement("row") : nullptr; row;
             row = row->NextSiblingElement("row"))
            if (const char* elements = row->Attribute("elements"))
                rows.emplace_back(elements);
        return rows;
    }

    static const test::PuzzleFolder* dir;
};

const test::PuzzleFolder* GearLayouts::dir = nullptr;

// The fewest clicks from the board to a solved one (breadth first); -1
// when none.
int CogwheelClicksToSolve(const CogwheelBoard& start)
{
    std::deque<std::pair<CogwheelBoard, int>> open { { start, 0 } };
    std::set<std::string> seen { start.Key() };
    while (!open.empty()) {
        auto [board, depth] = open.front();
        open.pop_front();
        if (board.Solved())
            return depth;
        for (int cell = 0; cell < board.CellCount(); ++cell) {
            CogwheelBoard next = board;
            if (next.Slide(cell) >= 0 && seen.insert(next.Key()).second)
                open.emplace_back(next, depth + 1);
        }
    }
    return -1;
}

TEST_F(GearLayouts, TheCogwheelPlateIsSolvedAsWrittenAndEveryMixCanBeSolvedAgain)
{
    std::set<std::string> ids;
    const std::vector<std::string> rows = Rows("MGCogwheel.xml", ids);
    for (const char* name : { "t_CW_Cog_Start", "t_CW_Cog_End", "t_CW_Cog", "t_CW_Cog_Shadow", "CW_Cell",
             "CW_Cell_Static", "CW_Cell_Hole" })
        EXPECT_TRUE(ids.count(name)) << name;
    // The puzzle's mix with the settings' bands (one row, one column): no
    // cell's draws come up empty ("cell don't swap!"), no pass is taken
    // back for a board clicks cannot solve, none falls back to slides.
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        CogwheelBoard board;
        Random random(seed);
        ASSERT_EQ(board.Read(rows, random), CogwheelBoard::ReadResult::Ok);
        EXPECT_TRUE(board.HasTargets() && board.Solved());
        const CogwheelBoard::MixResult mixed = board.Mix(random);
        EXPECT_FALSE(mixed.stuck || mixed.stillSolved) << "seed " << seed;
        EXPECT_EQ(mixed.unswapped, 0) << "seed " << seed;
        EXPECT_EQ(mixed.unsolvable, 0) << "seed " << seed;
        EXPECT_FALSE(mixed.bySlides) << "seed " << seed;
        EXPECT_FALSE(board.Solved());
        if (seed <= 3)
            EXPECT_GT(CogwheelClicksToSolve(board), 0) << "seed " << seed;
    }
}

TEST_F(GearLayouts, TheGearFloorCanBeCoveredByTheClicksADepthFirstSearchFinds)
{
    std::set<std::string> ids;
    const std::vector<std::string> rows = Rows("MGFullboard.xml", ids);
    for (const char* name : { "MGF_Cell", "t_MGF_Gear", "t_MGF_Chain", "t_MGF_Block", "MGF_Reset", "MGF_Reset_Pressed" })
        EXPECT_TRUE(ids.count(name)) << name;
    CoverBoard board;
    CoverBoard::ReadNotes notes;
    ASSERT_EQ(board.Read(rows, &notes), CoverBoard::kSize);
    EXPECT_EQ(notes.extraRows + notes.shortRows, 0);
    EXPECT_FALSE(board.Solved());
    const auto clicks = board.Solve();
    ASSERT_TRUE(clicks.has_value());
    ASSERT_TRUE(board.Start(clicks->front().first, clicks->front().second));
    for (size_t i = 1; i < clicks->size(); ++i)
        ASSERT_TRUE(board.MoveToward((*clicks)[i].first, (*clicks)[i].second).has_value());
    EXPECT_TRUE(board.Solved());
}

} // namespace
