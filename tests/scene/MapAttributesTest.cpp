// The strict and leading number readers of the map files.
#include "app/SystemDebug.h"
#include "scene/MapAttributes.h"
#include "tests/scene/SceneTestSupport.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(MapAttributes, WholeIntegersTakeTheWholeTextOrNothing)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // One leading sign is allowed, but not two. Spaces on either side, hexadecimal and a letter O
    // after the digit are refused, and 2147483648 is one more than a 32-bit int can hold.
    const Case cases[] = {
        { "5", true, 5 }, { "-3", true, -3 }, { "+7", true, 7 }, { "0", true, 0 },
        { "", false, 0 }, { " 5", false, 0 }, { "5 ", false, 0 }, { "1O", false, 0 }, { "3.5", false, 0 },
        { "+-1", false, 0 }, { "-", false, 0 }, { "2147483648", false, 0 }, { "0x10", false, 0 },
    };
    for (const Case& c : cases) {
        // 99 is a marker that is not among the expected values. It must survive a refused text, so
        // callers can put a default in the variable beforehand.
        int value = 99;
        EXPECT_EQ(ParseWholeInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
    }
    int untouched = 4;
    EXPECT_FALSE(ParseWholeInt(nullptr, untouched));
    EXPECT_EQ(untouched, 4);
}

TEST(MapAttributes, WholeFloatsAreFiniteNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38, and 1e400 fits
    // neither. Digits may be missing on one side of the point, as in "-.5" and "3.".
    const Case cases[] = {
        { "1.5", true, 1.5f }, { "-.5", true, -0.5f }, { "+2", true, 2.0f }, { "1e3", true, 1000.0f },
        { "3.", true, 3.0f }, { "nan", false, 0 }, { "-nan", false, 0 }, { "inf", false, 0 },
        { "-infinity", false, 0 }, { "1e39", false, 0 }, { "1e400", false, 0 }, { "", false, 0 },
        { "1.5f", false, 0 }, { " 1", false, 0 }, { "0x1p3", false, 0 },
    };
    for (const Case& c : cases) {
        float value = 99.0f;
        EXPECT_EQ(ParseWholeFloat(c.text, value), c.ok) << c.text;
        // Exact comparison works because the accepted values can all be held by a float without
        // rounding.
        EXPECT_EQ(value, c.ok ? c.value : 99.0f) << c.text;
    }
}

TEST(MapAttributes, LeadingIntegersReadWhatStartsTheText)
{
    EXPECT_EQ(ParseLeadingInt("12abc"), 12);
    EXPECT_EQ(ParseLeadingInt("-4x"), -4);
    EXPECT_EQ(ParseLeadingInt("abc"), 0);
    // Leading spaces and tabs are skipped here, whereas ParseWholeInt refuses them.
    EXPECT_EQ(ParseLeadingInt(" 5"), 5);
    EXPECT_EQ(ParseLeadingInt("\t-7z"), -7);
    EXPECT_EQ(ParseLeadingInt("  "), 0);
    EXPECT_EQ(ParseLeadingInt(""), 0);
    EXPECT_EQ(ParseLeadingInt(nullptr), 0);
    // Too many digits give the nearest int limit instead of wrapping round.
    EXPECT_EQ(ParseLeadingInt("99999999999999999999"), INT_MAX);
    EXPECT_EQ(ParseLeadingInt("-99999999999999999999"), INT_MIN);
    int value = 7;
    // The plain reader returns 0 both for "0" and for text without a number. This one returns
    // false in the second case and leaves the value alone.
    EXPECT_FALSE(ParseLeadingIntStrict("x1", value));
    EXPECT_EQ(value, 7);
}

TEST(MapAttributes, FloatsBecomeIntsWithoutOverflow)
{
    // Rounds towards zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ(TruncateToInt(-2.7), -2);
    EXPECT_EQ(TruncateToInt(2.7), 2);
    // Converting NaN or an out-of-range double to int is undefined in C++, so these values must be
    // sorted out before the cast: NaN becomes 0 and the rest go to the nearest limit.
    EXPECT_EQ(TruncateToInt(std::nan("")), 0);
    EXPECT_EQ(TruncateToInt(1e20), INT_MAX);
    EXPECT_EQ(TruncateToInt(-1e20), INT_MIN);
    EXPECT_EQ(TruncateToInt(std::numeric_limits<double>::infinity()), INT_MAX);
}

// The test below reads the logged warnings and needs the scene fixture for that; the number
// readers above do without it.
struct MapAttributeTest : scenetest::SceneTest {};

TEST_F(MapAttributeTest, AMissingRequiredAttributeIsReportedByName)
{
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<control item_id=\"ok\" x=\"3\"/>"), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* element = document.FirstChildElement();
    EXPECT_STREQ(GetMapAttribute("x", element, false), "3");
    // With true as the last argument an absent attribute is accepted in silence, as the empty
    // warning list after it shows.
    EXPECT_EQ(GetMapAttribute("y", element, true), nullptr);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(GetMapAttribute("y", element, false), nullptr);
    // A null element is treated like an absent attribute and gives the same message, which makes
    // it a repeat of the line before.
    EXPECT_EQ(GetMapAttribute("y", nullptr, false), nullptr);
    // The second within a second is counted.
    SystemDebug::Instance()->FlushRepeats();
    EXPECT_EQ(Warnings(), (std::vector<std::string> { "Game: Load map error: Invalid attribute y",
                              "Game: Load map error: Invalid attribute y ... repeated 1 times" }));
}

} // namespace
