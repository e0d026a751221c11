// The scene node commands: timed movements handed to the timed commands
// (time from a task's text, the owner, the key), and the setters of scale,
// transparency, visibility, play state, image and text, through tasks and
// from Lua.
#include "app/TimerManager.h"
#include "quest/DCManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUTask.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "script/LuaManager.h"
#include "script/LuaQuestCommands.h"
#include "tests/script/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// One active level, "a", whose only item is Door, and a map node of the same name. Most effects
// are checked on both, since a command may change the node, the item's record of it, or both.
struct NodeCommandsTest : luatest::LuaFixture {
    void SetUp() override
    {
        LuaFixture::SetUp();
        objects.MakeTimers().ResumeAll();
        timedCommands.Make();
        Write("quitem/a_item.xml", "<ItemList><Door><MouseOver><OverState ID='none'/></MouseOver></Door></ItemList>");
        Write("quitem/LevelList.xml", "<LevelList><Level id='a' itemFile='resources/quitem/a_item.xml'/></LevelList>");
        quest = &objects.MakeQuestLogic();
        quest->Init(folder + "quitem/LevelList.xml");
        QULevelManager::Instance()->SetActiveLevel("a");
        quest->gameMap = &map;
        door = new Node("Door");
        door->SetPosition(10, 20, 3);
        map.AddNode(door);
        Start();
        // Comes after Start, which builds the host's state. The callback fills the table through
        // which RunEffectTask finds a command, and notes each name so a test can count how often
        // it was handed over.
        RegisterQuestCommands(*LuaManager::Instance(), [this](const std::string& name, QUEffectCommand* command) {
            quest->effectCommands[name] = command;
            effectNames.push_back(name);
        });
    }
    void TearDown() override
    {
        // The table holds plain pointers to commands kept by the host, so it is emptied before the
        // host goes.
        quest->effectCommands.clear();
        // The map is a member of this fixture, while the quest logic belongs to objects; the
        // pointer is taken back before either is destroyed.
        quest->gameMap = nullptr;
        scripts.Reset();
        // What the tests made themselves; the owner's close ends the rest.
        timedCommands.Reset();
        LuaFixture::TearDown();
    }
    // Runs an effect on Door the way a task list does. What text and the three values mean depends
    // on the effect: a move reads a time from text and the target from val and val1.
    void Task(const std::string& effect, const std::string& text, int val = 0, int val1 = 0, int val2 = 0)
    {
        QUTask task;
        task.taskID = effect;
        task.destID = "Door";
        task.text = text;
        task.val = val;
        task.val1 = val1;
        task.val2 = val2;
        EXPECT_TRUE(quest->RunEffectTask(task, false)) << effect;
    }
    // Passes ms of game time and then lets the timed commands act on it; the timers have to move
    // first, or the commands would see the old time.
    void Frame(uint32_t ms)
    {
        TimerManager::Instance()->Update(ms);
        DCManager::Instance()->Update();
    }
    QUItem* Item() { return quest->FindItem("Door"); }

    Owned<DCManager> timedCommands;
    QUItemManager* quest = nullptr;
    LMap map;
    Node* door = nullptr;
    std::vector<std::string> effectNames;
};

TEST_F(NodeCommandsTest, TheFourteenCommandsServeTheirEffectNames)
{
    for (const char* id : { "setGraphicNode", "setSurface", "setText", "move", "moveRelative", "rotate",
             "rotateRelative", "fade", "fadeRelative", "scale", "scaleRelative", "setTransparency", "setNodeVisible",
             "setScale" })
        EXPECT_NE(LuaManager::Instance()->FindCommand(id), nullptr) << id;
    // The capitalised and older spellings are names of their own in the effect table. A count of
    // exactly 1 catches a name that is lacking as well as one handed over twice.
    for (const char* name : { "play", "stop", "pause", "setSurface", "setText", "move", "Move", "moveRelative",
             "MoveD", "rotate", "Rotate", "rotateRelative", "RotateD", "fade", "Fade", "fadeRelative", "FadeD",
             "scale", "Scale", "scaleRelative", "ScaleD", "setTransparency", "SetTransparency", "show", "hide",
             "SetScale", "SetScaleXY", "SetScale_d10" })
        EXPECT_EQ(std::count(effectNames.begin(), effectNames.end(), name), 1) << name;
}

TEST_F(NodeCommandsTest, MovementsTakeTheirTimeFromTheTextAndTheLevelAsOwner)
{
    // The digits of "250ms" are read as tens of milliseconds, so the move lasts 2500 ms. Door
    // starts at x 10, and halfway to 110 is 60.
    Task("move", "250ms", 110, 220);
    EXPECT_TRUE(DCManager::Instance()->IsRunning("DoorMove"));
    EXPECT_EQ(Item()->changePosX, 110);
    Frame(1250);
    EXPECT_EQ(door->GetPosX(), 60.0f); // half of 2500 ms
    Frame(1250);
    EXPECT_EQ(door->GetPosX(), 110.0f);
    EXPECT_EQ(door->GetPosY(), 220.0f);
    Frame(0);

    // A text without digits is no time: the move happens at once.
    Task("Move", "fast", 5, 6);
    EXPECT_FALSE(DCManager::Instance()->IsRunning("DoorMove"));
    EXPECT_EQ(door->GetPosX(), 5.0f);

    // From Lua; filed under the current level, finished when it is left.
    ASSERT_TRUE(Run("rotate('Door', 900, 100, 0, true) fade('Door', 0, 100, 0, false)"));
    // The final argument says whether leaving the level finishes the movement: true for the
    // rotation, false for the fade. Angles are given in tenths of a degree, so 900 ends at 90.
    EXPECT_TRUE(DCManager::Instance()->IsRunning("DoorRotate"));
    EXPECT_TRUE(DCManager::Instance()->IsRunning("DoorFade"));
    DCManager::Instance()->FinishByOwner("a");
    EXPECT_EQ(door->GetAngleZ(), 90.0f);
    EXPECT_TRUE(door->visible) << "the fade does not finish on leave";
    // A time of 0 acts at once. 100 percent added to scale 1 gives 2, and y goes from the 6 set by
    // the "fast" move to 8.
    ASSERT_TRUE(Run("scaleRelative('Door', 100, 0, 0, true) moveRelative('Door', 1, 2, 0, 0, true)"));
    EXPECT_EQ(door->GetScaleX(), 2.0f);
    EXPECT_EQ(door->GetPosY(), 8.0f);
}

TEST_F(NodeCommandsTest, SetScaleKeepsAnAxisAt9999AndRecordsTheItem)
{
    struct Case {
        const char* effect;
        int val, val1;
        float x, y;
    };
    // The rows build on each other. The third keeps the x scale 1.5 left by the second, and the
    // last keeps the y scale 0.5 left by the third. SetScale uses one value for both axes, and the
    // _d10 form takes tenths of a percent, so 1500 is 1.5.
    const Case cases[] = {
        { "SetScale", 150, 0, 1.5f, 1.5f },
        { "SetScale_d10", 1500, 0, 1.5f, 1.5f },
        { "SetScaleXY", 9999, 50, 1.5f, 0.5f },
        { "SetScaleXY", 200, 9999, 2.0f, 0.5f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Task(c.effect, "", c.val, c.val1);
        EXPECT_EQ(door->GetScaleX(), c.x);
        EXPECT_EQ(door->GetScaleY(), c.y);
        EXPECT_EQ(Item()->scaleX, int(c.x * 100));
        EXPECT_EQ(Item()->scaleY, int(c.y * 100));
        EXPECT_TRUE(Item()->scaleChanged);
    }
    // With the item's record wiped, the values found afterwards can only come from the node's
    // present scale: 2.0 and 0.5 are written back as 200 and 50, even though both axes are kept.
    Item()->scaleX = Item()->scaleY = 0;
    ASSERT_TRUE(Run("setScale('Door', 9999, 9999, false)"));
    EXPECT_EQ(door->GetScaleX(), 2.0f);
    EXPECT_EQ(Item()->scaleX, 200);
    EXPECT_EQ(Item()->scaleY, 50);
    // True as the last argument means tenths of a percent: 250 becomes 0.25.
    ASSERT_TRUE(Run("setScale('Door', 250, 750, true)"));
    EXPECT_EQ(door->GetScaleX(), 0.25f);
    EXPECT_EQ(door->GetScaleY(), 0.75f);
}

TEST_F(NodeCommandsTest, SettersOfTransparencyVisibilityAndPlayState)
{
    // Values outside 0..255 are held at the ends, on the node and in the
    // item alike (the saved game reads them back the same way).
    for (auto [value, held] : std::vector<std::pair<int, int>> { { 300, 255 }, { -1, 0 }, { 128, 128 } }) {
        SCOPED_TRACE(value);
        // Cleared in each round, so that each value has to ask for the save itself.
        quest->saveRequested = false;
        Task("setTransparency", "", value);
        EXPECT_EQ(door->entity.transparency, held);
        EXPECT_EQ(Item()->transparency, held);
        EXPECT_TRUE(quest->saveRequested);
    }

    Task("hide", "");
    EXPECT_FALSE(door->visible);
    EXPECT_FALSE(Item()->nodeVisible);
    ASSERT_TRUE(Run("setNodeVisible('show', 'Door')"));
    EXPECT_TRUE(door->visible);
    // An unknown word does not stop the chunk, so Run is still true; the refusal shows in the
    // warning and in the node staying visible.
    ASSERT_TRUE(Run("setNodeVisible('blink', 'Door', 0, 0)"));
    EXPECT_EQ(CountWarnings("Lua Command: Wrong commandType parameter: blink - setNodeVisible"), 1);
    EXPECT_TRUE(door->visible);

    // On a node without video, stop hides it and play shows it again.
    Task("stop", "");
    EXPECT_FALSE(door->visible);
    Task("play", "");
    EXPECT_TRUE(door->visible);
    Task("pause", ""); // no video: nothing
    EXPECT_TRUE(door->visible);
}

TEST_F(NodeCommandsTest, ImageAndTextSettersRefuseNodesOfAnotherKind)
{
    Task("setSurface", "images/door_open.png");
    EXPECT_EQ(CountWarnings("Game: setSurface: Door is no image node"), 1);
    // The kind is checked before the item is touched, so a refused image leaves no trace in the
    // item's record.
    EXPECT_TRUE(Item()->changeSurface.empty());
    ASSERT_TRUE(Run("setText('Door', 'T_HELLO', 1, false)"));
    EXPECT_EQ(CountWarnings("Game: setText: Door is no text node"), 1);
    // Names of no node change nothing.
    ASSERT_TRUE(Run("setText('Nobody', 'T', 1, true) setSurface('Nobody', 'x.png') move('Nobody', 1, 1, 0, 0, true)"));
}

} // namespace
