// Quest logic reaches the screen only through the installed port: what it
// tells it, in which order, and that without a port it runs all the same.
#include "tests/quest/QuestFixture.h"

#include "quest/GamePort.h"
#include "quest/QUTask.h"

namespace {

// Writes down every call as one line.
class RecordingPort final : public GamePort {
public:
    void Say(const std::string& textId, const std::string& sound, const std::string& voice, int kind) override
    {
        Note("say " + textId + "|" + sound + "|" + voice + "|" + std::to_string(kind));
    }
    void ShowMessageBox(const std::wstring& text, bool exitOnConfirm) override
    {
        Note("box " + Platform::Utf8FromWide(text) + (exitOnConfirm ? " exit" : ""));
    }
    void QueueMessage(const std::string& messageId) override { Note("message " + messageId); }
    void BlockInput(bool blocked) override { Note(blocked ? "block" : "unblock"); }
    void PointerIsTheSystems(bool) override { Note("pointer"); }
    void ItemInHandReleased() override { Note("hand released"); }
    bool PointerCentre(int& x, int& y) override
    {
        x = y = 0;
        return false;
    }
    void InventoryChanged(bool itemAdded) override { Note(itemAdded ? "inventory added" : "inventory changed"); }
    void InventoryHeldOpen(bool held) override { Note(held ? "inventory held" : "inventory let go"); }
    void HintButtonPosition(int&, int&) override {}
    void FlightStarted(const std::string& name) override { Note("flight " + name); }
    void FlightEnded(const std::string& name) override { Note("flight ended " + name); }
    void ItemTakesOff(const std::string&) override {}
    void ItemLanded(const std::string&) override {}
    bool ItemPlace(const std::string&, int&, int&, int&, int&) override { return false; }
    void ItemDestination(const std::string&, int&, int&) override {}
    bool FlightsPending() override { return false; }
    void FlightsCleared() override { Note("flights cleared"); }
    int ItemFlightLayer() override { return 13; }
    int HintFlightLayer() override { return 13; }
    void HintWanted() override { Note("hint"); }
    Node* HintNode(const std::string&) override { return nullptr; }
    HintFlightNodes HintFlight() override { return {}; }
    void HintButtonSkips(bool skip) override { Note(skip ? "hint skips" : "hint hints"); }
    bool HintButtonArmed() override { return false; }
    void ReleaseHintButton() override {}
    bool TaskListHasHint() override { return false; }
    void ClearTaskList() override { Note("task list cleared"); }
    void SaveTaskList(tinyxml2::XMLElement&) override {}
    void LoadTaskList(const tinyxml2::XMLElement&) override {}
    void PlayerChanged() override {}
    void GameLoading() override { Note("loading"); }
    void GameModeChanged(int mode) override { Note("mode " + std::to_string(mode)); }
    void LevelLeaving() override { Note("level leaving"); }
    bool ShowFoundItems(const std::vector<InventoryEntry>&) override { return false; }
    void ReloadWindows() override {}
    bool TutorialWindowsPresent() override { return false; }
    void ShowTutorialPages(std::shared_ptr<const std::vector<TutorialPage>>) override {}
    void AskTutorial(const std::string&) override {}
    bool TutorialQuestionShown() override { return false; }
    void StartAdditiveOverlay(Node*) override {}
    ENG_Entity2d* PlayCursor() override { return nullptr; }
    MiniGameSkipDialog* SkipDialog() override { return nullptr; }

    void Note(const std::string& line) { calls.push_back(line); }
    std::vector<std::string> calls;
};

class GamePortTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        GamePort::Install(&port);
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

    RecordingPort port;
    QUItemManager* quest = nullptr;
};

TEST_F(GamePortTest, TasksReachTheScreenThroughThePortAlone)
{
    struct Case {
        QUTask task;
        std::string call;
    };
    const std::vector<Case> cases = {
        { Effect("blockMouse", "", 1), "block" },
        { Effect("blockMouse", "", 0), "unblock" },
        { Effect("inventoryRise", "", 1), "inventory held" },
        { Effect("hintActivate"), "hint" },
        { Effect("flightEnded"), "flight ended Flight1" },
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

    // Without a port the same tasks run and nothing is shown.
    GamePort::Install(nullptr);
    port.calls.clear();
    for (const Case& c : cases)
        quest->RunEffectTask(c.task, false);
    quest->ClickItem("Door");
    EXPECT_TRUE(port.calls.empty());
    EXPECT_TRUE(Logged("Game: Click item: Door"));
}

TEST_F(GamePortTest, ALevelChangeTellsTheScreenInItsOrder)
{
    ASSERT_TRUE(quest->LoadGameState("", "", "currentPlayer", true));
    port.calls.clear();
    ASSERT_TRUE(quest->LoadGameState("", "attic", "currentPlayer", false));
    // The flights go before the pointer of the level left.
    auto at = [&](const std::string& call) {
        return std::find(port.calls.begin(), port.calls.end(), call) - port.calls.begin();
    };
    const auto end = std::ptrdiff_t(port.calls.size());
    ASSERT_LT(at("flights cleared"), end);
    ASSERT_LT(at("level leaving"), end);
    EXPECT_LT(at("flights cleared"), at("level leaving"));
}

} // namespace
