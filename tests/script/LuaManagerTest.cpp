// The script host: loading the script files, the sandbox, event handlers,
// script calls and effects, the command registry and the reload.
#include "script/LuaCall.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "script/LuaManager.h"
#include "script/LuaRoutine.h"
#include "script/ScriptLibrary.h"
#include "tests/script/LuaTestSupport.h"

#include <lua.hpp>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using luatest::LuaFixture;
using luatest::TestCommand;

// Matches whole lines only; a test that knows just a part of a message searches for it itself.
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each case writes one file, then the log and the globals show how far it got: skipped, refused at
// compiling, stopped while running, or run to its end.
TEST_F(LuaFixture, EveryScriptFileRunsInSortedOrderAndOneFailureStopsNone)
{
    struct Case {
        std::string file;
        std::string content;
        bool loaded;          // logged "Lua: script loaded"
        std::string warning;  // the first warning it gives, if any
        std::string marker;   // the global it set, when it ran
    };
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The leading escape byte and "Lua" are the mark by which Lua knows a precompiled chunk.
    const std::string binary = std::string("\x1bLuaQ\0\x01\x04", 8) + "markBinary = 1";
    // A file that compiles is logged as loaded even when it then fails: c_runtime.lua has both the
    // log line and a warning, and the globals it set before error() stay. Names that begin with a
    // dot, files and folders alike, are passed over without a log line or a warning.
    const std::vector<Case> cases = {
        { "scripts/a_plain.lua", "markPlain = 1 order = (order or '') .. 'a'", true, "", "markPlain" },
        { "scripts/b_compile.lua", "markCompile = = 1", false, "Lua: Error loading script file ", "" },
        { "scripts/c_runtime.lua", "markRuntime = 1 order = (order or '') .. 'c' error('boom')", true,
            "Lua: Error executing script file ", "markRuntime" },
        { "scripts/d_binary.lua", binary, false, "Lua: Error loading script file ", "" },
        { "scripts/.e_dot.lua", "markDot = 1", false, "", "" },
        { "scripts/z_later/f.lua", "markLater = 1 order = (order or '') .. 'f'", true, "", "markLater" },
        { "scripts/.hidden/g.lua", "markHiddenFolder = 1", false, "", "" },
    };
    // The files must be in place before Start, which is what loads them.
    for (const Case& c : cases)
        Write(c.file, c.content);
    Start();

    std::vector<std::string> lines = LogLines();
    std::vector<std::string> warnings = Warnings();
    for (const Case& c : cases) {
        std::string path = folder + c.file;
        // Compared with the expected flag, so a file that must not load fails the test if its line
        // does appear.
        EXPECT_EQ(Contains(lines, "Lua: script loaded " + path), c.loaded) << c.file;
        if (!c.warning.empty())
            EXPECT_TRUE(Contains(warnings, c.warning + path)) << c.file;
        if (!c.marker.empty())
            EXPECT_EQ(Global(c.marker), "1") << c.file;
    }
    // The four files that must not run have no marker in the table, so their globals are checked
    // here by name.
    EXPECT_EQ(Global("markCompile"), "nil");
    EXPECT_EQ(Global("markBinary"), "nil");
    EXPECT_EQ(Global("markDot"), "nil");
    EXPECT_EQ(Global("markHiddenFolder"), "nil");
    // Each script that runs appends its letter: a, then c before its error, then f from the
    // subfolder. The b file never compiled and so adds nothing.
    EXPECT_EQ(Global("order"), "acf");
    // Lua's own message follows each failure, naming the file relative to
    // the resources folder.
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
        [](const std::string& w) { return w.find("scripts/c_runtime.lua:1: boom") != std::string::npos; }));
    EXPECT_TRUE(Contains(warnings, "precompiled chunks are not accepted"));
}

// LuaRoot replaces the default folder and does not add to it: the script in scripts/ stays unread.
TEST_F(LuaFixture, TheScriptsFolderComesFromLuaRoot)
{
    Write("Setting.xml", "<SettingList><InitVars><var varID=\"LuaRoot\" varText=\"lua/game\"/></InitVars></SettingList>");
    // Read before Start, so that the setting is known when the host looks for its scripts.
    resources->LoadConfig();
    Write("scripts/a.lua", "markDefault = 1");
    Write("lua/game/b.lua", "markRoot = 1");
    Start();
    EXPECT_EQ(Global("markRoot"), "1");
    EXPECT_EQ(Global("markDefault"), "nil");
}

TEST_F(LuaFixture, TheSandboxRefusesFilesProgramsNativeCodeAndBytecode)
{
    Start();
    // A file that exists: a refusal that only "worked" because the file
    // was missing cannot pass.
    const std::string victim = dir.Write("victim", "keep me");
    const std::string quoted = "'" + victim + "'";

    // Everything that reaches files, programs, the environment, native code
    // or the interpreter's insides is simply not there.
    const std::vector<std::string> absent = { "io", "os.execute", "os.remove", "os.rename", "os.tmpname", "os.exit",
        "os.getenv", "os.setlocale", "dofile", "loadfile", "require", "module", "package", "debug", "newproxy",
        "string.dump" };
    // type() of an absent global or field is the text "nil". For a dotted name the table before
    // the dot must still exist, or the lookup itself would raise and Run would fail.
    for (const std::string& name : absent) {
        ASSERT_TRUE(Run("kind = type(" + name + ")")) << name;
        EXPECT_EQ(Global("kind"), "nil") << name;
    }

    // Bytecode does not load by any way in; and each way out is tried on
    // the victim, which must come through whole.
    const std::vector<std::string> refused = {
        "loadstring(string.char(27) .. 'LuaQ')",
        "load(function() if not sent then sent = true return string.char(27) .. 'LuaQ' end end)",
        "os.remove(" + quoted + ")",
        "os.rename(" + quoted + ", " + quoted + " .. '.moved')",
        "io.open(" + quoted + ", 'w'):write('x')",
        "loadfile(" + quoted + ")",
        "dofile(" + quoted + ")",
        "os.execute('rm ' .. " + quoted + ")",
    };
    // An expression counts as refused if it raises, as a call of an absent function does, or if it
    // gives nil, as loadstring and load do for a chunk they reject. Both flags are reset each time
    // so that no result carries over from the expression before.
    for (const std::string& expression : refused) {
        ASSERT_TRUE(Run("refused = nil sent = nil local ok, value = pcall(function() return " + expression
            + " end) refused = (not ok) or value == nil"))
            << expression;
        EXPECT_EQ(Global("refused"), "true") << expression;
    }
    // The disk is checked as well as the Lua results, since a call could do its work and still
    // report an error.
    EXPECT_EQ(test::ReadFile(victim), "keep me");
    EXPECT_FALSE(std::filesystem::exists(victim + ".moved"));

    // What stays: the clock and calendar, source chunks, print into the log.
    ASSERT_TRUE(Run("kept = type(os.time()) .. type(os.clock()) .. type(os.date('%Y')) .. type(os.difftime(2, 1))"));
    EXPECT_EQ(Global("kept"), "numbernumberstringnumber");
    // load takes its source piece by piece until the function returns nil, hence the sent2 flag
    // that hands the text out once. The sum is 2 from loadstring plus 40 from load.
    ASSERT_TRUE(Run("compiled = loadstring('return 1 + 1')() + load(function() if not sent2 then sent2 = true "
                    "return 'return 40' end end)()"));
    EXPECT_EQ(Global("compiled"), "42");
    // print joins its arguments with tabs into one log line, and nil and true are written out as
    // words.
    ASSERT_TRUE(Run("print('from a script', 7, nil, true)"));
    EXPECT_TRUE(Contains(LogLines(), "from a script\t7\tnil\ttrue"));
}

// Every C function the sandbox leaves has been looked at for what one call
// of it can cost (ScriptLibrary.cpp lists each with its bound): a library
// function added to the state without that look fails here, and so does a
// listed one that is no longer there.
TEST_F(LuaFixture, EveryLibraryFunctionLeftToScriptsHasBeenReviewed)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    lua_State* state = host->GetState();
    std::set<std::string> reviewed;
    for (const LibraryFunctionReview& entry : ReviewedLibraryFunctions())
        reviewed.insert(entry.name);
    const std::vector<std::string> primitives = PrimitiveNames();
    std::set<std::string> seen;
    // Goes through the table on top of the stack and leaves it there. Lua functions are passed
    // over, since only C functions need an entry on the list.
    auto walk = [&](const std::string& prefix) {
        lua_pushnil(state);
        while (lua_next(state, -2) != 0) {
            // The key's type is tested before lua_tostring is used on it: that call turns a number
            // key into a string in place, which would confuse the next lua_next.
            if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1)) {
                const std::string name = prefix + lua_tostring(state, -2);
                seen.insert(name);
                // Commands, primitives and getObjects are the host's own additions. They are
                // excused only as plain globals; inside a library table the same name would still
                // need a review.
                const bool host_own = prefix.empty()
                    && (host->FindCommand(name) || name == "getObjects"
                        || std::find(primitives.begin(), primitives.end(), name) != primitives.end());
                EXPECT_TRUE(host_own || reviewed.count(name)) << name << " is left to scripts without a review";
            }
            // Drops the value and keeps the key, from which lua_next finds the following entry.
            lua_pop(state, 1);
        }
    };
    // The globals table stays on the stack below the library tables, so the lookups in the loop
    // find it at -1; the last pop after the loop removes it.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    walk("");
    for (const char* table : { "string", "table", "math", "os", "coroutine" }) {
        lua_getfield(state, -1, table);
        ASSERT_TRUE(lua_istable(state, -1)) << table;
        walk(std::string(table) + ".");
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    // The other direction: a name that is on the list but was not met in the walk.
    for (const std::string& name : reviewed)
        EXPECT_TRUE(seen.count(name)) << name << " is reviewed but not in the sandbox";
}

// The host has to look up handlers and set its commands without triggering metamethods.
TEST_F(LuaFixture, HostFunctionsRaiseNoErrorsWhateverTheGlobalsHold)
{
    // Globals that raise on every lookup and assignment must not reach the
    // host's own lookups.
    Write("scripts/a.lua",
        "function Inventory_onShow() rawset(_G, 'shown', 1) end "
        "setmetatable(_G, { __index = function() error('no such global') end,"
        "                   __newindex = function() error('read only') end })");
    Start();
    LuaManager* host = LuaManager::Instance();
    EXPECT_TRUE(host->RaiseEvent("Inventory", "Show"));
    // No such handler exists, so an ordinary lookup would run __index and raise; the event must
    // still count as handled without error.
    EXPECT_TRUE(host->RaiseEvent("Inventory", "Missing"));
    // Registered after the metatable is in place, so adding the command's global must get past
    // __newindex as well.
    host->RegisterCommand(std::make_unique<TestCommand>("cmd", std::vector<int> {}));
    EXPECT_TRUE(Run("rawset(_G, 'ok', pcall(cmd))"));
    EXPECT_EQ(Global("ok"), "true");
    EXPECT_EQ(Global("shown"), "1");
}

// A handler is the global named after the object and the event, such as Inventory_onExpand. The
// result is false only for a handler that ran and failed; where there is no function to call it is
// true.
TEST_F(LuaFixture, EventHandlersAreCalledWhenDefined)
{
    Write("scripts/events.lua",
        "function Inventory_onExpand() expanded = (expanded or 0) + 1 end "
        "Inventory_onCollapse = { } "
        "function Hint_onCharge() error('bad handler') end");
    Start();
    LuaManager* host = LuaManager::Instance();
    // CallEventHandler takes the event first and the object second, the reverse of RaiseEvent.
    EXPECT_TRUE(host->CallEventHandler("Expand", "Inventory"));
    EXPECT_EQ(Global("expanded"), "1");
    EXPECT_TRUE(host->CallEventHandler("Collapse", "Inventory")) << "a table is no handler";
    EXPECT_TRUE(host->CallEventHandler("Show", "Inventory")) << "a missing handler is no error";
    EXPECT_FALSE(host->CallEventHandler("Charge", "Hint"));
    EXPECT_EQ(CountWarnings("Lua events: handler function run error - Hint_onCharge"), 1);
    // The function, the table, the missing name and the error must each leave Lua's stack as it
    // was; leftovers would pile up with every event.
    EXPECT_EQ(lua_gettop(host->GetState()), 0);
}

// Builds a call from one XML element. The tests pass 2 for run elements and 1 for effect elements.
// The document ends with this function, so the returned call is used after its XML is gone. An
// element without an id gives a null pointer.
std::shared_ptr<LuaCall> Parse(const std::string& xml, int kind)
{
    tinyxml2::XMLDocument document;
    document.Parse(xml.c_str());
    return LuaManager::Instance()->CreateRoutineFromXml(document.RootElement(), kind);
}

// Every attribute but id and sourceID reaches the function in its args table, as text.
TEST_F(LuaFixture, RunElementsCallTheirFunctionWithTheirAttributes)
{
    Write("scripts/calls.lua",
        "function show(args) seen = args.node .. ',' .. args.count .. ',' .. tostring(args.id) .. ',' .."
        " tostring(args.sourceID) .. ',' .. args.object .. ',' .. args.widget end");
    Start();
    LuaManager* host = LuaManager::Instance();

    auto call = Parse("<run id=\"show\" sourceID=\"lantern\" node=\"moon\" count=\"2\" object=\"o\" widget=\"w\"/>", 2);
    ASSERT_TRUE(call);
    // The element asks for "lantern", so a run from "door" is turned down before the function is
    // called, and seen stays nil.
    EXPECT_FALSE(host->RunRoutine("door", false, call)) << "another source";
    EXPECT_EQ(Global("seen"), "nil");
    EXPECT_TRUE(host->RunRoutine("lantern", false, call));
    EXPECT_EQ(Global("seen"), "moon,2,nil,nil,o,w");
    // The second argument set to true passes over the source check that refused the same call
    // above.
    EXPECT_TRUE(host->RunRoutine("door", true, call)) << "forced";

    EXPECT_FALSE(Parse("<run sourceID=\"any\"/>", 2)) << "no id";
    // The source "any" lets "door" through, so the failure comes from the missing function and is
    // logged.
    auto missing = Parse("<run id=\"nowhere\" sourceID=\"any\"/>", 2);
    EXPECT_FALSE(host->RunRoutine("door", false, missing));
    EXPECT_EQ(CountWarnings("Lua call: call function run error. nowhere"), 1);
    EXPECT_EQ(lua_gettop(host->GetState()), 0);
}

// An effect function's return value is the stage of its next call, and 0 asks for the closing call
// with stage 0. RunRoutine makes the first call, with stage 1, at once; the later ones come from
// Update.
TEST_F(LuaFixture, EffectsRunInStagesUntilTheyReturnZero)
{
    // fx returns its next stage as the string '2', which is accepted like a number, while the
    // table that bad returns is not. The closing call of fx returns nothing, which is no error.
    Write("scripts/effects.lua",
        "stages = '' "
        "function fx(id, args, stage) stages = stages .. stage "
        "  if stage == 1 then return '2' elseif stage == 2 then return 0 end end "
        "function bad(id, args, stage) stages = stages .. 'b' .. stage return {} end "
        "function objects(id, args, stage) names = getObjects(id) return 0 end");
    Start();
    LuaManager* host = LuaManager::Instance();
    // The level's nodes the effects name.
    LMap map;
    for (const char* name : { "a", "b", "c" })
        map.AddNode(new Node(name));
    objects.MakeQuestLogic().gameMap = &map;

    auto effect = Parse("<effect id=\"fx\" sourceID=\"any\" object=\"a, b\" widget=\"w\"/>", 1);
    // Only looks at the id the next effect will get and does not use it up, so it can be read
    // before the run.
    int id = LuaManager::NextEffectId();
    EXPECT_TRUE(host->RunRoutine("x", false, effect));
    EXPECT_TRUE(host->IsEffectRunning(id));
    EXPECT_FALSE(host->RunRoutine("x", false, effect)) << "already running";
    EXPECT_EQ(Global("stages"), "1");
    // One pass makes two calls: stage 2 returns 0 and stage 0 follows, so "1" grows to "120".
    host->Update(true);
    EXPECT_EQ(Global("stages"), "120") << "stage 2 returned 0: the last call follows at once";
    EXPECT_FALSE(host->IsEffectRunning(id)) << "stopped at the end of the pass";

    auto wrong = Parse("<effect id=\"bad\"/>", 1);
    EXPECT_FALSE(host->RunRoutine("x", true, wrong));
    // Even after a wrong return value the effect gets its closing call, so b1 is followed by b0
    // and the script can still clean up.
    EXPECT_EQ(Global("stages"), "120b1b0");
    EXPECT_EQ(CountWarnings("Lua effects: effect script function returns wrong (non-numeric) value. bad"), 1);
    host->Update(true);
    // The refused second run of fx took no id, so this effect has the one right after it.
    EXPECT_FALSE(host->IsEffectRunning(id + 1));

    // getObjects: the object names of a running effect, warnings otherwise.
    auto named = Parse("<effect id=\"objects\" object=\"a, b;;c\"/>", 1);
    ASSERT_TRUE(host->RunRoutine("x", true, named));
    EXPECT_TRUE(Run("joined = table.concat(names, '|')"));
    EXPECT_EQ(Global("joined"), "a|b|c");
    // 'x' is no number and gives the first warning. Both -1 and the id of the finished fx are
    // numbers without a running effect, hence two of the second warning; each of the three calls
    // returns nil.
    EXPECT_TRUE(Run("r1 = getObjects('x') r2 = getObjects(-1) r3 = getObjects(" + std::to_string(id) + ")"));
    EXPECT_EQ(CountWarnings("Lua effects: getObjects no effect id."), 1);
    EXPECT_EQ(CountWarnings("Lua effects: getObjects wrong effect id."), 2);
    EXPECT_EQ(Global("r1") + Global("r2") + Global("r3"), "nilnilnil");
    // The effects and the quest logic are ended while the map still exists: gameMap points to a
    // local of this test.
    host->StopGameRoutines();
    objects.EndQuestLogic();
}

// Separators at either end still leave an empty name there: ",a" gives "" and "a". An empty text
// gives no names at all, not one empty name.
TEST(LuaObjectNames, SeparatorRunsCountAsOne)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(SplitObjectNames("a, b"), (Names { "a", "b" }));
    EXPECT_EQ(SplitObjectNames("a,,b"), (Names { "a", "b" }));
    EXPECT_EQ(SplitObjectNames(",a"), (Names { "", "a" }));
    EXPECT_EQ(SplitObjectNames("a;"), (Names { "a", "" }));
    EXPECT_EQ(SplitObjectNames(""), Names {});
}

// A second registration under the same id is dropped with a warning, and both the Lua global and
// FindCommand go on leading to the first.
TEST_F(LuaFixture, ADuplicateCommandIdKeepsTheFirstCommand)
{
    Start();
    LuaManager* host = LuaManager::Instance();
    auto first = std::make_unique<TestCommand>("dup", std::vector<int> {});
    // Kept from before the move, to compare with what FindCommand returns.
    TestCommand* firstCommand = first.get();
    host->RegisterCommand(std::move(first));
    host->RegisterCommand(std::make_unique<TestCommand>("dup", std::vector<int> {}));
    EXPECT_EQ(CountWarnings("Lua effects: duplicate command id : dup"), 1);
    ASSERT_TRUE(Run("dup()"));
    EXPECT_EQ(firstCommand->calls.size(), 1u);
    EXPECT_EQ(host->FindCommand("dup"), firstCommand);
}

// Reload takes two callbacks: the first runs while the old commands still exist, the second once
// they are gone and new ones can be registered. Whatever points at an old command has to be let go
// in the first.
TEST_F(LuaFixture, AReloadEmptiesTheEffectTableFirstAndKeepsCountingEffectIds)
{
    Write("scripts/fx.lua", "function fx(id, args, stage) print('fx ' .. id .. ' ' .. stage) return 0 end");
    Start();
    LuaManager* host = LuaManager::Instance();
    host->RegisterCommand(std::make_unique<TestCommand>("quest", std::vector<int> {}));

    auto effect = Parse("<effect id=\"fx\"/>", 1);
    int first = LuaManager::NextEffectId();
    ASSERT_TRUE(host->RunRoutine("x", true, effect));
    host->Update(false);

    std::vector<std::string> order;
    host->Reload(
        [&] {
            order.push_back("clear");
            EXPECT_NE(host->FindCommand("quest"), nullptr) << "the commands are still alive";
        },
        [&] {
            order.push_back("register");
            EXPECT_EQ(host->FindCommand("quest"), nullptr);
            // Commands do not survive a reload by themselves; without this line the quest() call
            // at the end would fail.
            host->RegisterCommand(std::make_unique<TestCommand>("quest", std::vector<int> {}));
        });
    EXPECT_EQ(order, (std::vector<std::string> { "clear", "register" }));

    // The task list's call made before the reload runs in the new state.
    ASSERT_TRUE(host->RunRoutine("x", true, effect));
    host->Update(false);
    std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(Contains(lines, "fx " + std::to_string(first) + " 1"));
    EXPECT_TRUE(Contains(lines, "fx " + std::to_string(first + 1) + " 1")) << "the id after the reload is new";
    // Two runs, one on each side of the reload, have used two ids. Starting the count afresh would
    // let an id remembered from before the reload name a different effect.
    EXPECT_EQ(LuaManager::NextEffectId(), first + 2);
    // Loaded once by Start and once by Reload.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Lua: script loaded " + folder + "scripts/fx.lua"), 2);
    EXPECT_TRUE(Run("quest()"));
}

} // namespace

namespace {

// Routines without an owner window belong to the game and stop with it; the others stop by the
// name of their window.
TEST_F(LuaFixture, EffectsAreStoppedByOwnerAndFoundByTheirIds)
{
    // fx asks for stage 1 again and again and returns 0 only at stage 0, so it does not end on its
    // own: a stopped effect here was stopped by the host. In Lua 0 counts as true, so the and/or
    // expression does give 0.
    Write("scripts/fx.lua", "function fx(id, args, stage) return stage == 0 and 0 or 1 end "
                            "function probe() found = getObjects ~= nil end");
    Start();
    LuaManager* host = LuaManager::Instance();
    auto game = host->CreateRoutine("fx", "", {});
    auto window = host->CreateRoutine("fx", "", { { "a", "1" } });
    window->SetOwnerWindow("Pause");
    ASSERT_TRUE(host->RunRoutine("x", true, game));
    ASSERT_TRUE(host->RunRoutine("x", true, window));
    // Read after the runs, since an effect takes its id when it is started.
    const int gameId = game->GetEffectId();
    const int windowId = window->GetEffectId();

    host->SetEffectSkipStage(windowId, 2);
    EXPECT_EQ(window->GetSkipCount(), 2);
    // An id with no effect behind it only gives a warning, and nothing is changed.
    host->SetEffectSkipStage(-5, 2);
    EXPECT_EQ(CountWarnings("Lua effects: wrong effect id , stage skip not changed."), 1);

    // Stops the routine without an owner and leaves the one owned by "Pause" running.
    host->StopGameRoutines();
    EXPECT_FALSE(host->IsEffectRunning(gameId));
    EXPECT_TRUE(host->IsEffectRunning(windowId));
    host->StopWidgetRoutines("Other");
    EXPECT_TRUE(host->IsEffectRunning(windowId));
    host->StopWidgetRoutines("Pause");
    EXPECT_FALSE(host->IsEffectRunning(windowId));

    // The primitives read the effect id as the first argument of their call.
    lua_State* state = host->GetState();
    // The pushed value stands in for a primitive's first argument. A text is refused as no id at
    // all; windowId is a number, but its effect has been stopped above, so it gets the other
    // warning. Both give -1.
    lua_pushstring(state, "x");
    EXPECT_EQ(host->GetEffectIdArg("eFade"), -1);
    // Clears the stack so that the next value pushed is again the first argument.
    lua_settop(state, 0);
    lua_pushnumber(state, windowId);
    EXPECT_EQ(host->GetEffectIdArg("eMove"), -1);
    lua_settop(state, 0);
    EXPECT_EQ(CountWarnings("Lua effects: wrong first parameter, effect id expected. Effect:eFade"), 1);
    EXPECT_EQ(CountWarnings("Lua effects: wrong effect id. Effect:eMove"), 1);
}

} // namespace
