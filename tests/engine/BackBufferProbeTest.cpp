#include "engine/render/BackBufferProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace {

using ProbeAnswer = BackBufferProbe::Answer;

// A window's buffers over a run of frames: what the back buffer holds after
// each swap, given the patches of the frames shown so far (newest last).
using BufferSwap = std::function<uint64_t(const std::deque<uint64_t>& shown)>;

// Shows frames until the probe answers (or gives up); patch gives each
// frame's patch by its number.
ProbeAnswer ShowFramesUntilAnswered(const BufferSwap& swap, std::function<uint64_t(int frame)> patch, int& frames)
{
    BackBufferProbe probe;
    std::deque<uint64_t> shown;
    for (frames = 1; frames <= BackBufferProbe::kGiveUp + 5; ++frames) {
        const uint64_t drawn = patch(frames);
        shown.push_back(drawn);
        if (const ProbeAnswer answer = probe.Saw(drawn, swap(shown)); answer != ProbeAnswer::Unknown)
            return answer;
    }
    return probe.Result();
}

TEST(BackBufferProbeTest, TellsBuffersThatKeepTheFrameFromThoseThatDoNot)
{
    // The frame `back` swaps before the newest; before there was one, what
    // the buffer held at first.
    const auto older = [](size_t back, uint64_t first = 0x123457u) {
        return [back, first](const std::deque<uint64_t>& shown) {
            return shown.size() > back ? shown[shown.size() - 1 - back] : first;
        };
    };
    // A logo fading in changes every frame; a still picture never does.
    const auto fading = [](int frame) { return uint64_t(frame) * 2 + 1; };
    const auto black = [](int) { return uint64_t(0); };
    const auto picture = [](int) { return uint64_t(0x80A0C1u); };
    struct Case {
        std::string name;
        BufferSwap swap;
        std::function<uint64_t(int)> patch;
        ProbeAnswer answer;
        int mostFrames;
    } cases[] = {
        { "copied out", older(0), fading, ProbeAnswer::Kept, 5 },
        { "two buffers exchanged", older(1), fading, ProbeAnswer::NotKept, 1 },
        { "three buffers in turn", older(2), fading, ProbeAnswer::NotKept, 1 },
        { "cleared by the swap", [](const std::deque<uint64_t>&) { return uint64_t(0); }, fading, ProbeAnswer::NotKept, 1 },
        // Frames alike in the patch tell nothing, whatever the buffers do.
        { "copied out, black", older(0), black, ProbeAnswer::NotKept, BackBufferProbe::kGiveUp },
        { "copied out, a still picture", older(0), picture, ProbeAnswer::NotKept, BackBufferProbe::kGiveUp },
        // Two buffers, each holding the same still picture from the start:
        // never taken as kept.
        { "two buffers, a still picture", older(1, 0x80A0C1u), picture, ProbeAnswer::NotKept,
            BackBufferProbe::kGiveUp },
    };
    for (const Case& c : cases) {
        int frames = 0;
        EXPECT_EQ(ShowFramesUntilAnswered(c.swap, c.patch, frames), c.answer) << c.name;
        EXPECT_LE(frames, c.mostFrames) << c.name;
    }
}

} // namespace
