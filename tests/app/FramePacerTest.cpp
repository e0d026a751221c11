#include "app/Clock.h"
#include "app/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The program's clock under the test's hand; sleeping moves it by what was
// slept, as the real clock would move.
struct PacerFixture : ::testing::Test {
    PacerFixture()
    {
        clock.ticks = 5000;
        InstallClock(&clock);
        pacer.sleep = [this](uint32_t ms) {
            slept.push_back(ms);
            clock.Advance(ms);
        };
    }
    ~PacerFixture() override { InstallClock(nullptr); }

    // Runs frames that each take workMs; answers the clock time they took.
    uint32_t RunFrames(int frames, uint32_t workMs)
    {
        uint32_t start = clock.ticks;
        for (int i = 0; i < frames; ++i) {
            clock.Advance(workMs);
            pacer.Wait();
        }
        return clock.ticks - start;
    }

    ManualClock clock;
    FramePacer pacer;
    std::vector<uint32_t> slept;
};

TEST_F(PacerFixture, QuickFramesAreHeldToTheRate)
{
    // Rate: (rate set, work per frame) -> a second of frames takes a second.
    struct Case {
        int rate;
        uint32_t workMs;
    } cases[] = { { 0, 0 }, { 60, 1 }, { 75, 3 }, { 144, 0 }, { -5, 2 } };
    for (const Case& c : cases) {
        pacer.SetRate(c.rate);
        int rate = c.rate > 0 ? c.rate : FramePacer::kDefaultRate;
        pacer.Wait(); // the first frame sets the start
        uint32_t took = RunFrames(rate, c.workMs);
        EXPECT_NEAR(double(took), 1000.0, 1000.0 / rate + 1) << "rate " << c.rate << " work " << c.workMs;
    }
}

TEST_F(PacerFixture, SlowFramesAreNotHeldAndNotMadeUpFor)
{
    pacer.Wait();
    EXPECT_EQ(RunFrames(10, 40), 400u);
    EXPECT_TRUE(slept.empty());
    // After the slow stretch, quick frames come at the rate again, not in a
    // burst that catches up.
    slept.clear();
    uint32_t took = RunFrames(6, 0);
    EXPECT_NEAR(double(took), 100.0, 17.0);
    EXPECT_EQ(slept.size(), 6u);
}

TEST_F(PacerFixture, AClockThatStandsStillNeverMakesAWaitLongerThanAFrame)
{
    pacer.sleep = [this](uint32_t ms) { slept.push_back(ms); };
    pacer.Wait();
    for (int i = 0; i < 200; ++i) {
        clock.Advance(2);
        pacer.Wait();
    }
    ASSERT_EQ(slept.size(), 200u);
    for (uint32_t ms : slept)
        EXPECT_LE(ms, 17u);
}

} // namespace
