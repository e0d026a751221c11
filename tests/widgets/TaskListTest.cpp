// The task list: insert positions, one "TaskAdd" / "TaskDel" per update,
// the list box and the no-task text, the collapse button, and the saved
// game's part, which loads without "TaskAdd".
#include "tests/widgets/HintAndTasksSupport.h"

#include "engine/gui/GUIListBox.h"

#include <tinyxml2.h>

namespace {

using Ids = std::vector<std::string>;

// Adds nothing to the shared fixture. The tests reach the lists two ways: through the window's
// AddTask and RemoveTask, and directly through quest->playerTasks, which holds the ids behind the
// window.
struct TaskListTest : widgettest::HintAndTasksTest {};

TEST_F(TaskListTest, InsertPositionsCountFromOne)
{
    struct Case {
        std::string id;
        int position;
        bool added;
        Ids after;
    };
    // Position 1 is the front. Zero, a negative number or one past the end appends, so "t4" at 9
    // goes last. "t5" at 4 goes before the fourth entry, "t4", and becomes the fourth itself. An
    // id already listed is refused and stays where it was, as "t1" does at the end.
    const Case cases[] = {
        { "t1", 0, true, { "t1" } },
        { "t2", 0, true, { "t1", "t2" } },
        { "t3", 1, true, { "t3", "t1", "t2" } },
        { "t4", 9, true, { "t3", "t1", "t2", "t4" } },
        { "t5", 4, true, { "t3", "t1", "t2", "t5", "t4" } },
        { "t6", -3, true, { "t3", "t1", "t2", "t5", "t4", "t6" } },
        { "t1", 1, false, { "t3", "t1", "t2", "t5", "t4", "t6" } },
    };
    // One list runs through all rows, so each row's outcome builds on the one before it. Moving or
    // removing a row changes what the later ones must expect.
    Ids list;
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerTasks::AddToList(list, c.id, c.position), c.added) << c.id;
        EXPECT_EQ(list, c.after) << c.id;
    }
}

TEST_F(TaskListTest, OneTaskAddAndOneTaskDelPerUpdate)
{
    WidgetTasks* tasks = BuildTasks();
    tasks->AddTask("a", 0, false);
    tasks->AddTask("b", 0, false);
    tasks->AddTask("h", 0, true);
    Frame(*tasks, 20);
    EXPECT_EQ(Events(), "TaskAdd");
    Frame(*tasks, 20);
    EXPECT_EQ(Events(), "");
    tasks->AddTask("a", 1, false);
    tasks->AddTask("h2", 1, true);
    Frame(*tasks, 20);
    EXPECT_EQ(Events(), "") << "a duplicate and a hint are no new task";
    // "h2" was added at position 1 and so stands before "h". Hints keep their own list, with the
    // same counting from one.
    EXPECT_EQ(quest->playerTasks.hintIds, (Ids { "h2", "h" }));

    tasks->RemoveTask("a", false);
    tasks->RemoveTask("b", false);
    // An unknown id among real removals does no harm: the two tasks that go still make a single
    // "TaskDel".
    tasks->RemoveTask("missing", false);
    tasks->RemoveTask("h", true);
    Frame(*tasks, 20);
    EXPECT_EQ(Events(), "TaskDel");
    EXPECT_TRUE(quest->playerTasks.taskIds.empty());
    EXPECT_EQ(tasks->GetFirstHint(), "h2");
    tasks->RemoveTask("h2", true);
    // The second removal finds nothing. Removing hints raises no "TaskDel", and with no hint left
    // GetFirstHint gives an empty string.
    tasks->RemoveTask("h2", true);
    Frame(*tasks, 20);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(tasks->GetFirstHint(), "");
}

TEST_F(TaskListTest, TheListShowsTheTaskTextsAndTheNoTaskTextWhenEmpty)
{
    Owned<UTFTextMap> table;
    UTFTextMap* texts = &table.Make();
    // Neither file has a text for "unwritten", the id used below for a task that cannot be shown.
    dir.Write("text.xml", "<texts><text id=\"find_key\" t=\"Find the key\"/><text id=\"open_door\" t=\"Open the door\"/></texts>");
    dir.Write("textui.xml", "<texts><text id=\"NoTaskText\" t=\"Nothing to do\"/></texts>");
    ASSERT_TRUE(texts->Load(dir.str() + "/text.xml", UTFTextMap::Game));
    ASSERT_TRUE(texts->Load(dir.str() + "/textui.xml", UTFTextMap::UI));
    WidgetTasks* tasks = BuildTasks();
    ASSERT_NE(tasks->listBox, nullptr);
    ASSERT_NE(tasks->noTaskText, nullptr);
    EXPECT_EQ(GUIManager::Instance()->Find("TasksList_ListBox", tasks->layer), tasks->listBox);
    EXPECT_EQ(GUIManager::Instance()->Find("NoTaskText", tasks->layer), tasks->noTaskText);
    EXPECT_FALSE(tasks->listBox->show);
    EXPECT_TRUE(tasks->noTaskText->show);
    EXPECT_EQ(tasks->noTaskText->GetText(), L"Nothing to do");

    tasks->AddTask("find_key", 0, false);
    tasks->AddTask("unwritten", 0, false);
    tasks->AddTask("open_door", 0, false);
    // Rows and ids do not share an index: "open_door" is the third id but the second row. The
    // assert stops the test before it reads a row that is not there.
    ASSERT_EQ(tasks->listBox->GetItemCount(), 2) << "an id without text adds no line";
    EXPECT_EQ(tasks->listBox->GetItem(0)->text, L"Find the key");
    EXPECT_EQ(tasks->listBox->GetItem(1)->text, L"Open the door");
    EXPECT_TRUE(tasks->listBox->show);
    EXPECT_FALSE(tasks->noTaskText->show) << "nothing to do, beside two tasks";
    EXPECT_EQ(quest->playerTasks.taskIds.size(), 3u) << "and stays listed";
    EXPECT_GE(log.Count("Empty task: unwritten"), 1);
    // Showing the window again must keep the choice between list box and no-task text, not turn on
    // both.
    tasks->HideNow();
    tasks->ShowNow();
    EXPECT_TRUE(tasks->listBox->show);
    EXPECT_FALSE(tasks->noTaskText->show);
    // The last task done while the window is up: the no-task text again.
    for (const char* id : { "find_key", "unwritten", "open_door" })
        tasks->RemoveTask(id, false);
    EXPECT_FALSE(tasks->listBox->show);
    EXPECT_TRUE(tasks->noTaskText->show);

    // Released with the window.
    windows.clear();
    // The layer is written out because tasks cannot be read once its window is gone. It has to
    // match the layer the window was built on, or the search would find nothing in any case.
    EXPECT_EQ(GUIManager::Instance()->Find("TasksList_ListBox", 36), nullptr);
}

TEST_F(TaskListTest, TheTaskButtonCollapsesAndExpands)
{
    WidgetTasks* tasks = BuildTasks();
    KTGUI::GUIElement* button = nullptr;
    for (KTGUI::GUIElement* element : tasks->elements)
        if (element->name == "ButtonTask")
            button = element;
    ASSERT_NE(button, nullptr);
    // The click goes straight to the handler, without mouse input or a frame, so the state has to
    // flip within the call.
    tasks->OnControlClick(button, 0, 0, 1);
    EXPECT_TRUE(tasks->collapsed);
    tasks->OnControlClick(button, 0, 0, 1);
    EXPECT_FALSE(tasks->collapsed);
}

TEST_F(TaskListTest, ASavedListLoadsInOrderWithoutTaskAdd)
{
    WidgetTasks* tasks = BuildTasks();
    tasks->AddTask("b", 0, false);
    // Inserted before "b", so the saved order differs from the order of adding.
    tasks->AddTask("a", 1, false);
    tasks->AddTask("h", 0, true);
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* game = document.NewElement("Game");
    document.InsertEndChild(game);
    quest->playerTasks.Save(*game);
    // Without a file the printer writes to memory, and compact mode leaves out whitespace, so the
    // whole text can be compared.
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    EXPECT_EQ(std::string(printer.CStr()),
        "<Game><ListTasksID><TaskID ID=\"a\"/><TaskID ID=\"b\"/></ListTasksID>"
        "<ListHintsID><HintID ID=\"h\"/></ListHintsID></Game>");
    // This frame and the read after it use up the "TaskAdd" of the tasks added above. Otherwise it
    // would show up in the check after loading.
    Frame(*tasks, 20);
    Events();

    // Added after saving, so it is gone afterwards only if Load replaces the lists instead of
    // adding to them.
    tasks->AddTask("stale", 0, true);
    tinyxml2::XMLDocument read;
    ASSERT_EQ(read.Parse(printer.CStr()), tinyxml2::XML_SUCCESS);
    quest->playerTasks.Load(*read.RootElement());
    // Load fills only the quest's lists; the window is told separately that they were read.
    tasks->ListRead();
    EXPECT_EQ(quest->playerTasks.taskIds, (Ids { "a", "b" }));
    EXPECT_EQ(quest->playerTasks.hintIds, (Ids { "h" }));
    Frame(*tasks, 20);
    EXPECT_EQ(Events(), "") << "loading is no news";

    // Missing elements leave both lists empty; duplicates are dropped.
    ASSERT_EQ(read.Parse("<Game><ListTasksID><TaskID ID=\"x\"/><TaskID/><TaskID ID=\"x\"/></ListTasksID></Game>"),
        tinyxml2::XML_SUCCESS);
    quest->playerTasks.Load(*read.RootElement());
    EXPECT_EQ(quest->playerTasks.taskIds, (Ids { "x" }));
    // The "h" from the load before must go, although this document has no hint element at all.
    EXPECT_TRUE(quest->playerTasks.hintIds.empty());
    ASSERT_EQ(read.Parse("<Game/>"), tinyxml2::XML_SUCCESS);
    // Parsing again discards the document's old elements, so the root is fetched anew for each
    // load.
    quest->playerTasks.Load(*read.RootElement());
    EXPECT_TRUE(quest->playerTasks.taskIds.empty());
}

TEST_F(TaskListTest, QuestModeOffersAHintExactlyWhileOneIsListed)
{
    WidgetTasks* tasks = BuildTasks();
    tasks->AddTask("find_key", 0, false);
    EXPECT_FALSE(quest->SetHintMode(true)) << "a task without a hint";
    tasks->AddTask("hint_key", 0, true);
    EXPECT_TRUE(quest->SetHintMode(true));
    EXPECT_TRUE(quest->hintClickArmed);
    // A restart empties both lists, and with no hint listed the mode is refused again.
    quest->RestartGame("restart", L"");
    EXPECT_TRUE(quest->playerTasks.taskIds.empty());
    EXPECT_TRUE(quest->playerTasks.hintIds.empty());
    EXPECT_FALSE(quest->SetHintMode(true));
}

} // namespace
