// Writes random but well-formed scripts from a grammar over what the
// sandbox leaves to scripts (every library function it keeps) and the
// game's own commands (each called with arguments of its declared types or
// of random ones), and runs them in the real script host: as a script file,
// as effects stepped over a few frames, as event handlers. The input's bytes
// are the generator's choices, so the fuzzer's mutations stay scripts.
//
// Fails on a crash, a sanitizer report, an error escaping a protected call,
// a heap past its cap, and a call past its budget: every call the host makes
// must end within a bound of processor time a little above its own time
// budget, whatever the script does in it (loops, patterns, sorts, nested
// calls, coroutines, the commands).

#include "app/ResourcePaths.h"
#include "script/EffectPrimitive.h"
#include "script/LuaCall.h"
#include "script/LuaCommand.h"
#include "script/LuaManager.h"
#include "script/LuaQuestCommands.h"
#include "script/ScriptLibrary.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The host's budgets, smaller than the game's so that an input runs fast.
constexpr long long kInstructionBudget = 300000;
constexpr long long kTimeBudgetMs = 150;
constexpr size_t kHeapLimit = size_t(8) << 20;
// A call of the host that takes longer than this (processor time of this
// thread) has run past its budget: far above the budget itself, since the
// sanitizer's allocator sometimes spends a second or two of a call handing
// memory back to the system on a busy machine.
constexpr double kCallLimitSeconds = 10.0;

double ThreadSeconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs one call of the host and fails the input when it took too long.
template <class Call>
void Timed(const char* what, Call call)
{
    const double start = ThreadSeconds();
    call();
    const double spent = ThreadSeconds() - start;
    if (spent > kCallLimitSeconds) {
        std::fprintf(stderr, "%s ran %.2f s of processor time, past its budget\n", what, spent);
        std::abort();
    }
}

struct Callable {
    std::string name;
    // The declared argument types of a command (empty for a library
    // function, whose arguments are all random).
    std::vector<int> declaration;
    bool command = false;
};

// Texts the generator draws from: names the game's windows and nodes have,
// patterns of every kind (some that backtrack hard), formats, plain words.
const char* const kTexts[] = { "", "a", "Inventory", "MainMenu", "TasksList", "Hint", "scene1", "door", "key", "x",
    "%d+", "(%w+)=(%w+)", "a*", "a?", "a-b", "[^%s]+", "%b()", "%f[%a]", "(a*)*b", "((((a))))", "%1", "[a-", "%",
    "^$", ".-$", "%s*(.-)%s*", "%5.2f", "%s %q", "%c", "%99d", "(", ")", "[%]]", "%z", "\\0", "levelMusicID",
    "Sound", "Music", "show", "hide", "play", "stop", "pause", "reset", "new", "restart", "users", "../x", "a.xml" };

const char* const kNumbers[] = { "0", "1", "-1", "2", "3", "7", "10", "100", "1000", "65536", "2^31", "-2^31",
    "2^31 - 1", "2^53", "1e308", "-1e308", "1/0", "-1/0", "0/0", "0.5", "-0.25", "1e-300", "300000", "2^32" };

class ScriptWriter {
public:
    ScriptWriter(FuzzedDataProvider& data, const std::vector<Callable>& callables)
        : data_(data), callables_(callables)
    {
    }

    std::string Program()
    {
        std::string out;
        const int statements = data_.ConsumeIntegralInRange(1, 12);
        for (int i = 0; i < statements && data_.remaining_bytes() > 0; ++i)
            out += Statement(0) + "\n";
        // A few effects and handlers for the host to call afterwards.
        for (int i = 0; i < 2; ++i)
            out += "function fx" + std::to_string(i) + "(id, args, stage)\n" + Block(1)
                + "  if stage < 3 then return stage + 1 end return 0\nend\n";
        out += "function Inventory_onShow()\n" + Block(1) + "end\n";
        out += "function Hint_onCharge()\n" + Block(1) + "end\n";
        return out;
    }

private:
    std::string Block(int depth)
    {
        std::string out;
        const int statements = data_.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < statements && data_.remaining_bytes() > 0; ++i)
            out += "  " + Statement(depth) + "\n";
        return out;
    }

    std::string Name()
    {
        static const char* const names[] = { "a", "b", "c", "t", "s", "n", "f", "co" };
        return names[data_.ConsumeIntegralInRange<size_t>(0, std::size(names) - 1)];
    }

    std::string Statement(int depth)
    {
        const int deeper = depth + 1;
        const bool nest = depth < 3;
        switch (data_.ConsumeIntegralInRange(0, nest ? 11 : 4)) {
        case 0:
            return Name() + " = " + Expression(deeper);
        case 1:
            return "local " + Name() + " = " + Expression(deeper);
        case 2:
        case 3:
            return Call(deeper);
        case 4:
            return Name() + "[" + Expression(deeper) + "] = " + Expression(deeper);
        case 5:
            return "for i = " + Number() + ", " + Number() + " do\n" + Block(deeper) + "end";
        case 6:
            return "while " + Expression(deeper) + " do\n" + Block(deeper) + "end";
        case 7:
            return "if " + Expression(deeper) + " then\n" + Block(deeper) + "else\n" + Block(deeper) + "end";
        case 8:
            return "function " + Name() + "(x, y)\n" + Block(deeper) + "  return " + Expression(deeper) + "\nend";
        case 9:
            return "pcall(function()\n" + Block(deeper) + "end)";
        case 10:
            return "co = coroutine.wrap(function(x)\n" + Block(deeper) + "  coroutine.yield(x)\n" + Block(deeper)
                + "end) pcall(co, 1) pcall(co, 2)";
        default:
            return "repeat\n" + Block(deeper) + "until " + Expression(deeper);
        }
    }

    std::string Number() { return kNumbers[data_.ConsumeIntegralInRange<size_t>(0, std::size(kNumbers) - 1)]; }

    std::string Text()
    {
        std::string text = kTexts[data_.ConsumeIntegralInRange<size_t>(0, std::size(kTexts) - 1)];
        std::string quoted = "'";
        for (char c : text)
            quoted += (c == '\'' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        return quoted + "'";
    }

    std::string Expression(int depth)
    {
        const bool nest = depth < 5;
        switch (data_.ConsumeIntegralInRange(0, nest ? 12 : 3)) {
        case 0:
            return Number();
        case 1:
            return Text();
        case 2:
            return Name();
        case 3:
            return data_.ConsumeBool() ? "true" : "nil";
        case 4:
            return "{ " + Expression(depth + 1) + ", " + Expression(depth + 1) + ", k = " + Expression(depth + 1) + " }";
        case 5: {
            static const char* const operators[] = { " + ", " - ", " * ", " / ", " % ", " ^ ", " .. ", " == ", " < ",
                " and ", " or " };
            return "(" + Expression(depth + 1) + operators[data_.ConsumeIntegralInRange<size_t>(0, std::size(operators) - 1)]
                + Expression(depth + 1) + ")";
        }
        case 6:
            return "(not " + Expression(depth + 1) + ")";
        case 7:
            return "#" + Name();
        case 8:
            return "string.rep(" + Text() + ", " + Number() + ")";
        case 9:
            return "function(x) " + Block(depth + 1) + " return x end";
        default:
            return Call(depth + 1);
        }
    }

    // A call of a library function or a game command.
    std::string Call(int depth)
    {
        const Callable& callee = callables_[data_.ConsumeIntegralInRange<size_t>(0, callables_.size() - 1)];
        std::string out = callee.name + "(";
        const bool declared = callee.command && data_.ConsumeBool();
        const size_t count = declared ? callee.declaration.size() : data_.ConsumeIntegralInRange<size_t>(0, 4);
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                out += ", ";
            out += declared ? Typed(callee.declaration[i], depth) : Expression(depth);
        }
        return out + ")";
    }

    std::string Typed(int type, int depth)
    {
        switch (type) {
        case LuaCommand::kNumeric:
            return Number();
        case LuaCommand::kText:
            return Text();
        case LuaCommand::kBoolean:
            return data_.ConsumeBool() ? "true" : "false";
        case LuaCommand::kTable:
            return "{ a = " + Text() + ", b = " + Number() + " }";
        default:
            return Expression(depth);
        }
    }

    FuzzedDataProvider& data_;
    const std::vector<Callable>& callables_;
};

// What scripts may call: every library function the sandbox keeps, and the
// commands the host has registered (by their Lua names).
std::vector<Callable> Callables(LuaManager& host)
{
    std::vector<Callable> callables;
    for (const LibraryFunctionReview& entry : ReviewedLibraryFunctions())
        callables.push_back(Callable { entry.name, {}, false });
    lua_State* state = host.GetState();
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1)) {
            const std::string name = lua_tostring(state, -2);
            if (LuaCommand* command = host.FindCommand(name))
                callables.push_back(Callable { name, command->GetDeclaration(), true });
        }
        lua_pop(state, 1);
    }
    // The effect primitives and getObjects take an effect id first.
    for (const std::string& name : PrimitiveNames())
        callables.push_back(Callable { name, {}, false });
    callables.push_back(Callable { "getObjects", {}, false });
    return callables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        SetResourcesFolder("fuzz-no-such-folder/");
        return true;
    }();
    (void)once;

    // One host for every input, its state built afresh each time.
    static Owned<LuaManager> hostMade;
    LuaManager* host = &hostMade.Ensure();
    host->init();
    host->SetInstructionBudget(kInstructionBudget);
    host->SetTimeBudget(kTimeBudgetMs);
    host->SetHeapLimit(kHeapLimit);
    if (!host->GetState())
        return 0;
    // The game's own commands (with no game around them they find nothing
    // to act on, but their argument handling and guards all run).
    RegisterQuestCommands(*host, nullptr);

    FuzzedDataProvider provider(data, size);
    static std::vector<Callable> callables;
    callables = Callables(*host);
    const std::string script = ScriptWriter(provider, callables).Program();
    // TV_FUZZ_PRINT=1 shows the script an input makes (to read a find).
    static const bool print = std::getenv("TV_FUZZ_PRINT") != nullptr;
    if (print)
        std::fprintf(stderr, "--- script ---\n%s--- end ---\n", script.c_str());

    Timed("the script file", [&] { host->RunScriptBuffer(script, "grammar", "@grammar.lua"); });
    // Its effects, stepped over a few frames (one with a click), and its
    // handlers.
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<LuaCall> effect
            = host->CreateRoutine("fx" + std::to_string(i), "any", { { "k", "v" }, { "n", "3" } });
        Timed("an effect's start", [&] { host->RunRoutine("fuzz", true, effect); });
    }
    for (int frame = 0; frame < 4; ++frame)
        Timed("a frame of the effects", [&] { host->Step(0.05 * frame, frame == 2, false); });
    Timed("a handler", [&] { host->RaiseEvent("Inventory", "Show"); });
    Timed("a handler", [&] { host->RaiseEvent("Hint", "Charge"); });
    if (host->HeapUsed() > kHeapLimit + (size_t(4) << 20)) {
        std::fprintf(stderr, "the script heap holds %zu bytes, past its cap\n", host->HeapUsed());
        std::abort();
    }
    if (lua_gettop(host->GetState()) != 0) {
        std::fprintf(stderr, "the host left %d values on the stack\n", lua_gettop(host->GetState()));
        std::abort();
    }
    host->Shutdown();
    return 0;
}
