#include "engine/render/BackBufferProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace {

using ProbeAnswer = BackBufferProbe::Answer;

// A window's buffers over a run of frames: what the back buffer holds after
// each swap, given the corners of the frames shown so far (newest last).
using BufferSwap = std::function<uint32_t(const std::deque<uint32_t>& shown)>;

// Shows frames until the probe answers (or gives up); each frame's corner
// is its shade, or the picture's pixel where a picture covers it.
ProbeAnswer ShowFramesUntilAnswered(const BufferSwap& swap, std::function<uint32_t(int shade)> corner, int& frames)
{
    BackBufferProbe probe;
    std::deque<uint32_t> shown;
    for (frames = 1; frames <= BackBufferProbe::kGiveUp + 5; ++frames) {
        const uint32_t drawn = corner(probe.NextShade());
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
    const auto older = [](size_t back, uint32_t first = 0x123456u) {
        return [back, first](const std::deque<uint32_t>& shown) {
            return shown.size() > back ? shown[shown.size() - 1 - back] : first;
        };
    };
    const auto shade = [](int level) { return uint32_t(level); };
    const auto black = [](int) { return 0u; };
    const auto picture = [](int) { return 0x80A0C0u; };
    struct Case {
        std::string name;
        BufferSwap swap;
        std::function<uint32_t(int)> corner;
        ProbeAnswer answer;
        int mostFrames;
    } cases[] = {
        { "copied out", older(0), shade, ProbeAnswer::Kept, 5 },
        { "two buffers exchanged", older(1), shade, ProbeAnswer::NotKept, 1 },
        { "three buffers in turn", older(2), shade, ProbeAnswer::NotKept, 1 },
        { "cleared by the swap", [](const std::deque<uint32_t>&) { return 0u; }, shade, ProbeAnswer::NotKept, 1 },
        // Frames alike at the corner tell nothing, whatever the buffers do.
        { "copied out, black corner", older(0), black, ProbeAnswer::NotKept, BackBufferProbe::kGiveUp },
        { "copied out, picture over the corner", older(0), picture, ProbeAnswer::NotKept, BackBufferProbe::kGiveUp },
        // Two buffers, each holding the same picture over the corner from
        // the start: never taken as kept.
        { "two buffers, picture over the corner", older(1, 0x80A0C0u), picture, ProbeAnswer::NotKept,
            BackBufferProbe::kGiveUp },
    };
    for (const Case& c : cases) {
        int frames = 0;
        EXPECT_EQ(ShowFramesUntilAnswered(c.swap, c.corner, frames), c.answer) << c.name;
        EXPECT_LE(frames, c.mostFrames) << c.name;
    }
}

} // namespace
