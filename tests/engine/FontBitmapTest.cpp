/*
 * Checks bitmap fonts, from the XML table of letters up to text drawn on screen. The table tests
 * call the parser on strings held in memory. The fixture adds a font manager to the engine's
 * managers and loads PNG and XML files from a temporary folder or from the resources. Besides the
 * results, the tests count surfaces, images and fonts, because a refused or deleted font must
 * leave nothing behind in the managers.
 */
#include "engine/DebugLog.h"
#include "engine/Font.h"
#include "engine/FontManager.h"
#include "engine/SurfaceManager.h"
#include "tests/engine/EngineTestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <string>

namespace {

using enginetest::EngineFixture;
using enginetest::EngineLogCapture;

// Lays the letters side by side in one row of 8 x 16 cells: two chars from 65 give id 65 at x 0
// and id 66 at x 8.
std::string Chars(int count, int from = 65)
{
    std::string xml;
    for (int i = 0; i < count; ++i)
        xml += "<char id=\"" + std::to_string(from + i) + "\" x=\"" + std::to_string(i * 8)
            + "\" y=\"0\" width=\"8\" height=\"16\"/>";
    return xml;
}

bool Parse(const std::string& xml, std::vector<ENG_FontChar>& letters, std::string& error)
{
    tinyxml2::XMLDocument document;
    // The parse result is not looked at. Empty text leaves a document without a root, which
    // ParseBitmapFont has to report itself, as the last error case expects.
    document.Parse(xml.c_str());
    return ParseBitmapFont(document, letters, error);
}

TEST(BitmapFontTableTest, ErrorsNameTheFirstProblem)
{
    struct Case {
        std::string xml;
        const char* error;
    };
    // Each case breaks one thing, so the message shows which check spoke. A count that is not a
    // number is reported as missing, while -1 and 2000000000 are read and refused as invalid.
    const Case cases[] = {
        { "<fonts num_characters=\"1\">" + Chars(1) + "</fonts>", "Invalid name for document root, should be <font>" },
        { "<font>" + Chars(1) + "</font>", "The font doesn't have a \"num_characters\" attribute" },
        { "<font num_characters=\"many\">" + Chars(1) + "</font>",
            "The font doesn't have a \"num_characters\" attribute" },
        { "<font num_characters=\"-1\">" + Chars(1) + "</font>", "The font has an invalid \"num_characters\" attribute" },
        { "<font num_characters=\"2000000000\">" + Chars(1) + "</font>",
            "The font has an invalid \"num_characters\" attribute" },
        { "<font num_characters=\"2\"><letter/></font>", "There are no chars to parse" },
        { "<font num_characters=\"2\"><char x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></font>",
            "The char doesn't have a \"id\" attribute" },
        { "<font num_characters=\"2\"><char id=\"1\" y=\"0\" width=\"1\" height=\"1\"/></font>",
            "The char doesn't have a \"x\" attribute" },
        { "<font num_characters=\"2\"><char id=\"1\" x=\"0\" width=\"1\" height=\"1\"/></font>",
            "The char doesn't have a \"y\" attribute" },
        { "<font num_characters=\"2\"><char id=\"1\" x=\"0\" y=\"0\" height=\"1\"/></font>",
            "The char doesn't have a \"width\" attribute" },
        { "<font num_characters=\"2\">" + Chars(1) + "<char id=\"1\" x=\"0\" y=\"0\" width=\"1\"/></font>",
            "The char doesn't have a \"height\" attribute" },
        { "", "Invalid name for document root, should be <font>" },
    };
    for (const Case& c : cases) {
        std::vector<ENG_FontChar> letters;
        std::string error;
        EXPECT_FALSE(Parse(c.xml, letters, error)) << c.xml;
        EXPECT_EQ(error, c.error) << c.xml;
        // The case without a height has a good char before the broken one, so this also shows that
        // no partly read table is handed back.
        EXPECT_TRUE(letters.empty());
    }
}

TEST(BitmapFontTableTest, RecordsFollowTheDeclaredCount)
{
    // One vector serves all three parses and ends with 96, 3 and 1 records in turn, so a parse has
    // to replace the old contents and not append to them.
    std::vector<ENG_FontChar> letters;
    std::string error;

    // Fewer chars than declared: the rest stay zero.
    ASSERT_TRUE(Parse("<font num_characters=\"96\">" + Chars(90) + "</font>", letters, error));
    ASSERT_EQ(letters.size(), 96u);
    // The last char read has id 154 and x 712. An id above 127 also shows that the stored byte is
    // not taken as signed.
    EXPECT_EQ(letters[89].character, 65 + 89);
    EXPECT_EQ(letters[89].x, 89 * 8);
    for (size_t i = 90; i < 96; ++i)
        EXPECT_TRUE(letters[i].character == 0 && letters[i].x == 0 && letters[i].width == 0 && letters[i].height == 0);

    // More chars than declared: reading stops at the count.
    ASSERT_TRUE(Parse("<font num_characters=\"3\">" + Chars(10) + "</font>", letters, error));
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_EQ(letters[2].character, 67);

    // Ids are stored as their low byte.
    ASSERT_TRUE(Parse("<font num_characters=\"1\"><char id=\"321\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"/></font>",
        letters, error));
    // 321 is 256 + 65, so its low byte is 65.
    EXPECT_EQ(letters[0].character, 65);
    EXPECT_EQ(letters[0].y, 2);
    EXPECT_EQ(letters[0].height, 4);
}

class BitmapFontTest : public EngineFixture {
public:
    void SetUp() override
    {
        // The base goes first because the font manager is given its surface and image managers.
        // TearDown runs the other way round, so the fonts are released while those managers still
        // work.
        EngineFixture::SetUp();
        ASSERT_TRUE(fonts.Init(&surfaces, &images));
    }
    void TearDown() override
    {
        fonts.End();
        EngineFixture::TearDown();
    }

    // A transparent PNG of the given size in the temporary folder.
    std::string Png(int width, int height)
    {
        FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
        std::string path = dir.str() + "/font" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        // A failed save is recorded without leaving the function, so the bitmap is still unloaded
        // below.
        EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0));
        FreeImage_Unload(bitmap);
        return path;
    }

    test::TempDir dir;
    ENG_FontManager fonts;
};

TEST_F(BitmapFontTest, DemoFontLoadsAndDrawsText)
{
    ENG_Font font;
    const std::string xml = test::ResourcesPath("fonts/DejaVuSansBitmap16.xml");
    ASSERT_TRUE(fonts.Add(&font, test::ResourcesPath("fonts/DejaVuSansBitmap16.png"), xml));
    EXPECT_EQ(font.name, xml);
    EXPECT_EQ(font.letterCount, 95);
    ASSERT_NE(font.surface, nullptr);
    EXPECT_EQ(font.surface->Width(), 256);
    EXPECT_EQ(images.GetImageCount(), 0u); // the image went after building

    // The renderer's bitmap text shows the letters: "I" is a bar of ink.
    ResetView();
    ENG_BlendState blend;
    front->BlitText(font.View(), "IIII", 50, 50, 2, 20, blend, 0);
    int lit = 0;
    // Counts the bright columns along one row through the text. Asking for more than 3 proves
    // there is ink without tying the test to exact letter shapes.
    for (int x = 50; x < 80; ++x)
        lit += ReadPixel(x, 60)[0] > 128;
    EXPECT_GT(lit, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(45, 60), 0, 0, 0, 8);
    // The sample picture is written only when the variable is set, and nothing is checked on it.
    if (const char* out = std::getenv("TV_TEXT_SAMPLES_DIR")) {
        front->BlitText(font.View(), "Bitmap font: The quick brown fox", 10, 100, 0, 20, blend, 0);
        SavePng(std::string(out) + "/bitmap-font.png");
    }

    EXPECT_TRUE(fonts.Delete(&font));
    EXPECT_EQ(font.surface, nullptr);
    EXPECT_TRUE(font.letters.empty());
}

TEST_F(BitmapFontTest, RefusedImagesAndTables)
{
    EngineLogCapture log;
    // Taken before the first Add, so the later comparison shows what these calls left behind,
    // whatever was there already.
    const size_t surfaceCount = surfaces.GetSurfaceCount();
    const std::string table = dir.Write("font.xml", "<font num_characters=\"2\">" + Chars(2) + "</font>");
    ENG_Font font;
    EXPECT_TRUE(fonts.Add(&font, Png(256, 128), table)); // power-of-two sides
    EXPECT_TRUE(fonts.Delete(&font));
    // A side of 1 counts as a power of two. In the refused 256 x 100 image below, the height lies
    // between 64 and 128.
    EXPECT_TRUE(fonts.Add(&font, Png(1, 1), table));
    EXPECT_TRUE(fonts.Delete(&font));
    EXPECT_FALSE(fonts.Add(&font, Png(256, 100), table));
    EXPECT_FALSE(fonts.Add(&font, dir.str() + "/none.png", table));
    // A broken table leaves no surface behind.
    EXPECT_FALSE(fonts.Add(&font, Png(64, 64), dir.Write("bad.xml", "<font/>")));
    EXPECT_FALSE(fonts.Add(&font, Png(64, 64), dir.str() + "/none.xml"));
    EXPECT_EQ(font.surface, nullptr);
    EXPECT_EQ(surfaces.GetSurfaceCount(), surfaceCount);
    EXPECT_EQ(fonts.GetFontCount(), 0u);
    EXPECT_EQ(images.GetImageCount(), 0u);

    // Deleting a font that was never added.
    ENG_Font stranger;
    EXPECT_FALSE(fonts.Delete(&stranger));
    // The log is closed before it is read, so that all the messages are in the file.
    DebugLog::Instance()->Close();
    const std::string text = log.Text();
    EXPECT_NE(text.find("The height and width of the font must be power of 2"), std::string::npos);
    EXPECT_NE(text.find("The font doesn't have a \"num_characters\" attribute"), std::string::npos);
    EXPECT_NE(text.find("Fatal error, cannot load the font xml file"), std::string::npos);
    EXPECT_NE(text.find("Invalid Id or FontManager not correctly initialized"), std::string::npos);
}

TEST_F(BitmapFontTest, EndFreesEveryListedFont)
{
    const std::string table = dir.Write("font.xml", "<font num_characters=\"1\">" + Chars(1) + "</font>");
    ENG_Font a, b;
    ASSERT_TRUE(fonts.Add(&a, Png(16, 16), table));
    ASSERT_TRUE(fonts.Add(&b, Png(16, 16), table));
    EXPECT_EQ(fonts.GetFontCount(), 2u);
    // The font objects belong to the test and stay readable after End, which takes away just their
    // surfaces. TearDown calls End again, so a second call has to be harmless.
    fonts.End();
    EXPECT_EQ(a.surface, nullptr);
    EXPECT_EQ(b.surface, nullptr);
    EXPECT_FALSE(fonts.Delete(&a)); // not initialised any more

    ENG_FontManager idle;
    // Init without a surface manager is refused, and the manager then turns down Add even with a
    // good image and table.
    EXPECT_FALSE(idle.Init(nullptr, &images));
    EXPECT_FALSE(idle.Add(&a, Png(16, 16), table));
}

} // namespace
