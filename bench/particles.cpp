// Particle runtime per frame: 20 emitters of 500 live particles each, updated
// by one 60 Hz step and turned into quad vertices.

#include "bench/BusyEffect.h"
#include "platform/particles/ParticleRuntime.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times the particle runtime directly, with no manager, clock or atlas object: the update alone,
// the vertex output alone, and both as one frame. One emitter is loaded and duplicated until there
// are twenty, then stepped untimed before measuring starts. Output writes into an array sized
// beforehand, so the timed passes never grow it.
constexpr int kEmitters = 20;
constexpr double kFrame = 1000.0 / 60.0;

struct Scene {
    particles::ParticleRuntime rt{1};
    std::vector<particles::EmitterHandle> emitters;
    std::vector<particles::QuadVertex> vertices;

    Scene()
    {
        particles::FileHandle file = rt.OpenFile(kBusyEffect.data(), kBusyEffect.size());
        particles::EmitterHandle first = rt.LoadEmitter(file, "e");
        // The copies are made from the first emitter, so the file can be closed before
        // duplicating.
        rt.CloseFile(file);
        emitters.push_back(first);
        for (int i = 1; i < kEmitters; ++i)
            emitters.push_back(rt.Duplicate(first));
        for (int i = 0; i < kEmitters; ++i)
            rt.SetPosition(emitters[size_t(i)], float(50 * i), 300.0f);
        rt.PlanAtlases(1024, 1024, emitters, 1, 0.1f);
        particles::AtlasChange change;
        // Drains the planned atlas changes; there is no texture to apply them to.
        while (rt.NextAtlasChange(change)) {
        }
        for (int frame = 0; frame < 120; ++frame)
            Update();
        // 20 * 600 * 4 = 48,000 vertices, room for 600 quads per emitter against about 500 live.
        vertices.resize(size_t(kEmitters) * 600 * 4);
    }

    void Update()
    {
        for (particles::EmitterHandle e : emitters)
            rt.Update(e, kFrame);
    }

    size_t Output()
    {
        size_t n = 0;
        for (particles::EmitterHandle e : emitters) {
            particles::ParticleList list;
            particles::ParticleQuad quad;
            // The room check comes before NextQuad, so no quad is taken that cannot be stored. The
            // last start that passes is 47,996.
            for (bool more = rt.FirstList(e, list); more; more = rt.NextList(list))
                while (n + 4 <= vertices.size() && rt.NextQuad(list, quad)) {
                    particles::ToQuadVertices(quad, &vertices[n]);
                    n += 4;
                }
        }
        return n / 4;
    }
};

void BM_ParticleUpdate(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.Update();
    // Takes the copies to hold as many as the first emitter: 500 there gives 10,000.
    state.counters["particles"] = double(kEmitters * scene.rt.ParticleCount(scene.emitters[0]));
}
BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMicrosecond);

void BM_ParticleVertexOutput(benchmark::State& state)
{
    Scene scene;
    size_t quads = 0;
    for (auto _ : state) {
        // Nothing is updated between passes, so the last count serves for all of them.
        quads = scene.Output();
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    state.counters["quads"] = double(quads);
}
BENCHMARK(BM_ParticleVertexOutput)->Unit(benchmark::kMicrosecond);

void BM_ParticleFrame(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        scene.Update();
        benchmark::DoNotOptimize(scene.Output());
    }
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

} // namespace
