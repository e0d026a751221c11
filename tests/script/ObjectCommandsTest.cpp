// The object and widget commands from Lua: node getters and setters, the
// angle rules, item states and tasks, windows measured and shown, routines
// started for a window, and particles and animations inside windows.
#include "app/TimerManager.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "quest/QUCounter.h"
#include "quest/QUEffectCommand.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/AnimationNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/ParticleNode.h"
#include "script/LuaCall.h"
#include "script/LuaManager.h"
#include "script/QuestScripting.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/support/EngineObjects.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tinyxml2.h>

#include <algorithm>

namespace {

// A level with two nodes, of which Lamp has an entry in the item file and Rock has none, so tests
// can tell what a command does to a node from what it needs an item for. Windows are added by the
// tests that want them.
struct ObjectCommandsTest : luatest::LuaFixture {
    test::UnstartedEngine engine;
    void SetUp() override
    {
        LuaFixture::SetUp();
        objects.MakeTimers().ResumeAll();
        Write("quitem/a_item.xml",
            "<ItemList><Lamp><MouseOver><OverState ID='none'/><OverState ID='shine'/></MouseOver><MouseClick IsClick='look'>"
            "<Tasks ID='look'><t taskID='debugMessage' text='lamp looked at'/></Tasks></MouseClick></Lamp></ItemList>");
        Write("quitem/LevelList.xml", "<LevelList><Level id='a' itemFile='resources/quitem/a_item.xml'/></LevelList>");
        quest = &objects.MakeQuestLogic();
        quest->Init(folder + "quitem/LevelList.xml");
        QULevelManager::Instance()->SetActiveLevel("a");
        quest->gameMap = &map;
        for (const char* name : { "Lamp", "Rock" }) {
            Node* node = new Node(name);
            // The x of 10.5 is there to show that getPos does not round.
            node->SetPosition(10.5f, 20, 3);
            map.AddNode(node);
        }
        Start();
    }
    void TearDown() override
    {
        // The host goes while the nodes and windows that its routines may be moving still exist.
        // The windows follow, before the base TearDown closes the objects that own the window
        // manager.
        scripts.Reset();
        quest->gameMap = nullptr;
        windows.clear();
        engine.End();
        LuaFixture::TearDown();
    }
    // A map-built window at (x, y) of 200 x 100 with an image node "pic"
    // at (10, 10), a particle node "spark" and an animation node "blink".
    WidgetBaseMap& Window(const std::string& name, int x, int y)
    {
        // The window manager is made with the first window and shared by the later ones.
        if (windows.empty())
            objects.MakeWindowManager().SetWindowNumbers(35);
        // Each window is allocated on its own because the window manager gets its address, which
        // must not change when the vector grows.
        windows.push_back(std::make_unique<WidgetBaseMap>());
        WidgetBaseMap& window = *windows.back();
        window.name = name;
        window.x = x;
        window.y = y;
        window.width = 200;
        window.height = 100;
        Node* picture = new Node("pic");
        picture->SetPosition(10, 10, 1);
        window.nodeMap->AddNode(picture);
        tinyxml2::XMLDocument document;
        document.Parse("<partnode item_id='spark' file='resources/fx/none.xml' x='0' y='0' z='0'/>");
        window.nodeMap->AddNode(new ParticleNode(*document.FirstChildElement(), nullptr));
        // Parsing again clears the document, so the element the particle node was built from is
        // gone after this line. Each node has to be constructed before the next Parse.
        document.Parse("<animnode item_id='blink' file='resources/anims/none.xml' x='0' y='0' z='0'/>");
        window.nodeMap->AddNode(new AnimationNode(*document.FirstChildElement(), nullptr));
        WidgetManager::Instance()->AddWidget(&window);
        return window;
    }
    // Returns the results of a Lua expression as exactly four texts joined by commas. The loop
    // runs to 4 instead of using the table's length, which is not reliable with nil values in it.
    // Two results, 10.5 and 20, give "10.5,20,nil,nil", and a call without results gives four
    // times "nil".
    std::string Values(const std::string& expression)
    {
        EXPECT_TRUE(Run("local t = {" + expression + "} local out = {} "
                        "for i = 1, 4 do out[i] = tostring(t[i]) end values = table.concat(out, ',')"));
        return Global("values");
    }
    Node& N(const char* name) { return *map.GetNode(name); }
    // Counts runs of Lamp's "look" tasks by the log line that each run writes. The whole log is
    // read, so the number adds up over a test.
    long Looked()
    {
        std::vector<std::string> lines = LogLines();
        return std::count(lines.begin(), lines.end(), "lamp looked at");
    }

    QUItemManager* quest = nullptr;
    LMap map;
    std::vector<std::unique_ptr<WidgetBaseMap>> windows;
};

TEST_F(ObjectCommandsTest, TheTwentyFourCommandsAreLuaGlobalsOnly)
{
    // The effect table as the game builds it: none of them serves a task,
    // also where another command or an effect of quest logic has the same
    // name.
    RegisterQuestEffects(*quest);
    LuaManager* host = LuaManager::Instance();
    for (const char* id : { "setVisible", "closeZoom", "setClickState", "runItemTask", "runLevelTask", "setOverState",
             "setAngle", "restartSound", "showWidget", "runEffect", "setPos", "setSkipStage", "getWidgetSize", "getPos",
             "getSize", "getAngle", "isVisible", "GetFrameTime", "getWidgetItemRect", "widgetStartPart",
             "widgetStopPart", "widgetSetNodePos", "widgetStartAnim", "widgetStopAnim" }) {
        LuaCommand* command = host->FindCommand(id);
        EXPECT_NE(command, nullptr) << id;
        auto served = quest->effectCommands.find(id);
        // An effect of the same name is allowed as long as it is another object. For an effect
        // that is no LuaCommand the cast gives null, which differs from the command found above.
        EXPECT_TRUE(served == quest->effectCommands.end() || dynamic_cast<LuaCommand*>(served->second) != command) << id;
    }
    // So a task naming one moves nothing.
    QUTask task;
    task.kind = 1;
    task.taskID = "setPos";
    task.destID = "Lamp";
    task.val = 99;
    // No effect serves the name, so the interpreter returns false and the 99 never reaches the
    // node.
    EXPECT_FALSE(quest->RunEffectTask(task, false));
    EXPECT_EQ(CountWarnings("bad qTaskID          :setPos"), 1);
    EXPECT_FLOAT_EQ(N("Lamp").GetPosX(), 10.5f);
    // Undoes RegisterQuestEffects from the start of the test.
    ForgetQuestEffects(*quest);
}

TEST_F(ObjectCommandsTest, NodesAreReadAndSetOrReportedMissing)
{
    EXPECT_EQ(Values("getPos('Lamp')"), "10.5,20,nil,nil") << "the coordinates as they are";
    EXPECT_EQ(Values("getSize('Lamp')"), "0,0,nil,nil");
    EXPECT_TRUE(Run("setPos('Lamp', 30, 40.5)"));
    EXPECT_FLOAT_EQ(N("Lamp").GetPosX(), 30);
    EXPECT_FLOAT_EQ(N("Lamp").GetPosY(), 40.5f);
    // setPos takes only x and y; the node's depth has to stay as it was.
    EXPECT_EQ(N("Lamp").GetZ(), 3);
    EXPECT_TRUE(quest->FindItem("Lamp")->changed) << "the position is kept in the item";

    EXPECT_EQ(Values("isVisible('Rock')"), "true,nil,nil,nil");
    EXPECT_TRUE(Run("setVisible('Rock', false)"));
    EXPECT_EQ(Values("isVisible('Rock')"), "false,nil,nil,nil");
    // Visible is set again first, so the false that follows can only be due to the node not being
    // enabled.
    N("Rock").SetVisible(true);
    N("Rock").SetEnabled(false);
    EXPECT_EQ(Values("isVisible('Rock')"), "false,nil,nil,nil") << "visible but not enabled";

    EXPECT_EQ(Values("getPos('Ghost')"), "nil,nil,nil,nil");
    EXPECT_EQ(Values("getAngle('Ghost')"), "nil,nil,nil,nil");
    // A missing node is reported in the log and is no Lua error, so the chunk still runs to its
    // end.
    EXPECT_TRUE(Run("setPos('Ghost', 1, 2)"));
    EXPECT_EQ(CountWarnings("Lua Command: Node no found : Ghost - getPos"), 1);
    EXPECT_EQ(CountWarnings("Lua Command: Node no found : Ghost - getAngle"), 1);
    EXPECT_EQ(CountWarnings("Lua Command: Node no found : Ghost - setPos"), 1);
    // Refused calls must leave the Lua stack as balanced as successful ones; a value left behind
    // by any call above would show here.
    EXPECT_EQ(lua_gettop(LuaManager::Instance()->GetState()), 0);
}

TEST_F(ObjectCommandsTest, AnglesAreNormalisedOnTheNodeAndInTheItem)
{
    // start is the node's angle before the call, and the first flag makes the angle relative. 370
    // loses a full turn and gives 10, -30 gains one and gives 330, and 350 + 20 wraps to 10. A
    // huge number and a not-a-number both end at 0; the latter starts from 5, so the 0 must have
    // been written.
    const struct {
        const char* call;
        float start;
        float node;
    } cases[] = {
        { "setAngle('Lamp', 370, false, false)", 0, 10 },
        { "setAngle('Lamp', -30, false, false)", 0, 330 },
        { "setAngle('Lamp', 20, true, false)", 350, 10 },
        { "setAngle('Lamp', 1e300, false, false)", 0, 0 },
        { "setAngle('Lamp', 0/0, false, false)", 5, 0 },
    };
    for (const auto& c : cases) {
        N("Lamp").SetAngleZ(c.start);
        EXPECT_TRUE(Run(c.call)) << c.call;
        EXPECT_FLOAT_EQ(N("Lamp").GetAngleZ(), c.node) << c.call;
        // The expected angle is sent through Lua as well, so both texts are formatted by the same
        // tostring.
        EXPECT_EQ(Values("getAngle('Lamp')"), Values(std::to_string(N("Lamp").GetAngleZ())));
    }

    QUItem* lamp = quest->FindItem("Lamp");
    // Node and item start from different angles to show that each adds to its own. The node goes
    // 300 + 290.7 = 590.7, less 360 is 230.7; the item goes 100 + 290 = 390, less 360 is 30.
    lamp->angleZ = 100;
    N("Lamp").SetAngleZ(300);
    EXPECT_TRUE(Run("setAngle('Lamp', 290.7, true, true)"));
    EXPECT_FLOAT_EQ(N("Lamp").GetAngleZ(), 230.7f);
    EXPECT_EQ(lamp->angleZ, 30) << "the item adds whole degrees to its own angle";
    EXPECT_TRUE(lamp->changed);

    // The last flag asks for the item to be changed too, and Rock has none. The warning comes
    // after the node was turned, so the call is half done and not undone.
    EXPECT_TRUE(Run("setAngle('Rock', 45, false, true)"));
    EXPECT_FLOAT_EQ(N("Rock").GetAngleZ(), 45) << "the node is turned first";
    EXPECT_EQ(CountWarnings("Lua Command: QUItem no found : Rock - setAngle"), 1);
}

TEST_F(ObjectCommandsTest, ItemTasksRunNowOrLaterWithTwoToFiveArguments)
{
    // Without a delay the tasks run inside the call, and no counter is made.
    EXPECT_TRUE(Run("runItemTask('Lamp', 'look')"));
    EXPECT_EQ(Looked(), 1);
    EXPECT_EQ(quest->FindCounter("Lamplook"), nullptr);

    EXPECT_TRUE(Run("runItemTask('Lamp', 'look', 250)"));
    // A delayed run is a counter named after the item and the task list. Its steps are 100 ms long
    // and the remainder is dropped, so 250 gives 2.
    QUCounter* later = quest->FindCounter("Lamplook");
    ASSERT_NE(later, nullptr) << "250 ms is two steps of the delay counter";
    EXPECT_EQ(later->maxVal, 2);
    EXPECT_TRUE(later->IsLocal);

    EXPECT_TRUE(Run("runItemTask('Lamp', 'look', 100, false)"));
    // The first counter is still waiting under "Lamplook", so the second gets a number after its
    // name. The fourth argument, false, makes it a counter that is not local.
    QUCounter* global = quest->FindCounter("Lamplook1");
    ASSERT_NE(global, nullptr);
    EXPECT_FALSE(global->IsLocal);
    EXPECT_EQ(global->maxVal, 1);

    // A delay of 0 runs at once, like no delay, and arguments after the fifth are not looked at.
    EXPECT_TRUE(Run("runItemTask('Lamp', 'look', 0, true, false, 'ignored')"));
    EXPECT_EQ(Looked(), 2);

    // One argument is too few and gives the count warning. A text as the delay and a number as the
    // fifth argument each give the type warning, hence the 2 expected below.
    EXPECT_TRUE(Run("runItemTask('Lamp')"));
    EXPECT_TRUE(Run("runItemTask('Lamp', 'look', 'soon')"));
    EXPECT_TRUE(Run("runItemTask('Lamp', 'look', 0, true, 5)"));
    EXPECT_EQ(CountWarnings("Lua Command: Wrong parameters count, expected 2 - runItemTask"), 1);
    EXPECT_EQ(CountWarnings("Lua Command: Wrong parameter, expected (Text, Text, Numeric, Boolean, Boolean) - runItemTask"),
        2);
    // The refused calls ran nothing, and the two delayed runs are still waiting because the test
    // passes no time.
    EXPECT_EQ(Looked(), 2);
}

TEST_F(ObjectCommandsTest, AClickStateIsSavedEvenWhenUnknown)
{
    quest->saveRequested = false;
    // The item does not have this state, yet the call marks the item as changed and asks for a
    // save.
    EXPECT_TRUE(Run("setClickState('Lamp', 'nosuchstate')"));
    EXPECT_TRUE(quest->saveRequested);
    EXPECT_TRUE(quest->FindItem("Lamp")->changed);
    EXPECT_TRUE(Run("setOverState('Lamp', 'shine')"));
    EXPECT_EQ(quest->FindItem("Lamp")->mouseOverState, "shine");
}

TEST_F(ObjectCommandsTest, WindowsAreMeasuredAndTheirItemsFound)
{
    Window("Deco", 100, 50);
    EXPECT_EQ(Values("getWidgetSize('Deco')"), "200,100,nil,nil");
    EXPECT_EQ(Values("getWidgetSize('Nowhere')"), "nil,nil,nil,nil");
    EXPECT_EQ(CountWarnings("Lua Command: Widget not found Nowhere - getWidgetSize"), 1);
    // A missing item in a window that exists gives a rectangle of zeros, while a missing window
    // gives no values at all.
    EXPECT_EQ(Values("getWidgetItemRect('Deco', 'missing')"), "0,0,0,0");
    EXPECT_EQ(Values("getWidgetItemRect('Deco', 'pic')"), "10,10,0,0") << "a node without picture has no size";
    EXPECT_EQ(Values("getWidgetItemRect('Nowhere', 'pic')"), "nil,nil,nil,nil");
    EXPECT_TRUE(Run("showWidget('Nowhere')"));
    // showWidget says nothing about a missing window, unlike getWidgetSize.
    EXPECT_EQ(CountWarnings("Lua Command: Widget not found Nowhere - showWidget"), 0);
    EXPECT_TRUE(Run("showWidget('Deco')"));
    // Showing may be held back by a delay, so either the request or the pending delay is accepted.
    EXPECT_TRUE(windows.front()->shownRequest || windows.front()->HasPendingDelay());
}

// A place no node can be at (not a number, endless, past the range of
// whole pixels) is refused: the node stays, and the item's saved place is
// not turned into 0, 0.
TEST_F(ObjectCommandsTest, PlacesNoNodeCanBeAtAreRefused)
{
    WidgetBaseMap& deco = Window("Deco", 100, 50);
    Node& picture = *deco.nodeMap->GetNode("pic");
    // Moved off its starting place, so that a refused call that reset the node to 0, 0 or to its
    // first position would be noticed.
    picture.SetPosition(7, 8, -1);
    QUItem* lamp = quest->FindItem("Lamp");
    ASSERT_TRUE(Run("setPos('Lamp', 30, 40)"));
    // shown is the position as the warning writes it. 3e9 is refused because it lies beyond
    // 2147483647, the largest 32-bit whole number; -1e300 is printed with 17 significant digits,
    // which is why its text is not round.
    const struct {
        const char* x;
        const char* y;
        const char* shown;
    } cases[] = {
        { "0/0", "1", "nan, 1" },
        { "1", "1/0", "1, inf" },
        { "-1/0", "2", "-inf, 2" },
        { "3e9", "0", "3000000000, 0" },
        { "0", "-1e300", "0, -1.0000000000000001e+300" },
    };
    for (const auto& c : cases) {
        const std::string at = std::string(c.x) + ", " + c.y;
        // Both commands get the same place in one chunk; the second one still being reported shows
        // that the first refusal did not end the chunk.
        EXPECT_TRUE(Run("setPos('Lamp', " + at + ") widgetSetNodePos('Deco', 'pic', " + at + ")")) << at;
        EXPECT_EQ(CountWarnings(std::string("Lua Command: Wrong position ") + c.shown + " - setPos"), 1) << at;
        EXPECT_EQ(CountWarnings(std::string("Lua Command: Wrong position ") + c.shown + " - widgetSetNodePos"), 1) << at;
    }
    EXPECT_FLOAT_EQ(N("Lamp").GetPosX(), 30);
    EXPECT_FLOAT_EQ(N("Lamp").GetPosY(), 40);
    EXPECT_EQ(lamp->changePosX, 30);
    EXPECT_EQ(lamp->changePosY, 40);
    EXPECT_FLOAT_EQ(picture.GetPosX(), 7);
    EXPECT_FLOAT_EQ(picture.GetPosY(), 8);
    // Far places are places still.
    EXPECT_TRUE(Run("setPos('Lamp', -2^30, 2^30)"));
    // 2^30 is still within the 32-bit range, so the item keeps it exactly and with its sign.
    EXPECT_EQ(lamp->changePosX, -1073741824);
    EXPECT_EQ(lamp->changePosY, 1073741824);
}

TEST_F(ObjectCommandsTest, ParticlesAndAnimationsInWindowsAreCheckedByKind)
{
    WidgetBaseMap& deco = Window("Deco", 100, 50);
    // The casts rely on Window having created nodes of these kinds under these names.
    auto& spark = static_cast<ParticleNode&>(*deco.nodeMap->GetNode("spark"));
    auto& blink = static_cast<AnimationNode&>(*deco.nodeMap->GetNode("blink"));
    Node& picture = *deco.nodeMap->GetNode("pic");

    EXPECT_TRUE(Run("widgetSetNodePos('Deco', 'spark', 10, 10) widgetSetNodePos('Deco', 'pic', 10, 10)"));
    // The window's corner is added for particles: 100 + 10 and 50 + 10. The image node below keeps
    // the place within the window as given.
    EXPECT_FLOAT_EQ(spark.x, 110) << "particles are placed on the screen";
    EXPECT_FLOAT_EQ(spark.y, 60);
    EXPECT_FLOAT_EQ(picture.GetPosX(), 10);
    EXPECT_FLOAT_EQ(picture.GetPosY(), 10);
    EXPECT_EQ(picture.GetZ(), 1);

    spark.visible = false;
    // Starting also shows the hidden node, and the flag sets whether it loops.
    EXPECT_TRUE(Run("widgetStartPart('Deco', 'spark', false)"));
    EXPECT_TRUE(spark.visible);
    EXPECT_FALSE(spark.loop);
    EXPECT_TRUE(Run("widgetStopPart('Deco', 'spark')"));
    EXPECT_FALSE(spark.visible);

    EXPECT_TRUE(Run("widgetStartPart('Deco', 'pic', true) widgetStopPart('Deco', 'blink')"));
    EXPECT_EQ(CountWarnings("Lua Command: Wrong node - not a particle pic - widgetStartPart"), 1);
    EXPECT_EQ(CountWarnings("Lua Command: Wrong node - not a particle blink - widgetStopPart"), 1);

    EXPECT_TRUE(Run("widgetStartAnim('Deco', 'blink')"));
    EXPECT_TRUE(blink.animation.playing);
    EXPECT_TRUE(Run("widgetStopAnim('Deco', 'blink')"));
    EXPECT_FALSE(blink.animation.playing);
    // A node that is not there is reported twice: once by the search in the window and once by the
    // kind check, which finds no animation either.
    EXPECT_TRUE(Run("widgetStartAnim('Deco', 'spark') widgetStopAnim('Deco', 'ghost')"));
    EXPECT_EQ(CountWarnings("Lua Command: Wrong node - not a animation spark - widgetStartAnim"), 1);
    EXPECT_EQ(CountWarnings("Node ghost not found in widget Deco"), 1);
    EXPECT_EQ(CountWarnings("Lua Command: Wrong node - not a animation ghost - widgetStopAnim"), 1);
    EXPECT_TRUE(Run("widgetStartAnim('Nowhere', 'blink')"));
    EXPECT_EQ(CountWarnings("Lua Command: Widget not found Nowhere - widgetStartAnim"), 1);
}

TEST_F(ObjectCommandsTest, RunEffectStartsARoutineThatItsWindowPutsBack)
{
    WidgetBaseMap& deco = Window("Deco", 100, 50);
    // drift sets off a move in stage 1 and returns 1, after which it is still running. stopper
    // calls stopAll, which is registered only below; that works because Lua looks up a global when
    // the call is made, not when the function is defined.
    ASSERT_TRUE(Run("function drift(id, args, stage) "
                    "  if stage == 1 then seen = args.speed eMove(id, {shift_x = args.speed, time = 1000}) return 1 end "
                    "  return 0 end "
                    "function stopper(id, args, stage) if stage == 1 then stopAll() end return 0 end"));
    auto stopper = std::make_unique<luatest::TestCommand>("stopAll", std::vector<int> {});
    // Stops all window routines from inside a routine's own stage, the case tested at the end.
    stopper->action = [](const LuaCommandCall&) {
        LuaManager::Instance()->StopAllWidgetRoutines();
        return 0;
    };
    LuaManager::Instance()->RegisterCommand(std::move(stopper));

    // Read before the start, since runEffect does not return the id of the routine it starts.
    const int id = LuaManager::NextEffectId();
    EXPECT_TRUE(Run("r = runEffect('drift', 'Deco', 'pic', {speed = 40})"));
    EXPECT_EQ(Global("r"), "nil") << "the effect id is not given back";
    EXPECT_EQ(Global("seen"), "40");
    ASSERT_TRUE(LuaManager::Instance()->IsEffectRunning(id));
    EXPECT_EQ(LuaManager::Instance()->FindRoutine(id)->GetOwnerWindow(), "Deco");
    // Half a second of a move lasting 1000 ms covers half of the 40: 10 + 20 = 30.
    LuaManager::Instance()->Step(0.5, false, false);
    Node& picture = *deco.nodeMap->GetNode("pic");
    EXPECT_FLOAT_EQ(picture.GetPosX(), 30);
    // Hiding the window ends its routine and also undoes the shift, so the picture is back where
    // it stood before the effect.
    deco.OnHide();
    EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(id));
    EXPECT_FLOAT_EQ(picture.GetPosX(), 10) << "put back when the window hides";

    EXPECT_TRUE(Run("runEffect('drift', 'Nowhere', 'pic', {})"));
    EXPECT_EQ(CountWarnings("Lua Command: Widget not found Nowhere - runEffect"), 1);
    EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(id + 1));

    // A first stage that stops its own routine.
    EXPECT_TRUE(Run("runEffect('stopper', 'Deco', '', {})"));
    EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(id + 1));
    EXPECT_EQ(lua_gettop(LuaManager::Instance()->GetState()), 0);
}

TEST_F(ObjectCommandsTest, FrameTimeAndSkipStageReachTheEngineAndTheHost)
{
    ENG_Render render;
    render.frameDelta = 40.0f;
    CEngineLib::Instance()->render.reset(&render); // lent, released before it goes
    // The engine's frame time is in milliseconds and Lua gets seconds: 40 becomes 0.04.
    EXPECT_EQ(Values("GetFrameTime()"), "0.04,nil,nil,nil");
    // render is a local object that must not be deleted by its holder. EXPECT does not leave the
    // test on a failure, so this line is reached either way.
    CEngineLib::Instance()->render.release();
    // No routine has this id; the call is answered with a warning.
    EXPECT_TRUE(Run("setSkipStage(12345, 2)"));
    EXPECT_EQ(CountWarnings("Lua effects: wrong effect id , stage skip not changed."), 1);
}

} // namespace
