// The in-game interface without a screen: cursor kinds and the animated
// cursor's sequences, the system pointer's shape for each kind, the held item kept on the
// screen, the tooltip box's place and the tooltip requests reaching the
// "Tooltip" window.
#include "widgets/BaseGUI.h"
#include "widgets/GUI.h"
#include "widgets/WidgetManager.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetTooltip.h"

#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/Surface.h"
#include "engine/window/Window.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// An animation with one four-step sequence per cursor kind 0..15 (no frames,
// no timers).
void BuildCursorSet(ENG_Animation& animation)
{
    animation.sequences.resize(16);
    for (ENG_AnimationSequence& sequence : animation.sequences) {
        sequence.steps.resize(4);
        sequence.stepCount = 4;
    }
    animation.sequenceCount = 16;
}

// A window that keeps the system pointer shape last asked for.
struct PointerWindow : ENG_Window {
    void SwapBuffers() override {}
    bool MakeSecondContextCurrent() override { return false; }
    bool MakeMainContextCurrent() override { return false; }
    void ReleaseCurrentContext() override {}
    bool CreateContexts() override { return false; }
    std::string FileDialog(const std::string&, bool, const std::string&) override { return {}; }
    bool InitSound(const std::function<int(void*)>&) override { return false; }
    bool PumpMessages() override { return false; }
    void GetCursorPos(int&, int&) override {}
    void SetCursorPos(int, int) override {}
    void SetCursorVisible(bool, bool) override {}
    void SetSystemCursor(int newShape) override { shape = newShape; }
    void HandleHotkeys(bool) override {}
    void OnLoadingStep() override {}
    void Minimize() override {}
    bool CreateOSWindow() override { return true; }
    bool SetMode(const WindowParams&) override { return false; }
    void SetTitle(const std::wstring&) override {}
    int shape = -1;
};

TEST(GameInterface, TheSystemPointerShowsWhatTheCursorKindMeans)
{
    // The window's shapes: 1 arrow, 2 unavailable, 3 help, 4 and 5 hand,
    // 6 to 8 and 10 size-all, 9 up arrow.
    PointerWindow window;
    test::UnstartedEngine engine;
    engine->window = &window;
    BaseGUI gui;
    gui.SetCursorKind(CursorKind::Take);
    EXPECT_EQ(window.shape, -1) << "the game's own cursor leaves the system pointer alone";
    gui.useSystemCursor = true;
    struct Case {
        const char* what;
        int kind;
        int shape;
    };
    const Case cases[] = {
        { "anywhere", CursorKind::Default, 1 },
        { "something to look at", CursorKind::Watch, 3 },
        { "something to take", CursorKind::Take, 4 },
        { "something to use", CursorKind::Use, 5 },
        { "a way up", CursorKind::Top, 9 },
        { "a way back", CursorKind::Back, 6 },
        { "the mouse blocked", CursorKind::Wait, 2 },
        { "no kind: the shape stays", 16, 2 },
        { "no change asked: the shape stays", CursorKind::NoChange, 2 },
    };
    for (const Case& c : cases) {
        gui.SetCursorKind(c.kind);
        EXPECT_EQ(window.shape, c.shape) << c.what;
    }
    engine->window = nullptr;
}

TEST(GameInterface, CursorKindsSelectTheirSequenceAndTheDefaultOneRestarts)
{
    BaseGUI gui;
    ENG_Animation animation;
    BuildCursorSet(animation);
    gui.cursorAnimation = &animation;

    // The board asks for the default kind first in every frame, then for
    // the kind of the node under the mouse: the node's sequence goes on
    // where it was, the default one starts again from its first step.
    animation.SetPosition(2, 3);
    animation.SetPosition(0, 2);
    gui.ApplyCursorKind(2);
    EXPECT_EQ(gui.cursorKind, 2);
    EXPECT_EQ(animation.currentSequence, 2);
    EXPECT_TRUE(animation.playing);
    gui.ApplyCursorKind(0);
    EXPECT_EQ(animation.currentSequence, 0);
    EXPECT_EQ(animation.GetPosition(0), 0);
    animation.SetPosition(0, 2);
    gui.ApplyCursorKind(0); // the same kind changes nothing
    EXPECT_EQ(animation.GetPosition(0), 2);
    gui.ApplyCursorKind(2);
    EXPECT_EQ(animation.GetPosition(2), 3);

    struct Case {
        bool wait;
        bool allowed;
        int kind;
        int shown;
    };
    const Case kCases[] = { { true, true, 3, 15 }, { true, false, 3, 3 }, { false, true, 4, 4 }, { true, true, 0, 15 } };
    for (const Case& c : kCases) {
        gui.waitFlag = c.wait;
        gui.waitAllowed = c.allowed;
        gui.ApplyCursorKind(c.kind);
        EXPECT_EQ(gui.cursorKind, c.shown) << c.kind;
        EXPECT_EQ(animation.currentSequence, c.shown) << c.kind;
    }

    // With the system cursor the animated one is left as it is.
    gui.waitFlag = false;
    gui.useSystemCursor = true;
    gui.ApplyCursorKind(7);
    EXPECT_FALSE(gui.animatedCursor);
    EXPECT_EQ(animation.currentSequence, 15);
    gui.Update();
    EXPECT_EQ(gui.mainCursor.show, 0) << "the system cursor replaces the drawn one";
}

TEST(GameInterface, CursorEntitiesFollowTheMouseAndTheHeldItemStaysOnTheScreen)
{
    BaseGUI gui;
    ENG_Surface item;
    item.blocks.imageWidth = 100;
    item.blocks.imageHeight = 60;
    gui.SetMiniCursor(&item);
    gui.heldItem = true;
    EXPECT_EQ(gui.heldItemCursor.surface, &item);

    // The held item, 100 wide at scale 0.5, keeps its anchor 25 from the
    // screen's edges.
    struct Case {
        float x;
        float itemX;
    };
    for (const Case& c : { Case { 300.0f, 300.0f }, Case { 3.0f, 25.0f }, Case { 1020.0f, 999.0f } }) {
        gui.SetCursorPosition(c.x, 200.0f, 1.0f, 1.0f);
        EXPECT_EQ(gui.mainCursor.x, c.x);
        EXPECT_EQ(gui.editCursor.y, 200.0f);
        EXPECT_FLOAT_EQ(gui.heldItemCursor.x, c.itemX) << c.x;
    }
    // Under a camera zoom of 2 the pictures are drawn at half scale, so
    // they keep their size on the screen.
    gui.SetCursorPosition(300.0f, 200.0f, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(gui.mainCursor.scaleX, 0.5f);
    EXPECT_FLOAT_EQ(gui.secondCursor.scaleY, 0.5f);
    // Near the bottom the item rises so that it stays whole.
    gui.SetCursorPosition(500.0f, 760.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(gui.heldItemCursor.y, 768.0f - 30.0f);
    EXPECT_FLOAT_EQ(gui.heldItemCursor.x, 500.0f);

    gui.SetMiniCursor(nullptr);
    EXPECT_FALSE(gui.heldItem);
}

TEST(GameInterface, TheTooltipBoxIsCentredOnItsPointAndKeptInsideTheBounds)
{
    const TooltipBounds bounds;
    struct Case {
        int x;
        int centre;
    };
    // A text 100 wide has the half width 50 + 12 of margin; the box stays 10
    // inside the bounds.
    for (const Case& c : { Case { 20, 72 }, Case { 500, 500 }, Case { 1010, 952 } }) {
        WidgetTooltip::Box box = WidgetTooltip::PlaceBox(100, 14, 1, c.x, 300, bounds);
        EXPECT_EQ(box.left + box.width / 2, c.centre) << c.x;
        EXPECT_EQ(box.width, 124);
    }
    // One line 14 high: 8 of margin above and below; the box's middle 4
    // below the point. A second line adds one line's half height above and
    // below.
    WidgetTooltip::Box one = WidgetTooltip::PlaceBox(100, 14, 1, 500, 300, bounds);
    WidgetTooltip::Box two = WidgetTooltip::PlaceBox(100, 14, 2, 500, 300, bounds);
    EXPECT_EQ(one.top, 300 - 7 - 4);
    EXPECT_EQ(one.height, 14 + 16);
    EXPECT_EQ(one.top + one.height / 2, 304);
    EXPECT_EQ(two.top, one.top - 7);
    EXPECT_EQ(two.height, one.height + 14);
    // Other bounds.
    WidgetTooltip::Box inside = WidgetTooltip::PlaceBox(100, 14, 1, 110, 300, TooltipBounds { 100, 0, 400, 300 });
    EXPECT_EQ(inside.left, 110);
}

TEST(GameInterface, TheBorderPiecesShowTheCornersOfThePictureClampedToIt)
{
    using R = WidgetTooltip::Region;
    struct Case {
        int a, h;
        std::array<R, 4> regions;
    };
    const Case kCases[] = {
        { 56, 11, { R { 0, 0, 56, 11 }, R { 504, 0, 56, 11 }, R { 0, 109, 56, 11 }, R { 504, 109, 56, 11 } } },
        // Wider and taller than the picture: nothing is read outside it.
        { 600, 130, { R { 0, 0, 560, 120 }, R { 0, 0, 560, 120 }, R { 0, 0, 560, 120 }, R { 0, 0, 560, 120 } } },
    };
    for (const Case& c : kCases) {
        std::array<R, 4> got = WidgetTooltip::BorderRegions(560, 120, c.a, c.h);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].x, c.regions[i].x) << c.a << " piece " << i;
            EXPECT_EQ(got[i].y, c.regions[i].y) << c.a << " piece " << i;
            EXPECT_EQ(got[i].width, c.regions[i].width) << c.a << " piece " << i;
            EXPECT_EQ(got[i].height, c.regions[i].height) << c.a << " piece " << i;
        }
    }
}

TEST(GameInterface, TooltipRequestsShowTheWindowUntilAFrameWithoutOne)
{
    Owned<WidgetManager> windowManager;
    windowManager.Make();
    test::TempDir dir;
    std::string texts = dir.Write("text.xml", "<texts><text id=\"item_key\" t=\"A rusty key\"/></texts>");
    Owned<UTFTextMap> table;
    ASSERT_TRUE(table.Make().Load(texts, UTFTextMap::Game));
    WidgetLayout entry;
    entry.id = "Tooltip";
    entry.fadeTime = 0;
    entry.mapFile = dir.Write("Tooltip.xml",
        "<map><nodes><node item_id=\"t_Border\" file=\"" + test::DataPath("images/picture.png")
            + "\" x=\"0\" y=\"0\" z=\"0\" layer=\"0\" HotSpotX=\"0\" HotSpotY=\"0\"/>"
              "<textnode item_id=\"t_TooltipText\" text=\" \" font=\"Tooltip\" x=\"50\" y=\"20\" z=\"5\" layer=\"0\""
              " width=\"300\" height=\"40\"/></nodes></map>");
    WidgetTooltip tooltip;
    tooltip.ApplyLayout(&entry, WidgetManager::Instance()->nextNumber);
    WidgetManager::Instance()->AddWidget(&tooltip);
    ASSERT_TRUE(tooltip.Ready());
    GUI gui;

    gui.ShowTooltip("item_key", 400, 300, TooltipBounds {});
    EXPECT_TRUE(gui.tooltipShown);
    EXPECT_TRUE(tooltip.shown);
    EXPECT_EQ(tooltip.text, L"A rusty key");
    gui.Update();
    EXPECT_TRUE(tooltip.shown) << "asked for in this frame";

    // The board withdraws the request at the start of the next frame; a key
    // without text withdraws it as well.
    for (const char* key : { "", "no_such_text" }) {
        gui.ShowTooltip("item_key", 400, 300, TooltipBounds {});
        gui.Update();
        gui.SetTooltip(key, 0, 0, TooltipBounds {}, 1);
        EXPECT_FALSE(gui.tooltipShown);
        gui.Update();
        EXPECT_FALSE(tooltip.shown) << key;
    }

    windowManager.Reset();
}

} // namespace
