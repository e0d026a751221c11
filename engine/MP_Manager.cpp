/*
 * Loads particle files into emitters, advances and draws them, and carries the runtime's atlas
 * changes over to the atlases. LoadFile walks a file's folders, and Register puts each emitter in
 * the map, tells the thread's load listener and notes the handle in the record current_ points to,
 * from which a later load of the same path is duplicated. PlanAtlases then has the new emitters
 * placed, and the runtime's queued changes are applied on the main thread, directly or through a
 * posted call. Locked methods call one another, so mutex_ has to be recursive.
 */
#include "engine/MP_Manager.h"

#include "app/Clock.h"
#include "app/NextChange.h"
#include "app/PakFile.h"
#include "app/Random.h"
#include "app/ResourcePaths.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/render/ParticleAtlas.h"
#include "engine/render/Textures.h"

#include <algorithm>

namespace {

using particles::EmitterHandle;

// Load listeners are per thread: a map built on the loader thread and one on
// the preloader thread each hand their emitters to their own node.
struct ThreadListener {
    const MP_Manager* manager = nullptr;
    EmitterLoadListener* listener = nullptr;
};
thread_local ThreadListener t_listener;

// Folder nesting deeper than any effect file has; the walk stops there.
constexpr int kMaxFolderDepth = 64;

} // namespace

// ---------------------------------------------------------------------------

MP_Emitter::MP_Emitter(MP_Manager& owner, EmitterHandle emitter) : manager(&owner), handle(emitter) {}

MP_Emitter::~MP_Emitter()
{
    // Gives the runtime's emitter back, so the runtime has to outlive the emitters: the manager's
    // destructor clears them in its body, before its members go.
    if (manager && handle)
        manager->Runtime().Unload(handle);
}

int MP_Emitter::Render()
{
    if (state == MP_STOPPED)
        return 0;
    particles::ParticleRuntime& runtime = manager->Runtime();
    particles::ParticleList list;
    if (!runtime.FirstList(handle, list) || list.count == 0)
        return 0;
    MP_Atlas* atlas = manager->GetAtlas(list.atlas);
    if (!atlas)
        return 0;
    atlas->BeginEmitter(*this);
    int total = 0;
    particles::ParticleQuad quad;
    do {
        atlas->BindTexture();
        atlas->SetAdditive(list.additive);
        while (runtime.NextQuad(list, quad)) {
            atlas->AddQuad(quad);
            ++total;
        }
        // Flushed before the next list, whose additive setting may differ; held over, these quads
        // would be drawn with the wrong blending.
        atlas->FlushQuads();
    } while (runtime.NextList(list));
    atlas->EndEmitter(*this);
    return total;
}

// ---------------------------------------------------------------------------

MP_Manager::MP_Manager() : runtime_(CurrentRandom().Next()), mainThread_(std::this_thread::get_id())
{
    // Atlas space of unloaded effects is given back, so emptied atlases go
    // and the runtime's atlas list always matches ours.
    runtime_.SetAtlasReclaim(true);
}

MP_Manager::~MP_Manager()
{
    // GetLoadListener compares addresses, so an entry left here would match a later manager built
    // at the same place.
    if (t_listener.manager == this)
        t_listener = ThreadListener{};
    current_ = nullptr;
    emitters_.clear();
    atlases_.clear();
    ahead_.reset();
}

void MP_Manager::Destroy()
{
    std::lock_guard lock(mutex_);
    // Deleting an emitter unloads it from the runtime, which may queue atlas changes, so the queue
    // is emptied only afterwards.
    while (!emitters_.empty())
        DeleteEmitter(emitters_.begin()->first);
    // What is still queued concerns atlases that go now.
    particles::AtlasChange change;
    while (runtime_.NextAtlasChange(change)) {
    }
    for (auto& atlas : atlases_)
        atlas->DeleteTexture();
    atlases_.clear();
    ReleaseAtlasAhead();
    needsAtlases_ = false;
    applyPosted_ = false;
    SetLoadListener(nullptr);
}

void MP_Manager::SetLoadListener(EmitterLoadListener* listener)
{
    t_listener = listener ? ThreadListener{this, listener} : ThreadListener{};
}

EmitterLoadListener* MP_Manager::GetLoadListener() const
{
    return t_listener.manager == this ? t_listener.listener : nullptr;
}

bool MP_Manager::LoadFile(const std::string& path)
{
    auto duplicateCached = [&]() {
        auto found = std::find_if(cache_.begin(), cache_.end(),
            [&](const ParticleFileRecord& record) { return record.fileName == path; });
        if (found == cache_.end())
            return false;
        if (found->emitters.empty())
            return true; // a file without loadable emitters: nothing to copy
        std::set<EmitterHandle> emitters = found->emitters;
        // Each load of a path gets a record of its own with the same fileId, so its emitters can
        // be deleted without touching those of another load, and a record left over can serve as
        // the next source.
        cache_.push_back(ParticleFileRecord{path, found->fileId, {}});
        current_ = &cache_.back();
        for (EmitterHandle emitter : emitters)
            DuplicateEmitter(emitter);
        current_ = nullptr;
        return true;
    };
    {
        std::lock_guard lock(mutex_);
        if (duplicateCached())
            return true;
    }

    // The file is read without the lock; another thread may load it
    // meanwhile, in which case its emitters are duplicated after all.
    std::string bytes;
    if (!ReadWholeFile(ResolveResourcePath(path), bytes, kMaxXmlFileBytes)) {
        EngineLog("Particle file not found: " + path, DebugLog::WARNING);
        return false;
    }
    std::lock_guard lock(mutex_);
    if (duplicateCached())
        return true;
    particles::FileHandle file = runtime_.OpenFile(bytes.data(), bytes.size());
    if (!file) {
        EngineLog("Particle file not loaded: " + path + ": " + runtime_.LastError(), DebugLog::WARNING);
        return false;
    }
    // The record comes before the walk, since Register adds each handle through current_. If no
    // emitter loads, the empty record stays, and later loads of the path return true without
    // reading the file again.
    cache_.push_back(ParticleFileRecord{path, file, {}});
    current_ = &cache_.back();
    if (runtime_.SetFolder(file, ""))
        LoadFolder(file, 0);
    RefreshAtlases();
    runtime_.CloseFile(file);
    current_ = nullptr;
    return true;
}

void MP_Manager::LoadFolder(particles::FileHandle file, int depth)
{
    bool staticAtlases = runtime_.StaticAtlasCount(file) != 0;
    particles::FolderEntry entry;
    for (bool more = runtime_.FindFirst(file, entry, particles::kListAll); more;
         more = runtime_.FindNext(file, entry)) {
        if (entry.isEmitter) {
            LoadEmitter(file, entry.name, staticAtlases);
        } else if (depth < kMaxFolderDepth && runtime_.SetFolder(file, entry.name)) {
            // The top folder is depth 0, so folders down to depth 64 are loaded and those below
            // are passed over.
            LoadFolder(file, depth + 1);
            runtime_.SetFolder(file, "..");
        }
    }
}

void MP_Manager::LoadEmitter(particles::FileHandle file, const std::string& name, bool staticAtlases)
{
    EmitterHandle handle = runtime_.LoadEmitter(file, name);
    if (!handle) {
        EngineLog("Particle emitter skipped: " + runtime_.LastError(), DebugLog::WARNING);
        return;
    }
    auto owned = std::make_unique<MP_Emitter>(*this, handle);
    MP_Emitter* emitter = owned.get();
    // The listener hears of the emitter here, before the settings below are applied to it.
    Register(std::move(owned));

    // 0 leaves the emitter as it was loaded; 1 turns interpolation on and any other value turns it
    // off.
    if (interpolation_ != 0)
        runtime_.SetInterpolation(handle, interpolation_ == 1);
    bool loopOn = loop_ == 1;
    if (loopOn != emitter->loop) {
        emitter->loop = loopOn;
        runtime_.SetLoop(handle, loopOn);
    }
    if (position_ == 0 || position_ == 1) {
        runtime_.SetPositionMode(handle, position_ == 1);
        runtime_.SetDirectionMode(handle, position_ == 1);
    }
    // A file with static atlases brings its placement along, so PlanAtlases passes its emitters
    // over; the others are planned at the next RefreshAtlases.
    if (staticAtlases)
        emitter->atlasPlaced = true;
    else
        needsAtlases_ = true;
}

void MP_Manager::Register(std::unique_ptr<MP_Emitter> emitter)
{
    MP_Emitter* raw = emitter.get();
    EmitterHandle handle = raw->handle;
    emitters_[handle] = std::move(emitter);
    // Called with mutex_ held, on the thread that loads or duplicates.
    if (EmitterLoadListener* listener = GetLoadListener())
        listener->OnEmitterLoaded(raw);
    // Null outside a load or a group copy: an emitter duplicated alone belongs to no file record.
    if (current_)
        current_->emitters.insert(handle);
}

MP_Emitter* MP_Manager::DuplicateEmitter(EmitterHandle handle)
{
    std::lock_guard lock(mutex_);
    MP_Emitter* source = FindEmitter(handle);
    if (!source)
        return nullptr;
    EmitterHandle copyHandle = runtime_.Duplicate(handle);
    if (!copyHandle)
        return nullptr;
    auto copy = std::make_unique<MP_Emitter>(*this, copyHandle);
    copy->state = source->state;
    copy->atlasPlaced = source->atlasPlaced;
    // The runtime's copy has the source's loop mode: so has the flag, or a
    // later SetLoop(false) would find nothing to change and the copy would
    // loop where a first load of the file would not.
    copy->loop = source->loop;
    MP_Emitter* raw = copy.get();
    Register(std::move(copy));
    return raw;
}

MP_Emitter* MP_Manager::FindEmitter(EmitterHandle handle)
{
    auto found = emitters_.find(handle);
    return found == emitters_.end() ? nullptr : found->second.get();
}

void MP_Manager::CopyEmitters(const std::vector<EmitterHandle>& from, EmitterLoadListener& target)
{
    std::lock_guard lock(mutex_);
    if (from.empty())
        return;
    auto holder = std::find_if(cache_.begin(), cache_.end(),
        [&](const ParticleFileRecord& record) { return record.emitters.count(from.front()) != 0; });
    if (holder != cache_.end() && holder->fileId >= 1) {
        cache_.push_back(ParticleFileRecord{holder->fileName, holder->fileId, {}});
        current_ = &cache_.back();
    }
    EmitterLoadListener* listener = GetLoadListener();
    for (EmitterHandle handle : from) {
        MP_Emitter* copy = DuplicateEmitter(handle);
        // Register has already told the thread's own listener, so when that is the target it is
        // not told twice.
        if (copy && listener != &target)
            target.OnEmitterLoaded(copy);
    }
    current_ = nullptr;
}

int MP_Manager::DeleteEmitter(EmitterHandle handle)
{
    std::lock_guard lock(mutex_);
    auto found = emitters_.find(handle);
    if (found == emitters_.end())
        return -2;
    for (auto record = cache_.begin(); record != cache_.end(); ++record) {
        if (record->emitters.erase(handle) == 0)
            continue;
        if (record->emitters.empty()) {
            // The record goes with its last emitter, so current_ must not keep pointing at it.
            if (current_ == &*record)
                current_ = nullptr;
            cache_.erase(record);
        }
        // A handle is in one record at most, and after the erase above the iterator could not be
        // stepped on.
        break;
    }
    emitters_.erase(found);
    return -1;
}

void MP_Manager::UpdateEmitters(double step)
{
    std::lock_guard lock(mutex_);
    for (auto& [handle, emitter] : emitters_) {
        // A stopped emitter is passed over, and a restart asked of it waits until its state is
        // running or dying again.
        if (emitter->state != MP_RUNNING && emitter->state != MP_DYING)
            continue;
        // A running emitter changes on the clock, shown or not.
        PassChanges().Unknown();
        if (emitter->restartPending) {
            runtime_.Restart(handle);
            emitter->restartPending = false;
        }
        // An interpolating emitter moves by the step given; another moves by its own update step
        // per call, whatever step was passed in.
        double time = runtime_.IsInterpolation(handle) ? step : runtime_.UpdateStep(handle);
        if (!runtime_.Update(handle, time)) {
            if (emitter->state != MP_DYING)
                runtime_.Stop(handle);
            emitter->state = MP_STOPPED;
        }
    }
}

// ---- Atlases ----

void MP_Manager::PlanAtlases()
{
    if (!needsAtlases_)
        return;
    needsAtlases_ = false;
    // Gathered so that the runtime plans them in one call; each is marked on the way, so a later
    // call passes it over.
    std::vector<EmitterHandle> unplaced;
    for (auto& [handle, emitter] : emitters_) {
        if (!emitter->atlasPlaced) {
            emitter->atlasPlaced = true;
            unplaced.push_back(handle);
        }
    }
    if (!unplaced.empty())
        runtime_.PlanAtlases(atlasWidth_, atlasHeight_, unplaced, atlasFrameStep_, atlasScaleStep_);
}

void MP_Manager::RefreshAtlases()
{
    std::lock_guard lock(mutex_);
    PlanAtlases();
    // The main thread applies the changes at once. Another thread only posts, and only for the
    // manager Peek returns, because the posted call finds its manager that way; applyPosted_ keeps
    // a second call from being queued.
    if (IsMainThread()) {
        ApplyAtlasChanges();
        return;
    }
    if (this == Peek() && !applyPosted_)
        PostAtlasChanges();
}

void MP_Manager::PostAtlasChanges()
{
    applyPosted_ = true;
    // Captures no manager but looks it up when it runs, as it may be gone by then.
    ENG_Textures::Post([] {
        MP_Manager* manager = Peek();
        if (!manager)
            return;
        std::lock_guard lock(manager->mutex_);
        if (manager->ApplyAtlasChanges(kPostedAtlasMs))
            manager->PostAtlasChanges();
    });
}

bool MP_Manager::ApplyAtlasChanges(uint32_t budgetMs)
{
    std::lock_guard lock(mutex_);
    // Cleared so that the next RefreshAtlases off the main thread can post again.
    applyPosted_ = false;
    Clock& clock = CurrentClock();
    const uint32_t start = clock.Ticks();
    particles::AtlasChange change;
    // At least one change is tried per call, so the queue shrinks even if a single one takes
    // longer than the budget; a budget of 0 means no limit.
    for (bool first = true; first || budgetMs == 0 || clock.Ticks() - start < budgetMs; first = false) {
        if (!runtime_.NextAtlasChange(change))
            return false;
        // Changes name atlases by their index in atlases_, so they must be applied in order: with
        // three held, deleting 1 makes 2 the new 1. An index out of range is ignored.
        bool known = change.atlas >= 0 && size_t(change.atlas) < atlases_.size();
        switch (change.kind) {
        case particles::AtlasChangeKind::Create:
            // The one made ahead serves once, and only at the same size; the move leaves ahead_
            // null.
            if (ahead_ && aheadWidth_ == change.width && aheadHeight_ == change.height)
                atlases_.push_back(std::move(ahead_));
            else
                atlases_.push_back(MakeAtlas(change.width, change.height));
            break;
        case particles::AtlasChangeKind::Delete:
            if (known) {
                atlases_[size_t(change.atlas)]->DeleteTexture();
                atlases_.erase(atlases_.begin() + change.atlas);
            }
            break;
        case particles::AtlasChangeKind::LoadFrame:
            if (known)
                atlases_[size_t(change.atlas)]->LoadFrame(change);
            break;
        case particles::AtlasChangeKind::ClearArea:
            if (known)
                atlases_[size_t(change.atlas)]->ClearArea(change);
            break;
        }
    }
    // The budget is spent; some may wait (the next call finds out).
    return true;
}

std::unique_ptr<MP_Atlas> MP_Manager::MakeAtlas(int width, int height)
{
    if (factory_)
        return factory_(width, height);
    return std::make_unique<MP_Atlas_WRAP>(width, height, GetImageManager());
}

void MP_Manager::MakeAtlasAhead()
{
    std::lock_guard lock(mutex_);
    ReleaseAtlasAhead();
    ahead_ = MakeAtlas(atlasWidth_, atlasHeight_);
    // The size is kept with it because SetAtlasSize may change the setting before the atlas is
    // used.
    aheadWidth_ = atlasWidth_;
    aheadHeight_ = atlasHeight_;
}

void MP_Manager::ReleaseAtlasAhead()
{
    std::lock_guard lock(mutex_);
    if (ahead_)
        ahead_->DeleteTexture();
    ahead_.reset();
}

MP_Atlas* MP_Manager::GetAtlas(int index) const
{
    // Render relies on null for an index with no atlas yet, as when the changes are still waiting
    // to be applied.
    if (index < 0 || size_t(index) >= atlases_.size())
        return nullptr;
    return atlases_[size_t(index)].get();
}

// ---- Settings ----

void MP_Manager::SetInterpolationSetting(int value)
{
    std::lock_guard lock(mutex_);
    // Read by LoadEmitter, so it reaches emitters loaded from now on; this call changes none
    // already held.
    interpolation_ = value;
}

void MP_Manager::SetLoopSetting(int value)
{
    std::lock_guard lock(mutex_);
    loop_ = value;
}

void MP_Manager::SetPositionSetting(int value)
{
    std::lock_guard lock(mutex_);
    position_ = value;
}

void MP_Manager::SetAtlasSize(int width, int height)
{
    std::lock_guard lock(mutex_);
    atlasWidth_ = width;
    atlasHeight_ = height;
}

void MP_Manager::SetAtlasFrameStep(int step)
{
    std::lock_guard lock(mutex_);
    atlasFrameStep_ = step;
}

void MP_Manager::SetAtlasScaleStep(float step)
{
    std::lock_guard lock(mutex_);
    atlasScaleStep_ = step;
}

void MP_Manager::SetMainThread(std::thread::id id)
{
    std::lock_guard lock(mutex_);
    mainThread_ = id;
}

bool MP_Manager::IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

void MP_Manager::SetImageManager(ENG_ImageManager* images)
{
    std::lock_guard lock(mutex_);
    images_ = images;
}

ENG_ImageManager* MP_Manager::GetImageManager() const
{
    // One set here wins over the engine's; without either the answer is null.
    if (images_)
        return images_;
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->imageManager.get() : nullptr;
}

void MP_Manager::SetAtlasFactory(AtlasFactory factory)
{
    std::lock_guard lock(mutex_);
    // Atlases already made stay as they are; MakeAtlas asks the factory from the next one on, and
    // an empty factory brings back the default.
    factory_ = std::move(factory);
}
