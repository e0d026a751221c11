// The hidden-object item bar: its grid from "slot_count", the found colour
// once an entry's flight has landed with its one-shot particle, buttons
// without an entry, hint-mode colours, clicks and the immediate hint, and
// where flights aim.
#include "tests/widgets/HintAndTasksSupport.h"

#include "engine/Camera2d.h"
#include "engine/gui/GUIButton.h"
#include "quest/FlyItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/ParticleNode.h"

#include <tinyxml2.h>
#include "widgets/WidgetHOItems.h"
#include "widgets/WidgetMainInventory.h"

namespace {

// Sets up the text bar with a map and camera of its own, so that particles have somewhere to
// appear. Unlike a game, the tests write the list and the groups separately, with List and Group,
// and nothing here keeps the two in step: a test that needs both must fill both. The usual order
// is BuildBar, List, ShowNow, then changes followed by Frame.
class HOItemsTest : public widgettest::HintAndTasksTest {
protected:
    void SetUp() override
    {
        HintAndTasksTest::SetUp();
        FlyingItems::Names().clear();
        map.CreateCameraNode(&camera, -1);
        quest->gameMap = &map;
        quest->levels->currentLevelId = "attic";
        quest->hoGroupSetID = "1";
    }
    void TearDown() override
    {
        // The quest holds a plain pointer to the fixture's map, which is destroyed with the
        // fixture, so the pointer is taken back first.
        quest->gameMap = nullptr;
        quest->hoList.clear();
        FlyingItems::Names().clear();
        HintAndTasksTest::TearDown();
    }
    // A bar at (100, 600) whose cells are 200 x 20 with the first centred
    // at (110, 20), spaced by 4.
    WidgetHOItems* BuildBar(int slotCount, const std::string& slotExtra = "")
    {
        // The bar is added to the manager but not shown; callers fill the list and then call
        // ShowNow themselves. slotExtra goes into the control tag as it stands, so it must be
        // complete attributes such as halign.
        entries.push_back(std::make_unique<WidgetLayout>());
        WidgetLayout& entry = *entries.back();
        entry.id = "HOG";
        entry.mapFile = dir.Write("maps/HOG.xml",
            "<map><nodes/><controls><control item_id=\"Slot\" x=\"110\" y=\"20\" width=\"200\" height=\"20\" "
                + slotExtra + "/></controls></map>");
        entry.x = 100;
        entry.y = 600;
        entry.slotCount = slotCount;
        entry.slotSpacing = 4;
        entry.fadeTime = 0;
        auto window = std::make_unique<WidgetHOItems>();
        WidgetHOItems* bar = window.get();
        bar->ApplyLayout(&entry, WidgetManager::Instance()->nextNumber);
        WidgetManager::Instance()->AddWidget(bar);
        windows.push_back(std::move(window));
        return bar;
    }
    // Replaces the whole list without a rebuild from the groups, so ids, order and flags are just
    // what the test gives.
    void List(std::vector<HOListEntry> list) { quest->hoList = std::move(list); }
    static HOListEntry Entry(const std::string& id, bool found = false, bool counted = false)
    {
        // The initialiser follows the field order, where counted comes before found, the reverse
        // of this helper's parameters. Entry("bells", false, true) is thus counted and not found.
        // The text is the id widened character by character, which suits plain ASCII ids.
        return HOListEntry { id, std::wstring(id.begin(), id.end()), counted, false, found };
    }
    void Group(const std::string& name, std::vector<std::string> members)
    {
        HOItemGroup group;
        group.groupNameID = name;
        for (const std::string& member : members)
            group.items[member] = HOItemGroup::Entry { member, false, false };
        // A group without members stands for a single item and still counts as 1. It is stored
        // under the level and set chosen in SetUp, and replaces a group of the same name.
        group.count = members.empty() ? 1 : int(members.size());
        quest->hoGroups["attic"]["1"][name] = group;
    }

    LMap map;
    ENG_Camera2d camera;
};

TEST_F(HOItemsTest, TheGridHasThreeRowsOfSlotCountByThreeColumns)
{
    struct Case {
        int slotCount;
        int columns;
    };
    // Columns are slotCount / 3 rounded down: 12 gives 4, 10 gives 3 with one slot dropped, and 2
    // gives none, so no buttons at all.
    for (const Case& c : { Case { 12, 4 }, Case { 10, 3 }, Case { 2, 0 } }) {
        WidgetHOItems* bar = BuildBar(c.slotCount);
        EXPECT_EQ(bar->columns, c.columns) << c.slotCount;
        ASSERT_EQ(bar->buttons.size(), size_t(3 * c.columns)) << c.slotCount;
        // Without columns the button list is empty, and back() below must not be called on it.
        if (c.columns == 0)
            continue;
        // Row-major: button 5 of 4 columns is row 1, column 1.
        const KTGUI::GUIButtonEx* last = bar->buttons.back();
        // The first cell's left is 110 - 100 = 10 and the step is 200 + 4 = 204, so the last of
        // four columns starts at 622 and the last of three at 418.
        EXPECT_EQ(last->left, 10 + (c.columns - 1) * 204) << c.slotCount;
        EXPECT_EQ(last->top, 10 + 2 * 24) << c.slotCount;
        EXPECT_EQ(last->Width(), 200);
        // The name is the button's index in the list, 11 for four columns.
        EXPECT_EQ(last->name, std::to_string(3 * c.columns - 1));
        windows.back()->ReleaseAll();
    }
}

TEST_F(HOItemsTest, AFoundEntryTurnsTheFoundColourWhenItsFlightLandsWithItsParticleOnce)
{
    tinyxml2::XMLDocument fireXml;
    fireXml.Parse("<node item_id=\"InventoryFire\" loop=\"1\"/>");
    // This looping node serves as the pattern. The bar is expected to play a separate node,
    // InventoryFire1, and to leave that one not looping.
    map.AddNode(new ParticleNode(*fireXml.RootElement(), nullptr));
    WidgetHOItems* bar = BuildBar(6);
    List({ Entry("clock"), Entry("key") });
    bar->ShowNow();
    EXPECT_EQ(bar->states[0], "n");
    EXPECT_EQ(bar->buttons[0]->GetText(), L"clock");
    EXPECT_EQ(bar->buttons[0]->textColor, bar->textColor);

    quest->hoList[1].found = true;
    FlyingItems::Names().insert("key");
    // The entry is already found, but its name is among the flying ones, so state "n", the plain
    // colour and the missing particle must all hold for this frame.
    Frame(*bar, 10);
    EXPECT_EQ(bar->states[1], "n") << "still flying";
    EXPECT_EQ(bar->buttons[1]->textColor, bar->textColor);
    EXPECT_EQ(map.GetNode("InventoryFire1"), nullptr);

    FlyingItems::Names().clear();
    Frame(*bar, 10);
    EXPECT_EQ(bar->states[1], "!");
    EXPECT_EQ(bar->buttons[1]->textColor, bar->foundColor);
    EXPECT_EQ(bar->buttons[1]->hoverTextColor, bar->foundColor);
    Node* fire = map.GetNode("InventoryFire1");
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(fire->visible);
    EXPECT_FALSE(static_cast<ParticleNode*>(fire)->loop) << "plays once";
    // The centre of the second cell on the screen.
    EXPECT_EQ(fire->x, float(100 + 10 + 204 + 100));
    // Bar top 600, cell top 10 and half the height of 20 give 620. The x above is 100 + 10 + 204 +
    // 100 = 414.
    EXPECT_EQ(fire->y, float(600 + 10 + 10));

    // Shown again: found entries take the found colour without a particle.
    fire->SetVisible(false);
    bar->HideNow();
    bar->ShowNow();
    EXPECT_EQ(bar->states[1], "!");
    EXPECT_EQ(bar->buttons[1]->textColor, bar->foundColor);
    // The particle was hidden by hand before the bar was shown again, so staying hidden means it
    // was not started a second time.
    EXPECT_FALSE(map.GetNode("InventoryFire1")->visible);
}

TEST_F(HOItemsTest, ButtonsWithoutAnEntryAreHiddenAndClicksBeyondTheListDoNothing)
{
    ButtonHint* hint = BuildHint();
    WidgetHOItems* bar = BuildBar(6);
    List({ Entry("clock"), Entry("key", true), Entry("bells", false, true) });
    Group("bells", { "bell_1", "bell_2" });
    bar->ShowNow();
    // Six buttons face three entries: 0 to 2 are shown and can be clicked, 3 to 5 are neither.
    for (size_t i = 0; i < bar->buttons.size(); ++i) {
        EXPECT_EQ(bar->buttons[i]->show != 0, i < 3) << i;
        EXPECT_EQ(bar->buttons[i]->enabled, i < 3) << i;
    }
    // Outside hint mode a click does nothing.
    bar->OnItemClick(bar->buttons[0], 0, 0, 0);
    EXPECT_TRUE(quest->pendingHintTarget.empty());
    EXPECT_FALSE(hint->IsCharging());

    hint->armed = true;
    // A button beyond the list (its name still says 4) and a found entry.
    bar->OnItemClick(bar->buttons[4], 0, 0, 0);
    // The hint is armed by now, so only the refusal of a found entry keeps this click from setting
    // a target.
    bar->OnItemClick(bar->buttons[1], 0, 0, 0);
    EXPECT_TRUE(quest->pendingHintTarget.empty());
    EXPECT_FALSE(hint->IsCharging());

    // A counted entry hints at its first unfound member.
    quest->hoGroups["attic"]["1"]["bells"].items["bell_1"].found = true;
    // bell_1 was marked found in the group alone. The list entry is unchanged, so the choice of
    // bell_2 rests on the group's own flags.
    bar->OnItemClick(bar->buttons[2], 0, 0, 0);
    EXPECT_EQ(quest->pendingHintTarget, "bell_2");
    EXPECT_TRUE(hint->IsCharging());

    // The list shrinks: the button of the lost entry goes away.
    quest->hoList.pop_back();
    // A plain frame is enough to follow the shorter list; the bar need not be shown again.
    Frame(*bar, 10);
    EXPECT_EQ(bar->buttons[2]->show, 0);
    EXPECT_FALSE(bar->buttons[2]->enabled);
}

TEST_F(HOItemsTest, HintModeColoursAndTheImmediateHintForTheLastEntry)
{
    ButtonHint* hint = BuildHint();
    WidgetHOItems* bar = BuildBar(6);
    Group("clock", {});
    Group("key", {});
    List({ Entry("clock"), Entry("key") });
    bar->ShowNow();
    hint->armed = true;
    Frame(*bar, 10);
    EXPECT_EQ(bar->buttons[0]->textColor, bar->activeColor);
    EXPECT_EQ(bar->buttons[0]->hoverTextColor, bar->hoverColor);
    EXPECT_TRUE(quest->pendingHintTarget.empty()) << "two entries left: the player chooses";

    // Both records are set because List does not derive one from the other. With the clock found
    // in each, the key is the one entry left.
    quest->hoGroups["attic"]["1"]["clock"].found = true;
    quest->hoList[0].found = true;
    Frame(*bar, 10);
    EXPECT_EQ(quest->pendingHintTarget, "key") << "a single entry left takes the hint at once";
    EXPECT_TRUE(hint->IsCharging());

    hint->armed = false;
    Frame(*bar, 10);
    EXPECT_EQ(bar->buttons[1]->textColor, bar->textColor);
    // Outside hint mode the hover colour equals the normal one, so an entry does not light up
    // under the mouse.
    EXPECT_EQ(bar->buttons[1]->hoverTextColor, bar->textColor);
}

TEST_F(HOItemsTest, FlightsAimAtTheEntrysTextAndCountedEntriesTakeTheirInstances)
{
    WidgetHOItems* bar = BuildBar(6, "halign=\"2\"");
    List({ Entry("clock"), Entry("bell", false, true) });
    bar->ShowNow();
    int x = 0, y = 0;
    bar->GetItemPosition("clock", x, y);
    const int w = bar->textWidths[0];
    // A width of -1 means not measured yet, and the expected x below would make no sense with it.
    ASSERT_GE(w, 0) << "measured";
    EXPECT_EQ(y, 600 + 10 + 10);
    // The text is centred in the cell, and the flight aims at the text's middle. Both halves are
    // rounded down: a width of 100 gives 110 + 50 + 50 = 210, while 101 gives 110 + 49 + 50 = 209.
    EXPECT_EQ(x, 100 + 10 + (200 - w) / 2 + w / 2);

    bar->GetItemPosition("bell_2", x, y);
    EXPECT_EQ(x != 0 || y != 0, true) << "an instance of the counted group";
    // x and y still hold the place of bell_2, so zeros show that a failed lookup overwrites them.
    bar->GetItemPosition("clock_2", x, y);
    EXPECT_EQ(x, 0) << "only the exact id of an entry that is not counted";
    EXPECT_EQ(y, 0);

    // The width is kept until the text changes.
    bar->textWidths[0] = 1234;
    // The planted width would be replaced if the call measured again, so finding 1234 afterwards
    // shows that the stored value is kept.
    bar->GetItemPosition("clock", x, y);
    EXPECT_EQ(bar->textWidths[0], 1234);
    quest->hoList[0].text = L"clock (2)";
    Frame(*bar, 10);
    EXPECT_EQ(bar->textWidths[0], -1);

    WidgetRect rect;
    EXPECT_TRUE(bar->GetItemRect("bell_1", rect));
    // For an instance of a counted entry the rectangle is a quarter of the cell wide on each side,
    // 50 + 50 = 100, instead of the full 200.
    EXPECT_EQ(rect.right - rect.left, 2 * (200 / 4));
    EXPECT_FALSE(bar->GetItemRect("nothing", rect));
}

TEST_F(HOItemsTest, AnArmedHintOnAGroupInTheMainInventoryTargetsItsFirstPieceLeft)
{
    ButtonHint* hint = BuildHint();
    auto* bar = Build<WidgetMainInventory>("Inventory",
        "<control item_id=\"Slot\" x=\"40\" y=\"30\" width=\"60\" height=\"50\"/>");
    Group("bells", { "bell_1", "bell_2" });
    quest->hoGroups["attic"]["1"]["bells"].items["bell_1"].found = true;
    KTGUI::GUIButtonEx button("", L"", 0, 0, 10, 10, 0, 0);
    // The click is matched to its group by the button's name, so a loose button that belongs to no
    // slot will do.
    button.name = "bells";
    bar->OnSlotClick(&button, 0, 0, 0);
    EXPECT_TRUE(quest->pendingHintTarget.empty()) << "not armed";
    hint->armed = true;
    bar->OnSlotClick(&button, 0, 0, 0);
    EXPECT_EQ(quest->pendingHintTarget, "bell_2");
    EXPECT_TRUE(hint->IsCharging());
}

} // namespace
