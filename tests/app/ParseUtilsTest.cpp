/*
 * Checks text helpers against tables of inputs and expected results: hex colours, file names made
 * fit for the disk and ASCII lower case.
 */
#include "app/ParseUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseHexColor, Table)
{
    // The last six digits are read as red, green and blue and stored in reverse: "12345678" leaves
    // 34 56 78, giving 0x785634, and "ff80zz" reads as 00 ff 80, giving 0x80FF00.
    struct Case {
        const char* text;
        uint32_t color;
    } cases[] = {
        { "000000", 0x000000 },
        { "ffffff", 0xFFFFFF },
        { "ff8000", 0x0080FF }, // red in the low byte
        { "FF8000", 0x0080FF },
        { "ff", 0xFF0000 },            // counts from the right: blue
        { "12345678", 0x785634 },      // the last six digits
        { "abcdef0123456789", 0x896745 }, // longer than 32 bits: still the last six
        { "ff80zz", 0x80FF00 },        // stops at the first non-digit: "ff80"
        { "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHexColor(c.text), c.color) << c.text;
}

TEST(ParseHexColorBytes, EightDigitsOnly)
{
    uint8_t a = 1, b = 2, c = 3, d = 4;
    ASSERT_TRUE(ParseHexColorBytes("549beacc", a, b, c, d));
    EXPECT_EQ(a, 0x54);
    EXPECT_EQ(b, 0x9B);
    EXPECT_EQ(c, 0xEA);
    EXPECT_EQ(d, 0xCC);
    for (const char* bad : { "549bea", "549beacc0", "549beaxz" }) {
        // The last text has three good pairs before the bad one, so a parser that stored as it
        // went would change the sum, 4 times 7.
        a = b = c = d = 7;
        EXPECT_FALSE(ParseHexColorBytes(bad, a, b, c, d)) << bad;
        EXPECT_EQ(a + b + c + d, 28) << "outputs must stay untouched";
    }
}

TEST(SanitizeFileName, Table)
{
    // A character that is not kept turns into its decimal code (a space is 32), and a device name
    // gets a "!" before its first dot.
    struct Case {
        const wchar_t* name;
        const wchar_t* id;
    } cases[] = {
        { L"Con.txt", L"Con!.txt" },
        { L"COM1", L"COM1!" },
        { L"my name", L"my32name" },
        { L"nul.tar.gz", L"nul!.tar.gz" },
        { L"con1", L"con1" },
        { L"LPT9", L"LPT9!" },
        { L"LPTX", L"LPTX" },
        { L"aux", L"aux!" },
        { L"a/b*c", L"a47b42c" },
        { L"Hans-Peter_(2)", L"Hans-Peter_(2)" },
        { L"J\u00fcrgen", L"J\u00fcrgen" },
        // Never the save folder or its parent.
        { L"", L"_" },
        { L".", L"46" },
        { L"..", L"4646" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeFileName(c.name), c.id);
}

TEST(ToLowerCopy, AsciiOnly)
{
    EXPECT_EQ(ToLowerCopy("ReSources\\A.PNG"), "resources\\a.png");
    EXPECT_EQ(ToLowerCopy("\xC3\x84"), "\xC3\x84");
}

} // namespace
