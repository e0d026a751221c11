// The window registry: numbers from the first window number that are never
// reused and stop at the last render layer, the oldest registration of a
// name winning, and the update pass from the newest window to the oldest
// with its modal, press and pending-show rules, while windows come and go
// during the pass.
#include "widgets/WidgetManager.h"

#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/gui/KTGUI.h"
#include "engine/Input.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "tests/support/EngineObjects.h"
#include "widgets/WidgetBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_updates;

// A window covering a rectangle that records its updates ("name" or
// "name free").
class Probe : public WidgetBase {
public:
    Probe(const std::string& windowName, int left, int top, int w, int h)
    {
        Init(left, top, w, h, 0, windowName);
        RequestShow(true);
    }
    void Update(int mouseX, int mouseY, bool mouseFree) override
    {
        g_updates.push_back(name + (mouseFree ? " free" : ""));
        if (onUpdate)
            onUpdate();
        WidgetBase::Update(mouseX, mouseY, mouseFree);
    }
    // Offered the Escape key: recorded as "name Escape"; answers as set.
    bool OnEscape() override
    {
        g_updates.push_back(name + " Escape");
        return answers;
    }
    void Render() override { g_updates.push_back("draw " + name); }
    std::function<void()> onUpdate;
    bool answers = false;
};

class WidgetManagerTest : public ::testing::Test {
protected:
    test::EngineObjects engineObjects;
    test::UnstartedEngine engine;
    void SetUp() override
    {
        g_updates.clear();
        manager = &windowManager.Make();
        manager->SetWindowNumbers(35);
        input = &ownInput;
        engine.Lend(*input);
    }
    void TearDown() override
    {
        engine.GiveBack();
        windowManager.Reset();
        engine.End();
    }
    Probe* Add(const std::string& name, int left = 0, int top = 0, int w = 100, int h = 100)
    {
        windows.push_back(std::make_unique<Probe>(name, left, top, w, h));
        manager->AddWidget(windows.back().get());
        return windows.back().get();
    }
    bool Frame(int x, int y, bool press = false)
    {
        g_updates.clear();
        input->mouse[EngineMouse::Left].pressed = press ? 1 : 0;
        bool taken = manager->Update(x, y);
        input->mouse[EngineMouse::Left].pressed = 0;
        return taken;
    }

    Owned<WidgetManager> windowManager;
    WidgetManager* manager = nullptr;
    ENG_Input ownInput;
    ENG_Input* input = nullptr;
    std::vector<std::unique_ptr<Probe>> windows;
};

using Updates = std::vector<std::string>;

TEST_F(WidgetManagerTest, NumbersStartAtTheFirstWindowNumberAreNeverReusedAndStopAtTheLastLayer)
{
    Probe* a = Add("A");
    Probe* b = Add("B");
    EXPECT_EQ(manager->NumberOf(a), 35);
    EXPECT_EQ(manager->NumberOf(b), 36);
    manager->RemoveWidget(a);
    EXPECT_EQ(manager->NumberOf(a), -1);
    manager->RemoveWidget(a); // absent: nothing
    Probe* c = Add("C");
    EXPECT_EQ(manager->NumberOf(c), 37) << "the gap stays";
    EXPECT_FALSE(manager->AddWidget(nullptr));

    manager->SetWindowNumbers(WidgetManager::kLastLayer);
    Probe* last = Add("Last");
    EXPECT_EQ(manager->NumberOf(last), WidgetManager::kLastLayer);
    widgettest::LogCapture log;
    Probe* beyond = Add("Beyond");
    EXPECT_EQ(manager->NumberOf(beyond), -1);
    EXPECT_TRUE(log.Contains("no render layer left for widget Beyond"));
}

TEST_F(WidgetManagerTest, TheOldestRegistrationOfANameWins)
{
    Probe* first = Add("Twin");
    Probe* second = Add("Twin");
    second->RequestHide(true);
    first->RequestHide(true);
    EXPECT_EQ(manager->FindWidget("Twin"), first);
    EXPECT_EQ(manager->FindWidget("twin"), nullptr) << "names match exactly";
    EXPECT_TRUE(manager->ShowWidget("Twin", false));
    EXPECT_TRUE(first->shownRequest);
    EXPECT_FALSE(second->shownRequest);
    manager->HideWidget("Twin");
    EXPECT_FALSE(first->shownRequest);
    EXPECT_FALSE(manager->ShowWidget("Nobody", true));
    manager->HideWidget("Nobody");
}

TEST_F(WidgetManagerTest, TheNewestWindowUnderTheMouseGetsItAndAPressEndsThePass)
{
    Add("Old");
    Add("Mid", 200, 200);
    Add("New", 50, 50);
    EXPECT_TRUE(Frame(60, 60));
    EXPECT_EQ(g_updates, (Updates { "New free", "Mid", "Old" }));
    EXPECT_FALSE(Frame(500, 500));
    EXPECT_EQ(g_updates, (Updates { "New", "Mid", "Old" }));
    // A press on a window is consumed there: older windows get nothing.
    EXPECT_TRUE(Frame(60, 60, true));
    EXPECT_EQ(g_updates, (Updates { "New free" }));
    // A disabled window is neither updated nor hit.
    windows[2]->enabled = false;
    EXPECT_TRUE(Frame(60, 60));
    EXPECT_EQ(g_updates, (Updates { "Mid", "Old free" }));
}

TEST_F(WidgetManagerTest, AModalWindowFreezesTheOlderShownWindowsAndTakesTheMouse)
{
    Probe* old = Add("Old");
    Probe* fading = Add("Fading");
    Probe* modal = Add("Modal", 500, 500);
    modal->modal = true;
    Add("Top", 0, 0, 10, 10);
    // Not under the mouse, the modal window still takes it.
    EXPECT_TRUE(Frame(50, 50));
    EXPECT_EQ(g_updates, (Updates { "Top", "Modal" }));
    // A window fading out after a hide (shown-request clear, still
    // visible) is still updated below it.
    fading->shownRequest = false;
    EXPECT_TRUE(Frame(50, 50));
    EXPECT_EQ(g_updates, (Updates { "Top", "Modal", "Fading" }));
    // Hidden, the modal window frees the others again.
    modal->RequestHide(true);
    fading->shownRequest = true;
    Frame(50, 50);
    EXPECT_EQ(g_updates, (Updates { "Top", "Fading free", "Old" }));
    (void)old;
}

// A window frozen under a modal window lets go of the mouse: a control lit
// under the pointer goes dark and its window forgets it, until the modal
// window goes.
TEST_F(WidgetManagerTest, AControlHoveredWhenAModalWindowOpensIsLetGoOf)
{
    Probe* bar = Add("Bar");
    bar->layer = 60;
    auto* button = KTGUI::GUIButtonEx::Create("none", L"", 10, 10, 40, 40, 0, 0);
    ASSERT_TRUE(GUIManager::Instance()->Add("Hint", bar->layer, button));
    int overs = 0, outs = 0;
    button->mouseOverCallback = [&](KTGUI::GUIElement*, int, int, int over) { ++(over ? overs : outs); };
    Probe* modal = Add("Modal", 500, 500);
    modal->modal = true;
    modal->RequestHide(true);
    Frame(20, 20);
    GUIManager::Instance()->HandleInput(*input, 20, 20, bar->layer); // the bar's own step
    ASSERT_TRUE(button->hovered);
    modal->RequestShow(true);
    Frame(20, 20);
    EXPECT_FALSE(button->hovered) << "nothing stays lit under a modal window";
    EXPECT_EQ(outs, 1);
    Frame(21, 20);
    EXPECT_EQ(outs, 1) << "told once";
    modal->RequestHide(true);
    Frame(20, 20);
    GUIManager::Instance()->HandleInput(*input, 20, 20, bar->layer);
    EXPECT_TRUE(button->hovered);
    GUIManager::Instance()->Shutdown();
}

// What the game draws over its interface goes right beneath the first
// modal window on view, so that nothing but the modal windows and what
// they opened lies over one.
TEST_F(WidgetManagerTest, WhatGoesBeneathModalWindowsIsDrawnRightBeforeTheFirstOneOnView)
{
    Add("Bar");
    Probe* menu = Add("Menu");
    Probe* box = Add("Box");
    Add("Tooltip");
    menu->modal = true;
    box->modal = true;
    auto draw = [&] {
        g_updates.clear();
        manager->Render([] { g_updates.push_back("beneath"); });
        return g_updates;
    };
    EXPECT_EQ(draw(), (Updates { "draw Bar", "beneath", "draw Menu", "draw Box", "draw Tooltip" }));
    menu->RequestHide(true);
    EXPECT_EQ(draw(), (Updates { "draw Bar", "beneath", "draw Box", "draw Tooltip" }));
    box->RequestHide(true);
    EXPECT_EQ(draw(), (Updates { "draw Bar", "draw Tooltip", "beneath" })) << "no modal window: over every window";
    g_updates.clear();
    manager->Render();
    EXPECT_EQ(g_updates, (Updates { "draw Bar", "draw Tooltip" }));
}

TEST_F(WidgetManagerTest, APendingShowSkipsEveryWindowUnderTheMouse)
{
    test::ScopedClock time;
    Add("Under");
    Probe* waiting = Add("Waiting", 500, 500);
    waiting->RequestHide(true);
    waiting->SetDelays(100, 0, 0);
    EXPECT_FALSE(waiting->RequestShow(false));
    Frame(50, 50);
    EXPECT_EQ(g_updates, Updates {});
    time.clock.Advance(100);
    Frame(50, 50);
    EXPECT_TRUE(waiting->shown);
    EXPECT_EQ(g_updates, (Updates { "Waiting", "Under free" }));
}

TEST_F(WidgetManagerTest, WindowsAddedOrRemovedDuringThePass)
{
    Probe* oldest = Add("Oldest");
    Probe* victim = Add("Victim");
    Probe* opener = Add("Opener", 300, 300);
    std::unique_ptr<Probe> box;
    opener->onUpdate = [&] {
        if (box)
            return;
        // A click opens a box and the box closes an older window.
        box = std::make_unique<Probe>("Box", 0, 0, 100, 100);
        manager->AddWidget(box.get());
        manager->RemoveWidget(victim);
        windows.erase(windows.begin() + 1);
    };
    Frame(50, 50);
    EXPECT_EQ(g_updates, (Updates { "Opener", "Oldest free" }));
    Frame(50, 50);
    EXPECT_EQ(g_updates, (Updates { "Box free", "Opener", "Oldest" }));
    // A window that removes itself from the registry in its update.
    oldest->onUpdate = [&] { manager->RemoveWidget(oldest); };
    Frame(50, 50);
    EXPECT_EQ(manager->FindWidget("Oldest"), nullptr);
    manager->RemoveWidget(box.get());
}

TEST_F(WidgetManagerTest, EscapeGoesToTheNewestShownWindowThatAnswersIt)
{
    // Windows oldest first: "Menu" answers Escape, "Top" above it is set
    // up by each case.
    struct Case {
        const char* what;
        bool answers;
        bool modal;
        bool hidden;
        bool disabled;
        Updates offered;
        bool taken;
    };
    const Case cases[] = {
        { "the top window answers", true, false, false, false, { "Top Escape" }, true },
        { "the top window lets it by", false, false, false, false, { "Top Escape", "Menu Escape" }, true },
        { "a modal top window keeps it from those under it and from the pause window", false, true, false, false,
            { "Top Escape" }, true },
        { "a modal top window that answers", true, true, false, false, { "Top Escape" }, true },
        { "a hidden top window is not asked", true, true, true, false, { "Menu Escape" }, true },
        { "a disabled top window is not asked", true, true, false, true, { "Menu Escape" }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe* menu = Add("Menu");
        menu->answers = true;
        Probe* top = Add("Top");
        top->answers = c.answers;
        top->modal = c.modal;
        top->enabled = !c.disabled;
        if (c.hidden)
            top->RequestHide(true);
        g_updates.clear();
        EXPECT_EQ(manager->HandleEscape(), c.taken);
        EXPECT_EQ(g_updates, c.offered);
        manager->RemoveWidget(top);
        manager->RemoveWidget(menu);
    }
    // No window answers: the key is left to the game (the pause window).
    Add("Plain");
    EXPECT_FALSE(manager->HandleEscape());
}

TEST_F(WidgetManagerTest, TheScaleIsGivenToWindowsWhoseScaleDiffers)
{
    Probe* window = Add("W", 100, 100, 200, 100);
    manager->SetScale(2.0f, 2.0f);
    EXPECT_EQ(window->screenX, 200);
    EXPECT_EQ(window->screenWidth, 400);
    Probe* later = Add("Later", 10, 10, 10, 10);
    EXPECT_FLOAT_EQ(later->scaleX, 2.0f);
    EXPECT_EQ(later->screenX, 20);
}

} // namespace
