// The demo's script in the running game: it is loaded, and a broken script
// or one that tries to leave the sandbox costs nothing but a warning.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// The closes and clicks below are timed from this game frame. The tests expect the level's load,
// and the lines scripts print once it shows, to be logged by then, so a smaller value could close
// the game too early.
constexpr int kSceneShown = 30;

// Checks the order of the start-up lines as well as their presence: script loaded, script manager
// ready, level loaded, script called. The warning count covers the whole log, so a warning from
// any other part of the game fails this test too.
TEST(Scripts, TheDemoScriptIsLoadedWithoutAWarning)
{
    e2e::Game game;
    game.CloseAtGameFrame(kSceneShown);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log,
        { "Lua: script loaded ", "GameBoard::Init LuaManager::Instance()->init OK", " Load Level Map scene1",
            "Demo script: the inventory shows" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "!Warning"), 0) << run.Describe();
}

// Every script file runs before the quest commands exist: a top-level call
// of one fails, the game says which file and line, and what the file
// defined before the call is kept.
TEST(Scripts, ATopLevelQuestCallFailsAndKeepsWhatTheFileDefinedBeforeIt)
{
    e2e::Game game;
    game.Box().WriteResource("scripts/early.lua",
        "function Notes_onShow()\n  print('early: defined before the failing call')\nend\n"
        "playSound('item_found', 'Sound', false, false)\n");
    game.CloseAtGameFrame(kSceneShown);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log,
        { "!Warning: Lua: Error executing script file ", "scripts/early.lua:4: attempt to call global 'playSound'",
            "GameBoard::Init LuaManager::Instance()->init OK", " Load Level Map scene1",
            "early: defined before the failing call" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "!Warning"), 2) << run.Describe();
}

TEST(Scripts, BrokenAndEscapingScriptsCostOnlyWarnings)
{
    e2e::Game game;
    // The target lies under the box's own root, so a script that did get out would leave its file
    // there. The suffixes _exec and _file tell which of the two scripts did it.
    const std::string victim = game.Box().Root() + "/escaped";
    // This one does not parse, so it fails at loading. The next two parse and fail only when run,
    // hence one "loading" and two "executing" warnings below.
    game.Box().WriteResource("scripts/broken.lua", "function broken( = 1");
    game.Box().WriteResource("scripts/escape.lua", "os.execute('touch " + victim + "_exec')");
    game.Box().WriteResource("scripts/files.lua", "io.open('" + victim + "_file', 'w'):write('x')");
    game.CloseAtGameFrame(kSceneShown);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "!Warning: Lua: Error loading script file "), 1) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "!Warning: Lua: Error executing script file "), 2) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "scripts/broken.lua"), 2) << "the warning and Lua's message";
    // The two messages differ because the os table is there without its execute field, while io is
    // missing altogether.
    EXPECT_EQ(e2e::CountLines(log, "attempt to call field 'execute'"), 1) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "attempt to index global 'io'"), 1) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "GameBoard::Init LuaManager::Instance()->init OK", " Load Level Map scene1" }))
        << run.Describe();
    EXPECT_FALSE(std::filesystem::exists(victim + "_exec"));
    EXPECT_FALSE(std::filesystem::exists(victim + "_file"));
}

} // namespace

namespace {

// The bytes the disk audio driver has written so far.
long AudioBytes(const std::string& file)
{
    std::error_code error;
    // The error_code overload does not throw, so a file that cannot be sized gives -1.
    auto size = std::filesystem::file_size(file, error);
    return error ? -1 : long(size);
}

// Whether any 16-bit sample of the part of the file is not silent.
bool Audible(const std::string& file, long from, long to)
{
    std::string bytes = test::ReadFile(file);
    to = std::min<long>(to, long(bytes.size()));
    // Samples are two bytes, low byte first, so an odd start is rounded down to keep the pairs
    // aligned: 7 becomes 6. The uint8_t casts stop a byte above 127 from spreading its sign into
    // the other half.
    for (long i = from & ~1L; i + 1 < to; i += 2) {
        int16_t sample = int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
        // Bytes 0x40 0x00 make 64, still silent; 0x41 0x00 make 65, audible.
        if (sample > 64 || sample < -64)
            return true;
    }
    return false;
}

TEST(Scripts, TheLanternsRunElementPlaysASoundAndChangesItsClickState)
{
    e2e::Game game;
    // No music: what the disk driver writes before the click is silence.
    std::string levels = test::ReadFile(test::ResourcesPath("quitem/LevelList.xml"));
    // Text that is not found is left alone without an error. Music that stayed in would show up in
    // the silence check below.
    for (const std::string music : { "<task taskID=\"playSoundsList\" text=\"game\"/>", " levelMusicID=\"theme1\"" })
        if (size_t at = levels.find(music); at != std::string::npos)
            levels.erase(at, music.size());
    game.Box().WriteResource("quitem/LevelList.xml", levels);
    // Nor the main menu's music, which begins before the harness passes it.
    std::string sounds = test::ReadFile(test::ResourcesPath("music/SoundsList.xml"));
    const std::string menuMusic = "<Sound Name=\"Menu\" File=\"resources/music/menu.ogg\"/>";
    if (size_t at = sounds.find(menuMusic); at != std::string::npos)
        sounds.erase(at, menuMusic.size());
    game.Box().WriteResource("music/SoundsList.xml", sounds);
    const std::string audio = game.Box().Root() + "/audio.raw";
    // SDL's disk driver writes the mixed samples to a file instead of a sound device, so the test
    // can read what was played.
    game.env = { { "SDL_AUDIODRIVER", "disk" }, { "SDL_DISKAUDIOFILE", audio } };
    // Slows the passes so that the audio, which runs in real time, gets on: 100 passes at 5 ms
    // give it about half a second between the probes.
    game.passSleepMs = 5;
    // This length splits the recording: bytes before it must be silent, those up to the second
    // probe must hold the sound.
    game.At(e2e::GameFrame(kSceneShown), [audio](e2e::Pass&) { LogLine("probe: audio before " + std::to_string(AudioBytes(audio))); });
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(360, 640));
    game.At(e2e::GameFrame(kSceneShown + 100), [audio](e2e::Pass&) { LogLine("probe: audio after " + std::to_string(AudioBytes(audio))); });
    // The next click runs the tasks of the state the script chose.
    game.At(e2e::GameFrame(kSceneShown + 102), e2e::ClickDesign(360, 640));
    game.CloseAtGameFrame(kSceneShown + 104);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    int before = e2e::FindLine(log, "probe: audio before ");
    int after = e2e::FindLine(log, "probe: audio after ");
    // FindLine gives -1 when there is no such line, and both results index the log next.
    ASSERT_GE(before, 0);
    ASSERT_GE(after, 0);
    long beforeBytes = std::stol(log[before].substr(log[before].find("before ") + 7));
    long afterBytes = std::stol(log[after].substr(log[after].find("after ") + 6));
    EXPECT_GT(afterBytes, beforeBytes);
    EXPECT_FALSE(Audible(audio, 0, beforeBytes)) << "silence before the click";
    EXPECT_TRUE(Audible(audio, beforeBytes, afterBytes)) << "the lantern's sound after it";
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Lantern", "Demo script: the lantern is lit",
                                      "Lantern: lit, the moon rises", "probe: audio after ",
                                      "Game: Click item: Lantern", "Lantern: already lit" }))
        << run.Describe();
    // The second click must not run the script again, so its line appears once although the
    // lantern is clicked twice.
    EXPECT_EQ(e2e::CountLines(log, "Demo script: the lantern is lit"), 1);
    EXPECT_EQ(e2e::CountLines(log, "Lua Command:"), 0) << run.Describe();
}

} // namespace
