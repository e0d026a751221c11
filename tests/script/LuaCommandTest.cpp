// Command objects: how a Lua call's arguments are classified and checked,
// table arguments, task calls and nested calls of the same command.
#include "app/ParseUtils.h"
#include "quest/QUTask.h"
#include "script/LuaCommand.h"
#include "script/LuaManager.h"
#include "tests/script/LuaTestSupport.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

using luatest::LuaFixture;
using luatest::TestCommand;

// The host is started in SetUp, so a test's commands are registered into a Lua state that already
// runs.
struct CommandTest : LuaFixture {
    void SetUp() override
    {
        LuaFixture::SetUp();
        Start();
    }
    // Hands the command over to the manager and returns a plain pointer through which a test reads
    // the recorded calls. Use a fresh name within a test: for a repeated id the host keeps the
    // first command, so the pointer returned here would not belong to the one that runs.
    TestCommand* Register(const std::string& name, std::vector<int> declaration)
    {
        auto command = std::make_unique<TestCommand>(name, std::move(declaration));
        // Taken before the move below, which leaves the unique_ptr empty.
        TestCommand* raw = command.get();
        LuaManager::Instance()->RegisterCommand(std::move(command));
        return raw;
    }
};

// Runs each call from Lua and checks both sides of the outcome: an accepted call runs exactly one
// command and logs no warning, a refused one logs its warning once and runs none.
TEST_F(CommandTest, LuaArgumentsAreClassifiedAndCheckedAgainstTheDeclaration)
{
    Register("say", { LuaCommand::kText, LuaCommand::kNumeric, LuaCommand::kBoolean });
    Register("none", {});
    Register("tbl", { LuaCommand::kTable });
    struct Case {
        std::string call;
        std::string warning; // empty: the command runs
    };
    const std::string wrongType = "Lua Command: Wrong parameter, expected (Text, Numeric, Boolean) - say";
    // A string that reads as a number counts as Numeric: '2.5' is accepted for the second
    // parameter, while '12' is refused for the first, which wants Text. Numbers do not pass as
    // Booleans either, so 0 is refused for the third. A nil or a function is invalid whatever the
    // declaration says. The text limit is inclusive: 65536 bytes pass, 65537 do not, and it covers
    // the keys and values of tables too.
    const std::vector<Case> cases = {
        { "say('a', 1, true)", "" },
        { "say('a', '2.5', false)", "" },
        { "say('12', 1, true)", wrongType },
        { "say(1, 1, true)", wrongType },
        { "say('a', 'b', true)", wrongType },
        { "say('a', 1, 0)", wrongType },
        { "say('a', 1, {})", wrongType },
        { "say(nil, 1, true)", "Lua Command: invalid parameter - say" },
        { "say(print, 1, true)", "Lua Command: invalid parameter - say" },
        { "say('a', 1)", "Lua Command: Wrong parameters count, expected 3 - say" },
        { "say('a', 1, true, 4)", "Lua Command: Wrong parameters count, expected 3 - say" },
        { "none()", "" },
        { "none(1)", "Lua Command: Wrong parameters count, expected 0 - none" },
        // Texts of megabytes would hold the game while they are laid out.
        { "say(string.rep('x', 65536), 1, true)", "" },
        { "say(string.rep('x', 65537), 1, true)",
            "Lua Command: parameter 1 holds a text of 65537 bytes, more than the 65536 a command takes; not run - say" },
        { "say(string.rep('x', 2^23), 1, true)",
            "Lua Command: parameter 1 holds a text of 8388608 bytes, more than the 65536 a command takes; not run - say" },
        { "tbl({ a = string.rep('x', 65537) })",
            "Lua Command: parameter 1 holds a text of 65537 bytes, more than the 65536 a command takes; not run - tbl" },
        { "tbl({ [string.rep('k', 70000)] = 1 })",
            "Lua Command: parameter 1 holds a text of 70000 bytes, more than the 65536 a command takes; not run - tbl" },
    };
    LuaManager* host = LuaManager::Instance();
    for (const Case& c : cases) {
        // Several cases expect the same text, so the log may already hold it; the check below is
        // that the count grows by one.
        const int given = c.warning.empty() ? 0 : CountWarnings(c.warning);
        size_t before = Warnings().size();
        // Sums the calls of the three commands, so a call that ended up at the wrong command would
        // show as well. The cast holds because the three were registered above as TestCommand.
        auto callsMade = [host] {
            size_t made = 0;
            for (const char* name : { "say", "none", "tbl" })
                made += static_cast<TestCommand*>(host->FindCommand(name))->calls.size();
            return made;
        };
        size_t callsBefore = callsMade();
        // Run must succeed for refused calls too: a refusal is a warning in the log, not a Lua
        // error that would stop the calling script.
        ASSERT_TRUE(Run("result = " + c.call));
        std::vector<std::string> warnings = Warnings();
        size_t callsAfter = callsMade();
        EXPECT_EQ(Global("result"), "nil") << c.call;
        if (c.warning.empty()) {
            EXPECT_EQ(warnings.size(), before) << c.call;
            EXPECT_EQ(callsAfter, callsBefore + 1) << c.call;
        } else {
            EXPECT_EQ(CountWarnings(c.warning), given + 1) << c.call;
            EXPECT_EQ(callsAfter, callsBefore) << c.call;
        }
    }
    const auto& calls = static_cast<TestCommand*>(host->FindCommand("say"))->calls;
    // The three accepted calls of say, in table order: the plain one, the one with '2.5' and the
    // one with 65536 bytes. The indexes below depend on that order.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].Text(0).size(), 65536u);
    EXPECT_EQ(calls[0].Text(0), "a");
    EXPECT_EQ(calls[0].Number(1), 1.0);
    EXPECT_TRUE(calls[0].Flag(2));
    EXPECT_EQ(calls[1].Number(1), 2.5);
    // Int drops the fraction of the same argument that Number gives as 2.5.
    EXPECT_EQ(calls[1].Int(1), 2);
    EXPECT_FALSE(calls[1].Flag(2));
}

// Numbers are written with enough digits to read back as the same double, so 0.1 becomes
// 0.10000000000000001 while 0.25 and 12 stay short. The number 12 and the string '12' end up as
// the same text.
TEST_F(CommandTest, TableArgumentsKeepStringKeysAndNumbersAsText)
{
    TestCommand* command = Register("tbl", { LuaCommand::kTable });
    ASSERT_TRUE(Run("tbl({ x = 0.25, y = 0.1, z = 12, n = '12', s = 'text', b = true, f = print, [1] = 2, [2] = 3 })"));
    ASSERT_EQ(command->calls.size(), 1u);
    std::map<std::string, std::string> expected = {
        { "x", "0.25" }, { "y", "0.10000000000000001" }, { "z", "12" }, { "n", "12" }, { "s", "text" } };
    EXPECT_EQ(command->calls[0].args[0].table, expected);
    // One warning for each of the keys 1 and 2; the boolean and the function have proper keys and
    // are dropped for their type instead.
    EXPECT_EQ(CountWarnings("Effect: non-String parameter name - ignored. Effect ID = "), 2);
    EXPECT_EQ(CountWarnings("Effect: Attribute type not supported - ignored. Effect ID =  Attribute: b"), 1);
    EXPECT_EQ(CountWarnings("Effect: Attribute type not supported - ignored. Effect ID =  Attribute: f"), 1);
}

TEST_F(CommandTest, ATaskCallTakesTheTaskAndIgnoresTheLuaStack)
{
    TestCommand* command = Register("say", { LuaCommand::kText });
    lua_State* state = LuaManager::Instance()->GetState();
    // A nil and a number would both fail the Text declaration, so the call can succeed only if the
    // stack is not looked at.
    lua_pushnil(state);
    lua_pushnumber(state, 3);
    QUTask task;
    task.taskID = "say";
    task.text = "from a task";
    EXPECT_TRUE(command->SetParams(task));
    EXPECT_EQ(command->Run(), 0);
    lua_settop(state, 0);
    ASSERT_EQ(command->calls.size(), 1u);
    ASSERT_TRUE(command->calls[0].IsTask());
    EXPECT_EQ(command->calls[0].task->text, "from a task");
    EXPECT_TRUE(Warnings().empty());
}

// Guards against values kept in the command itself: a nested SetParams would overwrite them, and
// the outer call would then read "inner task" as its own text.
TEST_F(CommandTest, ANestedCallOfTheSameCommandKeepsEachCallsValues)
{
    // The outer call starts a nested call of itself (from Lua, then from a
    // task) before it reads its own values.
    TestCommand* command = Register("say", { LuaCommand::kText });
    std::vector<std::string> seen;
    command->action = [&](const LuaCommandCall& call) {
        std::string first = call.IsTask() ? call.task->text : call.Text(0);
        // Only the outer call nests; without this test the inner calls would start further ones
        // without end.
        if (first == "outer") {
            LuaManager::Instance()->RunScriptBuffer("say('inner')", "nested", "=nested");
            QUTask inner;
            inner.text = "inner task";
            command->SetParams(inner);
            command->Run();
        }
        // Read again after the nested calls have returned. They finish first, which is why "outer"
        // comes last in the expected list.
        seen.push_back(call.IsTask() ? call.task->text : call.Text(0));
        return 0;
    };
    ASSERT_TRUE(Run("say('outer')"));
    EXPECT_EQ(seen, (std::vector<std::string> { "inner", "inner task", "outer" }));

    // The same sequence with a task as the outer call, so both kinds of outer call are tried
    // against both kinds of nested call.
    seen.clear();
    QUTask outer;
    outer.text = "outer";
    command->SetParams(outer);
    command->Run();
    EXPECT_EQ(seen, (std::vector<std::string> { "inner", "inner task", "outer" }));
}

// The 0 is the number of results for Lua, so a script sees a call that returns nothing, and the
// log names the id.
TEST_F(CommandTest, AnUnknownCommandIdGivesNothing)
{
    EXPECT_EQ(LuaManager::Instance()->DispatchCommand("nothing"), 0);
    EXPECT_EQ(CountWarnings("Lua effects: unknown command : nothing"), 1);
}

// Fractions are cut toward zero, NaN gives 0 and values beyond the range stop at its ends. A bare
// cast would be undefined behaviour in C++ for NaN, 1e300 and infinity.
TEST(LuaNumbers, FloatingPointBecomesIntegerThroughOneConversion)
{
    EXPECT_EQ(TruncateToInt(2.9), 2);
    EXPECT_EQ(TruncateToInt(-2.9), -2);
    EXPECT_EQ(TruncateToInt(std::nan("")), 0);
    EXPECT_EQ(TruncateToInt(1e300), INT32_MAX);
    EXPECT_EQ(TruncateToInt(-1e300), INT32_MIN);
    EXPECT_EQ(TruncateToInt(HUGE_VAL), INT32_MAX);
}

} // namespace
