// The stone memory's rounds read from the map's "mg" section, the release
// point of a press, and the balance of a drawn sequence.
#include "minigames/StoneSequence.h"

#include "app/Random.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>

namespace {

// Parses one "mg" element and hands it to ReadLayout, passing its verdict on. A non-void function
// cannot use ASSERT macros, so malformed XML is recorded as a failure and the reading still goes
// on. The XML document dies on return, so the tests look only at the layout and the warnings
// afterwards.
bool Read(const std::string& xml, stones::Layout& layout, std::vector<std::string>& warnings)
{
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    return stones::ReadLayout(document.FirstChildElement("mg"), layout, warnings);
}

TEST(StoneSequence, RoundsAreReadWithTheirDefaults)
{
    stones::Layout layout;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Read("<mg rows='2' columns='3' PressButtonTime='300' RoundDelayTime='800' "
                     "ButtonReleasedTimePercent='25'>"
                     "<round><row buttons='101'/><row buttons='010'/></round>"
                     "<round CodeLength='7' PressButtonTime='200'><row buttons='111'/><row/></round></mg>",
        layout, warnings));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(layout.rows, 2);
    EXPECT_EQ(layout.columns, 3);
    EXPECT_EQ(layout.pressTime, 300);
    EXPECT_EQ(layout.roundDelay, 800);
    EXPECT_EQ(layout.releasePercent, 25);
    ASSERT_EQ(layout.rounds.size(), 2u);
    // The rows are laid end to end in one flat list: "101" then "010" puts the middle stone of the
    // second row at index 1 * 3 + 1 = 4.
    EXPECT_EQ(layout.rounds[0].enabled, (std::vector<bool> { true, false, true, false, true, false }));
    EXPECT_EQ(layout.rounds[0].length, 3) << "the enabled count without CodeLength";
    // Zero marks a round without its own PressButtonTime; the section's 300 stays in the layout
    // and is not copied into the round.
    EXPECT_EQ(layout.rounds[0].pressTime, 0);
    // A row without "buttons" counts as a row of nothing.
    EXPECT_EQ(layout.rounds[1].enabledCount, 3);
    // A length may exceed the enabled stones, here 7 over 3, since a sequence can repeat stones.
    EXPECT_EQ(layout.rounds[1].length, 7);
    EXPECT_EQ(layout.rounds[1].pressTime, 200);
}

TEST(StoneSequence, BadSectionsAreRefusedWithTheirWarnings)
{
    struct Case {
        const char* xml;
        bool ok;
        const char* warning;
    };
    // A warning does not always mean refusal: the last two cases are accepted with one.
    const Case cases[] = {
        { "<mg columns='2'/>", false, "MGame: MGSimon Can't find \"rows\" section!" },
        { "<mg rows='2'/>", false, "MGame: MGSimon Can't find \"columns\" section!" },
        { "<mg rows='1' columns='2'><round><row buttons='111'/></round></mg>", false,
            "Game: MGSimon error: Parse row elements!" },
        { "<mg rows='2' columns='2'><round><row buttons='11'/></round></mg>", false, "Game: MGSimon error: Parse rows!" },
        { "<mg rows='21' columns='2'/>", false, "Game: MGSimon: a grid of 21 x 2 stones is not 1 to 20 rows and columns" },
        { "<mg rows='0' columns='2'/>", false, "Game: MGSimon: a grid of 0 x 2 stones is not 1 to 20 rows and columns" },
        { "<mg rows='1' columns='11'><round><row buttons='10000000001'/></round></mg>", true,
            "Game: MGSimon: in a grid of 1 x 11 stones places past the tenth row or column can share a name" },
        { "<mg rows='1' columns='1'><round CodeLength='5000000'><row buttons='1'/></round></mg>", true,
            "Game: MGSimon: a round's CodeLength of 5000000 is more than 1000; 1000 is used" },
    };
    for (const Case& c : cases) {
        stones::Layout layout;
        std::vector<std::string> warnings;
        EXPECT_EQ(Read(c.xml, layout, warnings), c.ok) << c.xml;
        // Comparing the whole list demands exactly one warning with this exact text, so an
        // additional message fails too.
        EXPECT_EQ(warnings, std::vector<std::string> { c.warning }) << c.xml;
    }
}

TEST(StoneSequence, ReleasePoints)
{
    EXPECT_EQ(stones::ReleasePoint(100, 0), 100);
    EXPECT_EQ(stones::ReleasePoint(100, 30), 70);
    // Half of 333 is 166.5; the expected 167 is what remains after taking off a whole 166.
    EXPECT_EQ(stones::ReleasePoint(333, 50), 167);
    EXPECT_EQ(stones::ReleasePoint(0, 50), 0);
}

TEST(StoneSequence, EveryStoneComesAsOftenAsTheLengthAllows)
{
    // One seeded generator runs through all the cases, so the twenty draws of a case continue one
    // repeatable stream.
    Random random(7);
    // The pairs are stone count and length. With 4 and 10 each stone comes 2 or 3 times; with 5
    // and 2 the length is shorter than the count, so no stone may come twice.
    const int cases[][2] = { { 4, 4 }, { 4, 10 }, { 3, 7 }, { 5, 2 }, { 1, 3 }, { 6, 13 } };
    for (const auto& c : cases) {
        const int count = c[0], length = c[1];
        for (int draw = 0; draw < 20; ++draw) {
            const std::vector<int> sequence = stones::DrawSequence(count, length, random);
            ASSERT_EQ(int(sequence.size()), length);
            for (int stone = 0; stone < count; ++stone) {
                const int times = int(std::count(sequence.begin(), sequence.end(), stone));
                // When the count divides the length, the upper bound cannot be reached: 4 stones
                // over length 4 need at least one each, which already uses up the length.
                EXPECT_TRUE(times == length / count || times == length / count + 1)
                    << count << " stones, length " << length << ": stone " << stone << " " << times << " times";
            }
        }
    }
    // No stones to draw from gives an empty sequence, even though five were asked for.
    EXPECT_TRUE(stones::DrawSequence(0, 5, random).empty());
    EXPECT_TRUE(stones::DrawSequence(3, 0, random).empty());
}

} // namespace
