#pragma once

#include "game/GameObjects.h"
#include "quest/SharedResources.h"
#include "script/LuaCommand.h"
#include "script/LuaManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace luatest {

// A resources folder of its own, the game log in it and a script host over
// it (the scripts written before Start run when it starts).
class LuaFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Write(const std::string& relative, const std::string& content);
    // Builds the host's state and runs the scripts folder.
    void Start();
    // Runs a chunk in the host's state; false when it did not compile.
    bool Run(const std::string& chunk);
    // A global of the host's state as text (tostring), "nil" when absent.
    std::string Global(const std::string& name);
    std::vector<std::string> Warnings();
    std::vector<std::string> LogLines();
    // How often the warning was given (its folded repeats included).
    int CountWarnings(const std::string& text);

    test::TempDir dir;
    std::string folder;
    std::unique_ptr<SharedResources> resources;
    // The resources published and the script host's ports installed.
    GameObjects objects;
    // The script host, made for each test (Start builds its state).
    Owned<LuaManager> scripts;
};

// A command for the tests: a fixed declaration and an action given by the
// test; the calls it received are kept.
class TestCommand : public LuaQuestCommand {
public:
    TestCommand(std::string name, std::vector<int> declaration) : name_(std::move(name)), declaration_(std::move(declaration)) { }
    std::string GetName() const override { return name_; }
    std::function<int(const LuaCommandCall&)> action;
    std::vector<LuaCommandCall> calls;

protected:
    int Execute(const LuaCommandCall& call) override
    {
        calls.push_back(call);
        return action ? action(call) : 0;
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

} // namespace luatest
