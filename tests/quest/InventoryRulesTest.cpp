// The inventory rules and the item actions of quest logic: adds, removals
// and clears with the surface cache's pictures, the item in hand with its
// level tasks, clicks on inventory items, taking items in each game mode,
// game modes, hint targets, the idle sparkle and the restart's mode word.
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"

#include "quest/BaseResources.h"
#include "app/Random.h"
#include "engine/EngineLib.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"
#include "quest/DCManager.h"
#include "quest/GamePort.h"
#include "quest/QUEffectCommand.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <functional>

namespace {

// A command object that runs an action.
struct Action : QUEffectCommand {
    explicit Action(std::function<void()> run) : action(std::move(run)) {}
    // The task's parameters are ignored because the closure has already captured what it works on.
    void SetParams(const QUTask&) override {}
    void Run() override { action(); }
    std::function<void()> action;
};

// Runs quest logic on real decoded pictures without a window: level "scene1" with three items on a
// map, and a second level "zone". SetUp starts the image manager, then the surface manager, then
// loads game, map and items. TearDown goes the other way, because inventory entries and nodes
// share surfaces that have to be let go before the managers end.
class InventoryRulesTest : public questtest::QuestFixture {
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        QuestFixture::SetUp();
        // Time moves only as far as a test tells it to, by passing milliseconds to the timer
        // manager's Update.
        objects.MakeTimers().ResumeAll();
        // Surfaces are decoded without a window; their uploads wait.
        render.backEnd = std::make_unique<OpenGLRender>();
        // No window sets the back end up here, so the flag is raised by hand; TearDown lowers it
        // again.
        render.backEnd->ready = 1;
        ASSERT_TRUE(images.Init());
        ASSERT_TRUE(surfaces.Init(&images, &render));
        engine.Lend(surfaces);
        // All files hold the same picture, so the tests tell pictures apart by path or by handle,
        // not by content. There is no "rope_mini.png", which is why the rope is added from a named
        // file.
        const std::string png = test::ReadFile(test::DataPath("images/picture.png"));
        for (const char* name : { "key", "key_mini", "lamp", "lamp_mini", "rope", "other_mini" })
            Write(std::string("images/") + name + ".png", png);
        // The three over states differ from "none", which makes each item a candidate for the idle
        // sparkle. The key's "clickInventory" task needs the lamp in hand, while its "Hint" task
        // is not tied to that item.
        Write("quitem/items.xml",
            "<ItemList>"
            "<Key><MouseOver IsOver='take'><OverState ID='take'/></MouseOver><MouseClick IsClick='take'>"
            "  <Tasks ID='take'/>"
            "  <Tasks ID='clickInventory'><t taskID='debugMessage' text='key on lamp' sourceID='Lamp'/></Tasks>"
            "  <Tasks ID='Hint'><t taskID='debugMessage' text='key hint' sourceID='anyitemorclear'/></Tasks></MouseClick></Key>"
            "<Lamp><MouseOver IsOver='use'><OverState ID='use'/></MouseOver><MouseClick IsClick='none'/></Lamp>"
            "<Rope><MouseOver IsOver='watch'><OverState ID='watch'/></MouseOver><MouseClick IsClick='none'/></Rope>"
            "</ItemList>");
        // The list that runs when the hand is emptied holds "resetItem", a command that empties
        // the hand once more. The hand rules rely on this to show that the list does not start
        // itself again.
        quest = LoadGame("<Level id='scene1' itemFile='resources/quitem/items.xml'>"
                         "<Tasks ID='ResetActiveInventoryItem'><t taskID='debugMessage' text='hand emptied'/>"
                         "<t taskID='resetItem'/></Tasks>"
                         "<Tasks ID='KeySetActive'><t taskID='debugMessage' text='key in hand'/></Tasks>"
                         "<Tasks ID='LampSetActive'><t taskID='debugMessage' text='lamp in hand'/></Tasks>"
                         "</Level>"
                         // A zoom zone's level: its first entry only, what
                         // runs along with every entry, and its exit.
                         "<Level id='zone'>"
                         "<Tasks ID='enterLevel' execOn='1'><t taskID='debugMessage' text='zone first entry'/></Tasks>"
                         "<Tasks ID='zoneEveryEntry' execWith='enterLevel'><t taskID='debugMessage' text='zone entry'/>"
                         "<t taskID='hide' destID='Lamp'/><t taskID='hide' destID='Rope'/></Tasks>"
                         "<Tasks ID='quitLevel'><t taskID='debugMessage' text='zone left'/></Tasks>"
                         "</Level>");
        QULevelManager::Instance()->SetActiveLevel("scene1");
        // The quest keeps a pointer to this fixture's command, which therefore has to outlive the
        // quest's tasks.
        quest->effectCommands["resetItem"] = &resetItem;
        Write("maps/scene.xml",
            "<map><nodes>"
            "<node item_id='Key' file='resources/images/key.png' x='100' y='100'/>"
            "<node item_id='Lamp' file='resources/images/lamp.png' x='200' y='100'/>"
            "<node item_id='Rope' file='resources/images/rope.png' x='300' y='100'/>"
            "</nodes></map>");
        ASSERT_TRUE(map.Load(folder + "maps/scene.xml", nullptr, true));
        quest->gameMap = &map;
        quest->InitQItemLoad(true, -1);
        // The quest keeps its own record of visibility beside the node's flag, and the idle
        // sparkle goes by that record.
        for (auto& [id, item] : quest->items)
            item->nodeVisible = true;
        // With false the mode is not stored in the level; the game modes test passes true to see
        // it stored.
        quest->SetGameMode(0, false);
    }
    void TearDown() override
    {
        // Entries and the hand share ownership of surfaces, so they are emptied while the surface
        // manager still runs.
        quest->ClearInventories();
        // The pointer is dropped before the nodes are freed, so that no later quest call can reach
        // them through it.
        quest->gameMap = nullptr;
        map.Clear();
        objects.Close();
        QuestFixture::TearDown();
        surfaces.End();
        images.End();
        // The uploads were waiting for a window that does not come in this test, so they are
        // thrown away.
        ENG_Textures::DiscardPending();
        render.backEnd->ready = 0;
        engine.End();
    }
    // Counts log lines, not occurrences within a line. The log is not emptied during a test, so
    // the numbers in the tables below are running totals.
    int Count(const std::string& part)
    {
        int n = 0;
        for (const std::string& line : LogLines())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // The cast gives null both for a name the map does not have and for a node that is not an
    // image, so either case ends in nullptr.
    ENG_Surface* Mini(const std::string& node)
    {
        auto* image = dynamic_cast<ImageNode*>(map.GetNode(node));
        return image ? image->GetMiniSurface() : nullptr;
    }
    // Builds the task a level's XML would carry. In game mode 2 val and val1 choose the inventory;
    // file travels in the task's text and matters to "takeItemFile".
    QUTask Take(const std::string& effect, const std::string& item, int val = 0, int val1 = 0,
        const std::string& file = "")
    {
        QUTask task;
        task.kind = 1;
        task.taskID = effect;
        task.destID = item;
        task.val = val;
        task.val1 = val1;
        task.text = file;
        return task;
    }

    ENG_Render render;
    ENG_ImageManager images;
    ENG_SurfaceManager surfaces;
    LMap map;
    QUItemManager* quest = nullptr;
    // The quest pointer is read when the command runs, not here, where it is still null.
    Action resetItem { [this] { quest->ResetActiveItem(false); } };
};

TEST_F(InventoryRulesTest, AnIdIsInOneListOnceAndTakesTheCachedPicture)
{
    ASSERT_NE(Mini("Key"), nullptr) << "the node found its \"_mini\" picture";
    EXPECT_TRUE(quest->AddPrimaryInventoryItem("Key", Mini("Key")));
    EXPECT_FALSE(quest->AddPrimaryInventoryItem("Key", Mini("Key")));
    // This add has no result to check; the size of 1 below shows that the repeated id was ignored.
    // The secondary add after it is refused too, since an id may be in one of the two lists only.
    quest->AddInventoryItem("Key", Mini("Key"));
    EXPECT_FALSE(quest->AddSecondaryInventoryItemFile("Key", "resources/images/other_mini.png"));
    EXPECT_EQ(quest->primaryInventory.size(), 1u);
    EXPECT_TRUE(quest->secondaryInventory.empty());
    // The entry comes back by value, and an empty itemID means that nothing was found, as the
    // check for "Nothing" shows.
    InventoryEntry key = quest->FindInventoryItem("Key");
    EXPECT_NE(key.fileSurface.find("images/key_mini.png"), std::string::npos) << key.fileSurface;
    EXPECT_EQ(key.surface.get(), Mini("Key")) << "the cache's shared handle";

    // A picture that is not the cache's adds nothing.
    ENG_Surface loose;
    EXPECT_FALSE(quest->AddPrimaryInventoryItem("Lamp", &loose));
    EXPECT_FALSE(quest->AddPrimaryInventoryItem("Lamp", nullptr));
    // A file that cannot be loaded still gives an entry.
    EXPECT_TRUE(quest->AddPrimaryInventoryItemFile("Lamp", "resources/images/missing.png"));
    // The entry exists without a picture, so code that draws or copies an entry has to expect a
    // null surface.
    EXPECT_EQ(quest->FindInventoryItem("Lamp").surface, nullptr);
    EXPECT_TRUE(quest->AddSecondaryInventoryItemFile("Rope", "resources/images/other_mini.png"));
    EXPECT_NE(quest->FindInventoryItem("Rope").surface, nullptr);
    EXPECT_TRUE(quest->FindInventoryItem("Nothing").itemID.empty());

    // The two removals answer differently: RemoveInventoryEntry tells whether an entry was there,
    // while RemoveInventoryItem is content as long as the item is absent afterwards.
    EXPECT_TRUE(quest->RemoveInventoryEntry("Rope"));
    EXPECT_FALSE(quest->RemoveInventoryEntry("Rope"));
    EXPECT_TRUE(quest->RemoveInventoryItem("Rope")) << "absent: true at once";
}

// The scripts hear an item come into the primary inventory ("ItemAdded" of
// the bar "Inventory") with the item already in the list and before the bars
// are told; a refused add, a secondary item and a removal raise nothing.
TEST_F(InventoryRulesTest, TheScriptsHearAnItemComeInBeforeTheBarsAreTold)
{
    questtest::RecordingPort port;
    // The port installed so far is remembered and put back at the end, because the recording port
    // is a local of this test.
    InventoryPort& installed = InventoryPort::Current();
    InventoryPort::Install(&port);
    TaskScriptPort& scripts = TaskScripts();
    // The handler below captures locals by reference, so the original has to return before the
    // test ends.
    const auto kept = scripts.raiseEvent;
    scripts.raiseEvent = [&](const std::string& object, const std::string& event) {
        // The size is taken at the moment of the event: "1" proves that the item is already in the
        // list when scripts hear of it.
        port.Note(object + "_on" + event + " " + std::to_string(quest->primaryInventory.size()));
    };
    const std::vector<std::string> added = { "Inventory_onItemAdded 1", "inventory changed" };
    // The cases share one inventory and depend on their order. The key comes in (size 1), is
    // refused, and is removed (size 0), so the lamp's event reports 1 again.
    const struct {
        const char* step;
        std::function<void()> run;
        std::vector<std::string> calls;
    } cases[] = {
        { "taken from the scene", [&] { quest->TakeItem(Take("takeItem", "Key")); }, added },
        { "refused", [&] { quest->AddPrimaryInventoryItem("Key", Mini("Key")); }, {} },
        { "removed", [&] { quest->RemoveInventoryEntry("Key"); }, { "inventory changed" } },
        { "from a file", [&] { quest->AddPrimaryInventoryItemFile("Lamp", "resources/images/missing.png"); }, added },
        { "secondary", [&] { quest->AddSecondaryInventoryItemFile("Rope", "resources/images/rope.png"); }, {} },
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the comparison covers order and number of this step's
        // calls alone.
        port.calls.clear();
        c.run();
        EXPECT_EQ(port.calls, c.calls) << c.step;
    }
    scripts.raiseEvent = kept;
    InventoryPort::Install(&installed);
}

TEST_F(InventoryRulesTest, HandRules)
{
    quest->AddPrimaryInventoryItem("Key", Mini("Key"));
    quest->AddPrimaryInventoryItem("Lamp", Mini("Lamp"));
    // The three counters are totals since the test began, not the change made by one step.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string inHand;
        int emptied; // "ResetActiveInventoryItem" runs
        int keySet;
        int lampSet;
    };
    // Traced: the key is taken (key 1) and clicked back (emptied 1), then taken again (key 2). The
    // lamp replaces it, which empties the hand first (emptied 2, lamp 1). Asking for the rope,
    // which is in no inventory, still puts the lamp back (emptied 3). The lamp returns (lamp 2),
    // and its removal leaves the totals alone because the level's list does not run.
    const std::vector<Case> cases = {
        { "take the key", [&] { EXPECT_TRUE(quest->SetActiveItem("Key")); }, "Key", 0, 1, 0 },
        { "the same item again puts it back",
            [&] { EXPECT_FALSE(quest->SetActiveItem("Key")); }, "", 1, 1, 0 },
        { "take the key again", [&] { quest->SetActiveItem("Key"); }, "Key", 1, 2, 0 },
        { "switching puts the first back", [&] { EXPECT_TRUE(quest->SetActiveItem("Lamp")); }, "Lamp", 2, 2, 1 },
        { "an item in no inventory is not taken", [&] { EXPECT_FALSE(quest->SetActiveItem("Rope")); }, "", 3, 2, 1 },
        { "take the lamp", [&] { quest->SetActiveItem("Lamp"); }, "Lamp", 3, 2, 2 },
        { "removing the item in hand empties the hand without the task",
            [&] { EXPECT_TRUE(quest->RemoveInventoryItem("Lamp")); }, "", 3, 2, 2 },
        { "a reset with empty hands does nothing", [&] { quest->ResetActiveItem(false); }, "", 3, 2, 2 },
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(quest->activeItem, c.inHand) << c.name;
        EXPECT_EQ(Count("hand emptied"), c.emptied) << c.name;
        EXPECT_EQ(Count("key in hand"), c.keySet) << c.name;
        EXPECT_EQ(Count("lamp in hand"), c.lampSet) << c.name;
    }
    EXPECT_EQ(quest->activeItemSurface, nullptr);
    EXPECT_TRUE(quest->FindInventoryItem("Lamp").itemID.empty());
    EXPECT_FALSE(Logged("nested too deep")) << "the task's own \"resetItem\" did not start it again";
}

TEST_F(InventoryRulesTest, TheSavedGamesInventoryRoundTrips)
{
    // The entries cover both ways in, a picture from the cache and a named file, as well as both
    // lists and an item in hand.
    quest->AddPrimaryInventoryItem("Key", Mini("Key"));
    quest->AddPrimaryInventoryItemFile("Rope", "resources/images/other_mini.png");
    quest->AddSecondaryInventoryItemFile("Lamp", "resources/images/lamp_mini.png");
    quest->SetActiveItem("Key");
    tinyxml2::XMLDocument saved;
    tinyxml2::XMLElement* game = saved.NewElement("game");
    saved.InsertEndChild(game);
    quest->WriteInventory(*game);
    const tinyxml2::XMLElement* inventory = game->FirstChildElement("Inventory");
    ASSERT_NE(inventory, nullptr);
    EXPECT_STREQ(inventory->Attribute("ActiveIItemID"), "Key");
    // The primary items are written in list order, so the second element is the rope.
    const tinyxml2::XMLElement* rope = inventory->FirstChildElement("InventoryItem")->NextSiblingElement("InventoryItem");
    ASSERT_NE(rope, nullptr);
    EXPECT_STREQ(rope->Attribute("IItemFileSurface"), "resources/images/other_mini.png");

    // Empties lists and hand, so that what is checked below can only come from the saved element.
    // The hand is emptied without the level's task.
    quest->ClearInventories();
    quest->ReadInventory(*inventory);
    ASSERT_EQ(quest->primaryInventory.size(), 2u);
    EXPECT_EQ(quest->primaryInventory[0].itemID, "Key");
    EXPECT_NE(quest->primaryInventory[0].surface, nullptr);
    EXPECT_EQ(quest->primaryInventory[1].itemID, "Rope");
    ASSERT_EQ(quest->secondaryInventory.size(), 1u);
    EXPECT_EQ(quest->activeItem, "Key");
    // The first line came from SetActiveItem above, the second from reading the save.
    EXPECT_EQ(Count("key in hand"), 2) << "taken in hand again with its level task";
}

TEST_F(InventoryRulesTest, TheHeldPictureOutlivesItsNode)
{
    quest->AddPrimaryInventoryItem("Key", Mini("Key"));
    quest->SetActiveItem("Key");
    // A plain pointer taken only for comparison; it keeps nothing alive. What does so is the
    // shared ownership of the hand and the inventory entry.
    ENG_Surface* held = quest->activeItemSurface.get();
    ASSERT_NE(held, nullptr);
    // A level change frees the map's nodes.
    quest->gameMap = nullptr;
    // Frees the node the picture came from. Were the hand to hold a plain pointer, it would dangle
    // from here on.
    map.Clear();
    EXPECT_EQ(quest->activeItemSurface.get(), held);
    EXPECT_GT(held->Width(), 0) << "still alive under ASan";
    EXPECT_EQ(quest->FindInventoryItem("Key").surface.get(), held);
}

TEST_F(InventoryRulesTest, ClearsGivePicturesBackAndTheScriptClearKeepsTheHand)
{
    quest->AddPrimaryInventoryItemFile("Rope", "resources/images/other_mini.png");
    // The weak pointer watches the picture without holding it, and the entry copied by
    // FindInventoryItem is gone at the end of the statement. The inventory's own entry is then
    // what keeps the picture in use.
    std::weak_ptr<ENG_Surface> rope = quest->FindInventoryItem("Rope").surface;
    quest->AddPrimaryInventoryItem("Key", Mini("Key"));
    quest->SetActiveItem("Key");
    quest->ClearInventory();
    EXPECT_TRUE(quest->primaryInventory.empty());
    EXPECT_EQ(quest->activeItem, "Key") << "\"clearInventory\" leaves the item in hand";
    EXPECT_TRUE(rope.expired()) << "the picture went back to the cache, which let it go";

    // The key may be added again although it is still in hand, since only the lists count for the
    // rule of one entry for each id. ClearInventories then empties the hand as well, which
    // ClearInventory did not.
    quest->AddPrimaryInventoryItem("Key", Mini("Key"));
    EXPECT_TRUE(quest->ClearInventories());
    EXPECT_TRUE(quest->activeItem.empty());
    EXPECT_TRUE(quest->primaryInventory.empty());
    EXPECT_EQ(Count("hand emptied"), 0) << "no level task, sound or flight";
}

TEST_F(InventoryRulesTest, FreeingTheQuestStatePutsTheItemInHandBackWithItsLevelTask)
{
    quest->AddPrimaryInventoryItem("Key", Mini("Key"));
    quest->SetActiveItem("Key");
    // Free goes through the normal way of emptying the hand, so the level's task runs once;
    // ClearInventories in the test before skips it.
    quest->Free();
    EXPECT_EQ(Count("hand emptied"), 1);
    EXPECT_TRUE(quest->activeItem.empty());
    EXPECT_TRUE(quest->primaryInventory.empty());
}

TEST_F(InventoryRulesTest, InventoryClicksQueueTasksByHintAndSource)
{
    quest->AddPrimaryInventoryItem("Key", Mini("Key"));
    quest->AddPrimaryInventoryItem("Lamp", Mini("Lamp"));
    EXPECT_FALSE(quest->ClickInventoryItem("Rope")) << "in no inventory";
    // An ordinary click returns false whether or not it queued tasks: the click with the lamp in
    // hand below queues one and still gives false. True comes from a hint click that found its
    // tasks.
    EXPECT_FALSE(quest->ClickInventoryItem("Key"));
    EXPECT_TRUE(quest->pendingTasks.empty()) << "the key's tasks need the lamp in hand";
    quest->SetActiveItem("Lamp");
    EXPECT_FALSE(quest->ClickInventoryItem("Key"));
    EXPECT_EQ(quest->pendingTasks.size(), 1u);
    // The click only queued the task; it takes effect in the next frame.
    quest->Update();
    EXPECT_EQ(Count("key on lamp"), 1);

    // An armed hint click is used up by the next click on an inventory item, whatever that click
    // finds, so one request for a hint covers one click.
    quest->hintClickArmed = true;
    EXPECT_TRUE(quest->ClickInventoryItem("Key"));
    EXPECT_FALSE(quest->hintClickArmed);
    quest->Update();
    EXPECT_EQ(Count("key hint"), 1);
    quest->hintClickArmed = true;
    EXPECT_FALSE(quest->ClickInventoryItem("Lamp")) << "no \"Hint\" tasks, but the armed click is spent";
    EXPECT_FALSE(quest->hintClickArmed);
}

TEST_F(InventoryRulesTest, TakeItemByGameMode)
{
    // The found number is the size of foundItems after the take, and nodeHidden tells whether the
    // node left the scene.
    struct Case {
        int mode;
        QUTask task;
        bool primary;
        bool secondary;
        size_t found;
        bool nodeHidden;
    };
    // Mode 0 puts the key in the primary list and hides its node. Mode 1 also uses the primary
    // list, but records a found item and leaves the node. In mode 2 val1 leads to the secondary
    // list with a found record, val to the primary list without one. Modes 3 and 6 take nothing,
    // though the call still returns true.
    const std::vector<Case> cases = {
        { 0, Take("takeItem", "Key"), true, false, 0, true },
        { 1, Take("takeItem", "Key"), true, false, 1, false },
        { 2, Take("takeItem", "Key", 0, 1), false, true, 1, false },
        { 2, Take("takeItem", "Key", 1, 0), true, false, 0, false },
        { 3, Take("takeItem", "Key"), false, false, 0, false },
        { 6, Take("takeItem", "Key"), false, false, 0, false },
    };
    for (const Case& c : cases) {
        quest->ClearInventories();
        quest->foundItems.clear();
        // A case in mode 0 hides the node, so it is shown again before each case.
        map.GetNode("Key")->SetVisible(true);
        quest->SetGameMode(c.mode, false);
        // Lowered after the mode is set, so that the flag seen below was raised by TakeItem
        // itself.
        quest->saveRequested = false;
        EXPECT_TRUE(quest->TakeItem(c.task));
        const std::string label = "mode " + std::to_string(c.mode) + " val " + std::to_string(c.task.val);
        EXPECT_EQ(!quest->primaryInventory.empty(), c.primary) << label;
        EXPECT_EQ(!quest->secondaryInventory.empty(), c.secondary) << label;
        EXPECT_EQ(quest->foundItems.size(), c.found) << label;
        EXPECT_EQ(!map.GetNode("Key")->visible, c.nodeHidden) << label;
        EXPECT_EQ(quest->saveRequested, c.mode <= 2) << label;
    }
    // An item already in the inventory: no found entry, still a save.
    quest->SetGameMode(1, false);
    quest->ClearInventories();
    quest->foundItems.clear();
    quest->TakeItem(Take("takeItem", "Key"));
    // The first take has raised the flag already; lowering it shows that the second, refused one
    // asks for a save too.
    quest->saveRequested = false;
    quest->TakeItem(Take("takeItem", "Key"));
    EXPECT_EQ(quest->foundItems.size(), 1u);
    EXPECT_TRUE(quest->saveRequested);
    // The result tells whether the task named a known way of taking, not whether an item came in:
    // a missing node gives true, an unknown effect name false.
    EXPECT_TRUE(quest->TakeItem(Take("takeItem", "NoSuchNode")));
    EXPECT_FALSE(quest->TakeItem(Take("takeSomething", "Key")));
}

TEST_F(InventoryRulesTest, ATakenNodeFadesOutOverTakeItemNodeFadeTimeAndIsRecordedHiddenAtOnce)
{
    // The setting counts hundredths of a second: 100 makes a fade of 1000 milliseconds, as the two
    // steps of 500 below show.
    VarDB::Instance()->SetInt("TakeItemNodeFadeTime", 100);
    Node* key = map.GetNode("Key");
    QUItem* item = quest->FindItem("Key");
    ASSERT_TRUE(key && item);
    Owned<DCManager> timedCommands;
    DCManager* dc = &timedCommands.Make();
    EXPECT_TRUE(quest->TakeItem(Take("takeItem", "Key")));
    // The timed command is named after the item with "FadeD" added, and that name is how the fade
    // can be found again.
    ASSERT_TRUE(dc->IsRunning("KeyFadeD"));
    EXPECT_TRUE(item->nodeVisibleSet);
    // The item's record runs ahead of the node: it says hidden from the first moment, while the
    // node on screen is still fading.
    EXPECT_FALSE(item->nodeVisible) << "a save during the fade records the node hidden";
    EXPECT_EQ(item->transparency, 0);
    ASSERT_EQ(quest->primaryInventory.size(), 1u);
    EXPECT_TRUE(quest->saveRequested);

    // The clock has to move before the commands are updated, since they work out their progress
    // from it. After 500 of 1000 milliseconds the value is half of 255, about 127.
    TimerManager::Instance()->Update(500);
    dc->Update();
    EXPECT_NEAR(key->entity.transparency, 127, 2) << "half way through one second";
    TimerManager::Instance()->Update(500);
    dc->Update();
    EXPECT_EQ(key->entity.transparency, 0);
    EXPECT_FALSE(key->visible);
    // The update that ends the fade hides the node; the command is checked to be gone after one
    // more update.
    dc->Update();
    EXPECT_FALSE(dc->Has("KeyFadeD"));

    // Leaving the level finishes a fade under way at once.
    key->SetVisible(true);
    key->entity.transparency = 255;
    // The key is still in the inventory from the first take and would be refused as a repeated id.
    quest->ClearInventories();
    EXPECT_TRUE(quest->TakeItem(Take("takeItem", "Key")));
    ASSERT_TRUE(dc->IsRunning("KeyFadeD"));
    // The command belongs to the level it was started in. Finishing by owner jumps to the end
    // state, hidden and at 0, without any time passing.
    dc->FinishByOwner("scene1");
    EXPECT_FALSE(key->visible);
    EXPECT_EQ(key->entity.transparency, 0);
    timedCommands.Reset();
}

TEST_F(InventoryRulesTest, TakeItemFileCutsMiniOnlyFromItsEnd)
{
    // Found items are recorded in mode 1, and their picture is what this test is about.
    quest->SetGameMode(1, false);
    struct Case {
        std::string file;
        std::string found;
    };
    // "_mini" goes only when it stands right before the extension, so "key_mini.png" becomes
    // "key.png" and "key_big.png" stays. "a.png" is shorter than "_mini.png" and must come through
    // whole, and a name that is nothing else leaves ".png".
    const std::vector<Case> cases = {
        { "resources/images/key_mini.png", "resources/images/key.png" },
        { "resources/images/key_big.png", "resources/images/key_big.png" },
        { "a.png", "a.png" },
        { "_mini.png", ".png" },
    };
    for (const Case& c : cases) {
        quest->ClearInventories();
        quest->foundItems.clear();
        quest->TakeItem(Take("takeItemFile", "Key", 0, 0, c.file));
        ASSERT_EQ(quest->foundItems.size(), 1u) << c.file;
        EXPECT_EQ(quest->foundItems[0].fileSurface, c.found);
        EXPECT_EQ(quest->FindInventoryItem("Key").fileSurface, c.file) << "the entry keeps its file";
    }
    quest->SetGameMode(2, false);
    quest->ClearInventories();
    // With both val and val1 set in mode 2, the secondary list wins.
    quest->TakeItem(Take("takeItemFile", "Key", 1, 1, "resources/images/key_mini.png"));
    EXPECT_EQ(quest->secondaryInventory.size(), 1u);
}

TEST_F(InventoryRulesTest, TakeToUsePutsTheNodeInHand)
{
    // The lamp is in no inventory, so this way into the hand skips the check that SetActiveItem
    // makes; the picture is the node's own small one.
    EXPECT_TRUE(quest->TakeToUse("Lamp"));
    EXPECT_EQ(quest->activeItem, "Lamp");
    EXPECT_EQ(quest->activeItemSurface.get(), Mini("Lamp"));
    // A node the map does not have still gives true and leaves the hand as it was.
    EXPECT_TRUE(quest->TakeToUse("Nothing"));
    EXPECT_EQ(quest->activeItem, "Lamp");
}

TEST_F(InventoryRulesTest, GameModes)
{
    VarDB* settings = VarDB::Instance();
    // The two settings differ, so the value 1 expected in mode 1 can only come from the
    // hidden-object setting.
    settings->SetInt("PenaltyEnableHog", 1);
    settings->SetInt("PenaltyEnableMini", 0);
    quest->AddPrimaryInventoryItem("Key", Mini("Key"));
    struct Case {
        int mode;
        bool keepsHand;
        int penalty;
        int gui;
    };
    // The cases run on from each other, starting in mode 0. The hand survives only when the mode
    // is the one already set, so the second case in mode 1 keeps the key and the first does not.
    const std::vector<Case> cases = {
        { 0, true, 0, 1 }, // the same mode again
        { 1, false, 1, 1 },
        { 1, true, 1, 1 },
        { 3, false, 0, 1 },
        { 0, false, 0, 1 },
        { 6, false, 0, 0 },
        { 5, false, 0, 0 }, // a number outside the table changes neither
    };
    for (const Case& c : cases) {
        quest->SetActiveItem("Key");
        // 7 here and 9 below are values no mode writes, so finding them afterwards means that the
        // mode left the setting alone.
        settings->SetInt("PenaltyEnable", 7);
        quest->guiVisible = 9;
        quest->SetGameMode(c.mode, false);
        const std::string label = "mode " + std::to_string(c.mode);
        EXPECT_EQ(quest->gameMode, c.mode) << label;
        EXPECT_EQ(quest->activeItem.empty(), !c.keepsHand) << label;
        if (c.mode != 5) {
            EXPECT_EQ(settings->GetInt("PenaltyEnable", -1), c.penalty) << label;
            EXPECT_EQ(quest->guiVisible, c.gui) << label;
        } else {
            EXPECT_EQ(settings->GetInt("PenaltyEnable", -1), 7);
            EXPECT_EQ(quest->guiVisible, 9);
        }
        // SetActiveItem puts an item back when it is already in hand, so a key left over from this
        // case would make the next one start with an empty hand.
        if (!quest->activeItem.empty())
            quest->ResetActiveItem(true);
    }
    quest->SetGameMode(4, true);
    EXPECT_EQ(QULevelManager::Instance()->GetLevelGameMode(""), 4) << "stored in the level";
}

TEST_F(InventoryRulesTest, HintTargetAndHintModes)
{
    // The result tells whether the target can be shown, not whether it was accepted: false comes
    // both for a refused target and, below, for a hidden node that is taken all the same. Callers
    // have to look at pendingHintTarget to tell the two apart.
    EXPECT_TRUE(quest->SetHintTarget("Key"));
    EXPECT_FALSE(quest->SetHintTarget("Lamp")) << "a target is pending";
    EXPECT_EQ(quest->pendingHintTarget, "Key");
    // The pending target lasts until the next frame, which makes room for another one.
    quest->Update();
    EXPECT_TRUE(quest->pendingHintTarget.empty());
    map.GetNode("Lamp")->SetVisible(false);
    EXPECT_FALSE(quest->SetHintTarget("Lamp")) << "hidden: no fly, but taken";
    EXPECT_EQ(quest->pendingHintTarget, "Lamp");
    // Uses up the hidden lamp, so that no target is pending during the checks that follow.
    quest->Update();

    VarDB* settings = VarDB::Instance();
    // Opposite values show that mode 2 and mode 1 each read their own setting; mode 0 gives false
    // although one of them is on.
    settings->SetInt("UseFlyHintForFROG", 0);
    settings->SetInt("UseFlyHintForHOG", 1);
    quest->SetGameMode(2, false);
    EXPECT_FALSE(quest->UseFlyHint());
    quest->SetGameMode(1, false);
    EXPECT_TRUE(quest->UseFlyHint());
    quest->SetGameMode(0, false);
    EXPECT_FALSE(quest->UseFlyHint());
    // The answer says whether there is anything to hint at. The next inventory click is armed in
    // spite of false, and turning hint mode off disarms it.
    EXPECT_FALSE(quest->SetHintMode(true)) << "no task list: nothing to hint";
    EXPECT_TRUE(quest->hintClickArmed);
    quest->SetHintMode(false);
    EXPECT_FALSE(quest->hintClickArmed);

    // No group left to find: a find-the-pieces scene still hints while its
    // list shows anything; a hidden-object scene does not.
    quest->hoList.push_back(HOListEntry { "cups", L"Cups", false, false, true });
    struct Case {
        int mode;
        bool listed;
        bool available;
    };
    for (const Case& c : { Case { 2, true, true }, Case { 1, true, false }, Case { 2, false, false } }) {
        quest->SetGameMode(c.mode, false);
        // The list is not filled again, so the case without it has to come last.
        if (!c.listed)
            quest->hoList.clear();
        EXPECT_EQ(quest->SetHintMode(true), c.available) << "mode " << c.mode << " listed " << c.listed;
    }
}

TEST_F(InventoryRulesTest, AShownTargetInAHiddenObjectSceneGetsTheHintFly)
{
    // The fly belongs to the hidden-object mode here; the same target in mode 0 further down
    // starts none.
    quest->SetGameMode(1, false);
    EXPECT_TRUE(quest->SetHintTarget("Key"));
    quest->Update();
    // With no window to hold the particles the attempt can only be seen by its warning, and no
    // counter is left behind.
    EXPECT_TRUE(Logged("Can't open flying hint particles")) << "the demo of this test has no hint window";
    EXPECT_EQ(quest->FindCounter("KeyHintFly"), nullptr);
    quest->SetGameMode(0, false);
    EXPECT_TRUE(quest->SetHintTarget("Key"));
    quest->Update();
    EXPECT_EQ(Count("Can't open flying hint particles"), 1) << "no fly in quest mode";
}

TEST_F(InventoryRulesTest, TheHintParticleFliesAlongItsCurveToTheTarget)
{
    Owned<WidgetManager> windowManager;
    // The window manager has to exist before the hint window is added to it.
    windowManager.Make().SetWindowNumbers(35);
    WidgetBaseMap hint;
    hint.Init(0, 0, 100, 100, 36, "Hint");
    // The flight looks its particles up by these names in the hint window's own map, not in the
    // level's map.
    for (const char* name : { "partHintStart", "partHintFly", "partHintPoint" })
        hint.nodeMap->AddNode(new Node(name));
    ASSERT_TRUE(WidgetManager::Instance()->AddWidget(&hint));
    quest->countersEnabled = true;
    quest->SetGameMode(1, false);
    // Turned on so that its being used up by the flight can be checked below.
    quest->SetHintMode(true);
    quest->SetHintTarget("Key");
    quest->Update();
    QUCounter* fly = quest->FindCounter("KeyHintFly");
    ASSERT_NE(fly, nullptr);
    // From the hint button (no container here: 0, 0) to the key (100, 100):
    // about 141 pixels at 5 a step.
    EXPECT_NEAR(fly->maxVal, 28, 1);
    EXPECT_TRUE(fly->temporary);
    EXPECT_FALSE(quest->hintMode) << "the hint is used";
    // Each pass gives the flight 20 milliseconds and one frame; 40 passes are a limit for a flight
    // that does not end. The counter is deleted when it lands, so fly must not be used after this
    // loop.
    for (int frame = 0; frame < 40 && quest->FindCounter("KeyHintFly"); ++frame) {
        TimerManager::Instance()->Update(20);
        quest->Update();
    }
    EXPECT_EQ(quest->FindCounter("KeyHintFly"), nullptr) << "the flight deleted its counter";
    Node* particle = hint.nodeMap->GetNode("partHintFly");
    // The particle may stop up to one step of 5 short of the target, which the tolerance of 6
    // allows for.
    EXPECT_NEAR(particle->GetPosX(), 100.0f, 6.0f);
    EXPECT_NEAR(particle->GetPosY(), 100.0f, 6.0f);
    EXPECT_EQ(hint.nodeMap->GetNode("partHintPoint")->GetPosX(), 100.0f);
    // The window is a local of this test and is taken out of the manager before it goes out of
    // scope.
    WidgetManager::Instance()->RemoveWidget(&hint);
    windowManager.Reset();
}

TEST_F(InventoryRulesTest, TheIdleSparkleNeverPicksTheSameNodeTwiceInARow)
{
    Random seeded(7);
    InstallRandom(&seeded);
    // Three candidates ("take", "use", "watch"); then two.
    for (int round = 0; round < 2; ++round) {
        // Starts empty in each round, so the first pick of a round is compared with nothing.
        std::string last;
        for (int pick = 0; pick < 40; ++pick) {
            Node* node = quest->PickRandomInteractiveNode();
            ASSERT_NE(node, nullptr);
            EXPECT_NE(node->name, last);
            last = node->name;
        }
        // After the first round this takes the rope out, and the second round has to alternate
        // between the two that remain. The quest's record decides here; the node itself stays
        // visible.
        quest->FindItem("Rope")->nodeVisible = false;
    }
    quest->FindItem("Lamp")->nodeVisible = false;
    // With a single candidate the rule against repeats gives way, otherwise there would be nothing
    // to pick the second time.
    EXPECT_EQ(quest->PickRandomInteractiveNode(), map.GetNode("Key")) << "one candidate: that one";
    EXPECT_EQ(quest->PickRandomInteractiveNode(), map.GetNode("Key"));
    // An over state of "none" takes the last candidate out, and the answer is then null.
    quest->FindItem("Key")->SetOverState("none");
    EXPECT_EQ(quest->PickRandomInteractiveNode(), nullptr);
    // The generator is a local of this test, so it is taken out before it is destroyed.
    InstallRandom(nullptr);
}

TEST_F(InventoryRulesTest, AZoomZonesEntryRunsUnderItsScheduleAndKeepsWhatPlayShowed)
{
    Node* lamp = map.GetNode("Lamp");
    Node* rope = map.GetNode("Rope");
    // Items that play has not changed yet.
    quest->FindItem("Lamp")->changed = false;
    quest->FindItem("Rope")->changed = false;
    // The first entry runs both lists: "enterLevel" itself and "zoneEveryEntry", which is tied to
    // it and hides lamp and rope.
    quest->EnterOrQuitLevel("zone", true);
    EXPECT_EQ(Count("zone first entry"), 1);
    EXPECT_EQ(Count("zone entry"), 1);
    EXPECT_FALSE(lamp->visible);
    EXPECT_TRUE(QULevelManager::Instance()->FindLevel("zone")->levelIsActive);
    quest->EnterOrQuitLevel("zone", false);
    EXPECT_EQ(Count("zone left"), 1);

    // Play shows the lamp; the rope is shown behind the item's back, so
    // its record still says hidden.
    quest->SetNodeVisible("Lamp", true);
    rope->SetVisible(true);
    quest->EnterOrQuitLevel("zone", true);
    EXPECT_EQ(Count("zone first entry"), 1) << "\"execOn\" 1: the first entry only";
    EXPECT_EQ(Count("zone entry"), 2) << "its \"execWith\" task runs on every entry";
    EXPECT_TRUE(lamp->visible) << "a node that play has shown stays shown";
    EXPECT_FALSE(rope->visible);
}

TEST_F(InventoryRulesTest, ARestartWithAnUnknownWordChangesNothing)
{
    quest->AddPrimaryInventoryItem("Key", Mini("Key"));
    quest->FindItem("Lamp")->SetOverState("none");
    // The word is checked before anything is touched: the key stays in the inventory and the lamp
    // keeps the changed over state.
    EXPECT_FALSE(quest->RestartGame("restrat", L""));
    EXPECT_TRUE(Warned("Game: Unknown restart mode: restrat"));
    EXPECT_EQ(quest->primaryInventory.size(), 1u);
    EXPECT_EQ(quest->FindItem("Lamp")->mouseOverState, "none");

    // A known word empties the inventory and brings the lamp's over state back from "none" to the
    // "use" of its item file.
    EXPECT_TRUE(quest->RestartGame("reset", L""));
    EXPECT_TRUE(quest->primaryInventory.empty());
    EXPECT_EQ(quest->FindItem("Lamp")->mouseOverState, "use") << "items back to their files";
}

} // namespace
