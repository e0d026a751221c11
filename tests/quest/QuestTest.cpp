// Quest logic as far as the board needs it: the level list, the level item
// files with their task lists, clicks on items and the level change.
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUTask.h"

#include "app/VarDB.h"
#include "scene/GameBoard.h"
#include "tests/support/TestSupport.h"
#include "tests/quest/QuestFixture.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/WindowPort.h"
#include "game/GameObjects.h"
#include "tests/game/FlowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The quest fixture: the configuration published, the texts, the timers and
// quest logic's ports by the owner's steps; the board where a test takes it.
class QuestTest : public questtest::QuestFixture {
};

// The four entries cover a path given outright, a path built from a folder and the level's id, a
// file that is missing, and an id used twice.
TEST_F(QuestTest, TheLevelListNamesEachLevelsFiles)
{
    Write("maps/a.xml", "<map/>");
    Write("items/a_item.xml", "<ItemList/>");
    Write("levels/b.xml", "<map/>");
    Write("levels/b_item.xml", "<ItemList/>");
    // For level a, itemFolder gives items/ plus a_item.xml. For level b, levelFolder alone gives
    // both levels/b.xml and levels/b_item.xml.
    QUItemManager* quest = LoadGame(
        "<Level id=\"a\" nodeMapFile=\"resources/maps/a.xml\" itemFolder=\"resources/items/\" GameModeT=\"frog\""
        "       levelBackID=\"b\">"
        "  <Tasks ID=\"enterLevel\"><t taskID=\"loadLevel\" text=\"b\"/></Tasks>"
        "</Level>"
        "<Level id=\"b\" levelFolder=\"resources/levels/\" GameMode=\"4\" GameType=\"extra\"/>"
        "<Level id=\"c\" nodeMapFile=\"resources/maps/missing.xml\" GameModeT=\"something\"/>"
        "<Level id=\"a\" nodeMapFile=\"resources/maps/other.xml\"/>");
    QULevelManager* levels = QULevelManager::Instance();
    EXPECT_EQ(levels->firstLevelId, "a");
    // Four entries make three levels: the second a is dropped with a warning, and the first keeps
    // its data, which is why the map below is maps/a.xml and not other.xml.
    ASSERT_EQ(levels->levels.size(), 3u);

    // "resources/" is the game's folder, which is not the working folder.
    const QULevel& a = levels->GetLevel("a");
    EXPECT_EQ(a.mapFile, folder + "maps/a.xml");
    EXPECT_EQ(a.itemFile, folder + "items/a_item.xml");
    EXPECT_EQ(a.countersFile, "") << "items/a_count.xml does not exist";
    // The mode can be a word or a number: frog becomes 2, while level b's GameMode="4" is taken as
    // it is.
    EXPECT_EQ(a.gameMode, 2);
    EXPECT_EQ(a.levelBackID, "b");
    EXPECT_EQ(levels->GetLevelTasks("a", "enterLevel").size(), 1u);
    EXPECT_TRUE(levels->GetLevelTasks("a", "none").empty());

    const QULevel& b = levels->GetLevel("b");
    EXPECT_EQ(b.mapFile, folder + "levels/b.xml");
    EXPECT_EQ(b.itemFile, folder + "levels/b_item.xml");
    EXPECT_EQ(b.countersFile, folder + "levels/b_item.xml") << "items and counters share the file by default";
    EXPECT_EQ(b.gameMode, 4);
    EXPECT_EQ(levels->GetLevelGameType("b"), 1);

    // A path whose file is missing is stored as an empty string, so a non-empty mapFile here means
    // the file was found.
    EXPECT_EQ(levels->GetLevel("c").mapFile, "");
    // A mode word that is not known gives 0, as distinct from -1 for a level that does not exist.
    // GetLevel still returns a usable level for an unknown id, with its map path empty.
    EXPECT_EQ(levels->GetLevelGameMode("c"), 0);
    EXPECT_EQ(levels->GetLevelGameMode("nowhere"), -1);
    EXPECT_EQ(levels->GetLevel("nowhere").mapFile, "");
    std::vector<std::string> warnings = Warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Duplication LevelIDa"), warnings.end());
    EXPECT_TRUE(quest->items.empty());
}

// Repeated names follow opposite rules: a repeated over state replaces the earlier one, but a
// repeated click list or item is refused with a warning and the first stays.
TEST_F(QuestTest, ItemFilesGiveMouseOverStatesAndClickTasks)
{
    Write("quitem/one.xml",
        "<ItemList>"
        "<Door>"
        "  <MouseOver IsOver=\"exit\"><OverState ID=\"exit\" text=\"first\"/><OverState ID=\"exit\" text=\"door\""
        "       sound=\"creak\"/></MouseOver>"
        "  <MouseClick IsClick=\"open\">"
        "    <Tasks ID=\"open\"><a taskID=\"showText\" nodeID=\"Sign\" destID=\"ignored\" textID=\"hello\" x=\"7\"/>"
        "      <cTask counterID=\"c\" taskID=\"add\" val=\"5\" text=\"not read\"/></Tasks>"
        "    <Tasks ID=\"open\"><a taskID=\"other\"/></Tasks>"
        "    <Tasks ID=\"shut\"><a taskID=\"move\" x=\"3\" y=\"4\" time=\"250\" sourceID=\"Key\"/></Tasks>"
        "  </MouseClick>"
        "</Door>"
        "<Bare/>"
        "</ItemList>");
    // This Door has no states or tasks. The checks below still find those of one.xml, so the item
    // loaded first is not overwritten.
    Write("quitem/two.xml", "<ItemList><Door/></ItemList>");
    // The list is never closed, so the file cannot be parsed. That costs only level three its
    // items; the other levels' items are still there.
    std::string bad = Write("quitem/bad.xml", "<ItemList>");
    QUItemManager* quest = LoadGame("<Level id=\"one\" itemFile=\"resources/quitem/one.xml\"/>"
                                    "<Level id=\"two\" itemFile=\"resources/quitem/two.xml\"/>"
                                    "<Level id=\"three\" itemFile=\"resources/quitem/bad.xml\"/>");

    ASSERT_EQ(quest->items.size(), 2u);
    EXPECT_EQ(quest->GetItemOverState("Door"), "exit");
    EXPECT_EQ(quest->GetItemOverText("Door"), "door") << "the later state of a name is kept";
    EXPECT_EQ(quest->GetItemOverSound("Door"), "creak");
    EXPECT_EQ(quest->GetItemOverVoice("Door"), "none");
    EXPECT_TRUE(quest->GetItem("Door")->SetOverState("none")) << "a state \"none\" is always there";
    // Bare has no MouseOver and so no states at all. It reports "none" as its state, yet setting
    // "none" fails, unlike for Door, so the reported name does not prove that the state exists.
    EXPECT_EQ(quest->GetItemOverState("Bare"), "none");
    EXPECT_FALSE(quest->GetItem("Bare")->SetOverState("none"));
    EXPECT_EQ(quest->GetItemOverText("Nobody"), "");

    // An empty name asks for the list of the current click state, here open from IsClick. It holds
    // two tasks, from the first open list; the repeated one with taskID other is not added.
    const TaskList& open = quest->GetItem("Door")->GetClickTasks("");
    ASSERT_EQ(open.size(), 2u);
    // showText takes its destination from nodeID and its text from textID, so the destID attribute
    // is passed over. The x="7" is dropped too, leaving val at 0.
    EXPECT_EQ(open[0].destID, "Sign") << "the command parameters name the attribute";
    EXPECT_EQ(open[0].text, "hello");
    EXPECT_EQ(open[0].val, 0) << "no built-in aliases for a command with parameters";
    EXPECT_EQ(open[0].ownerID, "Door");
    // A cTask is told apart by kind 0. Its text attribute is not read, and with no destination
    // given destID falls back to "any".
    EXPECT_EQ(open[1].kind, 0);
    EXPECT_EQ(open[1].val, 5);
    EXPECT_EQ(open[1].text, "");
    EXPECT_EQ(open[1].destID, "any");
    const TaskList& shut = quest->GetItem("Door")->GetClickTasks("shut");
    ASSERT_EQ(shut.size(), 1u);
    // For move the attributes do have built-in places: x goes to val, y to val1, and time to text,
    // where 250 is kept as a string.
    EXPECT_EQ(shut[0].val, 3);
    EXPECT_EQ(shut[0].val1, 4);
    EXPECT_EQ(shut[0].text, "250");
    EXPECT_EQ(shut[0].sourceID, "Key");
    EXPECT_TRUE(quest->GetItem("Door")->GetClickTasks("none").empty());

    std::vector<std::string> warnings = Warnings();
    // The texts are compared whole, including their runs of spaces, but other warnings may stand
    // between them.
    for (const std::string& expected : { std::string("duplication QItem Task!!!            : open"),
             std::string("Duplication ItemID: Door,  levelID: two"), "levelID: three Error during loading : " + bad })
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), expected), warnings.end()) << expected;
}

// A click is followed from the item's current task list to the request it leaves on the board,
// then the rule for the item in hand is tried directly on RunEffectTask.
TEST_F(QuestTest, ClicksRunTheTasksOfTheItemsClickState)
{
    Write("quitem/items.xml",
        "<ItemList>"
        "<Door><MouseOver IsOver=\"exit\"><OverState ID=\"exit\"/></MouseOver><MouseClick IsClick=\"open\">"
        "  <Tasks ID=\"open\"><t taskID=\"loadLevel\" text=\"next\"/></Tasks></MouseClick></Door>"
        "<Odd><MouseOver IsOver=\"watch\"><OverState ID=\"watch\"/></MouseOver><MouseClick IsClick=\"c\">"
        "  <Tasks ID=\"c\"><t taskID=\"noSuchEffect\"/></Tasks></MouseClick></Odd>"
        "</ItemList>");
    QUItemManager* quest = LoadGame("<Level id=\"here\" itemFile=\"resources/quitem/items.xml\"/><Level id=\"next\"/>");
    GameBoard* board = &objects.MakeGameBoard();
    flowtest::InstalledFlow flow(*board);
    board->immediateLoad = false;

    // Door's click state is open, whose loadLevel task hands the level to the board. The task
    // gives no load mode, and the request comes out as "currentPlayer".
    quest->ClickItem("Door");
    EXPECT_EQ(board->requestLevelId, "next");
    EXPECT_EQ(board->requestLoadMode, "currentPlayer");
    EXPECT_FALSE(board->requestFlag);

    // A hidden item ignores clicks; unknown items too.
    board->requestLevelId.clear();
    quest->SetNodeVisible("Door", false);
    quest->ClickItem("Door");
    quest->ClickItem("Nobody");
    // The id was emptied before these two clicks, so finding it still empty shows that neither
    // made a new request.
    EXPECT_EQ(board->requestLevelId, "");

    // An effect nobody knows ends in a warning that names it, and the game goes on.
    quest->ClickItem("Odd");
    std::vector<std::string> warnings = Warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "bad qTaskID          :noSuchEffect"), warnings.end());
    std::vector<std::string> log = test::ReadLines(dir.str() + "/sysdebug.log");
    // The four lines are Door twice, Nobody and Odd: a click is logged even when the item is
    // hidden or unknown and nothing runs.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                  [](const std::string& l) { return l.find("Game: Click item: ") != std::string::npos; }),
        4);

    // The item in hand decides which tasks may run.
    struct Case {
        const char* source;
        const char* inHand;
        bool runs;
    };
    // Despite its name, "any" wants an empty hand. "anyitem" wants something in it, an item's id
    // wants exactly that item, and "anyitemorclear" accepts both.
    const Case cases[] = {
        { "any", "", true }, { "any", "Key", false }, { "anyitem", "Key", true }, { "anyitem", "", false },
        { "Key", "Key", true }, { "Key", "Rope", false }, { "anyitemorclear", "", true },
        { "anyitemorclear", "Rope", true },
    };
    for (const Case& c : cases) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = "next";
        task.sourceID = c.source;
        quest->activeItem = c.inHand;
        // The second argument turns the check of the hand on, and the result tells whether the
        // task ran. Source Key with Rope in hand gives false here and true in the unchecked call
        // below.
        EXPECT_EQ(quest->RunEffectTask(task, true), c.runs) << c.source << " with " << c.inHand;
        EXPECT_TRUE(quest->RunEffectTask(task, false)) << "unchecked";
    }
    quest->activeItem.clear();
}

TEST_F(QuestTest, LoadingTheGameEntersTheRequestedOrTheFirstLevel)
{
    // The values ending in Hog apply to levels of mode hog. They are set before any level is
    // entered and must show only in the second one.
    VarDB::Instance()->SetInt("PenaltyEnableHog", 1);
    VarDB::Instance()->SetInt("GUIVisibleHog", 0);
    // x1 is no known effect on purpose: the warning about it is the trace that the quitLevel list
    // was run.
    QUItemManager* quest = LoadGame("<Level id=\"first\"><Tasks ID=\"quitLevel\"><t taskID=\"x1\"/></Tasks></Level>"
                                    "<Level id=\"second\" GameModeT=\"hog\"/>");
    GameBoard* board = &objects.MakeGameBoard();
    flowtest::InstalledFlow flow(*board);

    // An empty load mode is refused even though the list has levels. With a mode given, an empty
    // level id means the list's first level.
    EXPECT_FALSE(quest->LoadGameState("", "", "", true)) << "no mode";
    EXPECT_TRUE(quest->LoadGameState("", "", "currentPlayer", true));
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "first");
    EXPECT_EQ(quest->gameMode, 0);
    EXPECT_EQ(quest->guiVisible, 1);
    // The first level has no hog mode, so PenaltyEnable is 0 in spite of PenaltyEnableHog being 1.
    // Entering the second level copies the 1 over.
    EXPECT_EQ(VarDB::Instance()->GetInt("PenaltyEnable", -1), 0);
    EXPECT_TRUE(board->fadeOutPending) << "the board was told";
    // Entering a level does not run its enterLevel tasks at once but leaves their name waiting
    // here. The name is queued even though this level has no such list.
    EXPECT_EQ(QULevelManager::Instance()->deferredTasks, std::vector<std::string>({ "enterLevel" }));

    EXPECT_TRUE(quest->LoadGameState("", "second", "currentPlayer", false));
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "second");
    EXPECT_EQ(quest->gameMode, 1);
    EXPECT_EQ(quest->guiVisible, 0);
    EXPECT_EQ(VarDB::Instance()->GetInt("PenaltyEnable", -1), 1);
    // Leaving the first level ran its "quitLevel" task.
    std::vector<std::string> warnings = Warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "bad qTaskID          :x1"), warnings.end());
}

// A hint's flight ends by a task of its counter, which leaving the level
// deletes; a game block ends by the routine that set it, which leaving the
// level stops. Neither may outlive the level: the found-items popup waits
// for the flying set to empty, and a blocked mouse reaches no scene.
TEST_F(QuestTest, ALevelChangeEmptiesTheFlyingSetAndLiftsTheGameBlock)
{
    // Neither level has tasks, so what is cleared below is cleared by the level change itself and
    // not by a quitLevel list.
    QUItemManager* quest = LoadGame("<Level id=\"first\"/><Level id=\"second\"/>");
    BaseGUI gui;
    // The port keeps a pointer to this local object, so it is set back to null at the end, before
    // gui goes out of scope.
    WindowPort::Instance()->gui = &gui;
    ASSERT_TRUE(quest->LoadGameState("", "", "currentPlayer", true));
    // The flight and the block are set by hand, as if both were still under way when the level is
    // left. No counter task or routine exists here that could end them.
    FlyingItems::Names().insert("KeyHintFly");
    gui.mouseBlocked = true;
    gui.cursorKind = 15;

    EXPECT_TRUE(quest->LoadGameState("", "second", "currentPlayer", false));
    EXPECT_TRUE(FlyingItems::Names().empty());
    EXPECT_FALSE(gui.mouseBlocked);
    // The pointer goes back with the block: kind 15 was set along with it, and -1 is what the
    // level change leaves.
    EXPECT_EQ(gui.cursorKind, -1);
    WindowPort::Instance()->gui = nullptr;
    // The set is reached through a static call and does not belong to this test, so it is emptied
    // here in case the check above failed and a name would stay for later tests.
    FlyingItems::Names().clear();
}

} // namespace
