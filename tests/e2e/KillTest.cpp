// The kill test: the real program is killed (SIGKILL) at random instants
// while a player plays, round after round on one save folder. The play of
// a round is random and busy: level changes (puzzles among them), clicks
// on the scene, changes worth saving, switches between two players and
// between the main game and the bonus game. Two rounds in three are killed
// while a save is being written: the test watches the save folder and
// kills after a random step of the write (the players file, the player's
// saved game or the move of one over the other) and a random fraction of a
// millisecond more; the others at any instant of the first second and a
// half of play. After every kill:
// - the players file parses, and so does every player's saved game;
// - each saved game has the checksum the players file holds for it (or a
//   save cut short waits beside it with that checksum, which the next start
//   finishes);
// - nothing went back: every player's saved game and play time are at
//   least those of the last save completed before the kill;
// and the next start resumes each of them there: no saved game is refused,
// none is kept as broken, and the current player resumes at the level of
// the saved game.
//
// A round costs a whole program start (about two processor-seconds under
// the sanitizers): the sanitizer build and the optimised build without them
// (tests_soak) play 200 rounds each by default. The environment sets
// others:
//   TV_KILL_ROUNDS  rounds (1000 for the long run)
//   TV_KILL_SEED    the seed (default 52); a failure names its round
// At the end the test prints its rounds, their wall and processor time
// (this process and the games it ran, and how much of it the games took to
// reach their play) and how many kills landed during a write.
#include "tests/e2e/GameHarness.h"

#include "quest/BaseResources.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "quest/UserPlayersManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "quest/LevelChangePort.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultRounds = 200;
// The first level is in and the main menu passed by then.
constexpr int kPlaying = 5;
// The longest play before a kill at any instant, in milliseconds.
constexpr int kMaxPlayMs = 1500;
// A kill during a write comes after one of the first this many steps the
// folder shows of it: a save of the game shows seven (its file written,
// closed and moved beside the player's file; the players file written,
// closed and moved into place; the player's file replaced), a save of the
// players file alone three.
constexpr int kWriteSteps = 7;
// Then a random wait of up to this many microseconds: the syncs between
// two steps take a few milliseconds.
constexpr int kMaxAfterStepUs = 3000;
// A write whose next step does not come within this time is over; the
// kill comes then.
constexpr int kWriteOverMs = 30;
// How long a round waits for a write to start before it kills anyway.
constexpr int kMaxWaitForWriteMs = 5000;

int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::max(1, std::atoi(value)) : fallback;
}

// What the players file says of one player.
struct Entry {
    std::string id;
    uint32_t hash = 0;
    uint32_t playTime = 0;
    std::string game;
    bool active = false;
};
using Entries = std::map<std::string, Entry>;

bool ReadPlayers(const std::string& path, Entries& entries, std::string& error)
{
    tinyxml2::XMLDocument document;
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        error = "the players file does not parse: " + std::string(document.ErrorStr() ? document.ErrorStr() : "");
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("cPManager");
    const tinyxml2::XMLElement* list = root ? root->FirstChildElement("mPlayers") : nullptr;
    if (!list) {
        error = "the players file has no players list";
        return false;
    }
    for (const tinyxml2::XMLElement* player = list->FirstChildElement("Player"); player;
         player = player->NextSiblingElement("Player")) {
        Entry entry;
        entry.id = player->Attribute("mId") ? player->Attribute("mId") : "";
        entry.hash = uint32_t(player->IntAttribute("mSaveFileHash"));
        entry.playTime = uint32_t(player->IntAttribute("mPlayTime"));
        entry.game = player->Attribute("mActiveGameID") ? player->Attribute("mActiveGameID") : "normal";
        entry.active = player->IntAttribute("mActivePlayer") == 1;
        entries[player->Attribute("mName") ? player->Attribute("mName") : ""] = entry;
    }
    return true;
}

// One line of the journal: each player's checksum and play time as the
// players file held them at the start of a frame, when no save is under
// way.
std::string JournalLine(const Entries& entries)
{
    std::string line;
    for (const auto& [name, entry] : entries)
        line += name + " " + std::to_string(entry.hash) + " " + std::to_string(entry.playTime) + ";";
    return line;
}

Entries ParseJournalLine(const std::string& line)
{
    Entries entries;
    std::istringstream in(line);
    std::string part;
    while (std::getline(in, part, ';')) {
        std::istringstream fields(part);
        std::string name;
        Entry entry;
        if (fields >> name >> entry.hash >> entry.playTime)
            entries[name] = entry;
    }
    return entries;
}

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// What happens to the names of one folder (inotify): the test waits on the
// game's own files, which neither polls nor oversleeps.
class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FolderWatch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Watching() const { return fd_ >= 0; }

    struct Event {
        std::string name;
        uint32_t mask = 0;
    };
    // The next event; false when none comes within the timeout.
    bool Next(int timeoutMs, Event& event)
    {
        if (pending_.empty() && fd_ >= 0) {
            pollfd ready { fd_, POLLIN, 0 };
            if (poll(&ready, 1, std::max(timeoutMs, 0)) <= 0)
                return false;
            alignas(inotify_event) char buffer[8192];
            const ssize_t size = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= size;) {
                const auto* raw = reinterpret_cast<const inotify_event*>(buffer + at);
                pending_.push_back({ raw->len ? std::string(raw->name) : std::string(), raw->mask });
                at += ssize_t(sizeof(inotify_event) + raw->len);
            }
        }
        if (pending_.empty())
            return false;
        event = std::move(pending_.front());
        pending_.erase(pending_.begin());
        return true;
    }

private:
    int fd_ = -1;
    std::vector<Event> pending_;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
}

// Waits until the game creates the file in the watched folder, or ends.
bool WaitForFile(FolderWatch& watch, const std::string& name, const e2e::Running& running, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    FolderWatch::Event event;
    while (MillisecondsLeft(deadline) > 0 && !running.Ended())
        if (watch.Next(std::min(100, MillisecondsLeft(deadline)), event) && event.name == name)
            return true;
    return false;
}

// Waits for a write to start in the save folder (a temporary file is
// created), follows it for a random number of its steps and returns: the
// kill comes next. False when no write started in time.
bool FollowAWrite(FolderWatch& watch, const e2e::Running& running, int steps)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxWaitForWriteMs);
    FolderWatch::Event event;
    int seen = 0;
    while (!running.Ended()) {
        if (seen == 0) {
            if (MillisecondsLeft(deadline) <= 0)
                return false;
            if (watch.Next(std::min(100, MillisecondsLeft(deadline)), event) && (event.mask & IN_CREATE)
                && EndsWith(event.name, ".tmp"))
                seen = 1;
        } else if (watch.Next(kWriteOverMs, event)) {
            ++seen;
        } else {
            return true; // the write is over
        }
        if (seen >= steps)
            return true;
    }
    return seen > 0;
}

// What a write of this round cut short left in the save folder: its
// temporary file, or a saved game waiting beside the player's file (one
// left by an earlier round waits until its player's game is read).
int LeftByAWrite(const std::string& saves, fs::file_time_type roundStart)
{
    int found = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(saves, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code timeError;
        found += (EndsWith(name, ".tmp") || EndsWith(name, ".xml.new"))
            && entry.last_write_time(timeError) >= roundStart && !timeError;
    }
    return found;
}

// Processor seconds of this process and of the children it collected.
double ProcessorSeconds()
{
    double seconds = 0;
    for (int who : { RUSAGE_SELF, RUSAGE_CHILDREN }) {
        rusage usage {};
        getrusage(who, &usage);
        seconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}

// Checks the save folder after a kill; returns the level the current
// player's game must resume at (empty when none is saved) through level.
::testing::AssertionResult CheckAfterKill(const std::string& saves, const std::string& journal, std::string& level)
{
    level.clear();
    std::error_code ec;
    if (!fs::exists(saves + "users.xml", ec))
        return ::testing::AssertionSuccess(); // killed before the first profile
    Entries entries;
    std::string error;
    if (!ReadPlayers(saves + "users.xml", entries, error))
        return ::testing::AssertionFailure() << error;
    for (const auto& [name, entry] : entries) {
        const std::string file = saves + entry.id + ".xml";
        const std::string own = test::ReadFile(file);
        const std::string waiting = fs::exists(file + ".new", ec) ? test::ReadFile(file + ".new") : std::string();
        // What the next start reads: the waiting save when the players file
        // names it, else the player's file.
        const bool finishes = !waiting.empty() && SaveFileHash(waiting) == entry.hash;
        const std::string& effective = finishes ? waiting : own;
        if (SaveFileHash(effective) != entry.hash)
            return ::testing::AssertionFailure() << name << ": the saved game " << file << " does not have the checksum "
                                                 << entry.hash << " of the players file";
        if (!fs::exists(file, ec) && !finishes) {
            if (entry.hash != 0)
                return ::testing::AssertionFailure() << name << ": no saved game for checksum " << entry.hash;
            continue;
        }
        tinyxml2::XMLDocument document;
        if (document.Parse(effective.c_str(), effective.size()) != tinyxml2::XML_SUCCESS
            || !document.FirstChildElement("ActiveState"))
            return ::testing::AssertionFailure() << name << ": the saved game does not parse";
        if (entry.active)
            for (const tinyxml2::XMLElement* game = document.FirstChildElement("ActiveState")->FirstChildElement("game");
                 game; game = game->NextSiblingElement("game"))
                if (game->Attribute("id") && entry.game == game->Attribute("id") && game->Attribute("activeLevelID"))
                    level = game->Attribute("activeLevelID");
    }
    // Nothing older than the last save completed before the kill: the play
    // time never goes back, and at the same play time (several saves can
    // fall in one frame) the players file does not hold a state the
    // journal saw before the last one.
    const std::vector<std::string> lines = Lines(journal);
    if (lines.empty())
        return ::testing::AssertionSuccess();
    const Entries last = ParseJournalLine(lines.back());
    std::set<std::tuple<std::string, uint32_t, uint32_t>> earlier;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        for (const auto& [name, entry] : ParseJournalLine(lines[i]))
            earlier.emplace(name, entry.hash, entry.playTime);
    for (const auto& [name, before] : last) {
        auto found = entries.find(name);
        if (found == entries.end())
            return ::testing::AssertionFailure() << name << " is gone from the players file";
        const Entry& now = found->second;
        const bool seenBefore = earlier.count({ name, now.hash, now.playTime }) > 0;
        if (now.playTime < before.playTime || (now.playTime == before.playTime && now.hash != before.hash && seenBefore))
            return ::testing::AssertionFailure() << name << " went back: play time " << now.playTime << " (was "
                                                 << before.playTime << "), checksum " << now.hash << " (was "
                                                 << before.hash << ")";
    }
    return ::testing::AssertionSuccess();
}

// The random play of one round, one step per game frame (in the child).
struct Play {
    std::mt19937 random;
    std::string journal;
    std::string lastLine;
    std::vector<std::string> levels;

    void Step(e2e::Pass& pass)
    {
        BaseResources* resources = BaseResources::Instance();
        if (!resources)
            return;
        const std::string saves = Platform::Utf8FromWide(resources->GetSaveFolder());
        Entries entries;
        std::string error;
        if (ReadPlayers(saves + "users.xml", entries, error)) {
            const std::string line = JournalLine(entries);
            if (line != lastLine) {
                std::ofstream(journal, std::ios::app) << line << "\n";
                lastLine = line;
            }
        }
        if (pass.Frame() < kPlaying)
            return;
        if (pass.Frame() == kPlaying)
            pass.Box().Signal("playing");

        GameBoard* board = GameBoard::Instance();
        QUItemManager* quest = QUItemManager::Instance();
        UserPlayersManager* players = UserPlayersManager::Instance();
        if (levels.empty())
            for (const auto& [id, level] : QULevelManager::Instance()->levels)
                levels.push_back(id);
        if (players->GetPlayers().empty()) {
            players->AddPlayer(L"Ann");
            players->AddPlayer(L"Bea");
            resources->SavePlayers(false);
        }
        if (board->IsEnteringLevel())
            return;
        std::uniform_int_distribution<int> percent(0, 999);
        const int what = percent(random);
        if (what < 40 && !levels.empty()) {
            const std::string& target = levels[size_t(percent(random)) % levels.size()];
            if (LevelChangePort* levelChange = LevelChangePort::Installed())
                levelChange->RequestLevelLoad("", target, "currentPlayer", false);
        } else if (what < 50) {
            // The players window's switch.
            auto current = players->PeekCurrentPlayer();
            const std::wstring other = current && current->mName == L"Ann" ? L"Bea" : L"Ann";
            resources->SavePlayers(true);
            quest->RestartGame("new", other);
        } else if (what < 60) {
            // The extras' bonus game, or the main menu's way back.
            resources->SavePlayers(true);
            quest->PlayCurrentPlayerGame(!players->IsExtraGameActive());
        } else if (what < 160) {
            quest->saveRequested = true;
        } else if (what < 400) {
            std::uniform_int_distribution<int> x(0, 1023), y(0, 767);
            const int px = x(random), py = y(random);
            pass.MouseMove(px, py);
            pass.MouseButton(SDL_BUTTON_LEFT, true, px, py);
            pass.MouseButton(SDL_BUTTON_LEFT, false, px, py);
        }
    }
};

// The demo's levels that have a scene map: entering one logs its loading.
std::set<std::string> LevelsWithAMap()
{
    std::set<std::string> levels;
    tinyxml2::XMLDocument list;
    if (list.LoadFile((std::string(TV_SOURCE_DIR) + "/resources/quitem/LevelList.xml").c_str()) != tinyxml2::XML_SUCCESS)
        return levels;
    const tinyxml2::XMLElement* root = list.RootElement();
    for (const tinyxml2::XMLElement* level = root ? root->FirstChildElement("Level") : nullptr; level;
         level = level->NextSiblingElement("Level"))
        if (level->Attribute("id") && level->Attribute("nodeMapFile"))
            levels.insert(level->Attribute("id"));
    return levels;
}

TEST(KillTest, AKillAtAnyInstantLosesNothingThatWasSaved)
{
    const std::set<std::string> mapped = LevelsWithAMap();
    ASSERT_FALSE(mapped.empty());
    const int rounds = EnvInt("TV_KILL_ROUNDS", kDefaultRounds);
    const int seed = EnvInt("TV_KILL_SEED", 52);
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string journal = box->Root() + "/journal";
    const std::string saves = box->SaveFolder();
    const std::string signals = box->Root() + "/signals";
    std::mt19937 random { uint32_t(seed) };
    std::string expectedLevel;
    int killed = 0, ended = 0, resumed = 0, atAWrite = 0, duringAWrite = 0;
    double startProcessor = 0;
    const auto started = std::chrono::steady_clock::now();
    const double processorAtStart = ProcessorSeconds();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
        std::error_code ec;
        fs::create_directories(signals, ec);
        fs::remove(signals + "/playing", ec);
        FolderWatch playingSignal(signals);
        ASSERT_TRUE(playingSignal.Watching());
        e2e::Game game(box);
        game.timeoutSeconds = 120;
        game.maxGameFrames = 100000;
        auto play = std::make_shared<Play>();
        play->random.seed(uint32_t(seed) * 7919u + uint32_t(round));
        // The game's own random source differs from round to round as well,
        // and a round repeats itself from the seed it is named by.
        game.randomSeed = uint32_t(seed) * 7919u + uint32_t(round);
        play->journal = journal;
        game.At(e2e::EveryGameFrame(), [play](e2e::Pass& pass) { play->Step(pass); });
        // The round's kill: during a write (after which of its steps, and
        // how long after), or at any instant of the play.
        const bool duringWrite = random() % 3 != 0;
        const int steps = 1 + int(random() % kWriteSteps);
        const int afterStepUs = int(random() % kMaxAfterStepUs);
        const int playMs = int(random() % kMaxPlayMs);
        const fs::file_time_type roundStart = fs::file_time_type::clock::now();
        e2e::Running running = game.Start();
        const bool playing = WaitForFile(playingSignal, "playing", running, 120000);
        startProcessor += running.ProcessorSeconds();
        if (playing && duringWrite) {
            FolderWatch writes(saves);
            if (FollowAWrite(writes, running, steps)) {
                ++atAWrite;
                std::this_thread::sleep_for(std::chrono::microseconds(afterStepUs));
            }
        } else if (playing) {
            std::this_thread::sleep_for(std::chrono::milliseconds(playMs));
        }
        if (running.Ended())
            ++ended;
        running.Send(SIGKILL);
        e2e::Result run = running.Wait();
        ASSERT_TRUE(playing) << run.Describe();
        killed += run.signal == SIGKILL;
        duringAWrite += LeftByAWrite(saves, roundStart) > 0;

        // The start of this round resumed the last round's saved game.
        const std::vector<std::string> log = run.GameLog();
        EXPECT_EQ(e2e::CountLines(log, "User save file is broken"), 0) << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, "cannot be read"), 0) << run.Describe();
        if (mapped.count(expectedLevel)) {
            const int first = e2e::FindLine(log, " Load Level Map ");
            ASSERT_GE(first, 0) << run.Describe();
            EXPECT_NE(log[size_t(first)].find(" Load Level Map " + expectedLevel), std::string::npos)
                << "resumed at " << log[size_t(first)] << ", saved at " << expectedLevel;
            ++resumed;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(saves, ec))
            ASSERT_EQ(entry.path().string().find(".broken"), std::string::npos) << entry.path();

        ASSERT_TRUE(CheckAfterKill(saves, journal, expectedLevel));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double processor = ProcessorSeconds() - processorAtStart;
    std::printf("kill test: %d rounds (seed %d) in %.1f s, %.1f processor-s (%.2f s, %.2f processor-s a round, "
                "%.2f of them to the game's frame %d): "
                "%d killed while playing, %d ended before, %d killed following a write, %d left a write cut short, "
                "%d resumes checked\n",
        rounds, seed, seconds, processor, seconds / rounds, processor / rounds, startProcessor / rounds, kPlaying,
        killed, ended, atAWrite, duringAWrite, resumed);
}

} // namespace
