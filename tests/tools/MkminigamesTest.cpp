/*
 * Checks the generator's output as files: the fifteen puzzle's board, the level list and the
 * gallery that joins the puzzles. The first test and the opening of the second read the shared
 * generated folder. The rest of the second runs the tool twice in a folder of its own, because it
 * has to change the level list between the runs. It then follows the ids from one file to the
 * next, from level to completion list to way-back item and from door to level, so a name changed
 * in one place shows up as a broken link.
 */
#include "minigames/MiniGameManager.h"
#include "minigames/TagBoard.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/GeneratedPuzzles.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

TEST(Mkminigames, TheFifteenPuzzleBoardHasSixteenTilesAndOneEmptyCell)
{
    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    const test::PuzzleFolder& dir = *generated;

    tinyxml2::XMLDocument map;
    ASSERT_EQ(map.LoadFile((dir.str() + "/maps/MGTag.xml").c_str()), tinyxml2::XML_SUCCESS);
    TagBoard board;
    for (const tinyxml2::XMLElement* node = map.RootElement()->FirstChildElement("nodes")->FirstChildElement("node");
         node; node = node->NextSiblingElement("node")) {
        const std::string name = node->Attribute("item_id");
        // Other nodes of the map are passed over; from here on a name that does not parse as a
        // tile is an error.
        if (name.find("Move_Block") == std::string::npos)
            continue;
        int col = -1, row = -1;
        ASSERT_TRUE(TagBoard::ParseTileName(name, col, row)) << name;
        // The hole is a tile too, written with show set to 0, which is why sixteen are counted and
        // not fifteen.
        board.AddTile(col, row, node->IntAttribute("show", 1) == 0);
        const std::string file = node->Attribute("file");
        EXPECT_TRUE(std::filesystem::exists(dir.str() + "/" + file.substr(std::string("resources/").size()))) << file;
    }
    EXPECT_EQ(board.Count(), 16);
    EXPECT_TRUE(board.HasOneHole());
    EXPECT_TRUE(std::filesystem::exists(dir.str() + "/cfg/minigames.xml"));
}

} // namespace

namespace {

// Binary mode keeps the bytes as written, so that two runs can be compared exactly. A file that
// cannot be opened gives an empty string, which the searches in the test then report.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the built tool through the shell with its output thrown away, so only success or failure
// comes back. The exit code has a meaning only after a normal exit, hence WIFEXITED first.
bool RunTool(const std::string& folder)
{
    const std::string command = std::string(TV_BINARY_DIR) + "/tools/mkminigames " + folder + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The level list's puzzle part is replaced, not added again, and the
// levels around it stay; the gallery has a door and a tick task per
// registered puzzle, and a door of a built puzzle leads to its level.
// The shared run wrote a list of its own (its part put before the list's
// end); here the tool writes its part into a list that holds a level of
// the game's own, then once more into what it wrote with a stale level
// inside the part, which must give the same list again, the stale level
// gone.
TEST(Mkminigames, TheLevelListsPuzzlePartIsRewrittenInPlaceAndTheGalleryHasEveryDoor)
{
    const test::PuzzleFolder* generated = test::GeneratedPuzzles();
    ASSERT_NE(generated, nullptr) << "tools/mkminigames failed";
    const std::string written = ReadAll(generated->str() + "/quitem/LevelList.xml");
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LevelList>\n";
    const std::string partBegin = "  <!-- Puzzle levels (written by tools/mkminigames from here on) -->\n";
    // A search from the end limited to position 0 is a test for "starts with": the part has to
    // follow the opening tag directly, as the list began empty.
    ASSERT_EQ(written.rfind(head + partBegin, 0), 0u) << written.substr(0, 200);
    // The search starts one character past the first marker's beginning, so it can find only a
    // second one.
    ASSERT_EQ(written.find(partBegin, head.size() + 1), std::string::npos) << "the part is written twice";

    test::TempDir dir;
    std::filesystem::create_directories(dir.str() + "/quitem");
    {
        // The inner block closes the stream, so the text is on disk before the tool reads it.
        std::ofstream list(dir.str() + "/quitem/LevelList.xml");
        list << "<?xml version=\"1.0\"?>\n<LevelList>\n  <Level id=\"first\"/>\n</LevelList>\n";
    }
    ASSERT_TRUE(RunTool(dir.str()));
    const std::string once = ReadAll(dir.str() + "/quitem/LevelList.xml");
    ASSERT_NE(once.find(partBegin), std::string::npos) << once.substr(0, 200);
    // The game's own level has to stay ahead of the marker, outside the part that is replaced.
    ASSERT_LT(once.find("\"first\""), once.find(partBegin)) << once.substr(0, 200);
    std::string stale = once;
    // Put straight after the marker, the stale level lies inside the part the tool owns.
    stale.insert(once.find(partBegin) + partBegin.size(), "  <Level id=\"MGStale\"/>\n");
    // The temporary stream closes at the end of this statement, before the tool starts.
    std::ofstream(dir.str() + "/quitem/LevelList.xml", std::ios::binary | std::ios::trunc) << stale;
    ASSERT_TRUE(RunTool(dir.str()));
    const std::string twice = ReadAll(dir.str() + "/quitem/LevelList.xml");
    // Byte equality covers three things at once: the stale level is gone, the part is not doubled
    // and the level before it is unchanged.
    EXPECT_EQ(once, twice);

    tinyxml2::XMLDocument list;
    ASSERT_EQ(list.Parse(twice.c_str()), tinyxml2::XML_SUCCESS);
    // The pointers belong to the parsed list, which therefore has to stay alive to the end of the
    // test.
    std::map<std::string, const tinyxml2::XMLElement*> levels;
    for (const tinyxml2::XMLElement* level = list.RootElement()->FirstChildElement("Level"); level;
         level = level->NextSiblingElement("Level"))
        levels[level->Attribute("id")] = level;
    EXPECT_EQ(levels.count("first"), 1u);
    ASSERT_EQ(levels.count("PuzzleGallery"), 1u);
    ASSERT_EQ(levels.count("MGTag"), 1u);

    int ticks = 0;
    for (const tinyxml2::XMLElement* tasks = levels["PuzzleGallery"]->FirstChildElement("Tasks"); tasks;
         tasks = tasks->NextSiblingElement("Tasks"))
        ticks += std::string(tasks->Attribute("ID")).rfind("tick_", 0) == 0;
    EXPECT_EQ(ticks, int(MiniGameTable().size()));

    // The fifteen puzzle's completion ticks its door and, once its picture
    // has been in view a while, leads back to the gallery, or to the valley
    // when the chest led to it.
    std::string completion;
    for (const tinyxml2::XMLElement* tasks = levels["MGTag"]->FirstChildElement("Tasks"); tasks;
         tasks = tasks->NextSiblingElement("Tasks")) {
        // The level's lists are flattened into one text, "id|execWith;" for a list and
        // "taskID:text;" for each task after it. A single search can then check that entries
        // follow one another directly. Absent attributes become empty, as in "toHome|;".
        completion += std::string(tasks->Attribute("ID")) + "|" + (tasks->Attribute("execWith") ? tasks->Attribute("execWith") : "") + ";";
        for (const tinyxml2::XMLElement* task = tasks->FirstChildElement("task"); task; task = task->NextSiblingElement("task"))
            completion += std::string(task->Attribute("taskID")) + ":" + (task->Attribute("text") ? task->Attribute("text") : "") + ";";
    }
    // Ticking the door has to come right before the delayed way back; another task between the two
    // would break the match.
    EXPECT_NE(completion.find("tasksSwitch:tick_MGTag;runItemTasks:MGTag;"), std::string::npos) << completion;
    EXPECT_NE(completion.find("toGallery|;loadLevel:PuzzleGallery;"), std::string::npos) << completion;
    EXPECT_NE(completion.find("toHome|;loadLevel:scene1;"), std::string::npos) << completion;

    tinyxml2::XMLDocument items;
    ASSERT_EQ(items.LoadFile((dir.str() + "/quitem/PuzzleGallery_item.xml").c_str()), tinyxml2::XML_SUCCESS);
    // Every completion leads back: at once, or later through the gallery's
    // way-back item, whose list of that puzzle's name runs the way back.
    const tinyxml2::XMLElement* wayBack = items.RootElement()->FirstChildElement("PuzzleWayBack");
    ASSERT_TRUE(wayBack);
    for (const auto& [id, level] : levels) {
        if (id.rfind("MG", 0) != 0)
            continue;
        const tinyxml2::XMLElement* complete = level->FirstChildElement("Tasks");
        while (complete && std::string(complete->Attribute("ID")) != id + "_Complete")
            complete = complete->NextSiblingElement("Tasks");
        ASSERT_TRUE(complete) << id;
        // Starts as the completion list itself and is swapped for the way-back item's list when a
        // task hands over to it, so the check below reads both forms alike.
        const tinyxml2::XMLElement* tasks = complete;
        for (const tinyxml2::XMLElement* task = complete->FirstChildElement("task"); task;
             task = task->NextSiblingElement("task"))
            if (task->Attribute("taskID", "runItemTasks")) {
                // With a second argument, Attribute returns null unless the value is equal, so it
                // serves as a comparison here.
                EXPECT_TRUE(task->Attribute("destID", "PuzzleWayBack") && task->Attribute("text", id.c_str())) << id;
                EXPECT_GE(task->IntAttribute("val"), 1000) << id;
                tasks = wayBack->FirstChildElement("MouseClick")->FirstChildElement("Tasks");
                while (tasks && std::string(tasks->Attribute("ID")) != id)
                    tasks = tasks->NextSiblingElement("Tasks");
            }
        // Null when the way-back item has no list with this puzzle's id.
        ASSERT_TRUE(tasks) << id << " has no way back";
        std::string ways;
        for (const tinyxml2::XMLElement* task = tasks->FirstChildElement("task"); task; task = task->NextSiblingElement("task"))
            if (task->Attribute("taskID", "runLevelTasks") && task->Attribute("destID", id.c_str()))
                ways += std::string(task->Attribute("text")) + ";";
        // The gallery has to be the first way tried; further ways may follow it.
        EXPECT_EQ(ways.rfind("toGallery;", 0), 0u) << id << ": " << ways;
    }
    std::string tagWayBack;
    for (const tinyxml2::XMLElement* tasks = wayBack->FirstChildElement("MouseClick")->FirstChildElement("Tasks"); tasks;
         tasks = tasks->NextSiblingElement("Tasks"))
        if (tasks->Attribute("ID", "MGTag"))
            for (const tinyxml2::XMLElement* task = tasks->FirstChildElement("task"); task; task = task->NextSiblingElement("task"))
                tagWayBack += std::string(task->Attribute("taskID")) + ":" + task->Attribute("text") + ";";
    // An exact match, so the order and number of the ways are fixed for this puzzle.
    EXPECT_EQ(tagWayBack, "runLevelTasks:toGallery;runLevelTasks:toHome;");
    tinyxml2::XMLDocument map;
    ASSERT_EQ(map.LoadFile((dir.str() + "/maps/PuzzleGallery.xml").c_str()), tinyxml2::XML_SUCCESS);
    // The demo's inventory bar, raised: its panel at the bottom of the
    // screen from its layout entry's x.
    int barLeft = 0, barRight = 0, barTop = 768;
    {
        const std::string demo = std::string(TV_SOURCE_DIR) + "/resources";
        tinyxml2::XMLDocument layout, bar;
        ASSERT_EQ(layout.LoadFile((demo + "/maps/GUI/Inventory.xml").c_str()), tinyxml2::XML_SUCCESS);
        ASSERT_EQ(bar.LoadFile((demo + "/maps/GUI/InventoryBar.xml").c_str()), tinyxml2::XML_SUCCESS);
        const tinyxml2::XMLElement* entry = layout.RootElement()->FirstChildElement("inventory")->FirstChildElement("widget");
        while (entry && std::string(entry->Attribute("id")) != "Inventory")
            entry = entry->NextSiblingElement("widget");
        ASSERT_TRUE(entry && entry->Attribute("anchor", "bottom"));
        // The bar's first node is taken as its panel, and the picture's size gives the bar's
        // extent.
        const std::string panel = bar.RootElement()->FirstChildElement("nodes")->FirstChildElement("node")->Attribute("file");
        FIBITMAP* picture = FreeImage_Load(FIF_PNG, (demo + "/" + panel.substr(10)).c_str());
        ASSERT_NE(picture, nullptr) << panel;
        barLeft = entry->IntAttribute("x");
        barRight = barLeft + int(FreeImage_GetWidth(picture));
        // The bar stands on the bottom edge, so a panel 100 pixels high would have its top at y
        // 668.
        barTop = 768 - int(FreeImage_GetHeight(picture));
        FreeImage_Unload(picture);
    }
    std::set<std::string> nodes;
    for (const tinyxml2::XMLElement* node = map.RootElement()->FirstChildElement("nodes")->FirstChildElement(); node;
         node = node->NextSiblingElement()) {
        const std::string id = node->Attribute("item_id");
        nodes.insert(id);
        // A door's label stays readable with the bar up.
        if (id.rfind("t_Label_", 0) == 0) {
            const int x = node->IntAttribute("x"), y = node->IntAttribute("y");
            const int halfW = node->IntAttribute("width") / 2, halfH = node->IntAttribute("height") / 2;
            // The node's place is the label's centre. The label is clear when it ends above the
            // bar or lies wholly to its left or right; touching the edge is allowed.
            EXPECT_TRUE(y + halfH <= barTop || x + halfW <= barLeft || x - halfW >= barRight) << id;
        }
    }
    for (const MiniGameEntry& entry : MiniGameTable()) {
        const std::string door = std::string("Door_") + entry.name;
        const tinyxml2::XMLElement* item = items.RootElement()->FirstChildElement(door.c_str());
        // Each registered puzzle needs a door, even one that has no level yet.
        ASSERT_TRUE(item) << door;
        EXPECT_TRUE(nodes.count(door) && nodes.count(std::string("t_Tick_") + entry.name)) << door;
        const std::string state = item->FirstChildElement("MouseClick")->Attribute("IsClick");
        // The state has to agree with the level list: "play" if the puzzle has a level there,
        // "shut" if not, so no door opens onto a missing level.
        EXPECT_EQ(state, levels.count(entry.name) ? "play" : "shut") << door;
    }
}

} // namespace
