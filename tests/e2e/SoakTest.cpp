// The demo's level changes over and over in one running game: every level of
// the normal game that has a scene (the valley, the keeper's room, the
// attic, the workshop, the letter, the gallery, every puzzle, the ending)
// is entered in turn. After each round the game logs its resident memory,
// its live heap and the textures, surfaces, images and nodes it holds.
// Whatever one round loads must be given back by the next: from the second
// round on the counts are those of the second round, exactly, and the live
// heap stays within a small bound of it; neither figure depends on how busy
// the machine is.
//
// The freed textures kept for reuse are part of both the heap and the
// resident memory, and the rounds print the resident memory with them, as
// the machine gives it. What they hold when a round ends is not a measure
// of growth: they age by frames, and a busy machine draws more frames while
// a map loads, so the same round ends with five megabytes kept or with
// thirty. The pool is gated on its own, never over its limit; the resident
// figure is compared without its bytes, and the heap is read once the pool
// has been emptied at the round's end (its textures cost the driver more
// than their bytes): together they bound what the game holds at the steady
// figure plus the pool's limit, and any other growth shows.
//
// Every frame is drawn, as in play, so that the times of the level changes
// are those a player sees. The entry into the game is timed too: the
// longest pass from the loading screen's first to the first level shown.
//
// The sanitizer build plays three rounds (its leak check at the exit does
// the rest). The long runs (tools/long-tests.sh) play fifty in an optimised
// build without the sanitizers (the program tests_soak), where the resident
// memory is the program's own and is gated too, at most 3 % above the
// second round's (the pool left out, as above): under AddressSanitizer
// freed memory waits in the sanitizer's quarantine, and on a busy machine
// the resident figure moves with the load. TV_SOAK_ROUNDS sets the rounds.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Textures.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/MapPreloader.h"
#include "scene/Node.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_SOAK_SANITIZER_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

#ifdef TV_SOAK_SANITIZER_HEAP
constexpr int kDefaultRounds = 3;
constexpr bool kCompareResident = false;
#else
constexpr int kDefaultRounds = 50;
constexpr bool kCompareResident = true;
#endif

int RoundsToPlay()
{
    const char* text = std::getenv("TV_SOAK_ROUNDS");
    const int rounds = text ? std::atoi(text) : 0;
    return rounds >= 2 ? rounds : kDefaultRounds;
}
// The cover over the first level has gone by then.
constexpr int kStart = 30;
// A level that does not settle within this many frames fails the run.
constexpr int kSettleLimit = 400;
// A level is read as settled after this many drawn passes with its
// pictures all uploaded. A figure read three passes in caught up to two
// megabytes still in flight at random (most likely texture storage the
// driver gives back some frames after the last draw that used it).
constexpr int kSettledPasses = 12;
// The longest a pass of a level change should take.
constexpr double kLongPassMs = 100.0;

long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes handed out by the allocator and not yet freed.
long LiveHeapBytes()
{
#ifdef TV_SOAK_SANITIZER_HEAP
    return long(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return long(info.uordblks + info.hblkhd);
#endif
}

// What the game holds: the driver's textures (those kept for reuse apart),
// the surfaces, the decoded images and the scene nodes.
std::string Holdings()
{
    CEngineLib* engine = CEngineLib::Peek();
    const size_t surfaces = engine && engine->surfaceManager ? engine->surfaceManager->GetSurfaceCount() : 0;
    const size_t images = engine && engine->imageManager ? engine->imageManager->GetImageCount() : 0;
    const size_t textures = ENG_Textures::LiveCount() - ENG_Textures::GetPoolStats().textures;
    return "textures " + std::to_string(textures) + " surfaces " + std::to_string(surfaces) + " images "
        + std::to_string(images) + " nodes " + std::to_string(Node::LiveCount());
}

// The levels of the normal game that have a scene map, in list order, and
// the valley first.
std::vector<std::string> DemoLevels()
{
    std::vector<std::string> levels { "scene1" };
    for (const auto& [id, level] : QULevelManager::Instance()->levels)
        if (level && !level->mapFile.empty() && level->gameType == 0 && id != "scene1")
            levels.push_back(id);
    return levels;
}

// Runs in the game on every pass from the loading screen's first to the
// first level shown: the longest of them (the wall time between two passes'
// starts, and the main thread's processor time in it) is logged at the end.
struct EntryTimer {
    std::chrono::steady_clock::time_point lastStart;
    double lastCpu = 0;
    std::string lastName;
    int passes = 0;
    double longest = 0; // ms
    double longestCpu = 0; // ms, of the same pass
    std::string longestName;
    bool done = false;

    void Pass(bool loading, int frame);
};

// Runs in the game on every frame: asks for the next level once the last
// one is entered and its cover has gone, and logs the memory after each
// round. It also times every pass of the main loop while a level change is
// under way, and logs at the end the longest pass of each change (the
// worst and the median): none should stall the game. Beside the wall time
// it logs the main thread's processor time of the same passes, which a
// busy machine barely moves.
struct Walker {
    int rounds = 0;
    std::vector<std::string> levels;
    size_t next = 0;
    int round = 0;
    bool waiting = false;
    int waited = 0;
    int settled = 0;
    bool done = false;
    std::chrono::steady_clock::time_point lastPass;
    double lastPassCpu = 0;
    double longestPass = 0; // ms, in the change under way
    double mostPassCpu = 0; // ms
    std::vector<double> longestPasses;
    std::vector<double> mostPassCpus;

    static double ThreadCpuMs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    void LogLongestPasses()
    {
        if (longestPasses.empty())
            return;
        std::vector<double> sorted = longestPasses;
        std::sort(sorted.begin(), sorted.end());
        std::vector<double> cpu = mostPassCpus;
        std::sort(cpu.begin(), cpu.end());
        char line[240];
        std::snprintf(line, sizeof line,
            "soak: longest pass of a level change: worst %.1f ms, median %.1f ms, %zu changes; "
            "processor time of the main thread in a pass: worst %.1f ms, median %.1f ms",
            sorted.back(), sorted[sorted.size() / 2], sorted.size(), cpu.back(), cpu[cpu.size() / 2]);
        LogLine(line);
    }

    // A pass over the goal is logged with the level on the way and the
    // monotonic time it ended at, so that a profile of the run can be cut
    // to it.
    void LogLongPass(double passMs, double cpuMs)
    {
        timespec ended {};
        clock_gettime(CLOCK_MONOTONIC, &ended);
        char line[200];
        std::snprintf(line, sizeof line,
            "soak: long pass of %.1f ms (processor %.1f ms) on the way to %s in round %d, ended at %.3f s", passMs,
            cpuMs, levels[next].c_str(), round + 1, double(ended.tv_sec) + double(ended.tv_nsec) / 1e9);
        LogLine(line);
    }

    void Step(e2e::Pass& pass)
    {
        if (done)
            return;
        const auto now = std::chrono::steady_clock::now();
        const double cpuNow = ThreadCpuMs();
        if (waiting && lastPass.time_since_epoch().count() != 0) {
            const double passMs = std::chrono::duration<double, std::milli>(now - lastPass).count();
            longestPass = std::max(longestPass, passMs);
            mostPassCpu = std::max(mostPassCpu, cpuNow - lastPassCpu);
            if (passMs > kLongPassMs)
                LogLongPass(passMs, cpuNow - lastPassCpu);
        }
        lastPass = now;
        lastPassCpu = cpuNow;
        if (levels.empty()) {
            levels = DemoLevels();
            std::string names;
            for (const std::string& id : levels)
                names += " " + id;
            LogLine("soak: levels" + names);
        }
        if (waiting) {
            GameBoard* board = GameBoard::Peek();
            WidgetManager* windows = WidgetManager::Peek();
            const WidgetBase* fade = board && board->gameStarted && windows ? windows->FindWidget("Fade") : nullptr;
            const bool covered = fade && fade->isVisible;
            const bool entered = QULevelManager::Instance()->currentLevelId == levels[next];
            // A level's pictures reach the driver over several frames, each
            // keeping to its upload budget; until the last is in, their
            // pixels wait in the heap and the level is not settled.
            const bool uploaded = ENG_Textures::PostedCount() == 0;
            settled = entered && !covered && uploaded ? settled + 1 : 0;
            // Passes go on while the map loads in the background; they do
            // not count against the limit.
            if (board && board->levelLoadWaiting)
                --waited;
            if (++waited > kSettleLimit) {
                LogLine("soak: stuck on the way to " + levels[next] + " in round " + std::to_string(round + 1));
                done = true;
                return;
            }
            if (settled < kSettledPasses)
                return;
            waiting = false;
            longestPasses.push_back(longestPass);
            mostPassCpus.push_back(mostPassCpu);
            longestPass = 0;
            mostPassCpu = 0;
            if (++next == levels.size()) {
                next = 0;
                ++round;
                // The preloader's worker deletes the maps left after the
                // change: the figures are read once it has. The wait is
                // not a pass of the next change.
                if (MapPreloader* preloader = MapPreloader::Peek())
                    preloader->WaitIdle();
                // The heap is read with the pool emptied: the driver's
                // storage of a kept texture is more than its pixels (rows
                // and blocks padded), so taking the pool's bytes out of a
                // heap that holds it left a share of the pool behind, and
                // with it the pool's swing from round to round (5 to 30 MB
                // kept moved the heap by about 1 MB).
                const long resident = ResidentKb();
                const size_t pooled = ENG_Textures::GetPoolStats().bytes;
                const std::string holdings = Holdings();
                ENG_Textures::ReleasePool();
                lastPass = std::chrono::steady_clock::now();
                lastPassCpu = ThreadCpuMs();
                LogLine("soak: round " + std::to_string(round) + " resident " + std::to_string(resident)
                    + " kB heap " + std::to_string(LiveHeapBytes() / 1024) + " kB pool "
                    + std::to_string(pooled / 1024) + " kB " + holdings);
                if (round == rounds) {
                    LogLongestPasses();
                    done = true;
                    return;
                }
            }
        }
        e2e::EnterLevel(levels[next])(pass);
        waiting = true;
        waited = 0;
        settled = 0;
    }
};

void EntryTimer::Pass(bool loading, int frame)
{
    if (done)
        return;
    const auto now = std::chrono::steady_clock::now();
    const double cpu = Walker::ThreadCpuMs();
    if (passes > 0) {
        const double ms = std::chrono::duration<double, std::milli>(now - lastStart).count();
        if (ms > longest) {
            longest = ms;
            longestCpu = cpu - lastCpu;
            longestName = lastName;
        }
    }
    ++passes;
    lastStart = now;
    lastCpu = cpu;
    lastName = (loading ? "loading pass " : "game frame ") + std::to_string(frame);
    if (!loading && frame >= kStart) {
        done = true;
        char line[200];
        std::snprintf(line, sizeof line,
            "soak: entry into the game: longest pass %.1f ms (processor %.1f ms), %s, of %d passes", longest,
            longestCpu, longestName.c_str(), passes - 1);
        LogLine(line);
    }
}

struct RoundFigures {
    int round = 0;
    long resident = 0;
    long heap = 0;
    // The freed textures kept for reuse (bounded), part of the resident
    // figure: which of them wait there when a round ends varies with the
    // frames the round took. The heap is read with them deleted.
    long pool = 0;
    // "textures 12 surfaces 34 images 0 nodes 56"
    std::string holdings;
};

std::vector<RoundFigures> Rounds(const std::vector<std::string>& log)
{
    std::vector<RoundFigures> rounds;
    for (const std::string& line : log) {
        const size_t at = line.find("soak: round ");
        if (at == std::string::npos)
            continue;
        RoundFigures figures;
        std::string word;
        std::istringstream in(line.substr(at + 12));
        in >> figures.round >> word >> figures.resident >> word >> word >> figures.heap >> word >> word
            >> figures.pool >> word;
        std::getline(in >> std::ws, figures.holdings);
        rounds.push_back(figures);
    }
    return rounds;
}

TEST(Soak, RoundsOfTheDemosLevelChangesKeepMemoryFlat)
{
    const int rounds = RoundsToPlay();
    e2e::Game game;
    // A player, so that every level change writes her saved game and the
    // players file as in play.
    const std::string save = game.Box().SaveFolder();
    std::filesystem::create_directories(save);
    std::ofstream(save + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Ann\" mId=\"Ann\" mActivePlayer=\"1\" "
           "mFullScreen=\"0\"/></mPlayers></cPManager>\n";
    // While a map loads in the background the passes go on, the more of
    // them the busier the machine (about 5,400 a round at a load of 15).
    game.maxGameFrames = std::max(200000, 20000 * rounds);
    game.timeoutSeconds = 300 + 30 * rounds;
    // Fades take few frames: most of a round is the loading itself.
    game.frameMs = 100;
    game.passSleepMs = 0;
    // As in play: the changes' times are those of drawn frames.
    game.drawEveryFrame = true;
    auto walker = std::make_shared<Walker>();
    walker->rounds = rounds;
    auto entry = std::make_shared<EntryTimer>();
    game.At(e2e::EveryLoadingPass(), [entry](e2e::Pass& pass) { entry->Pass(true, pass.Frame()); });
    game.At(e2e::EveryGameFrame(), [walker, entry](e2e::Pass& pass) {
        // As in the game: frames go on while a level's map loads.
        GameBoard::finishLevelLoadsAtOnce = false;
        entry->Pass(false, pass.Frame());
        if (pass.Frame() < kStart)
            return;
        walker->Step(pass);
        if (walker->done)
            pass.Close();
    });
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    ASSERT_EQ(e2e::FindLine(log, "soak: stuck"), -1) << run.Describe();
    const std::vector<RoundFigures> figures = Rounds(log);
    ASSERT_EQ(int(figures.size()), rounds) << run.Describe();
    std::string table;
    for (const RoundFigures& r : figures)
        table += std::to_string(r.round) + ": " + std::to_string(r.resident) + " kB resident ("
            + std::to_string(r.resident - r.pool) + " kB without the pool), " + std::to_string(r.heap) + " kB heap, "
            + std::to_string(r.pool) + " kB pool, " + r.holdings + "\n";
    // The first round fills what is kept for good (windows opened once,
    // sounds, the surface cache's keepers); the second is the measure. The
    // resident memory is compared without the pool, which is bounded on its
    // own.
    const RoundFigures& first = figures[0];
    const RoundFigures& second = figures[1];
    const auto unpooled = [](const RoundFigures& r) { return r.resident - r.pool; };
    for (const RoundFigures& r : figures) {
        EXPECT_LE(r.pool, long(ENG_Textures::kDefaultPoolBytes / 1024)) << "round " << r.round << "\n" << table;
        if (kCompareResident)
            EXPECT_LE(unpooled(r) * 10, unpooled(first) * 11) << "round " << r.round << "\n" << table;
        EXPECT_LE(r.heap * 10, first.heap * 11) << "round " << r.round << "\n" << table;
        if (r.round < 2)
            continue;
        EXPECT_EQ(r.holdings, second.holdings) << "round " << r.round << "\n" << table;
        EXPECT_LE(r.heap * 100, second.heap * 102) << "round " << r.round << "\n" << table;
        if (kCompareResident)
            EXPECT_LE(unpooled(r) * 100, unpooled(second) * 103) << "round " << r.round << "\n" << table;
    }
    std::printf("%s%d frames\n", table.c_str(), run.gameFrames);
    const int entered = e2e::FindLine(log, "soak: entry into the game");
    ASSERT_NE(entered, -1) << run.Describe();
    std::printf("%s\n", log[size_t(entered)].c_str());
    const int passes = e2e::FindLine(log, "soak: longest pass of a level change");
    ASSERT_NE(passes, -1) << run.Describe();
    for (const std::string& line : log)
        if (line.find("soak: long pass") != std::string::npos)
            std::printf("%s\n", line.c_str());
    std::printf("%s\n", log[size_t(passes)].c_str());
    // Every level was entered once a round.
    EXPECT_EQ(e2e::CountLines(log, " Load Level Map ending"), rounds);
}

} // namespace
