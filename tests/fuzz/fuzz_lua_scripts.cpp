// Runs arbitrary bytes as a script file of the script host, then calls every
// global function with arbitrary arguments, steps the effects the script
// started for a few frames and raises a few events. The host must neither
// crash nor let an error escape a protected call. The host's own guards
// bound each input: its instruction budget and its heap cap (both made
// smaller here, so that an input runs fast: fresh memory is slow under the
// sanitizers) and its nesting limit; the heap must stay under the cap.

#include "app/ResourcePaths.h"
#include "script/LuaCommand.h"
#include "script/LuaManager.h"
#include "script/LuaQuestCommands.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long long kInstructionBudget = 200000;
constexpr size_t kHeapLimit = size_t(8) << 20;

// A command of every argument kind, so that calls from the script reach
// the classification and the checks.
class FuzzCommand : public LuaQuestCommand {
public:
    FuzzCommand(std::string name, std::vector<int> declaration) : name_(std::move(name)), declaration_(std::move(declaration)) { }
    std::string GetName() const override { return name_; }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        size_t total = 0;
        for (const LuaParam& param : call.args)
            total += param.text.size() + param.table.size();
        return total > 1000000 ? 1 : 0;
    }
    void DeclareParams() override
    {
        for (int type : declaration_)
            DeclareParam(type);
    }

private:
    std::string name_;
    std::vector<int> declaration_;
};

void PushArguments(lua_State* state, int variant, const std::string& text)
{
    switch (variant) {
    case 0:
        break;
    case 1:
        lua_pushnumber(state, 0);
        break;
    case 2:
        lua_pushstring(state, "12");
        lua_pushnumber(state, -1);
        break;
    case 3:
        lua_pushlstring(state, text.data(), text.size());
        lua_pushnumber(state, 1e308);
        lua_pushboolean(state, 1);
        break;
    case 4:
        lua_newtable(state);
        lua_pushnumber(state, 2);
        lua_rawseti(state, -2, 1);
        lua_pushstring(state, "a");
        lua_pushnumber(state, 0.25);
        lua_rawset(state, -3);
        lua_pushlstring(state, text.data(), text.size());
        break;
    default:
        lua_pushnil(state);
        lua_pushlstring(state, text.data(), text.size());
        lua_pushnumber(state, -2147483649.0);
        break;
    }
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
    host->SetHeapLimit(kHeapLimit);
    lua_State* state = host->GetState();
    if (!state)
        return 0;
    host->RegisterCommand(std::make_unique<FuzzCommand>("fuzzText", std::vector<int> { LuaCommand::kText, LuaCommand::kNumeric, LuaCommand::kBoolean }));
    host->RegisterCommand(std::make_unique<FuzzCommand>("fuzzTable", std::vector<int> { LuaCommand::kTable }));

    // The game's own commands too (with no game around them they find
    // nothing to act on).
    RegisterQuestCommands(*host, nullptr);

    std::string chunk(reinterpret_cast<const char*>(data), size);
    host->RunScriptBuffer(chunk, "fuzz", "@fuzz.lua");

    // Every global function by name, read without metamethods.
    std::vector<std::string> names;
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(state, -2) == LUA_TSTRING && lua_isfunction(state, -1))
            names.emplace_back(lua_tostring(state, -2));
        lua_pop(state, 1);
    }
    std::string text = chunk.substr(0, 64);
    for (const std::string& name : names) {
        for (int variant = 0; variant < 6; ++variant) {
            int base = lua_gettop(state);
            lua_pushlstring(state, name.data(), name.size());
            lua_rawget(state, LUA_GLOBALSINDEX);
            PushArguments(state, variant, text);
            host->ProtectedCall(state, lua_gettop(state) - base - 1, 0, name);
            lua_settop(state, base);
        }
    }
    // The effects the script started run a few frames, one with a click.
    for (int frame = 0; frame < 4; ++frame)
        host->Step(frame == 0 ? 0.0 : 0.05 * frame, frame == 2, false);
    host->RaiseEvent("Inventory", "Show");
    host->RaiseEvent(text, "Hide");
    if (host->HeapUsed() > kHeapLimit + (size_t(4) << 20))
        std::abort();

    host->Shutdown();
    return 0;
}
