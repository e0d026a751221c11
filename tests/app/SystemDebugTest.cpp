#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

struct LogFixture : ::testing::Test {
    test::TempDir dir;
    test::ScopedClock time;
    std::string path() const { return dir.str() + "/sysdebug.log"; }

    void SetUp() override
    {
        // Saturday 12 December 2026, 09:05:05.
        time.clock.now = LocalTime { 2026, 12, 12, 6, 9, 5, 5 };
    }
    void TearDown() override { test::RenewLog(); }
    bool Open(unsigned level)
    {
        return SystemDebug::Instance()->Open(level, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
    }
};

TEST_F(LogFixture, BannerAndLinePrefixes)
{
    ASSERT_TRUE(Open(0));
    time.clock.now.second = 7;
    LogLine("first");
    LogLine("second \xC3\xA9t\xC3\xA9"); // UTF-8 passes byte for byte
    time.clock.now = LocalTime { 2026, 12, 12, 6, 10, 0, 0 };
    LogLine("later");

    std::string expected = "\n"
                           "\xC2\xAE-------------------\xC2\xAE\n"
                           "|    TINDER VALE    |\n"
                           "\xC2\xAE-------------------\xC2\xAE\n"
                           "\n"
                           "[log started]: (Saturday, 12 December 2026)\n"
                           "\n"
                           "[09:05:07:000 ^ 2000] first\n"
                           "[09:05:07:000 ^ 0000] second \xC3\xA9t\xC3\xA9\n"
                           "[10:00:00:000 ^ 3293000] later\n";
    EXPECT_EQ(test::ReadFile(path()), expected);
}

TEST_F(LogFixture, NegativeDifferenceAcrossMidnight)
{
    time.clock.now = LocalTime { 2026, 12, 12, 6, 23, 59, 59 };
    ASSERT_TRUE(Open(0));
    time.clock.now = LocalTime { 2026, 12, 13, 0, 0, 0, 1 };
    LogLine("tomorrow");
    auto lines = test::ReadLines(path());
    EXPECT_EQ(lines.back(), "[00:00:01:000 ^ -86398000] tomorrow");
}

TEST_F(LogFixture, WarningsFollowTheLevel)
{
    struct Case {
        unsigned level;
        bool warningWritten;
    } cases[] = { { 0, true }, { 1, true }, { 2, false }, { 3, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_TRUE(Open(c.level));
        LogWarning("careful");
        LogLine("plain");
        std::string text = test::ReadFile(path());
        EXPECT_EQ(text.find("] !Warning: careful\n") != std::string::npos, c.warningWritten);
        EXPECT_NE(text.find("] plain\n"), std::string::npos);
    }
}

TEST_F(LogFixture, HighLevelStartsAFreshFile)
{
    // An old, longer log must not leave its tail behind.
    dir.Write("sysdebug.log", std::string(5000, 'x'));
    ASSERT_TRUE(Open(3));
    LogLine("new");
    std::string text = test::ReadFile(path());
    EXPECT_EQ(text.find('x'), std::string::npos);
    EXPECT_NE(text.find("] new\n"), std::string::npos);
}

TEST_F(LogFixture, OpenReportsFailureAndLinesBeforeOpenAreDropped)
{
    LogLine("nobody hears this");
    EXPECT_FALSE(SystemDebug::Instance()->Open(0, L"sysdebug.log", L"/nonexistent/folder/"));
    LogLine("nor this");
    EXPECT_FALSE(SystemDebug::Instance()->IsOpen());
}

TEST_F(LogFixture, WarningsReachStderrWhenTheLogCannotBeWritten)
{
    struct Case {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        { "not opened yet", [] {} },
        { "folder missing", [] { SystemDebug::Instance()->Open(0, L"sysdebug.log", L"/nonexistent/folder/"); } },
        { "disk full", [] { SystemDebug::Instance()->Open(0, L"full", L"/dev/"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RenewLog();
        c.open();
        testing::internal::CaptureStderr();
        LogLine("a plain line stays in the log only");
        LogWarning("players file not written");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "!Warning: players file not written\n");
    }
    // With a working log the warning goes there and not to stderr.
    test::RenewLog();
    ASSERT_TRUE(Open(0));
    testing::internal::CaptureStderr();
    LogWarning("in the log");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(test::ReadLines(path()).back(), "[09:05:05:000 ^ 0000] !Warning: in the log");
}

TEST_F(LogFixture, BeginLineBuildsOneLine)
{
    ASSERT_TRUE(Open(0));
    SystemDebug::Instance()->BeginLine() << "value = " << 42 << ", name = " << "x";
    EXPECT_EQ(test::ReadLines(path()).back(), "[09:05:05:000 ^ 0000] value = 42, name = x");
}

TEST_F(LogFixture, RepeatedWarningsAreCountedOnceASecond)
{
    ASSERT_TRUE(Open(0));
    for (const char* text : { "A", "A", "B", "A", "B", "A" })
        LogWarning(text);
    LogLine("same second");
    time.clock.Advance(SystemDebug::kFoldMs);
    LogLine("a second later");
    // The flood is over: a second of quiet, and A is news again.
    time.clock.Advance(SystemDebug::kFoldMs);
    LogLine("quiet");
    LogWarning("A");
    LogWarning("A");
    test::RenewLog();
    std::vector<std::string> texts = test::LogTexts(path());
    EXPECT_EQ(texts, (std::vector<std::string> { "!Warning: A", "!Warning: B", "same second",
                         "!Warning: A ... repeated 3 times", "!Warning: B ... repeated 1 times", "a second later",
                         "quiet", "!Warning: A", "!Warning: A ... repeated 1 times" }));
}

// One place in the code that warns with a new name each time is one kind:
// its first lines are written, then it is held to a line a second, the
// rest counted; other kinds and plain repeats go on as before.
TEST_F(LogFixture, AKindOfWarningWithFreshNamesIsHeldToItsAllowance)
{
    ASSERT_TRUE(Open(0));
    auto unknown = [](int i) { LogWarning("Unknown index: n" + std::to_string(i)); };
    const int flood = SystemDebug::kKindBurst + 500;
    for (int i = 0; i < flood; ++i)
        unknown(i);
    LogWarning("another kind");
    LogWarning("another kind");
    time.clock.Advance(SystemDebug::kFoldMs);
    LogLine("a second later");
    // A second earned one line more.
    unknown(flood);
    unknown(flood + 1);
    test::RenewLog();
    const std::vector<std::string> texts = test::LogTexts(path());
    const auto burst = static_cast<size_t>(SystemDebug::kKindBurst);
    ASSERT_EQ(texts.size(), burst + 6) << texts.back();
    EXPECT_EQ(texts[0], "!Warning: Unknown index: n0");
    EXPECT_EQ(texts[burst - 1], "!Warning: Unknown index: n" + std::to_string(burst - 1));
    EXPECT_EQ(std::vector<std::string>(texts.begin() + long(burst), texts.end()),
        (std::vector<std::string> { "!Warning: another kind",
            "!Warning: Unknown index: n" + std::to_string(burst) + " ... and 499 more like it",
            "!Warning: another kind ... repeated 1 times", "a second later",
            "!Warning: Unknown index: n" + std::to_string(flood), "!Warning: Unknown index: n" + std::to_string(flood + 1) }));
}

TEST_F(LogFixture, LinesAreEscapedAndCut)
{
    struct Case {
        std::string text;
        size_t limit;
        std::string written;
    } cases[] = {
        { "a\nb\r", 100, "a\\nb\\r" },
        { "tab\tstays", 100, "tab\tstays" },
        { "\x1b[2J\x7f", 100, "\\x1b[2J\\x7f" },
        { std::string(10, 'x'), 4, "xxxx ... (6 bytes cut)" },
        // A character is never cut in two; an escape counts its own length.
        { "\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9 ... (4 bytes cut)" },
        { "ab\n", 3, "ab ... (1 bytes cut)" },
        // Bytes that are no UTF-8 reach the log as escapes, each on its own:
        // a stray continuation, a lead cut short, an overlong form, a
        // surrogate, a byte that never begins a character.
        { "a\x80" "b", 100, "a\\x80b" },
        { "\xC3(", 100, "\\xc3(" },
        { "\xC0\xAF", 100, "\\xc0\\xaf" },
        { "\xED\xA0\x80", 100, "\\xed\\xa0\\x80" },
        { "\xFF\xFE", 100, "\\xff\\xfe" },
        { "\xE2\x82", 100, "\\xe2\\x82" },
        // Marks that would turn the rest of the line around for a reader.
        { "file\xE2\x80\xAEgpj.exe", 100, "file\\u{202e}gpj.exe" },
        { "\xE2\x81\xA6x\xE2\x81\xA9\xE2\x80\x8F", 100, "\\u{2066}x\\u{2069}\\u{200f}" },
        // Valid text of every length stays as it is.
        { "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 100, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeLogText(c.text, c.limit), c.written) << c.text;

    ASSERT_TRUE(Open(0));
    LogWarning("two\n[09:05:05:000 ^ 0000] lines");
    EXPECT_EQ(test::ReadLines(path()).back(), "[09:05:05:000 ^ 0000] !Warning: two\\n[09:05:05:000 ^ 0000] lines");
}

TEST_F(LogFixture, ARunWritesAtMostTheSizeLimit)
{
    ASSERT_TRUE(Open(0));
    SystemDebug::Instance()->SetSizeLimit(2000);
    for (int i = 0; i < 100; ++i)
        LogLine("line " + std::to_string(i) + std::string(40, '.'));
    const std::string text = test::ReadFile(path());
    EXPECT_LE(text.size(), 2000u + 150u);
    EXPECT_EQ(test::ReadLines(path()).back(),
        "[09:05:05:000 ^ 0000] !Warning: The log reached its size limit of 2000 bytes: nothing more is written in "
        "this run but the program's end");
    // Opening again starts a new run.
    ASSERT_TRUE(Open(0));
    LogLine("fresh");
    EXPECT_EQ(test::ReadLines(path()).back(), "[09:05:05:000 ^ 0000] fresh");
}

// A log filled by noise still takes the program's end: the lines after
// EnterShutdown go into the room kept past the limit, after the count of
// what was left out; that room has its own bound.
TEST_F(LogFixture, AFullLogKeepsRoomForTheProgramsEnd)
{
    ASSERT_TRUE(Open(0));
    SystemDebug::Instance()->SetSizeLimit(2000);
    for (int i = 0; i < 100; ++i)
        LogLine("noise " + std::to_string(i) + std::string(40, '.'));
    SystemDebug::Instance()->EnterShutdown();
    LogLine("Finalizing: Close application.");
    std::vector<std::string> texts = test::LogTexts(path());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 3],
        "!Warning: The log reached its size limit of 2000 bytes: nothing more is written in this run but the program's end");
    EXPECT_TRUE(texts[texts.size() - 2].starts_with("!Warning: The log left out "))
        << texts[texts.size() - 2];
    EXPECT_EQ(texts.back(), "Finalizing: Close application.");

    const std::string line(1000, 'x');
    for (size_t i = 0; i < 2 * SystemDebug::kEndReserve / line.size(); ++i)
        LogLine(line);
    EXPECT_LE(test::ReadFile(path()).size(), 2000 + SystemDebug::kEndReserve + 200);
}

TEST_F(LogFixture, ConcurrentWritersNeverInterleaveLines)
{
    ASSERT_TRUE(Open(0));
    auto writer = [](char c) {
        for (int i = 0; i < 300; ++i) {
            if (i % 2)
                LogLine(std::string(80, c));
            else
                SystemDebug::Instance()->BeginLine() << std::string(40, c) << std::string(40, c);
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    int count = 0;
    for (const std::string& line : test::ReadLines(path())) {
        if (line.size() < 80 || line[0] != '[')
            continue;
        std::string body = line.substr(line.find("] ") + 2);
        EXPECT_TRUE(body == std::string(80, 'a') || body == std::string(80, 'b')) << line;
        ++count;
    }
    EXPECT_EQ(count, 600);
}

TEST(SystemDebugDeathTest, DieExitsWithFailureStatusAndTellsStderr)
{
    EXPECT_EXIT(SystemDebug::Instance()->Die("Resources directory wrong!"), ::testing::ExitedWithCode(1),
        "!Die: Resources directory wrong!");
}

TEST(SystemDebugDeathTest, DieTellsTheDetailOnTheNextLine)
{
    // Headless (the tests' offscreen driver): no message box holds it up.
    EXPECT_EXIT(SystemDebug::Instance()->Die("Not found LevelList!!!", "XML parse error: /g/LevelList.xml line 2: X"),
        ::testing::ExitedWithCode(1), "!Die: Not found LevelList!!!\nXML parse error: /g/LevelList.xml line 2: X");
}

TEST_F(LogFixture, DieWritesItsLine)
{
    // The forked child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            Open(0);
            SystemDebug::Instance()->Die("Engine init failed!");
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(test::ReadLines(path()).back(), "[09:05:05:000 ^ 0000] !Die: Engine init failed!");
}

} // namespace
