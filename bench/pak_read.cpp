// Reading a 64 MiB file from a resource pack (unscrambled on the way out)
// against reading the same file loose from disk.
#include "app/PakFile.h"
#include "app/PakInterface.h"
#include "app/PakWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = 64u << 20;

// Holds the same bytes twice, packed and loose, and publishes its own reader as the PakInterface
// instance, so it must outlive every read.
struct Fixture {
    fs::path folder;
    PakInterface reader;
    std::string packedName;
    std::string looseName;

    Fixture()
    {
        folder = fs::temp_directory_path() / ("tv_pak_bench_" + std::to_string(getpid()));
        fs::create_directories(folder / "data");
        std::string data(kFileSize, '\0');
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = char((i * 2654435761u) >> 13);
        // The loose copy has to be written first, since data is moved into the pack writer below.
        looseName = (folder / "loose.bin").string();
        std::FILE* out = std::fopen(looseName.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), out);
        std::fclose(out);

        PakWriter writer(PakInterface::kResourcesPassword);
        writer.AddData("resources\\small.txt", "x"); // so the big file starts at an odd offset
        writer.AddData("resources\\big.bin", std::move(data));
        std::string error;
        std::string pack = (folder / "data" / "resources.pak").string();
        if (!writer.Write(pack, error))
            std::fprintf(stderr, "%s\n", error.c_str());
        reader.SetPassword(PakInterface::kResourcesPassword);
        reader.AddPakFile(pack);
        PakInterface::SetInstance(&reader);
        // No big.bin lies in this folder on disk, only the pack, so the name can be served from
        // the pack alone.
        packedName = (folder / "data" / "big.bin").string();
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& Files()
{
    // Built on first use and shared by both benchmarks. Files() is evaluated before Read enters
    // its loop, so the set-up is not timed.
    static Fixture fixture;
    return fixture;
}

void Read(benchmark::State& state, const std::string& name)
{
    // Allocated and filled once before the loop, which keeps the allocation out of the
    // measurement.
    std::string buffer(kFileSize, '\0');
    for (auto _ : state) {
        PakFile* file = PakOpen(name, "rb");
        // A failed open counts as 0 bytes, so it is reported as an error below instead of as a
        // very fast read.
        size_t got = file ? PakRead(buffer.data(), 1, buffer.size(), file) : 0;
        PakClose(file);
        if (got != kFileSize)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    // Gives a rate in bytes per second: 10 iterations count as 640 MiB.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void BM_ReadFromPack(benchmark::State& state) { Read(state, Files().packedName); }
// The loose file goes through PakOpen and PakRead too, so both results include the same calls.
void BM_ReadLoose(benchmark::State& state) { Read(state, Files().looseName); }

} // namespace

BENCHMARK(BM_ReadFromPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLoose)->Unit(benchmark::kMillisecond);
