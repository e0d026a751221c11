// Quest logic reaches the screen only through the installed port and the
// moments it publishes: what it asks and tells, in which order, and that
// without a port or a subscriber it runs all the same.
#include "tests/quest/QuestFixture.h"

#include "game/GamePorts.h"
#include "quest/GameMoments.h"
#include "quest/GamePort.h"
#include "quest/QUTask.h"

namespace {

using questtest::RecordingPort;

class GamePortTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        // The port and the moments in place of the windows.
        UnsubscribeGameMoments();
        RecordingPort::InstallAll(&port);
        hearing = GameMoments::Subscribe([this](const GameMoment& moment) { port.Hear(moment); });
        Write("quitem/items.xml",
            "<ItemList><Door><MouseOver><OverState ID='none'/></MouseOver><MouseClick IsClick='shut'><Tasks ID='shut'>"
            "<t taskID='debugMessage' text='knock' sourceID='Key'/></Tasks></MouseClick></Door></ItemList>");
        quest = LoadGame("<Level id='hall' itemFile='resources/quitem/items.xml'/><Level id='attic'/>");
        QULevelManager::Instance()->SetActiveLevel("hall");
    }
    static QUTask Effect(const std::string& name, const std::string& text = "", int val = 0)
    {
        QUTask task;
        task.kind = 1;
        task.sourceID = "any";
        task.autoFinish = 1;
        task.taskID = name;
        task.destID = "Flight1";
        task.text = text;
        task.val = val;
        return task;
    }

    void TearDown() override
    {
        RecordingPort::InstallAll(nullptr);
        GameMoments::Unsubscribe(hearing);
        QuestFixture::TearDown();
    }

    RecordingPort port;
    int hearing = 0;
    QUItemManager* quest = nullptr;
};

TEST_F(GamePortTest, TasksReachTheScreenThroughThePortAndTheMoments)
{
    struct Case {
        QUTask task;
        std::string call;
    };
    const std::vector<Case> cases = {
        { Effect("blockMouse", "", 1), "input blocked" },
        { Effect("blockMouse", "", 0), "input free" },
        { Effect("inventoryRise", "", 1), "inventory held" },
        { Effect("hintActivate"), "hint wanted" },
        { Effect("flightEnded"), "hint landed Flight1" },
        { Effect("showAnySay"), "say Any|show_any_say|tmpPhrase|3" },
        { Effect("showMessage", "Hello", 1), "box Hello exit" },
    };
    for (const Case& c : cases) {
        port.calls.clear();
        quest->RunEffectTask(c.task, false);
        EXPECT_EQ(port.calls, std::vector<std::string> { c.call }) << c.task.taskID;
    }

    // A click none of whose tasks took effect gets a line said.
    port.calls.clear();
    quest->ClickItem("Door");
    EXPECT_EQ(port.calls, std::vector<std::string> { "say Any|item_found|tmpPhrase|3" });

    // Without a port or a subscriber the same tasks run and nothing is shown.
    RecordingPort::InstallAll(nullptr);
    GameMoments::Unsubscribe(hearing);
    port.calls.clear();
    for (const Case& c : cases)
        quest->RunEffectTask(c.task, false);
    quest->ClickItem("Door");
    EXPECT_TRUE(port.calls.empty());
    EXPECT_TRUE(Logged("Game: Click item: Door"));
}

TEST_F(GamePortTest, ALevelChangeReachesASubscriberInItsOrder)
{
    ASSERT_TRUE(quest->LoadGameState("", "", "currentPlayer", true));
    port.calls.clear();
    ASSERT_TRUE(quest->LoadGameState("", "attic", "currentPlayer", false));
    // The flights go before the pointer of the level left; the new level's
    // mode comes once it is read.
    EXPECT_EQ(port.calls, (std::vector<std::string> { "flights cleared", "level leaving", "mode 0" }));
}

} // namespace
