/*
 * Serves loaded maps to the game from a cache that a worker thread keeps in step with a set of
 * wanted paths. The main thread edits that set and signals; the worker loads what is missing and,
 * once nothing is left to load, deletes what is neither wanted nor current. A take shares the step
 * lock with the worker's steps, loads the map itself when the cache lacks it, and lets the game
 * map borrow the cached nodes. The path kept as current protects those nodes from deletion until a
 * later take, a reset or a stop replaces it.
 */
#include "scene/MapPreloader.h"

#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/VideoNode.h"

#include <system_error>

namespace {

// Scene layers whose clickable nodes lead to the maps worth preloading.
constexpr int kLastSceneLayer = 12;

bool LoadWithMapLoader(LMap& map, const std::string& path) { return map.Load(path, nullptr, false); }

} // namespace

MapPreloaderPort& MapPreloader::Port()
{
    static MapPreloaderPort port;
    return port;
}

std::mutex& MapPreloader::MapCacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

MapPreloader::MapPreloader(MapFileLoader loader)
    : loader_(loader ? std::move(loader) : MapFileLoader(&LoadWithMapLoader))
{
}

void MapPreloader::Start()
{
    if (started_ || stopped_)
        return;
    started_ = true;
    enabled_ = VarDB::Instance()->GetInt("CashEnabled", 0) != 0;
    {
        // The folder and both flags are set before the thread exists, so its first pass finds them
        // and a WaitIdle straight after Start waits for that pass.
        std::lock_guard list(listMutex_);
        searchFolder_ = GetResourceSearchFolder();
        // The worker's first pass finds nothing to do and goes idle.
        busy_ = true;
        pendingWork_ = true;
    }
    worker_ = std::thread([this] { ThreadMain(); });
}

MapPreloader::~MapPreloader() { Stop(); }

// Sleeps until work is signalled, then runs single steps until neither a load nor a deletion is
// left. A stop still gets a last pass: Stop raises both flags, the pass deletes the cached maps,
// and the next wait returns with stop_ alone, which ends the thread.
void MapPreloader::ThreadMain()
{
    for (;;) {
        {
            std::unique_lock list(listMutex_);
            work_.wait(list, [this] { return pendingWork_ || stop_; });
            if (!pendingWork_)
                return;
            // Cleared before the steps run, not after, so that a Signal arriving in the middle of
            // them raises it again and brings another pass.
            pendingWork_ = false;
        }
        for (;;) {
            // The step lock is released between steps, so a waiting TakeMap can come in after one
            // load instead of after all of them.
            std::lock_guard step(stepMutex_);
            if (!LoadOne() && !EvictOne())
                break;
        }
        std::lock_guard list(listMutex_);
        // Signal raises both flags under this same lock, so busy_ cannot be cleared over work that
        // has just come.
        if (!pendingWork_) {
            busy_ = false;
            idle_.notify_all();
        }
    }
}

// Picks wanted maps in path order, as the set sorts them. Answers true even when the load failed:
// LoadPath has then put the path in failed_, so the next call passes over it and the worker does
// not spin on it.
bool MapPreloader::LoadOne()
{
    std::string path;
    {
        std::lock_guard list(listMutex_);
        for (const std::string& wanted : wanted_)
            if (!cache_.count(wanted) && !failed_.count(wanted)) {
                path = wanted;
                break;
            }
        if (path.empty())
            return false;
    }
    // The map loads while frames are shown (a level's fade): on a thread
    // that gives way to them. The worker keeps the main thread's share for
    // what that thread may wait on (the deletions).
    std::thread behind;
    try {
        // The thread refers to this method's path, so it must be joined before the method returns.
        behind = std::thread([this, &path] {
            Platform::RunBehindFrames();
            LoadPath(path);
        });
    } catch (const std::system_error&) {
        // No thread could be started: the worker loads the map itself, without giving way to the
        // frames.
        LoadPath(path);
        return true;
    }
    behind.join();
    return true;
}

// Runs on the helper thread, on the worker or, for a take, on the caller's thread. The map is
// built without the list lock, so AddWanted and IsReady do not wait for it; the lock is held only
// to read the folder and to record the result.
bool MapPreloader::LoadPath(const std::string& mapFile)
{
    std::string folder;
    {
        std::lock_guard list(listMutex_);
        folder = searchFolder_;
    }
    SetResourceSearchFolder(folder);
    auto map = std::make_unique<LMap>();
    bool loaded;
    {
        // A cached map holds no video until it is shown on the main thread.
        VideoNode::DeferSetupScope deferVideos;
        loaded = loader_(*map, mapFile);
    }
    if (!loaded) {
        {
            std::lock_guard list(listMutex_);
            // This also makes IsReady answer true, so a caller polling it does not wait for a map
            // that will not come.
            failed_.insert(mapFile);
        }
        LogWarning("Game: Load map error: Map not cached: " + mapFile);
        return false;
    }
    std::lock_guard list(listMutex_);
    cache_[mapFile] = std::move(map);
    return true;
}

bool MapPreloader::EvictOne()
{
    std::unique_ptr<LMap> victim;
    {
        std::lock_guard list(listMutex_);
        for (auto it = cache_.begin(); it != cache_.end(); ++it)
            if (!wanted_.count(it->first) && it->first != current_) {
                // Only the ownership moves under the list lock. The map is destroyed after the
                // lock is released, so the main thread's list calls do not wait for the deletion.
                victim = std::move(it->second);
                cache_.erase(it);
                break;
            }
    }
    if (!victim)
        return false;
    victim.reset();
    return true;
}

// Spares what wanted_ and current_ name, so a caller that means to empty the cache clears both
// first.
void MapPreloader::EvictAll()
{
    while (EvictOne()) {
    }
}

bool MapPreloader::TakeMap(LMap& gameMap, const std::string& mapFile)
{
    std::lock_guard step(stepMutex_);
    if (stopped_)
        return false;
    {
        std::lock_guard list(listMutex_);
        searchFolder_ = GetResourceSearchFolder();
    }
    // The exchange uses the request up in this one take. The map taken before must let go of its
    // nodes before EvictAll destroys the maps that own them.
    if (resetRequested_.exchange(false)) {
        if (takenMap_)
            takenMap_->Detach();
        {
            std::lock_guard list(listMutex_);
            wanted_.clear();
            failed_.clear();
            current_.clear();
        }
        EvictAll();
    }
    takenMap_ = &gameMap;

    LMap* cached = FindCached(mapFile);
    if (!cached) {
        {
            std::lock_guard list(listMutex_);
            // Dropping the other wanted maps does not expose the one on show: current_ names it
            // until the new nodes are borrowed.
            if (!enabled_)
                wanted_.clear();
            wanted_.insert(mapFile);
            failed_.erase(mapFile);
        }
        LoadPath(mapFile);
        cached = FindCached(mapFile);
    }
    if (!cached) {
        {
            std::lock_guard list(listMutex_);
            wanted_.erase(mapFile);
        }
        // A failed take leaves current_ alone, so the map it names outlives this eviction.
        if (!enabled_)
            EvictAll();
        return false;
    }

    // The step lock, held since the start, keeps the worker from deleting this cached map between
    // the lookup and the moment current_ names it.
    gameMap.BorrowNodes(*cached);
    {
        std::lock_guard list(listMutex_);
        current_ = mapFile;
        if (!enabled_) {
            wanted_.clear();
            wanted_.insert(mapFile);
        }
    }
    // Off, the map shown before goes now.
    if (!enabled_)
        EvictAll();
    return true;
}

// True also for a path that was wanted already, so the caller signals again; only an empty path
// gives false.
bool MapPreloader::AddWanted(const std::string& mapFile)
{
    if (mapFile.empty())
        return false;
    std::lock_guard list(listMutex_);
    searchFolder_ = GetResourceSearchFolder();
    wanted_.insert(mapFile);
    return true;
}

void MapPreloader::Signal()
{
    {
        std::lock_guard list(listMutex_);
        if (stop_)
            return;
        // busy_ goes up here and not when the worker wakes, so a WaitIdle right after a signal
        // waits for the new work.
        pendingWork_ = true;
        busy_ = true;
    }
    work_.notify_one();
}

bool MapPreloader::AddItemTargets(const std::string& nodeName)
{
    if (takenMap_ && !takenMap_->GetNode(nodeName))
        return false;
    const MapPreloaderPort& port = Port();
    if (!port.itemLoadLevelTargets || !port.levelMapFile)
        return false;
    bool added = false;
    // AddWanted stands first in the expression so that it runs for every target; with added first,
    // the short circuit would skip the rest after one hit.
    for (const std::string& level : port.itemLoadLevelTargets(nodeName))
        added = AddWanted(port.levelMapFile(level)) || added;
    return added;
}

void MapPreloader::EnqueueLevel(const std::string& levelId)
{
    if (!Working() || !Port().levelMapFile)
        return;
    if (AddWanted(Port().levelMapFile(levelId)) && enabled_)
        Signal();
}

void MapPreloader::LoadAhead(const std::string& levelId)
{
    if (!Working() || !Port().levelMapFile)
        return;
    const std::string mapFile = Port().levelMapFile(levelId);
    if (mapFile.empty())
        return;
    if (!enabled_) {
        // Off, the cache holds the map shown and the one asked for only.
        std::lock_guard list(listMutex_);
        wanted_.clear();
        if (!current_.empty())
            wanted_.insert(current_);
    }
    if (AddWanted(mapFile))
        Signal();
}

// A path that is not wanted counts as ready too: no load of it is due, so there is nothing to wait
// for.
bool MapPreloader::IsReady(const std::string& mapFile) const
{
    std::lock_guard list(listMutex_);
    return cache_.count(mapFile) || failed_.count(mapFile) || !wanted_.count(mapFile);
}

void MapPreloader::EnqueueItemTargets(const std::string& nodeName)
{
    if (!Working() || !enabled_)
        return;
    if (AddItemTargets(nodeName))
        Signal();
}

void MapPreloader::PrefetchForLevel(const std::string& levelId)
{
    if (!Working() || !enabled_)
        return;
    bool hadWanted;
    {
        std::lock_guard list(listMutex_);
        searchFolder_ = GetResourceSearchFolder();
        hadWanted = !wanted_.empty();
        wanted_.clear();
        if (!current_.empty())
            wanted_.insert(current_);
    }
    const MapPreloaderPort& port = Port();
    bool added = false;
    if (LMap* game = ShownMap())
        for (int layer = 0; layer <= kLastSceneLayer; ++layer)
            for (Node* node : game->GetLayer(layer))
                if (node->hitMask && node->visible && node->registered)
                    added = AddItemTargets(node->name) || added;
    if (port.levelBackId && port.levelMapFile) {
        const std::string back = port.levelBackId(levelId);
        if (!back.empty())
            added = AddWanted(port.levelMapFile(back)) || added;
    }
    // Also when nothing was added: the maps wanted before may go now.
    if (added || hadWanted)
        Signal();
}

// Raises a flag only: the game map may still borrow nodes from the cache, so the deletion is left
// to the next take, which detaches that map first.
void MapPreloader::RequestReset() { resetRequested_ = true; }

void MapPreloader::Stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    takenMap_ = nullptr;
    {
        // With nothing wanted or current, the worker's last pass has no map to load and may delete
        // every cached one, including the result of a load still running now.
        std::lock_guard list(listMutex_);
        wanted_.clear();
        current_.clear();
        stop_ = true;
        pendingWork_ = true;
    }
    work_.notify_all();
    // Joined with no lock held, since the worker needs both locks to finish its pass.
    if (worker_.joinable())
        worker_.join();
    {
        std::lock_guard step(stepMutex_);
        // Covers maps that takes have cached when no worker was ever started.
        EvictAll();
    }
    std::lock_guard list(listMutex_);
    busy_ = false;
    idle_.notify_all();
}

void MapPreloader::WaitIdle()
{
    std::unique_lock list(listMutex_);
    idle_.wait(list, [this] { return !busy_.load(); });
}

std::vector<std::string> MapPreloader::CachedMaps() const
{
    std::lock_guard list(listMutex_);
    std::vector<std::string> paths;
    for (const auto& entry : cache_)
        paths.push_back(entry.first);
    return paths;
}

std::set<std::string> MapPreloader::WantedMaps() const
{
    std::lock_guard list(listMutex_);
    return wanted_;
}

std::string MapPreloader::CurrentMap() const
{
    std::lock_guard list(listMutex_);
    return current_;
}

LMap* MapPreloader::FindCached(const std::string& mapFile) const
{
    std::lock_guard list(listMutex_);
    auto found = cache_.find(mapFile);
    return found == cache_.end() ? nullptr : found->second.get();
}
