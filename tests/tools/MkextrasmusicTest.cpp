/*
 * Runs the mkextrasmusic tool in a temporary folder, then decodes each Ogg file it wrote with
 * libsndfile. A track is judged by its length, its loudest sample and the loudness of its tail.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sys/wait.h>
#include <vector>

namespace {

int RunMkextrasmusic(const std::string& arguments)
{
    std::string command = std::string(TV_BINARY_DIR) + "/tools/mkextrasmusic " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code: on Linux an exit code of 1 arrives as
    // 256. A shell that did not exit normally gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Three short, audible tracks that end in silence (one runs into the next
// in the extras window without a click).
TEST(Mkextrasmusic, ThreeShortTracksThatEndInSilence)
{
    test::TempDir dir;
    ASSERT_EQ(RunMkextrasmusic(dir.str()), 0);
    for (int n = 1; n <= 3; ++n) {
        const std::string path = dir.str() + "/extras/music/Tindervale_Track_" + std::to_string(n) + ".ogg";
        SCOPED_TRACE(path);
        SF_INFO info {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        // Samples are interleaved, so the buffer holds frames times channels values.
        std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
        EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
        sf_close(file);
        const double seconds = double(info.frames) / info.samplerate;
        EXPECT_GE(seconds, 2.0);
        EXPECT_LE(seconds, 8.0);
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.1f) << "audible";
        EXPECT_LT(peak, 1.0f) << "not clipped";
        // A fiftieth of a second, counted in whole frames: 44100 Hz stereo gives 882 frames, or
        // 1764 samples.
        const size_t tail = size_t(info.samplerate / 50) * size_t(info.channels);
        float tailPeak = 0.0f;
        for (size_t i = samples.size() - tail; i < samples.size(); ++i)
            tailPeak = std::max(tailPeak, std::fabs(samples[i]));
        EXPECT_LT(tailPeak, 0.02f) << "the last 20 ms are silent";
    }
    // Without an output folder the tool must report failure.
    EXPECT_NE(RunMkextrasmusic(""), 0);
}

} // namespace
