// The demo's script in the running game: it is loaded, and a broken script
// or one that tries to leave the sandbox costs nothing but a warning.
#include "tests/e2e/GameHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kSceneShown = 30;

TEST(Scripts, TheDemoScriptIsLoadedAndItsTopLevelQuestCallFails)
{
    e2e::Game game;
    game.CloseAtGameFrame(kSceneShown);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log,
        { "!Warning: Lua: Error executing script file ", "scripts/demo.lua:", "Lua: script loaded ",
            "GameBoard::Init LuaManager::Instance()->init OK", " Load Level Map scene1" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "/scripts/demo.lua"), 2) << run.Describe();
}

TEST(Scripts, BrokenAndEscapingScriptsCostOnlyWarnings)
{
    e2e::Game game;
    const std::string victim = game.Box().Root() + "/escaped";
    game.Box().WriteResource("scripts/broken.lua", "function broken( = 1");
    game.Box().WriteResource("scripts/escape.lua", "os.execute('touch " + victim + "_exec')");
    game.Box().WriteResource("scripts/files.lua", "io.open('" + victim + "_file', 'w'):write('x')");
    game.CloseAtGameFrame(kSceneShown);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "!Warning: Lua: Error loading script file "), 1) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "!Warning: Lua: Error executing script file "), 3) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "scripts/broken.lua"), 2) << "the warning and Lua's message";
    EXPECT_EQ(e2e::CountLines(log, "attempt to call field 'execute'"), 1) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "attempt to index global 'io'"), 1) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "GameBoard::Init LuaManager::Instance()->init OK", " Load Level Map scene1" }))
        << run.Describe();
    EXPECT_FALSE(std::filesystem::exists(victim + "_exec"));
    EXPECT_FALSE(std::filesystem::exists(victim + "_file"));
}

} // namespace
