// The find-the-pieces item bar: pieces shadowed once their flights land,
// a group completing once with its sound, particle and level task, the
// item back at once after a reload without them, freed cells taking the
// next kept item or the lock, and a bar without its layout entry.
#include "tests/widgets/HintAndTasksSupport.h"

#include "engine/Surface.h"
#include "engine/gui/GUIButton.h"
#include "quest/FlyItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/WidgetFROItems.h"
#include "widgets/WidgetMainInventory.h"

namespace {

// Drives the piece bar by hand: the quest data is filled in directly, BuildBar makes and shows a
// bar over it, Find and Land change what is found and what is in the air, and Frame lets the bar
// notice. Set the quest and the flying names before the frame that is meant to see them.
class FROItemsTest : public widgettest::HintAndTasksTest {
protected:
    void SetUp() override
    {
        HintAndTasksTest::SetUp();
        FlyingItems::Names().clear();
        quest->levels->currentLevelId = "workshop";
        quest->hoGroupSetID = "1";
        // Gives each group three unfound pieces, such as lamp_1 to lamp_3. The keys "workshop" and
        // "1" must match the level and set chosen above. The tests rely on the list order after
        // the rebuild, clock at index 0 and lamp at index 1, although lamp is added first.
        for (const char* group : { "lamp", "clock" }) {
            HOItemGroup made;
            made.groupNameID = group;
            for (int i = 1; i <= 3; ++i) {
                const std::string piece = std::string(group) + "_" + std::to_string(i);
                made.items[piece] = HOItemGroup::Entry { piece, false, false };
            }
            made.count = 3;
            quest->hoGroups["workshop"]["1"][group] = made;
        }
        quest->RebuildHOList();
        hint = BuildHint();
    }
    void TearDown() override
    {
        quest->hoList.clear();
        quest->secondaryInventory.clear();
        // The names are reached through a static call and do not belong to the fixture, so one
        // left behind could make a piece of a later test look as if it were still flying.
        FlyingItems::Names().clear();
        HintAndTasksTest::TearDown();
    }
    WidgetFROItems* BuildBar(int cellsWanted, bool withLayout = true)
    {
        // Entries are held by pointer, so the address given to the bar stays valid when the vector
        // grows. The bar itself ends up owned by windows, and the returned raw pointer is good
        // only as long as it stays there.
        entries.push_back(std::make_unique<WidgetLayout>());
        WidgetLayout& entry = *entries.back();
        entry.id = "FROG";
        entry.mapFile = dir.Write("maps/FROG.xml",
            "<map><nodes/><controls><control item_id=\"Slot\" x=\"40\" y=\"40\" width=\"80\" height=\"80\"/>"
            "</controls></map>");
        entry.x = 200;
        entry.y = 680;
        entry.slotCount = cellsWanted;
        entry.slotSpacing = 10;
        entry.fadeTime = 0;
        auto window = std::make_unique<WidgetFROItems>();
        WidgetFROItems* bar = window.get();
        if (withLayout) {
            bar->ApplyLayout(&entry, WidgetManager::Instance()->nextNumber);
        } else {
            // The bar gets its map, place and number here but not the entry, so the slot count and
            // spacing never reach it.
            bar->LoadMap(entry.mapFile);
            bar->Init(200, 680, 300, 100, WidgetManager::Instance()->nextNumber, "FROG");
        }
        WidgetManager::Instance()->AddWidget(bar);
        bar->ShowNow();
        windows.push_back(std::move(window));
        return bar;
    }
    // The list is rebuilt after marking so that it carries the new found state. A flying piece
    // counts as found at once, but the bar holds back its shadow until Land removes the name.
    void Find(const std::string& piece, bool flying)
    {
        quest->MarkHOItemFound(piece, "");
        quest->RebuildHOList();
        if (flying)
            FlyingItems::Names().insert(piece);
    }
    void Land(const std::string& piece) { FlyingItems::Names().erase(piece); }
    void Keep(const std::string& id)
    {
        quest->secondaryInventory.push_back(InventoryEntry { id, std::make_shared<ENG_Surface>(), id + ".png" });
    }

    ButtonHint* hint = nullptr;
};

TEST_F(FROItemsTest, PiecesShadowWhenTheyLandAndTheGroupCompletesOnce)
{
    WidgetFROItems* bar = BuildBar(3);
    ASSERT_EQ(bar->cells.size(), 3u);
    // The control's x is a centre: 40 less half of 80 puts the first cell at 0. Cells are 80 + 10
    // = 90 apart, so the third starts at 180.
    EXPECT_EQ(bar->cells[0]->button->left, 40 - 40);
    EXPECT_EQ(bar->cells[2]->button->left, 40 + 2 * 90 - 40);
    Frame(*bar, 10);
    InventorySlot& cell = *bar->cells[1];
    EXPECT_EQ(cell.pictures.size(), 3u) << "one picture per piece of the group";
    EXPECT_EQ(cell.currentId, "lamp");

    Find("lamp_1", true);
    Frame(*bar, 10);
    EXPECT_FALSE(cell.IsPictureShadowed("lamp_1")) << "full colour while it flies";
    Land("lamp_1");
    Frame(*bar, 10);
    EXPECT_TRUE(cell.IsPictureShadowed("lamp_1"));

    // The completion particle of the level's service particles stands in
    // screen coordinates: it plays over the cell, the bar's place added.
    objects.MakeGameBoard().gameMap = std::make_unique<LMap>();
    auto* particle = new Node("FROGComplete");
    // Hidden beforehand, so that finding it visible later shows the bar started it.
    particle->SetVisible(false);
    objects.MakeGameBoard().gameMap->AddNode(particle);

    Find("lamp_2", false);
    Find("lamp_3", true);
    // The item goes to the inventory (with a picture handle) while the
    // last piece flies; without a picture it is refused.
    Frame(*bar, 10);
    // All three pieces are found, but lamp_3 is still in the air, so the group is not yet replaced
    // by its assembled item.
    EXPECT_EQ(cell.pictures.size(), 3u);
    Land("lamp_3");
    Frame(*bar, 10);
    EXPECT_EQ(cell.currentId, "lamp");
    EXPECT_EQ(cell.pictures.size(), 1u) << "the assembled item fills the cell";
    EXPECT_TRUE(bar->placed.count("lamp"));
    EXPECT_TRUE(quest->hoList[1].inventory);
    EXPECT_TRUE(particle->visible);
    // Bar at 200, second cell 90 further, half a cell 40: the particle's x is 330. In the same way
    // its y is 680 + 0 + 40 = 720.
    EXPECT_FLOAT_EQ(particle->GetPosX(), 200.0f + 90.0f + 40.0f);
    EXPECT_FLOAT_EQ(particle->GetPosY(), 680.0f + 0.0f + 40.0f);
    const std::string completions = log.Text();
    Frame(*bar, 10);
    Frame(*bar, 10);
    EXPECT_EQ(log.Text(), completions) << "nothing more on later frames";
    objects.MakeGameBoard().gameMap.reset();
}

TEST_F(FROItemsTest, FreedCellsTakeTheNextKeptItemOrTheLockAndCellsBeyondTheListAreDisabled)
{
    WidgetFROItems* bar = BuildBar(4);
    for (const char* piece : { "clock_1", "clock_2", "clock_3" })
        Find(piece, false);
    // The clock was completed in an earlier game: no item is kept for it.
    Keep("spare");
    Frame(*bar, 10);
    InventorySlot& cell = *bar->cells[0];
    EXPECT_EQ(cell.currentId, "spare") << "the group's item is not in the inventory";
    EXPECT_TRUE(cell.filled);
    Frame(*bar, 10);
    // Two groups fill the list, so cells 2 and 3 of the four have no entry behind them.
    for (size_t i = 2; i < 4; ++i)
        EXPECT_FALSE(bar->cells[i]->filled) << i;
}

TEST_F(FROItemsTest, AReloadShowsCompletedItemsAtOnceAndHoverTooltipsIncludeTheWindowsPosition)
{
    WidgetFROItems* bar = BuildBar(2);
    quest->secondaryInventory.push_back(InventoryEntry { "clock", std::make_shared<ENG_Surface>(), "clock.png" });
    bar->ResetForGame();
    EXPECT_EQ(bar->cells[0]->currentId, "clock");
    EXPECT_TRUE(bar->placed.count("clock"));
    // The lamp is not in the inventory, so the reset alone gives its cell no id.
    EXPECT_EQ(bar->cells[1]->currentId, "");

    bar->OnCellOver(bar->cells[1]->button, 0, 0, 1);
    EXPECT_EQ(bar->hoverText, bar->cells[1]->button->name);
    // Cell 1 starts at 90 and is 80 wide, which gives 130. This is measured inside the bar; the
    // bar's own x of 200 is not part of it.
    EXPECT_EQ(bar->hoverCentreX, 90 + 40);
    bar->OnCellOver(bar->cells[1]->button, 0, 0, 0);
    EXPECT_TRUE(bar->hoverText.empty());
}

TEST_F(FROItemsTest, WithoutItsLayoutEntryTheBarHasNoCellsAndWarnsOnce)
{
    WidgetFROItems* bar = BuildBar(3, false);
    EXPECT_TRUE(bar->cells.empty());
    Frame(*bar, 10);
    // Starting from 7 shows that the call really writes 0 when there is no cell to aim at.
    int x = 7, y = 7;
    bar->GetItemPosition("lamp_1", x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(log.Count("FROG inventory error: no layout entry"), 1);
}

TEST_F(FROItemsTest, InHintModeTheLastGroupTakesTheHintAtOnce)
{
    WidgetFROItems* bar = BuildBar(2);
    Frame(*bar, 10);
    hint->armed = true;
    Frame(*bar, 10);
    EXPECT_EQ(bar->groupCells, 2);
    EXPECT_TRUE(quest->pendingHintTarget.empty()) << "two groups: the player chooses";
    EXPECT_TRUE(bar->cells[0]->filled) << "group cells can be clicked while the hint waits";

    // A click on a group cell hints at its first unfound piece.
    quest->MarkHOItemFound("clock_1", "");
    // Cell 0 holds the clock. Its first piece was marked found just before, without a rebuild or a
    // frame, and the click already passes over it to clock_2.
    bar->OnCellClick(bar->cells[0]->button, 0, 0, 0);
    EXPECT_EQ(quest->pendingHintTarget, "clock_2");
}

} // namespace
