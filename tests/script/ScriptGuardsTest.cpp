// Hostile scripts run through the script host: the crash, the endless loop,
// the memory, the flood, the forged log line, the coroutine and the
// handlers that call each other. After each the game still answers and the
// log names what was stopped.
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "script/LuaManager.h"
#include "tests/script/LuaTestSupport.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using luatest::LuaFixture;
using luatest::TestCommand;

struct ScriptGuards : LuaFixture {
    void TearDown() override
    {
        Platform::ClearQuitRequest();
        LuaFixture::TearDown();
    }
    bool Warned(const std::string& part)
    {
        for (const std::string& line : Warnings())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    // The host still runs code, and the state is the same one.
    void ExpectStillAnswering()
    {
        ASSERT_TRUE(Run("answer = (answer or 0) + 1"));
        EXPECT_NE(Global("answer"), "nil");
        EXPECT_TRUE(Run("found = string.find('needle', 'e+d')"));
        EXPECT_EQ(Global("found"), "2");
    }
};

TEST_F(ScriptGuards, HostileScriptFilesAreStoppedAndNamed)
{
    struct Case {
        const char* file;
        const char* script;
        // Parts of the warnings the file leaves (after "Lua: Error executing
        // script file ...").
        std::vector<std::string> warned;
    };
    const std::vector<Case> cases = {
        // Lua 5.1's matcher recursed once per "a?" and ended the process.
        { "crash.lua", "string.find(string.rep('a', 400000), string.rep('a?', 400000))", { "pattern too complex" } },
        { "crash_gsub.lua", "string.gsub('x', string.rep('(', 300) .. string.rep(')', 300), '')",
            { "pattern too complex" } },
        { "loop.lua", "while true do end", { "scripts/loop.lua:1: script stopped in the main chunk: it ran past its budget" } },
        // A script's own pcall cannot hold a call that is being abandoned.
        { "loop_pcall.lua", "while true do pcall(function() while true do end end) end", { "it ran past its budget" } },
        { "loop_xpcall.lua", "xpcall(function() error('x') end, function() while true do end end) while true do end",
            { "it ran past its budget" } },
        { "loop_coroutine.lua", "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
            { "it ran past its budget" } },
        // Last in the folder: what it holds stays held.
        { "z_memory.lua", "held = {} for i = 1, 1000 do held[i] = string.rep('x', 2^20) .. i end",
            { "not enough memory", "Lua: the scripts' memory is full (64 MB)" } },
        { "memory_rep.lua", "local s = string.rep('x', 2^30)", { "resulting string too large" } },
        // No userdata with a finaliser: it would run outside every guard.
        { "finaliser.lua", "local p = newproxy(true)", { "attempt to call global 'newproxy'" } },
    };
    for (const Case& c : cases)
        Write(std::string("scripts/") + c.file, c.script);
    // An empty text repeated ever so often is still nothing, at once.
    Write("scripts/rep_empty.lua", "emptyRep = string.rep('', 1e15)");
    // A deep but bounded pattern still works.
    Write("scripts/pattern_ok.lua", "patternOk = string.find('aaa', string.rep('a?', 150) .. '$')");

    Start();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(Warned("Lua: Error executing script file " + folder + "scripts/" + c.file));
        for (const std::string& part : c.warned)
            EXPECT_TRUE(Warned(part)) << part;
    }
    EXPECT_EQ(Global("emptyRep"), "");
    EXPECT_EQ(Global("patternOk"), "1");
    // What the memory script held is still there, under the cap.
    EXPECT_LE(LuaManager::Instance()->HeapUsed(), LuaManager::kHeapLimit + (size_t(1) << 20));
    ASSERT_TRUE(Run("held = nil collectgarbage()"));
    EXPECT_LT(LuaManager::Instance()->HeapUsed(), size_t(8) << 20);
    ExpectStillAnswering();
}

TEST_F(ScriptGuards, AQuitRequestStopsALongCallButNotAShortOne)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    // A hundred budgets of the real size: should the quit not stop the
    // call, the budget does, with its own warning.
    host->SetInstructionBudget(LuaManager::kInstructionBudget * 100);
    Platform::RequestQuit();
    // A handler that returns at once still runs while the game shuts down.
    ASSERT_TRUE(Run("function Short_onHide() shortRan = true end function Long_onHide() while true do end end"));
    EXPECT_TRUE(host->RaiseEvent("Short", "Hide"));
    EXPECT_EQ(Global("shortRan"), "true");
    EXPECT_FALSE(host->RaiseEvent("Long", "Hide"));
    EXPECT_TRUE(Warned("Lua events: handler function run error - Long_onHide"));
    EXPECT_TRUE(Warned("script stopped in a function: the game is quitting"));
    EXPECT_FALSE(Warned("script stopped in a function: it ran past its budget"));
    Platform::ClearQuitRequest();
    ExpectStillAnswering();
}

TEST_F(ScriptGuards, TheBudgetIsSharedByNestedCallsAndRenewedForTheNext)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    host->SetInstructionBudget(200'000);
    // A loop of 1000 x 100 instructions fits; a second call gets its own
    // budget.
    ASSERT_TRUE(Run("function Busy_onShow() local n = 0 for i = 1, 10000 do n = n + i end busy = n end"));
    EXPECT_TRUE(host->RaiseEvent("Busy", "Show"));
    EXPECT_TRUE(host->RaiseEvent("Busy", "Show"));
    EXPECT_EQ(Global("busy"), "50005000");
    // A command that calls back into Lua: the inner call spends the outer
    // one's budget.
    auto* again = new TestCommand("again", {});
    again->action = [host](const LuaCommandCall&) {
        host->RaiseEvent("Inner", "Show");
        return 0;
    };
    host->RegisterCommand(std::unique_ptr<LuaCommand>(again));
    ASSERT_TRUE(Run("function Inner_onShow() while true do end end "
                    "function Outer_onShow() again() outerGoesOn = true while true do end end"));
    EXPECT_FALSE(host->RaiseEvent("Outer", "Show"));
    EXPECT_TRUE(Warned("Lua events: handler function run error - Inner_onShow"));
    EXPECT_TRUE(Warned("Lua events: handler function run error - Outer_onShow"));
    // The outer handler did not get a second budget after the inner one
    // spent it: it stopped at its next instruction.
    EXPECT_EQ(Global("outerGoesOn"), "nil");
    ExpectStillAnswering();
}

TEST_F(ScriptGuards, HandlersThatRaiseEachOtherStopAtTheNestingLimit)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    // "showWidget" and "hideWidget" as the windows serve them: the event of
    // the other window is raised at once.
    auto* raise = new TestCommand("raise", { LuaCommand::kText, LuaCommand::kText });
    raise->action = [host](const LuaCommandCall& call) {
        host->RaiseEvent(call.Text(0), call.Text(1));
        return 0;
    };
    host->RegisterCommand(std::unique_ptr<LuaCommand>(raise));
    ASSERT_TRUE(Run("depth = 0 "
                    "function A_onShow() depth = depth + 1 raise('B', 'Hide') end "
                    "function B_onHide() depth = depth + 1 raise('A', 'Show') end"));
    EXPECT_TRUE(host->RaiseEvent("A", "Show"));
    EXPECT_EQ(Global("depth"), std::to_string(LuaManager::kMaxCallDepth));
    EXPECT_EQ(CountWarnings("Lua: calls into the scripts nested more than 16 deep, not called: "
                  + std::string(LuaManager::kMaxCallDepth % 2 ? "B_onHide" : "A_onShow")),
        1);
    ExpectStillAnswering();
}

TEST_F(ScriptGuards, CommandsCalledFromACoroutineReadTheCoroutinesArguments)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    auto* count = new TestCommand("countArgs", { LuaCommand::kText });
    count->action = [](const LuaCommandCall& call) {
        lua_pushnumber(call.state, double(call.args.size()));
        return 1;
    };
    host->RegisterCommand(std::unique_ptr<LuaCommand>(count));
    ASSERT_TRUE(Run("counted = coroutine.wrap(function(a, b) return countArgs('Hint') end)('first', 'second')"));
    EXPECT_EQ(Global("counted"), "1");
    ASSERT_EQ(count->calls.size(), 1u);
    EXPECT_EQ(count->calls[0].Text(0), "Hint");
    // A yield between two calls leaves each its own arguments.
    ASSERT_TRUE(Run("co = coroutine.create(function(x) local a = countArgs(x) coroutine.yield(a) return countArgs('b') end) "
                    "ok1, first = coroutine.resume(co, 'a') ok2, second = coroutine.resume(co, 'ignored', 'extra')"));
    EXPECT_EQ(Global("first"), "1");
    EXPECT_EQ(Global("second"), "1");
    EXPECT_EQ(CountWarnings("Lua Command: Wrong parameters count, expected 1 - countArgs"), 0);
    ExpectStillAnswering();
}

TEST_F(ScriptGuards, PrintCannotForgeOrFloodTheLog)
{
    test::ScopedClock time;
    Start();
    ASSERT_TRUE(Run("print('one\\n[00:00:00:000 ^ 0000] !Die: forged\\r\\27[2J')"));
    ASSERT_TRUE(Run("print(string.rep('y', 5000000))"));
    const std::vector<std::string> lines = test::ReadLines(dir.str() + "/sysdebug.log");
    int forged = 0;
    bool escaped = false;
    size_t longest = 0;
    for (const std::string& line : lines) {
        forged += line.rfind("[00:00:00:000 ^ 0000] !Die", 0) == 0;
        escaped = escaped || line.find("one\\n[00:00:00:000 ^ 0000] !Die: forged\\r\\x1b[2J") != std::string::npos;
        longest = std::max(longest, line.size());
    }
    EXPECT_EQ(forged, 0);
    EXPECT_TRUE(escaped);
    EXPECT_LE(longest, SystemDebug::kMaxLineLength + 64);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
        [](const std::string& line) { return line.find("yyy ... (") != std::string::npos; }));

    // A command called wrongly in a loop: one line, then the count once a
    // second.
    ASSERT_TRUE(Run("for i = 1, 100000 do getWidgetSize() end"));
    const std::string wrong = "Lua Command: Wrong parameters count, expected 1 - getWidgetSize";
    auto written = [this](const std::string& text) {
        const std::vector<std::string> warnings = Warnings();
        return std::count(warnings.begin(), warnings.end(), text);
    };
    EXPECT_EQ(written(wrong), 1);
    time.clock.Advance(SystemDebug::kFoldMs);
    ASSERT_TRUE(Run("getWidgetSize()"));
    EXPECT_EQ(written(wrong), 1);
    EXPECT_EQ(written(wrong + " ... repeated 99999 times"), 1);
    EXPECT_EQ(CountWarnings(wrong), 100001);
}

} // namespace
