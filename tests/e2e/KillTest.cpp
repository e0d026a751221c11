// The kill test: the real program is killed (SIGKILL) at random instants
// while a player plays, round after round on one save folder. The play of
// a round is random and busy: level changes (puzzles among them), clicks
// on the scene, changes worth saving, switches between two players and
// between the main game and the bonus game. After every kill:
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
// The optimised build without the sanitizers (tests_soak) plays 200 rounds;
// the sanitizer build, where a start takes several times longer, plays a
// few. The environment sets others:
//   TV_KILL_ROUNDS  rounds (1000 for the long run)
//   TV_KILL_SEED    the seed (default 52); a failure names its round
#include "tests/e2e/GameHarness.h"

#include "quest/BaseResources.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "quest/UserPlayersManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"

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
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_KILL_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

#ifdef TV_KILL_SANITIZED
constexpr int kDefaultRounds = 3;
#else
constexpr int kDefaultRounds = 200;
#endif
// The first level is in and the main menu passed by then.
constexpr int kPlaying = 5;
// The longest play before the kill, in milliseconds.
constexpr int kMaxPlayMs = 1500;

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
    for (const auto& [name, before] : last) {
        auto found = entries.find(name);
        if (found == entries.end())
            return ::testing::AssertionFailure() << name << " is gone from the players file";
        const Entry& now = found->second;
        bool seenBefore = false;
        for (size_t i = 0; i + 1 < lines.size() && !seenBefore; ++i) {
            const Entries earlier = ParseJournalLine(lines[i]);
            auto old = earlier.find(name);
            seenBefore = old != earlier.end() && old->second.hash == now.hash && old->second.playTime == now.playTime;
        }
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
            board->RequestLevelLoad("", target, "currentPlayer", false);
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
    std::mt19937 random { uint32_t(seed) };
    std::string expectedLevel;
    int killed = 0, ended = 0, resumed = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
        std::error_code ec;
        fs::remove(box->Root() + "/signals/playing", ec);
        e2e::Game game(box);
        game.timeoutSeconds = 120;
        game.maxGameFrames = 100000;
        auto play = std::make_shared<Play>();
        play->random.seed(uint32_t(seed) * 7919u + uint32_t(round));
        play->journal = journal;
        game.At(e2e::EveryGameFrame(), [play](e2e::Pass& pass) { play->Step(pass); });
        e2e::Running running = game.Start();
        const bool playing = box->WaitForSignal("playing", 120000);
        if (playing)
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % kMaxPlayMs));
        if (running.Ended())
            ++ended;
        running.Send(SIGKILL);
        e2e::Result run = running.Wait();
        ASSERT_TRUE(playing) << run.Describe();
        killed += run.signal == SIGKILL;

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
    std::printf("kill test: %d rounds (seed %d) in %.1f s: %d killed while playing, %d ended before, %d resumes checked\n",
        rounds, seed, seconds, killed, ended, resumed);
}

} // namespace
