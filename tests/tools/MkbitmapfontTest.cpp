/*
 * Runs the bitmap font tool through the shell and checks that its two outputs agree. The XML is
 * read with the engine's own parser, and the records it gives say where in the PNG each letter's
 * ink has to lie. The tool's messages are discarded, so a failed run shows only in its exit
 * status.
 */
#include "engine/Font.h"
#include "tests/support/TestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <sys/wait.h>

namespace {

int RunMkbitmapfont(const std::string& arguments)
{
    std::string command = std::string(TV_BINARY_DIR) + "/tools/mkbitmapfont " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // A run that did not exit normally gives -1, which no exit status (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Mkbitmapfont, LettersSitInsideTheirRecords)
{
    test::TempDir dir;
    const std::string png = dir.str() + "/f.png", xml = dir.str() + "/f.xml";
    ASSERT_EQ(RunMkbitmapfont(test::ResourcesPath("fonts/DejaVuSerif.ttf") + " 12 " + png + " " + xml + " 65 70"), 0);

    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(xml.c_str()), tinyxml2::XML_SUCCESS);
    std::vector<ENG_FontChar> letters;
    std::string error;
    ASSERT_TRUE(ParseBitmapFont(document, letters, error)) << error;
    // Both ends of the range 65 to 70 count: A to F, six letters.
    ASSERT_EQ(letters.size(), 6u);

    FIBITMAP* image = FreeImage_Load(FIF_PNG, png.c_str(), 0);
    ASSERT_NE(image, nullptr);
    const int width = int(FreeImage_GetWidth(image)), height = int(FreeImage_GetHeight(image));
    // Zero only for a power of two: 256 & 255 is 0, 300 & 299 is 296.
    EXPECT_EQ(width & (width - 1), 0);
    EXPECT_EQ(height & (height - 1), 0);
    // FreeImage keeps the bottom row first, so y, counted from the top, is turned over.
    auto alpha = [&](int x, int y) { return FreeImage_GetScanLine(image, height - 1 - y)[x * 4 + FI_RGBA_ALPHA]; };
    for (size_t i = 0; i < letters.size(); ++i) {
        const ENG_FontChar& letter = letters[i];
        EXPECT_EQ(letter.character, 65 + i);
        // The renderer shows pixels x + 1 .. x + width: the ink is there and
        // nowhere on the record's own first column.
        int ink = 0;
        for (int y = letter.y + 1; y <= letter.y + letter.height; ++y) {
            EXPECT_EQ(alpha(letter.x, y), 0);
            for (int x = letter.x + 1; x <= letter.x + letter.width; ++x)
                ink += alpha(x, y) > 128;
        }
        EXPECT_GT(ink, 5) << char(letter.character);
    }
    FreeImage_Unload(image);

    EXPECT_NE(RunMkbitmapfont(dir.str() + "/none.ttf 12 " + png + " " + xml), 0);
    EXPECT_NE(RunMkbitmapfont("only two"), 0);
}

} // namespace
