// Mixes 16 streams (half Vorbis, half WAV) for ten seconds of sound without
// a device and reports the processor time as a fraction of the sound's real
// time ("cpu_per_realtime": 0.02 means 2% of one core).
#include "platform/audio/Audio.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 10;
constexpr int kStreams = 16;

// Writes the tone one second at a time through a reused buffer. Returns the path, or an empty
// string when the file cannot be created.
std::string WriteTone(const std::filesystem::path& path, int format, double hz)
{
    SF_INFO info {};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf)
        return {};
    std::vector<float> frames(size_t(kRate) * 2);
    for (int second = 0; second < kSeconds; ++second) {
        for (int i = 0; i < kRate; ++i) {
            // Sixteen tones of amplitude 0.05 sum to at most 0.8, inside the float range of -1 to
            // 1. The phase comes from the frame's index in the whole file, so the wave runs on
            // unbroken from one second to the next.
            float v = 0.05f * float(std::sin(2.0 * M_PI * hz * double(second * kRate + i) / kRate));
            frames[size_t(i) * 2] = v;
            frames[size_t(i) * 2 + 1] = -v;
        }
        sf_writef_float(sf, frames.data(), kRate);
    }
    sf_close(sf);
    return path.string();
}

// The process id in the folder name keeps simultaneous runs apart; the destructor removes the
// folder with its files.
struct Files {
    std::filesystem::path dir;
    std::vector<std::string> paths;
    Files()
    {
        dir = std::filesystem::temp_directory_path() / ("tv-bench-audio-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        for (int i = 0; i < kStreams; ++i) {
            bool vorbis = i % 2 == 0;
            paths.push_back(WriteTone(dir / ("s" + std::to_string(i) + (vorbis ? ".ogg" : ".wav")),
                                      vorbis ? SF_FORMAT_OGG | SF_FORMAT_VORBIS : SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                      220.0 + 30.0 * i));
        }
    }
    ~Files() { std::filesystem::remove_all(dir); }
};

void BM_Mix16StreamsTenSeconds(benchmark::State& state)
{
    // Static because the benchmark library may call this function several times while it settles
    // the iteration count; the tones are encoded once.
    static Files files;
    audio::StartOffline(kRate, 0);
    std::vector<float> out(size_t(kRate) * 2);
    double cpuSeconds = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        // std::clock counts the processor time of the whole process, so work on other threads is
        // included. Opening and closing the streams falls inside the measured span as well.
        std::clock_t start = std::clock();
        std::vector<audio::Handle> handles;
        for (const std::string& path : files.paths) {
            audio::Handle h = audio::OpenStreamFile(path.c_str());
            audio::Play(h, true);
            handles.push_back(h);
        }
        for (int second = 0; second < kSeconds; ++second)
            audio::MixOffline(out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
        for (audio::Handle h : handles)
            audio::CloseStream(h);
        cpuSeconds += double(std::clock() - start) / CLOCKS_PER_SEC;
        ++runs;
    }
    audio::Shutdown();
    // A run that costs 0.2 s of processor time for 10 s of sound gives 0.02.
    state.counters["cpu_per_realtime"] = runs ? cpuSeconds / double(runs) / kSeconds : 0.0;
}
BENCHMARK(BM_Mix16StreamsTenSeconds)->Unit(benchmark::kMillisecond);

} // namespace
