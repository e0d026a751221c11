/*
 * Tests how text laid out in a box reaches the screen: result codes, glyph positions, carets,
 * layouts kept between draws, and text rendered into surfaces. The first group uses FontFixture,
 * whose manager has no screen, and mostly reads the plan PlanDrawText returns, so places are
 * compared as numbers. The second group, on TextSurfaceTest, starts the manager with surfaces,
 * then counts them or reads pixels back. Expected values come from the font's own advances and
 * widths, so the glyphs must be loaded before they are measured.
 */
#include "engine/Image.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/TTFFontManager.h"
#include "engine/TextSurface.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/TextTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using enginetest::EngineFixture;
using texttest::FontFixture;
using texttest::SansPath;

// U+2588 is the full block, a solid glyph: a pixel read in its middle has the plain text colour,
// not a blended edge.
constexpr wchar_t kBlock = 0x2588;

// Takes two corners, not a corner and a size. The default flags name both axes because a request
// aligned on one axis only is refused with TTF_NO_ALIGNMENT.
TTF_DrawRequest Box(float left, float top, float right, float bottom, int flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP)
{
    TTF_DrawRequest request;
    request.left = left;
    request.top = top;
    request.right = right;
    request.bottom = bottom;
    request.flags = flags;
    return request;
}

// Glyph positions of a plan, in order.
std::vector<float> GlyphXs(const TTF_ScreenPlan& plan)
{
    std::vector<float> xs;
    // Underlines share the op list with glyphs; skipping them leaves one x per drawn glyph, which
    // the size checks in the kerning test rely on.
    for (const TTF_ScreenPlan::Op& op : plan.ops)
        if (!op.isLine)
            xs.push_back(op.x);
    return xs;
}

TEST_F(FontFixture, ScreenResultCodes)
{
    struct Case {
        TTF_DrawRequest request;
        int result;
    };
    // The font is 20 pixels high, so a side from 10 to 29 is 19, one too small. A zero width (10
    // to 10) or a bottom above the top counts as empty instead. The vertical row has a good box
    // and both alignments, so only the missing metrics can refuse it.
    const Case cases[] = {
        { Box(10, 10, 10, 50), TTF_EMPTY_BOX },
        { Box(10, 50, 100, 10), TTF_EMPTY_BOX },
        { Box(10, 10, 29, 100), TTF_BOX_TOO_SMALL },
        { Box(10, 10, 100, 29), TTF_BOX_TOO_SMALL },
        { Box(10, 10, 100, 100, TTF_ALIGN_LEFT), TTF_NO_ALIGNMENT },
        { Box(10, 10, 100, 100, TTF_ALIGN_TOP), TTF_NO_ALIGNMENT },
        { Box(10, 10, 100, 100, TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_VERTICAL), TTF_NO_VERTICAL_METRICS },
        { Box(10, 10, 100, 100), TTF_DRAWN },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sans->PlanDrawText(L"Text", c.request).result, c.result);
    // The manager answers 0 for an empty text or an unknown font.
    EXPECT_EQ(fonts->DrawText(L"", "sans", Box(10, 10, 100, 100)), 0);
    EXPECT_EQ(fonts->DrawText(L"Text", "nobody", Box(10, 10, 100, 100)), 0);
}

TEST_F(FontFixture, ScreenPathKernsAndUnderlines)
{
    // Kerned pairs sit closer than their advances; the surface path and
    // right-to-left text never kern.
    sans->LoadGlyphs(L"AVTeYo");
    int closer = 0;
    for (const wchar_t* pair : { L"AV", L"Te", L"Yo" }) {
        const TTF_Glyph* first = sans->FindGlyph(uint32_t(pair[0]));
        const TTF_Glyph* second = sans->FindGlyph(uint32_t(pair[1]));
        const int kerning = sans->GetKerning(first->index, second->index);
        std::vector<float> xs = GlyphXs(sans->PlanDrawText(pair, Box(0, 0, 200, 40)));
        ASSERT_EQ(xs.size(), 2u);
        // The x of an op is where its glyph's pen starts. With an advance of 14 and a kerning of
        // -1, for example, the second glyph would start 13 after the first.
        EXPECT_EQ(xs[1] - xs[0], float(first->advance + kerning));
        // Counts the pairs the font really kerns; with a kerning of 0 everywhere the comparison
        // above would hold without showing anything.
        closer += kerning < 0;
        std::vector<float> rtl
            = GlyphXs(sans->PlanDrawText(pair, Box(0, 0, 200, 40, TTF_ALIGN_RIGHT | TTF_ALIGN_TOP | TTF_RIGHT_TO_LEFT)));
        ASSERT_EQ(rtl.size(), 2u);
        // The first character stands rightmost, and the second starts its own advance further
        // left, so the gap is the second glyph's advance and holds no kerning.
        EXPECT_EQ(rtl[0] - rtl[1], float(second->advance));
    }
    EXPECT_GT(closer, 0);

    TTF_DrawRequest request = Box(10, 20, 200, 60);
    request.underline = true;
    TTF_ScreenPlan plan = sans->PlanDrawText(L"Hi there", request);
    ASSERT_FALSE(plan.ops.empty());
    // The underline comes after the glyphs as one op for the whole text, the space included.
    const TTF_ScreenPlan::Op& line = plan.ops.back();
    ASSERT_TRUE(line.isLine);
    EXPECT_EQ(line.x, 10.0f);
    EXPECT_EQ(line.y, 40.0f); // one pixel size below the line's top
    EXPECT_EQ(line.x2, 10.0f + float(sans->GetTextWidth(L"Hi there", 0, true)));
}

TEST_F(FontFixture, CaretPlacementAfterACharacter)
{
    // FindGlyph's result is used straight away below, so the glyphs have to exist first.
    sans->LoadGlyphs(L"Hello");
    const float h = float(sans->FindGlyph('H')->advance);
    const float width = float(sans->GetTextWidth(L"Hello", 0, true));
    struct Case {
        std::wstring text;
        int flags;
        int index;
        float x, y;
    };
    const int lt = TTF_ALIGN_LEFT | TTF_ALIGN_TOP;
    // An index names the character the caret follows, hence -1 for the start. In "Hello\nHello"
    // index 5 is the line feed: x returns to the box's left, 10, and y moves one 20 pixel line
    // down, from 20 to 40. An empty right-aligned text puts the caret on the box's right edge,
    // 200.
    const Case cases[] = {
        { L"Hello", lt, -1, 10, 20 },              // before the first character
        { L"Hello", lt, 0, 10 + h, 20 },           // after 'H'
        { L"Hello", lt, 4, 10 + width, 20 },       // after the last
        { L"Hello", lt, 99, 10 + width, 20 },      // past the end: the final pen
        { L"\tHello", lt, -1, 11, 21 },            // a tab first: the box corner + 1
        { L"\nHello", lt, -1, 11, 21 },            // an empty first line too
        { L"Hello\nHello", lt, 5, 10, 40 },        // after the line feed: next line
        { L"", lt, -1, 10, 20 },                   // empty text: the first line's start
        { L"", TTF_ALIGN_RIGHT | TTF_ALIGN_TOP, -1, 200, 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TTF_Caret caret;
        // Mode 1 goes from index to place: the plan reads index and writes x and y back through
        // the request's pointer, so the caret must outlive the call.
        caret.mode = 1;
        caret.index = c.index;
        TTF_DrawRequest request = Box(10, 20, 200, 100, c.flags);
        request.caret = &caret;
        ASSERT_EQ(sans->PlanDrawText(c.text, request).result, TTF_DRAWN);
        EXPECT_EQ(caret.x, c.x);
        EXPECT_EQ(caret.y, c.y);
    }
}

// A kept layout is drawn again only while it still holds: whatever changes
// the glyphs' places (the text, the box, the flags, the caret asked for, the
// font's glyphs) gives the layout and the caret a fresh plan would give.
TEST_F(FontFixture, KeptLayoutFollowsEveryChange)
{
    TTF_KeptLayout kept;
    TTF_Caret caret;
    TTF_DrawRequest request = Box(10, 10, 200, 60);
    request.caret = &caret;
    std::wstring text = L"Name";
    // Draws with the kept layout, then plans the same request from scratch and compares carets,
    // results and ops. A failed ASSERT leaves only this lambda, so the later steps still run.
    auto sameAsFresh = [&](const char* step) {
        SCOPED_TRACE(step);
        // The caret is both question and answer. DrawText overwrites it, so the question is saved
        // and put back for the fresh plan.
        const TTF_Caret asked = caret;
        sans->DrawText(text, request, kept);
        const TTF_Caret reported = caret;
        caret = asked;
        TTF_ScreenPlan fresh = sans->PlanDrawText(text, request);
        EXPECT_EQ(reported.x, caret.x);
        EXPECT_EQ(reported.y, caret.y);
        EXPECT_EQ(kept.plan.result, fresh.result);
        ASSERT_EQ(kept.plan.ops.size(), fresh.ops.size());
        for (size_t i = 0; i < fresh.ops.size(); ++i) {
            // Comparing the glyph as well as its place shows a kept op that still refers to a
            // glyph dropped by ClearGlyphs.
            EXPECT_EQ(kept.plan.ops[i].glyph, fresh.ops[i].glyph);
            EXPECT_EQ(kept.plan.ops[i].x, fresh.ops[i].x);
            EXPECT_EQ(kept.plan.ops[i].y, fresh.ops[i].y);
        }
        caret = reported;
    };
    caret.index = 3;
    sameAsFresh("first");
    // Nothing changed since the last step, so this is the step where the kept layout may be used
    // again.
    sameAsFresh("unchanged");
    text = L"Names";
    caret.index = 4;
    sameAsFresh("a letter typed");
    caret.index = 1;
    sameAsFresh("the caret moved");
    request.right = 120;
    sameAsFresh("a narrower box");
    request.flags = TTF_ALIGN_RIGHT | TTF_ALIGN_TOP;
    sameAsFresh("aligned right");
    request.underline = true;
    sameAsFresh("underlined");
    // Glyphs dropped and made again live elsewhere: the kept places must
    // not point at the old ones.
    sans->ClearGlyphs();
    sameAsFresh("glyphs cleared");
    // Going to no text and back checks that neither the old glyphs nor the empty layout stays
    // behind.
    text = L"";
    sameAsFresh("emptied");
    text = L"Name";
    sameAsFresh("typed again");
}

TEST_F(FontFixture, CaretHitTest)
{
    sans->LoadGlyphs(L"Hello");
    const float h = float(sans->FindGlyph('H')->advance);
    const float e = float(sans->FindGlyph('e')->advance);
    const float width = float(sans->GetTextWidth(L"Hello", 0, true));
    struct Case {
        float px;
        int index;
        float x;
    };
    // With advances of 15 for 'H' and 12 for 'e', say, 'e' would span 25 to 37. A hit at 34.6 is
    // past its middle and snaps to 37, index 1; one at 27.4 snaps back to 25, index 0.
    const Case cases[] = {
        { 10 + h + e * 0.8f, 1, 10 + h + e },  // right half of 'e': after it
        { 10 + h + e * 0.2f, 0, 10 + h },      // left half of 'e': before it
        { 10 + width + 30, 4, 10 + width },    // past the end: the last index
    };
    for (const Case& c : cases) {
        TTF_Caret caret;
        // Mode 2 goes from place to index: x and y carry the point asked about and come back
        // snapped. The y of 25 lies in the first line, 20 to 40, so it returns as 20.
        caret.mode = 2;
        caret.x = c.px;
        caret.y = 25;
        TTF_DrawRequest request = Box(10, 20, 200, 100);
        request.caret = &caret;
        sans->PlanDrawText(L"Hello", request);
        EXPECT_EQ(caret.index, c.index) << c.px;
        EXPECT_EQ(caret.x, c.x) << c.px;
        EXPECT_EQ(caret.y, 20.0f);
    }
}

// ---------------------------------------------------------------------------
// With surfaces and the screen.

class TextSurfaceTest : public EngineFixture {
public:
    test::EngineObjects engineObjects;
    void SetUp() override
    {
        // The base goes first, so that what Start receives is already set up; TearDown undoes this
        // in the opposite order.
        EngineFixture::SetUp();
        fonts = TTF_FontManager::Instance();
        ASSERT_TRUE(fonts->Start(front, &images, &surfaces));
        ASSERT_TRUE(fonts->AddFont(20, "sans", SansPath(), false, false));
        ASSERT_TRUE(fonts->AddAlias("sans", "Default"));
        sans = fonts->GetFont("sans");
    }
    void TearDown() override
    {
        fonts->End();
        EngineFixture::TearDown();
    }

    TTF_FontManager* fonts = nullptr;
    TTF_Font* sans = nullptr;
};

TEST_F(TextSurfaceTest, RenderedTextBecomesOneSurface)
{
    TTF_RenderRequest request;
    request.imageWidth = 150;
    request.imageHeight = 40;
    request.flags = TTF_ALIGN_HCENTER | TTF_ALIGN_VCENTER;
    TTF_RenderResult result = fonts->RenderTextSurface("Default", L"Surface", request);
    ASSERT_NE(result.surface, nullptr);
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.surface->Width(), 150);
    EXPECT_EQ(result.surface->Height(), 40);
    EXPECT_TRUE(surfaces.IsListed(result.surface));
    // The caller owns the surface it gets, and with keepImage the image too, so the test deletes
    // both itself.
    delete result.surface;

    request.keepImage = true;
    result = fonts->RenderTextSurface("sans", L"Surface", request);
    ASSERT_TRUE(result.surface && result.image);
    EXPECT_EQ(result.image->width, 150);
    delete result.surface;
    // Free needs the image while it still exists, so it comes before the delete.
    images.Free(result.image);
    delete result.image;

    // Unknown fonts and impossible boxes give nothing, and leave no image.
    const size_t count = images.GetImageCount();
    EXPECT_EQ(fonts->RenderTextSurface("nobody", L"x", request).surface, nullptr);
    // A width of 10 is less than the 20 pixel font needs. The image count below must not move, so
    // a refused request may not leave a half-made image listed.
    request.imageWidth = 10;
    EXPECT_EQ(fonts->RenderTextSurface("sans", L"x", request).surface, nullptr);
    EXPECT_EQ(images.GetImageCount(), count);
}

// Update returns whether it had to work again, not whether it succeeded: an unknown font gives
// true and a null surface.
TEST_F(TextSurfaceTest, KeptTextIsRenderedOnlyWhenItChanges)
{
    TTF_RenderRequest request;
    request.imageWidth = 200;
    request.imageHeight = 30;
    TTF_TextSurface text;
    EXPECT_TRUE(text.Update("sans", L"Score: 10", request));
    ASSERT_NE(text.Surface(), nullptr);
    const size_t count = surfaces.GetSurfaceCount();
    EXPECT_FALSE(text.Update("sans", L"Score: 10", request));
    EXPECT_TRUE(text.Update("sans", L"Score: 11", request));
    request.flags = TTF_ALIGN_RIGHT | TTF_ALIGN_TOP;
    EXPECT_TRUE(text.Update("sans", L"Score: 11", request));
    // "Default" is an alias of "sans", yet the new name alone counts as a change.
    EXPECT_TRUE(text.Update("Default", L"Score: 11", request));
    EXPECT_EQ(surfaces.GetSurfaceCount(), count); // the old surface went each time
    text.Invalidate();
    EXPECT_TRUE(text.Update("Default", L"Score: 11", request));
    EXPECT_TRUE(text.Update("nobody", L"Score: 11", request));
    EXPECT_EQ(text.Surface(), nullptr);
    // The failed update also gave up the surface held before, hence one fewer than the count taken
    // while it was alive.
    EXPECT_EQ(surfaces.GetSurfaceCount(), count - 1);
}

TEST_F(TextSurfaceTest, OneLineSurfaceHasTheTextsWidth)
{
    // A text the font has never seen: its glyphs are loaded before measuring.
    std::unique_ptr<ENG_Surface> surface(sans->CreateTextSurface(L"Wide text", 0));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), sans->GetTextWidth(L"Wide text", 0, false) + 40);
    EXPECT_EQ(surface->Height(), 20);
    // Had no glyphs been loaded, both sides of the width check could agree on an empty measure;
    // this shows that the text was really measured.
    EXPECT_GT(sans->GetTextWidth(L"Wide text", 0, false), 60);
}

TEST_F(TextSurfaceTest, DrawnGlyphsBackgroundOutlineAndUnderline)
{
    ResetView();
    TTF_DrawRequest request = Box(40, 40, 200, 120, TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_BACKGROUND | TTF_BOX_OUTLINE);
    request.textColor = 0xffffff;
    // Blue is in the high byte and red in the low one, so this colour reads back as 0, 0, 255.
    request.backgroundColor = 0xff0000; // blue
    request.backgroundAlpha = 255;
    request.underline = true;
    const std::wstring text = std::wstring(3, kBlock);
    ASSERT_EQ(fonts->DrawText(text, "sans", request), TTF_DRAWN);
    sans->LoadGlyphs(text);
    const int width = sans->GetTextWidth(text, 0, true);
    // The middle of three blocks, 10 pixels below the line's top at 40, is well inside solid ink.
    // The background point, at y 100, lies below that line, which ends at 60.
    EXPECT_PIXEL_NEAR(ReadPixel(40 + width / 2, 50), 255, 255, 255, 8); // a glyph
    EXPECT_PIXEL_NEAR(ReadPixel(150, 100), 0, 0, 255, 8);              // the background
    EXPECT_PIXEL_NEAR(ReadPixel(120, 40), 0, 0, 0, 8);                 // the outline
    EXPECT_PIXEL_NEAR(ReadPixel(10, 10), 0, 0, 0, 8);                  // outside the box
    // The glyph surface is built once, at the first screen draw.
    const TTF_Glyph* block = sans->FindGlyph(kBlock);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block->surface, nullptr);
    // Kept only to compare addresses: a second draw that rebuilt the surface would replace the one
    // the glyph owns.
    ENG_Surface* built = block->surface.get();
    fonts->DrawText(text, "sans", request);
    EXPECT_EQ(block->surface.get(), built);

    // The underline runs one pixel size below the line top, under the text.
    auto underlined = [&](bool underline) {
        ResetView();
        request.flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP;
        request.underline = underline;
        EXPECT_EQ(fonts->DrawText(L"    ", "sans", request), TTF_DRAWN); // spaces only
        int brightest = 0;
        for (int y = 59; y <= 61; ++y)
            brightest = std::max(brightest, ReadPixel(48, y)[0]);
        return brightest;
    };
    EXPECT_GT(underlined(true), 200);
    // The same draw without the underline must stay dark, which proves that the bright pixel came
    // from the line.
    EXPECT_LT(underlined(false), 40);
}

} // namespace
