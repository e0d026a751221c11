// Trace objects of the debug overlay: counters are looked up by name for
// every line (a counter deleted and made again is found again, one that
// went away is reported missing), variables read both of their parts.
#include "app/DebugObjects.h"

#include "app/VarDB.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(DebugObjects, ACounterIsLookedUpByNameForEveryLine)
{
    std::map<std::string, CounterValues> counters;
    CounterDebugObject::SetLookup([&](const std::string& name, CounterValues& values) {
        auto found = counters.find(name);
        if (found == counters.end())
            return false;
        values = found->second;
        return true;
    });
    CounterDebugObject apples("apples");
    CounterDebugObject pears("pears");
    EXPECT_EQ(apples.GetText(), "Counterapples not found!");
    counters["apples"] = CounterValues { 1, 0, 5, -2, -3, 3 };
    EXPECT_EQ(apples.GetText(), "Counterapples not found!") << "the line that finds it";
    EXPECT_EQ(apples.GetText(), "Counter apples: val: 1 [0;5] ; val1:-2 [-3;3]");
    // Deleted and made again with other values: the line follows.
    counters.erase("apples");
    counters["apples"] = CounterValues { 4, 0, 5, 0, 0, 0 };
    EXPECT_EQ(apples.GetText(), "Counter apples: val: 4 [0;5] ; val1:0 [0;0]");
    counters.erase("apples");
    EXPECT_EQ(apples.GetText(), "Counterapples not found!");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pears.GetText(), "Counterpears not found!");
    CounterDebugObject::SetLookup(nullptr);
    EXPECT_EQ(pears.GetText(), "Counterpears not found!");
}

TEST(DebugObjects, AVariableShowsItsNumberAndItsText)
{
    VarDB* vars = VarDB::Instance();
    vars->Clear();
    VarDebugObject speed("Speed");
    EXPECT_EQ(speed.GetText(), "Var Speed: val: 0 ; text: ");
    vars->SetInt("Speed", -7);
    vars->SetString("Speed", "fast");
    EXPECT_EQ(speed.GetText(), "Var Speed: val: -7 ; text: fast");
    vars->Clear();
}

} // namespace
