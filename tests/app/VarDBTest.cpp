/*
 * Checks a store of named settings: defaults for missing values, range limits with their warnings,
 * and copying. The store is one instance shared by the tests, so the fixture clears it before each
 * of them. The range tests capture stderr around the reads and then search the captured text,
 * since the warnings go there.
 */
#include "app/VarDB.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct VarDBTest : ::testing::Test {
    VarDB* vars = VarDB::Instance();
    void SetUp() override { vars->Clear(); }
};

TEST_F(VarDBTest, DefaultsAndCase)
{
    EXPECT_EQ(vars->GetInt("X", 7), 7);
    EXPECT_FALSE(vars->HasInt("X")); // a miss inserts nothing
    EXPECT_EQ(vars->GetString("X", "d"), "d");

    vars->SetInt("HintIdleTime", 5);
    EXPECT_EQ(vars->GetInt("HintIdleTime", 10000), 5);
    // Names are case-sensitive: the other spelling misses and gets the default.
    EXPECT_EQ(vars->GetInt("hintidletime", 10000), 10000);

    // Integer and text values are independent.
    vars->SetString("Name", "abc");
    EXPECT_EQ(vars->GetInt("Name", 3), 3);
    vars->SetInt("Name", 0);
    // A stored 0 counts as a value; only a missing integer yields the default 3.
    EXPECT_EQ(vars->GetInt("Name", 3), 0);
    EXPECT_EQ(vars->GetString("Name", ""), "abc");
}

// A setting that sizes work is held in its range; the warning names the
// file that set it (none once the game changed it).
TEST_F(VarDBTest, ValuesOutsideTheirRangeAreHeldAndNamedWithTheirFile)
{
    testing::internal::CaptureStderr();
    vars->SetInt("Count", 5);
    vars->SetSource("Count", "cfg/a.xml");
    EXPECT_EQ(vars->GetIntInRange("Count", 1, 0, 64), 5);
    EXPECT_EQ(vars->GetIntInRange("Missing", 3, 0, 64), 3);
    vars->SetInt("Count", 100000);
    // SetSource has to follow SetInt, because setting a value drops the recorded file: the -7 set
    // below is reported without one.
    vars->SetSource("Count", "cfg/a.xml");
    EXPECT_EQ(vars->GetIntInRange("Count", 1, 0, 64), 64);
    vars->SetInt("Count", -7);
    EXPECT_EQ(vars->GetIntInRange("Count", 1, 0, 64), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Setting Count = 100000 in cfg/a.xml is outside 0..64; 64 is used"), std::string::npos) << err;
    EXPECT_NE(err.find("Setting Count = -7 is outside 0..64; 0 is used"), std::string::npos) << err;
    EXPECT_EQ(err.find("Count = 5"), std::string::npos) << err;
}

// A time or a speed never leaves the game waiting for ever nor divides by
// nothing: each correction is said once per setting and value.
TEST_F(VarDBTest, TimesAndSpeedsAreHeldToTheirRangeAndSaidOnce)
{
    struct Case {
        const char* name;
        bool speed;
        int set; // what the file gave
        int used;
        const char* warning; // null: none
    };
    // A duration is clamped to 0..60000, and 0 is valid. A speed of 0 or less takes the default
    // 255 instead, while a positive one is clamped: 3 becomes 25, not 255.
    const Case cases[] = {
        { "FadeTime", false, 250, 250, nullptr },
        { "NoTime", false, 0, 0, nullptr },
        { "Backwards", false, -5, 0, "Setting Backwards = -5 in cfg/t.xml is outside 0..60000; 0 is used" },
        { "ForEver", false, 2000000000, 60000, "Setting ForEver = 2000000000 in cfg/t.xml is outside 0..60000; 60000 is used" },
        { "Speed", true, 300, 300, nullptr },
        { "Stopped", true, 0, 255, "Setting Stopped = 0 in cfg/t.xml is not above 0; the default 255 is used" },
        { "Reverse", true, -1, 255, "Setting Reverse = -1 in cfg/t.xml is not above 0; the default 255 is used" },
        { "Crawl", true, 3, 25, "Setting Crawl = 3 in cfg/t.xml is outside 25..1000000; 25 is used" },
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        vars->SetInt(c.name, c.set);
        vars->SetSource(c.name, "cfg/t.xml");
        // Reading twice lets the search below catch a warning that is repeated.
        for (int read = 0; read < 2; ++read)
            EXPECT_EQ(c.speed ? vars->GetSpeed(c.name, 255, kSlowestLogoFade, kFastestFade)
                              : vars->GetDuration(c.name, 1000, kLongestSettingMs),
                c.used)
                << c.name;
    }
    EXPECT_EQ(vars->GetDuration("Missing", 1000, kLongestSettingMs), 1000);
    const std::string err = testing::internal::GetCapturedStderr();
    for (const Case& c : cases) {
        const std::string named = std::string("Setting ") + c.name + " = ";
        const size_t first = err.find(named);
        if (!c.warning) {
            EXPECT_EQ(first, std::string::npos) << c.name << "\n" << err;
            continue;
        }
        EXPECT_NE(err.find(c.warning), std::string::npos) << c.name << "\n" << err;
        // The search goes on from one past the first hit, so a second warning for the same setting
        // would be found.
        EXPECT_EQ(err.find(named, first + 1), std::string::npos) << "said twice: " << c.name << "\n" << err;
    }
}

TEST_F(VarDBTest, CopyTakesOnlyWhatTheSourceHas)
{
    vars->SetInt("Src", 4);
    vars->SetString("Dst", "keep");
    vars->SetInt("Dst", 1);
    vars->Copy("Dst", "Src");
    // Src holds only an integer: Dst takes the 4 and keeps its own text.
    EXPECT_EQ(vars->GetInt("Dst", -1), 4);
    EXPECT_EQ(vars->GetString("Dst", ""), "keep");

    vars->SetString("TextOnly", "t");
    // The reverse case: only the text is replaced, and the integer 4 stays.
    vars->Copy("Dst", "TextOnly");
    EXPECT_EQ(vars->GetInt("Dst", -1), 4);
    EXPECT_EQ(vars->GetString("Dst", ""), "t");

    // A source with neither value creates nothing under the new name.
    vars->Copy("New", "Missing");
    EXPECT_FALSE(vars->HasInt("New"));
    EXPECT_FALSE(vars->HasString("New"));
}

} // namespace
