// The map preloader with a recording loader: what is wanted, loaded,
// cached, taken and deleted with "CashEnabled" off and on, failed maps, the
// reset, the search folder of the worker and Stop during a load. No window
// is needed: these tests also run under ThreadSanitizer.
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "scene/Node.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class Recorder;

// A node that tells the recorder when it is deleted.
struct TracedNode : Node {
    TracedNode(const std::string& nodeName, Recorder& owner) : Node(nodeName), recorder(owner) {}
    ~TracedNode() override;
    Recorder& recorder;
};

struct NodeSpec {
    std::string name;
    int layer = 1;
    bool visible = true;
    bool clickable = true;
};

// The loader: records each load (path, thread, search folder), fills the
// map with the nodes given for the path, fails the paths it is told to and
// can hold a load until it is released.
class Recorder {
public:
    bool Load(LMap& map, const std::string& path)
    {
        {
            std::unique_lock lock(mutex_);
            events_.push_back("load " + path);
            threads_.push_back(std::this_thread::get_id());
            folders_.push_back(GetResourceSearchFolder());
            if (path == held_) {
                holding_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return held_.empty(); });
                holding_ = false;
            }
            if (failing_.count(path))
                return false;
        }
        for (const NodeSpec& entry : contents[path]) {
            auto* node = new TracedNode(entry.name, *this);
            node->layer = entry.layer;
            node->hitMask = entry.clickable;
            map.AddNode(node);
            // A map loaded for the cache is not active.
            node->Unregister();
            node->visible = entry.visible;
        }
        return true;
    }
    void Deleted(const std::string& name)
    {
        std::lock_guard lock(mutex_);
        events_.push_back("delete " + name);
    }
    void Fail(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        failing_.insert(path);
    }
    void Hold(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        held_ = path;
    }
    void WaitUntilHolding()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        held_.clear();
        changed_.notify_all();
    }
    Strings TakeEvents()
    {
        std::lock_guard lock(mutex_);
        Strings taken;
        taken.swap(events_);
        return taken;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    Strings Folders()
    {
        std::lock_guard lock(mutex_);
        return folders_;
    }
    MapFileLoader Loader()
    {
        return [this](LMap& map, const std::string& path) { return Load(map, path); };
    }

    // Set before the preloader starts.
    std::map<std::string, std::vector<NodeSpec>> contents;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Strings events_;
    std::vector<std::thread::id> threads_;
    Strings folders_;
    std::set<std::string> failing_;
    std::string held_;
    bool holding_ = false;
};

TracedNode::~TracedNode() { recorder.Deleted(name); }

Strings Names(const LMap& map)
{
    Strings names;
    for (const Node* node : map.AllNodes())
        names.push_back(node->name);
    return names;
}

struct MapPreloaderTest : ::testing::Test {
    void SetUp() override
    {
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        VarDB::Instance()->Clear();
        SetResourceSearchFolder("");
        // Levels L1..L4: maps a, b, c and none; L2 leads back to L1. The
        // items: Door goes to L2, Window to L3 and L4, Attic to L3.
        MapPreloader::Port().levelMapFile = [](const std::string& level) -> std::string {
            static const std::map<std::string, std::string> maps { { "L1", "a" }, { "L2", "b" }, { "L3", "c" } };
            auto found = maps.find(level);
            return found == maps.end() ? "" : found->second;
        };
        MapPreloader::Port().levelBackId = [](const std::string& level) {
            return level == "L2" ? std::string("L1") : std::string();
        };
        MapPreloader::Port().itemLoadLevelTargets = [](const std::string& item) {
            static const std::map<std::string, Strings> targets { { "Door", { "L2" } }, { "Window", { "L3", "L4" } },
                { "Attic", { "L3" } }, { "Far", { "L3" } }, { "Shut", { "L3" } }, { "t_Sky", { "L3" } } };
            auto found = targets.find(item);
            return found == targets.end() ? Strings {} : found->second;
        };
        recorder.contents["a"] = { { "Door", 1 }, { "Window", 12 }, { "Attic", 2, false }, { "Far", 13 },
            { "Shut", 3 }, { "t_Sky", 0, true, false } };
        recorder.contents["b"] = { { "Bench", 1 } };
        recorder.contents["c"] = { { "Chair", 1 } };
    }
    void TearDown() override
    {
        game.Detach();
        preloader.reset();
        MapPreloader::Port() = MapPreloaderPort();
        test::RenewLog();
        VarDB::Instance()->Clear();
        SetResourceSearchFolder("");
    }
    MapPreloader& Start(bool cacheEnabled)
    {
        VarDB::Instance()->SetInt("CashEnabled", cacheEnabled ? 1 : 0);
        preloader = std::make_unique<MapPreloader>(recorder.Loader());
        preloader->Start();
        return *preloader;
    }
    // A level change as the game map makes it.
    bool Enter(const std::string& map)
    {
        game.SetActive(false);
        game.Detach();
        return preloader->TakeMap(game, map);
    }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> found;
        for (const std::string& line : test::ReadLines(dir.str() + "/sysdebug.log")) {
            size_t at = line.find("!Warning: ");
            if (at != std::string::npos)
                found.push_back(line.substr(at + 10));
        }
        return found;
    }

    // The board, showing the level's map (the preloader wants the targets
    // of its items).
    static LMap& BoardMap(Owned<GameBoard>& board)
    {
        board.Make();
        board->gameMap = std::make_unique<LMap>();
        return *board->gameMap;
    }

    test::TempDir dir;
    Recorder recorder;
    std::unique_ptr<MapPreloader> preloader;
    Owned<GameBoard> board;
    LMap& game = BoardMap(board);
};

TEST_F(MapPreloaderTest, WithTheSettingOffOnlyTheLevelAskedForLoadsAheadAndTheCacheKeepsOnlyTheMapShown)
{
    MapPreloader& p = Start(false);
    EXPECT_FALSE(p.IsEnabled());
    p.WaitIdle();
    EXPECT_FALSE(p.IsBusy());
    ASSERT_TRUE(Enter("a"));
    EXPECT_EQ(Names(game), (Strings { "t_Sky", "Door", "Attic", "Shut", "Window", "Far" }));
    EXPECT_EQ(p.CurrentMap(), "a");
    EXPECT_EQ(p.CachedMaps(), Strings { "a" });

    // The scene's doors are not loaded ahead.
    game.SetActive(true);
    p.PrefetchForLevel("L1");
    p.EnqueueItemTargets("Door");
    p.WaitIdle();
    EXPECT_EQ(p.WantedMaps(), std::set<std::string> { "a" });
    EXPECT_EQ(p.CachedMaps(), Strings { "a" });

    // A level noted as wanted (a saved game read) loads at its take.
    p.EnqueueLevel("L3");
    p.WaitIdle();
    EXPECT_EQ(p.WantedMaps(), (std::set<std::string> { "a", "c" }));
    EXPECT_EQ(p.CachedMaps(), Strings { "a" });

    // A level asked for ahead loads in the background, alone with the map
    // shown, and is ready once loaded.
    EXPECT_TRUE(p.IsReady("b"));
    recorder.Hold("b");
    p.LoadAhead("L2");
    recorder.WaitUntilHolding();
    EXPECT_EQ(p.WantedMaps(), (std::set<std::string> { "a", "b" }));
    EXPECT_FALSE(p.IsReady("b"));
    recorder.Release();
    p.WaitIdle();
    EXPECT_TRUE(p.IsReady("b"));
    EXPECT_EQ(p.CachedMaps(), (Strings { "a", "b" }));

    // Taken without a load; the previous map goes with the take.
    game.SetActive(false);
    ASSERT_TRUE(Enter("b"));
    EXPECT_EQ(Names(game), Strings { "Bench" });
    EXPECT_EQ(p.CachedMaps(), Strings { "b" });
    EXPECT_EQ(p.WantedMaps(), std::set<std::string> { "b" });
    EXPECT_EQ(recorder.TakeEvents(), (Strings { "load a", "load b", "delete t_Sky", "delete Door", "delete Attic",
                                         "delete Shut", "delete Window", "delete Far" }));
    const std::vector<std::thread::id> threads = recorder.Threads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_NE(threads[1], std::this_thread::get_id());

    // A level not asked for ahead loads at its take, as ever.
    ASSERT_TRUE(Enter("c"));
    EXPECT_EQ(Names(game), Strings { "Chair" });
}

TEST_F(MapPreloaderTest, WithTheSettingOnTheWorkerLoadsTheWantedMapsAndDeletesTheOthers)
{
    MapPreloader& p = Start(true);
    EXPECT_TRUE(p.IsEnabled());
    p.WaitIdle();
    EXPECT_FALSE(p.IsBusy());
    ASSERT_TRUE(Enter("a"));
    game.SetActive(true);
    game.GetNode("Shut")->Unregister();
    recorder.TakeEvents();

    // The doors of the clickable, visible, registered nodes of layers 0..12.
    p.PrefetchForLevel("L1");
    EXPECT_EQ(p.WantedMaps(), (std::set<std::string> { "a", "b", "c" }));
    p.WaitIdle();
    EXPECT_EQ(p.CachedMaps(), (Strings { "a", "b", "c" }));
    EXPECT_EQ(recorder.TakeEvents(), (Strings { "load b", "load c" }));
    const std::vector<std::thread::id> threads = recorder.Threads();
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_NE(threads[1], std::this_thread::get_id());

    // Walking through the door takes the cached map without a load.
    ASSERT_TRUE(Enter("b"));
    game.SetActive(true);
    EXPECT_EQ(Names(game), Strings { "Bench" });
    EXPECT_EQ(p.CurrentMap(), "b");
    EXPECT_TRUE(recorder.TakeEvents().empty());

    // In L2: its own map and the way back; the window's map goes.
    p.PrefetchForLevel("L2");
    EXPECT_EQ(p.WantedMaps(), (std::set<std::string> { "a", "b" }));
    p.WaitIdle();
    EXPECT_EQ(p.CachedMaps(), (Strings { "a", "b" }));
    EXPECT_EQ(recorder.TakeEvents(), Strings { "delete Chair" });

    // An item whose state changed: only when the map shown has its node.
    p.EnqueueItemTargets("Door");
    EXPECT_EQ(p.WantedMaps(), (std::set<std::string> { "a", "b" }));
    p.EnqueueLevel("L3");
    p.WaitIdle();
    EXPECT_EQ(p.CachedMaps(), (Strings { "a", "b", "c" }));
    EXPECT_EQ(recorder.TakeEvents(), Strings { "load c" });
}

TEST_F(MapPreloaderTest, AMapThatFailsToLoadIsNotCachedAndItsTakeFails)
{
    for (bool enabled : { false, true }) {
        SCOPED_TRACE(enabled ? "on" : "off");
        recorder.TakeEvents();
        recorder.Fail("b");
        MapPreloader& p = Start(enabled);
        ASSERT_TRUE(Enter("a"));
        EXPECT_FALSE(Enter("b"));
        EXPECT_TRUE(game.AllNodes().empty());
        EXPECT_EQ(p.CachedMaps(), Strings { "a" });
        EXPECT_EQ(Warnings().back(), "Game: Load map error: Map not cached: b");
        EXPECT_EQ(p.CurrentMap(), "a");
        // The worker does not try it again by itself; a take does.
        p.EnqueueLevel("L2");
        p.WaitIdle();
        EXPECT_FALSE(Enter("b"));
        Strings loads;
        for (const std::string& e : recorder.TakeEvents())
            if (e.rfind("load", 0) == 0)
                loads.push_back(e);
        EXPECT_EQ(loads, (Strings { "load a", "load b", "load b" }));
        game.Detach();
        preloader.reset();
    }
}

TEST_F(MapPreloaderTest, AResetDeletesEveryCachedMapBeforeTheNextTake)
{
    for (bool enabled : { false, true }) {
        SCOPED_TRACE(enabled ? "on" : "off");
        MapPreloader& p = Start(enabled);
        ASSERT_TRUE(Enter("b"));
        // Taking the current map again only gives its nodes back.
        ASSERT_TRUE(Enter("b"));
        EXPECT_EQ(Names(game), Strings { "Bench" });
        EXPECT_EQ(recorder.TakeEvents(), Strings { "load b" });

        p.RequestReset();
        game.SetActive(true);
        // The map shown is let go of before its nodes are deleted.
        ASSERT_TRUE(p.TakeMap(game, "c"));
        EXPECT_EQ(Names(game), Strings { "Chair" });
        EXPECT_EQ(recorder.TakeEvents(), (Strings { "delete Bench", "load c" }));
        EXPECT_EQ(p.CachedMaps(), Strings { "c" });
        game.Detach();
        preloader.reset();
        recorder.TakeEvents();
    }
}

TEST_F(MapPreloaderTest, TheWorkerLoadsWithTheSearchFolderOfTheThreadThatAskedForTheMap)
{
    MapPreloader& p = Start(true);
    SetResourceSearchFolder("levels/first/");
    const std::string expected = GetResourceSearchFolder();
    p.EnqueueLevel("L3");
    p.WaitIdle();
    ASSERT_EQ(recorder.Folders().size(), 1u);
    EXPECT_EQ(recorder.Folders()[0], expected);
    EXPECT_NE(recorder.Threads()[0], std::this_thread::get_id());
    // The main thread's own folder is its own.
    EXPECT_EQ(GetResourceSearchFolder(), expected);
}

TEST_F(MapPreloaderTest, StopDuringALoadWaitsForItDeletesEveryMapAndLoadsNothingMore)
{
    MapPreloader& p = Start(true);
    recorder.Hold("b");
    p.EnqueueLevel("L2");
    recorder.WaitUntilHolding();
    p.EnqueueLevel("L3");

    std::atomic<bool> stopped { false };
    std::atomic<pid_t> stopperId { 0 };
    std::thread stopper([&] {
        stopperId = test::ThisThreadId();
        p.Stop();
        stopped = true;
    });
    // The stop waits while the load is held: its thread blocks.
    EXPECT_TRUE(test::WaitUntil([&] { return stopperId.load() != 0; }));
    EXPECT_TRUE(test::WaitUntilBlocked(stopperId.load(), [&] { return stopped.load(); }));
    EXPECT_FALSE(stopped.load());
    recorder.Release();
    stopper.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(recorder.TakeEvents(), (Strings { "load b", "delete Bench" }));
    EXPECT_TRUE(p.CachedMaps().empty());
    EXPECT_TRUE(p.WantedMaps().empty());
    EXPECT_FALSE(p.IsBusy());

    // A stopped preloader does nothing.
    p.EnqueueLevel("L1");
    EXPECT_FALSE(p.TakeMap(game, "a"));
    p.Stop();
    EXPECT_TRUE(recorder.TakeEvents().empty());
}

TEST_F(MapPreloaderTest, TakesAndWantedMapsFromTheMainThreadWhileTheWorkerLoads)
{
    // Many maps: the worker loads and deletes while the main thread takes
    // and asks for others.
    for (int i = 0; i < 12; ++i)
        recorder.contents["m" + std::to_string(i)] = { { "n" + std::to_string(i), 1 } };
    MapPreloaderPort& port = MapPreloader::Port();
    port.levelMapFile = [](const std::string& level) { return level; };
    MapPreloader& p = Start(true);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 12; ++i) {
            p.EnqueueLevel("m" + std::to_string((i + 5) % 12));
            ASSERT_TRUE(Enter("m" + std::to_string(i)));
            EXPECT_EQ(Names(game), Strings { "n" + std::to_string(i) });
            p.PrefetchForLevel("m" + std::to_string(i));
        }
    p.WaitIdle();
    EXPECT_EQ(p.CachedMaps(), Strings { "m11" });
}

} // namespace
