// The whole puzzle gallery in one run of the demo, played from a pack
// written by mkpak: from the keeper's room through its small door into the
// gallery, then door after door: the click on the door enters the puzzle,
// its player solves it through real input worked out from what its board
// shows, its completion leads back to the gallery. At the end every door is
// ticked, each puzzle counted once and "MiniGameCompleted" holds their
// number, in the game and in the saved game.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/Score.h"
#include "minigames/MiniGameManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSceneShown = 30;
// The small door of the keeper's room that leads to the gallery.
constexpr int kGalleryDoorX = 940, kGalleryDoorY = 440;
// Passes a level stands uncovered before the run clicks in it, and passes
// a puzzle runs before its solver begins (its pieces come in first).
constexpr int kSettled = 30;
constexpr int kPuzzleSettled = 40;
// A puzzle not back in the gallery by then counts as stuck.
constexpr int kPuzzleLimit = 4000;

// Puzzles of the table the run does not visit (yet): none, every puzzle
// has its solver.
const std::set<std::string> kNotYet = {};

// A seed none of the puzzles' own tests plays with, so that this run, from
// the pack, adds one more mix of each (and repeats itself).
int SeedOf(const std::string&) { return 101; }

// The gallery's doors: five to a row in the order of the puzzle table; the
// tick's green ring left of its centre, 44 and 48 units from the door's.
int DoorX(size_t index) { return 152 + 180 * int(index % 5); }
int DoorY(size_t index) { return 150 + 148 * int(index / 5); }
int TickX(size_t index) { return DoorX(index) + 44 - 14; }
int TickY(size_t index) { return DoorY(index) - 48; }

std::vector<std::string> Visited()
{
    std::vector<std::string> names;
    for (const MiniGameEntry& entry : MiniGameTable())
        if (!kNotYet.count(entry.name))
            names.push_back(entry.name);
    return names;
}

size_t TableIndex(const std::string& name)
{
    const auto& table = MiniGameTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (name == table[i].name)
            return i;
    return table.size();
}

// The rank notice that can slide in over the bottom right after a
// completion: a player waits until it has gone before clicking there.
bool NoticeShown()
{
    WidgetBase* notice = WidgetManager::Instance()->FindWidget("WindowScore");
    return notice && notice->shown;
}

// The shown pictures of the running puzzle that reach under the interface
// buttons over it (the hint and guide buttons of the bottom-left corner,
// the window "Hint"), which would hide them and take the presses on them.
void ReportUnderTheButtons(const std::string& puzzle)
{
    WidgetBase* buttons = WidgetManager::Instance()->FindWidget("Hint");
    LMap* map = GameBoard::Instance()->gameMap.get();
    if (!buttons || !buttons->shown || !map || buttons->width <= 0 || buttons->height <= 0) {
        LogLine("probe: no buttons over " + puzzle);
        return;
    }
    const float left = float(buttons->x), top = float(buttons->y);
    const float right = left + float(buttons->width), bottom = top + float(buttons->height);
    for (Node* node : map->AllNodes()) {
        const ENG_Entity2d& entity = node->entity;
        if (!node->visible || !entity.show || entity.transparency == 0)
            continue;
        const int w = entity.regionWidth > 0 ? entity.regionWidth : node->GetWidth();
        const int h = entity.regionHeight > 0 ? entity.regionHeight : node->GetHeight();
        if (w <= 0 || h <= 0 || (w >= 1024 && h >= 768))
            continue;
        const float sw = float(w) * node->GetScaleX(), sh = float(h) * node->GetScaleY();
        const float x = node->GetPosX() - node->hotSpotX * sw, y = node->GetPosY() - node->hotSpotY * sh;
        if (x < right && left < x + sw && y < bottom && top < y + sh)
            LogLine("probe: under the buttons in " + puzzle + ": " + node->name + " at " + std::to_string(int(x)) + ","
                + std::to_string(int(y)) + " " + std::to_string(int(sw)) + "x" + std::to_string(int(sh)));
    }
    LogLine("probe: buttons over " + puzzle + " at " + std::to_string(buttons->x) + "," + std::to_string(buttons->y)
        + " " + std::to_string(buttons->width) + "x" + std::to_string(buttons->height));
}

void WriteAnn(e2e::Sandbox& box)
{
    const std::string save = box.SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Ann\" mId=\"Ann\" mActivePlayer=\"1\" "
           "mFullScreen=\"0\"/></mPlayers></cPManager>\n";
}

// The walk through the gallery, one step per pass (in the game).
struct Tour {
    enum Stage { Room, ToGallery, Gallery, Entering, Solving, Closing };
    Stage stage = Room;
    std::vector<std::string> puzzles = Visited();
    size_t next = 0;
    std::string level;
    int settled = 0;
    int wait = 0;
    int frames = 0;
    int noticeFrames = 0;
    bool solved = false;
    bool probed = false;
    e2e::Solver solver;

    void Step(e2e::Pass& pass);
    void Finish(e2e::Pass& pass);
};

void Tour::Step(e2e::Pass& pass)
{
    GameBoard* board = GameBoard::Peek();
    const std::string now = QULevelManager::Instance()->currentLevelId;
    if (now != level || !board || board->fadeInputBlock || board->requestFlag) {
        level = now;
        settled = 0;
    } else {
        ++settled;
    }
    switch (stage) {
    case Room:
        if (level != "scene2" || settled < kSettled)
            return;
        if (wait++ == 0) {
            e2e::MoveDesign(kGalleryDoorX, kGalleryDoorY)(pass);
        } else if (wait == 3) {
            e2e::ClickDesign(kGalleryDoorX, kGalleryDoorY)(pass);
            stage = ToGallery;
            wait = 0;
        }
        return;
    case ToGallery:
    case Gallery: {
        if (level != "PuzzleGallery" || settled < kSettled || (wait == 0 && NoticeShown()))
            return;
        if (stage == ToGallery) {
            stage = Gallery;
            pass.Capture("before");
        }
        if (next >= puzzles.size()) {
            // The mouse off the doors first, so that neither the cursor nor
            // a door's tooltip hides a tick.
            if (wait++ == 0)
                e2e::MoveDesign(960, 620)(pass);
            else if (wait > kSettled)
                Finish(pass);
            return;
        }
        const std::string& name = puzzles[next];
        const size_t door = TableIndex(name);
        if (wait++ == 0) {
            VarDB::Instance()->SetInt("MGRandomSeed", SeedOf(name));
            e2e::MoveDesign(DoorX(door), DoorY(door))(pass);
        } else if (wait == 3) {
            e2e::ClickDesign(DoorX(door), DoorY(door))(pass);
            stage = Entering;
            wait = 0;
            frames = 0;
        }
        return;
    }
    case Entering: {
        const std::string& name = puzzles[next];
        if (e2e::RunningPuzzleName() == name) {
            stage = Solving;
            frames = 0;
            solved = false;
            probed = false;
            solver = e2e::SolverFor(name);
            if (!solver)
                LogLine("probe: no solver for " + name);
        } else if (++frames > 200) {
            LogLine("probe: the door did not open " + name);
            ++next;
            stage = Gallery;
            frames = 0;
        }
        return;
    }
    case Solving: {
        const std::string& name = puzzles[next];
        ++frames;
        if (level == "PuzzleGallery" && e2e::RunningPuzzleName() == "none") {
            LogLine("probe: back from " + name + " after " + std::to_string(frames) + " frames ("
                + std::to_string(noticeFrames) + " waiting for the rank notice)");
            noticeFrames = 0;
            ++next;
            stage = Gallery;
            return;
        }
        if (frames > kPuzzleLimit) {
            LogLine("probe: stuck in " + name);
            pass.Capture("stuck_" + name);
            e2e::EnterLevel("PuzzleGallery")(pass);
            ++next;
            stage = Gallery;
            return;
        }
        if (NoticeShown()) {
            ++noticeFrames;
            return;
        }
        // Its pieces have come in: nothing lies under the buttons.
        if (frames >= kPuzzleSettled && !probed && e2e::RunningPuzzleName() == name) {
            ReportUnderTheButtons(name);
            probed = true;
        }
        // The player watches from the first pass (the stone memory plays
        // its first round back at once); it waits for the board itself.
        if (solver && e2e::RunningPuzzleName() == name && solver(pass) && !solved) {
            solved = true;
            LogLine("probe: solved " + name + " after " + std::to_string(frames) + " frames");
        }
        return;
    }
    case Closing:
        if (++wait == 3)
            pass.Close();
        return;
    }
}

// Back in the gallery after the last puzzle: the ticks, the counters, the
// frame.
void Tour::Finish(e2e::Pass& pass)
{
    LMap* map = GameBoard::Instance()->gameMap.get();
    for (const MiniGameEntry& entry : MiniGameTable()) {
        const std::string tick = std::string("t_Tick_") + entry.name;
        Node* node = map ? map->GetNode(tick) : nullptr;
        LogLine("probe: " + tick + " [" + (node ? (node->visible ? "shown" : "hidden") : "none") + "]");
        const std::string counter = std::string(entry.name) + "_Completed";
        LogLine("probe: " + counter + " [" + std::to_string(Score::Instance()->GetIndexValue(counter)) + "]");
    }
    LogLine("probe: MiniGameCompleted [" + std::to_string(Score::Instance()->GetIndexValue("MiniGameCompleted")) + "]");
    pass.Capture("after");
    stage = Closing;
    wait = 0;
}

// The value of a score index in the saved game, -1 when it is not there.
int SavedIndex(const std::string& save, const std::string& id)
{
    const std::string key = "<index id=\"" + id + "\" value=\"";
    const size_t at = save.find(key);
    return at == std::string::npos ? -1 : std::atoi(save.c_str() + at + key.size());
}

TEST(GalleryRun, EveryDoorLeadsToItsPuzzleSolvedByRealInputAndBackToItsTick)
{
    const std::vector<std::string> puzzles = Visited();
    ASSERT_EQ(puzzles.size(), 19u);
    ASSERT_EQ(puzzles.size() + kNotYet.size(), MiniGameTable().size());
    for (const std::string& name : puzzles)
        EXPECT_TRUE(e2e::SolverFor(name)) << "no solver for " << name;

    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnn(*box);
    // The game folder holds nothing but the pack.
    fs::remove(box->Resources());
    fs::create_directories(box->Resources());
    const std::string mkpak = std::string(TV_BINARY_DIR) + "/tools/mkpak " + TV_SOURCE_DIR + "/resources "
        + box->Resources() + "/resources.pak";
    ASSERT_EQ(std::system(mkpak.c_str()), 0) << mkpak;
    e2e::Game game(box);
    // The clock moves 40 ms a pass (twice the default) to keep the run short.
    game.frameMs = 40;
    game.maxGameFrames = 12000;
    // Under the test runner's 600 s, so that a stuck run still reports itself.
    game.timeoutSeconds = 540;
    // A short mix of the fifteen puzzle, as in its own tests.
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGTag_Mix_Turns", 10); });
    game.At(e2e::GameFrame(kSceneShown), e2e::EnterLevel("scene2"));
    auto tour = std::make_shared<Tour>();
    for (int f = kSceneShown + 1; f < game.maxGameFrames; ++f)
        game.At(e2e::GameFrame(f), [tour](e2e::Pass& pass) { tour->Step(pass); });
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ASSERT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "probe: stuck in"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: the door did not open"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: no solver"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: buttons over "), int(puzzles.size())) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "probe: under the buttons"), 0) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map scene2", "Game: Click item: GalleryDoor",
                                      "Load Level Map PuzzleGallery", "gallery: entered" }))
        << run.Describe();
    // Each puzzle from its door, back to the gallery, in turn (solved: its
    // completion counted and its door ticked, below; a puzzle that leaves
    // as its last move lands is not always seen at rest by its player).
    std::vector<std::string> walk;
    for (const std::string& name : puzzles)
        for (const std::string& line : { "Game: Click item: Door_" + name, "Load Level Map " + name,
                 std::string("Load Level Map PuzzleGallery"), "probe: back from " + name + " " })
            walk.push_back(line);
    EXPECT_TRUE(e2e::InOrder(log, walk)) << run.Describe();
    for (const std::string& name : puzzles) {
        EXPECT_EQ(e2e::CountLines(log, "Load Level Map " + name), 1) << name;
        EXPECT_EQ(e2e::CountLines(log, "probe: t_Tick_" + name + " [shown]"), 1) << name;
        EXPECT_EQ(e2e::CountLines(log, "probe: " + name + "_Completed [1]"), 1) << name;
    }
    for (const std::string& name : kNotYet)
        EXPECT_EQ(e2e::CountLines(log, "probe: t_Tick_" + name + " [hidden]"), 1) << name;
    const std::string completed = "probe: MiniGameCompleted [" + std::to_string(puzzles.size()) + "]";
    EXPECT_EQ(e2e::CountLines(log, completed), 1) << run.Describe();
    e2e::ExpectNoWarnings(log);

    // The saved game holds the counters.
    const std::string save = run.SaveFile("Ann.xml");
    EXPECT_EQ(SavedIndex(save, "MiniGameCompleted"), int(puzzles.size())) << save;
    for (const std::string& name : puzzles)
        EXPECT_EQ(SavedIndex(save, name + "_Completed"), 1) << name;

    // The gallery's frames: no tick at first, a tick at every visited door
    // at the end.
    e2e::Image before = run.Frame("before");
    e2e::Image after = run.Frame("after");
    ASSERT_FALSE(before.Empty() || after.Empty());
    before.KeepAsPng("gallery_run_before");
    for (const std::string& name : puzzles)
        if (e2e::Image stuck = run.Frame("stuck_" + name); !stuck.Empty())
            stuck.KeepAsPng("gallery_run_stuck_" + name);
    after.KeepAsPng("gallery_run_after");
    const auto& table = MiniGameTable();
    for (size_t i = 0; i < table.size(); ++i) {
        const bool visited = !kNotYet.count(table[i].name);
        EXPECT_FALSE(e2e::Near(before.AtDesign(TickX(i), TickY(i)), { 70, 170, 80 }, 30)) << table[i].name;
        EXPECT_EQ(bool(e2e::Near(after.AtDesign(TickX(i), TickY(i)), { 70, 170, 80 }, 30)), visited)
            << table[i].name;
    }
}

} // namespace
