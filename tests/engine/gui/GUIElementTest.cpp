/*
 * Checks what a plain GUIElement does by itself: hit testing against its box and skin mask,
 * reacting to changed text, playing hover and click sounds, and passing events on to callbacks.
 * The hit tests run from a table and the sound tests share a fixture with an offline sound system.
 * Events are sent by calling the element's On... methods directly, so the order of calls in a test
 * is the order in which the element sees them.
 */
#include "engine/Surface.h"
#include "engine/gui/KTGUI.h"
#include "tests/engine/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using KTGUI::GUIElement;

// A surface with only a size and a hit mask (no textures): left half
// opaque, right half transparent.
std::unique_ptr<ENG_Surface> HalfMask(int width, int height)
{
    // The size goes in first, then the mask is cleared, so only the pixels set in the loops count
    // as hits. For a width of 100 those are x = 0 to 49.
    auto surface = std::make_unique<ENG_Surface>();
    surface->blocks.imageWidth = width;
    surface->blocks.imageHeight = height;
    surface->ClearHitMask();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            surface->SetHitAt(x, y);
    return surface;
}

TEST(GUIElementTest, HitTestTable)
{
    auto mask = HalfMask(100, 50);
    // Without a skin the box alone decides. With one, a point must also land on an opaque pixel of
    // the mask. The margin is used on all four sides.
    struct Case {
        const char* what;
        int left, top, right, bottom;
        float angle;
        bool skinned;
        int margin;
        int x, y;
        bool hit;
    };
    // The quarter turn is about the centre (50, 10), so the box then covers x 40 to 60 and y -40
    // to 60: (50, 50) is in and (90, 10) is out. On the doubled box x = 150 maps to mask column
    // 75, which is clear, and 90 to 45, which is opaque. Turned by 180 degrees, x = 90 reads about
    // column 10.
    const Case cases[] = {
        { "top-left corner", 10, 20, 110, 70, 0, false, 0, 10, 20, true },
        { "bottom-right corner (edges included)", 10, 20, 110, 70, 0, false, 0, 110, 70, true },
        { "right of the box", 10, 20, 110, 70, 0, false, 0, 111, 70, false },
        { "above the box", 10, 20, 110, 70, 0, false, 0, 50, 19, false },
        { "an empty box still has its edge column", 10, 20, 10, 70, 0, false, 0, 10, 30, true },
        { "beside an empty box", 10, 20, 10, 70, 0, false, 0, 11, 30, false },
        { "turned a quarter: below the middle is inside", 0, 0, 100, 20, 90, false, 0, 50, 50, true },
        { "turned a quarter: the old right end is outside", 0, 0, 100, 20, 90, false, 0, 90, 10, false },
        { "mask: opaque half", 0, 0, 100, 50, 0, true, 0, 10, 10, true },
        { "mask: clear half", 0, 0, 100, 50, 0, true, 0, 60, 10, false },
        { "mask: the right edge lies beyond the skin", 0, 0, 100, 50, 0, true, 0, 100, 10, false },
        { "mask stretched over a larger box: clear half", 0, 0, 200, 100, 0, true, 0, 150, 10, false },
        { "mask stretched over a larger box: opaque half", 0, 0, 200, 100, 0, true, 0, 90, 10, true },
        { "mask inside margins: the margin itself misses", 0, 0, 120, 70, 0, true, 10, 5, 5, false },
        { "mask inside margins: offset by the margin", 0, 0, 120, 70, 0, true, 10, 15, 15, true },
        { "mask inside margins: clear half", 0, 0, 120, 70, 0, true, 10, 65, 15, false },
        // Turned half a circle, the skin's opaque half is drawn on the right.
        { "turned mask: right side is opaque", 0, 0, 100, 50, 180, true, 0, 90, 10, true },
        { "turned mask: left side is clear", 0, 0, 100, 50, 180, true, 0, 10, 10, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUIElement element("sans", L"", c.left, c.top, c.right, c.bottom, 0, 0);
        element.angle = c.angle;
        element.skin = c.skinned ? mask.get() : nullptr;
        // A margin of 10 leaves 100 by 50 of the 120 by 70 box, exactly the mask's size, so x = 15
        // reads column 5 and x = 65 reads column 55.
        element.marginLeft = element.marginTop = element.marginRight = element.marginBottom = c.margin;
        EXPECT_EQ(element.IsInside(c.x, c.y), c.hit);
    }
}

TEST(GUIElementTest, ConstructionAndTextChanges)
{
    // Counts the calls of the virtual hook, which SetText makes only when the text differs.
    struct Counting : GUIElement {
        using GUIElement::GUIElement;
        void OnTextChanged() override { ++changes; }
        int changes = 0;
    };
    Counting element("sans", L"old", 10, 10, 110, 50, 2, 0);
    EXPECT_EQ(element.zOrder, GUIElement::kDefaultZ);
    EXPECT_TRUE(element.show);
    // The pivot offsets are minus half the size: the box is 100 wide and 40 high.
    EXPECT_FLOAT_EQ(element.pivotOffsetX, -50.0f);
    EXPECT_FLOAT_EQ(element.pivotOffsetY, -20.0f);
    element.SetText(L"new");
    element.SetText(L"new");
    EXPECT_EQ(element.changes, 1);
    EXPECT_EQ(element.GetText(), L"new");

    std::unique_ptr<KTGUI::GUIText> text(KTGUI::GUIText::Create("sans", L"a", 0, 0, 50, 20, 7, 1, 0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->zOrder, 7);
    EXPECT_TRUE(text->textDirty);
    // The flag starts out true, so it is cleared by hand to show that setting an equal text leaves
    // it alone and a different one raises it.
    text->textDirty = false;
    text->SetText(L"a");
    EXPECT_FALSE(text->textDirty);
    text->SetText(L"b");
    EXPECT_TRUE(text->textDirty);
}

// Callbacks and the sounds of the "GUI" channel.
class ElementSoundTest : public soundtest::SoundFixture {
public:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // its sounds.
        ASSERT_EQ(sounds->InitOffline(), 0);
        ASSERT_EQ(sounds->AddSound("GUI", "hover", Wav("hover.wav", 1.0)), 0);
        ASSERT_EQ(sounds->AddSound("GUI", "click", Wav("click.wav", 1.0)), 0);
        element.hoverSound = "hover";
        element.clickSound = "click";
    }
    // Whether the sound started since the last question.
    bool Played(const std::string& sound)
    {
        const bool playing = audio::GetActivity(sounds->GetSoundHandle("GUI", sound)) == audio::kPlaying;
        sounds->StopSound("GUI", sound);
        return playing;
    }
    GUIElement element { "sans", L"", 0, 0, 100, 100, 0, 0 };
};

TEST_F(ElementSoundTest, HoverSoundOnlyWhenEnteringWhileEnabled)
{
    std::vector<int> overs;
    element.mouseOverCallback = [&](GUIElement* e, int x, int y, int over) {
        EXPECT_EQ(e, &element);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 6);
        overs.push_back(over);
    };
    struct Step {
        bool enabled;
        int over;
        bool sound;
    };
    // The sound needs two things at once: hovered changing from false to true, and the element
    // being enabled. The fourth step uses up the entry while disabled, so the element has to be
    // left before the last step can sound.
    const Step steps[] = {
        { true, 1, true },   // enters
        { true, 1, false },  // still over
        { true, 0, false },  // leaves
        { false, 1, false }, // enters while disabled: hovered, silent
        { true, 0, false },
        { true, 1, true }, // enters again while enabled
    };
    for (const Step& s : steps) {
        element.enabled = s.enabled;
        element.OnMouseOver(&element, 5, 6, s.over);
        // The hovered flag follows the pointer even while the element is disabled, and the
        // callback runs on every step too.
        EXPECT_EQ(element.hovered, s.over == 1);
        EXPECT_EQ(Played("hover"), s.sound);
    }
    EXPECT_EQ(overs, (std::vector<int> { 1, 1, 0, 1, 0, 1 }));
    element.hoverSound.clear();
    // Leaving first makes the next call a real entry, so the silence comes from the cleared sound
    // name and not from the pointer already being over.
    element.OnMouseOver(&element, 5, 6, 0);
    element.OnMouseOver(&element, 5, 6, 1);
    EXPECT_FALSE(Played("hover"));
}

TEST_F(ElementSoundTest, ClickSoundFollowsTheCallbacksThatAreSet)
{
    // No callbacks: nothing to hear, but the press still focuses.
    element.OnMouseDown(&element, 1, 1);
    EXPECT_TRUE(element.focused);
    element.OnMouseUp(&element, 1, 1, 1);
    EXPECT_FALSE(Played("click"));

    // Only a mouse-up callback: the sound comes with the release.
    std::vector<int> ups;
    element.mouseUpCallback = [&](GUIElement*, int, int, int inside) { ups.push_back(inside); };
    element.OnMouseDown(&element, 1, 1);
    EXPECT_FALSE(Played("click"));
    // A release outside still plays the sound and reaches the callback with 0 here. GUIButtonEx
    // differs: its owner doesn't hear of such a release.
    element.OnMouseUp(&element, 1, 1, 0);
    EXPECT_TRUE(Played("click"));

    // With a mouse-down callback it comes with the press only.
    int downs = 0;
    element.mouseDownCallback = [&](GUIElement*, int, int, int) { ++downs; };
    element.OnMouseDown(&element, 1, 1);
    EXPECT_TRUE(Played("click"));
    // The release stays silent because the press has already sounded, but the mouse-up callback
    // still runs and adds the 1 to the list.
    element.OnMouseUp(&element, 1, 1, 1);
    EXPECT_FALSE(Played("click"));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, (std::vector<int> { 0, 1 }));
}

TEST(GUIElementTest, CallbacksReceiveTheirValues)
{
    GUIElement element("sans", L"", 0, 0, 10, 10, 0, 0);
    // Every event without callbacks is skipped silently.
    element.OnRightMouseDown(&element, 1, 2);
    element.OnKeyDown(&element, 3, 1, 2, 1);
    element.OnValueChanged(&element, 1, 2, 3);

    std::vector<std::vector<int>> calls;
    // One recorder serves all eight callbacks, so the order and values of its entries show that
    // each event reached its callback with the right arguments.
    auto record = [&](GUIElement*, int a, int b, int c) { calls.push_back({ a, b, c }); };
    element.rightMouseDownCallback = record;
    element.rightMouseUpCallback = record;
    element.middleMouseDownCallback = record;
    element.middleMouseUpCallback = record;
    element.mouseWheelCallback = record;
    element.keyDownCallback = record;
    element.keyUpCallback = record;
    element.valueChangedCallback = record;
    element.OnRightMouseDown(&element, 1, 2);
    element.OnRightMouseUp(&element, 3, 4);
    element.OnMiddleMouseDown(&element, 5, 6);
    element.OnMiddleMouseUp(&element, 7, 8);
    // For the wheel the third value is the direction, where the right and middle button events
    // pass 0.
    element.OnMouseWheel(&element, 9, 10, -1);
    element.OnKeyDown(&element, 39, 1, 6, 2); // alt is not passed on
    element.OnKeyUp(&element, 40, 2, 1, 1);
    element.OnValueChanged(&element, 11, 12, 13);
    const std::vector<std::vector<int>> expected = { { 1, 2, 0 }, { 3, 4, 0 }, { 5, 6, 0 }, { 7, 8, 0 },
        { 9, 10, -1 }, { 39, 1, 6 }, { 40, 2, 1 }, { 11, 12, 13 } };
    EXPECT_EQ(calls, expected);

    // A callback may rebind itself while it runs.
    int second = 0;
    // The callback holds its own copy of this string. Were the callback destroyed by the
    // assignment inside it, reading the string afterwards would touch freed memory.
    const std::string captured(64, 'x');
    element.mouseDownCallback = [&, captured](GUIElement* e, int, int, int) {
        // This replaces the very std::function that is running, so OnMouseDown has to call it
        // through something that outlives the assignment.
        e->mouseDownCallback = [&](GUIElement*, int, int, int) { ++second; };
        EXPECT_EQ(captured.size(), 64u); // still alive
    };
    element.OnMouseDown(&element, 0, 0);
    element.OnMouseDown(&element, 0, 0);
    // The first press runs the outer callback, which only rebinds; the second runs the new one, so
    // the count is 1.
    EXPECT_EQ(second, 1);
}

} // namespace
