#include "app/VarDB.h"

#include <gtest/gtest.h>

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
