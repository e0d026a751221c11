// The task runner and its effect interpreter: the source rule, counter
// values put into tasks, one effect table where a command filed under a
// name takes its place, every own effect of quest logic once, delayed
// runs, and data that changes the tables being walked or runs itself.
#include "app/SystemDebug.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/BoardObjects.h"

#include "quest/Document.h"
#include "quest/FlyItemManager.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "quest/QUEffectCommand.h"
#include "engine/Camera2d.h"
#include "engine/MP_Manager.h"
#include "scene/ComplexNode.h"
#include "scene/GraphicMasks.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/ParticleNode.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetMainInventory.h"
#include "widgets/WidgetManager.h"
#include "widgets/WindowPort.h"

#include <mutex>

#include <functional>

namespace {

// The speech lines asked of the GUI.
struct SayGUI : BaseGUI {
    void ShowSay(const std::string& textId, const std::string& sound, const std::string& voice, int table) override
    {
        said.push_back(textId + "|" + sound + "|" + voice + "|" + std::to_string(table));
    }
    std::vector<std::string> said;
};

// A command object that records what it was given.
struct Recorder : QUEffectCommand {
    void SetParams(const QUTask& task) override { last = task; }
    void Run() override
    {
        runs.push_back(last);
        if (action)
            action(last);
    }
    QUTask last;
    std::vector<QUTask> runs;
    std::function<void(const QUTask&)> action;
};

// The in-game container, counting the presses of its hint button.
struct Windows : Inventory {
    void PressHintButton() override { ++hintPresses; }
    int hintPresses = 0;
};

// Run state of every emitter of a particle node (-1: gone); empty when it
// has none.
std::vector<int> EmitterStates(const ParticleNode* node)
{
    std::vector<int> states;
    if (!node)
        return states;
    MP_Manager& manager = *MP_Manager::Instance();
    std::lock_guard lock(manager.Mutex());
    for (particles::EmitterHandle handle : node->particle.emitters) {
        MP_Emitter* emitter = manager.FindEmitter(handle);
        states.push_back(emitter ? emitter->state : -1);
    }
    return states;
}

bool AllEmitters(const ParticleNode* node, int state)
{
    std::vector<int> states = EmitterStates(node);
    return !states.empty() && std::all_of(states.begin(), states.end(), [state](int s) { return s == state; });
}

class TaskRunnerTest : public questtest::QuestFixture {
    Owned<Score> scoreMade;
    // The diary and the guide, as the owner's players' step makes them.
    test::Documents documents;
protected:
    Owned<GraphicMasksManager> masks;
    // The message boxes' windows register in it.
    Owned<WidgetManager> windowManager;
    Owned<MessageDialogManager> messagesMade;
    Owned<FlyItemManager> flights;
    test::ParticleManager particles;

    void SetUp() override
    {
        QuestFixture::SetUp();
        scoreMade.Make();
        // Timers start held until the game starts.
        objects.MakeTimers().ResumeAll();
        masks.Make();
        windowManager.Make();
        messagesMade.Make();
        flights.Make();
        Write("quitem/items.xml",
            "<ItemList>"
            "<Lamp><MouseOver IsOver='watch'><OverState ID='watch'/></MouseOver><MouseClick IsClick='look'>"
            "  <Tasks ID='look'><t taskID='debugMessage' text='lamp looked at'/></Tasks>"
            "  <Tasks ID='key'><t taskID='debugMessage' text='opened' sourceID='Key'/></Tasks>"
            "  <Tasks ID='self'><t taskID='runItemTasks' destID='Lamp' text='self'/></Tasks>"
            "  <Tasks ID='empty'/></MouseClick></Lamp>"
            "<Moon><MouseOver><OverState ID='none'/></MouseOver></Moon>"
            "<Gem><MouseOver><OverState ID='none'/></MouseOver><MouseClick IsClick='HOItem'/></Gem>"
            "<HOGroups><HOItemGroups ItemGroupsID='1'><HOItemGroup groupNameID='gems' inventory='0'>"
            "  <HOItem itemID='Gem' inventory='1'/></HOItemGroup></HOItemGroups></HOGroups>"
            "</ItemList>");
        Write("quitem/counters.xml",
            "<Counters><Clock CounterID='Clock' Val='3' Val1='4' minVal='1' maxVal='50' minVal1='7' maxVal1='8'/>"
            "</Counters>");
        quest = LoadGame("<Level id='scene1' itemFile='resources/quitem/items.xml' "
                         "itemCountersFile='resources/quitem/counters.xml'><Tasks ID='room' on='1'/></Level>");
        QULevelManager::Instance()->SetActiveLevel("scene1");
        WindowPort::Instance()->gui = &gui;
        quest->gameMap = &map;
        map.CreateCameraNode(&camera, -1);
        moon = new Node("Moon");
        moon->SetPosition(100.0f, 200.0f);
        map.AddNode(moon);
        map.AddNode(new Node("Gem"));
        for (const char* name : { "move", "scale", "rotate" })
            quest->effectCommands[name] = &derived;
        tinyxml2::XMLDocument rules;
        rules.Parse("<score><index id='found'/></score>");
        Score::Instance()->Parse(rules.FirstChildElement("score"));
    }
    void TearDown() override
    {
        flights.Reset();
        WindowPort::Instance()->gui = nullptr;
        quest->gameMap = nullptr;
        objects.Close();
        QuestFixture::TearDown();
        masks.Reset();
        scoreMade.Reset();
        messagesMade.Reset();
        Document::DiaryInstance()->ResetProgress();
    }

    QUTask Effect(const std::string& name, const std::string& dest = "any", const std::string& text = "", int val = 0,
        int val1 = 0, int val2 = 0)
    {
        // As a task element would read.
        QUTask task;
        task.kind = 1;
        task.sourceID = "any";
        task.autoFinish = 1;
        task.taskID = name;
        task.destID = dest;
        task.text = text;
        task.val = val;
        task.val1 = val1;
        task.val2 = val2;
        task.ownerID = "test";
        return task;
    }
    int Count(const std::string& part)
    {
        int n = 0;
        for (const std::string& line : LogLines())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    QUItemManager* quest = nullptr;
    SayGUI gui;
    LMap map;
    ENG_Camera2d camera;
    Node* moon = nullptr;
    Recorder derived;
};

TEST_F(TaskRunnerTest, TheSourceRuleDecidesWhatTheHandMayRun)
{
    struct Case {
        const char* source;
        const char* hand;
        bool checked;
    };
    const Case cases[] = {
        { "any", "", true }, { "any", "Key", false }, { "anyitem", "", false }, { "anyitem", "Key", true },
        { "Key", "", false }, { "Key", "Key", true }, { "Key", "Rope", false }, { "anyitemorclear", "", true },
        { "anyitemorclear", "Key", true },
    };
    for (const Case& c : cases)
        for (bool check : { true, false }) {
            VarDB::Instance()->SetInt("ran", 0);
            QUTask task = Effect("varSetVal", "ran", "", 1);
            task.sourceID = c.source;
            quest->activeItem = c.hand;
            bool expected = !check || c.checked;
            EXPECT_EQ(quest->RunEffectTask(task, check), expected) << c.source << " in hand " << c.hand;
            EXPECT_EQ(VarDB::Instance()->GetInt("ran", 0), expected ? 1 : 0) << c.source << " in hand " << c.hand;
        }
    quest->activeItem.clear();
}

TEST_F(TaskRunnerTest, ClicksRunTheClickStateOrSayTheGenericPhrase)
{
    quest->hintClickArmed = true;
    quest->ClickItem("Lamp");
    EXPECT_TRUE(Logged("lamp looked at"));
    EXPECT_TRUE(gui.said.empty());
    EXPECT_FALSE(quest->hintClickArmed);

    // A task the hand does not allow: the generic phrase of table 3.
    quest->FindItem("Lamp")->SetClickState("key");
    quest->ClickItem("Lamp");
    EXPECT_EQ(gui.said, std::vector<std::string>({ "Any|item_found|tmpPhrase|3" }));
    quest->activeItem = "Key";
    quest->ClickItem("Lamp");
    EXPECT_TRUE(Logged("opened"));
    EXPECT_EQ(gui.said.size(), 1u);
    quest->activeItem.clear();

    // An empty list says nothing; a hidden item and an unknown one ignore
    // the click.
    quest->FindItem("Lamp")->SetClickState("empty");
    quest->ClickItem("Lamp");
    quest->FindItem("Lamp")->SetClickState("key");
    quest->SetNodeVisible("Lamp", false);
    quest->ClickItem("Lamp");
    quest->ClickItem("Nobody");
    EXPECT_EQ(gui.said.size(), 1u);

    // An unknown effect answers nothing and play goes on.
    QUTask odd = Effect("noSuchEffect");
    EXPECT_FALSE(quest->RunEffectTask(odd, false));
    EXPECT_TRUE(Warned("bad qTaskID          :noSuchEffect"));
}

TEST_F(TaskRunnerTest, ACommandFiledUnderAnEffectNameTakesItsPlace)
{
    Recorder command;
    quest->effectCommands["debugMessage"] = &command;
    QUTask task = Effect("debugMessage", "any", "through the command");
    task.sourceID = "Key";
    EXPECT_FALSE(quest->RunEffectTask(task, true)) << "the source rule comes first";
    EXPECT_TRUE(quest->RunEffectTask(task, false));
    ASSERT_EQ(command.runs.size(), 1u);
    EXPECT_EQ(command.runs[0].text, "through the command");
    EXPECT_FALSE(Logged("through the command"));
}

TEST_F(TaskRunnerTest, CounterValuesGoIntoTasksAndKeepValuesKeepTheNode)
{
    struct Case {
        const char* text;
        int val, val1;
        const char* after;
    };
    // Clock: Val 3, Val1 4, minVal 1, maxVal 50, minVal1 7, maxVal1 8.
    const Case cases[] = {
        { "counterVal", 3, 9878, "counterVal" }, { "counterMinVal", 1, 9878, "counterMinVal" },
        { "counterMaxVal", 50, 9878, "counterMaxVal" }, { "counterValVal1_xy", 3, 4, "xy" },
        { "counterValVal1_yx", 4, 3, "xy" }, { "counterValVal1_d10_xy", 0, 0, "xy" },
        { "counterValVal1_d10_yx", 0, 0, "xy" }, { "counterMin1Max1_xy", 7, 8, "xy" }, { "other", 0, 9878, "other" },
    };
    quest->currentCounter = "Clock";
    for (const Case& c : cases) {
        Recorder record;
        quest->effectCommands["probe"] = &record;
        QUTask task = Effect("probe", "any", c.text, 0, 9878);
        quest->RunTasks({ task }, false);
        ASSERT_EQ(record.runs.size(), 1u);
        EXPECT_EQ(record.runs[0].val, c.val) << c.text;
        EXPECT_EQ(record.runs[0].val1, c.val1) << c.text;
        EXPECT_EQ(record.runs[0].text, c.after) << c.text;
    }
    // Without the counter being stepped nothing is put in.
    quest->currentCounter.clear();
    quest->RunTasks({ Effect("MoveNode", "Moon", "counterValVal1_xy", 0, 9878) }, false);
    EXPECT_FLOAT_EQ(moon->GetPosX(), 100.0f);

    // The first task of a counter's list moves the node to the counter's
    // values; 9999 keeps a coordinate.
    quest->currentCounter = "Clock";
    quest->RunTasks({ Effect("MoveNode", "Moon", "counterValVal1_xy", 0, 9878) }, false);
    EXPECT_FLOAT_EQ(moon->GetPosX(), 3.0f);
    EXPECT_FLOAT_EQ(moon->GetPosY(), 4.0f);
    quest->currentCounter.clear();
    quest->RunEffectTask(Effect("MoveNode", "Moon", "xy", 9999, 300), false);
    EXPECT_FLOAT_EQ(moon->GetPosX(), 3.0f);
    EXPECT_FLOAT_EQ(moon->GetPosY(), 300.0f);
    quest->RunEffectTask(Effect("MoveNode_d10", "Moon", "xy", 455, 9999), false);
    EXPECT_FLOAT_EQ(moon->GetPosX(), 45.5f);
    EXPECT_FLOAT_EQ(moon->GetPosY(), 300.0f);
    EXPECT_EQ(quest->FindItem("Moon")->changePosX, 45);
}

TEST_F(TaskRunnerTest, EveryInlineEffectDoesWhatItsNameSays)
{
    VarDB* vars = VarDB::Instance();
    vars->SetInt("lamp", 1);
    vars->SetInt("copy", 0);
    Document* diary = Document::DiaryInstance();
    diary->AddPage("p1");
    diary->AddPage("p2");
    QUCounter* clock = quest->FindCounter("Clock");
    ASSERT_NE(clock, nullptr);

    // Particle nodes: the scene's highlight, and one of the hint window.
    Write("fx/sparkle.xml", test::ReadFile(test::ResourcesPath("particles/sparkle.xml")));
    auto particleNode = [](const std::string& name) {
        tinyxml2::XMLDocument document;
        document.Parse(("<partnode item_id='" + name + "' file='resources/fx/sparkle.xml' x='0' y='0' z='0' show='0'/>")
                           .c_str());
        return new ParticleNode(*document.FirstChildElement(), nullptr);
    };
    map.AddNode(particleNode("partHighlightNode"));
    WidgetManager::Instance()->SetWindowNumbers(35);
    WidgetBaseMap hint;
    hint.Init(0, 0, 100, 100, 36, "Hint");
    ParticleNode* hintParticle = particleNode("partHintA");
    hint.nodeMap->AddNode(hintParticle);
    ASSERT_TRUE(WidgetManager::Instance()->AddWidget(&hint));
    ASSERT_GT(hintParticle->particle.EmitterCount(), 0u);
    auto highlight = [&] { return dynamic_cast<ParticleNode*>(map.GetNode("Moon_partHighlight")); };
    // The main inventory bar and the window container.
    WidgetMainInventory bar;
    Windows windows;
    WindowPort::Instance()->windows = &windows;
    Inventory::SetInstance(&windows);
    windows.mainInventory = &bar;
    // Two zoom zones of the scene.
    ComplexNodeManager* zones = &objects.MakeZones();
    ASSERT_TRUE(zones->LoadZone(*Parse("<zoomnode item_id='Cellar' layer='6'/>"), map));
    ASSERT_TRUE(zones->LoadZone(*Parse("<zoomnode item_id='Attic' layer='7'/>"), map));
    ComplexNode* cellar = zones->FindZone("Cellar");
    ComplexNode* attic = zones->FindZone("Attic");
    ASSERT_TRUE(cellar && attic);
    // A current player (the last rows: a message shows no name before).
    const std::string players = Write("users.xml", "<cPManager><mPlayers><Player mName=\"Ann\" mActivePlayer=\"1\"/>"
                                                   "</mPlayers></cPManager>");
    test::Players profiles;
    auto withPlayer = [&] {
        if (!profiles.get())
            profiles.Reload();
        if (!profiles->GetCurrentPlayer())
            ASSERT_TRUE(profiles->LoadFromFile(players));
    };
    auto diaryForgotten = [&] { return diary->GetActivePage().empty() && !diary->IsPageUnlocked("p1"); };

    struct Case {
        const char* effect;
        QUTask task;
        std::function<bool()> changed;
        std::function<void()> before = nullptr;
    };
    const std::vector<Case> cases = {
        { "showVoice", Effect("showVoice", "any", "v1"), [&] { return quest->pendingSayVoice == "v1"; } },
        { "showAnySay", Effect("showAnySay"),
            [&] { return !gui.said.empty() && gui.said.back() == "Any|show_any_say|tmpPhrase|3"; } },
        { "tasksSwitch", Effect("tasksSwitch", "", "room", 0),
            [&] { return QULevelManager::Instance()->FindLevel("scene1")->roomTasks.at("room").execCount == -1; } },
        { "runItemTasks", Effect("runItemTasks", "Lamp", "look", 300), [&] { return quest->FindCounter("Lamplook"); } },
        { "debugMessage", Effect("debugMessage", "any", "hello log"), [&] { return Logged("hello log"); } },
        { "MoveNode", Effect("MoveNode", "Moon", "xy", 10, 20), [&] { return moon->GetPosX() == 10.0f; } },
        { "MoveNode_d10", Effect("MoveNode_d10", "Moon", "xy_1", 30, 40), [&] { return moon->GetPosX() == 30.0f; } },
        { "inventoryRise", Effect("inventoryRise", "any", "", 1), [&] { return bar.expansionLocked; } },
        { "SetAngleZ_d10", Effect("SetAngleZ_d10", "Moon", "", 455),
            [&] { return moon->GetAngleZ() == 45.5f && quest->FindItem("Moon")->angleZ == 45; } },
        { "varSetVal", Effect("varSetVal", "set", "text", 5),
            [&] { return vars->GetInt("set", 0) == 5 && vars->GetString("set", "") == "text"; } },
        { "varIncVal", Effect("varIncVal", "lamp"), [&] { return vars->GetInt("lamp", 0) == 2; } },
        { "varDecVal", Effect("varDecVal", "lamp", "", 2), [&] { return vars->GetInt("lamp", 0) == 0; } },
        { "varCopy", Effect("varCopy", "copy", "set"), [&] { return vars->GetInt("copy", 0) == 5; } },
        // The found node leaves with its flight and is recorded hidden; the
        // list is rebuilt with its group found.
        { "itemFound", Effect("itemFound", "Gem"),
            [&] {
                const QUItem* gem = quest->FindItem("Gem");
                return !map.GetNode("Gem")->visible && gem->nodeVisibleSet && !gem->nodeVisible && gem->changed
                    && quest->hoList.size() == 1 && quest->hoList[0].found;
            } },
        { "setAnimSequense", Effect("setAnimSequense", "Moon", "", 1),
            [&] { return Warned("Game: setAnimSequense: Moon is no animation node"); } },
        { "startAnimSequense", Effect("startAnimSequense", "Moon", "", 1),
            [&] { return Warned("Game: startAnimSequense: Moon is no animation node"); } },
        { "blockSave", Effect("blockSave", "any", "", 0), [&] { return quest->saveBlockCount == 1; } },
        { "setLoadLevel", Effect("setLoadLevel", "any", "", 1), [&] { return quest->saveBlockCount == 0; } },
        { "startCounter", Effect("startCounter", "any", "Clock"), [&] { return clock->Active; } },
        { "stopCounter", Effect("stopCounter", "any", "Clock"), [&] { return !clock->Active; } },
        { "add", [&] { QUTask t = Effect("add", "any", "", 2); t.counterID = "Clock"; return t; }(),
            [&] { return clock->Val == 5; } },
        { "dec", [&] { QUTask t = Effect("dec", "any", "", 1); t.counterID = "Clock"; return t; }(),
            [&] { return clock->Val == 4; } },
        { "set", [&] { QUTask t = Effect("set", "any", "", 9); t.counterID = "Clock"; return t; }(),
            [&] { return clock->Val == 9; } },
        { "delCounter", Effect("delCounter", "any", "Lamplook"),
            [&] { return quest->countersToDelete == std::vector<std::string>({ "Lamplook" }); } },
        { "setIndex", Effect("setIndex", "any", "found", 7),
            [&] { return Score::Instance()->GetIndexValue("found") == 7; } },
        { "flightEnded", Effect("flightEnded", "Gem"), [&] { return !FlyingItems::IsFlying("Gem"); },
            [&] { FlyingItems::Names().insert("Gem"); } },
        { "startPart", Effect("startPart", "partHintA", "", 0, 1),
            [&] { return hintParticle->visible && hintParticle->loop && AllEmitters(hintParticle, MP_RUNNING); } },
        { "stopPartSmoothly", Effect("stopPartSmoothly", "partHintA"),
            [&] { return !hintParticle->visible && AllEmitters(hintParticle, MP_DYING); } },
        { "stopPart", Effect("stopPart", "partHintA"),
            [&] { return !hintParticle->visible && AllEmitters(hintParticle, MP_STOPPED); },
            [&] { hintParticle->SetVisible(true); } },
        { "partHighlight", Effect("partHighlight", "Moon", "Start"),
            [&] { return highlight() && highlight()->visible && AllEmitters(highlight(), MP_RUNNING); } },
        { "particlesHighlightNode", Effect("particlesHighlightNode", "Moon", "Stop"),
            [&] { return AllEmitters(highlight(), MP_DYING); } },
        // No action: the name is known, and that is all.
        { "impulse", Effect("impulse"), [&] { return !Logged("bad qTaskID"); } },
        { "setCurrentNote", Effect("setCurrentNote", "any", "p1"), [&] { return diary->GetActivePage() == "p1"; } },
        { "hintActivate", Effect("hintActivate"), [&] { return windows.hintPresses == 1; } },
        { "HintActivate", Effect("HintActivate"), [&] { return windows.hintPresses == 2; } },
        // Opened from the task's owner, the moon (moved to (30, 40) above).
        { "openZoom", [&] { QUTask t = Effect("openZoom", "any", "Cellar"); t.ownerID = "Moon"; return t; }(),
            [&] { return cellar->opening && cellar->baseX == 30 && cellar->baseY == 40; } },
        { "closeZoom", Effect("closeZoom", "any", "Cellar"), [&] { return cellar->closing; } },
        { "loadZoomZone", Effect("loadZoomZone", "any", "Attic"), [&] { return attic->opening; },
            [&] { zones->CloseAll(false); } },
        { "closeZoomZone", Effect("closeZoomZone", "any", "Attic"), [&] { return attic->closing; } },
        { "showMessage", Effect("showMessage", "any", "Hello %s, %s", 0),
            [&] { return MessageDialogManager::Instance()->boxText == L"Hello , "; } },
        { "resetCamera", Effect("resetCamera", "any", "", 30),
            [&] { return !derived.runs.empty() && derived.runs.back().taskID == "move" && gui.waitFlag; } },
        { "lookAt", Effect("lookAt", "Moon", "", 0, 0, 100),
            [&] {
                // A node without a picture has no size to zoom onto: the
                // camera only moves.
                for (const QUTask& run : derived.runs)
                    if (run.taskID == "scale")
                        return false;
                return derived.runs.back().val == 30 && quest->FindCounter("MoonlookAt");
            } },
        { "blockMouse", Effect("blockMouse", "any", "", 0), [&] { return !gui.waitFlag; } },
        { "showMask", Effect("showMask"), [&] { return GraphicMasksManager::Instance()->visible; } },
        { "hideMask", Effect("hideMask"), [&] { return !GraphicMasksManager::Instance()->visible; } },
        { "startScaleMask", Effect("startScaleMask"), [&] { return GraphicMasksManager::Instance()->scaling; } },
        { "stopScaleMask", Effect("stopScaleMask"), [&] { return !GraphicMasksManager::Instance()->scaling; } },
        // With a current player the diary forgets its progress.
        { "clearActivePlayer", Effect("clearActivePlayer"), diaryForgotten, withPlayer },
        { "ClearActivePlayer", Effect("ClearActivePlayer"), diaryForgotten, [&] { diary->AddPage("p1"); } },
    };
    // "showTutorial", the fiftieth, needs the tutorial's windows: the
    // tutorial's own tests run the effect with them.
    EXPECT_EQ(cases.size(), 49u);
    for (const Case& c : cases) {
        if (c.before)
            c.before();
        EXPECT_TRUE(quest->RunEffectTask(c.task, false)) << c.effect;
        EXPECT_TRUE(c.changed()) << c.effect;
    }
    EXPECT_FALSE(Logged("bad qTaskID")) << "every name is known";
    EXPECT_FALSE(quest->RunEffectTask(Effect("showMessage"), false)) << "a message needs a text";

    WidgetManager::Instance()->RemoveWidget(&hint);
    windowManager.Reset();
    WindowPort::Instance()->windows = nullptr;
    Inventory::SetInstance(nullptr);
    FlyingItems::Names().clear();
    profiles.Reset();
}

TEST_F(TaskRunnerTest, AMessagePutsThePlayersNameInOnePass)
{
    std::string players = Write("users.xml", "<cPManager><mPlayers><Player mName=\"%s and %s\" mActivePlayer=\"1\"/>"
                                             "</mPlayers></cPManager>");
    test::Players profiles;
    ASSERT_TRUE(profiles.Reload().LoadFromFile(players));
    ASSERT_TRUE(profiles->GetCurrentPlayer());
    EXPECT_TRUE(quest->RunEffectTask(Effect("showMessage", "any", "Hello %s, bye %s", 1), false));
    EXPECT_EQ(MessageDialogManager::Instance()->boxText, L"Hello %s and %s, bye %s and %s");
    EXPECT_TRUE(MessageDialogManager::Instance()->boxExitOnConfirm);
    // Other values show nothing and still answer.
    MessageDialogManager::Instance()->boxText.clear();
    EXPECT_TRUE(quest->RunEffectTask(Effect("showMessage", "any", "Hello %s", 2), false));
    EXPECT_TRUE(MessageDialogManager::Instance()->boxText.empty());
}

TEST_F(TaskRunnerTest, SavesAreBlockedAndCountersCountAsThePartSays)
{
    for (int val : { 0, 0, 1 })
        quest->RunEffectTask(Effect("blockSave", "any", "", val), false);
    EXPECT_EQ(quest->saveBlockCount, 1);
    EXPECT_FALSE(quest->saveRequested);
    quest->RunEffectTask(Effect("blockSave", "any", "", 1), false);
    EXPECT_EQ(quest->saveBlockCount, 0);
    EXPECT_TRUE(quest->saveRequested);
    quest->saveRequested = false;
    quest->RunEffectTask(Effect("blockSave", "any", "", 1), false);
    EXPECT_EQ(quest->saveBlockCount, 0);
    EXPECT_FALSE(quest->saveRequested);

    // A missing variable is not made by an increment.
    quest->RunEffectTask(Effect("varIncVal", "missing"), false);
    EXPECT_FALSE(VarDB::Instance()->HasInt("missing"));

    // Delayed runs of one item and state get names of their own.
    EXPECT_TRUE(quest->RunItemTasks("Lamp", "look", 5, true));
    EXPECT_TRUE(quest->RunItemTasks("Lamp", "look", 5, true));
    EXPECT_NE(quest->FindCounter("Lamplook"), nullptr);
    EXPECT_NE(quest->FindCounter("Lamplook1"), nullptr);
    EXPECT_FALSE(quest->RunItemTasks("Lamp", "empty", 5, true));
    EXPECT_FALSE(quest->RunItemTasks("Nobody", "look", 0, true));

    // A counter command on an unknown counter warns.
    QUTask bad;
    bad.kind = 0;
    bad.counterID = "Nope";
    bad.taskID = "add";
    EXPECT_FALSE(quest->RunCounterCommand(bad));
    EXPECT_TRUE(Warned("bad CountersID     :Nope"));
}

TEST_F(TaskRunnerTest, ADelayedRunFiresOnceItsTimeHasComeAndRemovesItself)
{
    TimerManager* timers = TimerManager::Instance();
    quest->countersEnabled = true;
    ASSERT_TRUE(quest->RunItemTasks("Lamp", "look", 3, true));
    quest->Update();
    EXPECT_FALSE(Logged("lamp looked at"));
    timers->Update(299);
    quest->Update();
    EXPECT_FALSE(Logged("lamp looked at"));

    timers->Update(1);
    quest->Update();
    EXPECT_EQ(Count("lamp looked at"), 1);
    EXPECT_EQ(quest->FindCounter("Lamplook"), nullptr) << "deleted at the end of the same update";
    timers->Update(500);
    quest->Update();
    EXPECT_EQ(Count("lamp looked at"), 1);
}

TEST_F(TaskRunnerTest, TasksThatChangeTheCountersBeingWalkedRunClean)
{
    // A restart from inside a counter's tasks deletes the run-time counters,
    // the running one included; a "lookAt" replaces a counter of its name.
    Recorder restart;
    restart.action = [&](const QUTask&) { quest->RestartGame("restart", L""); };
    quest->effectCommands["restartGame"] = &restart;
    quest->countersEnabled = true;
    TaskList tasks { Effect("restartGame"), Effect("lookAt", "Moon", "", 10, 0, 50), Effect("debugMessage", "any",
                                                                                         "after restart") };
    quest->RunEffectTask(Effect("lookAt", "Moon", "", 10, 0, 50), false);
    ASSERT_NE(quest->FindCounter("MoonlookAt"), nullptr);
    quest->FindItem("Lamp")->clickTasks["busy"] = tasks;
    ASSERT_TRUE(quest->RunItemTasks("Lamp", "busy", 1, true));
    ASSERT_TRUE(quest->RunItemTasks("Lamp", "busy", 1, true));
    for (int frame = 0; frame < 5; ++frame) {
        TimerManager::Instance()->Update(200);
        quest->Update();
    }
    EXPECT_GE(restart.runs.size(), 1u);
    EXPECT_TRUE(Logged("after restart"));
}

TEST_F(TaskRunnerTest, AListThatRunsItselfStopsAtTheNestingLimit)
{
    EXPECT_TRUE(quest->RunItemTasks("Lamp", "self", 0, true));
    EXPECT_EQ(Count("nested too deep"), 1);
    // The same from a click, with the source rule.
    quest->FindItem("Lamp")->SetClickState("self");
    quest->ClickItem("Lamp");
    // The same warning within a second is counted, then written as a count.
    SystemDebug::Instance()->FlushRepeats();
    EXPECT_EQ(Count("nested too deep, not run ... repeated 1 times"), 1);
    EXPECT_EQ(Count("nested too deep"), 2);
}

} // namespace
