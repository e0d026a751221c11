/*
 * Gives script tests a temporary resources folder, a Lua host and a game log, and reads results
 * back from the last two. SetUp publishes the resources and installs the ports before it makes the
 * host; TearDown takes them down in the other direction: host, objects, resources. A test calls
 * Start itself, then runs chunks, and checks them through a Lua global turned into text or through
 * warnings parsed from the log file.
 */
#include "tests/script/LuaTestSupport.h"

#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "script/LuaManager.h"
#include "tests/support/ProcessServices.h"

#include <lua.hpp>

#include <cstdlib>

namespace luatest {

void LuaFixture::SetUp()
{
    folder = dir.str() + "/res/";
    dir.Write("res/Setting.xml", "<SettingList/>");
    resources = std::make_unique<SharedResources>(folder, folder);
    objects.PublishResources(*resources);
    objects.InstallScriptPorts();
    resources->LoadConfig();
    scripts.Make();
    SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
}

void LuaFixture::TearDown()
{
    scripts.Reset();
    objects.Close();
    resources.reset();
    test::RenewLog();
    VarDB::Instance()->Clear();
    SetResourcesFolder("resources/");
}

std::string LuaFixture::Write(const std::string& relative, const std::string& content)
{
    return dir.Write("res/" + relative, content);
}

void LuaFixture::Start() { LuaManager::Instance()->init(); }

bool LuaFixture::Run(const std::string& chunk)
{
    return LuaManager::Instance()->RunScriptBuffer(chunk, "test chunk", "=test");
}

std::string LuaFixture::Global(const std::string& name)
{
    lua_State* state = LuaManager::Instance()->GetState();
    if (!state)
        return "nil";
    // The function is pushed below its argument, as lua_call expects. An absent global is pushed
    // as nil, so tostring gives the text "nil".
    lua_getglobal(state, "tostring");
    lua_getglobal(state, name.c_str());
    lua_call(state, 1, 1);
    std::string text = lua_tostring(state, -1);
    lua_pop(state, 1);
    return text;
}

std::vector<std::string> LuaFixture::LogLines() { return test::LogTexts(dir.str() + "/sysdebug.log"); }

std::vector<std::string> LuaFixture::Warnings()
{
    std::vector<std::string> out;
    for (const std::string& line : test::ReadLines(dir.str() + "/sysdebug.log"))
        if (size_t at = line.find("!Warning: "); at != std::string::npos)
            out.push_back(line.substr(at + 10));
    return out;
}

int LuaFixture::CountWarnings(const std::string& text)
{
    // The same warning again within a second is counted, not written: the
    // counts held back are written out first, and added.
    SystemDebug::Instance()->FlushRepeats();
    // Plain lines count one each and a folded line adds its number: "T" followed by "T ...
    // repeated 3" gives 4.
    const std::string repeated = text + " ... repeated ";
    int count = 0;
    for (const std::string& line : Warnings()) {
        if (line == text)
            ++count;
        else if (line.rfind(repeated, 0) == 0)
            count += std::atoi(line.c_str() + repeated.size());
    }
    return count;
}

} // namespace luatest
