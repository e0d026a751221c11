#include "engine/TTFFontManager.h"
#include "tests/engine/gui/GUITestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace guitest;
using KTGUI::GUIElement;

// A, B and C side by side; A and B overlap on x 50..100.
class DispatchTest : public ManagerFixture {
public:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        a = AddProbe("A", 0, 0, 100, 100);
        b = AddProbe("B", 50, 0, 150, 100);
        c = AddProbe("C", 200, 0, 300, 100);
    }
    Probe* a = nullptr;
    Probe* b = nullptr;
    Probe* c = nullptr;
};

const Log kOverA = { "A:over 1", "B:over 0", "C:over 0" };
const Log kOverB = { "A:over 0", "B:over 1", "C:over 0" };
const Log kOverC = { "A:over 0", "B:over 0", "C:over 1" };
const Log kOverNone = { "A:over 0", "B:over 0", "C:over 0" };

Log Join(std::initializer_list<Log> parts)
{
    Log all;
    for (const Log& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(DispatchTest, MouseDispatchTable)
{
    using namespace EngineMouse;
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        Log expected;
    };
    const Case cases[] = {
        { "hover enters and leaves, one element at a time; an unchanged pointer says nothing",
            { Move(10, 10), Move(120, 10), Move(120, 10), Move(400, 400) },
            Join({ kOverA, kOverB, kOverNone }) },
        { "overlap: the element drawn on top (equal z: added first) wins hover, press and wheel",
            { Move(60, 10), Press(60, 10), Press(60, 10, WheelDown) },
            Join({ kOverA, { "A:down", "A:focus 1", "A:wheel 1" } }) },
        { "pressing the focused element again does not refocus; empty space clears the focus",
            { Press(10, 10), Release(10, 10), Press(10, 10), Press(250, 10), Press(400, 400) },
            Join({ kOverA, { "A:down", "A:focus 1", "A:up A 1", "A:down" }, kOverC,
                { "C:down", "A:focus 0", "C:focus 1" }, kOverNone, { "C:focus 0" } }) },
        { "press inside, release over another element: the focused one hears of it with the other",
            { Press(10, 10), Release(250, 10) },
            Join({ kOverA, { "A:down", "A:focus 1" }, kOverC, { "A:up C 0" } }) },
        { "release over nothing names the last element of the layer",
            { Press(10, 10), Release(400, 400) },
            Join({ kOverA, { "A:down", "A:focus 1" }, kOverNone, { "A:up C 0" } }) },
        { "the far-away release of the window manager unhovers all and releases outside",
            { Press(10, 10), Release(-9999, -9999) },
            Join({ kOverA, { "A:down", "A:focus 1" }, kOverNone, { "A:up C 0" } }) },
        { "a release with no focused element sends nothing", { Release(10, 10) }, kOverA },
        { "right and middle buttons go to the element hit and leave the focus alone",
            { Press(10, 10, Right), Release(250, 10, Right), Press(250, 10, Middle), Release(120, 10, Middle) },
            Join({ kOverA, { "A:right down" }, kOverC, { "C:right up", "C:middle down" }, kOverB,
                { "B:middle up" } }) },
        { "wheel: record 4 (down) is +1, record 3 (up) is -1",
            { Press(120, 10, WheelUp), Press(120, 10, WheelDown), Press(400, 400, WheelUp) },
            Join({ kOverB, { "B:wheel -1", "B:wheel 1" }, kOverNone }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        EXPECT_EQ(Run(c.frames), c.expected);
    }
}

TEST_F(DispatchTest, KeysReachTheFocusedElementOnePerFrameLowestCodeFirst)
{
    using namespace EngineKey;
    // Without a focused element no key is sent.
    EXPECT_EQ(Run({ Move(400, 400), KeysDown({ 5 }), KeysUp({ 5 }) }), kOverNone);
    Run({ Press(10, 10) });
    struct Case {
        const char* what;
        Frame frame;
        Log expected;
    };
    const Case cases[] = {
        { "two letters in one frame: only the lower code", KeysDown({ 5, 2 }), { "A:key down 2 000" } },
        { "the next frame delivers the next key", KeysDown({ 5 }), { "A:key down 5 000" } },
        { "releases likewise", KeysUp({ 7, 3 }), { "A:key up 3 000" } },
        { "codes from 111 on are never sent", KeysDown({ F1 + 14, LeftCtrl, CapsLock }), {} },
        { "left Ctrl, right Shift and Caps Lock held", KeysDown({ 0 }, { LeftCtrl, RightShift, CapsLock }),
            { "A:key down 0 160" } },
        { "right keys count 2; left wins over right", KeysDown({ Enter }, { RightCtrl, LeftShift, RightShift, RightAlt }),
            { "A:key down 39 212" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run({ c.frame }), c.expected);
    }
    // Another layer's focus is its own: keys of layer 2 do not reach A.
    Probe* other = AddProbe("D", 0, 0, 100, 100, 2);
    EXPECT_EQ(Run({ KeysDown({ 4 }) }, 2), Log { "D:over 1" }); // the layer's first look at the pointer
    EXPECT_TRUE(gui->SetFocus(other, 2));
    EXPECT_EQ(Run({ KeysDown({ 4 }) }, 2), Log { "D:key down 4 000" });
    EXPECT_EQ(gui->GetFocus(1), a);
}

TEST_F(ManagerFixture, TheElementDrawnOnTopIsTheOneHit)
{
    // Names sorting the other way round from the drawing: "A" added after
    // "B" with equal z is drawn underneath it; "C" with a higher z is drawn
    // over both.
    Probe* b = AddProbe("B", 0, 0, 100, 100);
    Probe* a = AddProbe("A", 0, 0, 100, 100);
    std::vector<ENG_RenderingObject*> drawn = Rendering::Instance()->DrawingOrder(1);
    EXPECT_EQ(drawn, (std::vector<ENG_RenderingObject*> { a, b }));
    EXPECT_EQ(Run({ Press(10, 10) }), (Log { "B:over 1", "A:over 0", "B:down", "B:focus 1" }));
    Probe* c = new Probe("C", &log, 0, 0, 100, 100);
    c->zOrder = a->zOrder + 1;
    ASSERT_TRUE(gui->Add("C", 1, c));
    EXPECT_EQ(Run({ Press(20, 20, EngineMouse::Right) }),
        (Log { "C:over 1", "B:over 0", "A:over 0", "C:right down" }));
    // A z raised after registration counts at once, as it does for drawing.
    a->zOrder = c->zOrder + 1;
    EXPECT_EQ(Run({ Press(30, 30, EngineMouse::Right) }),
        (Log { "A:over 1", "C:over 0", "B:over 0", "A:right down" }));
}

TEST_F(DispatchTest, HiddenAndDisabledElements)
{
    // A hidden element is never hit but still hears of every move; a
    // disabled one is hit as usual (the controls ignore input themselves).
    a->show = 0;
    b->enabled = false;
    EXPECT_EQ(Run({ Move(10, 10), Press(60, 10) }), Join({ kOverNone, kOverB, { "B:down", "B:focus 1" } }));
}

TEST_F(ManagerFixture, RegistryAddFindRemoveAndFocus)
{
    gui->fontManager = TTF_FontManager::Instance();
    Probe* first = AddProbe("Button", 0, 0, 10, 10, 3);
    EXPECT_EQ(first->fontManager, TTF_FontManager::Instance());
    EXPECT_EQ(Rendering::Instance()->Snapshot(3), std::vector<ENG_RenderingObject*> { first });

    // A taken name fails and leaves the first in place; the caller keeps
    // the rejected element.
    Probe second("Button", &log, 0, 0, 10, 10);
    EXPECT_FALSE(gui->Add("Button", 3, &second));
    EXPECT_EQ(gui->Find("Button", 3), first);
    EXPECT_EQ(gui->Find("Button", 4), nullptr);
    EXPECT_EQ(gui->Find("Other", 3), nullptr);
    EXPECT_FALSE(gui->Add("Null", 3, nullptr));
    // The other argument orders callers use register the same way.
    auto* text = KTGUI::GUIText::Create("sans", L"t", 0, 0, 10, 10, 5, 1, 0);
    EXPECT_TRUE(gui->Add(text, "Text", 3));
    EXPECT_EQ(gui->GetNames(3), (std::vector<std::string> { "Button", "Text" }));
    // The render layer orders by z: the text (z 5) below the button (10000).
    EXPECT_EQ(Rendering::Instance()->Snapshot(3).front(), text);

    // Focus: only for layers that ever had elements; the element itself is
    // not told.
    EXPECT_FALSE(gui->SetFocus(first, 9));
    EXPECT_TRUE(gui->SetFocus(first, 3));
    EXPECT_EQ(gui->GetFocus(3), first);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(first->focused);

    // Removing the focused element leaves the layer without focus; a later
    // press focuses the new hit normally.
    bool deleted = false;
    first->deleted = &deleted;
    EXPECT_FALSE(gui->Remove("Button", 4));
    EXPECT_FALSE(gui->Remove("Nothing", 3));
    EXPECT_TRUE(gui->Remove("Button", 3));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(gui->GetFocus(3), nullptr);
    EXPECT_EQ(Rendering::Instance()->Snapshot(3), std::vector<ENG_RenderingObject*> { text });
    Probe* next = AddProbe("Next", 0, 0, 10, 10, 3);
    Run({ Press(5, 5) }, 3);
    EXPECT_EQ(gui->GetFocus(3), next);

    // A layer that never had elements is ignored by the dispatch.
    EXPECT_EQ(Run({ Press(5, 5) }, 42), Log {});
    // The layer stays known once emptied.
    EXPECT_TRUE(gui->Remove("Next", 3));
    EXPECT_TRUE(gui->Remove("Text", 3));
    EXPECT_TRUE(gui->SetFocus(nullptr, 3));
    gui->fontManager = nullptr;
}

// Callbacks that remove elements while the manager walks the layer: the
// elements leave the registry at once, hear nothing more, and are deleted
// when the dispatch ends.
TEST_F(DispatchTest, CallbacksMayRemoveElementsDuringTheDispatch)
{
    bool aDeleted = false, bDeleted = false, cDeleted = false;
    a->deleted = &aDeleted;
    b->deleted = &bDeleted;
    c->deleted = &cDeleted;
    // Hovering A closes B (later in the walk): B hears no more moves.
    a->mouseOverCallback = [&](GUIElement*, int, int, int over) {
        if (over)
            EXPECT_TRUE(gui->Remove("B", 1));
    };
    // Pressing A closes the whole window, A itself included, and builds a
    // new element under a freed name.
    a->mouseDownCallback = [&](GUIElement* element, int, int, int) {
        EXPECT_EQ(element, a);
        EXPECT_TRUE(gui->Remove("A", 1));
        EXPECT_TRUE(gui->Remove("C", 1));
        EXPECT_FALSE(aDeleted);
        EXPECT_TRUE(gui->Add("A", 1, new Probe("A2", &log, 0, 0, 100, 100)));
    };
    EXPECT_EQ(Run({ Move(10, 10) }), (Log { "A:over 1", "C:over 0" }));
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(Run({ Press(10, 10) }), (Log { "A:down" }));
    EXPECT_TRUE(aDeleted);
    EXPECT_TRUE(cDeleted);
    // The removed element took no focus; the new one works normally.
    EXPECT_EQ(gui->GetFocus(1), nullptr);
    EXPECT_EQ(Run({ Press(20, 20), Release(20, 20) }),
        (Log { "A2:over 1", "A2:down", "A2:focus 1", "A2:up A2 1" }));

    // A focused element removed by its own key callback gets no key up.
    GUIElement* a2 = gui->Find("A", 1);
    a2->keyDownCallback = [&](GUIElement*, int, int, int) { gui->Remove("A", 1); };
    Frame both = KeysDown({ 1 });
    both.keysUp = { 2 };
    EXPECT_EQ(Run({ both }), (Log { "A2:key down 1 000" }));
    EXPECT_EQ(gui->Find("A", 1), nullptr);
}

} // namespace
