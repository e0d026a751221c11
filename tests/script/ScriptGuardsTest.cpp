// Hostile scripts run through the script host: the crash, the endless loop,
// the memory, the flood, the forged log line, the coroutine and the
// handlers that call each other. After each the game still answers and the
// log names what was stopped.
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "scene/GameBoard.h"
#include "script/LuaManager.h"
#include "script/LuaCommand.h"
#include "script/LuaRoutine.h"
#include "widgets/MessageDialogManager.h"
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

// What the matcher says when a pattern runs out of its steps.
const std::string kOutOfSteps = "pattern too complex: more than " + std::to_string(kMaxPatternSteps) + " matching steps";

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
        // Lua 5.1's matcher recursed once per "a?" and ended the process;
        // gfind, the old name of gmatch, too.
        { "crash.lua", "string.find(string.rep('a', 400000), string.rep('a?', 400000))", { "pattern too complex" } },
        { "crash_gfind.lua", "for m in string.gfind(string.rep('a', 300000), string.rep('a?', 300000)) do end",
            { "pattern too complex" } },
        { "crash_gsub.lua", "string.gsub('x', string.rep('(', 300) .. string.rep(')', 300), '')",
            { "scripts/crash_gsub.lua:1: too many captures" } },
        // Shallow patterns that backtrack without end: the matcher counts
        // its steps (and runs out of them before the time budget ends).
        { "slow_find.lua", "string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')", { kOutOfSteps } },
        { "slow_match.lua", "string.match(string.rep('a', 22), string.rep('(a-)', 12) .. 'b')", { kOutOfSteps } },
        { "slow_gmatch.lua", "for m in string.gmatch(string.rep('a', 30), string.rep('a?', 30) .. 'b') do end",
            { kOutOfSteps } },
        { "slow_gsub.lua", "string.gsub(string.rep('a', 30), string.rep('a*', 20) .. 'c', '')", { kOutOfSteps } },
        // Integer ranges: the count of unpack overflowed and wrote past the
        // stack; insert moved billions of entries.
        { "unpack_overflow.lua", "unpack({}, -2^31, 2^31 - 1)", { "too many results to unpack" } },
        { "unpack_wide.lua", "unpack({}, 1, 1e8)", { "too many results to unpack" } },
        { "insert_far.lua", "table.insert({}, -2^31 + 2, 1)", { "position out of bounds" } },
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
        // The thread's globals are the game's: replaced, every file after
        // this one would run without the library (the files after it in
        // this folder show it) and the handlers would not be found.
        { "fenv_thread.lua", "setfenv(0, setmetatable({}, { __index = function() while true do end end }))",
            { "scripts/fenv_thread.lua:1: 'setfenv' cannot change the globals of the thread (level 0)" } },
        // Error values that are not texts are named with the place; a
        // __tostring is not called.
        { "error_nil.lua", "local x = 1\nerror(nil)", { "scripts/error_nil.lua:2: error value is nil" } },
        { "error_table.lua", "error(setmetatable({}, { __tostring = function() while true do end end }))",
            { "scripts/error_table.lua:1: error value is a table" } },
        { "error_function.lua", "local function f() error(f) end f()", { "scripts/error_function.lua:1: error value is a function" } },
    };
    for (const Case& c : cases)
        Write(std::string("scripts/") + c.file, c.script);
    // An empty text repeated ever so often is still nothing, at once.
    Write("scripts/rep_empty.lua", "emptyRep = string.rep('', 1e15)");
    // A deep but bounded pattern still works.
    Write("scripts/pattern_ok.lua", "patternOk = string.find('aaa', string.rep('a?', 150) .. '$')");

    Start();

    // Each file's own lines: those after the file before it was loaded, up
    // to its own "Lua: script loaded" line (the files run in sorted order).
    // Its warnings are looked for there, and only there; a file stopped by
    // a budget it was not expected to meet says so where none is expected.
    const std::vector<std::string> log = LogLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string loaded = "Lua: script loaded " + folder + "scripts/" + c.file;
        std::vector<std::string> own;
        size_t begin = 0;
        bool found = false;
        for (size_t i = 0; i < log.size() && !found; ++i) {
            if (log[i].find("Lua: script loaded ") == std::string::npos)
                continue;
            found = log[i].size() >= loaded.size() && log[i].compare(log[i].size() - loaded.size(), loaded.size(), loaded) == 0;
            if (found)
                own.assign(log.begin() + std::ptrdiff_t(begin), log.begin() + std::ptrdiff_t(i));
            begin = i + 1;
        }
        ASSERT_TRUE(found) << test::ReadFile(dir.str() + "/sysdebug.log");
        const auto has = [&own](const std::string& part) {
            return std::any_of(own.begin(), own.end(), [&part](const std::string& line) {
                return line.find("!Warning: ") != std::string::npos && line.find(part) != std::string::npos;
            });
        };
        std::string lines;
        for (const std::string& line : own)
            lines += line + "\n";
        EXPECT_TRUE(has("Lua: Error executing script file " + folder + "scripts/" + c.file)) << lines;
        bool budgetExpected = false;
        for (const std::string& part : c.warned) {
            EXPECT_TRUE(has(part)) << part << "\n" << lines;
            budgetExpected = budgetExpected || part.find("ran past its") != std::string::npos;
        }
        if (!budgetExpected)
            EXPECT_FALSE(has("script stopped")) << lines;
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
    // second. The loop takes seconds under the sanitizers on a busy
    // machine: the host's time budget is not what is checked here, so its
    // clock stands still for the loop.
    LuaManager::Instance()->SetTimeSource([]() -> uint64_t { return 0; });
    ASSERT_TRUE(Run("for i = 1, 100000 do getWidgetSize() end"));
    LuaManager::Instance()->SetTimeSource(nullptr);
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


// The bounded library keeps the answers of Lua's own: patterns, their
// captures and errors, unpack, insert, sort and random.
TEST_F(ScriptGuards, TheBoundedLibraryAnswersAsLuaDoes)
{
    Start();
    ASSERT_TRUE(Run("function show(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
                    "return table.concat(t, ',') end"));
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        { "string.find('hello world', 'o w')", "5,7" },
        { "string.find('hello', 'l+')", "3,4" },
        { "string.find('a.b', '.', 1, true)", "2,2" },
        { "string.find('a+b', '+', 1)", "2,2" },
        { "string.find('abc', '')", "1,0" },
        { "string.find('abc', '', 10)", "4,3" },
        { "string.find('abc', 'b', -1)", "nil" },
        { "string.find('abc', 'b', -2)", "2,2" },
        { "string.find('abc', 'b', -100)", "2,2" },
        { "string.find('abcabc', 'c', 4)", "6,6" },
        { "string.find('hello', '(l)(l)')", "3,4,l,l" },
        { "string.find('aXb', '%u')", "2,2" },
        { "string.match('key = value', '(%w+)%s*=%s*(%w+)')", "key,value" },
        { "string.match('  trim  ', '^%s*(.-)%s*$')", "trim" },
        { "string.match('hello', '()ll()')", "3,5" },
        { "string.match('THE (quick) fox', '%((%a+)%)')", "quick" },
        { "string.match('f(a(b)c)d', '%b()')", "(a(b)c)" },
        { "string.match('THE (quick) fox', '%f[%a]%a+', 5)", "quick" },
        { "string.match('abcabc', '(abc)%1')", "abc" },
        { "string.match('2024-01-05', '(%d+)-(%d+)-(%d+)')", "2024,01,05" },
        { "string.match('[x]', '[%[]')", "[" },
        { "string.match('a-b', '[a-]+')", "a-" },
        { "string.match('xyz', '[^x]+')", "yz" },
        { "string.match('b5', '[a-c][0-9]')", "b5" },
        { "string.match('aaa', 'a-b')", "nil" },
        { "string.match('aaab', 'a-b')", "aaab" },
        { "string.match('x$y', 'x$y')", "x$y" },
        { "string.match('hello', '^h')", "h" },
        { "string.match('ohello', '^h')", "nil" },
        { "string.match('hello', 'l?lo')", "llo" },
        { "string.find('a\\0b', '%z')", "2,2" },
        { "string.match('x', '.-$')", "x" },
        { "string.gsub('hello world', 'o', '0')", "hell0 w0rld,2" },
        { "string.gsub('hello', '', '-')", "-h-e-l-l-o-,6" },
        { "string.gsub('abc', '%w', '%0%0')", "aabbcc,3" },
        { "string.gsub('hello world', '(%w+)', '<%1>')", "<hello> <world>,2" },
        { "string.gsub('abc', 'b', { b = 'B' })", "aBc,1" },
        { "string.gsub('abc', '%w', function(c) if c == 'b' then return nil end return c:upper() end)", "AbC,3" },
        { "string.gsub('aaa', 'a', 'b', 2)", "bba,2" },
        { "string.gsub('  x', '^%s+', '')", "x,1" },
        { "string.gsub('a%b', '%%', '%%%%')", "a%%b,1" },
        { "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end "
          "return table.concat(t, ';') end)()",
            "a1;b2" },
        { "(function() local n = 0 for w in string.gmatch('abc', 'x*') do n = n + 1 end return n end)()", "4" },
        { "string.gfind == string.gmatch", "true" },
        { "unpack({ 1, 2, 3 })", "1,2,3" },
        { "unpack({ 1, 2, 3 }, 2)", "2,3" },
        { "unpack({ 1, 2, 3 }, -1, 1)", "nil,nil,1" },
        { "unpack({ 1, 2, 3 }, 3, 2)", "" },
        { "(function() local t = { 1, 2 } table.insert(t, 1, 0) table.insert(t, 9) table.insert(t, 5, 7) "
          "return table.concat(t, ' ') end)()",
            "0 1 2 9 7" },
        { "(function() local t = { 5, 3, 9, 1, 7, -2, 3 } table.sort(t) return table.concat(t, ' ') end)()",
            "-2 1 3 3 5 7 9" },
        { "(function() local t = { 'pear', 'apple', 'fig' } table.sort(t) return table.concat(t, ' ') end)()",
            "apple fig pear" },
        { "(function() local t = { 5, 3, 9, 1 } table.sort(t, function(a, b) return a > b end) "
          "return table.concat(t, ' ') end)()",
            "9 5 3 1" },
        { "(function() local t = { 3, 0/0, 1, 2 } table.sort(t) return #t end)()", "4" },
        { "(function() local t = { 3, 1, 2 } table.sort(t, function() return true end) return #t end)()", "3" },
        { "(function() for i = 1, 200 do local r = math.random(-2^31, 2^31 - 1) "
          "if r < -2^31 or r > 2^31 - 1 or r ~= math.floor(r) then return 'out' end end return 'in' end)()",
            "in" },
        { "(function() for i = 1, 200 do local r = math.random(3) if r < 1 or r > 3 then return 'out' end end "
          "return 'in' end)()",
            "in" },
        { "collectgarbage('setpause', 1e9)", "200" },
        { "collectgarbage('setpause', 100)", "1000" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string("shown = show(") + c.expression + ")")) << c.expression;
        EXPECT_EQ(Global("shown"), c.expected) << c.expression;
    }
    // The errors Lua gives, as Lua gives them.
    const Case errors[] = {
        { "string.find('a', '%')", "malformed pattern (ends with '%')" },
        { "string.find('a', '[a')", "malformed pattern (missing ']')" },
        { "string.find('a', '(a')", "unfinished capture" },
        { "string.match('a', 'a)')", "invalid pattern capture" },
        { "string.find('a', '%1')", "invalid capture index" },
        { "string.find('a', '%b')", "unbalanced pattern" },
        { "string.find('a', '%fa')", "missing '[' after '%f' in pattern" },
        { "string.gsub('abc', '.', { a = true })", "invalid replacement value (a boolean)" },
        { "string.gsub('abc', '.', true)", "string/function/table expected" },
        { "string.find('a', string.rep('()', 33))", "too many captures" },
        { "table.sort({ 1, 'x', 2 })", "attempt to compare" },
        { "math.random(3, 1)", "interval is empty" },
    };
    for (const Case& c : errors) {
        ASSERT_TRUE(Run(std::string("ok, message = pcall(function() return ") + c.expression + " end)")) << c.expression;
        EXPECT_EQ(Global("ok"), "false") << c.expression;
        EXPECT_NE(Global("message").find(c.expected), std::string::npos) << c.expression << ": " << Global("message");
    }
    ExpectStillAnswering();
}

// The time budget: the time a call spends in the game's commands and in
// long library calls counts, on the host's own clock (a fake here).
uint64_t g_fakeMs = 0;
uint64_t FakeNow() { return g_fakeMs; }
// A clock that moves one millisecond each time it is read.
uint64_t CreepingNow() { return ++g_fakeMs; }

// The host on the fake clock at 0, with a command "slowCommand" that takes a
// second of it each time (a level load, a save).
LuaManager* StartFakeClockWithASlowCommand()
{
    LuaManager* host = LuaManager::Instance();
    g_fakeMs = 0;
    host->SetTimeSource(FakeNow);
    auto* slow = new TestCommand("slowCommand", {});
    slow->action = [](const LuaCommandCall&) {
        g_fakeMs += 1000;
        return 0;
    };
    host->RegisterCommand(std::unique_ptr<LuaCommand>(slow));
    return host;
}

TEST_F(ScriptGuards, ACallPastItsTimeBudgetStopsNamingTheScriptAndLine)
{
    Start();
    LuaManager* host = StartFakeClockWithASlowCommand();
    Write("more/slow.lua", "calls = 0\nfor i = 1, 100 do\n  slowCommand() calls = calls + 1\nend\nfinished = true");
    EXPECT_TRUE(host->RunScriptFile(folder + "more/slow.lua"));
    EXPECT_EQ(Global("finished"), "nil");
    // Five seconds of budget, a second a call: the loop stops within a
    // few calls of the budget's end.
    EXPECT_GE(std::stoi(Global("calls")), 4);
    EXPECT_LE(std::stoi(Global("calls")), 6);
    EXPECT_TRUE(Warned("more/slow.lua:3: script stopped in the main chunk: it ran past its time budget of 5000 ms"));

    // One library call that runs long by itself: the sort asks the budget
    // as it goes and stops inside.
    ASSERT_TRUE(Run("t = {} for i = 1, 200000 do t[i] = tostring((i * 7919) % 200000) end"));
    host->SetTimeSource(CreepingNow);
    host->SetTimeBudget(50);
    ASSERT_TRUE(Run("table.sort(t) sorted = true"));
    EXPECT_EQ(Global("sorted"), "nil");
    EXPECT_TRUE(Warned("it ran past its time budget of 50 ms"));
    // A long gsub with a replacement function stops too; a new call gets a
    // new budget.
    ASSERT_TRUE(Run("s = string.gsub(string.rep('ab', 200000), 'a', function(c) return c end) replaced = true"));
    EXPECT_EQ(Global("replaced"), "nil");
    // A loop of few instructions around a compile, or around a call that
    // builds a large text, looks at the clock at each of them, not at the
    // hook's count of a thousand instructions: it stops within a few calls
    // past its 50 ms (a read a millisecond).
    ASSERT_TRUE(Run("source = string.rep('x = 1 ', 100) big = string.rep('x', 2^17) "
                    "empty, list = {}, {} for i = 1, 5000 do empty[i], list[i] = '', i end"));
    // In a coroutine too, where the allocator cannot tell which thread
    // asks: the script's allocations are refused once the call is past its
    // budget, and the report still names the place, not the refusal. And
    // around calls that walk a large table allocating nothing (their result
    // exists already, or there is none).
    for (const char* loop : { "while true do n = n + 1 loadstring(source) end",
             "coroutine.wrap(function() while true do n = n + 1 loadstring(source) end end)()",
             "while true do n = n + 1 local u = table.concat({ big, n }) end",
             "coroutine.wrap(function() while true do n = n + 1 local u = table.concat({ big, n }) end end)()",
             "coroutine.wrap(function() while true do n = n + 1 pcall(string.upper, big .. n) end end)()",
             "while true do n = n + 1 local u = table.concat(empty) end",
             "while true do n = n + 1 table.insert(list, 1, n) table.remove(list, 1) end" }) {
        SCOPED_TRACE(loop);
        const auto reports = [this] {
            return CountWarnings("test:1: script stopped in the main chunk: it ran past its time budget of 50 ms")
                + CountWarnings("test:1: script stopped in a function: it ran past its time budget of 50 ms");
        };
        const int before = reports();
        ASSERT_TRUE(Run(std::string("n = 0 ") + loop));
        EXPECT_GT(std::stoi(Global("n")), 10);
        EXPECT_LT(std::stoi(Global("n")), 60);
        EXPECT_EQ(reports(), before + 1);
        EXPECT_FALSE(Warned("not enough memory"));
    }
    host->SetTimeSource(nullptr);
    host->SetTimeBudget(LuaManager::kTimeBudgetMs);
    ExpectStillAnswering();
}

// Once the frames have begun, the script calls made between two frames share
// one time budget: a frame never waits on the scripts longer than one call
// may. A handler in a frame whose first handler took most of the budget
// stops at what is left; the next frame brings a whole budget; a frame
// held that long is said.
TEST_F(ScriptGuards, TheScriptCallsOfOneFrameShareTheTimeBudget)
{
    Start();
    LuaManager* host = StartFakeClockWithASlowCommand();
    ASSERT_TRUE(Run("done = 0 function Slow_onShow() for i = 1, 3 do slowCommand() end done = done + 1 end"));
    host->Update(false);
    EXPECT_TRUE(host->RaiseEvent("Slow", "Show"));
    EXPECT_FALSE(host->RaiseEvent("Slow", "Show"));
    EXPECT_EQ(Global("done"), "1");
    EXPECT_TRUE(Warned("script stopped in a function: it ran past the 2000 ms left of the time budget of "
                       "5000 ms the script calls of one frame share"));
    EXPECT_FALSE(Warned("Lua: the scripts held one frame for"));
    host->Update(false);
    EXPECT_EQ(CountWarnings("Lua: the scripts held one frame for 5000 ms (the calls of a frame share a time budget of "
                            "5000 ms)"),
        1);
    EXPECT_TRUE(host->RaiseEvent("Slow", "Show"));
    EXPECT_EQ(Global("done"), "2");
    host->EndFrames();
    host->SetTimeSource(nullptr);
    ExpectStillAnswering();
}

// A library call whose time shows only as it ends: the clock jumps past the
// budget once the call has begun, while the call's own looks along the way
// never come round (a short text, a small table of numbers). The call is
// stopped as it returns, before the script's next statement.
int g_jumpReads = 0;
uint64_t JumpsAfterTheFirstRead() { return g_jumpReads++ == 0 ? 0 : 1'000'000; }

TEST_F(ScriptGuards, ALibraryCallThatRanPastTheTimeBudgetIsStoppedAsItEnds)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    for (const char* call : { "string.gsub('abcabc', 'b', 'x')", "table.sort(numbers)" }) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(Run("after = nil numbers = { 3, 1, 2 }"));
        const int before = CountWarnings("test:1: script stopped in the main chunk: it ran past its time budget of 5000 ms");
        g_jumpReads = 0;
        host->SetTimeSource(JumpsAfterTheFirstRead);
        ASSERT_TRUE(Run(std::string(call) + " after = true"));
        host->SetTimeSource(nullptr);
        EXPECT_EQ(Global("after"), "nil");
        EXPECT_EQ(CountWarnings("test:1: script stopped in the main chunk: it ran past its time budget of 5000 ms"),
            before + 1);
    }
    ExpectStillAnswering();
}

// The budget is the call's own processor time, within four budgets on the
// clock: a clock that moves 10 ms a read, and a thread that got all, half
// or a tenth of those milliseconds (a quiet or a busy machine).
int g_clockReads = 0;
int g_processorShare = 1;
uint64_t TenMsARead() { return uint64_t(++g_clockReads) * 10; }
uint64_t ProcessorShare() { return uint64_t(g_clockReads) * 10 / uint64_t(g_processorShare); }

TEST_F(ScriptGuards, TheTimeBudgetIsTheCallsProcessorTimeWithinFourBudgetsOnTheClock)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    host->SetTimeBudget(1000);
    struct Case {
        int share;
        // The clock's milliseconds when the call stops: a budget of the
        // thread's own time, or four on the clock.
        int stoppedAt;
    };
    for (const Case c : { Case { 1, 1000 }, Case { 2, 2000 }, Case { 10, 4000 } }) {
        SCOPED_TRACE(c.share);
        g_clockReads = 0;
        g_processorShare = c.share;
        host->SetTimeSource(TenMsARead, ProcessorShare);
        ASSERT_TRUE(Run("n = 0 while true do n = n + 1 end"));
        const int clockMs = g_clockReads * 10;
        EXPECT_GE(clockMs, c.stoppedAt);
        EXPECT_LE(clockMs, c.stoppedAt + 50);
        EXPECT_TRUE(Warned("it ran past its time budget of 1000 ms"));
    }
    host->SetTimeSource(nullptr);
    host->SetTimeBudget(LuaManager::kTimeBudgetMs);
    ExpectStillAnswering();
}

TEST_F(ScriptGuards, AReloadOrSaveOfTheGameRunsABoundedNumberOfTimesInOneCall)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    int allowed = 0;
    auto* reload = new TestCommand("reloadGame", {});
    reload->action = [host, &allowed](const LuaCommandCall&) {
        // As the real one does: the level entered runs its scripts again.
        if (host->AllowGameReload("loadActivity")) {
            ++allowed;
            host->RaiseEvent("Level", "Enter");
        }
        return 0;
    };
    host->RegisterCommand(std::unique_ptr<LuaCommand>(reload));
    Write("more/reload.lua", "function Level_onEnter()\n  for i = 1, 7 do reloadGame() end\nend");
    ASSERT_TRUE(host->RunScriptFile(folder + "more/reload.lua"));
    EXPECT_TRUE(host->RaiseEvent("Level", "Enter"));
    EXPECT_EQ(allowed, LuaManager::kMaxGameReloadsPerCall);
    EXPECT_TRUE(Warned("Lua: loadActivity refused: the game was reloaded or saved 2 times in this script call already "
                       "(more/reload.lua:2)"));
    // The next call from the game has its own count; outside every call
    // nothing is refused.
    allowed = 0;
    EXPECT_TRUE(host->RaiseEvent("Level", "Enter"));
    EXPECT_EQ(allowed, LuaManager::kMaxGameReloadsPerCall);
    EXPECT_TRUE(host->AllowGameReload("saveActivity"));
    EXPECT_TRUE(host->AllowGameReload("saveActivity"));
    EXPECT_TRUE(host->AllowGameReload("saveActivity"));
    ExpectStillAnswering();
}

// A command that reloads or closes the script host, called by the script
// it would pull the state from under: the state, the command and the
// routine that called it stay until the call has returned, and the reload
// runs at the next frame.
TEST_F(ScriptGuards, AReloadOrShutdownAskedInsideAScriptCallWaitsForTheNextFrame)
{
    Write("scripts/fx.lua", "function fx(id, args, stage)\n  restart(stage == 1 and 'reload' or 'none')\n"
                            "  print('fx goes on ' .. stage)\n  return 0\nend");
    Start();
    LuaManager* host = LuaManager::Instance();
    std::vector<std::string> order;
    const auto registerRestart = [&] {
        auto* restart = new TestCommand("restart", { LuaCommand::kText });
        restart->action = [&, host](const LuaCommandCall& call) {
            if (call.Text(0) == "reload")
                host->Reload([&] { order.push_back("clear"); }, [&] { order.push_back("register"); });
            else if (call.Text(0) == "close")
                host->Shutdown();
            order.push_back("returned " + call.Text(0));
            return 0;
        };
        host->RegisterCommand(std::unique_ptr<LuaCommand>(restart));
    };
    registerRestart();
    auto effect = std::make_shared<LuaRoutine>(1);
    effect->SetFunctionId("fx");
    effect->MarkValid();
    ASSERT_TRUE(host->RunRoutine("x", true, effect));
    EXPECT_EQ(order, (std::vector<std::string> { "returned reload", "returned none" }));
    EXPECT_TRUE(host->HasDeferredRestart());
    EXPECT_EQ(CountWarnings("Lua: the scripts reload at the next frame: a script call is under way"), 1);
    host->Update(false);
    EXPECT_FALSE(host->HasDeferredRestart());
    EXPECT_EQ(order, (std::vector<std::string> { "returned reload", "returned none", "clear", "register" }));
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "fx goes on 1"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Lua: script loaded " + folder + "scripts/fx.lua"), 2);

    // A shutdown the same way: the handler runs to its end, the state goes
    // at the next frame.
    registerRestart();
    order.clear();
    ASSERT_TRUE(Run("function Door_onShow() restart('close') closedButRan = true end"));
    EXPECT_TRUE(host->RaiseEvent("Door", "Show"));
    EXPECT_EQ(Global("closedButRan"), "true");
    EXPECT_EQ(order, (std::vector<std::string> { "returned close" }));
    EXPECT_NE(host->GetState(), nullptr);
    host->Update(false);
    EXPECT_EQ(host->GetState(), nullptr);
    EXPECT_EQ(host->FindCommand("restart"), nullptr);
}

} // namespace

// The values a script hands the host are copied out of its heap: the same
// long text handed over thousands of times (in a table, as many
// arguments, from load's reader) must not become thousands of copies, and
// a stopped collector must not let the host's own results pile up.
TEST_F(ScriptGuards, WhatTheHostCopiesOutOfAScriptIsBounded)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    auto* take = new TestCommand("take", { LuaCommand::kTable });
    host->RegisterCommand(std::unique_ptr<LuaCommand>(take));
    // Each call a fresh text of 64 KB, made while the host runs.
    auto* fresh = new TestCommand("fresh", {});
    fresh->action = [](const LuaCommandCall& call) {
        static int made = 0;
        const std::string text = std::string(65536, 'x') + std::to_string(++made);
        lua_pushlstring(call.state, text.data(), text.size());
        return 1;
    };
    host->RegisterCommand(std::unique_ptr<LuaCommand>(fresh));
    ASSERT_TRUE(Run("big = string.rep('x', 2^24) mid = string.rep('y', 2^15) "
                    "function many(text, count) local t = {} for i = 1, count do t[i] = text end return t end "
                    "function keyed(text, count) local t = {} for i = 1, count do t['k' .. i] = text end return t end"));
    struct Case {
        const char* script;
        const char* warned;
    };
    const std::vector<Case> cases = {
        { "take(keyed(big, 7000))", "Lua Command: parameter 1 holds a text of 16777216 bytes, more than the 65536 a command takes; not run - take" },
        { "take(keyed(mid, 70000))", "Lua Command: the arguments hold more than the 1048576 bytes a command takes; not run - take" },
        { "take(unpack(many(mid, 7000)))", "Lua Command: the arguments hold more than the 1048576 bytes a command takes; not run - take" },
        { "print(unpack(many(big, 7000)))", " bytes cut)" },
        { "f, why = load(function() return big end) assert(not f) print(why)", "the chunk is longer than a script file may be (4 MB)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(Run(c.script));
        EXPECT_FALSE(Warned("Lua: Error executing script file")) << test::ReadFile(dir.str() + "/sysdebug.log");
        EXPECT_TRUE(Warned(c.warned) || [&] {
            for (const std::string& line : LogLines())
                if (line.find(c.warned) != std::string::npos)
                    return true;
            return false;
        }());
    }
    EXPECT_TRUE(take->calls.empty());
    // 3000 fresh texts are 192 MB: the collector, still running, keeps what
    // the script holds to a few cycles' garbage (up to 21 MB seen, as the
    // incremental steps fall), far below what a stopped one lets pile up.
    ASSERT_TRUE(Run("big, mid = nil, nil collectgarbage() collectgarbage('stop') for i = 1, 3000 do fresh() end"));
    EXPECT_TRUE(Warned("Lua: collectgarbage(\"stop\") ignored: the collector keeps running"));
    EXPECT_LT(host->HeapUsed(), size_t(48) << 20);
    ExpectStillAnswering();
}

// While cheats are on a script's error is also shown in a box: a handler
// that fails at every frame with a long message queues one box, not one a
// frame, and the box holds the start of the message.
TEST_F(ScriptGuards, AnErrorAtEveryFrameQueuesOneBox)
{
    Start();
    Owned<GameBoard> board;
    board.Make().view.cheatsOn = true;
    Owned<MessageDialogManager> messagesMade;
    MessageDialogManager* boxes = &messagesMade.Make();
    boxes->queue.clear();
    ASSERT_TRUE(Run("long = string.rep('\xc3\xa9', 2^19) function Hud_onShow() error(long) end "
                    "function Hud_onHide() error('hide ' .. hidden) end hidden = 0"));
    for (int frame = 0; frame < 100; ++frame)
        EXPECT_FALSE(LuaManager::Instance()->RaiseEvent("Hud", "Show"));
    ASSERT_EQ(boxes->queue.size(), 1u);
    const std::string& text = boxes->queue.front().text;
    EXPECT_EQ(text.rfind("Lua events: handler function run error - Hud_onShow\n", 0), 0u);
    EXPECT_LE(text.size(), 4096u + 64u);
    EXPECT_EQ(text.substr(text.size() - 6), "\xc3\xa9 ...");
    // Messages that differ every time stop queueing at a bound.
    for (int frame = 0; frame < 1000; ++frame) {
        ASSERT_TRUE(Run("hidden = hidden + 1"));
        EXPECT_FALSE(LuaManager::Instance()->RaiseEvent("Hud", "Hide"));
    }
    EXPECT_EQ(boxes->queue.size(), 64u);
    boxes->queue.clear();
    board.Reset();
    messagesMade.Reset();
}
