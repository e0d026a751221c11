// Loads a full 1024x768 background and 50 small sprites through the shared
// surface cache (decode, conversion, texture blocks, upload) and, for
// comparison, decodes the same files with the image decoder alone. The
// demo's own images are used when it has them (resources/images), otherwise
// a generated set of the same sizes.
#include "app/ResourcePaths.h"
#include "bench/OffscreenWindow.h"
#include "app/SurfaceCache.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
BENCHMARK(BM_CacheLoad)->ArgName("reuse")->Arg(0)->Arg(1)->MinTime(3)->Unit(benchmark::kMillisecond);

} // namespace
