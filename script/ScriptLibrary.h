#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct lua_State;

// The library functions of the script sandbox that one C call could keep
// running without end, or crash, replaced by bounded ones:
// - the pattern functions (string.find, match, gmatch, gsub and the old
//   name gfind) share one matcher that counts its steps and its nesting;
// - unpack, table.insert and math.random take their integer ranges in a
//   wider type and refuse what does not fit;
// - table.sort sorts in O(n log n) whatever the array holds;
// - collectgarbage keeps its pause and step figures within bounds;
// - the table functions that walk a table, possibly allocating nothing
//   (concat, insert, remove, maxn, foreach, foreachi), ask the budget as
//   they end when the table was large.
// A function that still runs long in one call (a sort of millions, a gsub
// over a long text, a collection of a full heap) asks the budget now and
// then and as it ends whether the script call has to stop, and stops with
// the budget's reason when it has: a loop of few instructions around such
// calls stops within one call of its budget, not a hook's count of them.
//
// Everything in here runs inside Lua calls and raises Lua errors: none of
// it holds an object with a destructor across a call that can raise.

// What the long-running functions ask. expired: true when the call on that
// Lua thread has to stop, with the reason written into why (a C string of
// at most size bytes).
struct ScriptBudget {
    bool (*expired)(void* context, lua_State* thread, char* why, size_t size) = nullptr;
    void* context = nullptr;
};

// Replaces the functions above in the state's string, table, base and math
// tables (those present). The budget must outlive the state.
void OpenBoundedLibrary(lua_State* state, ScriptBudget* budget);

// The most steps one call of a pattern function takes, and how deep the
// matcher may nest (each capture and each item with a quantifier nests it
// once).
constexpr long long kMaxPatternSteps = 5'000'000;
constexpr int kMaxPatternDepth = 200;

// Every function the sandbox leaves to scripts, as "table.name" (or "name"
// for a global), with what bounds it: the list the sandbox is checked
// against, so that a function added to the state without a look at it
// fails the test.
struct LibraryFunctionReview {
    const char* name;
    const char* bound;
};
const std::vector<LibraryFunctionReview>& ReviewedLibraryFunctions();
