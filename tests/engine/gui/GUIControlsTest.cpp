/*
 * Drives buttons, slide bars, list boxes and edit boxes through their event methods and checks the
 * state, text and callbacks that result. Nearly every test builds a control, calls its On...
 * methods by hand and reads its public fields; one list test sends its input through GUIManager
 * instead. The slider and list tests share fixtures that fix the geometry their expected numbers
 * rest on, while the button and edit tests build their own controls. Tables of cases run in loops,
 * with SCOPED_TRACE naming the row that failed. Controls are given plain pointers to surfaces, so
 * each surface is declared where it outlives its use.
 */
#include "engine/GUIManager.h"
#include "engine/Input.h"
#include "engine/Rendering.h"
#include "engine/Surface.h"
#include "engine/gui/KTGUI.h"
#include "tests/engine/TextTestSupport.h"
#include "tests/engine/gui/GUITestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace KTGUI;

// A surface with only a size (no textures) and, when asked, a full mask.
std::unique_ptr<ENG_Surface> Sized(int width, int height)
{
    // Only the image size is filled in. That is enough for the tests that depend on it: a 10 by 30
    // row background makes rows 30 high, and a 10 by 10 thumb gives the slider something to grab.
    auto surface = std::make_unique<ENG_Surface>();
    surface->blocks.imageWidth = width;
    surface->blocks.imageHeight = height;
    return surface;
}

// ---------------------------------------------------------------------------
// Buttons

TEST(GUIButtonTest, PressAndReleaseStates)
{
    // Create returns a plain pointer, so the unique_ptr takes ownership and deletes the button
    // when the test ends.
    std::unique_ptr<GUIButtonEx> button(GUIButtonEx::Create("sans", L"Ok", 0, 0, 100, 40, 0x212, 0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->textColor, 0x000000u);
    EXPECT_EQ(button->backgroundColor, 0xffffffu);
    EXPECT_TRUE(button->shadow.enabled);
    EXPECT_EQ(button->shadow.alpha, 128);
    std::vector<std::string> calls;
    button->mouseDownCallback = [&](GUIElement*, int, int, int) { calls.push_back("down"); };
    // The inside flag goes into the log, so a release outside that wrongly reached the owner would
    // show up as "up 0".
    button->mouseUpCallback = [&](GUIElement*, int, int, int inside) {
        calls.push_back("up " + std::to_string(inside));
    };

    button->OnMouseDown(button.get(), 5, 5);
    EXPECT_TRUE(button->pressed);
    // The last argument tells the button whether the release was inside; the pressed state has to
    // end either way, or the button would stay down after the pointer leaves it.
    button->OnMouseUp(button.get(), 500, 5, 0); // released outside: no click
    EXPECT_FALSE(button->pressed);
    button->OnMouseDown(button.get(), 5, 5);
    button->OnMouseUp(button.get(), 5, 5, 1);
    EXPECT_EQ(calls, (std::vector<std::string> { "down", "down", "up 1" }));

    // Disabled: presses and releases reach nobody and change nothing.
    calls.clear();
    // Focus is cleared by hand first, so the check below can only fail if the disabled press
    // itself sets it.
    button->focused = false;
    button->enabled = false;
    button->OnMouseDown(button.get(), 5, 5);
    EXPECT_FALSE(button->pressed);
    EXPECT_FALSE(button->focused);
    button->OnMouseUp(button.get(), 5, 5, 1);
    EXPECT_TRUE(calls.empty());
}

// CurrentSkin tries the states in a fixed order: disabled, then pressed or held, then hovered,
// then normal. A missing hover or disabled skin falls back to the normal one, and a missing
// pressed skin falls back to hover when the pointer is over the button.
TEST(GUIButtonTest, SkinChoiceTable)
{
    // All four have the same size because only their addresses are compared; the size plays no
    // part in the choice.
    auto normal = Sized(4, 4), hover = Sized(4, 4), pressed = Sized(4, 4), disabled = Sized(4, 4);
    struct Case {
        const char* what;
        bool enabled, isPressed, held, hovered;
        bool withHover, withPressed, withDisabled;
        ENG_Surface* expected;
    };
    const Case cases[] = {
        { "idle", true, false, false, false, true, true, true, normal.get() },
        { "hovered", true, false, false, true, true, true, true, hover.get() },
        { "pressed beats hovered", true, true, false, true, true, true, true, pressed.get() },
        { "held pressed (a checked toggle)", true, false, true, false, true, true, true, pressed.get() },
        { "pressed without a pressed skin: hover", true, true, false, true, true, false, true, hover.get() },
        { "hovered without a hover skin: normal", true, false, false, true, false, true, true, normal.get() },
        { "disabled", false, true, true, true, true, true, true, disabled.get() },
        { "disabled without a disabled skin: normal", false, false, false, true, true, true, false, normal.get() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new button for every row keeps the flags and skins of one case out of the next.
        GUIButtonEx button("sans", L"", 0, 0, 4, 4, 0, 0);
        button.skin = normal.get();
        button.hoverSkin = c.withHover ? hover.get() : nullptr;
        button.pressedSkin = c.withPressed ? pressed.get() : nullptr;
        button.disabledSkin = c.withDisabled ? disabled.get() : nullptr;
        button.enabled = c.enabled;
        button.pressed = c.isPressed;
        button.heldPressed = c.held;
        button.hovered = c.hovered;
        EXPECT_EQ(button.CurrentSkin(), c.expected);
    }
    // The last argument of Create is the normal skin, and the button keeps that very pointer.
    std::unique_ptr<GUIButtonEx> withSkin(GUIButtonEx::Create("sans", L"", 0, 0, 4, 4, 0, normal.get()));
    EXPECT_EQ(withSkin->skin, normal.get());
    EXPECT_EQ(withSkin->lineSpacing, 0);
}

// ---------------------------------------------------------------------------
// Slide bars

class SlideBarTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The slider runs from x = 100 to x = 300, so with a maximum of 10 each unit of value is
        // 20 pixels wide. The expected values in the tests below follow from this.
        slider.reset(GUISlideBar::Create("sans", L" ", 100, 0, 300, 20));
        slider->maximum = 10.0;
        // The event carries no value: its three numbers add up to zero, so a listener reads the
        // new value from the slider. std::to_string writes six decimals, hence entries such as
        // "value 2.500000".
        slider->valueChangedCallback = [this](GUIElement* e, int a, int b, int c) {
            EXPECT_EQ(e, slider.get());
            EXPECT_EQ(a + b + c, 0);
            log.push_back("value " + std::to_string(slider->value));
        };
        slider->mouseDownCallback = [this](GUIElement*, int, int, int) { log.push_back("down"); };
    }
    std::unique_ptr<GUISlideBar> slider;
    // Both callbacks write to this one log, so it shows their order as well as their number.
    std::vector<std::string> log;
};

TEST_F(SlideBarTest, ValueFromPositionAndBack)
{
    EXPECT_EQ(slider->formatFlags, 0x12);
    struct Case {
        int x;
        double value;
        int offset;
    };
    // At x = 150 the pointer is 50 of 200 pixels along, which gives 2.5 out of 10 and puts the
    // thumb back at offset 50. Positions 400 and 0 lie outside the slider and clamp to its ends.
    const Case cases[] = { { 100, 0.0, 0 }, { 150, 2.5, 50 }, { 200, 5.0, 100 }, { 300, 10.0, 200 },
        { 400, 10.0, 200 }, { 0, 0.0, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        slider->OnMouseDown(slider.get(), c.x, 10);
        // The release ends the drag, so the next case begins with a press of its own.
        slider->OnMouseUp(slider.get(), c.x, 10, 1);
        EXPECT_DOUBLE_EQ(slider->value, c.value);
        EXPECT_EQ(slider->ThumbOffset(), c.offset);
    }
}

TEST_F(SlideBarTest, TrackPressJumpsThumbPressGrabsAndDragsClamp)
{
    // A press on the track announces the value once, before the owner's
    // mouse-down callback.
    slider->OnMouseDown(slider.get(), 150, 10);
    EXPECT_EQ(log, (std::vector<std::string> { "value 2.500000", "down" }));
    EXPECT_TRUE(slider->dragging);
    EXPECT_FALSE(slider->grabbed);
    // The drag follows the pointer outside the slider and stops at the ends.
    log.clear();
    // Position 250 is 150 pixels along, so the value is 7.5. 900 clamps to 10, and 950 clamps to
    // 10 again, which is no change and therefore not announced. The over flag is 0 throughout: a
    // drag doesn't need the pointer to stay on the slider.
    slider->OnMouseOver(slider.get(), 250, 300, 0);
    slider->OnMouseOver(slider.get(), 900, 300, 0);
    slider->OnMouseOver(slider.get(), 950, 300, 0);
    EXPECT_EQ(log, (std::vector<std::string> { "value 7.500000", "value 10.000000" }));
    slider->OnMouseUp(slider.get(), 950, 300, 0);
    EXPECT_FALSE(slider->dragging);
    log.clear();
    // After the release the same kind of move, even on the slider, must leave the value alone.
    slider->OnMouseOver(slider.get(), 150, 10, 1);
    EXPECT_TRUE(log.empty());

    // A press on the thumb (centred on the value) grabs it without moving
    // the value; then the value keeps the grab offset.
    auto thumb = Sized(10, 10);
    // With the value at 5 the thumb's centre is at x = 200, y = 10. Being 10 pixels square it
    // reaches about 5 pixels each way, so 203 and 196 hit it and 210 misses.
    slider->thumb = thumb.get();
    slider->value = 5.0;
    EXPECT_TRUE(slider->ThumbHit(203, 10));
    EXPECT_TRUE(slider->IsInside(203, 14)); // on the thumb (also on the track)
    EXPECT_TRUE(slider->ThumbHit(196, 6));
    EXPECT_FALSE(slider->ThumbHit(210, 10));
    slider->OnMouseDown(slider.get(), 203, 10);
    EXPECT_TRUE(slider->grabbed);
    // The grab offset is the press position less the thumb's centre, 203 - 200. Without it the
    // thumb would jump by 3 pixels on the first move.
    EXPECT_EQ(slider->grabOffset, 3);
    EXPECT_EQ(log, (std::vector<std::string> { "down" }));
    // 223 less the grab offset of 3 is 220, which is 120 of 200 pixels along and so 6.0.
    slider->OnMouseOver(slider.get(), 223, 10, 1); // thumb centre to 220
    EXPECT_DOUBLE_EQ(slider->value, 6.0);
    slider->OnMouseOver(slider.get(), 20, 10, 0); // clamped to the left edge
    EXPECT_DOUBLE_EQ(slider->value, 0.0);

    // A disabled slider ignores presses.
    slider->OnMouseUp(slider.get(), 20, 10, 0);
    // The slider is released before it is disabled, so dragging can only be true afterwards if the
    // ignored press started a drag.
    slider->enabled = false;
    slider->OnMouseDown(slider.get(), 250, 10);
    EXPECT_FALSE(slider->dragging);
    EXPECT_DOUBLE_EQ(slider->value, 0.0);
}

TEST_F(SlideBarTest, DegenerateRangesAndBoxes)
{
    // A range the wrong way round becomes 0..1.
    slider->minimum = 5.0;
    slider->maximum = 2.0;
    slider->value = 3.0;
    slider->ClampValue();
    EXPECT_EQ(slider->minimum, 0.0);
    EXPECT_EQ(slider->maximum, 1.0);
    EXPECT_EQ(slider->value, 1.0);

    // minimum = maximum: the thumb sits at the left and presses keep the value.
    slider->minimum = slider->maximum = slider->value = 4.0;
    EXPECT_EQ(slider->ThumbOffset(), 0);
    log.clear();
    slider->OnMouseDown(slider.get(), 250, 10);
    EXPECT_EQ(slider->value, 4.0);
    EXPECT_EQ(log, (std::vector<std::string> { "down" }));

    // A slider without width has no value at any point.
    slider->OnMouseUp(slider.get(), 250, 10, 1);
    slider->minimum = 0.0;
    slider->maximum = 1.0;
    slider->value = 0.5;
    // Setting right to left gives a width of zero. ValueAt then returns false, and the press and
    // drag below have to leave 0.5 as it was.
    slider->right = slider->left;
    double value = 0;
    EXPECT_FALSE(slider->ValueAt(150, value));
    EXPECT_EQ(slider->ThumbOffset(), 0);
    slider->OnMouseDown(slider.get(), 100, 10);
    slider->OnMouseOver(slider.get(), 120, 10, 0);
    EXPECT_EQ(slider->value, 0.5);
}

// ---------------------------------------------------------------------------
// List boxes (the "sans" font is 20 pixels high and its line, descenders
// included, `row` pixels; the box holds five rows; no surfaces are built)

class ListBoxTest : public texttest::FontFixture {
public:
    void SetUp() override
    {
        // The base fixture has to run first, since it supplies the font whose line height sizes
        // the box at exactly five rows.
        FontFixture::SetUp();
        row = sans->GetLineHeight();
        list.reset(GUIListBox::Create("sans", L" ", 0, 0, 200, 5 * row, TTF_ALIGN_LEFT | TTF_ALIGN_TOP));
    }
    void TearDown() override
    {
        // The list goes before the fonts it was built with, in the reverse of the order in SetUp.
        list.reset();
        FontFixture::TearDown();
    }
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            list->AddItem(L"item " + std::to_wstring(i));
    }
    std::unique_ptr<GUIListBox> list;
    int row = 0;
};

TEST_F(ListBoxTest, FittingFollowsTheLastItem)
{
    EXPECT_EQ(list->GetItemHeight(), row);
    EXPECT_GT(row, 20) << "a row holds the line's descenders too";
    struct Case {
        int items;
        int spacing;
        int firstVisible;
        int visibleCount;
    };
    // The box is five rows high: five rows, four of a row + 5.
    const Case cases[] = { { 0, 0, 0, 0 }, { 3, 0, 0, 3 }, { 5, 0, 0, 5 }, { 7, 0, 2, 5 }, { 7, 5, 3, 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        list->Clear();
        // The spacing is set before Fill because the visible rows are fitted as items are added;
        // changing it afterwards would leave the old fit.
        list->itemSpacing = c.spacing;
        Fill(c.items);
        EXPECT_EQ(list->firstVisible, c.firstVisible);
        EXPECT_EQ(list->visibleCount, c.visibleCount);
        EXPECT_EQ(list->RowsShown(), c.visibleCount);
    }
    // A taller normal row background sets the row height; SetFont takes the
    // new font's line height.
    auto background = Sized(10, 30);
    GUIListBox tall("sans", L" ", 0, 0, 200, 100, 9);
    tall.normalBackground = background.get();
    EXPECT_EQ(tall.GetItemHeight(), 30);
    // The new font has to exist before its line height is read through GetFont below, so a failure
    // here ends the test.
    ASSERT_TRUE(fonts->AddFont(12, "small", texttest::SansPath(), false, false));
    // The 30-pixel background is still set, yet SetFont puts the new font's line height in its
    // place as the row height.
    tall.SetFont("small");
    EXPECT_EQ(tall.GetItemHeight(), fonts->GetFont("small")->GetLineHeight());
    // An unknown font has no rows.
    GUIListBox unknown("nobody", L" ", 0, 0, 200, 100, 9);
    unknown.AddItem(L"x");
    EXPECT_EQ(unknown.GetItemHeight(), 0);
    EXPECT_EQ(unknown.visibleCount, 0);
    EXPECT_EQ(unknown.GetItemCount(), 1);
}

TEST_F(ListBoxTest, ScrollingStaysWithinTheList)
{
    // Seven items start with item 2 at the top. Four steps up give 1, 0, 0, 0, and eight steps
    // down give 1 to 6 and then 6 twice more.
    Fill(7);
    std::vector<int> firsts;
    for (int direction : { -1, -1, -1, -1, +1, +1, +1, +1, +1, +1, +1, +1 }) {
        list->Scroll(direction);
        firsts.push_back(list->firstVisible);
    }
    // Up stops at the top, down at the last item shown alone at the top.
    EXPECT_EQ(firsts, (std::vector<int> { 1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6 }));
    // With item 6 at the top it is the only one left to show, and one step up brings item 5 back
    // as well.
    EXPECT_EQ(list->visibleCount, 1);
    list->Scroll(-1);
    EXPECT_EQ(list->visibleCount, 2);

    // The wheel scrolls (after the owner's callback); a list with scrolling
    // off stays put.
    int wheels = 0;
    list->mouseWheelCallback = [&](GUIElement*, int, int, int) { ++wheels; };
    // A positive step moves towards the end of the list, where it already is, so nothing changes;
    // a negative one moves up. The owner's callback counts all three wheel events, including the
    // one the list ignores with scrolling off.
    list->OnMouseWheel(list.get(), 10, 10, +1);
    EXPECT_EQ(list->firstVisible, 6);
    list->OnMouseWheel(list.get(), 10, 10, -1);
    EXPECT_EQ(list->firstVisible, 5);
    list->scrollEnabled = false;
    list->OnMouseWheel(list.get(), 10, 10, -1);
    EXPECT_EQ(list->firstVisible, 5);
    EXPECT_EQ(wheels, 3);
}

TEST_F(ListBoxTest, WheelUpThroughTheManagerShowsEarlierRows)
{
    Fill(7); // fitted to the last item: rows 2 to 6 shown
    ASSERT_EQ(list->firstVisible, 2);
    GUIManager* gui = GUIManager::Instance();
    // The manager takes the list over through release, so this plain pointer is what the test
    // reads it by. It is not used after Remove.
    GUIListBox* box = list.get();
    ASSERT_TRUE(gui->Add("list", 9, list.release()));
    ENG_Input input;
    // One wheel step: the record is applied to the input at a point inside the list, the manager
    // hands it on, and the resulting top item is returned.
    auto wheel = [&](int record) {
        guitest::Apply(input, guitest::Press(50, 50, record));
        gui->HandleInput(input, 50, 50, 9);
        return box->firstVisible;
    };
    EXPECT_EQ(wheel(EngineMouse::WheelUp), 1);
    EXPECT_EQ(wheel(EngineMouse::WheelUp), 0);
    EXPECT_EQ(wheel(EngineMouse::WheelDown), 1);
    EXPECT_EQ(wheel(EngineMouse::WheelDown), 2);
    // The manager is a single shared instance, so the list is taken out before this fixture's
    // fonts go and before another test uses the manager.
    EXPECT_TRUE(gui->Remove("list", 9));
}

TEST_F(ListBoxTest, RowsHoverAndSelection)
{
    Fill(3);
    EXPECT_EQ(list->RowTop(0), 0);
    EXPECT_EQ(list->RowTop(2), 2 * row);
    struct Hit {
        int x, y, item;
    };
    // Each row owns its first pixel but not the first pixel of the next: row - 1 is item 0 and row
    // is item 1. The right edge at 200 still counts, 201 doesn't, and below the last item the
    // answer is -1.
    for (const Hit& h : { Hit { 10, 0, 0 }, Hit { 10, row - 1, 0 }, Hit { 10, row, 1 }, Hit { 200, 3 * row - 1, 2 },
             Hit { 10, 3 * row, -1 }, Hit { 201, 10, -1 } })
        EXPECT_EQ(list->ItemAt(h.x, h.y), h.item) << h.x << "," << h.y;

    // Hover marks the row under the pointer only while over.
    list->OnMouseOver(list.get(), 10, row + 5, 1);
    EXPECT_EQ(list->GetItem(1)->state, GUIListBox::kHovered);
    list->OnMouseOver(list.get(), 10, row + 5, 0);
    EXPECT_EQ(list->GetItem(1)->state, 0);

    // The owner's mouse-down callback sees the selection before the click.
    std::vector<int> seen;
    // Since the callback runs before the click takes effect, each entry is the result of the click
    // before it: -1 for none yet, then 2, then 0.
    list->mouseDownCallback = [&](GUIElement*, int, int, int) {
        int index = -1;
        seen.push_back(list->GetSelectedIndex(index) ? index : -1);
    };
    list->OnMouseDown(list.get(), 10, 2 * row + 5);
    list->OnMouseDown(list.get(), 10, 5);
    std::wstring text;
    EXPECT_TRUE(list->GetSelectedText(text));
    EXPECT_EQ(text, L"item 0");
    list->OnMouseDown(list.get(), 10, 3 * row + 5); // beside every row: nothing selected
    EXPECT_EQ(seen, (std::vector<int> { -1, 2, 0 }));
    int index = 0;
    EXPECT_FALSE(list->GetSelectedIndex(index));
    EXPECT_FALSE(list->GetSelectedText(text));

    // Several selections: a click never deselects.
    list->singleSelection = false;
    list->OnMouseDown(list.get(), 10, 5);
    list->OnMouseDown(list.get(), 10, 2 * row + 5);
    list->OnMouseDown(list.get(), 10, 3 * row + 5);
    EXPECT_TRUE(list->GetItem(0)->state & GUIListBox::kSelected);
    EXPECT_TRUE(list->GetItem(2)->state & GUIListBox::kSelected);

    // Select and Deselect refuse indices outside the items.
    list->singleSelection = true;
    // Index 3 is the first one past the three items, so it checks the upper bound exactly.
    for (int bad : { -1, 3, 100 }) {
        EXPECT_FALSE(list->Select(bad));
        EXPECT_FALSE(list->Deselect(bad));
    }
    // Back in single mode, selecting item 1 must drop the selection item 0 still has from the
    // clicks above.
    EXPECT_TRUE(list->Select(1));
    EXPECT_TRUE(list->GetSelectedIndex(index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list->GetItem(0)->state & GUIListBox::kSelected, 0);
    EXPECT_TRUE(list->Deselect(1));
    EXPECT_FALSE(list->GetSelectedIndex(index));
}

TEST_F(ListBoxTest, CentredBottomAndWrappedRows)
{
    // Three rows in a box of five: centred a row down, at the bottom two.
    list->formatFlags = TTF_ALIGN_LEFT | TTF_ALIGN_VCENTER;
    // Three rows leave two rows of free space. Centring puts one of them above the items, and
    // bottom alignment puts both there.
    Fill(3);
    EXPECT_EQ(list->RowTop(0), row);
    // Both vertical flags are set here, and the expected top of two rows shows that bottom wins
    // over centred.
    list->formatFlags = TTF_ALIGN_LEFT | TTF_ALIGN_VCENTER | TTF_ALIGN_BOTTOM;
    // The flags are changed without a call into the list, so the offset of the first row is set to
    // -1 before RowTop is asked again. The expected top then moves from one row to two.
    list->firstRowOffset = -1;
    EXPECT_EQ(list->RowTop(0), 2 * row);
    EXPECT_EQ(list->ItemAt(10, 2 * row + 5), 0);
    // Scrolled up in a full list, centred rows stay inside the box.
    list->Clear();
    list->formatFlags = TTF_ALIGN_LEFT | TTF_ALIGN_VCENTER;
    // Eight items start at item 3, and two steps up leave item 1 at the top with seven items from
    // there on. Centring all seven in five rows would put the first one a row above the box.
    Fill(8);
    list->Scroll(-1);
    list->Scroll(-1);
    EXPECT_GE(list->RowTop(0), 0);
    EXPECT_EQ(list->RowsShown(), 5);

    // A wrapped item taking two lines leaves room for fewer rows.
    list->Clear();
    list->formatFlags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_WRAP;
    list->AddItem(L"one");
    const std::wstring twoLines = L"a longer item, two lines";
    int lines = 0, height = 0;
    sans->MeasureText(twoLines, 200, true, 0.0f, false, lines, height);
    // The counts below only hold if the text really wraps to two lines in this font at the box's
    // width, so the test stops here if it doesn't.
    ASSERT_EQ(lines, 2);
    list->AddItem(twoLines);
    list->AddItem(L"three");
    list->AddItem(L"four");
    list->AddItem(L"five");
    // visibleCount still counts five items as if each took one line. RowsShown takes the wrapped
    // height into account: one, the two-line item, three and four fill the box, and "five" no
    // longer fits.
    EXPECT_EQ(list->visibleCount, 5);
    EXPECT_EQ(list->RowsShown(), 4);
}

// A wrapped item's row is as tall as its text: the rows below start under
// its last line, one item spacing apart, and a click on its second line
// finds it.
TEST_F(ListBoxTest, AWrappedItemPushesTheRowsBelowIt)
{
    list->formatFlags = TTF_ALIGN_HCENTER | TTF_ALIGN_TOP | TTF_WRAP;
    list->itemSpacing = 4;
    const std::wstring twoLines = L"a longer item, two lines";
    list->AddItem(L"one");
    list->AddItem(twoLines);
    list->AddItem(L"three");
    ASSERT_EQ(list->RowsShown(), 3);
    // The text's lines reach this far below the row's top.
    int lines = 0, height = 0;
    sans->MeasureText(twoLines, 200, true, 0.0f, false, lines, height);
    ASSERT_EQ(lines, 2);
    // The measured height counts the last line as only the font's pixel size. Taking that off and
    // adding a full row gives the bottom with the last line's descenders included.
    const int wrappedBottom = list->RowTop(1) + height - sans->GetPixelSize() + row;
    EXPECT_EQ(list->RowTop(1), row + 4);
    EXPECT_EQ(list->RowTop(2), wrappedBottom + 4);
    // Two pixels above that bottom is on the second line of the text, which a hit test using a
    // fixed row height would give to the next item.
    EXPECT_EQ(list->ItemAt(100, wrappedBottom - 2), 1);
    EXPECT_EQ(list->ItemAt(100, list->RowTop(2) + 2), 2);
}

// ---------------------------------------------------------------------------
// Edit boxes

struct EditState {
    std::wstring text;
    int caret;
};

TEST(GUIEditTest, KeyCharacterTable)
{
    using namespace EngineKey;
    // Bits of the shift argument. Bit 2 also counts as Shift, as the table shows, and Shift
    // together with Caps Lock cancels out for letters.
    constexpr int kShift = 1, kCaps = 4;
    struct Case {
        int key;
        int shift;
        bool restricted;
        bool multiLine;
        // Zero means the key produces no character and so would insert nothing.
        wchar_t produced;
    };
    // Letter and digit keys are consecutive, so A + 25 is Z and Digit0 + 7 is 7. Restricted mode
    // drops Tab, Space, punctuation and shifted digits, but Enter still gives a line break when
    // multi-line is on.
    const Case cases[] = {
        { A, 0, false, false, L'a' },
        { A + 25, kShift, false, false, L'Z' },
        { A + 2, kCaps, false, false, L'C' },
        { A + 2, kCaps | 2, false, false, L'c' }, // Shift with Caps Lock: lower case
        { A + 2, kCaps | kShift, true, false, L'c' },
        { Digit0 + 1, 0, false, false, L'1' },
        { Digit0 + 1, kShift, false, false, L'!' },
        { Digit0, kShift, false, false, L')' },
        { Digit0 + 9, kShift, false, false, L'(' },
        { Digit0 + 7, 0, true, false, L'7' },
        { Digit0 + 7, kShift, true, false, 0 },
        { Tab, 0, false, false, L'\t' },
        { Tab, 0, true, false, 0 },
        { Enter, 0, false, false, 0 },
        { Enter, 0, false, true, L'\n' },
        { Enter, 0, true, true, L'\n' },
        { Space, 0, false, false, L' ' },
        { Space, 0, true, false, 0 },
        { Quote, kShift, false, false, L'"' },
        { 53, 0, false, false, L',' },
        { 54, kShift, false, false, L'_' },
        { 55, 0, true, false, 0 },
        { Slash, kShift, false, false, L'?' },
        { Semicolon, kShift, false, false, L':' },
        { 60, kShift, false, false, L'+' },
        { LeftBracket, kShift, false, false, L'{' },
        { Backslash, kShift, false, false, L'|' },
        { RightBracket, 0, false, false, L']' },
        { 69, kShift, false, false, L'~' },
        { Pad0, 0, false, false, 0 },
        { F1, 0, false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        GUIEdit edit("sans", L"", 0, 0, 100, 20, 1);
        edit.restricted = c.restricted;
        edit.multiLine = c.multiLine;
        EXPECT_EQ(edit.KeyCharacter(c.key, c.shift), c.produced);
    }
}

TEST(GUIEditTest, EditingKeysTable)
{
    using namespace EngineKey;
    struct Case {
        const char* what;
        EditState before;
        int key;
        int ctrl, alt;
        EditState after;
    };
    // Typing inserts at caret + 1: "ac" with the caret at 0 takes b at index 1, and the caret
    // follows to 1. Backspace erases the character at the caret index and Delete the one after it.
    // In the last row the caret of 7 is first pulled back to 1, the end of "ab", before c goes in.
    const Case cases[] = {
        { "typing inserts after the caret", { L"ac", 0 }, A + 1, 0, 0, { L"abc", 1 } },
        { "typing at the start", { L"bc", -1 }, A, 0, 0, { L"abc", 0 } },
        { "Ctrl keeps the text", { L"ab", 1 }, A + 21, 1, 0, { L"ab", 1 } },
        { "Alt keeps the text", { L"ab", 1 }, A + 21, 0, 2, { L"ab", 1 } },
        { "Backspace erases left of the caret", { L"abc", 1 }, Backspace, 0, 0, { L"ac", 0 } },
        { "Backspace at the start does nothing", { L"abc", -1 }, Backspace, 0, 0, { L"abc", -1 } },
        { "Delete erases right of the caret", { L"abc", 0 }, Delete, 0, 0, { L"ac", 0 } },
        { "Delete at the end does nothing", { L"abc", 2 }, Delete, 0, 0, { L"abc", 2 } },
        { "Left", { L"abc", 0 }, Left, 0, 0, { L"abc", -1 } },
        { "Left at the start", { L"abc", -1 }, Left, 0, 0, { L"abc", -1 } },
        { "Right", { L"abc", 1 }, Right, 0, 0, { L"abc", 2 } },
        { "Right at the end", { L"abc", 2 }, Right, 0, 0, { L"abc", 2 } },
        { "Home", { L"abc", 2 }, Home, 0, 0, { L"abc", -1 } },
        { "End", { L"abc", -1 }, End, 0, 0, { L"abc", 2 } },
        { "a caret beyond a shortened text is pulled back", { L"ab", 7 }, A + 2, 0, 0, { L"abc", 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUIEdit edit("sans", L"", 0, 0, 100, 20, 1);
        int keys = 0;
        // The owner is given key, Ctrl and Shift but not Alt, so the Alt case can only be seen in
        // the unchanged text.
        edit.keyDownCallback = [&](GUIElement*, int key, int ctrl, int shift) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(ctrl, c.ctrl);
            EXPECT_EQ(shift, 0);
            ++keys;
        };
        // Text and caret are set directly, because SetText would move the caret to the end and
        // spoil the starting position.
        edit.text = c.before.text;
        edit.caretIndex = c.before.caret;
        edit.OnKeyDown(&edit, c.key, c.ctrl, 0, c.alt);
        EXPECT_EQ(edit.text, c.after.text);
        EXPECT_EQ(edit.caretIndex, c.after.caret);
        EXPECT_EQ(keys, 1); // the owner hears of every key
    }
}

TEST(GUIEditTest, LimitRestrictedModeCaretAndDisabled)
{
    using namespace EngineKey;
    GUIEdit edit("sans", L"", 0, 0, 100, 20, 1);
    EXPECT_EQ(edit.maxLength, 200);
    // This fills the edit to its limit, with the caret at index 199 after the last character. The
    // key typed next is dropped, though the owner still hears of it.
    edit.SetText(std::wstring(200, L'x'));
    EXPECT_EQ(edit.caretIndex, 199);
    int keys = 0;
    edit.keyDownCallback = [&](GUIElement*, int, int, int) { ++keys; };
    edit.OnKeyDown(&edit, A, 0, 0, 0);
    EXPECT_EQ(edit.text.size(), 200u);
    EXPECT_EQ(keys, 1);

    // SetCursorPos clamps; typing does not call OnTextChanged (the caret
    // stays where typing left it).
    edit.SetText(L"abc");
    // For three characters the caret may stand from -1 to 2, so -5 goes up to -1, and 3 and 99
    // come down to 2.
    for (auto [wanted, got] : { std::pair { -5, -1 }, { 1, 1 }, { 3, 2 }, { 99, 2 } }) {
        edit.SetCursorPos(wanted);
        EXPECT_EQ(edit.caretIndex, got);
    }
    edit.SetCursorPos(0);
    // With the caret at 0, z goes in at index 1 and the caret ends there. A jump to the end would
    // have given 3.
    edit.OnKeyDown(&edit, A + 25, 0, 0, 0);
    EXPECT_EQ(edit.text, L"azbc");
    EXPECT_EQ(edit.caretIndex, 1);

    // Restricted: a text set from outside loses all but letters and digits.
    edit.restricted = true;
    // Filtering comes before the caret is placed: five characters survive, so the caret is at 4.
    edit.SetText(L"a b.c!1\t2");
    EXPECT_EQ(edit.text, L"abc12");
    EXPECT_EQ(edit.caretIndex, 4);
    // Typing is filtered by the same rule as SetText: a space, punctuation and a shifted digit all
    // leave the text alone.
    edit.OnKeyDown(&edit, Space, 0, 0, 0);
    edit.OnKeyDown(&edit, 55, 0, 0, 0);
    edit.OnKeyDown(&edit, Digit0 + 3, 0, 1, 0);
    EXPECT_EQ(edit.text, L"abc12");

    // Disabled: keys edit nothing but still reach the owner.
    keys = 0;
    edit.enabled = false;
    edit.OnKeyDown(&edit, A, 0, 0, 0);
    edit.OnKeyDown(&edit, Backspace, 0, 0, 0);
    EXPECT_EQ(edit.text, L"abc12");
    EXPECT_EQ(keys, 2);

    // Focus starts and stops the blink clock.
    edit.SetFocus(true);
    EXPECT_TRUE(edit.focused);
    EXPECT_TRUE(edit.blinkTimer.started);
    edit.SetFocus(false);
    EXPECT_FALSE(edit.blinkTimer.started);
}

TEST(GUIEditTest, PasteFollowsTheTypingRules)
{
    struct Case {
        const char* what;
        bool restricted, multiLine;
        int maxLength;
        EditState before;
        std::wstring pasted;
        EditState after;
        // Counts the characters that went in, not those offered, so a caller can tell when
        // something was refused or cut off.
        int inserted;
    };
    const Case cases[] = {
        { "inserted at the caret", false, false, 200, { L"ad", 0 }, L"bc", { L"abcd", 2 }, 2 },
        { "control characters refused", false, false, 200, { L"", -1 }, L"a\tb\r\nc\x7f\x1b", { L"abc", 2 }, 3 },
        { "line breaks only in multi-line mode", false, true, 200, { L"", -1 }, L"a\r\nb", { L"a\nb", 2 }, 3 },
        { "other characters pass", false, false, 200, { L"", -1 }, L"J\u00e9r\u00f4me 2!", { L"J\u00e9r\u00f4me 2!", 8 }, 9 },
        { "restricted: letters and digits only", true, false, 200, { L"", -1 }, L"Ab c-9\u00e9!", { L"Abc9", 3 }, 4 },
        { "cut at the maximum length", false, false, 9, { L"abc", 2 }, L"0123456789ab", { L"abc012345", 8 }, 6 },
        { "a full edit takes nothing", false, false, 3, { L"abc", 2 }, L"d", { L"abc", 2 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUIEdit edit("sans", L"", 0, 0, 100, 20, 1);
        edit.restricted = c.restricted;
        edit.multiLine = c.multiLine;
        edit.maxLength = c.maxLength;
        edit.text = c.before.text;
        edit.caretIndex = c.before.caret;
        EXPECT_EQ(edit.Paste(c.pasted), c.inserted);
        EXPECT_EQ(edit.text, c.after.text);
        EXPECT_EQ(edit.caretIndex, c.after.caret);
    }
}

} // namespace
