#pragma once

#include "app/SingletonTemplate.h"
#include "engine/MP_Atlas.h"
#include "platform/particles/ParticleRuntime.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ENG_ImageManager;
class MP_Manager;

// Run states of an emitter.
constexpr int MP_STOPPED = 0;
constexpr int MP_RUNNING = 1;
constexpr int MP_DYING = 2; // emits no more; its last particles finish

// One emitter of the particle runtime with its run state. Created and owned
// by the manager; destroying it unloads the runtime emitter (the caller
// holds the manager's mutex).
class MP_Emitter {
public:
    MP_Emitter(MP_Manager& owner, particles::EmitterHandle emitter);
    virtual ~MP_Emitter();
    MP_Emitter(const MP_Emitter&) = delete;
    MP_Emitter& operator=(const MP_Emitter&) = delete;

    // Draws the live particles list by list with the atlas of the first
    // list; answers the number drawn (0 when stopped or nothing is alive).
    // Main thread, with the manager's mutex held.
    int Render();

    int state = MP_RUNNING;
    MP_Manager* manager = nullptr;
    particles::EmitterHandle handle = 0;
    // The next update rewinds the emitter first.
    bool restartPending = true;
    // The loop mode last set through this layer.
    bool loop = false;
    // The emitter's images have been planned into an atlas.
    bool atlasPlaced = false;
};

// Told about every emitter the manager creates while it is the load listener
// of the loading thread.
class EmitterLoadListener {
public:
    virtual ~EmitterLoadListener() = default;
    virtual void OnEmitterLoaded(MP_Emitter* emitter) = 0;
};

// One load of a particle file: its path as given, the runtime file handle of
// the load that read it and the emitters made for this load (handles).
struct ParticleFileRecord {
    std::string fileName;
    int fileId = 0;
    std::set<particles::EmitterHandle> emitters;
};

// Owns the particle runtime, every emitter it has loaded and the atlases
// their images are packed into. A particle file is read once: later loads of
// the same path duplicate the emitters of an earlier load (the file cache).
//
// Maps (and with them particle files) load on the loader and preloader
// threads while the main thread updates and draws, so every runtime call
// happens under the manager's mutex (Mutex()). Atlas textures are touched
// only on the main thread: changes the runtime queues while a file loads
// elsewhere wait for the main thread's next RefreshAtlases or frame.
//
// The board's step makes the game's manager and publishes it (Instance());
// its atlas work on other threads is posted to the main thread's frame.
class MP_Manager : public PublishedInstance<MP_Manager> {
public:
    using AtlasFactory = std::function<std::unique_ptr<MP_Atlas>(int width, int height)>;

    MP_Manager();
    virtual ~MP_Manager();
    MP_Manager(const MP_Manager&) = delete;
    MP_Manager& operator=(const MP_Manager&) = delete;

    // Board shutdown: every emitter (and the cache records that held them)
    // and every atlas is destroyed; the load listener is cleared.
    virtual void Destroy();

    std::recursive_mutex& Mutex() { return mutex_; }
    // The runtime; call it only with Mutex() held.
    particles::ParticleRuntime& Runtime() { return runtime_; }

    // The listener of the calling thread's loads (none: nullptr). Each
    // thread has its own, so loads on several threads never hand emitters
    // to each other's systems.
    void SetLoadListener(EmitterLoadListener* listener);
    EmitterLoadListener* GetLoadListener() const;

    // Loads every emitter of the file (folders included) or duplicates those
    // of an earlier load of the same path. False when the file cannot be
    // read or is not a particle file; such a load leaves no cache record, so
    // a later load of the path tries the file again.
    bool LoadFile(const std::string& path);
    // Plans atlases for emitters without one and, on the main thread, applies
    // the runtime's queued atlas changes (elsewhere the main thread applies
    // them from its next frame on, kPostedAtlasMs a frame).
    void RefreshAtlases();
    // Applies the queued atlas changes now, in order (main thread), until
    // the time they took (by the current clock) reaches budgetMs (at least
    // one; 0: every change). Answers whether changes still wait.
    bool ApplyAtlasChanges(uint32_t budgetMs = 0);
    // The time a posted job gives the atlas changes queued by a load on
    // another thread (a frame decodes a particle picture per change); what
    // is left waits for a job of its own at the next frame.
    static constexpr uint32_t kPostedAtlasMs = 20;
    // -2 for an unknown handle; else the emitter leaves its cache record (an
    // emptied record leaves the cache), is destroyed, and -1 is answered.
    int DeleteEmitter(particles::EmitterHandle handle);
    // A copy of the emitter (its run state, loop flag and atlas, restart
    // pending), registered like a loaded one; null for an unknown handle.
    MP_Emitter* DuplicateEmitter(particles::EmitterHandle handle);
    MP_Emitter* FindEmitter(particles::EmitterHandle handle);
    // Duplicates the emitters in order and hands each copy to the target.
    // The copies join a new cache record of the file that holds the first
    // emitter, so later loads of that file can duplicate them in turn.
    void CopyEmitters(const std::vector<particles::EmitterHandle>& from, EmitterLoadListener& target);

    // One frame step of every running or dying emitter in handle order.
    void UpdateEmitters(double step);

    // Settings (see ENG_Particle::Init for the game's values).
    // 0 leave as in the file, 1 on, other values off.
    void SetInterpolationSetting(int value);
    // 1 loop on; other values leave the loop as in the file.
    void SetLoopSetting(int value);
    // 0 or 1 applied to the position and direction modes; others leave them.
    void SetPositionSetting(int value);
    void SetAtlasSize(int width, int height);
    void SetAtlasFrameStep(int step);
    void SetAtlasScaleStep(float step);

    // The thread that draws (applies atlas changes); by default the one
    // that made the manager.
    void SetMainThread(std::thread::id id);
    bool IsMainThread() const;
    // Decodes frame images; null: the engine object's image manager.
    void SetImageManager(ENG_ImageManager* images);
    ENG_ImageManager* GetImageManager() const;
    // Makes the atlas objects; null: textures through the renderer.
    void SetAtlasFactory(AtlasFactory factory);
    // Makes an atlas of the set size ahead of the load that will need it
    // (main thread): its storage is made now, while little else happens,
    // and the next atlas a load makes at that size is this one. The last
    // one made ahead and not taken is replaced.
    void MakeAtlasAhead();
    // Deletes the atlas made ahead if no load has taken it.
    void ReleaseAtlasAhead();
    bool HasAtlasAhead() const { return ahead_ != nullptr; }

    // Read access for the board and the tests (with Mutex() held).
    size_t AtlasCount() const { return atlases_.size(); }
    MP_Atlas* GetAtlas(int index) const;
    size_t EmitterCount() const { return emitters_.size(); }
    const std::list<ParticleFileRecord>& GetFileCache() const { return cache_; }
    bool NeedsAtlases() const { return needsAtlases_; }

private:
    void LoadFolder(particles::FileHandle file, int depth);
    void LoadEmitter(particles::FileHandle file, const std::string& name, bool staticAtlases);
    void Register(std::unique_ptr<MP_Emitter> emitter);
    std::unique_ptr<MP_Atlas> MakeAtlas(int width, int height);
    void PlanAtlases();

    std::recursive_mutex mutex_;
    particles::ParticleRuntime runtime_;

    std::list<ParticleFileRecord> cache_;
    // The record new emitters join during a load or a copy; none otherwise.
    ParticleFileRecord* current_ = nullptr;
    std::map<particles::EmitterHandle, std::unique_ptr<MP_Emitter>> emitters_;
    std::vector<std::unique_ptr<MP_Atlas>> atlases_;
    // Made by MakeAtlasAhead, at aheadWidth_ x aheadHeight_.
    std::unique_ptr<MP_Atlas> ahead_;
    int aheadWidth_ = 0;
    int aheadHeight_ = 0;

    int interpolation_ = 1;
    int loop_ = 1;
    int position_ = 2;
    int atlasWidth_ = 1024;
    int atlasHeight_ = 1024;
    int atlasFrameStep_ = 1;
    float atlasScaleStep_ = 0.01f;
    bool needsAtlases_ = false;

    std::thread::id mainThread_;
    ENG_ImageManager* images_ = nullptr;
    AtlasFactory factory_;
    bool applyPosted_ = false;

    // Posts a job that applies the queued changes (with mutex_ held).
    void PostAtlasChanges();
};
