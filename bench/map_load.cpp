// Loads a map of 300 picture nodes that share the demo's scene pictures
// through the surface cache, and reports the time per node:
//   BM_MapLoadColdCache  every picture decoded and built again (the first
//                        load of a level);
//   BM_MapLoadWarmCache  the pictures already cached (another map holds
//                        them): XML, attributes and node set-up only;
//   BM_MapParseOnly      the XML document alone, for comparison.
#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "quest/SharedResources.h"
#include "bench/OffscreenWindow.h"
#include "engine/EngineLib.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"
#include "scene/LMap.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kNodes = 300;

const char* const kPictures[] = { "scene1/moon.png", "scene1/lantern.png", "scene1/key.png", "scene1/chest.png",
    "scene1/door.png", "scene2/book.png", "scene2/candle.tga", "loader/loading_stripe.png", "logo/logo_studio.png",
    "logo/logo_engine.png" };

// The map file: 300 nodes over ten pictures, every attribute written.
const std::string& MapFile()
{
    static std::string path = [] {
        fs::path folder = fs::temp_directory_path() / "tv_bench_map_load";
        fs::create_directories(folder);
        std::string file = (folder / "map300.xml").string();
        std::ofstream out(file);
        out << "<map game_mode=\"0\"><nodes>\n";
        for (int i = 0; i < kNodes; ++i) {
            const char* picture = kPictures[i % (sizeof kPictures / sizeof *kPictures)];
            out << "<node item_id=\"" << (i % 3 ? "Item" : "t_Item") << i << "\" file=\"resources/images/" << picture
                << "\" x=\"" << (i * 37) % 1024 << ".5\" y=\"" << (i * 53) % 768 << "\" z=\"" << i % 40
                << "\" layer=\"" << i % 18 << "\" tint_r=\"250\" show=\"1\" HotSpotX=\"0.5\" HotSpotY=\"0.5\" angle=\""
                << i % 360 << "\" trans=\"255\" scale=\"1.0\" mirror_x=\"0\"/>\n";
        }
        out << "</nodes></map>\n";
        return file;
    }();
    return path;
}

// A window, the engine's managers and the resource configuration on the
// demo's folder.
struct Setup {
    Setup()
    {
        ok = OpenOffscreenWindow(render, 1024, 768);
        images.Init();
        surfaces.Init(&images, &render);
        CEngineLib* engine = &engineMade.Make();
        engine->imageManager.reset(&images); // lent, released before it goes
        engine->surfaceManager.reset(&surfaces); // lent, released before it goes
        std::string demo = std::string(TV_SOURCE_DIR) + "/resources/";
        resources = std::make_unique<SharedResources>(demo, demo);
        resources->GetSurfaceCache().SetSurfaceManager(&surfaces);
        BaseResources::SetInstance(resources.get());
    }
    ~Setup()
    {
        resources->ClearSurfaceCache();
        BaseResources::SetInstance(nullptr);
        resources.reset();
        engineMade->imageManager.release();
        engineMade->surfaceManager.release();
        engineMade.Reset();
        ENG_Textures::Finish();
    }
    ENG_Render render;
    ENG_ImageManager images;
    ENG_SurfaceManager surfaces;
    Owned<CEngineLib> engineMade;
    std::unique_ptr<SharedResources> resources;
    bool ok = false;
};

void PerNode(benchmark::State& state)
{
    state.counters["per_node"] = benchmark::Counter(double(kNodes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MapLoadColdCache(benchmark::State& state)
{
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError("no offscreen window");
        return;
    }
    const std::string& file = MapFile();
    for (auto _ : state) {
        LMap map;
        map.Load(file);
        ENG_Textures::Finish();
        state.PauseTiming();
        map.Clear();
        setup.resources->ClearSurfaceCache();
        state.ResumeTiming();
    }
    PerNode(state);
}
BENCHMARK(BM_MapLoadColdCache)->Unit(benchmark::kMillisecond);

void BM_MapLoadWarmCache(benchmark::State& state)
{
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError("no offscreen window");
        return;
    }
    const std::string& file = MapFile();
    LMap holder;
    holder.Load(file);
    for (auto _ : state) {
        LMap map;
        map.Load(file);
        state.PauseTiming();
        map.Clear();
        state.ResumeTiming();
    }
    PerNode(state);
}
BENCHMARK(BM_MapLoadWarmCache)->Unit(benchmark::kMillisecond);

void BM_MapParseOnly(benchmark::State& state)
{
    const std::string& file = MapFile();
    std::string text;
    ReadWholeFile(file, text);
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.FirstChildElement());
    }
    PerNode(state);
}
BENCHMARK(BM_MapParseOnly)->Unit(benchmark::kMillisecond);

} // namespace
