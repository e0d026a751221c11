#include "script/ScriptLibrary.h"

#include "app/SystemDebug.h"

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The budget, kept as a light userdata upvalue of every function here.

ScriptBudget* BudgetOf(lua_State* state, int upvalue)
{
    return static_cast<ScriptBudget*>(lua_touserdata(state, lua_upvalueindex(upvalue)));
}

// Raises the budget's reason when the call has to stop.
void CheckBudget(lua_State* state, ScriptBudget* budget)
{
    if (!budget || !budget->expired)
        return;
    char why[512];
    why[0] = '\0';
    if (budget->expired(budget->context, state, why, sizeof why)) {
        why[sizeof why - 1] = '\0';
        // The reason names the script's place itself.
        lua_pushstring(state, why[0] ? why : "script stopped");
        lua_error(state);
    }
}

// How often (in steps or comparisons) a long call asks the budget.
constexpr long long kBudgetInterval = 1 << 16;

// ---------------------------------------------------------------------------
// The pattern matcher: the patterns of Lua 5.1 (classes, sets, captures,
// %b, %f, back references, anchors), with a count of its steps and of its
// nesting.

constexpr char kEscape = '%';
constexpr int kMaxCaptures = 32;
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;
const char* const kSpecials = "^$*+?.([%-";

struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    lua_State* state;
    ScriptBudget* budget;
    long long steps;
    int depth;
    int level;
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

void Step(MatchState* ms)
{
    if (++ms->steps > kMaxPatternSteps)
        luaL_error(ms->state, "pattern too complex: more than %d matching steps", int(kMaxPatternSteps));
    if ((ms->steps & (kBudgetInterval - 1)) == 0)
        CheckBudget(ms->state, ms->budget);
}

int CheckCapture(MatchState* ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->state, "invalid capture index");
    return l;
}

int CaptureToClose(MatchState* ms)
{
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished)
            return level;
    return luaL_error(ms->state, "invalid pattern capture");
}

const char* ClassEnd(MatchState* ms, const char* p)
{
    switch (*p++) {
    case kEscape:
        if (*p == '\0')
            luaL_error(ms->state, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        do {
            if (*p == '\0')
                luaL_error(ms->state, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && *p != '\0')
                p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

bool MatchClass(int c, int cl)
{
    bool result;
    switch (std::tolower(cl)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    case 'z': result = c == 0; break;
    default: return cl == c;
    }
    return std::isupper(cl) ? !result : result;
}

// p at the '[' of a set, ec at its ']'.
bool MatchBracketClass(int c, const char* p, const char* ec)
{
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (MatchClass(c, static_cast<unsigned char>(*p)))
                return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                return sig;
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool SingleMatch(int c, const char* p, const char* ep)
{
    switch (*p) {
    case '.': return true;
    case kEscape: return MatchClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* Match(MatchState* ms, const char* s, const char* p);

const char* MatchBalance(MatchState* ms, const char* s, const char* p)
{
    if (*p == '\0' || *(p + 1) == '\0')
        luaL_error(ms->state, "unbalanced pattern");
    if (s >= ms->srcEnd || *s != *p)
        return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    int open = 1;
    while (++s < ms->srcEnd) {
        Step(ms);
        if (*s == e) {
            if (--open == 0)
                return s + 1;
        } else if (*s == b) {
            open++;
        }
    }
    return nullptr;
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    ptrdiff_t i = 0;
    while (s + i < ms->srcEnd && SingleMatch(static_cast<unsigned char>(*(s + i)), p, ep)) {
        Step(ms);
        i++;
    }
    while (i >= 0) {
        if (const char* result = Match(ms, s + i, ep + 1))
            return result;
        i--;
    }
    return nullptr;
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    for (;;) {
        if (const char* result = Match(ms, s, ep + 1))
            return result;
        if (s < ms->srcEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep))
            s++;
        else
            return nullptr;
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what)
{
    const int level = ms->level;
    if (level >= kMaxCaptures)
        luaL_error(ms->state, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* result = Match(ms, s, p);
    if (!result)
        ms->level--;
    return result;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p)
{
    const int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* result = Match(ms, s, p);
    if (!result)
        ms->capture[l].len = kCapUnfinished;
    return result;
}

const char* MatchCapture(MatchState* ms, const char* s, int l)
{
    l = CheckCapture(ms, l);
    const size_t len = size_t(ms->capture[l].len);
    if (size_t(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

const char* MatchBody(MatchState* ms, const char* s, const char* p);

// One level deeper for the span of a nested match.
const char* Match(MatchState* ms, const char* s, const char* p)
{
    if (++ms->depth > kMaxPatternDepth)
        luaL_error(ms->state, "pattern too complex");
    const char* result = MatchBody(ms, s, p);
    --ms->depth;
    return result;
}

const char* MatchBody(MatchState* ms, const char* s, const char* p)
{
    for (;;) {
        Step(ms);
        switch (*p) {
        case '(':
            if (*(p + 1) == ')')
                return StartCapture(ms, s, p + 2, kCapPosition);
            return StartCapture(ms, s, p + 1, kCapUnfinished);
        case ')':
            return EndCapture(ms, s, p + 1);
        case '\0':
            return s;
        case '$':
            if (*(p + 1) == '\0')
                return s == ms->srcEnd ? s : nullptr;
            break;
        case kEscape:
            if (*(p + 1) == 'b') {
                s = MatchBalance(ms, s, p + 2);
                if (!s)
                    return nullptr;
                p += 4;
                continue;
            }
            if (*(p + 1) == 'f') {
                p += 2;
                if (*p != '[')
                    luaL_error(ms->state, "missing '[' after '%%f' in pattern");
                const char* ep = ClassEnd(ms, p);
                const int previous = s == ms->srcInit ? 0 : static_cast<unsigned char>(*(s - 1));
                const int current = s < ms->srcEnd ? static_cast<unsigned char>(*s) : 0;
                if (MatchBracketClass(previous, p, ep - 1) || !MatchBracketClass(current, p, ep - 1))
                    return nullptr;
                p = ep;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(*(p + 1)))) {
                s = MatchCapture(ms, s, static_cast<unsigned char>(*(p + 1)));
                if (!s)
                    return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // A single character class, perhaps with a quantifier.
        const char* ep = ClassEnd(ms, p);
        const bool m = s < ms->srcEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep);
        switch (*ep) {
        case '?':
            if (m)
                if (const char* result = Match(ms, s + 1, ep + 1))
                    return result;
            p = ep + 1;
            continue;
        case '*':
            return MaxExpand(ms, s, p, ep);
        case '+':
            return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
        case '-':
            return MinExpand(ms, s, p, ep);
        default:
            if (!m)
                return nullptr;
            s++;
            p = ep;
            continue;
        }
    }
}

void StartState(MatchState* ms, lua_State* state, ScriptBudget* budget, const char* s, size_t length)
{
    ms->srcInit = s;
    ms->srcEnd = s + length;
    ms->state = state;
    ms->budget = budget;
    ms->steps = 0;
    ms->depth = 0;
    ms->level = 0;
}

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e)
{
    if (i >= ms->level) {
        if (i == 0)
            lua_pushlstring(ms->state, s, size_t(e - s));
        else
            luaL_error(ms->state, "invalid capture index");
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    if (l == kCapUnfinished)
        luaL_error(ms->state, "unfinished capture");
    if (l == kCapPosition)
        lua_pushinteger(ms->state, ms->capture[i].init - ms->srcInit + 1);
    else
        lua_pushlstring(ms->state, ms->capture[i].init, size_t(l));
}

int PushCaptures(MatchState* ms, const char* s, const char* e)
{
    const int levels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->state, levels, "too many captures");
    for (int i = 0; i < levels; i++)
        PushOneCapture(ms, i, s, e);
    return levels;
}

ptrdiff_t RelativePosition(ptrdiff_t position, size_t length)
{
    if (position < 0)
        position += ptrdiff_t(length) + 1;
    return position >= 0 ? position : 0;
}

// An integer argument as Lua's library reads it, held within the range of
// positions a string can have (a number beyond it would be undefined in the
// library's own conversion).
ptrdiff_t OptPosition(lua_State* state, int index, ptrdiff_t fallback)
{
    if (lua_isnoneornil(state, index))
        return fallback;
    const lua_Number number = luaL_checknumber(state, index);
    if (std::isnan(number))
        return 0;
    const double limit = double(PTRDIFF_MAX / 2);
    return ptrdiff_t(std::clamp(double(number), -limit, limit));
}

// string.find and string.match.
int FindAux(lua_State* state, bool find)
{
    size_t l1 = 0, l2 = 0;
    const char* s = luaL_checklstring(state, 1, &l1);
    const char* p = luaL_checklstring(state, 2, &l2);
    ptrdiff_t init = RelativePosition(OptPosition(state, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if (size_t(init) > l1)
        init = ptrdiff_t(l1);
    if (find && (lua_toboolean(state, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        // A plain search, linear in the text whatever the needle.
        const void* found = l2 == 0 ? static_cast<const void*>(s + init) : memmem(s + init, l1 - size_t(init), p, l2);
        if (found) {
            const char* at = static_cast<const char*>(found);
            lua_pushinteger(state, at - s + 1);
            lua_pushinteger(state, ptrdiff_t(at - s + ptrdiff_t(l2)));
            return 2;
        }
    } else {
        MatchState ms;
        StartState(&ms, state, BudgetOf(state, 1), s, l1);
        const bool anchor = *p == '^';
        if (anchor)
            p++;
        const char* s1 = s + init;
        do {
            ms.level = 0;
            ms.depth = 0;
            if (const char* end = Match(&ms, s1, p)) {
                if (find) {
                    lua_pushinteger(state, s1 - s + 1);
                    lua_pushinteger(state, end - s);
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, end);
            }
        } while (s1++ < ms.srcEnd && !anchor);
    }
    lua_pushnil(state);
    return 1;
}

int BoundedFind(lua_State* state) { return FindAux(state, true); }
int BoundedMatch(lua_State* state) { return FindAux(state, false); }

// Upvalues: the budget, the text, the pattern, the next position.
int GmatchStep(lua_State* state)
{
    size_t length = 0;
    const char* s = lua_tolstring(state, lua_upvalueindex(2), &length);
    const char* p = lua_tostring(state, lua_upvalueindex(3));
    MatchState ms;
    StartState(&ms, state, BudgetOf(state, 1), s, length);
    for (const char* src = s + size_t(lua_tointeger(state, lua_upvalueindex(4))); src <= ms.srcEnd; src++) {
        ms.level = 0;
        ms.depth = 0;
        if (const char* end = Match(&ms, src, p)) {
            lua_Integer next = end - s;
            if (end == src)
                next++; // an empty match moves on by one at least
            lua_pushinteger(state, next);
            lua_replace(state, lua_upvalueindex(4));
            return PushCaptures(&ms, src, end);
        }
    }
    return 0;
}

int BoundedGmatch(lua_State* state)
{
    luaL_checkstring(state, 1);
    luaL_checkstring(state, 2);
    lua_settop(state, 2);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_pushinteger(state, 0);
    lua_pushcclosure(state, GmatchStep, 4);
    return 1;
}

void AddReplacementText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    size_t l = 0;
    const char* news = lua_tolstring(ms->state, 3, &l);
    for (size_t i = 0; i < l; i++) {
        if (news[i] != kEscape) {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++; // a '%' at the end takes the text's terminating zero, as it always has
        if (!std::isdigit(static_cast<unsigned char>(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            luaL_addlstring(b, s, size_t(e - s));
        } else {
            PushOneCapture(ms, news[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void AddValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* state = ms->state;
    switch (lua_type(state, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddReplacementText(ms, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(state, 3);
        const int n = PushCaptures(ms, s, e);
        lua_call(state, n, 1);
        break;
    }
    case LUA_TTABLE:
        PushOneCapture(ms, 0, s, e);
        lua_gettable(state, 3);
        break;
    default:
        break;
    }
    if (!lua_toboolean(state, -1)) {
        lua_pop(state, 1);
        lua_pushlstring(state, s, size_t(e - s));
    } else if (!lua_isstring(state, -1)) {
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    }
    luaL_addvalue(b);
}

int BoundedGsub(lua_State* state)
{
    size_t srcl = 0;
    const char* src = luaL_checklstring(state, 1, &srcl);
    const char* p = luaL_checkstring(state, 2);
    const int tr = lua_type(state, 3);
    const lua_Number maxNumber = luaL_optnumber(state, 4, lua_Number(srcl) + 1);
    const double maxReplacements = std::isnan(maxNumber) ? 0.0 : double(maxNumber);
    luaL_argcheck(state, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
        "string/function/table expected");
    const bool anchor = *p == '^';
    if (anchor)
        p++;
    luaL_Buffer b;
    luaL_buffinit(state, &b);
    MatchState ms;
    StartState(&ms, state, BudgetOf(state, 1), src, srcl);
    double n = 0;
    while (n < maxReplacements) {
        ms.level = 0;
        ms.depth = 0;
        const char* e = Match(&ms, src, p);
        if (e) {
            n++;
            AddValue(&ms, &b, src, e);
        }
        if (e && e > src)
            src = e;
        else if (src < ms.srcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor)
            break;
    }
    luaL_addlstring(&b, src, size_t(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushnumber(state, n);
    CheckBudget(state, ms.budget);
    return 2;
}

// ---------------------------------------------------------------------------
// Integer ranges.

// A Lua number as an integer of the 32-bit range: NaN is 0, the rest
// clamped, then truncated.
int64_t ClampedInteger(lua_Number number)
{
    if (std::isnan(number))
        return 0;
    return int64_t(std::clamp(double(number), double(INT_MIN), double(INT_MAX)));
}

int64_t CheckedInteger(lua_State* state, int index) { return ClampedInteger(luaL_checknumber(state, index)); }

// unpack (t [, i [, j]]): the count is taken in 64 bits and checked against
// the stack before anything is pushed.
int BoundedUnpack(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const int64_t first = lua_isnoneornil(state, 2) ? 1 : CheckedInteger(state, 2);
    const int64_t last = lua_isnoneornil(state, 3) ? int64_t(lua_objlen(state, 1)) : CheckedInteger(state, 3);
    if (first > last)
        return 0;
    const int64_t count = last - first + 1;
    if (count >= INT_MAX || !lua_checkstack(state, int(count)))
        return luaL_error(state, "too many results to unpack");
    for (int64_t i = first; i <= last; ++i)
        lua_rawgeti(state, 1, int(i));
    return int(count);
}

// table.insert (t, [pos,] value): a position outside 1 .. #t + 1 would have
// Lua 5.1 move a range of up to four billion entries one by one; it is an
// error instead, as later versions of Lua made it.
int BoundedInsert(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const int64_t end = int64_t(lua_objlen(state, 1)) + 1;
    int64_t position = end;
    switch (lua_gettop(state)) {
    case 2:
        break;
    case 3: {
        position = CheckedInteger(state, 2);
        if (position < 1 || position > end)
            return luaL_error(state, "bad argument #2 to 'insert' (position out of bounds)");
        for (int64_t i = end; i > position; --i) {
            lua_rawgeti(state, 1, int(i - 1));
            lua_rawseti(state, 1, int(i));
        }
        break;
    }
    default:
        return luaL_error(state, "wrong number of arguments to 'insert'");
    }
    lua_rawseti(state, 1, int(position));
    return 0;
}

// math.random ([m [, n]]): the span is computed in floating point (the
// library's integer one overflows for wide ranges).
int BoundedRandom(lua_State* state)
{
    const lua_Number r = lua_Number(std::rand() % RAND_MAX) / lua_Number(RAND_MAX);
    switch (lua_gettop(state)) {
    case 0:
        lua_pushnumber(state, r);
        return 1;
    case 1: {
        const int64_t upper = CheckedInteger(state, 1);
        luaL_argcheck(state, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(state, std::floor(r * double(upper)) + 1);
        return 1;
    }
    case 2: {
        const int64_t lower = CheckedInteger(state, 1);
        const int64_t upper = CheckedInteger(state, 2);
        luaL_argcheck(state, lower <= upper, 2, "interval is empty");
        lua_pushnumber(state, std::floor(r * double(upper - lower + 1)) + double(lower));
        return 1;
    }
    default:
        return luaL_error(state, "wrong number of arguments");
    }
}

// collectgarbage: the library's function (upvalue 2) with "setpause" and
// "setstepmul" held to figures under which the collector still works (a
// pause of millions stops it for good, and the heap cap would then refuse
// every allocation), and "stop" refused: what the game's commands hand a
// script is not counted against the heap cap, so with the collector
// stopped a loop of them would fill the process's memory.
int BoundedCollectGarbage(lua_State* state)
{
    const char* option = luaL_optstring(state, 1, "collect");
    if (std::strcmp(option, "stop") == 0) {
        try {
            LogWarning("Lua: collectgarbage(\"stop\") ignored: the collector keeps running");
        } catch (...) {
        }
        lua_pushinteger(state, 0);
        return 1;
    }
    if (std::strcmp(option, "setpause") == 0 || std::strcmp(option, "setstepmul") == 0) {
        const bool pause = option[3] == 'p';
        const int64_t value = lua_isnoneornil(state, 2) ? 0 : CheckedInteger(state, 2);
        const int64_t low = pause ? 50 : 100;
        const int64_t high = pause ? 1000 : 10000;
        lua_settop(state, 1);
        lua_pushnumber(state, lua_Number(std::clamp(value, low, high)));
    }
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    // A full collection of a large heap takes a while: a loop of them
    // stops with the time budget.
    CheckBudget(state, BudgetOf(state, 1));
    return lua_gettop(state);
}

// ---------------------------------------------------------------------------
// table.sort: a heap sort on the table itself (O(n log n) comparisons
// whatever the order and whatever a comparator answers; it never reads
// outside 1 .. n), with a fast way for arrays of plain numbers.

struct SortState {
    lua_State* state;
    ScriptBudget* budget;
    int count;
    bool comparator;
    long long comparisons;
};

// Whether t[a] < t[b].
bool SortLess(SortState* sort, int a, int b)
{
    lua_State* state = sort->state;
    if ((++sort->comparisons & (kBudgetInterval / 16 - 1)) == 0)
        CheckBudget(state, sort->budget);
    if (sort->comparator) {
        lua_pushvalue(state, 2);
        lua_rawgeti(state, 1, a);
        lua_rawgeti(state, 1, b);
        lua_call(state, 2, 1);
        const bool less = lua_toboolean(state, -1);
        lua_pop(state, 1);
        return less;
    }
    lua_rawgeti(state, 1, a);
    lua_rawgeti(state, 1, b);
    const bool less = lua_lessthan(state, -2, -1);
    lua_pop(state, 2);
    return less;
}

void SortSwap(lua_State* state, int a, int b)
{
    lua_rawgeti(state, 1, a);
    lua_rawgeti(state, 1, b);
    lua_rawseti(state, 1, a);
    lua_rawseti(state, 1, b);
}

void SiftDown(SortState* sort, int root, int end)
{
    for (;;) {
        int child = 2 * root;
        if (child > end)
            return;
        if (child < end && SortLess(sort, child, child + 1))
            child++;
        if (!SortLess(sort, root, child))
            return;
        SortSwap(sort->state, root, child);
        root = child;
    }
}

// Sorts an array of numbers without NaN through a vector; false when the
// array holds anything else (or memory is short), leaving it untouched.
bool SortPlainNumbers(lua_State* state, int count)
{
    std::vector<lua_Number>* values = nullptr;
    try {
        values = new std::vector<lua_Number>();
        values->reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        delete values;
        return false;
    }
    bool plain = true;
    for (int i = 1; i <= count && plain; ++i) {
        lua_rawgeti(state, 1, i);
        plain = lua_type(state, -1) == LUA_TNUMBER;
        if (plain) {
            const lua_Number number = lua_tonumber(state, -1);
            plain = !std::isnan(number);
            values->push_back(number);
        }
        lua_pop(state, 1);
    }
    if (plain) {
        std::sort(values->begin(), values->end());
        for (int i = 1; i <= count; ++i) {
            lua_pushnumber(state, (*values)[size_t(i - 1)]);
            lua_rawseti(state, 1, i);
        }
    }
    delete values;
    return plain;
}

int BoundedSort(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const size_t length = lua_objlen(state, 1);
    if (length > size_t(INT_MAX / 2))
        return luaL_error(state, "array too big");
    const int count = int(length);
    const bool comparator = !lua_isnoneornil(state, 2);
    if (comparator)
        luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_settop(state, 2);
    if (count < 2)
        return 0;
    if (!comparator && SortPlainNumbers(state, count)) {
        CheckBudget(state, BudgetOf(state, 1));
        return 0;
    }
    SortState sort { state, BudgetOf(state, 1), count, comparator, 0 };
    for (int root = count / 2; root >= 1; --root)
        SiftDown(&sort, root, count);
    for (int end = count; end > 1; --end) {
        SortSwap(state, 1, end);
        SiftDown(&sort, 1, end - 1);
    }
    CheckBudget(state, sort.budget);
    return 0;
}

// ---------------------------------------------------------------------------
// Library functions whose one call walks a large table without allocating
// anything (table.concat of empty texts, or giving a text that exists
// already; an insert or a remove at the front of a long list): neither the
// allocator nor the hook's count sees their time, and a loop of a few
// instructions around one ran a thousand of them, seconds past the budget,
// before the hook looked at the clock. Such a call asks the budget as it
// ends when the table was large. The library's own function is called in
// the same frame (it uses no upvalues), so its errors name the function
// and the script's place as before.

// The entries of a table at which a call asks the budget.
constexpr size_t kLargeTableEntries = 4096;

enum class Work { Entries, Always };

template <Work work>
int MeasuredCall(lua_State* state)
{
    const size_t entries = work == Work::Entries && lua_type(state, 1) == LUA_TTABLE ? lua_objlen(state, 1) : 0;
    const lua_CFunction function = lua_tocfunction(state, lua_upvalueindex(2));
    if (!function)
        return 0;
    const int results = function(state);
    if (work == Work::Always || entries >= kLargeTableEntries)
        CheckBudget(state, BudgetOf(state, 1));
    return results;
}

void SetFunction(lua_State* state, const char* table, const char* name, lua_CFunction function, ScriptBudget* budget)
{
    if (table) {
        lua_pushstring(state, table);
        lua_rawget(state, LUA_GLOBALSINDEX);
        if (!lua_istable(state, -1)) {
            lua_pop(state, 1);
            return;
        }
    } else {
        lua_pushvalue(state, LUA_GLOBALSINDEX);
    }
    lua_pushstring(state, name);
    lua_pushlightuserdata(state, budget);
    // The library's own function, for the wrappers that call it.
    lua_pushstring(state, name);
    lua_rawget(state, -4);
    lua_pushcclosure(state, function, 2);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

} // namespace

void OpenBoundedLibrary(lua_State* state, ScriptBudget* budget)
{
    SetFunction(state, LUA_STRLIBNAME, "find", BoundedFind, budget);
    SetFunction(state, LUA_STRLIBNAME, "match", BoundedMatch, budget);
    SetFunction(state, LUA_STRLIBNAME, "gmatch", BoundedGmatch, budget);
    SetFunction(state, LUA_STRLIBNAME, "gsub", BoundedGsub, budget);
    // The old name of gmatch is the same function.
    lua_pushliteral(state, LUA_STRLIBNAME);
    lua_rawget(state, LUA_GLOBALSINDEX);
    if (lua_istable(state, -1)) {
        lua_pushliteral(state, "gfind");
        lua_pushliteral(state, "gmatch");
        lua_rawget(state, -3);
        lua_rawset(state, -3);
    }
    lua_pop(state, 1);
    SetFunction(state, nullptr, "unpack", BoundedUnpack, budget);
    SetFunction(state, LUA_TABLIBNAME, "insert", BoundedInsert, budget);
    SetFunction(state, LUA_TABLIBNAME, "sort", BoundedSort, budget);
    SetFunction(state, LUA_MATHLIBNAME, "random", BoundedRandom, budget);
    SetFunction(state, nullptr, "collectgarbage", BoundedCollectGarbage, budget);
    // Last: insert is the bounded one by now. (The text functions are not
    // among them: their work is that of the text they give back, which Lua
    // looks up or makes in as many steps.)
    for (const char* name : { "concat", "insert", "remove", "foreachi" })
        SetFunction(state, LUA_TABLIBNAME, name, MeasuredCall<Work::Entries>, budget);
    // They walk the hash part too, whose size is not known at once.
    for (const char* name : { "maxn", "foreach" })
        SetFunction(state, LUA_TABLIBNAME, name, MeasuredCall<Work::Always>, budget);
}

const std::vector<LibraryFunctionReview>& ReviewedLibraryFunctions()
{
    static const std::vector<LibraryFunctionReview> reviewed = {
        // The base library.
        { "assert", "constant work" },
        { "collectgarbage", "one collection at most per call; pause and step figures held within bounds; \"stop\" refused" },
        { "error", "constant work" },
        { "gcinfo", "constant work" },
        { "getfenv", "constant work" },
        { "getmetatable", "constant work" },
        { "ipairs", "one step per call" },
        { "load", "the host's: compiles source text only, the reader called under the guards" },
        { "loadstring", "the host's: compiles source text only" },
        { "next", "one step per call" },
        { "pairs", "one step per call" },
        { "pcall", "calls Lua under the same guards" },
        { "print", "the host's: one log line, cut and escaped" },
        { "rawequal", "constant work" },
        { "rawget", "constant work" },
        { "rawset", "constant work" },
        { "select", "linear in its arguments" },
        { "setfenv", "the host's: constant work; the thread's globals (level 0) are not replaced" },
        { "setmetatable", "constant work" },
        { "tonumber", "linear in the text" },
        { "tostring", "linear in the value; a __tostring is Lua under the guards" },
        { "type", "constant work" },
        { "unpack", "replaced: the count checked against the stack in 64 bits" },
        { "xpcall", "the host's: the handler runs after the failed call, under the guards" },
        { "coroutine.create", "constant work" },
        { "coroutine.resume", "runs Lua under the same guards (the hook is set on every thread)" },
        { "coroutine.running", "constant work" },
        { "coroutine.status", "constant work" },
        { "coroutine.wrap", "as resume" },
        { "coroutine.yield", "constant work" },
        // The string library.
        { "string.byte", "positions clamped to the text; the count checked against the stack" },
        { "string.char", "linear in its arguments" },
        { "string.find", "replaced: the step-counted matcher; a plain search is linear" },
        { "string.format", "linear in the format and the values (widths of two digits at most)" },
        { "string.gfind", "the same function as string.gmatch" },
        { "string.gmatch", "replaced: the step-counted matcher" },
        { "string.gsub", "replaced: the step-counted matcher; a replacement function is Lua under the guards" },
        { "string.len", "constant work" },
        { "string.lower", "linear in the text (the heap cap bounds the text)" },
        { "string.match", "replaced: the step-counted matcher" },
        { "string.rep", "the host's: a result past the heap cap refused before it is built; asks the budget on large results" },
        { "string.reverse", "linear in the text" },
        { "string.sub", "positions clamped to the text" },
        { "string.upper", "linear in the text" },
        // The table library.
        { "table.concat", "stops at the first entry that is not a string or number; the heap cap bounds the result; asks the budget on large tables" },
        { "table.foreach", "one call per entry (a C function is not counted by the hook): asks the budget as it ends" },
        { "table.foreachi", "one call per entry (a C function is not counted by the hook): asks the budget on large tables" },
        { "table.getn", "the array's border (a hash walk at worst)" },
        { "table.insert", "replaced: positions outside 1 .. #t + 1 refused; asks the budget on large tables" },
        { "table.maxn", "linear in the table: asks the budget as it ends" },
        { "table.remove", "positions outside 1 .. #t do nothing; linear in #t: asks the budget on large tables" },
        { "table.setn", "an error in Lua 5.1" },
        { "table.sort", "replaced: a heap sort (n log n comparisons), asking the budget as it goes" },
        // The math library.
        { "math.abs", "constant work" },
        { "math.acos", "constant work" },
        { "math.asin", "constant work" },
        { "math.atan", "constant work" },
        { "math.atan2", "constant work" },
        { "math.ceil", "constant work" },
        { "math.cos", "constant work" },
        { "math.cosh", "constant work" },
        { "math.deg", "constant work" },
        { "math.exp", "constant work" },
        { "math.floor", "constant work" },
        { "math.fmod", "constant work" },
        { "math.frexp", "constant work" },
        { "math.ldexp", "constant work" },
        { "math.log", "constant work" },
        { "math.log10", "constant work" },
        { "math.max", "linear in its arguments" },
        { "math.min", "linear in its arguments" },
        { "math.mod", "constant work" },
        { "math.modf", "constant work" },
        { "math.pow", "constant work" },
        { "math.rad", "constant work" },
        { "math.random", "replaced: the range taken in 64 bits" },
        { "math.randomseed", "constant work" },
        { "math.sin", "constant work" },
        { "math.sinh", "constant work" },
        { "math.sqrt", "constant work" },
        { "math.tan", "constant work" },
        { "math.tanh", "constant work" },
        // The os table the sandbox keeps.
        { "os.clock", "constant work" },
        { "os.date", "linear in the format" },
        { "os.difftime", "constant work" },
        { "os.time", "constant work" },
    };
    return reviewed;
}
