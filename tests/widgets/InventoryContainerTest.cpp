// The in-game container: the factory and the loading step (one layout entry
// per call, registered in layout order, the dialog template and unknown ids
// registering nothing), game-mode switching, item positions by mode, the
// flying-item set with its hog-mode base names, and the two-step shutdown.
#include "widgets/Inventory.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "game/GameObjects.h"
#include "quest/QUItemManager.h"
#include "scene/ControlNode.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/WidgetManager.h"
#include "tests/support/ProcessServices.h"
#include "tests/support/BoardObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture with a complete container over a five-entry layout written to a temporary folder. SetUp
// publishes the layout path, then makes the window manager and timers, then the container. The
// tests drive the loading themselves, usually through LoadAll. The settings and the flying-item
// names are process-wide, so TearDown empties them for the next test.
class ContainerTest : public ::testing::Test {
protected:
    test::EngineObjects engineObjects;
    // The diary and the guide, which the notepad and the guide windows show.
    test::Documents documents;
    void SetUp() override
    {
        // All five entries share this window map. Its one control is placed by its centre, so with
        // the bar at (300, 600) the control's centre is at (400, 650), the position the item tests
        // expect.
        const std::string bar = dir.Write("gui/bar.xml",
            "<map><nodes/><controls><control item_id=\"Frame\" x=\"100\" y=\"50\" width=\"200\" height=\"100\"/>"
            "</controls></map>");
        // Sorted by order, with the later entry first on a tie, these load as WindowPauseMenu,
        // HOG, Inventory, Nobody and WidgetDialogBox. The last two register no window.
        dir.Write("gui/Layout.xml",
            "<map><inventory>"
            "<widget id=\"Inventory\" map_file=\"" + bar + "\" order=\"2\" x=\"300\" y=\"600\"><show mode=\"quest\"/></widget>"
            "<widget id=\"HOG\" map_file=\"" + bar + "\" order=\"2\" x=\"300\" y=\"650\"><show mode=\"hog\"/></widget>"
            "<widget id=\"Nobody\" map_file=\"" + bar + "\" order=\"3\"/>"
            "<widget id=\"WidgetDialogBox\" map_file=\"" + bar + "\" order=\"4\"/>"
            "<widget id=\"WindowPauseMenu\" map_file=\"" + bar + "\" order=\"1\"/>"
            "</inventory></map>");
        // The path has to be set before the container is initialised, because the layout is
        // already read before the first LoadNextWidget call.
        VarDB::Instance()->SetString("Inventory", dir.str() + "/gui/Layout.xml");
        // Numbering starts at 35. The container is added before any window, so the first window
        // loaded gets 36.
        objects.MakeWindowManager().SetWindowNumbers(35);
        objects.MakeTimers().ResumeAll();
        inventory = std::make_unique<Inventory>();
        inventory->Init(0, 0, 1024, 768, 35, "InGameWidgets");
        WidgetManager::Instance()->AddWidget(inventory.get());
        FlyingItems::Names().clear();
    }
    void TearDown() override
    {
        // Both shutdown steps take windows out of the window manager's list, so they run while the
        // manager still exists. objects.Close comes after the container is gone.
        inventory->DestroyWidgets();
        inventory->DeleteWidgets();
        inventory.reset();
        FlyingItems::Names().clear();
        objects.Close();
        // Quest logic, where a test made it.
        ControlNodeMap::Shared().Clear();
        VarDB::Instance()->Clear();
    }
    void LoadAll()
    {
        // Counting starts at 1 so that the final call, the one returning true, is included: four
        // entries handled and one closing call give 5.
        int calls = 1;
        while (!inventory->LoadNextWidget())
            ++calls;
        loadCalls = calls;
    }

    widgettest::LogCapture log;
    test::TempDir dir;
    // The window manager and the timers.
    GameObjects objects;
    // Held by pointer so that TearDown can destroy the container before the services it uses.
    std::unique_ptr<Inventory> inventory;
    int loadCalls = 0;
};

TEST_F(ContainerTest, EachLoadingCallHandlesOneLayoutEntryInLayoutOrder)
{
    EXPECT_TRUE(inventory->LayoutLoaded());
    WidgetManager* manager = WidgetManager::Instance();
    // The pause window is written last in the layout but has the lowest order, so the first call
    // handles it.
    EXPECT_FALSE(inventory->LoadNextWidget()) << "the factory and the first entry";
    EXPECT_EQ(manager->FindWidget("WindowPauseMenu"), inventory->FindWindow("WindowPauseMenu"));
    EXPECT_EQ(manager->NumberOf(inventory->FindWindow("WindowPauseMenu")), 36);
    LoadAll();
    EXPECT_EQ(loadCalls, 5) << "four more entries, then done";
    EXPECT_TRUE(inventory->IsLoaded());
    EXPECT_EQ(inventory->lastAppliedMode, 6);
    // Equal orders: the entry written later first.
    EXPECT_EQ(manager->NumberOf(inventory->FindWindow("HOG")), 37);
    // Inventory and HOG both have order 2. HOG is written later, so it is registered first with 37
    // and Inventory follows with 38. The layer matches the number.
    EXPECT_EQ(manager->NumberOf(inventory->FindWindow("Inventory")), 38);
    EXPECT_EQ(inventory->FindWindow("Inventory")->layer, 38);
    EXPECT_EQ(manager->Widgets().size(), 4u) << "the container and three windows";
    EXPECT_EQ(log.Count("Game: Load inventory warning: widget without map: Nobody"), 1);
    // The dialog entry gives no window either, but it is kept as the template instead of being
    // reported like Nobody.
    EXPECT_EQ(log.Count("widget without map: WidgetDialogBox"), 0);
    ASSERT_NE(inventory->dialogTemplate, nullptr);
    EXPECT_EQ(inventory->dialogTemplate->id, "WidgetDialogBox");
    // Windows start hidden, the pause window with its menu flags.
    auto* pause = inventory->FindWindow("WindowPauseMenu");
    EXPECT_FALSE(pause->isVisible);
    EXPECT_TRUE(pause->menuFlag && pause->dropItemWhenShown);
}

TEST_F(ContainerTest, TheGameModeShowsTheWindowsOfTheModeWhileTheContainerIsShown)
{
    LoadAll();
    WidgetBaseMap* bar = inventory->GetWidget("Inventory");
    WidgetBaseMap* hog = inventory->GetWidget("HOG");
    // GetWidget answers for the in-game bars alone, while FindWindow also finds popups such as the
    // pause window.
    EXPECT_EQ(inventory->GetWidget("WindowPauseMenu"), nullptr) << "not an in-game window";
    inventory->gameMode = 0;
    inventory->SetGameMode(0);
    EXPECT_FALSE(bar->shownRequest) << "the container is not shown";
    objects.MakeQuestLogic().guiVisible = 1;
    // The mode was set while the container was hidden, so showing the container is what brings up
    // the bar of mode 0. This needs guiVisible to be nonzero.
    inventory->RequestShow(true);
    EXPECT_TRUE(bar->shownRequest);
    EXPECT_FALSE(hog->shownRequest);
    inventory->gameMode = 1;
    inventory->SetGameMode(1);
    EXPECT_FALSE(bar->shown);
    EXPECT_TRUE(hog->shownRequest);
    // The mode already applied changes nothing.
    hog->HideNow();
    // The window was hidden by hand just before. Setting mode 1 a second time must return early
    // and leave it hidden.
    inventory->SetGameMode(1);
    EXPECT_FALSE(hog->shownRequest);
    // Hiding the container hides the shown in-game windows.
    inventory->SetGameMode(0);
    inventory->RequestHide(true);
    EXPECT_FALSE(bar->shownRequest);
    // With the mode's GUI hidden, showing the container applies nothing.
    objects.MakeQuestLogic().guiVisible = 0;
    inventory->RequestShow(true);
    EXPECT_FALSE(inventory->isVisible);
    EXPECT_FALSE(bar->shownRequest);
}

TEST_F(ContainerTest, ItemPositionsAndFlyingItems)
{
    LoadAll();
    int x = -1, y = -1;
    inventory->gameMode = 0;
    // Key is no control of the bar, so the answer is the bar's general item position: 300 + 100
    // and 600 + 50.
    EXPECT_TRUE(inventory->GetItemPosition(x, y, "Key"));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 650);
    EXPECT_TRUE(inventory->GetItemPosition(x, y, "Frame")) << "a control of the bar";
    EXPECT_EQ(x, 400);
    inventory->gameMode = 4;
    // No window of this layout belongs to mode 4. The call fails and also resets the outputs,
    // which still held 400 and 650.
    EXPECT_FALSE(inventory->GetItemPosition(x, y, "Key"));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // While items fly, a shown main inventory is held expanded.
    WidgetBaseMap* bar = inventory->GetWidget("Inventory");
    bar->ShowNow();
    inventory->gameMode = 0;
    FlyingItems::Names().insert("Key");
    // Changing the set directly notifies nobody, so the test calls the handler itself, here and
    // again after clearing the set.
    inventory->OnFlyingItemsChanged();
    EXPECT_TRUE(bar->expansionLocked);
    FlyingItems::Names().clear();
    inventory->OnFlyingItemsChanged();
    EXPECT_FALSE(bar->expansionLocked);
}

TEST_F(ContainerTest, ShutdownRemovesEveryWindowFromTheManagerBeforeDeletingIt)
{
    LoadAll();
    WidgetManager* manager = WidgetManager::Instance();
    // The first step removes popups such as the pause window and leaves the in-game bars
    // registered; the second step removes those.
    inventory->DestroyWidgets();
    EXPECT_EQ(manager->FindWidget("WindowPauseMenu"), nullptr);
    EXPECT_EQ(inventory->FindWindow("WindowPauseMenu"), nullptr);
    EXPECT_NE(manager->FindWidget("Inventory"), nullptr);
    inventory->DeleteWidgets();
    EXPECT_EQ(manager->FindWidget("Inventory"), nullptr);
    EXPECT_EQ(manager->Widgets().size(), 1u) << "the container itself";
}

TEST(Container, AMissingLayoutMapRegistersNothingAndFinishesAtOnce)
{
    widgettest::LogCapture log;
    test::Documents documents;
    VarDB::Instance()->SetString("Inventory", "/nonexistent/Layout.xml");
    Owned<WidgetManager> windowManager;
    windowManager.Make().SetWindowNumbers(35);
    {
        // The inner scope destroys the container before the window manager is reset below.
        Inventory inventory;
        inventory.Init(0, 0, 1024, 768, 35, "InGameWidgets");
        EXPECT_FALSE(inventory.LayoutLoaded());
        // With no entries to handle, the very first call runs the factory and already reports the
        // end.
        EXPECT_TRUE(inventory.LoadNextWidget());
        EXPECT_NE(inventory.FindWindow("Tooltip"), nullptr) << "the factory ran";
        // This container was not added to the manager, so an empty list shows that the factory
        // registers nothing by itself.
        EXPECT_TRUE(WidgetManager::Instance()->Widgets().empty());
    }
    EXPECT_TRUE(log.Contains("Game: Load default inventory map error: Can't open file /nonexistent/Layout.xml"));
    windowManager.Reset();
    test::RenewTimers();
    VarDB::Instance()->Clear();
}

} // namespace
