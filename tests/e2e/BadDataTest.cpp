// Bad data on the real program: it never crashes the game, never makes it
// read or write outside its folders, and always reaches someone.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string Source(const std::string& relative) { return test::ReadFile(std::string(TV_SOURCE_DIR) + "/resources/" + relative); }

TEST(BadData, PathsOutsideTheResourcesFolderAreRefusedNamingTheFileThatAsked)
{
    e2e::Game game;
    e2e::Sandbox& box = game.Box();
    box.CopyResources();
    // Real files beside the resources folder: were they read, the game
    // would show, play and use them.
    const std::string outside = box.Root() + "/outside";
    fs::create_directories(outside);
    fs::copy_file(box.Resources() + "/images/logo/logo_studio.png", outside + "/logo.png");
    fs::copy_file(box.Resources() + "/sounds/click.ogg", outside + "/s.ogg");
    fs::copy_file(box.Resources() + "/fonts/DejaVuSans.ttf", outside + "/f.ttf");

    // A picture of the first scene that is a link leading out of the
    // folder.
    fs::remove(box.Resources() + "/images/scene1/moon.png");
    fs::create_symlink(outside + "/logo.png", box.Resources() + "/images/scene1/moon.png");

    box.WriteResource("logo/logo.xml",
        Replace(Source("logo/logo.xml"), "<nodes>",
            "<nodes><node item_id=\"t_Out\" file=\"resources/../outside/logo.png\" x=\"1\" y=\"1\" z=\"3\" "
            "layer=\"0\"/>"));
    box.WriteResource("music/SoundsList.xml",
        Replace(Source("music/SoundsList.xml"), "<Channel Name=\"GUI\">",
            "<Channel Name=\"GUI\"><Sound Name=\"out1\" File=\"resources/../outside/s.ogg\"/>"
            "<Sound Name=\"out2\" File=\""
                + outside + "/s.ogg\"/>"));
    box.WriteResource("SettingFonts.xml",
        Replace(Source("SettingFonts.xml"), "<InitFontsAlias>",
            "<font fontID=\"Out\" fontPath=\"../outside/f.ttf\" fontSize=\"18\"/><InitFontsAlias>"));
    game.CloseAtGameFrame(3);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    Lines log = run.GameLog();
    const std::string refused = "!Warning: Refused to read outside the game's folders: ";
    // Each refusal names the path (as the loader built it) and the file
    // that asked for it.
    struct Case {
        std::string path;
        std::string asker;
    } cases[] = {
        { "outside/logo.png", box.Resources() + "/logo/logo.xml" },
        { box.Resources() + "/../outside/s.ogg", box.Resources() + "/music/SoundsList.xml" },
        { outside + "/s.ogg", box.Resources() + "/music/SoundsList.xml" },
        { box.Resources() + "/../outside/f.ttf", box.Resources() + "/SettingFonts.xml" },
        { "images/scene1/moon.png", box.Resources() + "/maps/scene1.xml" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bool found = false;
        for (const std::string& line : log)
            found = found || (line.rfind(refused, 0) == 0 && line.find(c.path + " (asked by " + c.asker + ")") != std::string::npos);
        EXPECT_TRUE(found) << run.Describe();
    }
    // Nothing else of the game was refused: the demo reads only its folders.
    EXPECT_EQ(e2e::CountLines(log, refused), 5) << run.Describe();
    EXPECT_GE(e2e::FindLine(log, "!Warning: LoadTTFFont: ../outside/f.ttf"), 0) << run.Describe();
    EXPECT_GE(e2e::FindLine(log, "Game: StartGame"), 0);
}

TEST(BadData, SettingsNamingAFolderOrBrokenAreReportedAndTheGameGoesOn)
{
    // "FontsConfigFile" with no value names the resources folder itself.
    {
        e2e::Game game;
        game.Box().WriteResource("Setting.xml",
            Replace(Source("Setting.xml"), "<var varID=\"FontsConfigFile\" varText=\"SettingFonts.xml\"/>",
                "<var varID=\"FontsConfigFile\"/>"));
        game.CloseAtGameFrame(2);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        Lines log = run.GameLog();
        EXPECT_TRUE(e2e::InOrder(log, { "Loading: TTF Fonts...",
                                          "!Warning: Not a regular file, not read: " + game.Box().Resources(),
                                          "Loading: TTF Fonts Ok", "Game: StartGame" }))
            << run.Describe();
    }
    // "Setting.xml" that does not parse: no project name, so no save folder
    // and no log; the reasons reach stderr, and the game still runs.
    {
        e2e::Game game;
        game.Box().WriteResource("Setting.xml", Replace(Source("Setting.xml"), "</InitVars>", ""));
        game.CloseAtGameFrame(2);
        e2e::Result run = game.Run();
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_NE(run.err.find("!Warning: Settings file not loaded: " + game.Box().Resources() + "/Setting.xml ("),
            std::string::npos)
            << run.Describe();
        EXPECT_NE(run.err.find("!Warning: ProjectName is not set"), std::string::npos) << run.Describe();
        EXPECT_FALSE(fs::exists(game.Box().DataHome() + "/Tindervale")) << run.Describe();
    }
}

TEST(BadData, LoadersThatGiveUpOnAFileSayWhichAndWhy)
{
    e2e::Game game;
    e2e::Sandbox& box = game.Box();
    box.WriteResource("maps/servicePart.xml", "<nodes/>");
    box.WriteResource("images/gui/cursor/cursors.xml", "<animation><frames/></animation>");
    box.WriteResource("animations/gem/gem.xml", "<animation><frames><frame name=\"a\"/></frames></animation>");
    box.WriteResource("images/scene1/key.png", "not a picture");
    game.CloseAtGameFrame(5);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    Lines log = run.GameLog();
    for (const char* expected : {
             "!Warning: Service particles file ",
             "servicePart.xml: no <map> element",
             "cursors.xml: There are no frames to parse",
             "!Warning: Animation file ",
             "gem/gem.xml: The frame doesn't have a \"file\" attribute",
             "!Warning: Image ",
             "scene1/key.png: the content is not a known picture format",
         })
        EXPECT_GE(e2e::FindLine(log, expected), 0) << expected << "\n" << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: StartGame", "Finalizing: Close application." })) << run.Describe();
}

TEST(BadData, UnwritableSaveFolderIsReportedOnStderr)
{
    // The log and the players file's temporary copy cannot be created (the
    // names are taken by folders, which works whoever runs the test): the
    // lost players update is said on stderr, since the log is lost too.
    e2e::Game game;
    const std::string save = game.Box().SaveFolder();
    fs::create_directories(save + "sysdebug.log");
    fs::create_directories(save + "users.xml.tmp");
    game.CloseAtGameFrame(2);
    e2e::Result run = game.Run();

    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.err.find("!Warning: Cannot write the players file " + save + "users.xml"), std::string::npos)
        << run.Describe();
    EXPECT_FALSE(fs::exists(save + "users.xml"));
}

} // namespace

namespace {

// How a quit sent now went: whether the game left its main loop (waited
// for with a backstop far above any quit), and after how long, as figures
// for the output, never a verdict; the exit status.
struct QuitTiming {
    bool left = false;
    std::chrono::milliseconds honoured { 0 };
    std::chrono::milliseconds ended { 0 };
    int exitCode = -1;
};
QuitTiming Terminate(e2e::GameProcess& game, int signal)
{
    QuitTiming timing;
    const auto quit = std::chrono::steady_clock::now();
    kill(game.pid, signal);
    timing.left = game.WaitForLine("Finalizing: GameBoard...", std::chrono::seconds(120), std::chrono::milliseconds(5));
    timing.honoured = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
    timing.exitCode = game.Wait();
    timing.ended = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
    return timing;
}

// A clean run ended by SIGTERM exits 0 with no sanitizer report.
TEST(GameBinary, ACleanRunExitsZeroWithNoSanitizerReport)
{
    e2e::Sandbox box;
    e2e::GameProcess game(box);
    ASSERT_GT(game.pid, 0);
    game.WaitForLine("Game: StartGame", std::chrono::seconds(120), std::chrono::milliseconds(100));
    kill(game.pid, SIGTERM);
    int exitCode = game.Wait();
    std::string report = test::ReadFile(game.err);
    EXPECT_EQ(exitCode, 0) << report;
    EXPECT_EQ(report.find("ERROR: "), std::string::npos) << report;
    EXPECT_TRUE(game.LogHas("Finalizing: Close application."));
}

// SIGINT and SIGHUP quit as SIGTERM does, during the logo video and with the
// main menu up: the main loop ends (the game saved) and the program ends
// cleanly. The times are printed as figures; the verdict is the quit taken
// up, waited for with a backstop far above it.
TEST(GameBinary, EveryTerminationSignalIsAQuit)
{
    struct Case {
        const char* when;
        const char* line;
        std::chrono::milliseconds settle;
        int signal;
    };
    const Case cases[] = {
        { "the logo video", "Loading: Loader init Ok", std::chrono::milliseconds(300), SIGINT },
        { "the main menu", "Game: StartGame", std::chrono::milliseconds(4000), SIGINT },
        { "the main menu", "Game: StartGame", std::chrono::milliseconds(4000), SIGHUP },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.when) + ", signal " + std::to_string(c.signal));
        e2e::Sandbox box;
        e2e::GameProcess game(box);
        ASSERT_GT(game.pid, 0);
        ASSERT_TRUE(game.WaitForLine(c.line, std::chrono::seconds(120), std::chrono::milliseconds(10)));
        std::this_thread::sleep_for(c.settle);
        const QuitTiming timing = Terminate(game, c.signal);
        ASSERT_TRUE(timing.left) << test::ReadFile(game.log);
        EXPECT_EQ(timing.exitCode, 0) << test::ReadFile(game.err);
        EXPECT_TRUE(game.LogHas("Finalizing: Close application."));
        std::printf("%s, signal %d: loop left after %lld ms, process ended after %lld ms\n", c.when, c.signal,
            (long long)timing.honoured.count(), (long long)timing.ended.count());
    }
}

// A quit while a video plays in the first scene (a copy with the clip of
// the video tests in its sky) is taken up: without a display holding the
// swaps, unfinished frames must not pile up in the driver for the video's
// uploads (and the quit) to wait behind.
TEST(GameBinary, AQuitDuringTheVideoIsHonoured)
{
    e2e::Sandbox box;
    e2e::AddClipToTheValley(box);
    e2e::GameProcess game(box);
    ASSERT_GT(game.pid, 0);
    ASSERT_TRUE(game.WaitForLine("Game: StartGame", std::chrono::seconds(120), std::chrono::milliseconds(20)));
    // Frames of the video go up to the driver meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const QuitTiming timing = Terminate(game, SIGTERM);
    ASSERT_TRUE(timing.left) << test::ReadFile(game.log);
    EXPECT_EQ(timing.exitCode, 0) << test::ReadFile(game.err);
    EXPECT_TRUE(game.LogHas("Finalizing: Close application."));
    std::printf("quit during the video: loop left after %lld ms, process ended after %lld ms\n",
        (long long)timing.honoured.count(), (long long)timing.ended.count());
}

// Hostile scripts under scripts/ of a copy of the demo: none of them
// crashes the game, each is named in the log, and the game still quits
// when it is told to.
TEST(GameBinary, HostileScriptsNeitherCrashNorHoldTheQuit)
{
    e2e::Sandbox box;
    box.WriteResource("scripts/hostile_crash.lua",
        "string.find(string.rep('a', 400000), string.rep('a?', 400000))");
    box.WriteResource("scripts/hostile_loop.lua", "while true do pcall(function() while true do end end) end");
    // What it holds goes with it (held in a global, it would leave the
    // later scripts no room, as it should).
    box.WriteResource("scripts/hostile_memory.lua",
        "local held = {} for i = 1, 1000 do held[i] = string.rep('x', 2^20) .. i end");
    box.WriteResource("scripts/hostile_rep.lua", "local s = string.rep('x', 2^30)");
    box.WriteResource("scripts/hostile_print.lua",
        "print('one\\n[00:00:00:000 ^ 0000] !Die: forged') print(string.rep('y', 5000000))");
    // (20,000 calls end well within a script call's time budget of 5 s,
    // even on a busy machine under the sanitizers.)
    box.WriteResource("scripts/hostile_flood.lua", "for i = 1, 20000 do getPos() end");
    box.WriteResource("scripts/hostile_coroutine.lua",
        "coroutine.wrap(function(a, b) getWidgetSize('Hint') end)('first', 'second')");
    // Handlers that show and hide each other's windows, and one that
    // loops whenever the main menu shows.
    box.WriteResource("scripts/hostile_handlers.lua",
        "function TasksList_onShow() widget('hide', 'TasksList') widget('show', 'Inventory') end "
        "function Inventory_onShow() widget('show', 'TasksList') widget('hide', 'Inventory') end "
        "function MainMenu_onShow() while true do end end");
    e2e::GameProcess game(box);
    ASSERT_GT(game.pid, 0);
    ASSERT_TRUE(game.WaitForLine("Game: StartGame", std::chrono::seconds(180), std::chrono::milliseconds(20)))
        << test::ReadFile(game.err);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const QuitTiming timing = Terminate(game, SIGTERM);
    ASSERT_TRUE(timing.left) << test::ReadFile(game.log);
    EXPECT_EQ(timing.exitCode, 0) << test::ReadFile(game.err);
    EXPECT_EQ(test::ReadFile(game.err).find("ERROR: "), std::string::npos) << test::ReadFile(game.err);

    const std::vector<std::string> log = test::ReadLines(game.log);
    for (const char* expected : { "pattern too complex", "script stopped in the main chunk: it ran past its budget",
             "Lua: the scripts' memory is full (64 MB)", "resulting string too large",
             "one\\n[00:00:00:000 ^ 0000] !Die: forged", "yyy ... (",
             "Lua Command: Wrong parameters count, expected 1 - getPos",
             "Lua events: handler function run error - MainMenu_onShow" })
        EXPECT_GE(e2e::FindLine(log, expected), 0) << expected;
    // The flood is its line and its counts, which add up to every call: a
    // count a second at most, however long the machine takes (the start's
    // backstop of 180 s bounds the lines far below the 20,000 calls). The
    // coroutine's call read its own one argument.
    const std::string flood = "Wrong parameters count, expected 1 - getPos";
    int lines = 0, calls = 0;
    for (const std::string& line : log) {
        if (line.find(flood) == std::string::npos)
            continue;
        ++lines;
        const size_t repeated = line.find(flood + " ... repeated ");
        calls += repeated == std::string::npos ? 1 : std::atoi(line.c_str() + repeated + flood.size() + 14);
    }
    EXPECT_EQ(calls, 20000);
    EXPECT_LE(lines, 1000);
    EXPECT_GE(e2e::FindLine(log, flood + " ... repeated "), 0);
    EXPECT_EQ(e2e::CountLines(log, "Wrong parameters count, expected 1 - getWidgetSize"), 0);
    for (const std::string& line : log)
        EXPECT_NE(line.rfind("[00:00:00:000 ^ 0000] !Die", 0), 0u) << line;
}

// A quit while a script file still runs at start-up: the script stops at
// once instead of running out its budget, and the files after it too; the
// game then goes straight to its shutdown.
TEST(GameBinary, AQuitDuringAScriptAtStartUpStopsItAndTheScriptsAfterIt)
{
    e2e::Sandbox box;
    box.WriteResource("scripts/a_before.lua", "before = true");
    for (int i = 1; i <= 8; ++i)
        box.WriteResource("scripts/b_loop" + std::to_string(i) + ".lua", "while true do end");
    e2e::GameProcess game(box);
    ASSERT_GT(game.pid, 0);
    ASSERT_TRUE(game.WaitForLine("Lua: script loaded " + game.box.Resources() + "/scripts/a_before.lua",
        std::chrono::seconds(180), std::chrono::milliseconds(2)))
        << test::ReadFile(game.err);
    const QuitTiming timing = Terminate(game, SIGTERM);
    ASSERT_TRUE(timing.left) << test::ReadFile(game.log);
    EXPECT_EQ(timing.exitCode, 0) << test::ReadFile(game.err);
    EXPECT_TRUE(game.LogHas("script stopped in the main chunk: the game is quitting")) << test::ReadFile(game.log);
    // Eight endless files: only one that ran before the quit arrived may
    // have run out its budget; the quit stops the one it finds running and
    // none after it runs its course.
    EXPECT_LE(e2e::CountLines(test::ReadLines(game.log), "it ran past its budget"), 1) << test::ReadFile(game.log);
    // Nor are the loading screens set up for a game that is ending.
    EXPECT_FALSE(game.LogHas("Loading: Loader init...")) << test::ReadFile(game.log);
}

} // namespace
