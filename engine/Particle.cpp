#include "engine/Particle.h"

#include "app/Clock.h"
#include "app/ParseUtils.h"
#include "app/Random.h"
#include "engine/Surface.h"

#include <atomic>

namespace {

std::atomic<bool> g_globalPause { false };

// The clock reading of the previous UpdateAll (main thread only).
bool g_hasPrevious = false;
uint32_t g_previous = 0;

constexpr double kTinyStep = 0.01;
constexpr uint32_t kLongestStep = 500;

// Runs the body on the manager that stands, its mutex held. Without one (a
// system ended after the board's part ended the manager) there is nothing
// to reach: the emitters went with it.
template <class Body>
void WithManager(Body body)
{
    MP_Manager* manager = MP_Manager::Peek();
    if (!manager)
        return;
    std::lock_guard lock(manager->Mutex());
    body(*manager);
}

} // namespace

void SetGlobalPauseFlag(bool paused) { g_globalPause.store(paused); }

bool GetGlobalPauseFlag() { return g_globalPause.load(); }

ENG_Particle::~ENG_Particle() { Clear(); }

void ENG_Particle::Init()
{
    WithManager([&](MP_Manager& manager) {
        manager.Runtime().SetAtlasReclaim(true);
        manager.Runtime().SetAtlasStartScale(1.0f);
        manager.SetAtlasScaleStep(0.1f);
        manager.SetInterpolationSetting(1);
        manager.SetLoopSetting(0);
        manager.SetPositionSetting(0);
        manager.SetAtlasSize(1024, 1024);
        manager.SetAtlasFrameStep(1);
        manager.SetLoadListener(nullptr);
        manager.SetMainThread(std::this_thread::get_id());
    });
}

void ENG_Particle::UpdateAll()
{
    uint32_t now = CurrentClock().Ticks();
    double step = kTinyStep;
    if (g_hasPrevious && now != g_previous) {
        uint32_t elapsed = now - g_previous;
        if (elapsed <= kLongestStep)
            step = double(elapsed);
    }
    g_hasPrevious = true;
    g_previous = now;
    if (GetGlobalPauseFlag())
        return;
    if (MP_Manager* manager = MP_Manager::Peek())
        manager->UpdateEmitters(step);
}

void ENG_Particle::OnEmitterLoaded(MP_Emitter* emitter)
{
    if (!emitter)
        return;
    emitters.push_back(emitter->handle);
    if (!streamName_.empty())
        SeedStream(emitter->handle, emitters.size() - 1);
}

void ENG_Particle::SetStreamName(const std::string& name)
{
    streamName_ = name;
    // The same name gives the same key on every run.
    streamKey_ = Fnv1a(name);
    if (name.empty())
        return;
    // One hold of the mutex over every stream.
    WithManager([&](MP_Manager&) {
        for (size_t i = 0; i < emitters.size(); ++i)
            SeedStream(emitters[i], i);
    });
}

void ENG_Particle::SeedStream(particles::EmitterHandle handle, size_t place)
{
    WithManager([&](MP_Manager& manager) {
        manager.Runtime().SeedEmitter(handle, streamKey_ + 0x9e3779b97f4a7c15ULL * (uint64_t(place) + 1));
    });
}

void ENG_Particle::SetPosition(float x, float y)
{
    WithManager([&](MP_Manager& manager) {
        for (particles::EmitterHandle handle : emitters)
            manager.Runtime().SetPosition(handle, x, y);
    });
}

void ENG_Particle::GetPosition(float& x, float& y) const
{
    if (emitters.empty())
        return;
    WithManager([&](MP_Manager& manager) {
        float px = 0, py = 0;
        if (manager.Runtime().GetPosition(emitters.front(), px, py)) {
            x = px;
            y = py;
        }
    });
}

void ENG_Particle::SetDirection(float angle)
{
    WithManager([&](MP_Manager& manager) {
        for (particles::EmitterHandle handle : emitters)
            manager.Runtime().SetDirection(handle, angle);
    });
}

void ENG_Particle::Start()
{
    WithManager([&](MP_Manager& manager) {
        for (particles::EmitterHandle handle : emitters) {
            MP_Emitter* emitter = manager.FindEmitter(handle);
            if (!emitter || emitter->state == MP_RUNNING)
                continue;
            if (manager.Runtime().IsInterrupted(handle))
                manager.Runtime().SetInterrupt(handle, false);
            emitter->state = MP_RUNNING;
        }
    });
}

void ENG_Particle::Stop()
{
    WithManager([&](MP_Manager& manager) {
        for (particles::EmitterHandle handle : emitters) {
            MP_Emitter* emitter = manager.FindEmitter(handle);
            if (!emitter || emitter->state == MP_STOPPED)
                continue;
            if (emitter->state != MP_DYING)
                manager.Runtime().Stop(handle);
            emitter->state = MP_STOPPED;
        }
    });
}

void ENG_Particle::StopSmoothly()
{
    WithManager([&](MP_Manager& manager) {
        for (particles::EmitterHandle handle : emitters) {
            MP_Emitter* emitter = manager.FindEmitter(handle);
            if (!emitter || emitter->state != MP_RUNNING)
                continue;
            manager.Runtime().SetInterrupt(handle, true);
            emitter->state = MP_DYING;
        }
    });
}

void ENG_Particle::Restart()
{
    WithManager([&](MP_Manager& manager) {
        for (particles::EmitterHandle handle : emitters) {
            MP_Emitter* emitter = manager.FindEmitter(handle);
            if (!emitter)
                continue;
            manager.Runtime().Restart(handle);
            emitter->restartPending = false;
        }
    });
}

void ENG_Particle::SetLoop(bool on)
{
    WithManager([&](MP_Manager& manager) {
        for (particles::EmitterHandle handle : emitters) {
            MP_Emitter* emitter = manager.FindEmitter(handle);
            if (!emitter || emitter->loop == on)
                continue;
            emitter->loop = on;
            manager.Runtime().SetLoop(handle, on);
        }
    });
}

void ENG_Particle::SetRandomPlacement(const ENG_Surface* mask, int x1, int y1, int x2, int y2, int interval)
{
    if (!mask) {
        randomPlacement = false;
        placeMask = nullptr;
        return;
    }
    placeMask = mask;
    placeX1 = x1;
    placeY1 = y1;
    placeX2 = x2;
    placeY2 = y2;
    placeInterval = interval < 0 ? 0 : interval;
    randomPlacement = true;
    // The first draw places the system, even one within the same
    // millisecond: the draw that shows a node decorated in this frame
    // first moves the system to its node's place, and without a placement
    // the next frame's update would start the particles there (the node's
    // map position, such as the screen's corner).
    lastPlacement = CurrentClock().Ticks() - uint32_t(placeInterval) - 1u;
}

void ENG_Particle::PlaceRandomly()
{
    Random& random = CurrentRandom();
    const int width = placeX2 - placeX1;
    const int height = placeY2 - placeY1;
    int x = placeX1, y = placeY1;
    for (int attempt = 0; attempt < kPlacementTries; ++attempt) {
        float r = float(random.Below(32768)) / 32767.0f;
        float r2 = float(random.Below(32768)) / 32767.0f;
        x = placeX1 + int(r * float(width));
        y = placeY1 + int(r2 * float(height));
        // Outside the mask HitMaskAt answers 0, like a transparent pixel.
        if (!placeMask->HasHitMask() || placeMask->HitMaskAt(x - placeX1, y - placeY1) != 0)
            break;
    }
    SetPosition(float(x), float(y));
}

void ENG_Particle::Render()
{
    if (randomPlacement && placeMask) {
        // A point is picked only when the system moves to it.
        uint32_t now = CurrentClock().Ticks();
        uint32_t since = now - lastPlacement;
        if (since > uint32_t(placeInterval) && since < 0x80000000u) {
            PlaceRandomly();
            lastPlacement = now;
        }
    }
    WithManager([&](MP_Manager& manager) {
        for (particles::EmitterHandle handle : emitters)
            if (MP_Emitter* emitter = manager.FindEmitter(handle))
                emitter->Render();
    });
}

void ENG_Particle::CopyTo(ENG_Particle& target) const
{
    if (emitters.empty())
        return;
    // A copy of the list: the target may be this system.
    std::vector<particles::EmitterHandle> from = emitters;
    if (!streamName_.empty() && &target != this)
        target.SetStreamName(streamName_ + "/copy " + std::to_string(copiesMade_++));
    if (MP_Manager* manager = MP_Manager::Peek())
        manager->CopyEmitters(from, target);
}

void ENG_Particle::Clear()
{
    if (emitters.empty())
        return;
    WithManager([&](MP_Manager& manager) {
        for (particles::EmitterHandle handle : emitters)
            manager.DeleteEmitter(handle);
        emitters.clear();
    });
    // Without a manager the handles name nothing any more.
    emitters.clear();
}
