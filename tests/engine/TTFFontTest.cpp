#include "app/PakFile.h"
#include "app/PakWriter.h"
#include "engine/Image.h"
#include "engine/TTFFontManager.h"
#include "tests/engine/TextTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using texttest::FontFixture;
using texttest::SansPath;
using texttest::SerifPath;

// A character DejaVu Sans has no glyph for (a CJK ideograph).
constexpr wchar_t kMissing = 0x4E00;

std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines(1);
    for (wchar_t ch : text) {
        if (ch == L'\n')
            lines.emplace_back();
        else
            lines.back().push_back(ch);
    }
    return lines;
}

TEST(TTFFontManagerTest, NothingBeforeStart)
{
    Owned<TTF_FontManager> fontsMade;
    TTF_FontManager* fonts = &fontsMade.Make();
    fonts->End();
    EXPECT_FALSE(fonts->AddFont(20, "sans", SansPath(), false, false));
    EXPECT_FALSE(fonts->AddAlias("sans", "Default"));
    EXPECT_EQ(fonts->GetFont("sans"), nullptr);
    EXPECT_EQ(fonts->RenderTextSurface("sans", L"text", {}).surface, nullptr);
    EXPECT_EQ(fonts->DrawText(L"text", "sans", {}), 0);
}

TEST_F(FontFixture, RegistryNamesAliasesAndSizes)
{
    // Sizes of 4 or less are refused; 5 loads.
    EXPECT_FALSE(fonts->AddFont(4, "tiny", SansPath(), false, false));
    EXPECT_TRUE(fonts->AddFont(5, "small", SansPath(), false, false));
    EXPECT_EQ(fonts->GetFont("small")->GetPixelSize(), 5);

    // Files that cannot be opened or are no font are not registered.
    test::TempDir dir;
    EXPECT_FALSE(fonts->AddFont(20, "missing", dir.str() + "/none.ttf", false, false));
    EXPECT_FALSE(fonts->AddFont(20, "junk", dir.Write("junk.ttf", "not a font at all"), false, false));
    EXPECT_FALSE(fonts->AddFont(20, "empty", dir.Write("empty.ttf", ""), false, false));
    EXPECT_EQ(fonts->GetFont("missing"), nullptr);

    // Aliases: to known fonts only, the first mapping stays.
    EXPECT_TRUE(fonts->AddAlias("sans", "Default"));
    EXPECT_TRUE(fonts->AddFont(30, "serif", SerifPath(), false, false));
    EXPECT_FALSE(fonts->AddAlias("serif", "Default"));
    EXPECT_FALSE(fonts->AddAlias("nobody", "Other"));
    EXPECT_EQ(fonts->GetFont("Default"), sans);
    EXPECT_EQ(fonts->GetFont("Default", false), nullptr);

    // A name that is already a font or an alias is not loaded again, even
    // from a bad path.
    const size_t count = fonts->GetFontCount();
    EXPECT_TRUE(fonts->AddFont(40, "sans", dir.str() + "/none.ttf", false, false));
    EXPECT_TRUE(fonts->AddFont(40, "Default", dir.str() + "/none.ttf", false, false));
    EXPECT_EQ(fonts->GetFontCount(), count);
    EXPECT_EQ(sans->GetPixelSize(), 20);

    // Names are case-sensitive; Clear forgets fonts and aliases.
    EXPECT_EQ(fonts->GetFont("Sans"), nullptr);
    fonts->Clear();
    EXPECT_EQ(fonts->GetFont("sans"), nullptr);
    EXPECT_EQ(fonts->GetFont("Default"), nullptr);
    EXPECT_TRUE(fonts->IsInitialised());
}

TEST_F(FontFixture, FontsLoadFromTheResourcePack)
{
    test::TempDir dir;
    PakWriter writer(PakInterface::kResourcesPassword);
    writer.AddDiskFile("resources\\fonts\\packed.ttf", SansPath());
    std::string error;
    ASSERT_TRUE(writer.Write(dir.str() + "/resources.pak", error)) << error;
    PakInterface reader;
    reader.SetPassword(PakInterface::kResourcesPassword);
    ASSERT_TRUE(reader.AddPakFile(dir.str() + "/resources.pak"));
    PakInterface* previous = PakInterface::SetInstance(&reader);
    const bool added = fonts->AddFont(20, "packed", dir.str() + "/fonts/packed.ttf", false, false);
    TTF_Font* packed = fonts->GetFont("packed");
    // Glyphs are read from the pack after loading too.
    const int width = packed ? (packed->LoadGlyphs(L"Packed"), packed->GetTextWidth(L"Packed", 0, false)) : 0;
    sans->LoadGlyphs(L"Packed");
    const int expected = sans->GetTextWidth(L"Packed", 0, false);
    fonts->Clear(); // closes the packed file before the reader goes
    PakInterface::SetInstance(previous);
    EXPECT_TRUE(added);
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, expected);
}

TEST_F(FontFixture, GlyphCacheAndMissingCharacters)
{
    EXPECT_EQ(sans->FindGlyph('Q'), nullptr);
    ASSERT_TRUE(sans->LoadGlyph('Q'));
    const TTF_Glyph* q = sans->FindGlyph('Q');
    ASSERT_NE(q, nullptr);
    EXPECT_GT(q->advance, 0);
    EXPECT_GT(q->top, 0);
    EXPECT_EQ(q->coverage.size(), size_t(q->width) * size_t(q->rows));
    EXPECT_GT(*std::max_element(q->coverage.begin(), q->coverage.end()), 200);

    // A character the face lacks is never cached as a glyph, and asking for
    // it again rasterises nothing.
    const size_t before = sans->GetRasterisedCount();
    EXPECT_FALSE(sans->LoadGlyph(kMissing));
    EXPECT_FALSE(sans->LoadGlyph(kMissing));
    EXPECT_EQ(sans->FindGlyph(kMissing), nullptr);
    EXPECT_EQ(sans->GetRasterisedCount(), before);

    // Rasterised once per font.
    sans->LoadGlyphs(L"QQQ QQ");
    EXPECT_EQ(sans->GetRasterisedCount(), before);

    // The space width is the advance of 'a'.
    EXPECT_EQ(sans->GetSpaceWidth(), sans->FindGlyph('a')->advance);
}

TEST_F(FontFixture, BoldAndItalicWidenTheGlyphs)
{
    ASSERT_TRUE(fonts->AddFont(20, "bold", SansPath(), true, false));
    ASSERT_TRUE(fonts->AddFont(20, "italic", SansPath(), false, true));
    ASSERT_TRUE(fonts->AddFont(20, "both", SansPath(), true, true));
    auto width = [&](const char* name) {
        TTF_Font* font = fonts->GetFont(name);
        EXPECT_TRUE(font->LoadGlyph('l'));
        return font->FindGlyph('l')->width;
    };
    const int regular = width("sans");
    EXPECT_GT(width("bold"), regular);
    EXPECT_GT(width("italic"), regular);
    EXPECT_GT(width("both"), width("italic"));
    EXPECT_TRUE(fonts->GetFont("both")->IsBold() && fonts->GetFont("both")->IsItalic());
}

TEST_F(FontFixture, TextWidthReadsOnlyTheCache)
{
    const std::wstring text = L"xyz";
    EXPECT_EQ(sans->GetTextWidth(text, 0, false), 0);
    sans->LoadGlyphs(text);
    const int x = sans->FindGlyph('x')->advance, y = sans->FindGlyph('y')->advance, z = sans->FindGlyph('z')->advance;
    const int space = sans->GetSpaceWidth();
    struct Case {
        std::wstring text;
        int width;
    };
    const Case cases[] = {
        { L"", 0 },
        { L"xyz", x + y + z },
        { L"x y", x + space + y },
        { L"x\ty", x + 4 * space + y },
        { L"xyz\nx", x + y + z },              // the widest line
        { L"x\nxyz\n", x + y + z },
        { std::wstring(L"x") + kMissing, x }, // no glyph, no width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text.begin(), c.text.end())));
        EXPECT_EQ(sans->GetTextWidth(c.text, 0, false), c.width);
    }
}

TEST_F(FontFixture, KerningPairsDifferFromTheSumOfAdvances)
{
    ASSERT_TRUE(sans->HasKerning());
    const std::wstring pairs[] = { L"AV", L"Te", L"Yo" };
    int kerned = 0;
    for (const std::wstring& pair : pairs) {
        sans->LoadGlyphs(pair);
        const int sum = sans->FindGlyph(pair[0])->advance + sans->FindGlyph(pair[1])->advance;
        EXPECT_EQ(sans->GetTextWidth(pair, 0, false), sum);
        // Rotated text is never kerned.
        EXPECT_EQ(sans->GetTextWidth(pair, 30.0f, true), sum);
        const int withKerning = sans->GetTextWidth(pair, 0, true);
        EXPECT_LE(withKerning, sum);
        kerned += withKerning < sum;
    }
    EXPECT_GT(kerned, 0);
    // A space between the letters resets the pair.
    EXPECT_EQ(sans->GetTextWidth(L"A V", 0, true), sans->GetTextWidth(L"A V", 0, false));
}

TEST_F(FontFixture, WrappingBreaksAtSpacesAndCountsLines)
{
    sans->LoadGlyphs(L"Hello world");
    const int hello = sans->GetTextWidth(L"Hello", 0, false);
    const int whole = sans->GetTextWidth(L"Hello world", 0, false);
    ASSERT_LT(hello + 5, whole);

    // The space between the words becomes the line feed; no trailing space.
    TTF_WrappedText wrapped = sans->WrapText(L"Hello world", hello + 5, true, 0, false);
    EXPECT_EQ(wrapped.text, L"Hello\nworld");
    EXPECT_EQ(wrapped.lines, 2);
    EXPECT_EQ(wrapped.height, 40);

    // Without the wrap flag, or in a box that holds it all, nothing moves.
    EXPECT_EQ(sans->WrapText(L"Hello world", hello + 5, false, 0, false).text, L"Hello world");
    EXPECT_EQ(sans->WrapText(L"Hello world", whole, true, 0, false).lines, 1);

    struct Case {
        std::wstring text;
        int lines;
        int height;
    };
    const Case counts[] = {
        { L"", 0, 20 },        // an empty text still takes one line of height
        { L"\n\n\n", 3, 60 },  // one pixel size per line feed
        { L"abc\n", 1, 20 },   // a final line feed ends the only line
        { L"abc\ndef", 2, 40 },
    };
    for (const Case& c : counts) {
        int lines = -1, height = -1;
        sans->MeasureText(c.text, 500, true, 0, false, lines, height);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(height, c.height);
    }

    // Characters without a glyph are dropped from the wrapped text.
    EXPECT_EQ(sans->WrapText(std::wstring(L"a") + kMissing + L"b", 500, true, 0, false).text, L"ab");
}

TEST_F(FontFixture, OverflowingTabStartsTheNextLine)
{
    sans->LoadGlyphs(L"ab");
    const int ab = sans->GetTextWidth(L"ab", 0, false);
    const int tab = 4 * sans->GetSpaceWidth();
    TTF_WrappedText wrapped = sans->WrapText(L"ab\tb", ab + tab - 1, true, 0, false);
    EXPECT_EQ(wrapped.text, L"ab\n\tb");
    EXPECT_EQ(wrapped.lines, 2);
}

TEST_F(FontFixture, LongUnbreakableWordIsBrokenInsideTheWord)
{
    const std::wstring word(30, L'm');
    sans->LoadGlyphs(word);
    const int m = sans->FindGlyph('m')->advance;
    const int width = 4 * m + m / 2; // four letters a line

    TTF_WrappedText wrapped = sans->WrapText(word, width, true, 0, false);
    std::vector<std::wstring> lines = Lines(wrapped.text);
    EXPECT_EQ(wrapped.lines, int(lines.size()));
    EXPECT_EQ(lines.size(), 8u);
    std::wstring joined;
    for (const std::wstring& line : lines) {
        EXPECT_LE(sans->GetTextWidth(line, 0, false), width);
        EXPECT_FALSE(line.empty());
        joined += line;
    }
    EXPECT_EQ(joined, word); // the first character is kept, nothing is lost

    // After a short word the long one first moves to its own line.
    wrapped = sans->WrapText(L"mm " + word, width, true, 0, false);
    lines = Lines(wrapped.text);
    EXPECT_EQ(lines[0], L"mm");
    EXPECT_EQ(lines[1], L"mmmm");
    EXPECT_EQ(wrapped.lines, int(lines.size()));

    // A single glyph wider than the box stays, alone on its line.
    wrapped = sans->WrapText(L"mm", m / 2, true, 0, false);
    EXPECT_EQ(wrapped.text, L"m\nm");
    EXPECT_EQ(wrapped.lines, 2);
}

// A path wider than the line is broken after a separator, so that its
// names stay whole; only a name wider than the line itself is broken
// inside.
TEST_F(FontFixture, APathWiderThanTheLineBreaksAfterItsSeparators)
{
    const std::wstring path = L"/home/anna/Documents/tindervale\\music ?";
    sans->LoadGlyphs(path);
    const int width = sans->GetTextWidth(L"/home/anna/Documents/", 0, false) + 4;
    struct Case {
        std::wstring text;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        { path, { L"/home/anna/Documents/", L"tindervale\\music ?" } },
        { L"C:\\Games\\tindervale\\music\\track", { L"C:\\Games\\tindervale\\", L"music\\track" } },
        // At the line's start a separator is no place to break.
        { L"/" + std::wstring(30, L'm'), {} },
    };
    for (const Case& c : cases) {
        const TTF_WrappedText wrapped = sans->WrapText(c.text, width, true, 0, false);
        const std::vector<std::wstring> lines = Lines(wrapped.text);
        EXPECT_EQ(wrapped.lines, int(lines.size()));
        std::wstring joined;
        for (const std::wstring& line : lines) {
            EXPECT_LE(sans->GetTextWidth(line, 0, false), width) << std::string(line.begin(), line.end());
            joined += line;
        }
        EXPECT_EQ(joined, c.text) << "nothing is lost at the breaks";
        if (!c.lines.empty())
            EXPECT_EQ(lines, c.lines);
        else
            EXPECT_EQ(lines[0].substr(0, 2), L"/m") << "broken inside the name, the separator kept with it";
    }

    // The caret's index moves past the break as for a space.
    int caret = 25;
    sans->WrapText(path, width, true, 0, true, &caret);
    EXPECT_EQ(caret, 26);
}

// A text of megabytes, one word or many, is measured, wrapped, rendered and
// planned only as far as the bound: no longer than a text of the bound.
TEST_F(FontFixture, AHugeTextIsLaidOutOnlyAsFarAsTheBound)
{
    const size_t bound = TTF_Font::kMaxLaidOutChars;
    const std::wstring word(16 * bound, L'm');
    std::wstring words;
    while (words.size() < 16 * bound)
        words += L"mm ";
    sans->LoadGlyphs(word);
    const int m = sans->FindGlyph('m')->advance;
    EXPECT_EQ(sans->GetTextWidth(word, 0, false), int(bound) * m);
    EXPECT_EQ(sans->GetTextWidth(word.substr(0, bound), 0, false), int(bound) * m);
    for (const std::wstring* text : { &word, static_cast<const std::wstring*>(&words) }) {
        // Wrapping adds line feeds only (one replaces each space it breaks
        // at).
        const TTF_WrappedText wrapped = sans->WrapText(*text, 400, true, 0, false);
        EXPECT_LE(wrapped.text.size(), bound + size_t(wrapped.lines));
        EXPECT_GE(wrapped.text.size(), bound);
        TTF_RenderRequest request;
        request.imageWidth = 400;
        request.imageHeight = 300;
        request.flags = TTF_ALIGN_LEFT | TTF_ALIGN_VCENTER | TTF_WRAP;
        TTF_RenderResult result;
        ENG_Image* image = sans->RenderTextImage(*text, request, false, &result);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(result.lines, wrapped.lines);
        images.Free(image);
        delete image;
        TTF_DrawRequest draw;
        draw.right = 400;
        draw.bottom = 300;
        draw.flags = request.flags;
        // Only what falls in the box is drawn.
        EXPECT_LE(sans->PlanDrawText(*text, draw).ops.size(), size_t(400 / m + 1) * (300 / 20 + 1));
    }
}

TEST_F(FontFixture, BreaksMoveTheAdjustedIndex)
{
    sans->LoadGlyphs(L"Hello world");
    const int hello = sans->GetTextWidth(L"Hello", 0, false);
    int before = 2, after = 8;
    sans->WrapText(L"Hello world", hello + 5, true, 0, true, &before);
    sans->WrapText(L"Hello world", hello + 5, true, 0, true, &after);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 9);
}

TEST_F(FontFixture, GlyphCacheIsSharedSafelyBetweenThreads)
{
    // Different threads measure, wrap and render with one font while its
    // cache fills.
    std::vector<std::thread> threads;
    std::vector<int> widths(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::wstring text;
            for (wchar_t ch = L'!'; ch < 0x17f; ++ch)
                text.push_back(wchar_t(ch + (t % 2)));
            for (int round = 0; round < 3; ++round) {
                if (t == 3) {
                    TTF_RenderRequest request;
                    request.imageWidth = 400;
                    request.imageHeight = 400;
                    request.flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_WRAP;
                    if (ENG_Image* image = sans->RenderTextImage(text, request)) {
                        images.Free(image);
                        delete image;
                    }
                }
                sans->WrapText(text, 300, true, 0, true);
                widths[size_t(t)] = sans->GetTextWidth(text, 0, true);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(widths[0], widths[2]);
    EXPECT_EQ(widths[1], widths[3]);
    const size_t count = sans->GetRasterisedCount();
    sans->LoadGlyphs(L"abcdef");
    EXPECT_EQ(sans->GetRasterisedCount(), count);
}

} // namespace
