// Loads a full 1024x768 background and 50 small sprites through the shared
// surface cache (decode, conversion, texture blocks, upload) and, for
// comparison, decodes the same files with the image decoder alone. The
// demo's own images are used when it has them (resources/images), otherwise
// a generated set of the same sizes.
//
// BM_FirstLoad times what the others leave out: the first load of a
// process, of the pictures of the game's first level (the first level of
// the demo's level list: the pictures its map and the maps of its zoom zones
// name, read from them), where the decoder, the driver and the allocator
// meet everything for the first time. Each timed pass starts this program
// anew for each load ("--first-load=decode", "--first-load=cache", and both
// again with "-resident") and times its one load there; decode and cache
// side by side give the ratio. Every child is made ready alike before its
// clock starts: the offscreen window (a frame cleared in it), the engine's
// managers and the file list made; with "-resident" also the heap memory of
// the pictures' textures made resident, as the game does for its first level
// while its logos show, on both sides of that ratio. Each child also counts the page
// faults of its load (the first touches of new memory), a figure the
// machine's load does not change.
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "bench/OffscreenWindow.h"
#include "scene/MapPictures.h"
#include "scene/SurfaceCache.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kSprites = 50;
// Untimed passes before the timed ones (see BM_CacheLoad).
constexpr int kWarmUp = 2;

// A picture with smooth shading and some noise, so that it compresses like
// painted art rather than like a flat colour.
void WritePicture(const std::string& path, int width, int height, bool alpha)
{
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, alpha ? 32 : 24);
    unsigned seed = unsigned(width * 131 + height);
    int bytes = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            int noise = int(seed >> 27);
            BYTE* p = row + x * bytes;
            p[FI_RGBA_RED] = BYTE((x * 255 / width + noise) & 0xff);
            p[FI_RGBA_GREEN] = BYTE((y * 255 / height + noise) & 0xff);
            p[FI_RGBA_BLUE] = BYTE(((x + y) & 0xff) ^ noise);
            if (alpha) {
                int dx = x - width / 2, dy = y - height / 2;
                p[FI_RGBA_ALPHA] = dx * dx + dy * dy < width * width / 4 ? 255 : 0;
            }
        }
    }
    FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
    FreeImage_Unload(bitmap);
}

// The files to load: the demo's largest images, or a generated set.
const std::vector<std::string>& Files()
{
    static std::vector<std::string> files = [] {
        std::vector<std::pair<uintmax_t, std::string>> found;
        fs::path demo = fs::path(TV_SOURCE_DIR) / "resources" / "images";
        std::error_code ec;
        if (fs::is_directory(demo, ec))
            for (const auto& entry : fs::recursive_directory_iterator(demo, ec))
                if (entry.is_regular_file() && entry.path().extension() == ".png")
                    found.emplace_back(entry.file_size(), entry.path().string());
        std::vector<std::string> list;
        if (found.size() >= kSprites + 1) {
            std::sort(found.rbegin(), found.rend());
            for (size_t i = 0; i < kSprites + 1; ++i)
                list.push_back(found[i].second);
            return list;
        }
        fs::path folder = fs::temp_directory_path() / "tv_bench_surface_cache";
        fs::create_directories(folder);
        list.push_back((folder / "background.png").string());
        if (!fs::exists(list.back()))
            WritePicture(list.back(), 1024, 768, false);
        for (int i = 0; i < kSprites; ++i) {
            list.push_back((folder / ("sprite" + std::to_string(i) + ".png")).string());
            if (!fs::exists(list.back()))
                WritePicture(list.back(), 48 + i % 5 * 8, 48 + i % 3 * 16, true);
        }
        return list;
    }();
    return files;
}

// The pictures of the demo's first level, as the game loads them when it
// enters it: those the first level of the level list has its map name, and
// the maps of its zoom zones (MapPictureFiles, the list the game makes the
// level's memory resident for). Animation frames are not among them: the
// animations load their frames themselves, not through the surface cache.
// Without the demo, the generated set.
const std::vector<std::string>& FirstLevelFiles()
{
    static std::vector<std::string> files = [] {
        const fs::path resources = fs::path(TV_SOURCE_DIR) / "resources";
        tinyxml2::XMLDocument levels;
        std::string map;
        if (levels.LoadFile((resources / "quitem" / "LevelList.xml").c_str()) == tinyxml2::XML_SUCCESS)
            if (const tinyxml2::XMLElement* list = levels.FirstChildElement("LevelList"))
                for (const tinyxml2::XMLElement* level = list->FirstChildElement("Level"); level && map.empty();
                     level = level->NextSiblingElement("Level"))
                    if (const char* id = level->Attribute("id"); id && *id)
                        map = level->Attribute("nodeMapFile") ? level->Attribute("nodeMapFile") : "";
        std::vector<std::string> list;
        if (!map.empty()) {
            const std::string folder = GetResourcesFolder();
            SetResourcesFolder(resources.string());
            list = MapPictureFiles(ResolveResourcePath(map));
            SetResourcesFolder(folder);
        }
        return list.empty() ? Files() : list;
    }();
    return files;
}

void DecodeAll(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        FIBITMAP* bitmap = FreeImage_Load(FreeImage_GetFileType(file.c_str(), 0), file.c_str(), 0);
        benchmark::DoNotOptimize(bitmap);
        FreeImage_Unload(bitmap);
    }
}

// The files are decoded once before timing, so that they come from the
// page cache in every timed pass.
void BM_BareDecode(benchmark::State& state)
{
    const auto& files = Files();
    DecodeAll(files);
    for (auto _ : state)
        DecodeAll(files);
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond);

// The level loaded again and again, its surfaces freed between loads (as a
// level change frees the last level's pictures): with state.range(0) = 0 the
// pool of freed textures is emptied too, so every texture is new to the
// driver (the first load of a game); with 1 the freed textures are there to
// be used again.
// The first two loads in a process are left out of the timing. On the
// loaded machine one of them measured up to 2.5 times the CPU of a later
// load (on a quiet one they cost about the same), and timed alone (a
// single timed pass was all the benchmark ran at over 0.5 s a load) it was
// the whole measurement. Their wall times are the counters pass1_ms and
// pass2_ms.
void BM_CacheLoad(benchmark::State& state)
{
    const bool keepPool = state.range(0) != 0;
    ENG_Render render;
    if (!OpenOffscreenWindow(render, 1024, 768)) {
        state.SkipWithError("no offscreen window");
        return;
    }
    ENG_ImageManager images;
    images.Init();
    ENG_SurfaceManager surfaces;
    surfaces.Init(&images, &render);
    SetResourcesFolder("/");
    const auto& files = Files();
    SurfaceCache cache;
    cache.SetSurfaceManager(&surfaces);
    size_t loaded = 0;
    auto load = [&] {
        loaded = 0;
        for (const std::string& file : files)
            loaded += cache.LoadSurface(file, 202, 103, true, false) != nullptr;
        ENG_Textures::Finish();
    };
    auto clear = [&] {
        cache.ClearSurfaceCache();
        state.counters["pooled_mb"] = double(ENG_Textures::GetPoolStats().bytes) / double(1 << 20);
        if (!keepPool)
            ENG_Textures::ReleasePool();
    };
    for (int i = 0; i < kWarmUp; ++i) {
        const auto start = std::chrono::steady_clock::now();
        load();
        // The untimed loads' wall times, shown apart.
        state.counters["pass" + std::to_string(i + 1) + "_ms"]
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        clear();
    }
    for (auto _ : state) {
        load();
        state.PauseTiming();
        clear();
        state.ResumeTiming();
    }
    state.counters["files"] = double(loaded);
    SetResourcesFolder("resources/");
}
// Registered by main() (below), with BM_FirstLoad.

long PageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The child's side of BM_FirstLoad: one load of the first level's pictures,
// "decode" (the image decoder alone) or "cache" (through the surface cache
// into textures), with "-resident" after the heap memory of the pictures'
// textures has been made resident; its wall time in ms and its page faults
// on stdout. False when it could not be made. Both kinds get the same
// process before the clock starts.
bool RunFirstLoad(std::string what)
{
    const std::string residentSuffix = "-resident";
    const bool resident = what.size() > residentSuffix.size()
        && what.compare(what.size() - residentSuffix.size(), residentSuffix.size(), residentSuffix) == 0;
    if (resident)
        what.resize(what.size() - residentSuffix.size());
    if (what != "decode" && what != "cache")
        return false;
    const auto& files = FirstLevelFiles();
    ENG_Render render;
    if (!OpenOffscreenWindow(render, 1024, 768))
        return false;
    ENG_ImageManager images;
    images.Init();
    ENG_SurfaceManager surfaces;
    surfaces.Init(&images, &render);
    SetResourcesFolder("/");
    SurfaceCache cache;
    cache.SetSurfaceManager(&surfaces);
    // The window's buffer is first touched by the first frame the window
    // shows, not by a level's load: it is made before the clock.
    render.BeginFrame();
    render.ClearScreen();
    ENG_Textures::Finish();
    if (resident)
        Platform::MakeHeapResident(PictureLoadBytes(files, images))->Wait();
    const long faults = PageFaults();
    const auto start = std::chrono::steady_clock::now();
    size_t loaded = 0;
    if (what == "decode") {
        DecodeAll(files);
        loaded = files.size();
    } else {
        for (const std::string& file : files)
            loaded += cache.LoadSurface(file, 202, 103, true, false) != nullptr;
        ENG_Textures::Finish();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.4f %ld\n", ms, PageFaults() - faults);
    cache.ClearSurfaceCache();
    SetResourcesFolder("resources/");
    return loaded == files.size();
}

struct FirstLoad {
    double ms = -1; // negative when it failed
    double faults = 0;
};

// Starts this program on one first load and reads its time and faults.
FirstLoad TimeFirstLoadInNewProcess(const char* what)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string argument = std::string("--first-load=") + what;
    char* argv[] = { self.data(), argument.data(), nullptr };
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string out;
    std::array<char, 256> buffer {};
    for (ssize_t got; spawned == 0 && (got = read(pipeEnds[0], buffer.data(), buffer.size())) > 0;)
        out.append(buffer.data(), size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    FirstLoad load;
    if (std::sscanf(out.c_str(), "%lf %lf", &load.ms, &load.faults) != 2)
        return {};
    return load;
}

// Each pass starts four processes, one after the other: the bare decode of
// the first level's pictures and their load through the surface cache, then
// both again with the heap made resident first. The pass's time is the
// plain load's. The counters: the medians of the four times, of each load's
// ratio to the decode of the same pass made as warm (with the lowest and
// highest beside them) and of the page faults of each.
void BM_FirstLoad(benchmark::State& state)
{
    // The files come from the page cache in every pass.
    DecodeAll(FirstLevelFiles());
    const char* kinds[] = { "decode", "cache", "decode-resident", "cache-resident" };
    std::array<std::vector<double>, 4> times, faults;
    std::vector<double> ratios, residentRatios;
    for (auto _ : state) {
        std::array<FirstLoad, 4> runs;
        for (size_t k = 0; k < runs.size(); ++k) {
            runs[k] = TimeFirstLoadInNewProcess(kinds[k]);
            if (runs[k].ms <= 0) {
                state.SkipWithError("a child process failed");
                return;
            }
            times[k].push_back(runs[k].ms);
            faults[k].push_back(runs[k].faults);
        }
        ratios.push_back(runs[1].ms / runs[0].ms);
        residentRatios.push_back(runs[3].ms / runs[2].ms);
        state.SetIterationTime(runs[1].ms / 1000.0);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    auto lowest = [](const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); };
    auto highest = [](const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); };
    const char* names[] = { "decode", "load", "resident_decode", "resident" };
    for (size_t k = 0; k < times.size(); ++k) {
        state.counters[std::string(names[k]) + "_ms"] = median(times[k]);
        state.counters[std::string(names[k]) + "_faults"] = median(faults[k]);
    }
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = lowest(ratios);
    state.counters["ratio_max"] = highest(ratios);
    state.counters["resident_ratio"] = median(residentRatios);
    state.counters["resident_ratio_min"] = lowest(residentRatios);
    state.counters["resident_ratio_max"] = highest(residentRatios);
    state.counters["files"] = double(FirstLevelFiles().size());
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--first-load=", 13) == 0) {
            // As the game starts: one heap for every thread.
            Platform::ShareOneHeap();
            return RunFirstLoad(argv[i] + 13) ? 0 : 1;
        }
    // --once: each case runs a single pass (the test run's check that the
    // bench still works, not a measurement).
    bool once = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--once") == 0) {
            once = true;
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    auto* cacheLoad = benchmark::RegisterBenchmark("BM_CacheLoad", BM_CacheLoad)
                          ->ArgName("reuse")
                          ->Arg(0)
                          ->Arg(1)
                          ->Unit(benchmark::kMillisecond);
    if (once)
        cacheLoad->Iterations(1);
    else
        cacheLoad->MinTime(3);
    benchmark::RegisterBenchmark("BM_FirstLoad", BM_FirstLoad)
        ->Iterations(once ? 1 : 9)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
