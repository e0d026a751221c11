// The item manager: loading every level's items, counters and
// hidden-object groups into one hub, and its per-frame step.
#include "tests/quest/QuestFixture.h"

#include "app/DebugObjects.h"
#include "widgets/BaseGUI.h"
#include "widgets/WindowPort.h"

namespace {

// Keeps each ShowSay call as one string with the fields joined by '|', so a test can compare a
// whole speech line, and the number of calls, in a single check.
struct SayGUI : BaseGUI {
    void ShowSay(const std::string& textId, const std::string& sound, const std::string& voice, int table) override
    {
        said.push_back(textId + "|" + sound + "|" + voice + "|" + std::to_string(table));
    }
    std::vector<std::string> said;
};

class ItemManagerTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        objects.MakeTimers().ResumeAll();
        // The group "cups" is declared with inventory 0 while its Mug has 1, so the two levels of
        // the file disagree on purpose. "empty" and "x" list no items at all.
        Write("quitem/a_item.xml",
            "<ItemList>"
            "<HOGroups><HOItemGroups ItemGroupsID='1'>"
            "  <HOItemGroup groupNameID='cups' inventory='0'><HOItem itemID='Cup' inventory='0'/>"
            "    <HOItem itemID='Mug' inventory='1'/></HOItemGroup>"
            "  <HOItemGroup groupNameID='empty' inventory='0'/></HOItemGroups>"
            "  <HOItemGroups ItemGroupsID='2'><HOItemGroup groupNameID='x' inventory='1'/></HOItemGroups></HOGroups>"
            "<Cup><MouseOver><OverState ID='none'/></MouseOver><MouseClick IsClick='c'><Tasks ID='Hint'>"
            "  <t taskID='debugMessage' text='cup hint'/></Tasks></MouseClick></Cup>"
            "</ItemList>");
        // Tally starts at 8 and its "task" list adds 2, which lands exactly on the maximum of 10.
        // The "win" range of 0 to 20 covers both values, so the range alone would not keep that
        // list from running.
        Write("quitem/a_count.xml",
            "<Counters>"
            "<Tally CounterID='Tally' Val='8' minVal='0' maxVal='10' Active='1'>"
            "  <Tasks ID='task'><cTask counterID='Tally' taskID='add' val='2'/></Tasks>"
            "  <Tasks ID='win' min='0' max='20'><t taskID='debugMessage' text='tally current'/></Tasks>"
            "  <Tasks ID='taskDoneMax'><t taskID='debugMessage' text='tally done'/></Tasks></Tally>"
            "<Idle CounterID='Idle'/>"
            "</Counters>");
        // Idle repeats a name from level a to provoke the duplicate warning, while Other exists
        // only here and so shows that the second level's file was read too.
        Write("quitem/b_count.xml", "<Counters><Idle/><Other/></Counters>");
        quest = LoadGame("<Level id='a' itemFile='resources/quitem/a_item.xml' "
                         "itemCountersFile='resources/quitem/a_count.xml'>"
                         "  <Tasks ID='allFindExit'><t taskID='debugMessage' text='all found'/></Tasks></Level>"
                         "<Level id='b' itemCountersFile='resources/quitem/b_count.xml'/>");
        QULevelManager::Instance()->SetActiveLevel("a");
        WindowPort::Instance()->gui = &gui;
        quest->countersEnabled = true;
    }
    void TearDown() override
    {
        // The port is reached through a singleton, but gui is a member of this test object; the
        // pointer has to go before gui is destroyed.
        WindowPort::Instance()->gui = nullptr;
        QuestFixture::TearDown();
    }
    // Counts matching log lines, not occurrences: a line that holds the text twice still adds one.
    int Count(const std::string& part)
    {
        int n = 0;
        for (const std::string& line : LogLines())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    QUItemManager* quest = nullptr;
    SayGUI gui;
};

TEST_F(ItemManagerTest, EveryLevelsFilesGoIntoOneHub)
{
    EXPECT_NE(quest->FindItem("Cup"), nullptr);
    ASSERT_NE(quest->FindCounter("Tally"), nullptr);
    EXPECT_NE(quest->FindCounter("Other"), nullptr);
    EXPECT_EQ(quest->FindCounter("Idle")->levelID, "a") << "the first counter of a name stays";
    EXPECT_TRUE(Warned("Duplication CounterID: Idle,  levelID: b"));

    const auto& sets = quest->hoGroups["a"];
    ASSERT_EQ(sets.size(), 2u);
    const HOItemGroup& cups = sets.at("1").at("cups");
    EXPECT_EQ(cups.count, 2);
    EXPECT_TRUE(cups.inventory) << "one of its items goes to the inventory";
    // A group without items gets a count of 1, not 0.
    EXPECT_EQ(sets.at("1").at("empty").count, 1);
    // Level a has three groups in two sets, yet two are counted here. Completing "cups" below
    // brings the number down to 1.
    EXPECT_EQ(quest->CountUnfoundHOGroups(), 2);
    // The result tells the cases apart: 1 for the first find of Cup, 0 for finding it again, 2 for
    // Mug, which completes the group of two. The order of these calls matters.
    EXPECT_EQ(quest->MarkHOItemFound("Cup", ""), 1);
    EXPECT_EQ(quest->MarkHOItemFound("Cup", ""), 0);
    EXPECT_EQ(quest->MarkHOItemFound("Mug", ""), 2);
    EXPECT_EQ(quest->CountUnfoundHOGroups(), 1);

    // The debug overlay finds counters by name.
    CounterDebugObject trace("Tally");
    trace.GetText();
    // No Update has run in this test, so Tally still shows its starting value of 8.
    EXPECT_NE(trace.GetText().find("8"), std::string::npos) << trace.GetText();

    // Looking an item up through GetItem marks its level active.
    QULevelManager::Instance()->SetLevelIsActive("a", false);
    // FindItem has to be tried before GetItem, because GetItem sets the flag and would hide a
    // change made by FindItem.
    quest->FindItem("Cup");
    EXPECT_FALSE(QULevelManager::Instance()->FindLevel("a")->levelIsActive);
    quest->GetItem("Cup");
    EXPECT_TRUE(QULevelManager::Instance()->FindLevel("a")->levelIsActive);
}

TEST_F(ItemManagerTest, TheFrameStepRunsCountersQueuesAndTheLevelsEnd)
{
    // Val 8 + 2 reaches the maximum in the same frame: "task", then
    // "taskDoneMax", never a window.
    quest->Update();
    EXPECT_EQ(Count("tally done"), 1);
    EXPECT_EQ(Count("tally current"), 0);
    // Reaching the maximum switches the counter off, which is why the second Update leaves the
    // count of "tally done" at 1.
    EXPECT_FALSE(quest->FindCounter("Tally")->Active);
    quest->Update();
    EXPECT_EQ(Count("tally done"), 1);

    // A speech line waiting for the next frame, with the game texts.
    quest->pendingSayText = "line";
    quest->pendingSaySound = "snd";
    quest->pendingSayVoice = "vc";
    quest->Update();
    EXPECT_EQ(gui.said, std::vector<std::string>({ "line|snd|vc|1" }));
    // The pending text is emptied once shown; otherwise the next Update would say the line again.
    EXPECT_TRUE(quest->pendingSayText.empty());

    // A hint target without a node runs nothing; counters queued for
    // deletion go.
    quest->pendingHintTarget = "Cup";
    // "Nobody" names no counter: an unknown name is passed over and still leaves the queue.
    quest->countersToDelete = { "Other", "Nobody" };
    quest->Update();
    EXPECT_TRUE(quest->pendingHintTarget.empty());
    EXPECT_EQ(quest->FindCounter("Other"), nullptr);
    EXPECT_TRUE(quest->countersToDelete.empty());

    // A completed level runs "allFindExit" once per activation.
    QULevelManager::Instance()->FindLevel("a")->completed = true;
    // The test leaves the completed flag set between the two steps, so a count of 1 shows that the
    // second step does not run the list again.
    quest->Update();
    quest->Update();
    EXPECT_EQ(Count("all found"), 1);
}

} // namespace
