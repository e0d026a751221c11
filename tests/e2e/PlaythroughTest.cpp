// The demo played from the first start (an empty data folder: logos,
// loading, the first player's name, the main menu, Play and the
// difficulty) to the ending's rank notice and on through the extras, now
// open, into the bonus game and back to the main game, which goes on after
// its ending (the keeper's room, the puzzle gallery), with the recorded
// input of
// tests/data/playthrough/demo.play, the fixed clock and a fixed seed as
// its only inputs: twice from the resources folder and once from a pack
// written by mkpak, side by side, which give the same game log apart from
// times, the same saved game and the same players file; chosen frames
// match reference pictures. A restart on the save left half-way goes on
// from the main menu to the ending: each run keeps what a quit half-way
// would have left (the saved game and the players file), and a fourth run
// starts from the first run's copy while the three play on.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/Playthrough.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeed = 2026;

e2e::Playthrough ReadScript(const std::string& name)
{
    std::string error;
    e2e::Playthrough script = e2e::Playthrough::Read(test::DataPath("playthrough/" + name), error);
    EXPECT_EQ(error, "");
    return script;
}

// A first start on an empty data folder, the tutorial left to the player;
// with a sandbox, a start again on what an earlier run left there.
std::unique_ptr<e2e::Game> NewGame(const e2e::Playthrough& script, std::shared_ptr<e2e::Sandbox> box = nullptr)
{
    auto game = box ? std::make_unique<e2e::Game>(box) : std::make_unique<e2e::Game>();
    game->mainMenu = e2e::Game::Menu::Stays;
    game->tutorial = true;
    game->frameMs = 50;
    game->randomSeed = kSeed;
    game->maxGameFrames = 12000;
    // Under the test runner's 600 s, so that a stuck run still reports itself.
    game->timeoutSeconds = 500;
    script.Install(*game);
    return game;
}

// The milestones of the quest, in order.
const std::vector<std::string> kQuest = {
    "Load Level Map scene1",
    ": type Anna",
    "scene1: first visit",
    "Lantern: lit, the moon rises",
    "Lantern: taken",
    "Stone: pushed aside, a key lies under it",
    "Key: picked up",
    "Door: the key turns in the lock",
    "Load Level Map scene2",
    "Book: opened with the key",
    "Diary page: picked up",
    "Candle: a draught bends the flame",
    "Load Level Map MGCode",
    "The drawer's lock is open.",
    "Drawer: it slides open",
    "Drawer: open",
    "Load Level Map MGLightall",
    "Every lamp of the hatch is lit.",
    "Load Level Map attic",
    "attic: everything found",
    "attic: the search is over",
    "Chest: the book shows the lock's picture",
    "Load Level Map MGTag",
    "The chest's lock is open.",
    "Chest: its lock hangs open",
    "Demo script: the chest's lid is off",
    "Game: Click item: Amulet",
    "Workshop door: the attic's key opens it",
    "Load Level Map workshop",
    "workshop: every piece found",
    "workshop: a letter lies under the clock",
    "Load Level Map letter",
    "letter: read",
    "Load Level Map ending",
    "ending: the keeper is found",
    "Load Level Map bonus1",
    "bonus: the orchard at night",
    "probe: bonus level bonus1",
    "bonus: dawn in the orchard",
    "Load Level Map ending",
    "Load Level Map scene2",
    "probe: after level scene2",
    "Load Level Map PuzzleGallery",
    "playthrough: end",
};

void ExpectPlayedThrough(const e2e::Result& run, const std::string& what, const std::vector<std::string>& milestones)
{
    ASSERT_EQ(run.exitCode, 0) << what << "\n" << run.Describe();
    EXPECT_FALSE(run.forcedClose) << what;
    const std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "playthrough: stuck"), 0) << what << "\n" << run.Describe();
    // No level is left while its delayed runs are still due: leaving drops
    // what the script waits for.
    EXPECT_EQ(e2e::CountLines(log, "with delayed runs pending"), 0) << what << "\n" << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, milestones)) << what << "\n" << run.Describe();
    // The task list names the next goal whenever the player arrives in a
    // quest level.
    for (const std::string& line : log)
        if (line.find("playthrough: tasks in ") != std::string::npos)
            EXPECT_EQ(line.find("[ ]"), std::string::npos) << what << ": " << line;
    EXPECT_GT(e2e::CountLines(log, "playthrough: tasks in "), 0) << what;
    // The demo's data holds no fault: a whole playthrough logs no warning.
    for (const std::string& line : log)
        EXPECT_EQ(line.find("!Warning"), std::string::npos) << what << ": " << line;
    // Each thing of the workshop is assembled once, in the order its last
    // piece lands.
    if (e2e::FindLine(log, "Load Level Map workshop") >= 0)
        for (const char* thing : { "workshop: the compass is whole", "workshop: the clock is whole" })
            EXPECT_EQ(e2e::CountLines(log, thing), 1) << what << ": " << thing;
}

// The same text, or the first line where they part.
::testing::AssertionResult SameText(const std::string& a, const std::string& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    std::istringstream left(a), right(b);
    std::string l, r;
    for (int line = 1;; ++line) {
        const bool moreLeft = bool(std::getline(left, l));
        const bool moreRight = bool(std::getline(right, r));
        if (!moreLeft && !moreRight)
            return ::testing::AssertionFailure() << "differ only in line ends";
        if (!moreLeft || !moreRight || l != r)
            return ::testing::AssertionFailure() << "line " << line << " differs:\n  " << (moreLeft ? l : "<end>")
                                                 << "\n  " << (moreRight ? r : "<end>");
    }
}

int RunMkpak(const std::string& folder, const std::string& pack)
{
    const std::string command = std::string(TV_BINARY_DIR) + "/tools/mkpak " + folder + " " + pack;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The demo's script with "keep half" after its label "half".
e2e::Playthrough KeepingHalfWay(const e2e::Playthrough& script)
{
    e2e::Playthrough label = script.Before("half"), rest = script.After("half");
    e2e::Playthrough keep;
    if (label.lines.size() < script.lines.size())
        keep.lines.push_back(script.lines[label.lines.size()]);
    keep.lines.push_back({ 0, "keep half", { "keep", "half" } });
    return label.Then(keep).Then(rest);
}

TEST(Playthrough, FromTheFirstStartToTheEndingAlikeFromTheFolderAndThePackAndOnAgainFromTheSaveLeftHalfWay)
{
    const e2e::Playthrough script = ReadScript("demo.play");
    ASSERT_FALSE(script.lines.empty());
    ASSERT_FALSE(script.After("half").lines.empty());
    const e2e::Playthrough played = KeepingHalfWay(script);
    auto first = NewGame(played);
    auto second = NewGame(played);
    auto packed = NewGame(played);
    // The pack's game folder holds nothing but the pack.
    const std::string packFolder = packed->Box().Resources();
    fs::remove(packFolder);
    fs::create_directories(packFolder);
    ASSERT_EQ(RunMkpak(std::string(TV_SOURCE_DIR) + "/resources", packFolder + "/resources.pak"), 0);

    e2e::Running runs[] = { first->Start(), second->Start(), packed->Start() };

    // The restart: the saved game and the players file the first run kept
    // half-way, nothing else, in a fresh data folder.
    while (!first->Box().HasSignal("kept half") && !runs[0].Ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(first->Box().HasSignal("kept half")) << "the first run ended before half-way";
    auto restart = NewGame(ReadScript("resume.play").Then(script.After("half")));
    const std::string save = restart->Box().SaveFolder();
    fs::create_directories(save);
    for (const char* file : { "Anna.xml", "users.xml" })
        fs::copy_file(e2e::KeptFolder(first->Box(), "half") + file, save + file);
    e2e::Running restarted = restart->Start();

    const e2e::Result a = runs[0].Wait();
    const e2e::Result b = runs[1].Wait();
    const e2e::Result p = runs[2].Wait();
    const e2e::Result rest = restarted.Wait();
    ExpectPlayedThrough(a, "first run", kQuest);
    ExpectPlayedThrough(b, "second run", kQuest);
    ExpectPlayedThrough(p, "run from the pack", kQuest);
    // Half-way is after the attic and before the chest.
    EXPECT_TRUE(e2e::InOrder(a.GameLog(),
        { "attic: the search is over", "probe: half level scene1", "playthrough: 0: keep half", "Load Level Map MGTag" }))
        << a.Describe();

    const std::string logA = e2e::NormaliseTimes(a.GameLogText(), first->Box().Root());
    EXPECT_TRUE(SameText(logA, e2e::NormaliseTimes(b.GameLogText(), second->Box().Root()))) << "the second run";
    EXPECT_TRUE(SameText(logA, e2e::NormaliseTimes(p.GameLogText(), packed->Box().Root()))) << "the pack's run";
    for (const char* file : { "Anna.xml", "users.xml" }) {
        const std::string saved = a.SaveFile(file);
        EXPECT_NE(saved, "") << file;
        EXPECT_TRUE(SameText(saved, b.SaveFile(file))) << file << " of the second run";
        EXPECT_TRUE(SameText(saved, p.SaveFile(file))) << file << " of the pack's run";
    }

    for (const char* frame : { "menu", "scene1", "scene2", "attic", "ending" }) {
        a.Frame(frame).KeepAsPng(std::string("playthrough_") + frame);
        EXPECT_TRUE(e2e::MatchesReference(a.Frame(frame), std::string("playthrough/") + frame));
    }

    ExpectPlayedThrough(rest, "restart half-way",
        { "Load Level Map scene1", "Load Level Map MGTag", "The chest's lock is open.", "Load Level Map workshop",
            "letter: read", "ending: the keeper is found",
            "probe: ending level ending puzzle none inventory [ Lantern ]", "probe: bonus level bonus1",
            "bonus: dawn in the orchard", "probe: after level scene2", "Load Level Map PuzzleGallery" });
    EXPECT_EQ(e2e::CountLines(rest.GameLog(), "scene1: first visit"), 0) << "the valley was visited before";
}

// The sight steps take a shipped picture and, for seen and unseen, a place
// or none; a picture that does not load is refused, since "unseen" would
// pass at once on it and the others wait in vain.
TEST(Playthrough, ReadRefusesSightStepsOnPicturesThatDoNotLoadOrWithAHalfPlace)
{
    const struct {
        std::string line;
        bool read;
    } table[] = {
        { "seen resources/images/gui/menu.png", true },
        { "unseen resources/images/gui/button.png 512 394", true },
        { "clickon resources/images/gui/menu.png", true },
        { "unseen resources/images/gui/no_such.png", false },
        { "seen resources/images/gui/button.png 512", false },
        { "clickon resources/images/gui/menu.png 968 56", false },
        { "unseen", false },
    };
    test::TempDir dir;
    for (const auto& row : table) {
        std::string error;
        const e2e::Playthrough script = e2e::Playthrough::Read(dir.Write("one.play", row.line + "\n"), error);
        EXPECT_EQ(error.empty(), row.read) << row.line << ": " << error;
        EXPECT_EQ(script.lines.size(), row.read ? 1u : 0u) << row.line;
    }
}

// The tick's green ring at a gallery door's top right corner.
bool Ticked(const e2e::Image& gallery, int doorX, int doorY)
{
    return bool(e2e::Near(gallery.AtDesign(doorX + 30, doorY - 48), { 70, 170, 80 }, 30));
}

// A player alone, in three runs of the program: from the first start into
// the keeper's room, then the puzzle gallery of gallery.play, door after
// door, with a quit inside the pipes; again from the main menu, out of the
// pipes by their back button and on through the doors, the books solved,
// the balance left, a quit in the gallery; again from the main menu, the
// balance solved, back to the room, and the rest of demo.play to the
// ending and the bonus game. Nothing but clicks, keys and waits on what
// the game shows.
TEST(Playthrough, APlayerAloneOpensEveryGalleryDoorQuitsInsideAPuzzleAndTheGalleryAndPlaysOnToTheEnding)
{
    const e2e::Playthrough demo = ReadScript("demo.play");
    const e2e::Playthrough gallery = ReadScript("gallery.play");
    ASSERT_FALSE(demo.After("gallery").lines.empty());
    ASSERT_FALSE(gallery.After("resumed-in-puzzle").lines.empty());
    ASSERT_FALSE(gallery.After("resumed-in-gallery").lines.empty());

    auto first = NewGame(demo.Before("gallery").Then(gallery.Before("resumed-in-puzzle")));
    const e2e::Result intoThePipes = first->Run();
    ExpectPlayedThrough(intoThePipes, "first start to the pipes",
        { "Load Level Map scene1", "Door: the key turns in the lock", "Drawer: open", "Load Level Map PuzzleGallery",
            "Load Level Map MGCage", "Load Level Map PuzzleGallery", "Load Level Map MGFontain",
            "Load Level Map PuzzleGallery", "Load Level Map MGPipesdoor" });

    auto second = NewGame(gallery.After("resumed-in-puzzle").Before("resumed-in-gallery"), first->SharedBox());
    const e2e::Result throughTheGallery = second->Run();
    std::vector<std::string> doors;
    for (const char* name : { "MGCastle", "MGBlocks", "MGLightall", "MGSimon", "MGSumSquare", "MGColors", "MGFullboard",
             "MGLogic", "MGValves", "MGTag", "MGRaysropes", "MGCode", "MGPentamino", "MGCatch" }) {
        doors.push_back(std::string("Load Level Map ") + name);
        doors.push_back("Load Level Map PuzzleGallery");
    }
    std::vector<std::string> resumed = { "Load Level Map MGPipesdoor", "Load Level Map PuzzleGallery" };
    resumed.insert(resumed.end(), doors.begin(), doors.end());
    ExpectPlayedThrough(throughTheGallery, "resumed inside the pipes", resumed);
    EXPECT_TRUE(e2e::InOrder(throughTheGallery.GameLog(),
        { "Load Level Map MGColors", "probe: MGColors solved", "Load Level Map PuzzleGallery" }))
        << throughTheGallery.Describe();

    auto third = NewGame(gallery.After("resumed-in-gallery").Then(demo.After("gallery")), first->SharedBox());
    const e2e::Result toTheEnding = third->Run();
    ExpectPlayedThrough(toTheEnding, "resumed in the gallery",
        { "Load Level Map PuzzleGallery", "Load Level Map MGLogic", "probe: MGLogic solved",
            "Load Level Map PuzzleGallery", "probe: gallery level PuzzleGallery", "Load Level Map scene2",
            "Every lamp of the hatch is lit.", "attic: the search is over", "The chest's lock is open.",
            "workshop: every piece found", "letter: read", "ending: the keeper is found", "bonus: the orchard at night",
            "bonus: dawn in the orchard", "probe: after level scene2", "Load Level Map PuzzleGallery" });
    // Each start after a quit went on where the player was; the valley
    // was entered for the first time only once.
    EXPECT_EQ(e2e::CountLines(throughTheGallery.GameLog(), "scene1: first visit"), 0);
    EXPECT_EQ(e2e::CountLines(toTheEnding.GameLog(), "scene1: first visit"), 0);

    // The gallery after the balance: the two doors solved here ticked, the
    // doors only looked through not (the quest's own three puzzles are
    // left out: the drawer's was solved before).
    const e2e::Image ticked = toTheEnding.Frame("gallery_ticked");
    ASSERT_FALSE(ticked.Empty());
    const struct {
        const char* name;
        int x, y;
        bool solved;
    } table[] = { { "MGCage", 152, 150, false }, { "MGLens", 332, 150, false }, { "MGPipesdoor", 872, 150, false },
        { "MGBlocks", 332, 298, false }, { "MGColors", 152, 446, true }, { "MGLogic", 512, 446, true },
        { "MGCatch", 692, 594, false } };
    for (const auto& door : table)
        EXPECT_EQ(Ticked(ticked, door.x, door.y), door.solved) << door.name;

    for (const auto& [run, frames] : std::vector<std::pair<const e2e::Result*, std::vector<const char*>>> {
             { &intoThePipes, { "gallery_first" } },
             { &throughTheGallery, { "resumed_in_puzzle", "gallery_toured" } },
             { &toTheEnding, { "resumed_in_gallery", "gallery_ticked", "ending" } } })
        for (const char* frame : frames) {
            const e2e::Image shown = run->Frame(frame);
            EXPECT_FALSE(shown.Empty()) << frame;
            shown.KeepAsPng(std::string("player_") + frame);
        }
}

// A player alone, through the window system: the game in a real X11 window
// on a private X server, every move, click and key of
// tests/data/playthrough/player.play sent through the server at a
// player's pace, the map preloader loading the levels in the background,
// the name dialog, the main menu and the tutorial played by clicks. From
// the first start through the valley, the keeper's room and every door of
// the puzzle gallery (the books solved), the attic, the chest, the
// workshop and the letter to the ending; on from the pause menu through
// the main menu's extras into the bonus game, and back through the main
// menu's Play into the main game, which goes on after its ending in the
// keeper's room and the gallery. In a puzzle, in the attic's search and in
// the room after the ending, the menu button found on the screen opens the
// pause menu, seen there, and its Continue closes it; the game plays on.
TEST(Playthrough, APlayerAloneGoesFromTheFirstStartThroughEveryLevelToTheEndingAndOnThroughTheWindowSystem)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    const e2e::Playthrough script = ReadScript("player.play");
    ASSERT_FALSE(script.lines.empty());
    e2e::Game game;
    game.TakePlayersPath(x);
    game.frameMs = 50;
    game.randomSeed = kSeed;
    game.maxGameFrames = 12000;
    game.timeoutSeconds = 500;
    script.Install(game);
    const e2e::Result run = game.Run();

    std::vector<std::string> milestones = { "Load Level Map scene1", ": type Anna", "scene1: first visit",
        "Lantern: lit, the moon rises", "Lantern: taken", "Stone: pushed aside, a key lies under it", "Key: picked up",
        "Door: the key turns in the lock", "Load Level Map scene2", "Book: opened with the key",
        "Diary page: picked up", "Candle: a draught bends the flame", "Load Level Map MGCode",
        "The drawer's lock is open.", "Drawer: it slides open", "Drawer: open" };
    for (const char* door : { "MGCage", "MGLens", "MGCogwheel", "MGFontain", "MGPipesdoor", "MGCastle", "MGBlocks",
             "MGLightall", "MGSimon", "MGSumSquare", "MGColors", "MGFullboard", "MGLogic", "MGValves", "MGTag",
             "MGRaysropes", "MGCode", "MGPentamino", "MGCatch" }) {
        milestones.push_back("Load Level Map PuzzleGallery");
        milestones.push_back(std::string("Load Level Map ") + door);
        if (std::string(door) == "MGColors")
            milestones.push_back("Every book stands beside its twin.");
    }
    for (const char* later : { "Load Level Map scene2", "Load Level Map MGLightall", "Every lamp of the hatch is lit.",
             "Load Level Map attic", "attic: the search is over", "Chest: the book shows the lock's picture",
             "Load Level Map MGTag", "The chest's lock is open.", "Chest: its lock hangs open",
             "Demo script: the chest's lid is off", "Game: Click item: Amulet",
             "Workshop door: the attic's key opens it", "Load Level Map workshop", "workshop: every piece found",
             "Load Level Map letter", "letter: read", "Load Level Map ending", "ending: the keeper is found",
             "Load Level Map bonus1", "bonus: the orchard at night", "bonus: dawn in the orchard",
             "Load Level Map ending", "Load Level Map scene2", "probe: after level scene2",
             "Load Level Map PuzzleGallery", "probe: gallery_after level PuzzleGallery", "playthrough: end" })
        milestones.push_back(later);
    ExpectPlayedThrough(run, "a player through the window system", milestones);
    const std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "playthrough: refused"), 0) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "X input:"), 0) << run.Describe();
    for (const char* frame : { "name", "name_typed", "menu", "difficulty", "tutorial_ask", "tutorial_lantern", "scene1",
             "scene2", "code", "gallery", "books", "books_paused", "gallery_toured", "lights", "attic", "attic_paused",
             "found", "tag", "amulet", "workshop", "letter", "ending", "pause", "extras", "bonus", "ending_again",
             "after", "after_paused", "gallery_after" }) {
        const e2e::Image shown = run.Frame(frame);
        EXPECT_FALSE(shown.Empty()) << frame;
        shown.KeepAsPng(std::string("player_path_") + frame);
    }
}

} // namespace
