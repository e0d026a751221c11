// Map-built windows: size from the map's content and anchoring, starting
// hidden, shows that do not restart, modal dimming, collapsing, miss-clicks,
// auto-collapse, the expansion lock and the windows' own mouse-out timers.
#include "widgets/WidgetBaseMap.h"

#include "app/ResourcePaths.h"
#include "game/GameObjects.h"
#include "quest/SharedResources.h"
#include "app/TimerManager.h"
#include "scene/ControlNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"
#include "engine/gui/GUIListBox.h"
#include "engine/Input.h"
#include "quest/QULevelManager.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetManager.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

class WidgetBaseMapTest : public ::testing::Test {
protected:
    test::EngineObjects engineObjects;
    test::UnstartedEngine engine;
    Owned<WidgetManager> windowManager;
    void SetUp() override
    {
        engine.Lend(input);
        windowManager.Make().SetWindowNumbers(35);
        TimerManager::Instance()->ResumeAll();
    }
    void TearDown() override
    {
        windows.clear();
        engine.GiveBack();
        windowManager.Reset();
        test::RenewTimers();
        engine.End();
    }
    // A window map whose one control covers (0, 0)-(width, height).
    std::string MapOf(int w, int h)
    {
        return dir.Write("maps/w" + std::to_string(w) + "x" + std::to_string(h) + ".xml",
            "<map><nodes/><controls><control item_id=\"Panel\" x=\"" + std::to_string((w + 1) / 2) + "\" y=\""
                + std::to_string((h + 1) / 2) + "\" width=\"" + std::to_string(w - w % 2) + "\" height=\""
                + std::to_string(h - h % 2) + "\"/></controls></map>");
    }
    WidgetLayout& Entry(const std::string& id, int w, int h)
    {
        entries.push_back(std::make_unique<WidgetLayout>());
        WidgetLayout& entry = *entries.back();
        entry.id = id;
        entry.mapFile = MapOf(w, h);
        entry.fadeTime = 100;
        return entry;
    }
    WidgetBaseMap* Build(WidgetLayout& entry)
    {
        windows.push_back(std::make_unique<WidgetBaseMap>());
        WidgetBaseMap* window = windows.back().get();
        WidgetManager* manager = WidgetManager::Instance();
        window->ApplyLayout(&entry, manager->nextNumber);
        manager->AddWidget(window);
        return window;
    }
    // One frame of the window alone, 50 ms, the mouse at (x, y).
    void Frame(WidgetBaseMap& window, int x, int y, bool press = false)
    {
        input.mouse[EngineMouse::Left].pressed = press ? 1 : 0;
        window.Update(x, y, window.HitTest(x, y));
        window.Step(0.05f);
        input.mouse[EngineMouse::Left].pressed = 0;
    }

    widgettest::LogCapture log;
    test::TempDir dir;
    ENG_Input input;
    std::vector<std::unique_ptr<WidgetLayout>> entries;
    std::vector<std::unique_ptr<WidgetBaseMap>> windows;
};

TEST_F(WidgetBaseMapTest, TheContentSizesTheWindowAndTheAnchorPlacesIt)
{
    struct Case {
        const char* what;
        int anchor;
        int w, h;
        int x, y;
    };
    const Case cases[] = {
        { "right, odd width", WidgetLayout::kRight, 301, 100, 725, 40 },
        { "right, even width", WidgetLayout::kRight, 300, 100, 724, 40 },
        { "left", WidgetLayout::kLeft, 301, 100, 0, 40 },
        { "bottom, odd height", WidgetLayout::kBottom, 200, 101, 30, 669 },
        { "top", WidgetLayout::kTop, 200, 101, 30, 0 },
        { "none", WidgetLayout::kNone, 200, 101, 30, 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WidgetLayout& entry = Entry(c.what, c.w, c.h);
        entry.x = 30;
        entry.y = 40;
        entry.anchor = c.anchor;
        WidgetBaseMap* window = Build(entry);
        EXPECT_EQ(window->width, c.w);
        EXPECT_EQ(window->height, c.h);
        EXPECT_EQ(entry.x, c.x);
        EXPECT_EQ(entry.y, c.y);
        EXPECT_EQ(window->x, c.x);
        EXPECT_EQ(window->y, c.y);
        EXPECT_EQ(window->layer, WidgetManager::Instance()->NumberOf(window));
        // Hidden at once: nothing is drawn on the first frames.
        EXPECT_FALSE(window->isVisible);
        EXPECT_FALSE(window->IsFading());
    }
    // The entry's own size wins over the content's.
    WidgetLayout& sized = Entry("sized", 100, 100);
    sized.width = 40;
    EXPECT_EQ(Build(sized)->width, 40);
}

TEST_F(WidgetBaseMapTest, AShowFadesInOnceAndAModalWindowDimsTheBoardWithItsAlpha)
{
    WidgetLayout& entry = Entry("Modal", 100, 100);
    entry.modal = true;
    WidgetBaseMap* window = Build(entry);
    EXPECT_TRUE(window->cachedModal);
    window->RequestShow(false);
    EXPECT_EQ(window->DimmingAlpha(), 0);
    // (Each frame: the window's own step on the engine's frame time, none
    // here, which ends the first frame after the start; then 50 ms.)
    Frame(*window, 500, 500);
    EXPECT_EQ(window->DimmingAlpha(), 63) << "half way through the fade-in";
    // Asked again while shown: the fade goes on, nothing restarts.
    window->RequestShow(false);
    EXPECT_TRUE(window->IsFading());
    EXPECT_EQ(window->DimmingAlpha(), 63);
    Frame(*window, 500, 500);
    EXPECT_EQ(window->DimmingAlpha(), 127);
    Frame(*window, 500, 500);
    EXPECT_FALSE(window->IsFading());
    window->RequestShow(false);
    EXPECT_FALSE(window->IsFading());
    EXPECT_EQ(window->DimmingAlpha(), 127);

    // A hide fades out; the window stays visible until the fade has ended.
    window->RequestHide(false);
    EXPECT_FALSE(window->shown);
    EXPECT_TRUE(window->isVisible);
    for (int i = 0; i < 5; ++i)
        Frame(*window, 500, 500);
    EXPECT_FALSE(window->isVisible);
    // Shown and hidden at once.
    window->ShowNow();
    EXPECT_TRUE(window->isVisible && window->shown);
    EXPECT_EQ(window->DimmingAlpha(), 127);
    window->HideNow();
    EXPECT_FALSE(window->isVisible);
}

// Records the alpha its nodes and controls were last given.
class AlphaWindow : public WidgetBaseMap {
public:
    void OnAlphaChanged(int alpha) override { alphas.push_back(alpha); }
    std::vector<int> alphas;
};

TEST_F(WidgetBaseMapTest, AFadeTimeOfZeroShowsAtFullAlphaAndHidesAtOnce)
{
    WidgetLayout& entry = Entry("Quick", 100, 100);
    entry.fadeTime = 0;
    AlphaWindow window;
    window.ApplyLayout(&entry, WidgetManager::Instance()->nextNumber);
    WidgetManager::Instance()->AddWidget(&window);
    window.alphas.clear();
    window.RequestShow(false);
    EXPECT_EQ(window.alphas, std::vector<int> { 0 });
    Frame(window, 500, 500);
    EXPECT_EQ(window.alphas, (std::vector<int> { 0, 255 })) << "the first step gives the full alpha";
    Frame(window, 500, 500);
    EXPECT_FALSE(window.IsFading());
    EXPECT_EQ(window.alphas.back(), 255);

    window.RequestHide(false);
    EXPECT_TRUE(window.isVisible);
    Frame(window, 500, 500);
    EXPECT_EQ(window.alphas.back(), 0);
    Frame(window, 500, 500);
    EXPECT_FALSE(window.isVisible);
    WidgetManager::Instance()->RemoveWidget(&window);
}

TEST_F(WidgetBaseMapTest, FadesChangeOnlyTheAlphaOfTheNodesAndKeepTheirColours)
{
    WidgetLayout& entry = Entry("Tinted", 100, 100);
    entry.mapFile = dir.Write("maps/tinted.xml",
        "<map><nodes><node item_id='Plain' x='10' y='10'/><node item_id='Dark' x='20' y='20'/>"
        "<textnode item_id='Line' text='x' x='30' y='30' width='40' height='20' text_color='f4e2b0'/></nodes>"
        "<controls><control item_id='Panel' x='50' y='50' width='100' height='100'/></controls></map>");
    WidgetBaseMap* window = Build(entry);
    // A text's colour comes from its map, a picture's tint from the window.
    window->nodeMap->GetNode("Dark")->SetTint(0x282828);
    struct Colour {
        const char* node;
        int r, g, b;
    };
    const Colour colours[] = { { "Plain", 255, 255, 255 }, { "Dark", 0x28, 0x28, 0x28 }, { "Line", 0xf4, 0xe2, 0xb0 } };
    auto expectColours = [&](int alpha) {
        for (const Colour& c : colours) {
            SCOPED_TRACE(c.node);
            Node* node = window->nodeMap->GetNode(c.node);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->entity.tintR, c.r);
            EXPECT_EQ(node->entity.tintG, c.g);
            EXPECT_EQ(node->entity.tintB, c.b);
            EXPECT_EQ(node->entity.transparency, alpha);
        }
    };
    window->RequestShow(false);
    expectColours(0);
    Frame(*window, 500, 500);
    expectColours(127);
    for (int i = 0; i < 3; ++i)
        Frame(*window, 500, 500);
    expectColours(255);
    window->RequestHide(false);
    Frame(*window, 500, 500);
    expectColours(127);
}

TEST_F(WidgetBaseMapTest, CollapseMissClicksAndTheLock)
{
    WidgetLayout& entry = Entry("Bar", 200, 100);
    entry.anchor = WidgetLayout::kBottom;
    entry.collapsedSize = 20;
    WidgetBaseMap* bar = Build(entry);
    bar->ShowNow();
    ASSERT_EQ(bar->y, 668);
    bar->SetCollapsed(true, true);
    EXPECT_TRUE(bar->collapsed);
    EXPECT_EQ(bar->y, 748) << "20 pixels stay on the screen";
    bar->SetCollapsed(false, true);
    EXPECT_EQ(bar->y, 668);

    // Locked, a collapse request changes nothing; the unlock collapses
    // again when the window had been collapsed before the (first) lock.
    bar->SetCollapsed(true, true);
    bar->LockExpanded(true);
    EXPECT_FALSE(bar->collapsed);
    EXPECT_EQ(bar->y, 668);
    bar->SetCollapsed(true, true);
    EXPECT_FALSE(bar->collapsed);
    bar->LockExpanded(true);
    bar->LockExpanded(false);
    EXPECT_TRUE(bar->collapsed);
    bar->SetCollapsed(false, true);
    bar->LockExpanded(true);
    bar->LockExpanded(false);
    EXPECT_FALSE(bar->collapsed) << "expanded before the lock";

    // A miss-click on an expanded window with collapse by miss-click
    // collapses it, and with close on miss-click also hides it.
    bar->collapseByMissclick = true;
    bar->closeOnMissClick = true;
    Frame(*bar, 10, 10, true);
    EXPECT_TRUE(bar->collapsed);
    EXPECT_FALSE(bar->shownRequest);

    // A miss-click on a collapsed window with close on miss-click hides it.
    bar->collapseByMissclick = false;
    bar->ShowNow();
    bar->SetCollapsed(true, true);
    Frame(*bar, 10, 10, true);
    EXPECT_FALSE(bar->shownRequest);

    // A collapsed window with expand by mouse-over expands when hovered.
    bar->closeOnMissClick = false;
    bar->ShowNow();
    bar->SetCollapsed(true, true);
    bar->expandByMouseover = true;
    Frame(*bar, 100, 760);
    EXPECT_FALSE(bar->collapsed);
}

TEST_F(WidgetBaseMapTest, TheMouseOutTimerCollapsesAfterItsDelayUnlessMissClicksCollapse)
{
    WidgetLayout& entry = Entry("Auto", 200, 100);
    entry.anchor = WidgetLayout::kTop;
    entry.collapsedSize = 10;
    entry.autoCollapseDelay = 300;
    WidgetBaseMap* window = Build(entry);
    window->ShowNow();
    TimerManager* timers = TimerManager::Instance();
    Frame(*window, 500, 500); // starts the timer
    timers->Update(299);
    Frame(*window, 500, 500);
    EXPECT_FALSE(window->collapsed);
    timers->Update(1);
    Frame(*window, 500, 500);
    EXPECT_TRUE(window->collapsed);

    // With collapse by miss-click the window never collapses on its own.
    window->SetCollapsed(false, true);
    window->collapseByMissclick = true;
    for (int i = 0; i < 5; ++i) {
        Frame(*window, 500, 500);
        timers->Update(200);
    }
    EXPECT_FALSE(window->collapsed);
}

// A window with a list whose rows are drawn on a picture of its map, and a
// button that releases everything while the toolkit dispatches its click.
class ListWindow : public WidgetBaseMap {
public:
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override
    {
        WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
        list = CreateListBox("Rows");
        CreateButton("ButtonClose");
    }
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override
    {
        if (element && element->name == "ButtonClose")
            ReleaseAll();
        else
            WidgetBaseMap::OnControlClick(element, x, y, button);
    }
    KTGUI::GUIListBox* list = nullptr;
};

TEST_F(WidgetBaseMapTest, ReleasingLeavesNoListWithTheFreedPicturesOfItsRows)
{
    std::filesystem::create_directories(dir.str() + "/maps");
    std::filesystem::copy_file(std::string(TV_SOURCE_DIR) + "/resources/images/gui/list_row.png",
        dir.str() + "/maps/row.png");
    WidgetLayout& entry = Entry("Rows", 200, 200);
    entry.fadeTime = 0;
    entry.mapFile = dir.Write("maps/rows.xml",
        "<map><nodes/><controls><control item_id='Panel' x='100' y='100' width='200' height='200'/>"
        "<control item_id='Rows' file_surface='row.png' x='20' y='100' width='160' height='120'/>"
        "<control item_id='ButtonClose' x='100' y='180' width='60' height='20'/></controls></map>");
    // Pictures are decoded without a window (their uploads wait) into the
    // shared picture cache, which frees them with their last user.
    ENG_Render render;
    render.backEnd = std::make_unique<OpenGLRender>();
    render.backEnd->ready = 1;
    ENG_ImageManager images;
    ENG_SurfaceManager surfaces;
    ASSERT_TRUE(images.Init());
    ASSERT_TRUE(surfaces.Init(&images, &render));
    engine.Lend(surfaces);
    SetResourcesFolder(dir.str() + "/");
    SharedResources resources(dir.str() + "/", dir.str() + "/");
    GameObjects objects;
    objects.PublishResources(resources);
    struct Restore {
        GameObjects& objects;
        ENG_Render& render;
        ENG_ImageManager& images;
        ENG_SurfaceManager& surfaces;
        ~Restore()
        {
            objects.Close();
            SetResourcesFolder("resources/");
            surfaces.End();
            images.End();
            ENG_Textures::DiscardPending();
            render.backEnd->ready = 0;
            CEngineLib::Instance()->surfaceManager.release();
        }
    } restore { objects, render, images, surfaces };
    GUIManager* toolkit = GUIManager::Instance();
    for (const bool duringInput : { false, true }) {
        SCOPED_TRACE(duringInput ? "released by a click" : "released outside input");
        auto window = std::make_unique<ListWindow>();
        window->ApplyLayout(&entry, WidgetManager::Instance()->nextNumber);
        WidgetManager::Instance()->AddWidget(window.get());
        ASSERT_NE(window->list, nullptr);
        ASSERT_NE(window->list->normalBackground, nullptr) << log.Text();
        window->ShowNow();
        if (duringInput) {
            // Down and up on the button: the list is deleted only once the
            // dispatch is over, after the map has let its pictures go.
            Frame(*window, 100, 180);
            Frame(*window, 100, 180, true);
            input.mouse[EngineMouse::Left].released = 1;
            Frame(*window, 100, 180);
            input.mouse[EngineMouse::Left].released = 0;
        } else {
            window->ReleaseAll();
        }
        EXPECT_TRUE(toolkit->GetNames(window->layer).empty());
        EXPECT_EQ(window->controlMap->GetControl("Rows"), nullptr);
        WidgetManager::Instance()->RemoveWidget(window.get());
    }
}

TEST_F(WidgetBaseMapTest, EachWindowOwnsItsMouseOutTimer)
{
    WidgetLayout& one = Entry("Twin", 50, 50);
    WidgetBaseMap* first = Build(one);
    WidgetBaseMap* second = Build(one);
    EXPECT_EQ(first->MouseOutTimerName(), "TwinMouseOutTimer");
    EXPECT_NE(second->MouseOutTimerName(), first->MouseOutTimerName());
    // Taking the next free name is no duplicate to warn about.
    EXPECT_FALSE(log.Contains("Duplication Timer")) << log.Text();
    TimerManager* timers = TimerManager::Instance();
    std::string kept = second->MouseOutTimerName();
    // Initialised again, a window keeps its timer.
    second->Init(0, 0, 50, 50, second->layer, "Twin");
    EXPECT_EQ(second->MouseOutTimerName(), kept);
    windows.front().reset();
    EXPECT_FALSE(timers->HasTimer("TwinMouseOutTimer", TimerSpace::Window));
    EXPECT_TRUE(timers->HasTimer(kept, TimerSpace::Window)) << "the other window's timer stays";
    windows.back().reset();
    EXPECT_FALSE(timers->HasTimer(kept, TimerSpace::Window));
}

TEST_F(WidgetBaseMapTest, ReloadingRebuildsWindowsFromTheirMapsAndShowsTheShownOnesAgainAtOnce)
{
    WidgetLayout& entry = Entry("Shown", 120, 60);
    entry.anchor = WidgetLayout::kRight;
    WidgetBaseMap* shown = Build(entry);
    WidgetBaseMap* hidden = Build(Entry("Hidden", 80, 40));
    shown->RequestShow(false);
    EXPECT_TRUE(shown->IsFading());
    WidgetManager::Instance()->ReloadAll();
    EXPECT_TRUE(shown->shown && shown->isVisible);
    EXPECT_FALSE(shown->IsFading()) << "shown again at once";
    EXPECT_EQ(shown->DimmingAlpha(), 127);
    EXPECT_EQ(shown->x, 904);
    EXPECT_EQ(shown->width, 120);
    EXPECT_NE(shown->controlMap->GetControl("Panel"), nullptr);
    EXPECT_FALSE(hidden->isVisible);
    EXPECT_NE(hidden->controlMap->GetControl("Panel"), nullptr);
}

TEST_F(WidgetBaseMapTest, AWindowWithAnEmptyMapIsHitAnywhereInItsRectangle)
{
    WidgetLayout& entry = Entry("Empty", 10, 10);
    entry.mapFile = dir.Write("maps/empty.xml", "<map><nodes/></map>");
    entry.width = 100;
    entry.height = 50;
    entry.x = 10;
    entry.y = 20;
    WidgetBaseMap* window = Build(entry);
    EXPECT_FALSE(window->HitTest(50, 40)) << "hidden";
    window->ShowNow();
    EXPECT_TRUE(window->HitTest(10, 20));
    EXPECT_TRUE(window->HitTest(110, 70));
    EXPECT_FALSE(window->HitTest(111, 70));
    // Removed from the registry when it is deleted.
    windows.back().reset();
    EXPECT_EQ(WidgetManager::Instance()->FindWidget("Empty"), nullptr);
}

// "ButtonBack" stands only where the level has a back level to go to, and
// hidden it takes no click from the scene under it.
TEST_F(WidgetBaseMapTest, TheBackButtonShowsOnlyOnALevelWithABackLevelAndHiddenIsNoTarget)
{
    Owned<QULevelManager> levelsMade;
    QULevelManager* levels = &levelsMade.Make();
    for (const char* id : { "valley", "room" })
        levels->levels[id] = std::make_unique<QULevel>();
    levels->levels["room"]->levelBackID = "valley";
    levels->currentLevelId = "valley";
    WidgetLayout& entry = Entry("Back", 10, 10);
    entry.mapFile = dir.Write("maps/back.xml",
        "<map><nodes/><controls><control item_id=\"ButtonBack\" x=\"50\" y=\"20\" width=\"100\" "
        "height=\"40\"/></controls></map>");
    WidgetBaseMap* window = Build(entry);
    ASSERT_EQ(window->elements.size(), 1u);
    const KTGUI::GUIElement* back = window->elements.front();
    window->ShowNow();
    Frame(*window, 50, 20);
    EXPECT_FALSE(back->show);
    EXPECT_FALSE(window->HitTest(50, 20)) << "the valley has no back level";

    levels->currentLevelId = "room";
    Frame(*window, 50, 20);
    EXPECT_TRUE(back->show);
    EXPECT_TRUE(window->HitTest(50, 20));
    windows.clear();
    levelsMade.Reset();
}

} // namespace
