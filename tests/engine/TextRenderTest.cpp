#include "engine/Image.h"
#include "engine/TTFFontManager.h"
#include "tests/engine/TextTestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using texttest::AnyInk;
using texttest::FontFixture;
using texttest::InkBounds;
using texttest::PixelAt;

constexpr wchar_t kBlock = 0x2588; // a glyph that fills its whole cell
constexpr wchar_t kMissing = 0x4E00;

// Images returned by the renderer, freed at the end of the test.
class RenderTest : public FontFixture {
public:
    void TearDown() override
    {
        for (ENG_Image* image : owned_) {
            images.Free(image);
            delete image;
        }
        owned_.clear();
        FontFixture::TearDown();
    }

    ENG_Image* Render(const std::wstring& text, const TTF_RenderRequest& request, TTF_Font* font = nullptr)
    {
        ENG_Image* image = (font ? font : sans)->RenderTextImage(text, request);
        if (image)
            owned_.push_back(image);
        return image;
    }

    static TTF_RenderRequest Request(int width, int height, int flags)
    {
        TTF_RenderRequest request;
        request.imageWidth = width;
        request.imageHeight = height;
        request.flags = flags;
        return request;
    }

    // A 32-bit image of one colour, owned by the test.
    ENG_Image* Solid(int width, int height, int r, int g, int b, int a)
    {
        auto image = std::make_unique<ENG_Image>();
        EXPECT_TRUE(images.Create(image.get(), width, height));
        image->FillColor(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
        owned_.push_back(image.get());
        return image.release();
    }

    // Whether b equals a moved right by dx (pixels moved in from outside are
    // empty).
    static bool ShiftedCopy(const ENG_Image& a, const ENG_Image& b, int dx)
    {
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const int sx = x - dx;
                const int expected = sx >= 0 && sx < a.width ? PixelAt(a, sx, y)[3] : 0;
                if (PixelAt(b, x, y)[3] != expected)
                    return false;
            }
        return true;
    }

    void Own(ENG_Image* image) { owned_.push_back(image); }

private:
    std::vector<ENG_Image*> owned_;
};

TEST_F(RenderTest, FlagsTablePlacesTheTextInTheBox)
{
    // The box (20, 10)-(180, 90) inside a 200 x 100 image.
    const std::wstring text(2, kBlock);
    sans->LoadGlyphs(text);
    const int length = sans->GetTextWidth(text, 0, false);
    enum H { Left, Centre, Right };
    enum V { Top, Middle, Bottom };
    struct Case {
        int flags;
        H h;
        V v;
    };
    const Case cases[] = {
        { TTF_ALIGN_LEFT | TTF_ALIGN_TOP, Left, Top },
        { TTF_ALIGN_HCENTER | TTF_ALIGN_TOP, Centre, Top },
        { TTF_ALIGN_RIGHT | TTF_ALIGN_TOP, Right, Top },
        { TTF_ALIGN_LEFT | TTF_ALIGN_VCENTER, Left, Middle },
        { TTF_ALIGN_RIGHT | TTF_ALIGN_BOTTOM, Right, Bottom },
        { TTF_ALIGN_HCENTER | TTF_ALIGN_VCENTER, Centre, Middle },
        // Several bits of a group: left over centre over right; vertical
        // centre over bottom over top.
        { TTF_ALIGN_LEFT | TTF_ALIGN_RIGHT | TTF_ALIGN_TOP, Left, Top },
        { TTF_ALIGN_HCENTER | TTF_ALIGN_RIGHT | TTF_ALIGN_TOP | TTF_ALIGN_BOTTOM, Centre, Bottom },
        { TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_ALIGN_VCENTER | TTF_ALIGN_BOTTOM, Left, Middle },
        // Right to left keeps the block where left to right puts it.
        { TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_RIGHT_TO_LEFT, Left, Top },
        { TTF_ALIGN_HCENTER | TTF_ALIGN_BOTTOM | TTF_RIGHT_TO_LEFT, Centre, Bottom },
        { TTF_ALIGN_RIGHT | TTF_ALIGN_TOP | TTF_RIGHT_TO_LEFT, Right, Top },
        // Wrapping and the box outline change nothing for a short line.
        { TTF_ALIGN_RIGHT | TTF_ALIGN_VCENTER | TTF_WRAP | TTF_BOX_OUTLINE, Right, Middle },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        TTF_RenderRequest request = Request(200, 100, c.flags);
        request.boxLeft = 20;
        request.boxTop = 10;
        request.boxWidth = 160;
        request.boxHeight = 80;
        request.textColor = 0x0000ff; // red
        ENG_Image* image = Render(text, request);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width, 180); // right x bottom of the box
        ASSERT_EQ(image->height, 90);
        int x0, y0, x1, y1;
        ASSERT_TRUE(InkBounds(*image, x0, y0, x1, y1));
        EXPECT_NEAR(x1 - x0 + 1, length, 3);
        switch (c.h) {
        case Left: EXPECT_NEAR(x0, 20, 2); break;
        case Centre: EXPECT_NEAR((x0 + x1 + 1) / 2.0, 100, 2); break;
        case Right: EXPECT_NEAR(x1 + 1, 180, 2); break;
        }
        switch (c.v) {
        case Top: EXPECT_NEAR(y0, 10, 5); break;
        case Middle: EXPECT_NEAR((y0 + y1 + 1) / 2.0, 50, 5); break;
        case Bottom: EXPECT_NEAR(y1 + 1, 90, 6); break;
        }
        // Chosen pixels: the middle of the ink is the text colour, the
        // image corner is untouched.
        auto inside = PixelAt(*image, (x0 + x1) / 2, (y0 + y1) / 2);
        EXPECT_EQ(inside[0], 255);
        EXPECT_EQ(inside[2], 0);
        EXPECT_EQ(inside[3], 255);
        EXPECT_EQ(PixelAt(*image, 5, 3)[3], 0); // outside the box
        EXPECT_EQ(PixelAt(*image, 179, 3)[3], 0);
        EXPECT_EQ(PixelAt(*image, 5, 89)[3], 0);
    }
}

TEST_F(RenderTest, BackgroundVerticalAndMissingAlignment)
{
    // Background: the whole image in the background colour at alpha 128.
    TTF_RenderRequest request = Request(120, 40, TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_BACKGROUND);
    request.backgroundColor = 0xff0000; // blue
    ENG_Image* image = Render(L"x", request);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelAt(*image, 119, 39), (std::array<int, 4> { 0, 0, 255, 128 }));

    // Without it: white, transparent.
    image = Render(L"x", Request(120, 40, TTF_ALIGN_LEFT | TTF_ALIGN_TOP));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelAt(*image, 119, 39), (std::array<int, 4> { 255, 255, 255, 0 }));

    // Nothing without a bit of each group, and no vertical text from a face
    // without vertical metrics.
    EXPECT_EQ(Render(L"x", Request(120, 40, TTF_ALIGN_LEFT)), nullptr);
    EXPECT_EQ(Render(L"x", Request(120, 40, TTF_ALIGN_BOTTOM)), nullptr);
    ASSERT_FALSE(sans->HasVerticalMetrics());
    EXPECT_EQ(Render(L"x", Request(120, 40, TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_VERTICAL)), nullptr);
}

TEST_F(RenderTest, BoxesThatCannotHoldALine)
{
    const int flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP;
    struct Case {
        int imageWidth, imageHeight, left, top, width, height;
        bool rendered;
    };
    const Case cases[] = {
        { 200, 50, 10, 10, 0, 0, true },    // the box reaches the image's edges
        { 200, 50, 10, 10, 19, 30, false }, // narrower than the pixel size
        { 200, 50, 10, 10, 30, 19, false }, // lower than the pixel size
        { 200, 50, 10, 10, 20, 20, true },  // exactly one cell
        { 0, 0, 0, 0, 0, 0, false },        // empty
        { 200, 50, 200, 0, 0, 0, false },   // left at the right edge
    };
    for (const Case& c : cases) {
        TTF_RenderRequest request = Request(c.imageWidth, c.imageHeight, flags);
        request.boxLeft = c.left;
        request.boxTop = c.top;
        request.boxWidth = c.width;
        request.boxHeight = c.height;
        ENG_Image* image = Render(L"Tx", request);
        EXPECT_EQ(image != nullptr, c.rendered) << c.left << "," << c.top << " " << c.width << "x" << c.height;
    }

    // A zero box at (10, 10) lays the text out in (10, 10)-(200, 50) of a
    // 200 x 50 image.
    TTF_RenderRequest request = Request(200, 50, flags);
    request.boxLeft = request.boxTop = 10;
    ENG_Image* image = Render(L"H", request);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 200);
    EXPECT_EQ(image->height, 50);
    int x0, y0, x1, y1;
    ASSERT_TRUE(InkBounds(*image, x0, y0, x1, y1));
    EXPECT_GE(x0, 10);
    EXPECT_GE(y0, 10);
    EXPECT_LT(x0, 14);
}

TEST_F(RenderTest, CentringAndRightAlignmentShiftTheLeftAlignedLine)
{
    // Widths of box and line of both parities: the shift is
    // r((W - L) / 2) with halves going up, and W - L for the right.
    const std::wstring texts[] = { L"Ab", L"Abc", L"W" };
    for (const std::wstring& text : texts) {
        for (int width : { 120, 121 }) {
            sans->LoadGlyphs(text);
            const int length = sans->GetTextWidth(text, 0, false);
            const int top = TTF_ALIGN_TOP;
            ENG_Image* left = Render(text, Request(width, 30, TTF_ALIGN_LEFT | top));
            ENG_Image* centre = Render(text, Request(width, 30, TTF_ALIGN_HCENTER | top));
            ENG_Image* right = Render(text, Request(width, 30, TTF_ALIGN_RIGHT | top));
            ASSERT_TRUE(left && centre && right);
            const int half = (width - length) / 2 + ((width - length) % 2 ? 1 : 0);
            EXPECT_TRUE(ShiftedCopy(*left, *centre, half)) << width << " " << length;
            EXPECT_TRUE(ShiftedCopy(*left, *right, width - length)) << width << " " << length;
        }
    }
}

TEST_F(RenderTest, RightToLeftMirrorsTheOrderOfTheGlyphs)
{
    // "Abc" right to left is drawn like "cbA" left to right (this path never
    // kerns), for every horizontal alignment.
    for (int h : { TTF_ALIGN_LEFT, TTF_ALIGN_HCENTER, TTF_ALIGN_RIGHT }) {
        SCOPED_TRACE(h);
        ENG_Image* rtl = Render(L"Abc", Request(101, 30, h | TTF_ALIGN_TOP | TTF_RIGHT_TO_LEFT));
        ENG_Image* ltr = Render(L"cbA", Request(101, 30, h | TTF_ALIGN_TOP));
        ASSERT_TRUE(rtl && ltr);
        EXPECT_TRUE(ShiftedCopy(*ltr, *rtl, 0));
    }
}

TEST_F(RenderTest, LineSpacingAndVerticalPlacement)
{
    const std::wstring text = L"H\nH\nH";
    auto lineTops = [&](const ENG_Image& image) {
        std::vector<int> tops;
        bool previous = false;
        for (int y = 0; y < image.height; ++y) {
            const bool ink = AnyInk(image, 0, y, image.width, y + 1, 128);
            if (ink && !previous)
                tops.push_back(y);
            previous = ink;
        }
        return tops;
    };
    TTF_RenderRequest request = Request(40, 140, TTF_ALIGN_LEFT | TTF_ALIGN_TOP);
    request.lineSpacing = 5;
    ENG_Image* spaced = Render(text, request);
    ASSERT_NE(spaced, nullptr);
    std::vector<int> tops = lineTops(*spaced);
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(tops[1] - tops[0], 25);
    EXPECT_EQ(tops[2] - tops[1], 25);

    // Bottom alignment uses the height without the spacing (3 x 20): the
    // first line starts at 140 - 60, the last ones run past the box's bottom
    // and are not drawn.
    request.flags = TTF_ALIGN_LEFT | TTF_ALIGN_BOTTOM;
    ENG_Image* bottom = Render(text, request);
    ASSERT_NE(bottom, nullptr);
    std::vector<int> bottomTops = lineTops(*bottom);
    ASSERT_EQ(bottomTops.size(), 2u);
    EXPECT_EQ(bottomTops[0] - tops[0], 80);

    // A spacing below minus the pixel size puts every line on the first
    // instead of far away.
    request.flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP;
    request.lineSpacing = -1000;
    ENG_Image* collapsed = Render(text, request);
    ASSERT_NE(collapsed, nullptr);
    EXPECT_EQ(lineTops(*collapsed), std::vector<int> { tops[0] });
}

TEST_F(RenderTest, WrappedLongWordAndGlyphsCrossingTheBox)
{
    // A long word in a narrow box: broken inside the word, every line inside
    // the box.
    const std::wstring word(12, L'm');
    TTF_RenderRequest request = Request(70, 200, TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_WRAP);
    ENG_Image* image = Render(word, request);
    ASSERT_NE(image, nullptr);
    int x0, y0, x1, y1;
    ASSERT_TRUE(InkBounds(*image, x0, y0, x1, y1));
    EXPECT_LT(x1, 70);
    EXPECT_GT(y1 - y0, 40); // several lines

    // Without wrapping, the glyph whose cell would cross the right edge is not
    // drawn at all: the ink ends where the last whole glyph ends.
    request.flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP;
    image = Render(word, request);
    ASSERT_NE(image, nullptr);
    const int m = sans->FindGlyph('m')->advance;
    ASSERT_TRUE(InkBounds(*image, x0, y0, x1, y1));
    EXPECT_LE(x1, (70 / m) * m);
    EXPECT_FALSE(AnyInk(*image, (70 / m) * m + 1, 0, 70, 200, 0));
}

// A line counts as cut when any of it is not drawn: glyphs left out at the
// box's edges, or descenders that run past the image's bottom. The font's
// line height is what a line needs, descenders included.
TEST_F(RenderTest, EveryLineNotDrawnWholeCountsAsCut)
{
    const int cell = sans->GetPixelSize();
    const int line = sans->GetLineHeight();
    EXPECT_GT(line, cell) << "the face's descenders reach below its pixel-size cell";
    const int top = TTF_ALIGN_LEFT | TTF_ALIGN_TOP;
    struct Case {
        const wchar_t* text;
        int width, height, flags;
        int cut, lines;
    };
    const Case cases[] = {
        { L"Hxm", 200, cell, top, 0, 1 },                           // nothing below the baseline
        { L"gyp", 200, cell, top, 1, 1 },                           // descenders cut by the image
        { L"gyp", 200, line, top, 0, 1 },                           // the line's own height
        { L"Hx\ngyp", 200, 2 * cell, top, 1, 2 },                   // only the last line reaches the edge
        { L"gyp", 200, cell + 2, TTF_ALIGN_LEFT | TTF_ALIGN_VCENTER, 1, 1 }, // centred, still short
        { L"mmmmmmmmmmmm", 70, cell, top, 1, 1 },                   // glyphs past the right edge
        { L"mm mm mm mm", 70, 4 * line, top | TTF_WRAP, 0, 4 },     // wrapped inside the box
    };
    for (const Case& c : cases) {
        TTF_RenderResult result;
        ENG_Image* image = sans->RenderTextImage(c.text, Request(c.width, c.height, c.flags), false, &result);
        ASSERT_NE(image, nullptr) << c.height;
        Own(image);
        EXPECT_EQ(result.linesCut, c.cut) << c.width << " x " << c.height;
        EXPECT_EQ(result.lines, c.lines) << c.width << " x " << c.height;
    }

    // In a box of the line height the descenders are there below the cell.
    ENG_Image* whole = Render(L"gyp", Request(200, line, top));
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(AnyInk(*whole, 0, cell, 200, line - 1));
}

TEST_F(RenderTest, EmptyTextAndMissingGlyphs)
{
    ENG_Image* empty = Render(L"", Request(60, 30, TTF_ALIGN_LEFT | TTF_ALIGN_TOP));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(AnyInk(*empty, 0, 0, 60, 30, 0));

    // A character without a glyph takes no room.
    ENG_Image* with = Render(std::wstring(L"a") + kMissing + L"b", Request(60, 30, TTF_ALIGN_LEFT | TTF_ALIGN_TOP));
    ENG_Image* without = Render(L"ab", Request(60, 30, TTF_ALIGN_LEFT | TTF_ALIGN_TOP));
    ASSERT_TRUE(with && without);
    EXPECT_TRUE(ShiftedCopy(*without, *with, 0));
}

TEST_F(RenderTest, TextOnABaseImage)
{
    // A 24-bit picture: the text goes onto a 32-bit copy, the picture stays.
    ENG_Image* base = Solid(100, 40, 10, 20, 30, 255);
    ASSERT_TRUE(base->ConvertBpp(24));
    TTF_RenderRequest request = Request(500, 500, TTF_ALIGN_LEFT | TTF_ALIGN_TOP);
    request.baseImage = base;
    request.textColor = 0x00ff00;
    ENG_Image* image = Render(std::wstring(1, kBlock), request);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 100); // limited to the picture
    EXPECT_EQ(image->height, 40);
    EXPECT_EQ(image->bitsPerPixel, 32u);
    int x0, y0, x1, y1;
    ASSERT_TRUE(InkBounds(*image, x0, y0, x1, y1, 0));
    EXPECT_EQ(PixelAt(*image, 90, 35), (std::array<int, 4> { 10, 20, 30, 255 }));
    auto inked = PixelAt(*image, 5, (y0 + y1) / 2);
    EXPECT_EQ(inked[1], 255);
    EXPECT_EQ(inked[0], 0);
    EXPECT_EQ(base->bitsPerPixel, 24u);

    // The base limits the box too: a box past the picture renders nothing.
    request.boxLeft = 90;
    EXPECT_EQ(Render(L"x", request), nullptr);
}

TEST_F(RenderTest, BlendTypes)
{
    const uint8_t full = 255, half = 128;
    struct Case {
        const char* name;
        int blend;
        std::array<int, 4> before; // target pixel
        uint8_t coverage;
        int mask; // mask value at the pixel; -1: the mask does not reach it
        std::array<int, 4> after;
    };
    const Case cases[] = {
        { "over empty", TTF_BLEND_OVER, { 255, 255, 255, 0 }, half, 0, { 200, 100, 50, 128 } },
        { "over opaque", TTF_BLEND_OVER, { 0, 0, 0, 255 }, half, 0, { 100, 50, 25, 255 } },
        { "over full", TTF_BLEND_OVER, { 0, 0, 0, 100 }, full, 0, { 200, 100, 50, 255 } },
        { "additive saturates", TTF_BLEND_ADDITIVE, { 100, 200, 250, 200 }, half, 0, { 255, 255, 255, 255 } },
        { "additive", TTF_BLEND_ADDITIVE, { 10, 10, 10, 10 }, half, 0, { 210, 110, 60, 138 } },
        { "masked open", TTF_BLEND_MASKED, { 255, 255, 255, 0 }, full, 255, { 200, 100, 50, 255 } },
        { "masked half", TTF_BLEND_MASKED, { 255, 255, 255, 0 }, full, 128, { 200, 100, 50, 128 } },
        { "masked shut", TTF_BLEND_MASKED, { 255, 255, 255, 0 }, full, 0, { 255, 255, 255, 0 } },
        { "outside the mask", TTF_BLEND_MASKED, { 255, 255, 255, 0 }, full, -1, { 255, 255, 255, 0 } },
    };
    const uint32_t color = 200 | 100 << 8 | 50 << 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ENG_Image* target = Solid(4, 4, c.before[0], c.before[1], c.before[2], c.before[3]);
        // The mask covers only the top-left 2 x 2 pixels.
        ENG_Image* mask = Solid(2, 2, c.mask < 0 ? 255 : c.mask, 0, 0, 255);
        const uint8_t coverage[1] = { c.coverage };
        const int at = c.mask < 0 ? 3 : 1;
        TTF_BlitCoverage(*target, coverage, 1, 1, at, at, color, c.blend, mask);
        EXPECT_EQ(PixelAt(*target, at, at), c.after);
    }

    // Positions outside the target are ignored.
    ENG_Image* target = Solid(2, 2, 0, 0, 0, 0);
    const uint8_t block[9] = { 255, 255, 255, 255, 255, 255, 255, 255, 255 };
    TTF_BlitCoverage(*target, block, 3, 3, -1, -1, 0xffffff, TTF_BLEND_OVER, nullptr);
    TTF_BlitCoverage(*target, block, 3, 3, 1, 1, 0xffffff, TTF_BLEND_MASKED, nullptr);
    EXPECT_EQ(PixelAt(*target, 0, 0)[3], 255);
    EXPECT_EQ(PixelAt(*target, 1, 1)[3], 255);
}

TEST_F(RenderTest, MaskedTextOnlyShowsWhereTheMaskIsOpen)
{
    // A mask smaller than the image: open on its left half, shut on its
    // right half; beyond it the text is hidden.
    ENG_Image* mask = Solid(60, 30, 0, 0, 0, 255);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            mask->SetPixel(x, y, 255, 255, 255, 255);
    TTF_RenderRequest request = Request(120, 30, TTF_ALIGN_LEFT | TTF_ALIGN_TOP);
    request.blendType = TTF_BLEND_MASKED;
    request.mask = mask;
    const std::wstring text(6, kBlock);
    ENG_Image* image = Render(text, request);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(AnyInk(*image, 0, 0, 30, 30));
    EXPECT_FALSE(AnyInk(*image, 30, 0, 120, 30, 0));
}

// An image made for a surface starts from zero bytes instead of white
// without alpha where that cannot change the surface: after the pass the
// surface makes over a picture (every pixel without alpha to 0), both are
// the same bytes, and the pass is only skipped where it has nothing to do.
TEST_F(RenderTest, ImageForASurfaceGivesTheSameSurfacePixels)
{
    ENG_Image* mask = Solid(60, 30, 0, 0, 0, 255);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            mask->SetPixel(x, y, 255, 255, 255, uint8_t(x * 6));
    ENG_Image* base = Solid(120, 30, 10, 20, 30, 0);
    struct Case {
        const char* name;
        int blend;
        int flags;
        bool withBase;
        bool passSkipped;
    };
    const Case cases[] = {
        { "over", TTF_BLEND_OVER, 0, false, true },
        { "masked", TTF_BLEND_MASKED, 0, false, true },
        { "additive", TTF_BLEND_ADDITIVE, 0, false, false },
        { "background", TTF_BLEND_OVER, TTF_BACKGROUND, false, false },
        { "on a base", TTF_BLEND_OVER, 0, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTF_RenderRequest request = Request(120, 30, TTF_ALIGN_LEFT | TTF_ALIGN_TOP | c.flags);
        request.blendType = c.blend;
        request.mask = mask;
        request.textColor = 0x3080c0;
        request.baseImage = c.withBase ? base : nullptr;
        const std::wstring text = L"Wax & quill, 42";
        ENG_Image* plain = Render(text, request);
        ENG_Image* forSurface = sans->RenderTextImage(text, request, true);
        ASSERT_TRUE(plain && forSurface);
        Own(forSurface);
        EXPECT_EQ(plain->transparentIsZero, 0);
        EXPECT_EQ(forSurface->transparentIsZero != 0, c.passSkipped);
        plain->ClearTransparent();
        if (!forSurface->transparentIsZero)
            forSurface->ClearTransparent();
        ASSERT_EQ(plain->pitch, forSurface->pitch);
        EXPECT_TRUE(AnyInk(*plain, 0, 0, 120, 30));
        EXPECT_EQ(std::memcmp(plain->pixels, forSurface->pixels, size_t(plain->pitch) * size_t(plain->height)), 0);
    }
}

// The demo's fonts in several sizes and alignments, with a right-to-left
// line, drawn one after the other onto one picture (each render takes the
// previous one as its base). TV_TEXT_SAMPLES_DIR=<folder> keeps the picture.
TEST_F(RenderTest, DemoSamplesOnOnePicture)
{
    struct Font {
        const char* name;
        const char* file;
        int size;
        bool bold, italic;
    };
    const Font demoFonts[] = {
        { "Main", "fonts/DejaVuSans.ttf", 18, false, false },
        { "MainBold", "fonts/DejaVuSans-Bold.ttf", 18, true, false },
        { "Title", "fonts/DejaVuSerif.ttf", 32, false, false },
        { "Small", "fonts/DejaVuSans.ttf", 14, false, false },
        { "Italic", "fonts/DejaVuSerif.ttf", 20, false, true },
    };
    for (const Font& f : demoFonts)
        ASSERT_TRUE(fonts->AddFont(f.size, f.name, test::ResourcesPath(f.file), f.bold, f.italic)) << f.name;
    struct Sample {
        const char* font;
        std::wstring text;
        int flags;
        int top, height;
        uint32_t color;
    };
    const Sample samples[] = {
        { "Title", L"Centred title", TTF_ALIGN_HCENTER | TTF_ALIGN_TOP, 10, 40, 0x80e0ff },
        { "Main", L"Left aligned, sans 18", TTF_ALIGN_LEFT | TTF_ALIGN_TOP, 60, 24, 0xffffff },
        { "MainBold", L"Right aligned, bold", TTF_ALIGN_RIGHT | TTF_ALIGN_TOP, 90, 24, 0x60ff60 },
        { "Italic", L"Serif italic, centred", TTF_ALIGN_HCENTER | TTF_ALIGN_VCENTER, 120, 30, 0xffc0c0 },
        { "Small",
            L"A wrapped paragraph in the small font: words move to the next line at spaces, and "
            L"averyveryveryveryveryveryverylongwordwithoutanyspacesthatcannotfitononeline is broken inside.",
            TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_WRAP, 160, 80, 0xffffff },
        { "Main", L"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd",
            TTF_ALIGN_RIGHT | TTF_ALIGN_TOP | TTF_RIGHT_TO_LEFT, 250, 24, 0xffff80 },
    };
    ENG_Image* picture = Solid(400, 290, 40, 40, 70, 255);
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.font);
        TTF_Font* font = fonts->GetFont(sample.font);
        ASSERT_NE(font, nullptr);
        TTF_RenderRequest request;
        request.flags = sample.flags;
        request.baseImage = picture;
        request.textColor = sample.color;
        request.boxLeft = 10;
        request.boxTop = sample.top;
        request.boxWidth = 380;
        request.boxHeight = sample.height;
        picture = Render(sample.text, request, font);
        ASSERT_NE(picture, nullptr);
    }
    // The right-to-left line ends at the box's right edge.
    int inkRight = 0;
    for (int x = 0; x < 400; ++x)
        for (int y = 252; y < 272; ++y)
            if (PixelAt(*picture, x, y)[1] > 200)
                inkRight = std::max(inkRight, x);
    EXPECT_NEAR(inkRight, 389, 3);
    if (const char* out = std::getenv("TV_TEXT_SAMPLES_DIR"))
        FreeImage_Save(FIF_PNG, picture->bitmap, (std::string(out) + "/text-samples.png").c_str(), 0);
}

TEST(TextRoundingTest, HalvesGoUp)
{
    EXPECT_EQ(TTF_RoundHalfUp(2.5f), 3);
    EXPECT_EQ(TTF_RoundHalfUp(2.49f), 2);
    EXPECT_EQ(TTF_RoundHalfUp(7.0f), 7);
    EXPECT_EQ(TTF_RoundHalfUp(-2.5f), -2); // truncated toward zero first
}

} // namespace
