/*
 * Checks how subtitle text becomes a table of timed cues and how that table answers what to show
 * at a given time. Text is split into lines, a timing line opens a cue, and the lines after it are
 * collected as wide strings until a blank line. The table is keyed by cue number starting at 1,
 * and the two query functions search it by time. Timing lines read as milliseconds, while the
 * table and the queries use microseconds, so 1500 from a line becomes 1500000 in a cue.
 */
#include "engine/video/Subtitles.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const char* const kTwoCues = "1\n"
                             "00:00:01,500 --> 00:00:04,000\n"
                             "Hello\n"
                             "second line\n"
                             "\n"
                             "2\n"
                             "00:00:05,000 --> 00:00:06,250\n"
                             "Bye\n";

// Kept in one place so that the same cues can be parsed with different line ends and compared with
// the same expected values.
std::string WithLineEnds(std::string text, const std::string& end)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += end;
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

TEST(SubtitleTimingLine, FormsThatReadAndFormsThatDoNot)
{
    // The last number is a count of milliseconds, not a decimal fraction: in 1:2:3.4 the 4 adds 4
    // ms, giving 3600000 + 120000 + 3000 + 4 = 3723004. The times of a refused line are not
    // checked.
    struct Case {
        const char* line;
        bool ok;
        int64_t start;
        int64_t end;
    } cases[] = {
        { "00:00:01,500 --> 00:00:04,000", true, 1500, 4000 },
        { "1:2:3.4 --> 1:2:5.0", true, 3723004, 3725000 },      // any separators, any widths
        { "00:00:01,500-->00:00:04,000", true, 1500, 4000 },    // the spaces are optional
        { "  00:00:01,500   -->   00:00:02,000 x", true, 1500, 2000 }, // text after the end is ignored
        { "0 0 1 5 --> 0 0 2 0", true, 1005, 2000 },            // a space is a separator too
        { "00:00:01,500 --> 00:00:04", false, 0, 0 },           // thirteen fields
        { "00:00:01,500 -> 00:00:04,000", false, 0, 0 },
        { "00:00:01 --> 00:00:04,000", false, 0, 0 },
        { "12", false, 0, 0 },
        { "", false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int64_t start = -1, end = -1;
        EXPECT_EQ(ParseSubtitleTimingLine(c.line, start, end), c.ok);
        if (c.ok) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(end, c.end);
        }
    }
}

TEST(SubtitleParse, LineEndsReadAlike)
{
    for (const char* end : { "\n", "\r\n", "\r" }) {
        // PrintToString escapes the control characters, so a failure message shows which line end
        // was in use.
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        SubtitleTable table;
        ASSERT_TRUE(ParseSubtitles(WithLineEnds(kTwoCues, end), table));
        // The size is asserted before indexing, because indexing a missing number would add an
        // empty cue and hide the loss.
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[1].number, 1);
        EXPECT_EQ(table[1].start, 1500000);
        EXPECT_EQ(table[1].end, 4000000);
        EXPECT_EQ(table[1].lines, (std::vector<std::wstring> { L"Hello", L"second line" }));
        EXPECT_EQ(table[2].start, 5000000);
        EXPECT_EQ(table[2].end, 6250000);
        EXPECT_EQ(table[2].lines, (std::vector<std::wstring> { L"Bye" }));
    }
}

TEST(SubtitleParse, CueLayoutRules)
{
    // Numbers follow the order of the timing lines, not what the file says;
    // a timing line right after another is a text line; a blank line of
    // spaces ends a cue; a cue may have no text.
    SubtitleTable table;
    // The 7, the stray text and the 3 stand outside a cue and are dropped. The first cue starts
    // later than the others, which shows that cues are not sorted by time. The last line has no
    // line end and still counts.
    ASSERT_TRUE(ParseSubtitles("7\n"
                               "0:0:9,0 --> 0:0:10,0\n"
                               "0:0:1,0 --> 0:0:2,0\n"
                               "   \n"
                               "stray text\n"
                               "0:0:3,0 --> 0:0:4,0\n"
                               "\n"
                               "3\n"
                               "0:0:5,0 --> 0:0:6,0\n"
                               "last",
        table));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].start, 9000000);
    EXPECT_EQ(table[1].lines, (std::vector<std::wstring> { L"0:0:1,0 --> 0:0:2,0" }));
    EXPECT_EQ(table[2].start, 3000000);
    EXPECT_TRUE(table[2].lines.empty());
    EXPECT_EQ(table[3].start, 5000000);
    EXPECT_EQ(table[3].lines, (std::vector<std::wstring> { L"last" }));
}

TEST(SubtitleParse, Utf8TextBecomesWide)
{
    SubtitleTable table;
    // The literal is split before the e because a hex escape takes in as many hex digits as
    // follow, and e is one. The text covers UTF-8 sequences of two, three and four bytes.
    ASSERT_TRUE(ParseSubtitles("0:0:0,0 --> 0:0:1,0\nGr\xC3\xBC\xC3\x9F""e \xE2\x82\xAC \xF0\x9F\x8E\xAC\n", table));
    EXPECT_EQ(table[1].lines.at(0), L"Gr\u00fc\u00dfe \u20ac \U0001F3AC");
}

TEST(SubtitleParse, LongLineEndsTheReading)
{
    // A line of exactly the limit is already too long; one character less is the longest that is
    // kept.
    std::string longLine(kSubtitleLineLimit, 'x');
    std::string shorter(kSubtitleLineLimit - 1, 'y');
    SubtitleTable table;
    // The third cue is not reached, yet the call succeeds because cues were found before the long
    // line.
    ASSERT_TRUE(ParseSubtitles("0:0:1,0 --> 0:0:2,0\n" + shorter + "\n\n0:0:3,0 --> 0:0:4,0\n" + longLine
            + "\n\n0:0:5,0 --> 0:0:6,0\nnever\n",
        table));
    ASSERT_EQ(table.size(), 2u); // the cue of the long line keeps what came before it
    EXPECT_EQ(table[1].lines.at(0), std::wstring(shorter.begin(), shorter.end()));
    EXPECT_TRUE(table[2].lines.empty());
    // Here the long line comes before the timing line, so no cue is found and the call fails.
    EXPECT_FALSE(ParseSubtitles(longLine + "\n0:0:1,0 --> 0:0:2,0\n", table));
}

TEST(SubtitleParse, NothingUsable)
{
    SubtitleTable table;
    // A leftover cue shows that a failed parse empties the table instead of keeping old content.
    table[1] = SubtitleCue();
    for (const char* text : { "", "\n\n", "1\nno timing here\n", "00:00:01,500 --> 00:00:04\nx\n" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseSubtitles(text, table));
        EXPECT_TRUE(table.empty());
    }
}

TEST(SubtitleLoad, ReadsThroughTheFileLayer)
{
    test::TempDir dir;
    SubtitleTable table;
    EXPECT_TRUE(LoadSubtitles(dir.Write("a.srt", kTwoCues), table));
    EXPECT_EQ(table.size(), 2u);
    // The table still holds two cues from the load before, so this also checks that a failed load
    // clears it.
    EXPECT_FALSE(LoadSubtitles(dir.Write("empty.srt", ""), table));
    EXPECT_TRUE(table.empty());
    EXPECT_FALSE(LoadSubtitles(dir.str() + "/missing.srt", table));
}

TEST(SubtitleQueries, TextAndNextChangeAtBoundaries)
{
    SubtitleTable table;
    ASSERT_TRUE(ParseSubtitles(kTwoCues, table));
    struct Case {
        // Both ends of a cue are inclusive, so the next change can equal the time asked for: at
        // 4000000 it is 4000000, and one microsecond later it is the next start. -1 means no
        // change to report.
        int64_t timeUs;
        const wchar_t* text;
        int64_t next;
    } cases[] = {
        { 0, L"", -1 },                          // before the first cue nothing is due (the video waits for its start)
        { 1499999, L"", -1 },
        { 1500000, L"Hello\nsecond line", 4000000 }, // start is inside
        { 4000000, L"Hello\nsecond line", 4000000 }, // and so is the end
        { 4000001, L"", 5000000 },               // between cues: the next start
        { 5000000, L"Bye", 6250000 },
        { 6250000, L"Bye", 6250000 },
        { 6250001, L"", -1 },                    // after the last cue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeUs);
        EXPECT_EQ(GetSubtitleText(table, c.timeUs), c.text);
        EXPECT_EQ(GetNextSubtitleChange(table, c.timeUs), c.next);
    }
}

TEST(SubtitleQueries, OverlappingCues)
{
    SubtitleTable table;
    // The second cue lies wholly inside the first, so both are due at 2.5 s and only the first at
    // 4 s.
    ASSERT_TRUE(ParseSubtitles("0:0:1,0 --> 0:0:5,0\nfirst\n\n0:0:2,0 --> 0:0:3,0\nsecond\n", table));
    EXPECT_EQ(GetSubtitleText(table, 2500000), L"second"); // the later cue wins
    EXPECT_EQ(GetNextSubtitleChange(table, 2500000), 5000000); // the earlier one's end
    EXPECT_EQ(GetSubtitleText(table, 4000000), L"first");
}
