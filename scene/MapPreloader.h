#pragma once

#include "app/SingletonTemplate.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class LMap;

// What the preloader needs of quest logic. Installed by the game board; an
// empty one counts as "nothing".
struct MapPreloaderPort {
    // The map file of a level (empty id: the current level); empty when the
    // level is unknown or names no map.
    std::function<std::string(const std::string& levelId)> levelMapFile;
    // The level's "levelBackID"; empty when it has none.
    std::function<std::string(const std::string& levelId)> levelBackId;
    // The level ids of the "loadLevel" tasks of the current click state of
    // the quest item of that name; none for an unknown item.
    std::function<std::vector<std::string>(const std::string& itemId)> itemLoadLevelTargets;
};

// Loads a map file into a fresh, inactive map; false when it could not.
using MapFileLoader = std::function<bool(LMap& map, const std::string& path)>;

// A cache of loaded maps keyed by file path, filled in the background.
//
// The wanted set holds the maps the player can reach next: the current
// level's map, the maps the clickable items of the scene lead to and the map
// of the level "back" from here. A worker thread loads the wanted maps that
// are not cached, one per step, and deletes the cached maps that are no
// longer wanted. A level change takes the cached map's nodes (TakeMap: the
// game map borrows them; the cache keeps owning them), loading the map at
// once only when it is not cached yet.
//
// Made idle: Start reads the setting and starts the worker. Until then the
// preloader hands no work to a worker (the calls that would do nothing, and
// IsReady is true), and a take loads its map at once.
//
// With the setting "CashEnabled" on (read by Start; default 0) the
// wanted set follows the scene (PrefetchForLevel, EnqueueItemTargets). With
// it off the cache keeps the current map alone, and only the map of a level
// asked for through LoadAhead (a level change, while the screen fades out)
// is loaded ahead, so that the change does not load it on the main thread;
// the map shown before is deleted when the new one is taken.
//
// Threads: the worker builds maps off the main thread. It makes no GL call
// (textures built there are uploaded by the main thread's next frame) and
// its video nodes set their videos up only when shown (VideoNode). It uses
// the resource search folder of the thread that last handed it work.
// A map that fails to load is not cached: TakeMap answers false, and the
// worker does not try it again until a take asks for it.
//
// Locks: the step lock is held by the worker for each whole load or
// deletion and by TakeMap and Stop, so a take waits for a running load. The
// list lock guards the sets and the cache's index, and is taken inside the
// step lock, never the other way round. Adding wanted maps takes the list
// lock only, so it never waits for a load.
class MapPreloader : public PublishedInstance<MapPreloader> {
public:
    // Without a loader maps load with LMap::Load (inactive, no zone). Reads
    // nothing and starts nothing.
    explicit MapPreloader(MapFileLoader loader = {});
    // Stop.
    ~MapPreloader();
    MapPreloader(const MapPreloader&) = delete;
    MapPreloader& operator=(const MapPreloader&) = delete;

    static MapPreloaderPort& Port();

    // Reads the setting and the current resource search folder and starts
    // the worker. Once; nothing after Stop.
    void Start();
    bool IsStarted() const { return started_; }
    // Taken by the zoom-zone registry while it steps or deletes zones (a map
    // deleted on the worker deletes its zones there). Not taken here.
    static std::mutex& MapCacheMutex();

    // Fills the game map (detached by the caller) with the nodes of the
    // cached map of the path, loading it first when it is not cached. A
    // requested reset first detaches the map taken last and deletes every
    // cached map. False, with a warning, when the map does not load.
    bool TakeMap(LMap& gameMap, const std::string& mapFile);
    // Wants the level's map (with the setting off it is noted, and loaded
    // by the take that follows).
    void EnqueueLevel(const std::string& levelId);
    // Wants the level's map and has the worker load it now, whatever the
    // setting (off, the wanted maps are then the current one and this one):
    // a level change asks for it while the screen fades out.
    void LoadAhead(const std::string& levelId);
    // Whether a take of the map would find it loaded (or failed): false
    // while it is wanted and the worker has not loaded it yet.
    bool IsReady(const std::string& mapFile) const;
    // Rebuilds the wanted set after a level change: the current map, the
    // targets of the clickable, visible, registered nodes of scene layers 0
    // to 12 of the game map, and the map of the level's "levelBackID".
    // Nothing with the setting off.
    void PrefetchForLevel(const std::string& levelId);
    // Wants the maps the item of that name leads to (nothing when the map
    // taken last has no node of that name, or with the setting off).
    void EnqueueItemTargets(const std::string& nodeName);
    // The next take empties the cache first.
    void RequestReset();
    // Forgets the wanted maps and the game map, waits for a running load,
    // deletes every cached map and ends the worker (if it was started).
    // Once; the preloader does nothing afterwards.
    void Stop();

    bool IsEnabled() const { return enabled_; }
    // Work may be pending (the worker has not gone idle since it came).
    bool IsBusy() const { return busy_.load(); }
    // Until the worker has gone idle (at once without a worker).
    void WaitIdle();

    // Snapshots for the overlay and the tests.
    std::vector<std::string> CachedMaps() const;
    std::set<std::string> WantedMaps() const;
    std::string CurrentMap() const;
    // The cached map of the path; null when not cached (main thread, while
    // no take or stop runs).
    LMap* FindCached(const std::string& mapFile) const;

private:
    void ThreadMain();
    // One load of the first wanted map that is neither cached nor failed;
    // false when there is none. Step lock held.
    bool LoadOne();
    // Loads the path into the cache (or marks it failed). Step lock held.
    bool LoadPath(const std::string& mapFile);
    // Deletes the first cached map that is neither wanted nor current;
    // false when there is none. Step lock held.
    bool EvictOne();
    // Deletes every cached map that is neither wanted nor current. Step
    // lock held.
    void EvictAll();
    // Adds the map files of the item's targets; whether any were found.
    bool AddItemTargets(const std::string& nodeName);
    bool AddWanted(const std::string& mapFile);
    // Work for the worker.
    void Signal();
    // Started and not stopped: there is a worker to hand work to.
    bool Working() const { return started_ && !stopped_; }

    MapFileLoader loader_;
    // Main thread only: the setting (set by Start), the game map filled
    // last.
    bool enabled_ = false;
    bool started_ = false;
    LMap* takenMap_ = nullptr;
    std::atomic<bool> busy_ { false };
    std::atomic<bool> resetRequested_ { false };
    bool stopped_ = false;

    // Under the list lock.
    bool stop_ = false;
    bool pendingWork_ = false;
    std::map<std::string, std::unique_ptr<LMap>> cache_;
    std::set<std::string> wanted_;
    std::set<std::string> failed_;
    std::string current_;
    std::string searchFolder_;

    std::mutex stepMutex_;
    mutable std::mutex listMutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::thread worker_;
};
