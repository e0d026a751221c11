// Particle systems per frame as the board runs them: 20 systems of one
// effect (500 live particles each) advanced by ENG_Particle::UpdateAll and
// turned into quad vertices by their Render, through an atlas that fills the
// quad buffer without drawing it. Reports the time per frame and the heap
// allocations per frame (which must stay 0).

#include "app/Clock.h"
#include "bench/BusyEffect.h"
#include "engine/MP_Manager.h"
#include "engine/Particle.h"
#include "tests/support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Two benchmarks share the Scene fixture: one times the step that advances the effects, the other
// the turning of live particles into vertices. The Scene loads the same effect file once per
// system through the manager, then runs untimed frames, so timing starts with the effects already
// under way. Vertices go into the process-wide OpenGLBuffer, which the atlas here tallies and
// empties at each flush. Heap allocations are counted around each timed call, and a single one
// fails the benchmark.
constexpr int kSystems = 20;
constexpr uint32_t kFrameMs = 16;

// Fills the quad buffer like the texture atlas, without OpenGL.
class VertexOutputAtlas : public MP_Atlas {
public:
    void DeleteTexture() override {}
    void LoadFrame(const particles::AtlasChange&) override {}
    void AddQuad(const particles::ParticleQuad& quad) override
    {
        // A null from NextQuad drops the quad. The tally is taken from the buffer at flush time,
        // so a dropped quad is not counted.
        if (particles::QuadVertex* vertices = OpenGLBuffer::Global().NextQuad())
            particles::ToQuadVertices(quad, vertices);
    }
    void SetAdditive(bool) override {}
    void FlushQuads() override
    {
        OpenGLBuffer& buffer = OpenGLBuffer::Global();
        // The count has to be read before Clear empties the buffer.
        quads += buffer.Count();
        if (buffer.Count() > 0)
            checksum += buffer.Vertices()[0].x;
        buffer.Clear();
    }

    long quads = 0;
    float checksum = 0;
};

struct Scene {
    ManualClock clock;
    std::filesystem::path file;
    // The manager, as the board's step makes it; it outlives the systems.
    Owned<MP_Manager> particles;
    std::vector<std::unique_ptr<ENG_Particle>> systems;
    // Borrowed: whoever calls the factory owns the atlas. It stays null until the factory first
    // runs.
    VertexOutputAtlas* atlas = nullptr;

    Scene()
    {
        InstallClock(&clock);
        file = std::filesystem::temp_directory_path() / ("particle_draw_" + std::to_string(::getpid()) + ".xml");
        std::ofstream(file) << kBusyEffect;
        MP_Manager& manager = particles.Make();
        ENG_Particle::Init();
        manager.SetAtlasFactory([this](int, int) -> std::unique_ptr<MP_Atlas> {
            auto made = std::make_unique<VertexOutputAtlas>();
            atlas = made.get();
            return made;
        });
        for (int i = 0; i < kSystems; ++i) {
            auto system = std::make_unique<ENG_Particle>();
            // Each system listens only during its own load, so one load reports to one system.
            manager.SetLoadListener(system.get());
            manager.LoadFile(file.string());
            manager.SetLoadListener(nullptr);
            system->SetPosition(float(50 * i), 300.0f);
            systems.push_back(std::move(system));
        }
        ENG_Particle::UpdateAll();
        // 120 frames of 16 ms run the effects for 1,920 ms before timing.
        for (int frame = 0; frame < 120; ++frame)
            Update();
        // Growth of the buffer here keeps it out of the timed loop, where it would count as an
        // allocation.
        Output(); // the quad buffer reaches its size
    }

    ~Scene()
    {
        // The systems go while the manager still exists. The factory holds a pointer to this Scene
        // and the installed clock is its member, so both are taken back before the Scene is gone.
        systems.clear();
        MP_Manager::Instance()->Destroy();
        MP_Manager::Instance()->SetAtlasFactory(nullptr);
        std::filesystem::remove(file);
        InstallClock(nullptr);
    }

    void Update()
    {
        // UpdateAll takes no time step, so the installed clock must move first.
        clock.Advance(kFrameMs);
        ENG_Particle::UpdateAll();
    }

    void Output()
    {
        for (auto& system : systems)
            system->Render();
    }

    int Particles()
    {
        MP_Manager& manager = *MP_Manager::Instance();
        std::lock_guard lock(manager.Mutex());
        int n = 0;
        for (auto& system : systems)
            for (particles::EmitterHandle handle : system->GetEmitters())
                n += manager.Runtime().ParticleCount(handle);
        return n;
    }
};

void BM_ParticleSystemsUpdate(benchmark::State& state)
{
    Scene scene;
    long allocations = 0;
    for (auto _ : state) {
        long before = test::HeapAllocations();
        scene.Update();
        allocations += test::HeapAllocations() - before;
    }
    state.counters["particles"] = double(scene.Particles());
    state.counters["allocations/frame"] = double(allocations) / double(state.iterations());
    // The total is tested, not the average: one allocation in 1,000 frames shows as 0.001 and
    // still fails.
    if (allocations != 0)
        state.SkipWithError("the frame update allocated memory");
}
BENCHMARK(BM_ParticleSystemsUpdate)->Unit(benchmark::kMicrosecond);

void BM_ParticleSystemsVertexOutput(benchmark::State& state)
{
    Scene scene;
    long allocations = 0;
    // The constructor's Output already added to the tally. With 10,000 quads before and 1,010,000
    // after 100 passes, the difference gives 10,000 per frame.
    long quadsBefore = scene.atlas ? scene.atlas->quads : 0;
    for (auto _ : state) {
        long before = test::HeapAllocations();
        scene.Output();
        allocations += test::HeapAllocations() - before;
    }
    long quads = scene.atlas ? scene.atlas->quads - quadsBefore : 0;
    benchmark::DoNotOptimize(scene.atlas ? scene.atlas->checksum : 0.0f);
    state.counters["quads/frame"] = double(quads) / double(state.iterations());
    state.counters["allocations/frame"] = double(allocations) / double(state.iterations());
    if (allocations != 0)
        state.SkipWithError("the vertex output allocated memory");
}
BENCHMARK(BM_ParticleSystemsVertexOutput)->Unit(benchmark::kMicrosecond);

} // namespace
