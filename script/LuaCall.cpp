/*
 * Runs Lua global functions named by task-list elements, either once with a table of arguments or
 * as an effect called stage by stage. For an effect the host calls Start, files it under its id
 * and calls RunStage; the number the function returns becomes the stage that the next Step passes.
 * A returned 0 leads through End to one closing call, and closing_ keeps that call from being made
 * twice. Both kinds go through the host's ProtectedCall, so a script error comes back as a status.
 */
#include "script/LuaCall.h"

#include "app/ParseUtils.h"
#include "script/LuaCommand.h"
#include "script/LuaManager.h"

#include <lua.hpp>
#include <tinyxml2.h>

#include <cstring>

namespace {

// The host that exists, with its state; null when there is none.
LuaManager* Host()
{
    LuaManager* host = LuaManager::Peek();
    return host && host->GetState() ? host : nullptr;
}

void ReportError(const std::string& text, bool takeLuaMessage = true)
{
    if (LuaManager* host = LuaManager::Peek())
        host->ReportError(text, takeLuaMessage);
}

// Pushes the global without metamethods: a script cannot make the lookup
// raise an error outside a protected call.
void PushGlobal(lua_State* state, const std::string& name)
{
    lua_pushlstring(state, name.data(), name.size());
    lua_rawget(state, LUA_GLOBALSINDEX);
}

// Object names in a list are parted by commas, semicolons and spaces.
bool IsObjectNameSeparator(char c) { return c == ',' || c == ';' || c == ' '; }

} // namespace

std::vector<std::string> SplitObjectNames(const std::string& names)
{
    std::vector<std::string> result;
    if (names.empty())
        return result;
    std::string current;
    bool inSeparators = false;
    for (char c : names) {
        if (IsObjectNameSeparator(c)) {
            if (!inSeparators)
                result.push_back(current);
            current.clear();
            inSeparators = true;
        } else {
            current += c;
            inSeparators = false;
        }
    }
    // The last name has no separator of its own to add it: "n1, n2" adds n1 at the comma, skips
    // the space and adds n2 here, while "a," ends with an empty name.
    result.push_back(current);
    return result;
}

size_t CountObjectNames(const std::string& names)
{
    if (names.empty())
        return 0;
    // Starts at one for the name SplitObjectNames adds after its loop, then counts one per run of
    // separators: "a, b;" gives 1 + 1 + 1 = 3, the last name being empty.
    size_t count = 1;
    bool inSeparators = false;
    for (char c : names) {
        const bool separator = IsObjectNameSeparator(c);
        if (separator && !inSeparators)
            ++count;
        inSeparators = separator;
    }
    return count;
}

LuaCall::LuaCall(int kind) : kind_(kind) { }

size_t LuaCall::KeptBytes() const
{
    size_t bytes = sizeof(*this) + functionId_.size() + sourceId_.size() + objectNames_.size() + ownerWindow_.size();
    for (const auto& [name, value] : args_)
        bytes += LuaCommand::kArgumentEntryBytes + name.size() + value.size();
    return bytes + CountObjectNames(objectNames_) * kObjectBytes;
}

LuaCall::~LuaCall() = default;

bool LuaCall::ParseXml(const tinyxml2::XMLElement* element)
{
    // Cleared first, so an element refused below leaves the call invalid and without its old
    // arguments.
    args_.clear();
    valid_ = false;
    if (!element || (kind_ != 1 && kind_ != 2))
        return false;
    const char* id = element->Attribute("id");
    if (!id)
        return false;
    functionId_ = id;
    const char* source = element->Attribute("sourceID");
    sourceId_ = source ? source : "";
    if (kind_ == 1) {
        const char* objects = element->Attribute("object");
        objectNames_ = objects ? objects : "";
        stage_ = 1;
    }
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        if (!std::strcmp(name, "id") || !std::strcmp(name, "sourceID"))
            continue;
        // For a plain call these two names are ordinary arguments and reach the script.
        if (kind_ == 1 && (!std::strcmp(name, "object") || !std::strcmp(name, "widget")))
            continue;
        args_[name] = attribute->Value();
    }
    valid_ = true;
    return true;
}

void LuaCall::PushArgs(lua_State* state) const
{
    lua_createtable(state, 0, int(args_.size()));
    for (const auto& [name, value] : args_) {
        lua_pushlstring(state, name.data(), name.size());
        lua_pushlstring(state, value.data(), value.size());
        lua_rawset(state, -3);
    }
}

bool LuaCall::Call()
{
    LuaManager* host = Host();
    if (!host)
        return false;
    lua_State* state = host->GetState();
    int base = lua_gettop(state);
    PushGlobal(state, functionId_);
    PushArgs(state);
    if (host->ProtectedCall(state, 1, 0, functionId_) != 0) {
        ReportError("Lua call: call function run error. " + functionId_);
        // A failed call leaves its error value on the stack, and ReportError takes it off only
        // when it is a string, so the height is restored here either way.
        lua_settop(state, base);
        return false;
    }
    return true;
}

bool LuaCall::Start(int effectId)
{
    // This only arms the effect. The host files it under the id before the first RunStage, so the
    // script can already look it up, for example with getObjects, in stage 1.
    effectId_ = effectId;
    stage_ = 1;
    closing_ = false;
    skipCount_ = 0;
    startedBytes_ = KeptBytes();
    return true;
}

bool LuaCall::RunStage()
{
    LuaManager* host = Host();
    if (!host) {
        // Without a host no closing call can be made, so the effect counts as finished and closed
        // at once.
        stage_ = 0;
        closing_ = true;
        return false;
    }
    lua_State* state = host->GetState();
    int base = lua_gettop(state);
    PushGlobal(state, functionId_);
    lua_pushnumber(state, effectId_);
    PushArgs(state);
    lua_pushnumber(state, stage_);
    if (host->ProtectedCall(state, 3, 1, functionId_) != 0) {
        ReportError("Lua effects: effect script function run error. " + functionId_);
        lua_settop(state, base);
        // The closing call is a nested RunStage. If that one fails too, End finds closing_ set and
        // returns, so the nesting stops there.
        stage_ = 0;
        Finish();
        return false;
    }
    bool numeric = lua_isnumber(state, -1) != 0;
    double result = numeric ? lua_tonumber(state, -1) : 0.0;
    lua_settop(state, base);
    // Either this was the closing call, or the script stopped its own effect during the call. The
    // returned number is dropped, so it cannot start the stages again.
    if (closing_)
        return true;
    if (numeric) {
        stage_ = TruncateToInt(result);
        if (stage_ == 0)
            End();
        return true;
    }
    // Nothing of this call is left on the stack: a string there belongs
    // to the caller.
    ReportError("Lua effects: effect script function returns wrong (non-numeric) value. " + functionId_, false);
    stage_ = 0;
    Finish();
    return false;
}

void LuaCall::End()
{
    if (closing_)
        return;
    // Both are set before the call: the function receives stage 0, and a Stop from inside it does
    // nothing.
    stage_ = 0;
    closing_ = true;
    RunStage();
}

void LuaCall::Step(double /*seconds*/, bool /*skip*/)
{
    if (stage_ != 0)
        RunStage();
}

void LuaCall::Stop()
{
    if (!closing_)
        End();
}

int LuaCall::PushObjectNames(lua_State* state) const
{
    std::vector<std::string> names = SplitObjectNames(objectNames_);
    if (names.empty())
        return 0;
    lua_createtable(state, int(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushlstring(state, names[i].data(), names[i].size());
        // Lua lists count from 1, so names[0] goes to key 1.
        lua_rawseti(state, -2, int(i + 1));
    }
    return 1;
}
