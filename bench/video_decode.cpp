// Video decoding: a 640x480 clip (the video tests' fixture) decoded picture by picture and
// converted to 32-bit pixels with its alpha video, as a playing video does.

#include "engine/video/OggTheoraStream.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty string here, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Clip {
    OggTheoraStream colour;
    OggTheoraStream alpha;
    std::vector<uint32_t> pixels;

    bool Open()
    {
        const std::string base = std::string(TV_SOURCE_DIR) + "/tests/data/video/square";
        if (!colour.Open(std::make_unique<MemoryVideoSource>(ReadAll(base + ".ogv")))
            || !alpha.Open(std::make_unique<MemoryVideoSource>(ReadAll(base + "_bw.ogv"))))
            return false;
        // One 32-bit pixel for each point of the colour picture: 640 x 480 makes 307,200. Sized
        // once, so the timed loops allocate nothing here.
        pixels.resize(size_t(colour.Width()) * size_t(colour.Height()));
        return true;
    }

    // Leaves the stream's next picture decoded. Any result but a frame, such as the clip's end,
    // rewinds and tries once more, so the benchmark can run longer than the clip; a second failure
    // returns false instead of looping forever.
    bool Next(OggTheoraStream& stream)
    {
        if (stream.DecodeFrame() == OggTheoraStream::Result::Frame)
            return true;
        return stream.Rewind() && stream.DecodeFrame() == OggTheoraStream::Result::Frame;
    }
};

void BM_DecodeAndConvert(benchmark::State& state)
{
    const bool withAlpha = state.range(0) != 0;
    Clip clip;
    if (!clip.Open()) {
        state.SkipWithError("the clip does not open");
        return;
    }
    for (auto _ : state) {
        // Both streams advance one picture per iteration, which keeps colour and alpha in step.
        // Without alpha the second stream is never decoded.
        if (!clip.Next(clip.colour) || (withAlpha && !clip.Next(clip.alpha))) {
            state.SkipWithError("decoding failed");
            return;
        }
        ConvertVideoPicture(clip.colour.Picture(), withAlpha ? &clip.alpha.Picture() : nullptr, {},
            clip.pixels.data());
        benchmark::DoNotOptimize(clip.pixels.data());
    }
    // The rate divides the iterations by the measured time: 500 pictures in 2 s show as 250.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndConvert)->Arg(0)->Arg(1)->ArgName("alpha")->Unit(benchmark::kMillisecond);

// One picture is decoded before the timing starts and converted again each time, so decoding is
// left out of the result.
void BM_ConvertOnly(benchmark::State& state)
{
    Clip clip;
    if (!clip.Open() || !clip.Next(clip.colour)) {
        state.SkipWithError("the clip does not open");
        return;
    }
    for (auto _ : state) {
        ConvertVideoPicture(clip.colour.Picture(), nullptr, {}, clip.pixels.data());
        benchmark::DoNotOptimize(clip.pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertOnly)->Unit(benchmark::kMillisecond);

} // namespace
