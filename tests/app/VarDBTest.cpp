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
    EXPECT_EQ(vars->GetInt("hintidletime", 10000), 10000);

    // Integer and text values are independent.
    vars->SetString("Name", "abc");
    EXPECT_EQ(vars->GetInt("Name", 3), 3);
    vars->SetInt("Name", 0);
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
    vars->SetSource("Count", "cfg/a.xml");
    EXPECT_EQ(vars->GetIntInRange("Count", 1, 0, 64), 64);
    vars->SetInt("Count", -7);
    EXPECT_EQ(vars->GetIntInRange("Count", 1, 0, 64), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Setting Count = 100000 in cfg/a.xml is outside 0..64; 64 is used"), std::string::npos) << err;
    EXPECT_NE(err.find("Setting Count = -7 is outside 0..64; 0 is used"), std::string::npos) << err;
    EXPECT_EQ(err.find("Count = 5"), std::string::npos) << err;
}

TEST_F(VarDBTest, CopyTakesOnlyWhatTheSourceHas)
{
    vars->SetInt("Src", 4);
    vars->SetString("Dst", "keep");
    vars->SetInt("Dst", 1);
    vars->Copy("Dst", "Src");
    EXPECT_EQ(vars->GetInt("Dst", -1), 4);
    EXPECT_EQ(vars->GetString("Dst", ""), "keep");

    vars->SetString("TextOnly", "t");
    vars->Copy("Dst", "TextOnly");
    EXPECT_EQ(vars->GetInt("Dst", -1), 4);
    EXPECT_EQ(vars->GetString("Dst", ""), "t");

    vars->Copy("New", "Missing");
    EXPECT_FALSE(vars->HasInt("New"));
    EXPECT_FALSE(vars->HasString("New"));
}

} // namespace
