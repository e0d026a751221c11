#include "script/LuaManager.h"

#include "quest/BaseResources.h"
#include "quest/GamePort.h"
#include "quest/QUItemManager.h"
#include "app/NextChange.h"
#include "app/ParseUtils.h"
#include "app/PakFile.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/GameBoard.h"
#include "script/LuaCall.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "script/LuaCommand.h"
#include "script/LuaObjectCommands.h"
#include "script/LuaRoutine.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/ScriptEvents.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

namespace {

using Guard = LuaManager::Guard;

// The hook runs every kHookInterval instructions. (A hook at every return
// as well made scripts that allocate in a loop several times slower under
// the sanitizers; the library functions that can run long in one call ask
// the time budget themselves as they end, see ScriptLibrary.h, and so do
// the game's commands, in DispatchCommand.)
constexpr int kGuardMask = LUA_MASKCOUNT;

uint64_t SteadyMilliseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

Guard* GuardOf(lua_State* state)
{
    void* data = nullptr;
    lua_getallocf(state, &data);
    return static_cast<Guard*>(data);
}

// Looks at the time budget outside the hook (see below).
void AskTimeBudget(Guard& guard, lua_State* thread, bool describePlace = true);

// An allocation this large is the work of one call that ran a while (a
// compile, a text or table built in one piece): it looks at the clock.
constexpr size_t kTimedAllocationBytes = size_t(64) << 10;

// The script state's allocator: the standard one, counting what the state
// holds. While a script runs (not the host code it called), growth past
// the cap is refused; Lua then raises "not enough memory" in the script.
// A large allocation asks the time budget first: a loop of few
// instructions around a library call that handles megabytes would
// otherwise run a thousand of them before the hook looks at the clock.
// Once the call is being abandoned, the script's growth is refused too:
// the allocator cannot tell which thread asks, and a coroutine would
// otherwise go on with its library calls until its own hook came round.
void* GuardedAlloc(void* data, void* block, size_t oldSize, size_t newSize)
{
    auto* guard = static_cast<Guard*>(data);
    const size_t held = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        guard->heapUsed -= std::min(held, guard->heapUsed);
        return nullptr;
    }
    const bool scriptGrows = newSize > held && guard->depth > 0 && guard->hostFrames == 0;
    if (scriptGrows && newSize >= kTimedAllocationBytes)
        AskTimeBudget(*guard, nullptr);
    if (scriptGrows && guard->abandoning)
        return nullptr;
    if (scriptGrows && guard->heapUsed + (newSize - held) > guard->heapLimit) {
        if (!guard->heapWarned) {
            guard->heapWarned = true;
            try {
                LogWarning("Lua: the scripts' memory is full (" + std::to_string(guard->heapLimit >> 20)
                    + " MB): an allocation of " + std::to_string(newSize) + " bytes refused");
            } catch (...) {
            }
        }
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown)
        guard->heapUsed = guard->heapUsed - std::min(held, guard->heapUsed) + newSize;
    // The host's own large allocations during a call count too.
    // (The block just moved may be a thread's stack: the place is not
    // looked up then.)
    if (grown && !scriptGrows && newSize >= kTimedAllocationBytes && newSize > held && guard->depth > 0)
        AskTimeBudget(*guard, nullptr, false);
    return grown;
}

int AtPanic(lua_State* state)
{
    const char* message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "?";
    std::fprintf(stderr, "!Die: Lua: error outside a protected call: %s\n", message);
    return 0;
}

// Whether the call under way has to stop: its time is up, its instruction
// budget (counted by the hook) is spent, or the player asked to quit. Sets
// the reason once; an abandoned call stays abandoned until the outermost
// call returns.
enum class CheckFrom { Hook, Return, Library, Command };

// A call that has run this long (or past one count of the hook) stops for a
// quit; a shorter one (the shutdown's own handlers) runs on.
constexpr uint64_t kQuitAfterMs = 100;

// Whether the time budget is spent, asked once the clock is past the
// deadline: the call's own processor time counts, so that a script is not
// stopped because other programs had the processor; while it has used less
// than its budget the deadline moves on by what is left, up to
// kTimeBudgetClockFactor budgets on the clock.
bool TimeBudgetSpent(Guard& guard)
{
    const uint64_t now = guard.now();
    if (now < guard.deadline)
        return false;
    if (!guard.processorNow)
        return true;
    const uint64_t budget = uint64_t(std::max(0LL, guard.callBudgetMs));
    const uint64_t latest = guard.started + budget * uint64_t(LuaManager::kTimeBudgetClockFactor);
    const uint64_t used = guard.processorNow() - guard.processorStarted;
    if (used >= budget || now >= latest)
        return true;
    guard.deadline = std::min(now + (budget - used), latest);
    return false;
}

bool MustAbandon(Guard& guard, CheckFrom from, int interval)
{
    const bool fromHook = from == CheckFrom::Hook;
    // Code run outside the host's calls (tests reading globals) is not
    // counted.
    if (guard.depth == 0)
        return false;
    if (guard.abandoning)
        return true;
    if (fromHook) {
        ++guard.ticks;
        guard.left -= interval;
    }
    // A quit stops a call that has run for a while, not one that just
    // began (the shutdown's own handlers still run).
    const bool ranAWhile = guard.ticks > 1 || (guard.now && guard.now() >= guard.started + kQuitAfterMs);
    const bool quitCounts = from == CheckFrom::Library || (from != CheckFrom::Command && ranAWhile);
    guard.abandonedForQuit = false;
    if (Platform::QuitRequested() && quitCounts) {
        guard.abandonReason = "the game is quitting";
        guard.abandonedForQuit = true;
    } else if (guard.left < 0) {
        guard.abandonReason = "it ran past its budget of " + std::to_string(guard.budget) + " instructions";
    } else if (guard.now && TimeBudgetSpent(guard)) {
        guard.abandonReason = guard.callBudgetMs < guard.timeBudgetMs
            ? "it ran past the " + std::to_string(guard.callBudgetMs) + " ms left of the time budget of "
                + std::to_string(guard.timeBudgetMs) + " ms the script calls of one frame share"
            : "it ran past its time budget of " + std::to_string(guard.timeBudgetMs) + " ms";
    } else {
        return false;
    }
    guard.abandoning = true;
    return true;
}

// Writes the message of an abandoned call into the buffer: where the script
// was (the function at that level of the thread's stack: 0 from the hook,
// 1 from a library function the script called) and why it stops; the
// first such message of the call is kept for its report.
void AbandonMessage(lua_State* thread, Guard& guard, int level, char* buffer, size_t size)
{
    lua_Debug where {};
    std::string place = "?";
    std::string function = "a function";
    // The innermost script function from that level out (a C function, the
    // one returning or the library function asking, has no line).
    for (; lua_getstack(thread, level, &where); ++level) {
        if (!lua_getinfo(thread, "Sln", &where) || where.currentline <= 0)
            continue;
        place = std::string(where.short_src) + ":" + std::to_string(where.currentline);
        if (where.name)
            function = std::string("function '") + where.name + "'";
        else if (where.what && std::string(where.what) == "main")
            function = "the main chunk";
        break;
    }
    std::snprintf(buffer, size, "%s: script stopped in %s: %s", place.c_str(), function.c_str(),
        guard.abandonReason.c_str());
    // The first is what the call reports (see ProtectedCall).
    if (guard.abandonMessage.empty())
        guard.abandonMessage = buffer;
}

void GuardHook(lua_State* thread, lua_Debug* event);

// The message handler of the host's calls. Lua's error value may be any
// value; the report needs a text: a number becomes its text, and nil, a
// table, a function (error(nil), error({}), a table whose __tostring
// fails: none of it is called) becomes one naming where the script raised
// it and what it raised. A text stays as it is.
int DescribeErrorValue(lua_State* thread)
{
    const int type = lua_type(thread, 1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        lua_tostring(thread, 1);
        lua_settop(thread, 1);
        return 1;
    }
    char place[256] = "";
    lua_Debug where {};
    for (int level = 1; lua_getstack(thread, level, &where); ++level) {
        if (!lua_getinfo(thread, "Sl", &where) || where.currentline <= 0)
            continue;
        std::snprintf(place, sizeof place, "%s:%d: ", where.short_src, where.currentline);
        break;
    }
    if (type == LUA_TNIL)
        lua_pushfstring(thread, "%serror value is nil", place);
    else
        lua_pushfstring(thread, "%serror value is a %s", place, lua_typename(thread, type));
    return 1;
}

// The part of every message of an abandoned call.
constexpr const char* kStoppedMark = "script stopped";

bool IsAbandonReport(lua_State* thread)
{
    size_t length = 0;
    const char* text = lua_type(thread, -1) == LUA_TSTRING ? lua_tolstring(thread, -1, &length) : nullptr;
    return text && std::string_view(text, length).find(kStoppedMark) != std::string_view::npos;
}

void ReplaceTopMessage(lua_State* thread, const std::string& message)
{
    lua_pop(thread, 1);
    lua_pushlstring(thread, message.data(), message.size());
}

// From here on every Lua instruction of the thread (and of the main
// thread) ends the call, so that a script's own pcall cannot hold it.
void StopAtEveryInstruction(lua_State* thread, Guard& guard)
{
    lua_sethook(thread, GuardHook, kGuardMask, 1);
    if (guard.mainThread && guard.mainThread != thread)
        lua_sethook(guard.mainThread, GuardHook, kGuardMask, 1);
}

// For work that runs long in one call outside the hook's count (a large
// allocation, a compile): when the call is past its budget, the script
// stops at its next instruction, on the thread given (a null thread: the
// main one; a coroutine then stops at its next allocation, which is
// refused, or its next count of the hook).
void AskTimeBudget(Guard& guard, lua_State* thread, bool describePlace)
{
    if (guard.depth == 0)
        return;
    // A call abandoned already (from another thread, or by an allocation
    // that could not tell the thread) stops this thread too.
    try {
        if (!guard.abandoning && !MustAbandon(guard, CheckFrom::Command, 0))
            return;
        // Where the script was, for the report: an allocation refused from
        // here on raises only "not enough memory".
        if (describePlace && guard.abandonMessage.empty()) {
            char message[768];
            if (lua_State* where = thread ? thread : guard.mainThread)
                AbandonMessage(where, guard, 0, message, sizeof message);
        }
    } catch (...) {
        return;
    }
    if (lua_State* stopped = thread ? thread : guard.mainThread)
        StopAtEveryInstruction(stopped, guard);
}

// What the library functions that run long in one call ask (see
// ScriptBudget).
bool LibraryBudgetExpired(void* context, lua_State* thread, char* why, size_t size)
{
    auto* guard = static_cast<Guard*>(context);
    try {
        if (!MustAbandon(*guard, CheckFrom::Library, 0))
            return false;
        AbandonMessage(thread, *guard, 1, why, size);
    } catch (...) {
        std::snprintf(why, size, "script stopped");
    }
    StopAtEveryInstruction(thread, *guard);
    return true;
}

// The count hook: charges the budget, looks at the clock and the quit
// request; an abandoned call gets an error at every instruction from here
// on.
void GuardHook(lua_State* thread, lua_Debug* event)
{
    Guard* guard = GuardOf(thread);
    if (!guard)
        return;
    const bool counted = event->event == LUA_HOOKCOUNT;
    // A return costs one look at the clock while nothing is due.
    if (!counted && guard->depth > 0 && !guard->abandoning && guard->now() < guard->deadline
        && !Platform::QuitRequested())
        return;
    char message[768];
    bool stop = false;
    const int interval = lua_gethookcount(thread);
    try {
        stop = MustAbandon(*guard, counted ? CheckFrom::Hook : CheckFrom::Return, interval);
        if (stop)
            AbandonMessage(thread, *guard, 0, message, sizeof message);
    } catch (...) {
        std::snprintf(message, sizeof message, "script stopped");
        stop = guard->depth > 0;
    }
    if (!stop) {
        // A coroutine made while a call was being abandoned keeps the
        // hook of that moment.
        if (counted && interval != LuaManager::kHookInterval)
            lua_sethook(thread, GuardHook, kGuardMask, LuaManager::kHookInterval);
        return;
    }
    StopAtEveryInstruction(thread, *guard);
    // Nothing with a destructor lives in this frame past this point.
    ++guard->hostFrames;
    lua_pushstring(thread, message);
    --guard->hostFrames;
    lua_error(thread);
}

// string.rep: an empty text or a count of 0 gives "" at once (the library
// would still loop over the count), a result past the heap cap is refused.
int GuardedRep(lua_State* state)
{
    size_t length = 0;
    luaL_checklstring(state, 1, &length);
    const lua_Number count = luaL_checknumber(state, 2);
    if (length == 0 || !(count >= 1)) {
        lua_pushliteral(state, "");
        return 1;
    }
    Guard* guard = GuardOf(state);
    if (guard && double(length) * count > double(guard->heapLimit))
        return luaL_error(state, "resulting string too large");
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    // A result that exists already is not allocated again: the time of a
    // large one is looked at here (see ScriptLibrary.h).
    if (guard && lua_type(state, -1) == LUA_TSTRING && lua_objlen(state, -1) >= kTimedAllocationBytes)
        AskTimeBudget(*guard, state);
    return lua_gettop(state);
}

// xpcall (f, handler): Lua's own runs the handler inside the error, where a
// call abandoned by the hook would run it with no hook at all (an endless
// handler could never be stopped). This one calls the handler once f has
// failed and returned, with its message; the handler cannot look at the
// failed call's stack anyway (there is no debug library).
int SandboxXpcall(lua_State* state)
{
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    lua_pushvalue(state, 1);
    if (lua_pcall(state, 0, LUA_MULTRET, 0) == 0) {
        lua_pushboolean(state, 1);
        lua_replace(state, 1);
        lua_remove(state, 2);
        return lua_gettop(state);
    }
    lua_pushvalue(state, 2);
    lua_insert(state, -2);
    lua_pcall(state, 1, 1, 0);
    lua_pushboolean(state, 0);
    lua_insert(state, -2);
    return 2;
}

// setfenv (f or level, table): Lua's own, except that level 0, the
// thread's globals, is refused. On the host's thread those are the table the
// game looks up handlers and effect functions in, binds its commands into
// and gives every script loaded later: a script that replaced them would
// cut every other script off from the game.
int SandboxSetfenv(lua_State* state)
{
    luaL_checktype(state, 2, LUA_TTABLE);
    if (lua_isfunction(state, 1)) {
        lua_pushvalue(state, 1);
    } else {
        const int level = luaL_checkint(state, 1);
        if (lua_tonumber(state, 1) == 0)
            return luaL_error(state, "'setfenv' cannot change the globals of the thread (level 0)");
        luaL_argcheck(state, level >= 0, 1, "level must be non-negative");
        lua_Debug where {};
        if (lua_getstack(state, level, &where) == 0)
            return luaL_argerror(state, 1, "invalid level");
        lua_getinfo(state, "f", &where);
        if (lua_isnil(state, -1))
            return luaL_error(state, "no function environment for tail call at level %d", level);
    }
    lua_pushvalue(state, 2);
    if (lua_iscfunction(state, -2) || lua_setfenv(state, -2) == 0)
        return luaL_error(state, "'setfenv' cannot change environment of given object");
    return 1;
}

constexpr char kPrecompiledMark = 27;
const char* const kPrecompiledRefused = "precompiled chunks are not accepted";
// The longest text load gathers from its reader: that of a script file.
constexpr size_t kMaxLoadedChunkBytes = size_t(kMaxScriptFileBytes);
const char* const kChunkTooLarge = "the chunk is longer than a script file may be (4 MB)";

// Nested folders deeper than this are not searched.
constexpr int kMaxScriptFolderDepth = 32;

// Pushes nil and the message: the failure result of load and loadstring.
int LoadFailure(lua_State* state, const char* message)
{
    lua_pushnil(state);
    lua_pushstring(state, message);
    return 2;
}

// Compiles a source chunk; a precompiled one (first byte 27) is refused,
// since unverified bytecode can take the interpreter down.
int LoadSourceChunk(lua_State* state, const char* data, size_t length, const char* chunkName)
{
    if (length > 0 && data[0] == kPrecompiledMark)
        return LoadFailure(state, kPrecompiledRefused);
    const int status = luaL_loadbuffer(state, data, length, chunkName);
    // A compile is not counted by the hook.
    if (Guard* guard = GuardOf(state))
        AskTimeBudget(*guard, state);
    if (status == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// loadstring (text [, chunk name]) of the sandbox.
int SandboxLoadString(lua_State* state)
{
    if (lua_type(state, 1) != LUA_TSTRING && lua_type(state, 1) != LUA_TNUMBER)
        return LoadFailure(state, "bad argument #1 to 'loadstring' (string expected)");
    size_t length = 0;
    const char* text = lua_tolstring(state, 1, &length);
    const char* chunkName = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : text;
    return LoadSourceChunk(state, text, length, chunkName);
}

// load (reader function [, chunk name]) of the sandbox: the pieces are
// gathered in protected calls, then compiled as one text.
int SandboxLoad(lua_State* state)
{
    if (lua_type(state, 1) != LUA_TFUNCTION)
        return LoadFailure(state, "bad argument #1 to 'load' (function expected)");
    std::string text;
    try {
        LuaManager* host = LuaManager::Peek();
        if (!host)
            return LoadFailure(state, "no script host");
        LuaManager::HostFrame frame;
        for (;;) {
            lua_pushvalue(state, 1);
            if (host->ProtectedCall(state, 0, 1, "the reader function of load") != 0) {
                lua_pushnil(state);
                lua_insert(state, -2);
                return 2;
            }
            if (lua_isnil(state, -1)) {
                lua_pop(state, 1);
                break;
            }
            if (lua_type(state, -1) != LUA_TSTRING) {
                lua_pop(state, 1);
                return LoadFailure(state, "reader function must return a string");
            }
            size_t length = 0;
            const char* piece = lua_tolstring(state, -1, &length);
            if (length == 0) {
                lua_pop(state, 1);
                break;
            }
            // The text is gathered outside the scripts' heap: a reader that
            // returns one long text for ever would fill the memory.
            if (length > kMaxLoadedChunkBytes - text.size()) {
                lua_pop(state, 1);
                return LoadFailure(state, kChunkTooLarge);
            }
            text.append(piece, length);
            lua_pop(state, 1);
        }
    } catch (...) {
        return LoadFailure(state, "not enough memory");
    }
    const char* chunkName = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : "=(load)";
    return LoadSourceChunk(state, text.data(), text.size(), chunkName);
}

// What a script's error puts in a message box (while cheats are on): the
// start of the message, and boxes up to a count.
constexpr size_t kMaxBoxedMessageBytes = 4096;
constexpr size_t kMaxQueuedReports = 64;

// The most bytes of its arguments print gathers into one line.
constexpr size_t kMaxPrintBytes = 65536;

// print: the arguments, as tostring gives them, separated by tabs, as one
// line of the game log (which escapes control characters and cuts a long
// line).
int SandboxPrint(lua_State* state)
{
    try {
        LuaManager* host = LuaManager::Peek();
        if (!host)
            return 0;
        LuaManager::HostFrame frame;
        int count = lua_gettop(state);
        std::string line;
        // The line is gathered outside the scripts' heap, and the log keeps
        // its first 4096 bytes: past kMaxPrintBytes nothing more is taken
        // (the same long text handed over thousands of times would fill
        // the memory).
        const auto append = [&line](const char* text, size_t length) {
            line.append(text, std::min(length, kMaxPrintBytes - std::min(kMaxPrintBytes, line.size())));
        };
        for (int i = 1; i <= count && line.size() < kMaxPrintBytes; ++i) {
            if (i > 1)
                append("\t", 1);
            int type = lua_type(state, i);
            if (type == LUA_TSTRING || type == LUA_TNUMBER) {
                size_t length = 0;
                const char* text = lua_tolstring(state, i, &length);
                append(text, length);
                continue;
            }
            lua_pushliteral(state, "tostring");
            lua_rawget(state, LUA_GLOBALSINDEX);
            lua_pushvalue(state, i);
            if (host->ProtectedCall(state, 1, 1, "tostring in print") == 0 && lua_type(state, -1) == LUA_TSTRING) {
                size_t length = 0;
                const char* text = lua_tolstring(state, -1, &length);
                append(text, length);
            } else {
                const char* name = luaL_typename(state, i);
                append(name, std::strlen(name));
            }
            lua_pop(state, 1);
        }
        LogLine(line);
    } catch (...) {
    }
    return 0;
}

int HostGetObjects(lua_State* state)
{
    try {
        LuaManager* host = LuaManager::Peek();
        if (!host)
            return 0;
        LuaManager::HostFrame frame;
        return host->PushEffectObjects(state);
    } catch (...) {
        return 0;
    }
}

// The host function of the primitive globals: the primitive's name is the
// one upvalue; argument 1 is the effect id, the last argument the table of
// attributes.
int HostPrimitive(lua_State* state)
{
    try {
        size_t length = 0;
        const char* name = lua_tolstring(state, lua_upvalueindex(1), &length);
        LuaManager* host = LuaManager::Peek();
        if (!host || !name)
            return 0;
        LuaManager::HostFrame frame;
        const std::string id(name, length);
        const int effectId = host->GetEffectIdArg(id, state);
        if (effectId < 0)
            return 0;
        // Held across the call: the table walk cannot end the routine, but
        // nothing is left to chance.
        std::shared_ptr<LuaRoutine> routine = std::dynamic_pointer_cast<LuaRoutine>(host->FindRoutine(effectId));
        if (!routine)
            return 0;
        const int last = lua_gettop(state);
        if (last < 2 || lua_type(state, last) != LUA_TTABLE) {
            LogWarning("Effect: attribute table expected as the last parameter - ignored. Effect ID = " + id);
            return 0;
        }
        return routine->CreatePrimitive(id, state, last);
    } catch (...) {
        return 0;
    }
}

// The window of that name when it is built from a map, else null.
WidgetBaseMap* MapWindow(const std::string& name)
{
    WidgetManager* windows = name.empty() ? nullptr : WidgetManager::Peek();
    return windows ? dynamic_cast<WidgetBaseMap*>(windows->FindWidget(name)) : nullptr;
}

void SetField(lua_State* state, int table, const char* name)
{
    lua_pushstring(state, name);
    lua_insert(state, -2);
    lua_rawset(state, table < 0 ? table - 1 : table);
}

bool IsDotName(const std::string& name)
{
    // A pack search names files below the folder with their subfolders
    // ("sub/a.lua"): every part counts.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (end > start && name[start] == '.')
            return true;
        start = end + 1;
    }
    return false;
}

// Each real folder once: a link back into the scripts folder (or two of
// them) neither runs a script twice nor walks for ever.
void CollectScripts(FolderWalk& walk, const std::string& folder, int depth, std::vector<std::string>& files)
{
    if (depth > kMaxScriptFolderDepth) {
        LogWarning("Lua: the scripts folder " + folder + " lies deeper than " + std::to_string(kMaxScriptFolderDepth)
            + " folders; its scripts are not run");
        return;
    }
    if (!walk.Enter(folder)) {
        LogWarning("Lua: the scripts folder " + folder + " is walked already (a link leads back to it); not walked again");
        return;
    }
    FileIterator* search = PakFindFirst(AppendWildcard(folder));
    if (!search)
        return;
    std::vector<std::string> folders;
    for (bool current = search->valid; current; current = PakFindNext(search)) {
        const std::string name = search->currentName;
        if (name.empty() || search->hidden || IsDotName(name))
            continue;
        std::string path = JoinPath(folder, name);
        if (search->isDirectory)
            folders.push_back(path);
        else
            files.push_back(path);
    }
    PakFindClose(search);
    for (const std::string& path : folders)
        CollectScripts(walk, path, depth + 1, files);
}

std::string ResourcesRoot()
{
    if (BaseResources* resources = BaseResources::Instance())
        return resources->GetResourcesFolder();
    return GetResourcesFolder();
}

// A flight's phase routine: an effect of the host, stopped through the host
// that exists when it stops.
class HostFlightRoutine final : public FlightRoutine {
public:
    explicit HostFlightRoutine(std::shared_ptr<LuaCall> call) : call_(std::move(call)) { }
    bool IsFinished() const override { return call_->IsFinished(); }
    void Stop() override
    {
        if (LuaManager* host = LuaManager::Peek())
            host->StopRoutine(call_);
    }

private:
    std::shared_ptr<LuaCall> call_;
};

} // namespace

void InstallScriptPorts()
{
    TaskScriptPort& scripts = TaskScripts();
    if (!scripts.startRoutine)
        scripts.startRoutine = [](const std::string& function, const std::string& owner,
                                   const std::map<std::string, std::string>& arguments) -> std::shared_ptr<FlightRoutine> {
            LuaManager* host = LuaManager::Peek();
            if (!host || !host->HasFunction(function))
                return nullptr;
            std::shared_ptr<LuaCall> routine = host->CreateRoutine(function, owner, arguments);
            if (!host->RunRoutine(owner, true, routine))
                return nullptr;
            return std::make_shared<HostFlightRoutine>(std::move(routine));
        };
    if (!scripts.raiseEvent)
        scripts.raiseEvent = [](const std::string& object, const std::string& event) {
            if (LuaManager* host = LuaManager::Peek())
                host->RaiseEvent(object, event);
        };
    WidgetScriptPort& windows = WidgetScripts();
    if (!windows.stopRoutines)
        windows.stopRoutines = [](const std::string& window) {
            if (LuaManager* host = LuaManager::Peek())
                host->StopWidgetRoutines(window);
        };
}

LuaManager::LuaManager()
{
    guard_.now = SteadyMilliseconds;
    guard_.processorNow = Platform::ThreadCpuMilliseconds;
}

void LuaManager::SetTimeSource(TimeSource source, TimeSource processorTime)
{
    guard_.now = source ? source : SteadyMilliseconds;
    guard_.processorNow = processorTime ? processorTime : source ? nullptr : Platform::ThreadCpuMilliseconds;
}

bool LuaManager::AllowGameReload(const std::string& command)
{
    if (guard_.depth == 0)
        return true;
    if (++guard_.gameReloads <= kMaxGameReloadsPerCall)
        return true;
    // Where the script is: the innermost Lua function of the running
    // thread.
    std::string place;
    lua_State* thread = guard_.mainThread;
    lua_Debug where {};
    for (int level = 0; thread && lua_getstack(thread, level, &where); ++level)
        if (lua_getinfo(thread, "Sl", &where) && where.currentline > 0) {
            place = std::string(" (") + where.short_src + ":" + std::to_string(where.currentline) + ")";
            break;
        }
    LogWarning("Lua: " + command + " refused: the game was reloaded or saved " + std::to_string(kMaxGameReloadsPerCall)
        + " times in this script call already" + place);
    return false;
}

LuaManager::~LuaManager() { Close(); }

void LuaManager::RegisterHostFunction(const char* name, int (*function)(lua_State*))
{
    lua_pushstring(state_, name);
    lua_pushcfunction(state_, function);
    lua_rawset(state_, LUA_GLOBALSINDEX);
}

void LuaManager::OpenSandbox()
{
    static const luaL_Reg libraries[] = {
        { "", luaopen_base },
        { LUA_TABLIBNAME, luaopen_table },
        { LUA_STRLIBNAME, luaopen_string },
        { LUA_MATHLIBNAME, luaopen_math },
        { LUA_OSLIBNAME, luaopen_os },
    };
    for (const luaL_Reg& library : libraries) {
        lua_pushcfunction(state_, library.func);
        lua_pushstring(state_, library.name);
        if (lua_pcall(state_, 1, 0, 0) != 0) {
            LogWarning(std::string("Lua: cannot open library ") + library.name);
            lua_pop(state_, 1);
        }
    }

    // Nothing that reads files or loads code from them; no userdata with a
    // finaliser (newproxy), whose code would run with no hook, at any
    // allocation, outside every protected call.
    for (const char* name : { "dofile", "loadfile", "newproxy" }) {
        lua_pushstring(state_, name);
        lua_pushnil(state_);
        lua_rawset(state_, LUA_GLOBALSINDEX);
    }
    RegisterHostFunction("load", SandboxLoad);
    RegisterHostFunction("loadstring", SandboxLoadString);
    RegisterHostFunction("print", SandboxPrint);
    RegisterHostFunction("xpcall", SandboxXpcall);
    RegisterHostFunction("setfenv", SandboxSetfenv);

    // string.dump gives the bytecode of a function.
    lua_pushliteral(state_, LUA_STRLIBNAME);
    lua_rawget(state_, LUA_GLOBALSINDEX);
    if (lua_istable(state_, -1)) {
        lua_pushliteral(state_, "dump");
        lua_pushnil(state_);
        lua_rawset(state_, -3);
    }
    lua_pop(state_, 1);

    // An os table of the clock and calendar functions only.
    lua_pushliteral(state_, LUA_OSLIBNAME);
    lua_rawget(state_, LUA_GLOBALSINDEX);
    lua_newtable(state_);
    if (lua_istable(state_, -2)) {
        for (const char* name : { "time", "clock", "date", "difftime" }) {
            lua_pushstring(state_, name);
            lua_rawget(state_, -3);
            SetField(state_, -2, name);
        }
    }
    lua_pushliteral(state_, LUA_OSLIBNAME);
    lua_insert(state_, -2);
    lua_rawset(state_, LUA_GLOBALSINDEX);
    lua_pop(state_, 1);

    GuardStringLibrary();
    libraryBudget_.expired = LibraryBudgetExpired;
    libraryBudget_.context = &guard_;
    OpenBoundedLibrary(state_, &libraryBudget_);
}

void LuaManager::GuardStringLibrary()
{
    lua_pushliteral(state_, LUA_STRLIBNAME);
    lua_rawget(state_, LUA_GLOBALSINDEX);
    if (!lua_istable(state_, -1)) {
        lua_pop(state_, 1);
        return;
    }
    struct Wrapped {
        const char* name;
        lua_CFunction guard;
        bool plainArgument;
    };
    for (const Wrapped& wrapped : { Wrapped { "rep", GuardedRep, false } }) {
        lua_pushstring(state_, wrapped.name);
        lua_pushstring(state_, wrapped.name);
        lua_rawget(state_, -3);
        if (!lua_iscfunction(state_, -1)) {
            lua_pop(state_, 2);
            continue;
        }
        lua_pushboolean(state_, wrapped.plainArgument);
        lua_pushcclosure(state_, wrapped.guard, 2);
        lua_rawset(state_, -3);
    }
    lua_pop(state_, 1);
}

LuaManager::HostFrame::HostFrame()
{
    if (LuaManager* host = LuaManager::Peek())
        ++host->guard_.hostFrames;
}

LuaManager::HostFrame::~HostFrame()
{
    if (LuaManager* host = LuaManager::Peek())
        --host->guard_.hostFrames;
}

int LuaManager::ProtectedCall(lua_State* thread, int nargs, int nresults, const std::string& what)
{
    if (!thread)
        return LUA_ERRRUN;
    if (guard_.depth >= kMaxCallDepth) {
        if (!guard_.depthWarned)
            LogWarning("Lua: calls into the scripts nested more than " + std::to_string(kMaxCallDepth)
                + " deep, not called: " + what);
        guard_.depthWarned = true;
        lua_pop(thread, nargs + 1);
        lua_pushliteral(thread, "calls nested too deep");
        return LUA_ERRRUN;
    }
    const bool outermost = guard_.depth == 0;
    if (outermost) {
        guard_.left = guard_.budget;
        guard_.ticks = 0;
        guard_.started = guard_.now();
        guard_.processorStarted = guard_.processorNow ? guard_.processorNow() : 0;
        // What the frame's earlier calls left of the budget.
        const long long budget = std::max(0LL, guard_.timeBudgetMs);
        guard_.callBudgetMs = guard_.framesCounted
            ? std::max(0LL, budget - (long long)std::min<uint64_t>(guard_.frameSpentMs, uint64_t(budget)))
            : budget;
        guard_.deadline = guard_.started + uint64_t(guard_.callBudgetMs);
        guard_.gameReloads = 0;
        guard_.heapWarned = false;
        guard_.abandoning = false;
        guard_.abandonMessage.clear();
    }
    // The message handler goes below the function.
    if (!lua_checkstack(thread, 1)) {
        lua_pop(thread, nargs + 1);
        lua_pushliteral(thread, "stack overflow");
        return LUA_ERRRUN;
    }
    const int handler = lua_gettop(thread) - nargs;
    lua_pushcfunction(thread, DescribeErrorValue);
    lua_insert(thread, handler);
    const int hostFrames = guard_.hostFrames;
    guard_.hostFrames = 0;
    ++guard_.depth;
    const int result = lua_pcall(thread, nargs, nresults, handler);
    --guard_.depth;
    guard_.hostFrames = hostFrames;
    lua_remove(thread, handler);
    if (outermost) {
        guard_.depthWarned = false;
        if (guard_.framesCounted) {
            const uint64_t now = guard_.processorNow ? guard_.processorNow() : guard_.now();
            const uint64_t since = guard_.processorNow ? guard_.processorStarted : guard_.started;
            guard_.frameSpentMs += now > since ? now - since : 0;
        }
        // What the refused call left behind goes at once: Lua collects only
        // in steps, and the next call would meet a full heap.
        if (guard_.heapWarned)
            lua_gc(thread, LUA_GCCOLLECT, 0);
        if (guard_.abandoning) {
            // A call stopped through a refused allocation failed with "not
            // enough memory" (or a script's own error raised on the way
            // out): the report says why it stopped.
            if (result != 0 && !IsAbandonReport(thread))
                ReplaceTopMessage(thread, guard_.abandonMessage.empty()
                        ? "script stopped: " + guard_.abandonReason : guard_.abandonMessage);
            // What the call changed up to its last finished command stands
            // (no command is cut inside: the checks come between them). Cut
            // by the quit, it is half a handler that nobody will finish: no
            // later save writes it. Cut by a budget, the game goes on with
            // it, as after any script error, and the next save keeps it.
            if (guard_.abandonedForQuit) {
                if (QUItemManager* quest = QUItemManager::Peek(); quest && !quest->cutByQuit) {
                    quest->cutByQuit = true;
                    LogWarning("Lua: " + what + " was cut short by the quit: the game is not saved again");
                }
            } else {
                LogLine("Lua: " + what + " was stopped part-way; the game goes on with what it changed until then");
            }
            guard_.abandonMessage.clear();
            guard_.abandoning = false;
            lua_sethook(thread, GuardHook, kGuardMask, kHookInterval);
            if (state_ && state_ != thread)
                lua_sethook(state_, GuardHook, kGuardMask, kHookInterval);
        }
    }
    return result;
}

void LuaManager::init()
{
    if (state_)
        return;
    guard_.heapUsed = 0;
    guard_.depth = 0;
    guard_.hostFrames = 0;
    guard_.abandoning = false;
    state_ = lua_newstate(GuardedAlloc, &guard_);
    if (!state_) {
        LogWarning("Lua: cannot create the script state");
        return;
    }
    guard_.mainThread = state_;
    lua_atpanic(state_, AtPanic);
    lua_sethook(state_, GuardHook, kGuardMask, kHookInterval);
    OpenSandbox();
    for (const std::string& name : PrimitiveNames()) {
        lua_pushlstring(state_, name.data(), name.size());
        lua_pushlstring(state_, name.data(), name.size());
        lua_pushcclosure(state_, HostPrimitive, 1);
        lua_rawset(state_, LUA_GLOBALSINDEX);
    }
    RegisterObjectCommands(*this);
    RegisterHostFunction("getObjects", HostGetObjects);
    LoadScripts(ScriptsFolder());
    listChanged_ = false;
}

void LuaManager::Shutdown()
{
    if (guard_.depth > 0) {
        LogWarning("Lua: the script host closes at the next frame: a script call is under way");
        if (deferred_ == Deferred::None)
            deferred_ = Deferred::Shutdown;
        return;
    }
    Close();
}

void LuaManager::Close()
{
    deferred_ = Deferred::None;
    deferredClearEffects_ = nullptr;
    deferredRegisterCommands_ = nullptr;
    StopGameRoutines();
    StopAllWidgetRoutines();
    running_.clear();
    pendingStops_.clear();
    commands_.clear();
    if (state_) {
        lua_close(state_);
        state_ = nullptr;
    }
    guard_.mainThread = nullptr;
}

void LuaManager::Reload(const std::function<void()>& clearEffects, const std::function<void()>& registerCommands)
{
    // The state, the command that asked and the routine that called it are
    // all in use until the call returns.
    if (guard_.depth > 0) {
        LogWarning("Lua: the scripts reload at the next frame: a script call is under way");
        deferred_ = Deferred::Reload;
        deferredClearEffects_ = clearEffects;
        deferredRegisterCommands_ = registerCommands;
        return;
    }
    if (clearEffects)
        clearEffects();
    Close();
    init();
    if (registerCommands)
        registerCommands();
}

void LuaManager::RunDeferredRestart()
{
    if (deferred_ == Deferred::None || guard_.depth > 0)
        return;
    if (deferred_ == Deferred::Shutdown) {
        Close();
        return;
    }
    // Taken out first: the reload may be asked for again while it runs.
    std::function<void()> clearEffects = std::move(deferredClearEffects_);
    std::function<void()> registerCommands = std::move(deferredRegisterCommands_);
    deferred_ = Deferred::None;
    Reload(clearEffects, registerCommands);
}

std::string LuaManager::ScriptsFolder()
{
    return JoinPath(ResourcesRoot(), VarDB::Instance()->GetString("LuaRoot", "scripts"));
}

bool LuaManager::LoadScripts(const std::string& folder)
{
    std::vector<std::string> files;
    FolderWalk walk;
    CollectScripts(walk, folder, 0, files);
    std::sort(files.begin(), files.end());
    bool result = true;
    for (const std::string& path : files) {
        if (RunScriptFile(path))
            LogLine("Lua: script loaded " + path);
        else
            result = false;
    }
    return result;
}

bool LuaManager::RunScriptFile(const std::string& path)
{
    std::string buffer;
    if (!state_ || !ReadWholeFile(path, buffer, kMaxScriptFileBytes))
        return false;
    std::string root = ResourcesRoot();
    std::string chunkName = path;
    if (!root.empty() && chunkName.compare(0, root.size(), root) == 0)
        chunkName.erase(0, root.size());
    return RunScriptBuffer(buffer, path, "@" + chunkName);
}

bool LuaManager::RunScriptBuffer(const std::string& buffer, const std::string& path, const std::string& chunkName)
{
    if (!state_)
        return false;
    int base = lua_gettop(state_);
    if (!buffer.empty() && buffer[0] == kPrecompiledMark) {
        lua_pushstring(state_, kPrecompiledRefused);
        ReportError("Lua: Error loading script file " + path);
        lua_settop(state_, base);
        return false;
    }
    if (luaL_loadbuffer(state_, buffer.data(), buffer.size(), chunkName.c_str()) != 0) {
        ReportError("Lua: Error loading script file " + path);
        lua_settop(state_, base);
        return false;
    }
    if (ProtectedCall(state_, 0, LUA_MULTRET, "the script file " + path) != 0)
        ReportError("Lua: Error executing script file " + path);
    lua_settop(state_, base);
    return true;
}

void LuaManager::RegisterCommand(std::unique_ptr<LuaCommand> command)
{
    if (!command)
        return;
    std::string id = command->GetName();
    if (commands_.count(id)) {
        LogWarning("Lua effects: duplicate command id : " + id);
        return;
    }
    // Binding sets the global, which dispatches by id: the filed command
    // serves it.
    command->Bind(state_);
    commands_.emplace(id, std::move(command));
}

LuaCommand* LuaManager::FindCommand(const std::string& id) const
{
    auto found = commands_.find(id);
    return found == commands_.end() ? nullptr : found->second.get();
}

int LuaManager::DispatchCommand(const std::string& id, lua_State* caller)
{
    LuaCommand* command = FindCommand(id);
    if (!command) {
        LogWarning("Lua effects: unknown command : " + id);
        return 0;
    }
    const int results = command->Run(caller);
    // The command's own time counts: once the call is past its budget, the
    // script stops at its next instruction (where the hook names its line).
    if (guard_.depth > 0 && MustAbandon(guard_, CheckFrom::Command, 0))
        StopAtEveryInstruction(caller ? caller : state_, guard_);
    return results;
}

bool LuaManager::HasFunction(const std::string& name) const
{
    if (!state_)
        return false;
    int base = lua_gettop(state_);
    lua_pushlstring(state_, name.data(), name.size());
    lua_rawget(state_, LUA_GLOBALSINDEX);
    const bool found = lua_isfunction(state_, -1);
    lua_settop(state_, base);
    return found;
}

bool LuaManager::CallEventHandler(const std::string& event, const std::string& object)
{
    if (!state_)
        return true;
    std::string name = object + "_on" + event;
    int base = lua_gettop(state_);
    lua_pushlstring(state_, name.data(), name.size());
    lua_rawget(state_, LUA_GLOBALSINDEX);
    if (!lua_isfunction(state_, -1)) {
        lua_settop(state_, base);
        return true;
    }
    if (ProtectedCall(state_, 0, 0, name) != 0) {
        ReportError("Lua events: handler function run error - " + name);
        lua_settop(state_, base);
        return false;
    }
    lua_settop(state_, base);
    return true;
}

void LuaManager::ReportError(const std::string& text, bool takeLuaMessage)
{
    std::string message = text;
    LogWarning(text);
    if (takeLuaMessage && state_ && lua_gettop(state_) > 0 && lua_type(state_, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* detail = lua_tolstring(state_, -1, &length);
        std::string luaMessage(detail, length);
        lua_pop(state_, 1);
        LogWarning(luaMessage);
        // The box shows the start of a long message (cut between
        // characters).
        if (luaMessage.size() > kMaxBoxedMessageBytes) {
            size_t cut = kMaxBoxedMessageBytes;
            while (cut > 0 && (static_cast<unsigned char>(luaMessage[cut]) & 0xC0) == 0x80)
                --cut;
            luaMessage.resize(cut);
            luaMessage += " ...";
        }
        message += "\n" + luaMessage;
    }
    GameBoard* board = GameBoard::Peek();
    if (!board || !board->view.cheatsOn)
        return;
    // A handler that fails at every frame would queue a box a frame: one
    // already waiting is not queued again, and past kMaxQueuedReports the
    // log alone has it.
    MessageDialogManager* boxes = MessageDialogManager::Instance();
    if (!boxes || boxes->queue.size() >= kMaxQueuedReports)
        return;
    for (const MessageDialogManager::Entry& entry : boxes->queue)
        if (entry.window.empty() && entry.text == message)
            return;
    boxes->AddMessage(message);
}

std::shared_ptr<LuaCall> LuaManager::CreateRoutineFromXml(const tinyxml2::XMLElement* element, int kind)
{
    auto routine = std::make_shared<LuaRoutine>(kind);
    if (!routine->ParseXml(element))
        return nullptr;
    return routine;
}

bool LuaManager::RunRoutine(const std::string& sourceId, bool force, const std::shared_ptr<LuaCall>& routine)
{
    if (!routine || !state_)
        return false;
    size_t runningBytes = 0;
    for (const auto& entry : running_) {
        if (entry.second == routine)
            return false;
        runningBytes += entry.second->StartedBytes();
    }
    if (!force && !routine->MatchesSource(sourceId))
        return false;
    if (routine->GetKind() == 2)
        return routine->Call();
    if (routine->GetKind() != 1)
        return false;
    // A script that starts effects in a loop cannot fill the memory with
    // them.
    if (!runningLimit_.Admits(running_.size(), runningBytes, routine->KeptBytes(), routine->GetFunctionId()))
        return false;
    // Held here too: the first call may stop its own effect.
    std::shared_ptr<LuaCall> held = routine;
    int id = nextEffectId_;
    if (!held->Start(id))
        return false;
    running_[id] = held;
    ++nextEffectId_;
    return held->RunStage();
}

void LuaManager::StopRoutine(const std::shared_ptr<LuaCall>& routine)
{
    for (auto entry = running_.begin(); entry != running_.end(); ++entry) {
        if (entry->second != routine)
            continue;
        std::shared_ptr<LuaCall> held = entry->second;
        held->Stop();
        // The last call may have changed the map: look the entry up again.
        auto again = running_.find(held->GetEffectId());
        if (again != running_.end() && again->second == held)
            running_.erase(again);
        if (updating_)
            listChanged_ = true;
        return;
    }
}

int LuaManager::PushEffectObjects(lua_State* state)
{
    if (!lua_isnumber(state, 1)) {
        LogWarning("Lua effects: getObjects no effect id.");
        return 0;
    }
    int id = TruncateToInt(lua_tonumber(state, 1));
    auto found = running_.find(id);
    if (id < 0 || found == running_.end()) {
        LogWarning("Lua effects: getObjects wrong effect id.");
        return 0;
    }
    return found->second->PushObjectNames(state);
}

void LuaManager::Update(bool skipAllowed)
{
    if (guard_.framesCounted && guard_.frameSpentMs >= kSlowFrameMs && !slowFrameWarned_) {
        slowFrameWarned_ = true;
        LogWarning("Lua: the scripts held one frame for " + std::to_string(guard_.frameSpentMs)
            + " ms (the calls of a frame share a time budget of " + std::to_string(guard_.timeBudgetMs) + " ms)");
    }
    guard_.framesCounted = true;
    guard_.frameSpentMs = 0;
    RunDeferredRestart();
    if (running_.empty())
        return;
    const bool held = GameHeld();
    CEngineLib* engine = CEngineLib::Peek();
    const double seconds = engine && engine->render ? engine->render->GetFrameDelta() / 1000.0 : 0.0;
    const bool click = engine && engine->input && engine->input->mouse[EngineMouse::Left].pressed;
    Step(seconds, skipAllowed && click, held);
}

void LuaManager::Step(double seconds, bool skip, bool held)
{
    if (running_.empty())
        return;
    // The effects' stages run on the frames' time.
    PassChanges().Unknown();
    updating_ = true;
    listChanged_ = false;
    bool filed = false;
    // A snapshot: the steps can start and stop effects.
    std::vector<std::shared_ptr<LuaCall>> snapshot;
    for (const auto& entry : running_)
        snapshot.push_back(entry.second);
    for (const std::shared_ptr<LuaCall>& effect : snapshot) {
        auto entry = running_.find(effect->GetEffectId());
        if (entry == running_.end() || entry->second != effect)
            continue;
        // While the game is held only the effects of windows that run then
        // (the pause menu, the extras) go on.
        if (held) {
            WidgetBaseMap* window = MapWindow(effect->GetOwnerWindow());
            if (!window || !window->menuFlag)
                continue;
        }
        effect->Step(seconds, skip);
        if (listChanged_) {
            // The step stopped a routine: no other is stepped this frame,
            // and the finished ones filed so far wait for a later pass.
            listChanged_ = false;
            updating_ = false;
            return;
        }
        if (effect->IsFinished()) {
            pendingStops_[effect->GetEffectId()] = effect;
            filed = true;
        }
    }
    updating_ = false;
    if (filed)
        StopPending();
}

void LuaManager::StopPending()
{
    // Taken out first: a routine's last call may stop routines itself.
    std::map<int, std::shared_ptr<LuaCall>> pending;
    pending.swap(pendingStops_);
    for (const auto& entry : pending)
        StopRoutine(entry.second);
}

std::shared_ptr<LuaCall> LuaManager::FindRoutine(int effectId) const
{
    auto found = running_.find(effectId);
    return found == running_.end() ? nullptr : found->second;
}

std::shared_ptr<LuaCall> LuaManager::CreateRoutine(const std::string& functionId, const std::string& sourceId,
    const std::map<std::string, std::string>& args)
{
    auto routine = std::make_shared<LuaRoutine>(1);
    routine->SetFunctionId(functionId);
    routine->SetSourceId(sourceId);
    routine->SetArgs(args);
    routine->MarkValid();
    return routine;
}

void LuaManager::StopMatching(const std::function<bool(const LuaCall&)>& match)
{
    for (const auto& entry : running_)
        if (match(*entry.second))
            pendingStops_[entry.first] = entry.second;
    StopPending();
}

void LuaManager::StopGameRoutines()
{
    // A window's effect that found level nodes through the window's
    // fallback ends with the level too: the nodes are about to go.
    StopMatching([](const LuaCall& routine) { return routine.GetOwnerWindow().empty() || routine.TouchesLevel(); });
}

void LuaManager::StopWidgetRoutines(const std::string& window)
{
    if (window.empty())
        return;
    std::vector<std::shared_ptr<LuaCall>> pending;
    for (const auto& entry : running_)
        if (entry.second->GetOwnerWindow() == window)
            pending.push_back(entry.second);
    for (const std::shared_ptr<LuaCall>& routine : pending)
        routine->RestoreObjectStates();
    for (const std::shared_ptr<LuaCall>& routine : pending)
        StopRoutine(routine);
}

void LuaManager::StopAllWidgetRoutines()
{
    StopMatching([](const LuaCall& routine) { return !routine.GetOwnerWindow().empty(); });
}

int LuaManager::GetEffectIdArg(const std::string& primitive, lua_State* caller)
{
    lua_State* state = caller ? caller : state_;
    if (!state || !lua_isnumber(state, 1)) {
        LogWarning("Lua effects: wrong first parameter, effect id expected. Effect:" + primitive);
        return -1;
    }
    int id = TruncateToInt(lua_tonumber(state, 1));
    if (!IsEffectRunning(id)) {
        LogWarning("Lua effects: wrong effect id. Effect:" + primitive);
        return -1;
    }
    return id;
}

void LuaManager::SetEffectSkipStage(int effectId, int count)
{
    auto found = running_.find(effectId);
    if (found == running_.end()) {
        LogWarning("Lua effects: wrong effect id , stage skip not changed.");
        return;
    }
    found->second->SetSkipCount(count);
}
