// The demo's level changes over and over in one running game: every level of
// the normal game that has a scene (the valley, the keeper's room, the
// attic, the workshop, the letter, the gallery, every puzzle, the ending)
// is entered in turn, and the game's resident memory and live heap after
// each round are logged. Neither may grow by more than a tenth after the
// first round: whatever one round loads must be given back by the next.
//
// The full soak, fifty rounds, runs in an optimised build without the
// sanitizers (test.sh builds the program tests_soak for it): there the
// resident memory is the program's own. Under AddressSanitizer freed memory
// waits in the sanitizer's quarantine, which fills over the first rounds,
// and a level change is several times slower, so the sanitizer build plays
// three rounds and compares the live heap alone, the allocator's exact
// count; its leak check at the exit does the rest.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_SOAK_SANITIZER_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

#ifdef TV_SOAK_SANITIZER_HEAP
constexpr int kRounds = 3;
constexpr bool kCompareResident = false;
#else
constexpr int kRounds = 50;
constexpr bool kCompareResident = true;
#endif
// The cover over the first level has gone by then.
constexpr int kStart = 30;
// A level that does not settle within this many frames fails the run.
constexpr int kSettleLimit = 400;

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

// Runs in the game on every frame: asks for the next level once the last
// one is entered and its cover has gone, and logs the memory after each
// round.
struct Walker {
    std::vector<std::string> levels;
    size_t next = 0;
    int round = 0;
    bool waiting = false;
    int waited = 0;
    int settled = 0;
    bool done = false;

    void Step(e2e::Pass& pass)
    {
        if (done)
            return;
        if (levels.empty()) {
            levels = DemoLevels();
            std::string names;
            for (const std::string& id : levels)
                names += " " + id;
            LogLine("soak: levels" + names);
        }
        if (waiting) {
            GameBoard* board = GameBoard::Peek();
            const bool covered = board && board->fadeWindow && board->fadeWindow->isVisible;
            const bool entered = QULevelManager::Instance()->currentLevelId == levels[next];
            settled = entered && !covered ? settled + 1 : 0;
            if (++waited > kSettleLimit) {
                LogLine("soak: stuck on the way to " + levels[next] + " in round " + std::to_string(round + 1));
                done = true;
                return;
            }
            if (settled < 3)
                return;
            waiting = false;
            if (++next == levels.size()) {
                next = 0;
                ++round;
                LogLine("soak: round " + std::to_string(round) + " resident " + std::to_string(ResidentKb())
                    + " kB heap " + std::to_string(LiveHeapBytes() / 1024) + " kB");
                if (round == kRounds) {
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

struct RoundFigures {
    int round = 0;
    long resident = 0;
    long heap = 0;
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
        in >> figures.round >> word >> figures.resident >> word >> word >> figures.heap;
        rounds.push_back(figures);
    }
    return rounds;
}

TEST(Soak, RoundsOfTheDemosLevelChangesKeepMemoryFlat)
{
    e2e::Game game;
    game.maxGameFrames = 200000;
    game.timeoutSeconds = 1500;
    // Fades take few frames: most of a round is the loading itself.
    game.frameMs = 100;
    game.passSleepMs = 0;
    auto walker = std::make_shared<Walker>();
    game.At(e2e::EveryGameFrame(), [walker](e2e::Pass& pass) {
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
    const std::vector<RoundFigures> rounds = Rounds(log);
    ASSERT_EQ(int(rounds.size()), kRounds) << run.Describe();
    std::string table;
    for (const RoundFigures& r : rounds)
        table += std::to_string(r.round) + ": " + std::to_string(r.resident) + " kB resident, "
            + std::to_string(r.heap) + " kB heap\n";
    const RoundFigures& first = rounds.front();
    for (const RoundFigures& r : rounds) {
        if (kCompareResident)
            EXPECT_LE(r.resident * 10, first.resident * 11) << "round " << r.round << "\n" << table;
        EXPECT_LE(r.heap * 10, first.heap * 11) << "round " << r.round << "\n" << table;
    }
    std::printf("%s%d frames\n", table.c_str(), run.gameFrames);
    // Every level was entered once a round.
    EXPECT_EQ(e2e::CountLines(log, " Load Level Map ending"), kRounds);
}

} // namespace
