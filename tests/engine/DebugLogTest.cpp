/*
 * Checks the text of the engine's debug log byte for byte, under a clock that the tests set. A
 * test opens the log at a level, adds entries between BEGIN and END, and reads the file back.
 * Entries are held until the outermost block closes; then the whole block is written or dropped,
 * depending on the level and the worst entry in it. Nothing is therefore expected in the file
 * while a block is open.
 */
#include "app/Platform.h"
#include "engine/DebugLog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct DebugLogTest : ::testing::Test {
    test::TempDir dir;
    test::ScopedClock time;
    Owned<DebugLog> made;
    DebugLog* log = &made.Make();

    // Year, month, day, weekday, hour, minute, second: weekday 2 comes out as Tuesday, and the
    // time as 14:03:09 in the expected lines.
    void SetUp() override { time.clock.now = LocalTime { 2026, 12, 8, 2, 14, 3, 9 }; }
    void TearDown() override { made.Reset(); }
    void Open(int level) { log->Open(Platform::WideFromUtf8(dir.str() + "/"), level); }
    std::string File() { return test::ReadFile(dir.str() + "/debug.log"); }
    std::string Body()
    {
        std::string text = File();
        // The end of the date line and the blank line after it close the banner; what follows is
        // entries alone.
        std::string marker = "del 2026)\n\n";
        return text.substr(text.find(marker) + marker.size());
    }
};

TEST_F(DebugLogTest, BannerAndDateLine)
{
    Open(0);
    auto lines = test::ReadLines(dir.str() + "/debug.log");
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "                         ''~``                         ");
    // The escaped bytes are one character in UTF-8, so this line is longer in bytes than on
    // screen.
    EXPECT_EQ(lines[5], "|                \xC2\xAE-------------------\xC2\xAE                |");
    EXPECT_EQ(lines[7], "|                |TinderVale  edition|                |");
    EXPECT_EQ(lines[11], "+---------------------\\ (----(   )--------------------+");
    EXPECT_EQ(lines[12], "                       \\_)    ) /                      ");
    EXPECT_EQ(lines[13], "                             (_/                       ");
    EXPECT_EQ(lines[14], "");
    EXPECT_EQ(lines[15], "");
    EXPECT_EQ(lines[16], "[Debug.log]: (Tuesday, 8 de December del 2026)");
    EXPECT_EQ(lines[17], "");
}

TEST_F(DebugLogTest, LevelZeroWritesWholeBlocks)
{
    Open(0);
    log->Entry("SurfaceManager", DebugLog::BEGIN);
    log->Entry("SurfaceManager OK", DebugLog::OK);
    log->Entry("Loading", DebugLog::INFO);
    // The flag tells whether the line ends: Text leaves it open and Number closes it, so three
    // calls give the one line "Loading a.png 3".
    log->Text("a.png", false);
    log->Number(3, true);
    // Moves the elapsed time by 1500 ms, shown as 1.5, while the time of day stays at 14:03:09.
    time.clock.Advance(1500);
    log->Entry("SurfaceManager", DebugLog::END);
    std::string expected = "[14:03:09] [ BEGIN ] -- SurfaceManager --\n"
                           "                     {\n"
                           "           [  OK   ]    SurfaceManager OK\n"
                           "           [ INFO  ]    Loading a.png 3\n"
                           "                     }\n"
                           "[14:03:09] [  END  ] SurfaceManager [Elapsed time = 1.5 seg]\n"
        + std::string(69, '-') + "\n";
    EXPECT_EQ(Body(), expected);
}

TEST_F(DebugLogTest, LevelsDecideWhichBlocksReachTheFile)
{
    // Level 1 needs at least a warning, level 2 an error, and at level 3 even an error does not
    // bring the block into the file.
    struct Case {
        int level;
        int extraKind; // entry added inside the inner block, 0 for none
        bool written;
    } cases[] = {
        { 1, 0, false },
        { 1, DebugLog::WARNING, true },
        { 2, DebugLog::WARNING, false },
        { 2, DebugLog::ERROR, true },
        { 3, DebugLog::ERROR, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Opening again starts the file afresh; otherwise the third case would find the block
        // written by the second.
        Open(c.level);
        log->Entry("Outer", DebugLog::BEGIN);
        log->Entry("step", DebugLog::OK);
        log->Entry("Inner", DebugLog::BEGIN);
        if (c.extraKind)
            log->Entry("trouble", c.extraKind);
        // After an ERROR the inner block is already closed, so this END closes the outer one and
        // the next finds nothing to close. ENDs are matched by count, not by name.
        log->Entry("Inner", DebugLog::END);
        log->Entry("Outer", DebugLog::END);
        std::string body = Body();
        EXPECT_EQ(!body.empty(), c.written) << body;
        if (c.written)
            EXPECT_NE(body.find("[  OK   ]    step"), std::string::npos) << "the whole block is kept";
    }
}

TEST_F(DebugLogTest, ErrorClosesItsBlock)
{
    Open(0);
    log->Entry("Outer", DebugLog::BEGIN);
    log->Entry("Inner", DebugLog::BEGIN);
    log->Entry("broken", DebugLog::ERROR);
    // One END is enough for two BEGINs, because the error has closed the inner block.
    log->Entry("Outer", DebugLog::END);
    std::string body = Body();
    EXPECT_NE(body.find("           [ ERROR ]       broken\n"
                        "                        }\n"
                        "[14:03:09] [  END  ]    Error occurred [Elaped time = 0 seg]\n"),
        std::string::npos)
        << body;
    EXPECT_NE(body.find("[  END  ] Outer [Elapsed time = 0 seg]"), std::string::npos);
}

TEST_F(DebugLogTest, NestingStopsAtFifteen)
{
    Open(0);
    // Levels indent by three columns up to 15, which makes five levels; the sixth BEGIN adds none.
    for (int i = 0; i < 6; ++i)
        log->Entry("B" + std::to_string(i), DebugLog::BEGIN);
    log->Entry("deep", DebugLog::OK);
    // The sixth block shares the fifth level, so five ENDs close them all.
    for (int i = 5; i >= 2; --i)
        log->Entry("B" + std::to_string(i), DebugLog::END);
    EXPECT_EQ(Body(), "") << "the outermost block is still open";
    log->Entry("B1", DebugLog::END);
    std::string body = Body();
    EXPECT_NE(body.find("               -- B5 --"), std::string::npos);
    EXPECT_NE(body.find("           [  OK   ]                deep\n"), std::string::npos);
    // The closing line is 36 characters and the dashes with their newline 70, so this position
    // means that nothing follows them.
    EXPECT_EQ(body.rfind("[  END  ] B1 [Elapsed time = 0 seg]\n" + std::string(69, '-') + "\n"),
        body.size() - 36 - 70);
    log->Entry("B0", DebugLog::END); // no block left: nothing
    EXPECT_EQ(Body(), body);
}

TEST_F(DebugLogTest, NothingBeforeOpenOrAfterClose)
{
    log->Entry("early", DebugLog::BEGIN);
    Open(0);
    log->Entry("open", DebugLog::BEGIN);
    // Closing drops the unfinished block, and the END after it has no effect.
    log->Close();
    log->Entry("open", DebugLog::END);
    EXPECT_EQ(Body(), "");
    EXPECT_FALSE(log->IsOpen());
}

TEST_F(DebugLogTest, HighLevelStillCreatesTheFile)
{
    Open(3);
    EXPECT_NE(File().find("[Debug.log]:"), std::string::npos);
}

} // namespace
