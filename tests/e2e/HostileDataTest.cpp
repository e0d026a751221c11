// Hostile game data on the real program, one case of each kind that used to
// crash the game, hang it or take the machine's memory: scripts, maps,
// settings, pictures, player files, logs. For every case the game says what
// it refused (a warning naming the file or the script), goes on to its first
// scene, stays under a memory bound, and quits within a second of SIGTERM.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/GameProcess.h"

#include "app/Platform.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The peak resident memory a game run may reach, whatever its data asks
// for. The sanitizers' own memory (shadow, quarantine) is part of it.
constexpr long kMemoryBoundKb = 1800L * 1024;

std::string Source(const std::string& relative) { return test::ReadFile(std::string(TV_SOURCE_DIR) + "/resources/" + relative); }

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A settings file of the cfg folder that sets one value.
void SetSetting(e2e::Sandbox& box, const std::string& name, const std::string& value)
{
    box.WriteResource("cfg/hostile_" + name + ".xml",
        "<SettingList><InitVars><var varID=\"" + name + "\" varVal=\"" + value + "\"/></InitVars></SettingList>");
}

// A script run as the game starts: the handler of the main menu's showing,
// which the game calls once its first scene is in (the quest commands are
// registered by then, unlike at a script file's top level).
void RunAtGameStart(e2e::Sandbox& box, const std::string& body)
{
    box.WriteResource("scripts/hostile_start.lua", "function MainMenu_onShow()\n" + body + "\nend");
}

void AppendCrc(std::string& out, const std::string& chunk)
{
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((crc >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const std::string& type, const std::string& data)
{
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((length >> shift) & 0xFF);
    out += type + data;
    AppendCrc(out, type + data);
}

// A valid grey PNG of that size, all black (it compresses to almost
// nothing; decoded it is width x height pixels all the same).
std::string BlackPng(uint32_t width, uint32_t height)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    for (uint32_t value : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            header += char((value >> shift) & 0xFF);
    header += std::string("\x08\x00\x00\x00\x00", 5); // 8 bits, grey, deflate, no filter, no interlace
    AppendChunk(out, "IHDR", header);
    const std::string rows(size_t(width + 1) * height, '\0');
    uLongf packedLength = compressBound(uLong(rows.size()));
    std::string packed(packedLength, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength, reinterpret_cast<const Bytef*>(rows.data()),
        uLong(rows.size()), 9);
    packed.resize(packedLength);
    AppendChunk(out, "IDAT", packed);
    AppendChunk(out, "IEND", "");
    return out;
}

// A players file with one current player, Ann, whose saved game the file
// names with a checksum.
void WriteAnn(e2e::Sandbox& box)
{
    fs::create_directories(box.SaveFolder());
    std::ofstream(box.SaveFolder() + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Ann\" mActivePlayer=\"1\" mId=\"Ann\" "
           "mFullScreen=\"0\" mTutorialEnable=\"0\" mTutorialEnableAsked=\"1\" mSaveFileHash=\"12345\"/>"
           "</mPlayers></cPManager>\n";
}

struct Case {
    const char* name;
    std::function<void(e2e::Sandbox&)> prepare;
    // Each is a part of one line of the game log.
    std::vector<std::string> warnings;
    // After the run (files that must be left alone).
    std::function<void(e2e::Sandbox&)> check = {};
    // The line after which the game has met the case (its first scene
    // started, unless the case is in that scene's map).
    const char* reached = "Game: StartGame";
};

// A case shows as its name in the test's listing.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> Cases()
{
    std::vector<Case> cases = {
        // One line of a script.
        { "GfindRecursesNoDeeperThanItsLimit",
            [](e2e::Sandbox& box) {
                box.WriteResource("scripts/hostile.lua",
                    "for m in string.gfind(string.rep('a', 300000), string.rep('a?', 300000)) do end");
            },
            { "scripts/hostile.lua", "pattern too complex" } },
        { "UnpackCountsInSixtyFourBits",
            [](e2e::Sandbox& box) { box.WriteResource("scripts/hostile.lua", "unpack({}, -2^31, 2^31 - 1)"); },
            { "too many results to unpack" } },
        { "APatternThatBacktracksRunsOutOfSteps",
            [](e2e::Sandbox& box) {
                box.WriteResource("scripts/hostile.lua", "string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')");
            },
            { "pattern too complex" } },
        { "CollectionsInALoopOverABigHeap",
            [](e2e::Sandbox& box) {
                box.WriteResource("scripts/hostile.lua",
                    "local held = {} for i = 1, 40 do held[i] = string.rep('x', 2^20) .. i end "
                    "while true do collectgarbage('collect') end");
            },
            { "scripts/hostile.lua:1: script stopped in the main chunk: it ran past its" } },
        { "SortsInALoopOverTwoMillionNumbers",
            [](e2e::Sandbox& box) {
                box.WriteResource("scripts/hostile.lua",
                    "local t = {} for i = 1, 2000000 do t[i] = (i * 7919) % 2000000 end "
                    "while true do table.sort(t) end");
            },
            { "scripts/hostile.lua:1: script stopped", "it ran past its" } },
        // Game commands in a loop as the game starts.
        { "EffectsStartedInALoop",
            [](e2e::Sandbox& box) {
                box.WriteResource("scripts/waiter.lua", "function waiter(id, args, stage) return 0 end");
                RunAtGameStart(box, "for i = 1, 2000000 do runEffect('waiter', 'Inventory', '', {}) end");
            },
            { "scripts/hostile_start.lua:2: script stopped in ", "it ran past its" }, {},
            "Lua events: handler function run error - MainMenu_onShow" },
        { "GameReloadsInALoop",
            [](e2e::Sandbox& box) { RunAtGameStart(box, "for i = 1, 7 do loadActivity('', true) end"); },
            { "Lua: loadActivity refused: the game was reloaded or saved 2 times in this script call already" }, {},
            "Lua: loadActivity refused" },
        // A warning with a new name each time, more of them than the log's
        // size limit holds, before the script's own warning after them,
        // which must still be written, as must the program's end.
        { "WarningsWithAFreshNameEveryTime",
            [](e2e::Sandbox& box) {
                RunAtGameStart(box,
                    "for i = 1, 2400 do incrementIndex('noise' .. string.rep('x', 4000) .. i, 1) end "
                    "saveActivity('../after the noise', false)");
            },
            { "Game: Unknown score index: noisexxx", "more like it" }, {},
            "nothing saved: ../after the noise" },
        // A handler cut short by the quit: what it did before the cut (the
        // door's state) is half of what it meant to do, and the shutdown's
        // save does not write it.
        { "AHandlerCutShortByTheQuit",
            [](e2e::Sandbox& box) {
                fs::create_directories(box.SaveFolder());
                std::ofstream(box.SaveFolder() + "users.xml")
                    << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Bea\" mActivePlayer=\"1\" "
                       "mId=\"Bea\" mFullScreen=\"0\" mTutorialEnable=\"0\" mTutorialEnableAsked=\"1\"/>"
                       "</mPlayers></cPManager>\n";
                // A loop of few instructions that runs long (each search
                // backtracks until the matcher's step limit), so that the
                // quit comes before any budget is spent.
                RunAtGameStart(box,
                    "setClickState('Door', 'HalfDone')\n"
                    "local s, p = string.rep('a', 30), string.rep('a?', 30) .. 'b'\n"
                    "print('cut: looping')\n"
                    "while true do pcall(string.find, s, p) end");
            },
            { "Lua: MainMenu_onShow was cut short by the quit: the game is not saved again" },
            [](e2e::Sandbox& box) {
                const std::string log = test::ReadFile(box.SaveFolder() + "sysdebug.log");
                EXPECT_NE(log.find("scripts/hostile_start.lua:5: script stopped in a function: the game is quitting"),
                    std::string::npos)
                    << log;
                // The shutdown's save of the game is refused.
                EXPECT_NE(log.find("Game: not saved: a script call was cut short by the quit; the last save stands"),
                    std::string::npos)
                    << log;
            },
            "cut: looping" },
        // Settings of the logos that would hold the loading screen for ever.
        { "LogosThatWouldNeverEnd",
            [](e2e::Sandbox& box) {
                SetSetting(box, "AdsFadeSpeed", "0");
                SetSetting(box, "AdsShowTime", "2000000000");
            },
            { "Setting AdsFadeSpeed = 0 in ", "cfg/hostile_AdsFadeSpeed.xml is not above 0; the default 255 is used",
                "Setting AdsShowTime = 2000000000 in ", "is outside 0..5000; 5000 is used" } },
        { "SettingsThatAreNotNumbers",
            [](e2e::Sandbox& box) {
                SetSetting(box, "FPSRated_fps", "nan");
                SetSetting(box, "HintIdleTime", "inf");
                SetSetting(box, "PenaltyClickTime", "1e999");
                SetSetting(box, "LoadIndicator_SegmentTime", "0x7fffffff");
            },
            { "Setting FPSRated_fps = \"nan\" in ", "Setting HintIdleTime = \"inf\" in ",
                "Setting PenaltyClickTime = \"1e999\" in ", "Setting LoadIndicator_SegmentTime = \"0x7fffffff\" in ",
                "cfg/hostile_HintIdleTime.xml is not a whole number; the game's default is used" } },
        // Maps and folders that lead back to themselves.
        { "AMapWhoseZoneLoadsTheMapItself",
            [](e2e::Sandbox& box) {
                box.WriteResource("maps/scene1.xml",
                    Replace(Source("maps/scene1.xml"), "<nodes>",
                        "<nodes><zoomnode item_id=\"SelfZone\" file_map=\"resources/maps/scene1.xml\" layer=\"9\" "
                        "x=\"10\" y=\"10\"/>"));
            },
            { "Game: Load map error: the map " , "maps/scene1.xml is already being loaded" } },
        { "AZoneMapThatLoadsItself",
            [](e2e::Sandbox& box) {
                box.WriteResource("maps/chest_zone.xml",
                    Replace(Source("maps/chest_zone.xml"), "<nodes>",
                        "<nodes><zoomnode item_id=\"SelfZone\" file_map=\"resources/maps/chest_zone.xml\" layer=\"9\" "
                        "x=\"10\" y=\"10\"/>"));
            },
            { "maps/chest_zone.xml is already being loaded" } },
        { "AChainOfTenThousandZoneMaps",
            [](e2e::Sandbox& box) {
                // Each zone's map opens the next one's zone.
                auto zone = [](int i) {
                    return "<zoomnode item_id=\"Chain" + std::to_string(i) + "\" file_map=\"resources/maps/chain/"
                        + std::to_string(i) + ".xml\" layer=\"9\" x=\"10\" y=\"10\"/>";
                };
                for (int i = 0; i < 10000; ++i)
                    box.WriteResource("maps/chain/" + std::to_string(i) + ".xml",
                        "<map><nodes>" + zone(i + 1) + "</nodes></map>");
                box.WriteResource("maps/scene1.xml", Replace(Source("maps/scene1.xml"), "<nodes>", "<nodes>" + zone(0)));
            },
            { "the zoom zone map resources/maps/chain/16.xml named in ", "maps/chain/15.xml lies deeper than 16 zone maps",
                "maps/chain/16.xml lies deeper than 16 zone maps below its scene's map; not loaded" },
            {}, "After Load Level Map" },
        { "LinksBackToTheScriptsFolder",
            [](e2e::Sandbox& box) {
                box.CopyResources();
                fs::create_directory_symlink(".", box.Resources() + "/scripts/a");
                fs::create_directory_symlink(".", box.Resources() + "/scripts/b");
            },
            { "Lua: the scripts folder ", "is walked already (a link leads back to it)" } },
        // Settings that size work and memory.
        { "AHugeClearRadius", [](e2e::Sandbox& box) { SetSetting(box, "MaskDefRadiusClear", "1000000000"); },
            { "Setting MaskDefRadiusClear = 1000000000 in ", "cfg/hostile_MaskDefRadiusClear.xml is outside" } },
        { "AHugeGradientRadius", [](e2e::Sandbox& box) { SetSetting(box, "MaskDefRadiusGradient", "100000"); },
            { "Setting MaskDefRadiusGradient = 100000 in " } },
        { "AHugeMaskFrameCount", [](e2e::Sandbox& box) { SetSetting(box, "NumberAutoScaleFrame", "100000"); },
            { "Setting NumberAutoScaleFrame = 100000 in " } },
        { "AHugeLoadingSegmentCount",
            [](e2e::Sandbox& box) { SetSetting(box, "LoadIndicator_SegmentsNumber", "1000000000"); },
            { "Setting LoadIndicator_SegmentsNumber = 1000000000 in " } },
        // Pictures and files too large for their kind.
        { "TwelveHugePicturesOnOneMap",
            [](e2e::Sandbox& box) {
                const std::string png = BlackPng(8192, 8192);
                std::string nodes;
                for (int i = 0; i < 12; ++i) {
                    const std::string name = "huge" + std::to_string(i) + ".png";
                    box.WriteResource("images/scene1/" + name, png);
                    nodes += "<node item_id=\"t_Huge" + std::to_string(i) + "\" file=\"resources/images/scene1/" + name
                        + "\" x=\"0\" y=\"0\" z=\"0\" layer=\"0\"/>";
                }
                box.WriteResource("maps/scene1.xml", Replace(Source("maps/scene1.xml"), "<nodes>", "<nodes>" + nodes));
            },
            { "images/scene1/huge", "the pictures of ", "maps/scene1.xml would take more than its budget of 256 MB" },
            {}, "After Load Level Map" },
        { "AMapOfAHundredAndFiftyMegabytes",
            [](e2e::Sandbox& box) {
                const std::string path = box.WriteResource("maps/scene1.xml", "<map><nodes>");
                fs::resize_file(path, 150ull << 20);
            },
            { "File too large to read (157286400 bytes", "maps/scene1.xml" } },
        { "APlayersFileOfTwoHundredThousandPlayers",
            [](e2e::Sandbox& box) {
                fs::create_directories(box.SaveFolder());
                std::ofstream out(box.SaveFolder() + "users.xml");
                out << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers>";
                for (int i = 0; i < 200000; ++i)
                    out << "<Player mName=\"P" << i << "\" mId=\"P" << i << "\" mActivePlayer=\"0\"/>";
                out << "</mPlayers></cPManager>\n";
            },
            { "File too large to read", "users.xml" } },
        { "APlayersFilePastItsSizeLimit",
            [](e2e::Sandbox& box) {
                // 900 players with long values, the current one second:
                // those whole within the size limit are read.
                fs::create_directories(box.SaveFolder());
                std::ofstream out(box.SaveFolder() + "users.xml");
                out << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers>";
                for (int i = 0; i < 900; ++i)
                    out << "<Player mName=\"P" << i << "\" mId=\"P" << i << "\" mActivePlayer=\"" << (i == 1)
                        << "\" mTutorialEnable=\"0\" mTutorialEnableAsked=\"1\" mNote=\"" << std::string(10000, 'n')
                        << "\"/>";
                out << "</mPlayers></cPManager>\n";
            },
            { "File too large to read (", "users.xml; its first 8388608 bytes are read",
                "Players file is broken: ", "(the players that could be read are read); its first 8388608 bytes "
                "are kept as " },
            [](e2e::Sandbox& box) {
                const std::string users = box.SaveFolder() + "users.xml";
                EXPECT_EQ(fs::file_size(users + ".broken"), 8388608u);
                EXPECT_FALSE(fs::exists(users + ".broken.2"));
                const std::string kept = test::ReadFile(users);
                EXPECT_NE(kept.find("mName=\"P1\" mActivePlayer=\"1\""), std::string::npos);
                EXPECT_NE(kept.find("mName=\"P700\""), std::string::npos);
            } },
        { "ASparsePlayersFileOfTwentyGigabytes",
            [](e2e::Sandbox& box) {
                fs::create_directories(box.SaveFolder());
                std::ofstream(box.SaveFolder() + "users.xml") << "<cPManager>";
                fs::resize_file(box.SaveFolder() + "users.xml", 20ull << 30);
            },
            { "File too large to read (21474836480 bytes", "Players file is broken: ",
                "(no player could be read); its first 8388608 bytes are kept as " },
            [](e2e::Sandbox& box) {
                const std::string users = box.SaveFolder() + "users.xml";
                EXPECT_EQ(fs::file_size(users + ".broken"), 8388608u);
                EXPECT_FALSE(fs::exists(users + ".broken.2"));
            } },
        // The player's files as what never ends or never comes.
        { "TheSavedGameAsAFifo",
            [](e2e::Sandbox& box) {
                WriteAnn(box);
                ASSERT_EQ(mkfifo((box.SaveFolder() + "Ann.xml").c_str(), 0644), 0);
            },
            { "Not a regular file, not read: ", "Ann.xml" } },
        { "TheSavedGameAsALinkToAnEndlessDevice",
            [](e2e::Sandbox& box) {
                WriteAnn(box);
                fs::create_symlink("/dev/zero", box.SaveFolder() + "Ann.xml");
            },
            { "Refused to read outside the game's folders: ", "Ann.xml" } },
        { "ThePlayersFileAsAFifo",
            [](e2e::Sandbox& box) {
                fs::create_directories(box.SaveFolder());
                ASSERT_EQ(mkfifo((box.SaveFolder() + "users.xml").c_str(), 0644), 0);
            },
            { "Not a regular file, not read: ", "users.xml" } },
        { "ThePlayersFileAsALinkToAnEndlessDevice",
            [](e2e::Sandbox& box) {
                fs::create_directories(box.SaveFolder());
                fs::create_symlink("/dev/zero", box.SaveFolder() + "users.xml");
            },
            { "Refused to read outside the game's folders: ", "users.xml" } },
        // Logs planted as links to the player's own files.
        { "LogsAsLinksToOtherFiles",
            [](e2e::Sandbox& box) {
                fs::create_directories(box.SaveFolder());
                std::ofstream(box.Root() + "/victim1") << "keep me";
                std::ofstream(box.Root() + "/victim2") << "keep me too";
                fs::create_symlink(box.Root() + "/victim1", box.SaveFolder() + "sysdebug.log");
                fs::create_symlink(box.Root() + "/victim2", box.SaveFolder() + "debug.log");
            },
            { "The log's name ", "sysdebug.log was a link; a file of its own took its place",
                "The engine log's name " },
            [](e2e::Sandbox& box) {
                EXPECT_EQ(test::ReadFile(box.Root() + "/victim1"), "keep me");
                EXPECT_EQ(test::ReadFile(box.Root() + "/victim2"), "keep me too");
                EXPECT_FALSE(fs::is_symlink(box.SaveFolder() + "sysdebug.log"));
            } },
    };
    return cases;
}

// A backstop that tells a quit honoured from one ignored whatever the
// machine's load. What counts is the game's own measure: the main thread
// took the quit up within the watcher's grace ("Quit: taken up <n> ms after
// the request"), and the process ended by its shutdown, not by the watcher.
std::chrono::milliseconds QuitBound() { return std::chrono::seconds(30); }

// The milliseconds from the request to the main thread's taking it up, as
// the game logged them; -1 when it did not say.
long long TakenUpAfterMs(const std::string& log)
{
    const std::string mark = "Quit: taken up ";
    const size_t at = log.find(mark);
    return at == std::string::npos ? -1 : std::atoll(log.c_str() + at + mark.size());
}

class HostileData : public ::testing::TestWithParam<Case> { };

TEST_P(HostileData, WarnsGoesOnStaysUnderItsMemoryAndQuitsWithinASecond)
{
    const Case& c = GetParam();
    e2e::Sandbox box;
    c.prepare(box);
    if (HasFatalFailure())
        return;
    e2e::GameProcess game(box);
    ASSERT_GT(game.pid, 0);
    // The game goes on: it reaches its first scene and keeps running.
    ASSERT_TRUE(game.WaitForLine(c.reached, std::chrono::seconds(240)))
        << game.Log() << test::ReadFile(game.err);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_FALSE(game.Ended()) << game.Log() << test::ReadFile(game.err);
    const long peakKb = game.PeakKb();
    EXPECT_LT(peakKb, kMemoryBoundKb) << "peak " << peakKb / 1024 << " MB";

    const auto quit = std::chrono::steady_clock::now();
    kill(game.pid, SIGTERM);
    bool left = false;
    while (!left && std::chrono::steady_clock::now() - quit < std::chrono::seconds(60)) {
        left = game.Log().find("Finalizing: GameBoard...") != std::string::npos || game.Ended();
        if (!left)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto honoured = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
    EXPECT_TRUE(left);
    EXPECT_LT(honoured, QuitBound()) << honoured.count() << " ms";
    while (!game.Ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(WIFEXITED(game.exitStatus) && WEXITSTATUS(game.exitStatus) == 0) << test::ReadFile(game.err);
    const long long takenUp = TakenUpAfterMs(game.Log());
    EXPECT_GE(takenUp, 0) << game.Log();
    EXPECT_LE(takenUp, Platform::kQuitGraceMs) << game.Log();
    EXPECT_EQ(test::ReadFile(game.err).find("ERROR: "), std::string::npos) << test::ReadFile(game.err);

    // The log holds the way out to its last line, whatever came before.
    const std::vector<std::string> log = test::ReadLines(box.SaveFolder() + "sysdebug.log");
    EXPECT_TRUE(!log.empty() && log.back().ends_with("Finalizing: Close application."))
        << (log.empty() ? "no log" : log.back());
    EXPECT_NE(test::ReadFile(box.SaveFolder() + "sysdebug.log").find("Finalizing: GameBoard..."), std::string::npos);

    // What it refused is said, with the file or the script.
    for (const std::string& expected : c.warnings) {
        bool found = false;
        for (const std::string& line : log)
            found = found || (line.find("!Warning: ") != std::string::npos && line.find(expected) != std::string::npos);
        EXPECT_TRUE(found) << expected << "\n" << test::ReadFile(box.SaveFolder() + "sysdebug.log");
    }
    if (c.check)
        c.check(box);
    std::printf("%s: peak %ld MB, quit taken up in %lld ms, honoured in %lld ms\n", c.name, peakKb / 1024, takenUp,
        (long long)honoured.count());
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileData, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
