#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/GUIManager.h"
#include "engine/TTFFontManager.h"
#include "engine/gui/KTGUI.h"
#include "engine/render/GLState.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/TextTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace KTGUI;
using gltest::MakeSolidSurface;
using gltest::Rgba;

constexpr wchar_t kBlock[] = L"\u2588"; // a glyph that fills its cell

// The toolkit drawn on the offscreen window at the logical 1:1 view.
class GUIRenderTest : public enginetest::EngineFixture {
public:
    test::EngineObjects engineObjects;
    void SetUp() override
    {
        EngineFixture::SetUp();
        fonts = TTF_FontManager::Instance();
        ASSERT_TRUE(fonts->Start(front, &images, &surfaces));
        ASSERT_TRUE(fonts->AddFont(20, "sans", texttest::SansPath(), false, false));
        gui = GUIManager::Instance();
        gui->Shutdown();
        gui->renderer = front;
        gui->fontManager = fonts;
        ResetView();
    }
    void TearDown() override
    {
        gui->Shutdown();
        gui->renderer = nullptr;
        gui->fontManager = nullptr;
        fonts->End();
        EngineFixture::TearDown();
    }
    void Save(const std::string& name)
    {
        const std::string path = std::string(TV_BINARY_DIR) + "/test-output/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(SavePng(path));
    }
    // The centre of the block glyph drawn left-aligned from x.
    int BlockCentre(int x)
    {
        TTF_Font* sans = fonts->GetFont("sans");
        sans->LoadGlyphs(kBlock);
        return x + sans->GetTextWidth(kBlock, 0, false) / 2;
    }

    TTF_FontManager* fonts = nullptr;
    GUIManager* gui = nullptr;
    test::ScopedClock clock;
};

TEST_F(GUIRenderTest, ButtonSkinsAndCaptionByState)
{
    auto normal = MakeSolidSurface(100, 40, Rgba(0, 0, 255, 255));
    auto hover = MakeSolidSurface(100, 40, Rgba(0, 255, 0, 255), ENG_OPAQUE);
    auto disabled = MakeSolidSurface(100, 40, Rgba(128, 128, 128, 255));
    // A 200 x 80 box: the 100 x 40 skins are stretched over it.
    GUIButtonEx* button = GUIButtonEx::Create("sans", kBlock, 20, 20, 220, 100, 0x212, 0);
    ASSERT_TRUE(gui->Add("Button", GUIManager::kBoardLayer, button));
    button->skin = normal.get();
    button->hoverSkin = hover.get();
    button->disabledSkin = disabled.get();
    button->textColor = 0x00ffff;      // yellow
    button->hoverTextColor = 0xff00ff; // magenta
    button->shadow.enabled = false;

    struct Case {
        const char* what;
        bool hovered, enabled;
        gltest::Pixel corner, caption;
    };
    const Case cases[] = {
        { "idle", false, true, { 0, 0, 255 }, { 255, 255, 0 } },
        { "hovered", true, true, { 0, 255, 0 }, { 255, 0, 255 } },
        // Disabled: grey skin, the caption at half alpha over it.
        { "disabled", true, false, { 128, 128, 128 }, { 191, 191, 64 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetView();
        button->hovered = c.hovered;
        button->enabled = c.enabled;
        gui->RenderLayer14();
        EXPECT_PIXEL_NEAR(ReadPixel(22, 22), c.corner[0], c.corner[1], c.corner[2], 3);
        EXPECT_PIXEL_NEAR(ReadPixel(218, 98), c.corner[0], c.corner[1], c.corner[2], 3);
        EXPECT_PIXEL_NEAR(ReadPixel(120, 60), c.caption[0], c.caption[1], c.caption[2], 4);
        EXPECT_PIXEL_NEAR(ReadPixel(18, 60), 0, 0, 0, 0); // outside the box
    }

    // The caption's shadow (1, 1) at alpha 128 darkens the skin beside the
    // glyph's right edge; the caption is rendered once for all these draws.
    ResetView();
    button->enabled = true;
    button->hovered = false;
    button->shadow.enabled = true;
    const ENG_Surface* caption = button->caption;
    gui->RenderLayer14();
    EXPECT_EQ(button->caption, caption);
    int below = 60;
    while (below < 100 && ReadPixel(120, below)[0] > 128)
        ++below;
    EXPECT_PIXEL_NEAR(ReadPixel(120, below), 0, 0, 127, 4); // the skin at half brightness
    EXPECT_PIXEL_NEAR(ReadPixel(120, below + 1), 0, 0, 255, 3);
    Save("gui-button.png");

    // A new caption is rendered at the next draw.
    button->SetText(L" ");
    EXPECT_TRUE(button->captionDirty);
    gui->RenderLayer14();
    EXPECT_FALSE(button->captionDirty);
    EXPECT_PIXEL_NEAR(ReadPixel(120, 60), 0, 0, 255, 3);
}

TEST_F(GUIRenderTest, ElementsSharingASkinGoToTheDriverAsOneDrawInTheirOrder)
{
    auto red = MakeSolidSurface(20, 20, Rgba(255, 0, 0, 255));
    auto green = MakeSolidSurface(20, 20, Rgba(0, 255, 0, 255));
    // Three boxes with one skin, overlapping, then one with another skin
    // over the last of them: one draw for the run, one for the last box.
    const int lefts[] = { 20, 40, 60, 70 };
    for (int i = 0; i < 4; ++i) {
        auto* element = new GUIElement("sans", L"", lefts[i], 20, lefts[i] + 30, 50, 0, 0);
        element->skin = i < 3 ? red.get() : green.get();
        element->zOrder = GUIElement::kDefaultZ + i; // the later above the earlier
        ASSERT_TRUE(gui->Add("Box" + std::to_string(i), GUIManager::kBoardLayer, element));
    }
    ResetView();
    const uint64_t before = GLState::Get().counters.draws;
    gui->RenderLayer14();
    EXPECT_EQ(GLState::Get().counters.draws - before, 2u);
    EXPECT_PIXEL_NEAR(ReadPixel(25, 35), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(65, 35), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(75, 35), 0, 255, 0, 1); // the last box is on top
    EXPECT_PIXEL_NEAR(ReadPixel(95, 35), 0, 255, 0, 1);
}

TEST_F(GUIRenderTest, EditTextAndBlinkingCaret)
{
    GUIEdit* edit = GUIEdit::Create("sans", L"", 20, 120, 220, 160, TTF_ALIGN_LEFT | TTF_ALIGN_VCENTER);
    ASSERT_TRUE(gui->Add("Edit", 5, edit));
    edit->textColor = 0x00ff00;  // green
    edit->caretColor = 0x0000ff; // red
    edit->caretHeight = 20;
    edit->SetText(kBlock);
    edit->SetFocus(true);
    ASSERT_EQ(edit->caretIndex, 0);

    auto draw = [&] {
        ResetView();
        Rendering::Instance()->RenderLayer(5);
    };
    draw();
    EXPECT_PIXEL_NEAR(ReadPixel(BlockCentre(20), 140), 0, 255, 0, 3);
    // The caret sits right of the character, inside the box.
    EXPECT_GT(edit->caretX, 25);
    EXPECT_GE(edit->caretY, 120);
    EXPECT_LT(edit->caretY, 140);
    const int caretX = edit->caretX, caretMiddle = edit->caretY + 10;
    // (The caret's column also holds the glyph's soft right edge.)
    auto caretShown = [&] { return ReadPixel(caretX, caretMiddle)[0] > 250; };
    EXPECT_FALSE(edit->caretVisible);
    EXPECT_FALSE(caretShown());
    // Half a second later it shows, and half a second after that it hides.
    clock.clock.Advance(500);
    draw();
    EXPECT_PIXEL_NEAR(ReadPixel(caretX, caretMiddle), 255, 0, 0, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(caretX + 2, caretMiddle), 0, 0, 0, 3);
    Save("gui-edit.png");
    clock.clock.Advance(499);
    draw();
    EXPECT_PIXEL_NEAR(ReadPixel(caretX, caretMiddle), 255, 0, 0, 3);
    clock.clock.Advance(1);
    draw();
    EXPECT_FALSE(caretShown());

    // Without the focus there is no caret at all.
    edit->SetFocus(false);
    edit->caretVisible = true; // the blink phase alone does not show it
    draw();
    EXPECT_FALSE(caretShown());

    // An empty edit puts its caret at the start of its (centred) line.
    edit->SetText(L"");
    edit->SetFocus(true);
    edit->caretVisible = false;
    edit->caretY = 0;
    clock.clock.Advance(500);
    draw();
    EXPECT_EQ(edit->caretX, 20);
    EXPECT_GE(edit->caretY, 120);
    EXPECT_LT(edit->caretY, 140);
    EXPECT_PIXEL_NEAR(ReadPixel(20, edit->caretY + 10), 255, 0, 0, 3);
}

TEST_F(GUIRenderTest, TextSliderAndListImages)
{
    // A text: rendered once per change, at the next draw, and tinted.
    GUIText* text = GUIText::Create("sans", L"a", 20, 20, 120, 50, 10, TTF_ALIGN_LEFT | TTF_ALIGN_TOP, 0);
    ASSERT_TRUE(gui->Add("Text", 6, text));
    text->textColor = 0xff0000; // blue
    const size_t before = surfaces.GetSurfaceCount();
    text->SetText(L"b");
    text->SetText(L"c");
    text->SetText(kBlock);
    EXPECT_EQ(text->textImage, nullptr);
    Rendering::Instance()->RenderLayer(6);
    ASSERT_NE(text->textImage, nullptr);
    EXPECT_EQ(surfaces.GetSurfaceCount(), before + 1);
    EXPECT_EQ(text->textWidth, text->MeasureTextWidth());
    EXPECT_GT(text->textWidth, 5);
    const ENG_Surface* image = text->textImage;
    Rendering::Instance()->RenderLayer(6);
    EXPECT_EQ(text->textImage, image);
    EXPECT_PIXEL_NEAR(ReadPixel(BlockCentre(20), 35), 0, 0, 255, 3);

    // A slider half way: the fill up to the thumb, the thumb centred there.
    auto fill = MakeSolidSurface(100, 10, Rgba(0, 255, 0, 255));
    auto thumb = MakeSolidSurface(10, 20, Rgba(255, 0, 0, 255));
    GUISlideBar* slider = GUISlideBar::Create("sans", L" ", 20, 180, 220, 200);
    ASSERT_TRUE(gui->Add("Slider", 6, slider));
    slider->fill = fill.get();
    slider->thumb = thumb.get();
    slider->value = 0.5;
    // A list with its second item selected.
    GUIListBox* list = GUIListBox::Create("sans", L" ", 240, 20, 300, 100, TTF_ALIGN_LEFT | TTF_ALIGN_TOP);
    ASSERT_TRUE(gui->Add("List", 6, list));
    list->AddItem(kBlock);
    list->AddItem(kBlock);
    list->normalColor = 0xffffff;
    list->selectedColor = 0x0000ff;
    ASSERT_TRUE(list->Select(1));

    ResetView();
    Rendering::Instance()->RenderLayer(6);
    EXPECT_PIXEL_NEAR(ReadPixel(60, 190), 0, 255, 0, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(112, 185), 0, 255, 0, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(120, 182), 255, 0, 0, 3); // thumb x 115..124, y 180..199
    EXPECT_PIXEL_NEAR(ReadPixel(126, 190), 0, 0, 0, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(180, 190), 0, 0, 0, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(BlockCentre(240), 30), 255, 255, 255, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(BlockCentre(240), 50), 255, 0, 0, 3);
    Save("gui-text-slider-list.png");
}

// Descenders are part of a text: a text whose box is one pixel size high is
// cut (and said so, once), a list row is as high as the line and shows its
// descenders whole.
TEST_F(GUIRenderTest, ATextCutByItsBoxIsToldOfAndListRowsHoldTheirDescenders)
{
    TTF_Font* sans = fonts->GetFont("sans");
    const int line = sans->GetLineHeight();
    ASSERT_GT(line, 20);
    struct Case {
        int height;
        bool cut;
    };
    test::TempDir logFolder;
    ASSERT_TRUE(SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(logFolder.str() + "/")));
    auto warned = [&](const std::string& name) {
        return test::CountContaining(test::LogTexts(logFolder.str() + "/sysdebug.log"),
            "!Warning: GUI text " + name + ": the text does not fit its box");
    };
    int warnings = 0;
    for (const Case& c : { Case { 20, true }, Case { line, false } }) {
        GUIText* text = GUIText::Create("sans", L"gyp", 20, 20, 120, 20 + c.height, 10, TTF_ALIGN_LEFT | TTF_ALIGN_TOP, 0);
        text->name = "Label" + std::to_string(c.height);
        ASSERT_TRUE(gui->Add(text->name, 6, text));
        const int logged = warned(text->name);
        Rendering::Instance()->RenderLayer(6);
        text->SetText(L"x");
        text->SetText(L"gyp"); // the same text again: warned of once
        Rendering::Instance()->RenderLayer(6);
        EXPECT_EQ(text->textCut, c.cut) << c.height;
        warnings += warned(text->name) - logged;
        EXPECT_TRUE(gui->Remove(text->name, 6));
    }
    EXPECT_EQ(warnings, 1);

    GUIListBox* list = GUIListBox::Create("sans", L" ", 240, 20, 400, 200, TTF_ALIGN_LEFT | TTF_ALIGN_VCENTER);
    ASSERT_TRUE(gui->Add("List", 6, list));
    list->normalColor = 0xffffff;
    list->AddItem(L"gyp");
    list->AddItem(L"gyp");
    EXPECT_EQ(list->GetItemHeight(), line);
    EXPECT_FALSE(list->textCut);
    ResetView();
    Rendering::Instance()->RenderLayer(6);
    // The rows' descenders: ink in the part of each row below its first 20
    // pixels.
    for (int row = 0; row < 2; ++row) {
        const int top = list->RowTop(row);
        int ink = 0;
        for (int y = top + 20; y < top + line; ++y)
            for (int x = 240; x < 300; ++x)
                ink += ReadPixel(x, y)[0] > 128 ? 1 : 0;
        EXPECT_GT(ink, 3) << "row " << row;
    }
    Save("gui-list-descenders.png");
}

} // namespace
