// The main inventory bar: its slots from "slot_count" and "slot_spacing",
// the scroll offset as items come and go, the arrows, the slot positions
// flights aim at, hover scale, shadows while held, take in hand and drop,
// and slots that outlive nothing they point at.
#include "widgets/WidgetMainInventory.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Surface.h"
#include "engine/gui/GUIButton.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ControlNode.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "tests/support/EngineObjects.h"
#include "widgets/Inventory.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetManager.h"
#include "game/GameObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Fixture for the main inventory bar with real quest logic, an input object the tests can write to
// and a published container. Items enter and leave the quest logic's list, the bar shows a window
// of that list in its slots, and scrollOffset is the index of the first entry shown. Tests call
// Build first, change the list through Add and Remove, and use Frame for work the bar leaves to
// its next update.
class MainInventoryTest : public ::testing::Test {
protected:
    test::EngineObjects engineObjects;
    test::UnstartedEngine engine;
    void SetUp() override
    {
        // The engine borrows the fixture's input object, so Frame can fake mouse presses. TearDown
        // takes it back before ending the engine.
        engine.Lend(input);
        objects.MakeWindowManager().SetWindowNumbers(35);
        objects.MakeTimers().ResumeAll();
        quest = &objects.MakeQuestLogic();
        quest->levels->currentLevelId.clear();
        FlyingItems::Names().clear();
        objects.InstallQuestPorts(nullptr, nullptr);
        // Published before any bar is built, because the bar registers itself with the current
        // container.
        Inventory::SetInstance(&container);
    }
    void TearDown() override
    {
        // The bar goes first, while the container, quest logic and window manager it refers to are
        // still there. The list is cleared next, because quest points into objects and is invalid
        // after objects.Close.
        bar.reset();
        Inventory::SetInstance(nullptr);
        quest->primaryInventory.clear();
        FlyingItems::Names().clear();
        engine.GiveBack();
        objects.Close();
        engine.End();
        ControlNodeMap::Shared().Clear();
        VarDB::Instance()->Clear();
    }
    // A bar at (100, 600) whose slots are width x 50 with their first
    // centre at (40, 30).
    WidgetMainInventory& Build(int slots, int spacing, int width = 60, bool arrows = true)
    {
        // Controls are placed by their centres. A slot 60 wide centred at 40 starts at x 10, and
        // the panel covers 0 to 400.
        std::string controls = "<control item_id=\"Slot\" x=\"40\" y=\"30\" width=\"" + std::to_string(width)
            + "\" height=\"50\"/><control item_id=\"Panel\" x=\"200\" y=\"30\" width=\"400\" height=\"60\"/>";
        if (arrows)
            controls += "<control item_id=\"LeftArrowButton\" x=\"5\" y=\"30\" width=\"10\" height=\"20\"/>"
                        "<control item_id=\"RightArrowButton\" x=\"395\" y=\"30\" width=\"10\" height=\"20\"/>";
        entry.id = "Inventory";
        entry.mapFile = dir.Write("gui/bar.xml", "<map><nodes/><controls>" + controls + "</controls></map>");
        entry.x = 100;
        entry.y = 600;
        entry.slotCount = slots;
        entry.slotSpacing = spacing;
        entry.fadeTime = 0;
        bar = std::make_unique<WidgetMainInventory>();
        bar->ApplyLayout(&entry, WidgetManager::Instance()->nextNumber);
        WidgetManager::Instance()->AddWidget(bar.get());
        bar->ShowNow();
        return *bar;
    }
    void Add(const std::string& id)
    {
        // Writing to the list directly tells nobody, so the bar is refreshed by hand. Before a bar
        // is built there is nothing to refresh.
        quest->primaryInventory.push_back(InventoryEntry { id, std::make_shared<ENG_Surface>(), id + ".png" });
        if (container.mainInventory)
            container.mainInventory->RefreshSlots();
    }
    void Remove(const std::string& id)
    {
        // Goes through quest logic, which refreshes the bar itself, so no extra call is needed
        // here.
        quest->RemoveInventoryEntry(id);
    }
    // The ids the slots show, "-" for an empty slot.
    std::string Shown()
    {
        std::string out;
        for (const auto& slot : bar->slots)
            out += (out.empty() ? "" : " ") + (slot->currentId.empty() ? std::string("-") : slot->currentId);
        return out;
    }
    void Frame(int mouseX = 0, int mouseY = 0, bool mouseFree = false, bool press = false)
    {
        // The press lasts for one update and is cleared afterwards, so a later Frame does not
        // repeat it.
        input.mouse[EngineMouse::Left].pressed = press ? 1 : 0;
        bar->Update(mouseX, mouseY, mouseFree);
        input.mouse[EngineMouse::Left].pressed = 0;
    }

    widgettest::LogCapture log;
    test::TempDir dir;
    ENG_Input input;
    // The window manager, the timers, quest logic and its ports.
    GameObjects objects;
    // The bar is given this entry's address, so the entry must outlive it.
    WidgetLayout entry;
    QUItemManager* quest = nullptr;
    // The published container, which the bar registers with.
    Inventory container;
    std::unique_ptr<WidgetMainInventory> bar;
};

TEST_F(MainInventoryTest, SlotsAreLaidOutFromTheLayoutAndRegisterWithQuestLogic)
{
    WidgetMainInventory& inventory = Build(3, 10);
    ASSERT_EQ(inventory.slots.size(), 3u);
    EXPECT_EQ(container.mainInventory, &inventory);
    for (int i = 0; i < 3; ++i) {
        const InventorySlot& slot = *inventory.slots[size_t(i)];
        // The step between slots is 60 + 10 = 70 and half a slot is 30, so the left edges are 10,
        // 80 and 150. The top edge is 30 - 25 = 5.
        EXPECT_EQ(slot.x, float(40 + i * 70 - 30)) << i;
        EXPECT_EQ(slot.y, 5.0f);
        EXPECT_EQ(slot.button->name, "InventoryButton" + std::to_string(i));
        EXPECT_FALSE(slot.button->enabled) << "empty slots cannot be clicked";
    }
    EXPECT_FALSE(inventory.leftArrow->enabled);
    EXPECT_FALSE(inventory.rightArrow->enabled);
}

TEST_F(MainInventoryTest, TheScrollOffsetFollowsTheList)
{
    WidgetMainInventory& inventory = Build(3, 10);
    // An action followed by the state expected after it. The scroll actions also run a frame,
    // because an arrow changes the offset at once but the slots at the next update.
    struct Step {
        std::function<void()> act;
        int offset;
        std::string shown;
        bool left;
        bool right;
    };
    // Adding scrolls to the end: five items in three slots give offset 5 - 3 = 2. Removing lowers
    // the offset when the end would leave a gap, so four items give 1. Scrolling past either end
    // changes nothing.
    const std::vector<Step> steps = {
        { [&] { Add("a"); Add("b"); }, 0, "a b -", false, false },
        { [&] { Add("c"); Add("d"); Add("e"); }, 2, "c d e", true, false },
        { [&] { Remove("e"); }, 1, "b c d", true, false },
        { [&] { inventory.OnScrollLeft(nullptr, 0, 0, 0); Frame(); }, 0, "a b c", false, true },
        { [&] { inventory.OnScrollLeft(nullptr, 0, 0, 0); Frame(); }, 0, "a b c", false, true },
        { [&] { Remove("c"); }, 0, "a b d", false, false },
        { [&] { Add("f"); }, 1, "b d f", true, false },
        { [&] { inventory.OnScrollLeft(nullptr, 0, 0, 0); Frame(); }, 0, "a b d", false, true },
        { [&] { inventory.OnScrollRight(nullptr, 0, 0, 0); Frame(); }, 1, "b d f", true, false },
        { [&] { inventory.OnScrollRight(nullptr, 0, 0, 0); Frame(); }, 1, "b d f", true, false },
        { [&] { Remove("a"); Remove("b"); }, 0, "d f -", false, false },
    };
    // The steps share one bar, so each starts from the state the previous one left and their order
    // matters.
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(inventory.scrollOffset, steps[i].offset) << "step " << i;
        EXPECT_EQ(Shown(), steps[i].shown) << "step " << i;
        // The left arrow is enabled while the offset is above 0, the right one while offset + 3 is
        // less than the number of items.
        EXPECT_EQ(inventory.leftArrow->enabled, steps[i].left) << "step " << i;
        EXPECT_EQ(inventory.rightArrow->enabled, steps[i].right) << "step " << i;
    }
}

TEST_F(MainInventoryTest, SlotPositionsScrollTheBarToTheItem)
{
    WidgetMainInventory& inventory = Build(5, 10);
    for (const char* id : { "a", "b", "c", "d", "e", "f", "g" })
        Add(id);
    inventory.OnScrollLeft(nullptr, 0, 0, 0);
    inventory.scrollOffset = 0;
    Frame();
    int x = 0, y = 0;
    // An item not yet in the list takes the slot after the last one.
    inventory.GetSlotPosition("new", x, y);
    // Seven items occupy indexes 0 to 6, so the new one would be index 7. The last of five slots
    // shows it at offset 7 - 4 = 3.
    EXPECT_EQ(inventory.scrollOffset, 3);
    EXPECT_EQ(x, 100 + 10 + 4 * 70 + 30);
    EXPECT_EQ(y, 600 + 5 + 25);
    EXPECT_TRUE(inventory.needsRefresh) << "the slots change at the next update";
    Frame();
    inventory.GetSlotPosition("b", x, y);
    // Item b has index 1, left of the visible range at offset 3, so the bar scrolls back just far
    // enough to put it in the first slot.
    EXPECT_EQ(inventory.scrollOffset, 1);
    EXPECT_EQ(x, 100 + 10 + 30);
    inventory.collapsed = true;
    inventory.GetSlotPosition("b", x, y);
    EXPECT_EQ(y, 600 + 5) << "collapsed: the slot's top edge";
    WidgetRect rect;
    EXPECT_TRUE(inventory.GetItemRect("c", rect));
    EXPECT_EQ(rect.right - rect.left, 60);
}

TEST_F(MainInventoryTest, ABarWithoutSlotsOrWidthAnswersSafely)
{
    WidgetMainInventory& none = Build(0, 10);
    Add("a");
    // Starting from 7 shows that the call writes zeros even when there is no slot to answer with.
    int x = 7, y = 7;
    none.GetSlotPosition("a", x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    WidgetRect rect;
    EXPECT_FALSE(none.GetItemRect("a", rect));

    // Zero-width slots with no spacing: hovering maps the button to its own
    // slot.
    WidgetMainInventory& flat = Build(2, 0, 0);
    Frame();
    flat.OnSlotOver(flat.slots[1]->button, 0, 0, 1);
    EXPECT_EQ(InventorySlot::Hovered(), flat.slots[1].get());
    flat.OnSlotOver(flat.slots[1]->button, 0, 0, 0);
    EXPECT_EQ(InventorySlot::Hovered(), nullptr);
}

TEST_F(MainInventoryTest, HeldAndFlyingItemsAreShadowedAndIgnoreTheMouse)
{
    WidgetMainInventory& inventory = Build(3, 10);
    Add("a");
    Add("b");
    Frame();
    EXPECT_FALSE(inventory.slots[0]->pictures.at("a")->hidden) << "shown after the first update";
    EXPECT_FALSE(inventory.IsItemShadowed("a"));
    // From here a is in hand and b, added to the set below, is flying. Either state is enough to
    // shadow an item after the next frame.
    inventory.OnSlotClick(inventory.slots[0]->button, 0, 0, 0);
    EXPECT_EQ(quest->activeItem, "a") << "a click takes the item in hand";
    FlyingItems::Names().insert("b");
    Frame();
    EXPECT_TRUE(inventory.IsItemShadowed("a"));
    EXPECT_TRUE(inventory.IsItemShadowed("b"));
    inventory.OnSlotOver(inventory.slots[1]->button, 0, 0, 1);
    EXPECT_TRUE(inventory.hoverText.empty()) << "no tooltip for a flying item";
    EXPECT_EQ(InventorySlot::Hovered(), nullptr);

    // A press on the bar away from slots and arrows drops the item; on an
    // arrow it only scrolls.
    Frame(100 + 5, 600 + 30, true, true);
    // The press at (105, 630) is (5, 30) inside the bar, the centre of the left arrow.
    EXPECT_EQ(quest->activeItem, "a") << "on the left arrow";
    // This press is at (300, 30) inside the bar: past the last slot, which ends at 210, and before
    // the right arrow, which starts at 390. It hits bare panel and so drops the item.
    Frame(100 + 300, 600 + 30, true, true);
    EXPECT_TRUE(quest->activeItem.empty());
}

TEST_F(MainInventoryTest, AHoveredPictureGrowsAndShrinksAtTheSettingsRate)
{
    // The scale is a percentage and the time is in milliseconds for the whole change, so the
    // picture grows by 0.2 per second.
    VarDB::Instance()->SetInt("InventorySlotMouseOverScale", 120);
    VarDB::Instance()->SetInt("InventorySlotScaleTime", 1000);
    WidgetMainInventory& inventory = Build(3, 10);
    Add("a");
    Frame();
    InventorySlot& slot = *inventory.slots[0];
    inventory.OnSlotOver(slot.button, 0, 0, 1);
    // Half a second adds 0.1. Another full second would reach 1.3, so the scale is held at 1.2.
    // Once the mouse leaves, a quarter second takes off 0.05 and gives 1.15.
    slot.UpdatePictures(0.5);
    EXPECT_NEAR(slot.pictures.at("a")->scale, 1.1, 1e-9);
    slot.UpdatePictures(1.0);
    EXPECT_NEAR(slot.pictures.at("a")->scale, 1.2, 1e-9) << "clamped";
    inventory.OnSlotOver(slot.button, 0, 0, 0);
    slot.UpdatePictures(0.25);
    EXPECT_NEAR(slot.pictures.at("a")->scale, 1.15, 1e-9);
}

TEST_F(MainInventoryTest, ReleasingTheControlsForgetsTheHoveredSlot)
{
    WidgetMainInventory& inventory = Build(3, 10);
    Add("a");
    Frame();
    inventory.OnSlotOver(inventory.slots[0]->button, 0, 0, 1);
    ASSERT_NE(InventorySlot::Hovered(), nullptr);
    // Reload destroys the slots and builds new ones. The hovered slot is a shared pointer outside
    // the bar's own list, so it must be reset or it would refer to a destroyed slot.
    inventory.Reload();
    EXPECT_EQ(InventorySlot::Hovered(), nullptr);
    EXPECT_EQ(inventory.slots.size(), 3u) << "built again";
    EXPECT_EQ(Shown(), "a - -");
}

TEST_F(MainInventoryTest, AnEntryWithoutAPictureShowsTheLockAndCannotBeClicked)
{
    WidgetMainInventory& inventory = Build(3, 10);
    // Added directly because Add supplies a picture with every item, so the refresh has to be
    // called by hand as well.
    quest->primaryInventory.push_back(InventoryEntry { "ghost", nullptr, "" });
    inventory.RefreshSlots();
    // The bar's map has no nodes, so this message shows that the slot looked for its lock picture
    // in place of the item's.
    EXPECT_TRUE(log.Contains("Game: Main inventory error: Lock node not found"));
    EXPECT_FALSE(inventory.slots[0]->button->enabled);
}

} // namespace
