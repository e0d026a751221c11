// Author mistakes in the quest data: every name a task gives that nobody
// has is reported once the data is loaded, with the file and the task that
// gave it; a level list naming a file that is not there says so.
#include "tests/quest/QuestFixture.h"

namespace {

// The tests here share one small game. SetUp writes the maps and the counters file, ItemFile
// writes the item file around the tasks under test, and Load reads them through a level list.
// ItemFile must run before Load, because that list names a_item.xml and is read at once.
class QuestDataCheck : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        // Stone is both a node here and an item in the item file, while t_Scenery is only a node.
        // The zoomnode leads on to a second map.
        Write("maps/a.xml",
            "<map><nodes><node item_id='Stone'/><node item_id='t_Scenery'/>"
            "<zoomnode item_id='Zone' trigger='Stone' file_map='resources/maps/zone.xml' layer='8'/></nodes></map>");
        // t_InZone is in no other map, so the fade case stays quiet only if this map's names are
        // gathered too.
        Write("maps/zone.xml", "<map><nodes><node item_id='t_InZone'/></nodes></map>");
        // Neither level names this map, yet the itemFound case expects FoundObj to be known.
        Write("maps/servicePart.xml", "<map><nodes><partnode item_id='FoundObj'/></nodes></map>");
        // The first cTask misspells its own counter as Clok and the second has it right, so
        // loading this file adds exactly one warning to whatever a test's own tasks cause.
        Write("quitem/a_count.xml",
            "<Counters><Clock CounterID='Clock'><Tasks ID='task'><cTask counterID='Clok' taskID='add' val='1'/>"
            "<cTask counterID='Clock' taskID='add' val='1'/></Tasks></Clock></Counters>");
    }
    std::string ItemFile(const std::string& tasks)
    {
        // The tasks land in Stone's click list push. The state moved exists both for mouse-over
        // and for clicks, so mvoed and gone are unknown. Key has no node in the maps and is known
        // only as an item.
        return Write("quitem/a_item.xml",
            "<ItemList>"
            "<Key><MouseOver><OverState ID='none'/></MouseOver><MouseClick><Tasks ID='none'/></MouseClick></Key>"
            "<Stone><MouseOver IsOver='use'><OverState ID='use'/><OverState ID='moved'/></MouseOver>"
            "<MouseClick IsClick='push'><Tasks ID='push'>"
            + tasks + "</Tasks><Tasks ID='moved'/></MouseClick></Stone></ItemList>");
    }
    void Load()
    {
        // Only tick carries on='1', and the tasksSwitch cases depend on that: enterLevel is a
        // level task but not a scheduled one. Level b names a map and an item file that are never
        // written.
        LoadGame("<Level id='a' nodeMapFile='resources/maps/a.xml' itemFile='resources/quitem/a_item.xml' "
                 "itemCountersFile='resources/quitem/a_count.xml'>"
                 "  <Tasks ID='enterLevel'/><Tasks ID='tick' on='1'/></Level>"
                 "<Level id='b' nodeMapFile='resources/maps/none.xml' itemFile='resources/quitem/none_item.xml' "
                 "itemFolder='resources/quitem/'/>");
    }
    std::vector<std::string> Unknowns()
    {
        std::vector<std::string> out;
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test. Level b's missing-file warnings begin with "Game: " and drop out.
        for (const std::string& warning : Warnings())
            if (warning.rfind("Unknown ", 0) == 0)
                out.push_back(warning);
        return out;
    }
};

// All cases are loaded together as tasks of one item and compared as one list, so a missing
// warning fails the test and so does an extra one for a correct name.
TEST_F(QuestDataCheck, EveryUnknownNameIsReportedWithTheFileAndTask)
{
    struct Case {
        std::string task;
        std::string warning; // empty: nothing to report
    };
    // An empty destID in tasksSwitch is reported against level a, whose item file holds the task.
    // __CamLayers and partHint1 appear in none of the written files and still must pass.
    const std::vector<Case> cases = {
        { "<task taskID='show' destID='Kye'/>", "Unknown item or node id: Kye" },
        { "<task taskID='show' destID='Key'/>", "" },
        { "<task taskID='hide' destID='t_Scenery'/>", "" },
        { "<task taskID='fade' destID='t_InZone'/>", "" },
        { "<task taskID='itemFound' destID='FoundObj'/>", "" },
        { "<task taskID='move' destID='__CamLayers'/>", "" },
        { "<task taskID='MoveNode' destID='partHint1' text='xy'/>", "" },
        { "<task taskID='setClickState' destID='Stone' text='mvoed'/>", "Unknown click state: mvoed of item Stone" },
        { "<task taskID='setClickState' destID='Stone' text='moved'/>", "" },
        { "<task taskID='setOverState' destID='Stone' text='gone'/>", "Unknown mouse-over state: gone of item Stone" },
        { "<task taskID='runItemTasks' destID='Nobody'/>", "Unknown item id: Nobody" },
        { "<task taskID='loadLevel' text='scene9'/>", "Unknown level id: scene9" },
        { "<task taskID='runLevelTasks' destID='a' text='nope'/>", "Unknown level task: nope of level a" },
        { "<task taskID='runLevelTasks' destID='a' text='enterLevel'/>", "" },
        { "<task taskID='tasksSwitch' destID='' text='enterLevel' val='1'/>",
            "Unknown scheduled level task: enterLevel of level a" },
        { "<task taskID='tasksSwitch' destID='a' text='tick' val='1'/>", "" },
        // Switching off what is not there does nothing.
        { "<task taskID='tasksSwitch' destID='a' text='enterLevel' val='0'/>", "" },
        { "<task taskID='startCounter' text='Clok'/>", "Unknown counter id: Clok" },
        // Without a text the counter is the one counterID names.
        { "<task taskID='stopCounter' counterID='Clok'/>", "Unknown counter id: Clok" },
        { "<task taskID='setLevelBackID' destID='' text='scene9'/>", "Unknown level id: scene9" },
        { "<task taskID='takeItem' destID='Kye'/>", "Unknown item or node id: Kye" },
        // An item taken with its own picture needs no node.
        { "<task taskID='takeItemFile' destID='Book' text='resources/images/book.png'/>", "" },
    };
    std::string tasks;
    for (const Case& c : cases)
        tasks += c.task;
    // The same mistake twice in one item is said once.
    tasks += cases.front().task;
    const std::string itemFile = ItemFile(tasks);
    Load();

    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (!c.warning.empty()) {
            // The searched text is 8 characters long, so effect is where the value begins. In
            // "<task taskID='show'" the match is at 6, effect is 14 and the closing quote is at
            // 18, which gives the 4 letters of show.
            const size_t effect = c.task.find("taskID='") + 8;
            expected.push_back(c.warning + " (asked by " + itemFile + ", item Stone, task "
                + c.task.substr(effect, c.task.find('\'', effect) - effect) + ")");
        }
    // Clok is asked for by startCounter and stopCounter as well. Each asker gets its own warning,
    // as only the same mistake by the same task of the same item is merged.
    expected.push_back("Unknown counter id: Clok (asked by " + folder + "quitem/a_count.xml, counter Clock, task cTask add)");
    std::vector<std::string> unknowns = Unknowns();
    // Sorting both sides keeps the order of the checks out of the result, while duplicates still
    // count.
    std::sort(expected.begin(), expected.end());
    std::sort(unknowns.begin(), unknowns.end());
    EXPECT_EQ(unknowns, expected);
}

TEST_F(QuestDataCheck, ALevelListNamingMissingFilesSaysSo)
{
    ItemFile("");
    Load();
    // The asker of a missing file is the level list itself, at the path LoadGame writes it to.
    const std::string list = folder + "quitem/LevelList.xml";
    EXPECT_TRUE(Warned("Game: level b: its map file " + folder + "maps/none.xml is not found (asked by " + list + ")"));
    EXPECT_TRUE(Warned("Game: level b: its item file " + folder + "quitem/none_item.xml is not found (asked by " + list
        + ")"));
    // A counters file only the folder form made up may be missing.
    EXPECT_FALSE(Logged("b_count.xml"));
    // Only the counters file's own mistake.
    EXPECT_EQ(Unknowns().size(), 1u);
}

// Without a map there is no list of nodes to hold Anything against, so it passes. Click states
// come from the item file and are still checked.
TEST_F(QuestDataCheck, WithoutMapsSceneNodesAreNotChecked)
{
    ItemFile("<task taskID='show' destID='Anything'/><task taskID='setClickState' destID='Stone' text='x'/>");
    // No counters file is named either, so the Clok mistake that SetUp wrote is not expected here.
    LoadGame("<Level id='a' itemFile='resources/quitem/a_item.xml'/>");
    EXPECT_EQ(Unknowns(), (std::vector<std::string> { "Unknown click state: x of item Stone (asked by " + folder
                              + "quitem/a_item.xml, item Stone, task setClickState)" }));
}

} // namespace
