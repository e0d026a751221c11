/*
 * Connects Lua globals to the game's commands. Bind builds the parameter declaration and installs
 * a closure that carries the command's id; when a script calls it, the host looks the command up
 * by that id and calls Run. Run hands a kept task straight to Execute, or else copies the Lua
 * arguments into a record of their own, checking sizes as it goes, and lets Validate compare them
 * with the declaration. A refused call is logged and returns no results, so no Lua error is raised
 * for it.
 */
#include "script/LuaCommand.h"

#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "quest/QUTask.h"
#include "script/LuaManager.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// The host function of every command: the command id travels as its one
// upvalue. Nothing may raise a Lua error here; a C++ exception ends the
// call with no results.
int CommandHostFunction(lua_State* state)
{
    size_t length = 0;
    const char* id = lua_tolstring(state, lua_upvalueindex(1), &length);
    try {
        LuaManager* host = LuaManager::Peek();
        if (!host || !id)
            return 0;
        // Marks the time until the return, also by an exception, as host code: the allocator then
        // does not refuse the command's allocations in the Lua state at the scripts' memory cap.
        LuaManager::HostFrame frame;
        // The calling thread: a coroutine's arguments are on its own stack.
        return host->DispatchCommand(std::string(id, length), state);
    } catch (const std::exception& error) {
        LogWarning(std::string("Lua effects: command failed: ") + error.what());
    } catch (...) {
        LogWarning("Lua effects: command failed");
    }
    return 0;
}

// A text of the script, measured before it is copied: null when it is
// longer than a command takes (then only its length is noted).
const char* MeasuredText(lua_State* state, int index, LuaParam& param, size_t& length)
{
    // A text of exactly kMaxTextBytes still passes. The pointer belongs to Lua, so callers copy
    // the text before they pop the value.
    const char* text = lua_tolstring(state, index, &length);
    param.longest = std::max(param.longest, length);
    return length > LuaCommand::kMaxTextBytes ? nullptr : text;
}

void ReadTable(lua_State* state, int index, LuaParam& param)
{
    // The index must be absolute, as those from Run are: the keys and values pushed during the
    // walk would shift a relative one.
    lua_pushnil(state);
    while (lua_next(state, index) != 0) {
        // A table past what a call may hold is not walked to its end.
        if (param.bytes > LuaCommand::kMaxArgumentBytes) {
            // Removes key and value, as no further lua_next needs the key. The total is past the
            // limit by now, so Run refuses the call.
            lua_pop(state, 2);
            return;
        }
        // Only a string key is read as text: converting a number key in
        // place would break the walk.
        if (lua_type(state, -2) != LUA_TSTRING) {
            LogWarning("Effect: non-String parameter name - ignored. Effect ID = ");
            lua_pop(state, 1);
            continue;
        }
        size_t keyLength = 0;
        const char* keyText = MeasuredText(state, -2, param, keyLength);
        // An entry a = "xy" costs 64 + 1 here and 2 more for its value, 67 in all.
        param.bytes += LuaCommand::kArgumentEntryBytes + keyLength;
        if (!keyText) {
            lua_pop(state, 1);
            continue;
        }
        std::string key(keyText, keyLength);
        int valueType = lua_type(state, -1);
        // A string that reads as a number is stored in the number's form: "007" becomes "7".
        if (valueType == LUA_TNUMBER || (valueType == LUA_TSTRING && lua_isnumber(state, -1))) {
            std::string number = LuaCommand::FormatNumber(lua_tonumber(state, -1));
            param.bytes += number.size();
            param.table[key] = std::move(number);
        } else if (valueType == LUA_TSTRING) {
            size_t length = 0;
            const char* text = MeasuredText(state, -1, param, length);
            param.bytes += length;
            if (text)
                param.table[key] = std::string(text, length);
        } else {
            LogWarning("Effect: Attribute type not supported - ignored. Effect ID = " + std::string(" Attribute: ") + key);
        }
        lua_pop(state, 1);
    }
}

} // namespace

// Past the end the result is empty, so Execute can ask for an optional parameter that the script
// left out.
std::string LuaCommandCall::Text(size_t index) const { return index < args.size() ? args[index].text : std::string(); }

double LuaCommandCall::Number(size_t index) const { return index < args.size() ? args[index].number : 0.0; }

int32_t LuaCommandCall::Int(size_t index) const { return TruncateToInt(Number(index)); }

bool LuaCommandCall::Flag(size_t index) const { return index < args.size() && args[index].flag; }

LuaCommand::~LuaCommand() = default;

bool LuaCommand::SetParams(const QUTask& /*task*/) { return false; }

void LuaCommand::AcceptTask(const QUTask& task) { pendingTask_ = std::make_shared<const QUTask>(task); }

int LuaCommand::Run(lua_State* caller)
{
    // The mark and the values are moved into this call before anything
    // runs: a nested call of this command fills its own.
    LuaCommandCall call;
    // A kept task serves one run; neither the Lua stack nor the declaration is looked at for it.
    if (pendingTask_) {
        call.task = std::move(pendingTask_);
        pendingTask_.reset();
        return Execute(call);
    }
    lua_State* state = caller ? caller : state_;
    if (!state)
        return 0;
    call.state = state;
    int count = lua_gettop(state);
    call.args.reserve(size_t(count));
    size_t bytes = 0;
    for (int index = 1; index <= count; ++index) {
        LuaParam param;
        if (!ReadParam(state, index, param)) {
            LogError("invalid parameter");
            return 0;
        }
        if (param.longest > kMaxTextBytes) {
            LogError("parameter " + std::to_string(index) + " holds a text of " + std::to_string(param.longest)
                + " bytes, more than the " + std::to_string(kMaxTextBytes) + " a command takes; not run");
            return 0;
        }
        bytes += param.bytes;
        // Sixteen texts of 65536 bytes make exactly 1048576 and pass; one byte more is refused.
        if (bytes > kMaxArgumentBytes) {
            LogError("the arguments hold more than the " + std::to_string(kMaxArgumentBytes)
                + " bytes a command takes; not run");
            return 0;
        }
        call.args.push_back(std::move(param));
    }
    if (!Validate(call.args))
        return 0;
    return Execute(call);
}

bool LuaCommand::ReadParam(lua_State* state, int index, LuaParam& param)
{
    switch (lua_type(state, index)) {
    case LUA_TNUMBER:
        param.type = kNumeric;
        param.number = lua_tonumber(state, index);
        return true;
    case LUA_TSTRING:
        // The string "12" counts as a number: it fits a Numeric parameter and fails the check for
        // a Text one.
        if (lua_isnumber(state, index)) {
            param.type = kNumeric;
            param.number = lua_tonumber(state, index);
        } else {
            size_t length = 0;
            const char* text = MeasuredText(state, index, param, length);
            param.type = kText;
            param.bytes = length;
            if (text)
                param.text.assign(text, length);
        }
        return true;
    case LUA_TBOOLEAN:
        param.type = kBoolean;
        param.flag = lua_toboolean(state, index) != 0;
        return true;
    case LUA_TTABLE:
        param.type = kTable;
        ReadTable(state, index, param);
        return true;
    default:
        // Nil ends here too, so a script omits an optional argument by passing fewer values, not
        // by passing nil.
        return false;
    }
}

std::string LuaCommand::FormatNumber(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", 17, value);
    return buffer;
}

const char* LuaCommand::TypeName(int type)
{
    switch (type) {
    case kNumeric:
        return "Numeric";
    case kText:
        return "Text";
    case kBoolean:
        return "Boolean";
    default:
        return "";
    }
}

bool LuaCommand::Validate(const std::vector<LuaParam>& args) const
{
    // Once a parameter is declared optional the count is not compared, and the types are checked
    // as far as both lists reach. With Text and an optional Numeric declared, ("a") passes and
    // ("a", true) fails at i = 1.
    if (!optionalTail_ && args.size() != declaration_.size()) {
        LogError("Wrong parameters count, expected " + std::to_string(declaration_.size()));
        return false;
    }
    for (size_t i = 0; i < args.size() && i < declaration_.size(); ++i) {
        if (args[i].type != declaration_[i]) {
            LogError("Wrong parameter, expected (" + declarationText_ + ")");
            return false;
        }
    }
    return true;
}

void LuaCommand::DeclareParam(int type, bool optional)
{
    if (!declaration_.empty())
        declarationText_ += ", ";
    declarationText_ += TypeName(type);
    declaration_.push_back(type);
    if (optional)
        optionalTail_ = true;
}

void LuaCommand::Bind(lua_State* state)
{
    // Starting afresh keeps a second Bind from adding the parameters twice. Validate relies on the
    // declaration built here, so Bind comes before the first Lua call.
    declarationText_.clear();
    declaration_.clear();
    optionalTail_ = false;
    DeclareParams();
    state_ = state;
    if (!state)
        return;
    std::string name = GetName();
    // The first copy of the name is the global's key; the second becomes the closure's upvalue,
    // from which CommandHostFunction reads the id. The closure holds no pointer to this object, so
    // each call reaches the command registered under that id at that moment.
    lua_pushlstring(state, name.data(), name.size());
    lua_pushlstring(state, name.data(), name.size());
    lua_pushcclosure(state, CommandHostFunction, 1);
    // A raw set: a metatable a script put on the globals cannot interfere.
    lua_rawset(state, LUA_GLOBALSINDEX);
}

void LuaCommand::LogError(const std::string& text) const { LogWarning("Lua Command: " + text + " - " + GetName()); }
