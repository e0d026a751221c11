// The frame-rate limiter on a fake clock: what it sleeps, when a low frame
// rate pauses the game and when the game resumes, and how the named timers
// advance.
#include "scene/FPSRate.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "engine/Particle.h"
#include "game/GameObjects.h"
#include "tests/support/TestSupport.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class FPSRateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        TimerManager::Instance()->ResumeAll();
        TimerManager::Instance()->AddTimer("game", true);
        limiter = std::make_unique<FPSRate_>();
        limiter->lowRate = 10;
        limiter->lowRateMargin = 4;
        limiter->stableFramesNeeded = 5;
        limiter->capOn = true;
        limiter->targetFrameTime = 10.0f;
        limiter->appActive = true;
        // The fake sleep lets the fake clock move.
        limiter->sleep = [this](uint32_t ms) {
            slept.push_back(ms);
            clock.clock.Advance(ms);
        };
        limiter->frameTimer.Start();
    }
    void TearDown() override
    {
        limiter.reset();
        SetGlobalPauseFlag(false);
        test::RenewTimers();
        test::RenewLog();
    }

    // One frame whose own work took ms milliseconds.
    void Frame(uint32_t ms, bool started = true)
    {
        clock.clock.Advance(ms);
        limiter->Step(started);
    }
    int64_t GameTime() { return TimerManager::Instance()->GetTime("game"); }
    bool TimersPaused() { return TimerManager::Instance()->IsPausedAll(); }

    test::TempDir dir;
    test::ScopedClock clock;
    std::unique_ptr<FPSRate_> limiter;
    std::vector<uint32_t> slept;
};

TEST_F(FPSRateTest, SleepsTheRestOfTheTargetFrameTimeAndAdvancesTheTimersByTheFrame)
{
    struct Case {
        uint32_t work;
        float target;
        bool cap;
        std::vector<uint32_t> sleeps;
        int64_t advanced;
    };
    const Case cases[] = {
        { 3, 10.0f, true, { 7 }, 10 },
        { 10, 10.0f, true, {}, 10 },
        { 25, 10.0f, true, {}, 25 },
        { 5, 1000.0f / 60.0f, true, { 11 }, 16 }, // the rest is truncated
        { 3, 10.0f, false, {}, 3 },
        { 0, 10.0f, false, {}, 0 }, // a 0 ms frame: 1000 fps, no advance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "work " << c.work << " target " << c.target << " cap " << c.cap);
        limiter->targetFrameTime = c.target;
        limiter->capOn = c.cap;
        slept.clear();
        int64_t before = GameTime();
        Frame(c.work);
        EXPECT_EQ(slept, c.sleeps);
        EXPECT_EQ(GameTime() - before, c.advanced);
        EXPECT_FALSE(limiter->lowRatePaused);
    }
    EXPECT_EQ(limiter->lastFps, 1000u);
}

TEST_F(FPSRateTest, AStepWithTheStopwatchStoppedSleepsTheWholeTargetThenStartsIt)
{
    limiter->frameTimer.Stop();
    limiter->Step(true);
    EXPECT_EQ(slept, std::vector<uint32_t>({ 10 }));
    EXPECT_EQ(limiter->lastFrameTime, 0u); // measured while not running
    EXPECT_EQ(GameTime(), 0);
    EXPECT_TRUE(limiter->frameTimer.started);
}

TEST_F(FPSRateTest, BeforeTheGameStartsOnlySleepsAndMeasures)
{
    Frame(200, false);
    EXPECT_FALSE(limiter->lowRatePaused);
    EXPECT_FALSE(TimersPaused());
    EXPECT_EQ(GameTime(), 0);
    EXPECT_EQ(limiter->lastFrameTime, 200u);
}

TEST_F(FPSRateTest, ALowRateFramePausesAndSixStableFramesResume)
{
    limiter->log = true;
    Frame(142); // 7 fps: neither low nor stable
    EXPECT_FALSE(limiter->lowRatePaused);
    Frame(143); // 6 fps
    EXPECT_TRUE(limiter->lowRatePaused);
    EXPECT_TRUE(TimersPaused());
    EXPECT_TRUE(GetGlobalPauseFlag());
    int64_t pausedAt = GameTime();

    for (int i = 1; i <= 5; ++i)
        Frame(71); // 14 fps
    EXPECT_TRUE(limiter->lowRatePaused) << "five stable frames are not enough";
    EXPECT_EQ(GameTime(), pausedAt) << "game time stands still while paused";
    Frame(71);
    EXPECT_FALSE(limiter->lowRatePaused);
    EXPECT_FALSE(TimersPaused());
    EXPECT_FALSE(GetGlobalPauseFlag());
    // The resuming frame counts already.
    EXPECT_EQ(GameTime(), pausedAt + 71);

    std::vector<std::string> log = test::ReadLines(dir.str() + "/sysdebug.log");
    auto has = [&](const std::string& text) {
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("Pause/UnPause FPSRate Pause"));
    EXPECT_TRUE(has("LowFPSPause  6"));
    EXPECT_TRUE(has("Pause/UnPause FPSRate UnPause"));
    EXPECT_TRUE(has("LowFPS_UnPause  14"));
}

TEST_F(FPSRateTest, StableCountingStartsAgainAfterABadFrameAndNeedsTheAppActive)
{
    Frame(143);
    for (int i = 0; i < 5; ++i)
        Frame(71);
    Frame(100); // 10 fps: not stable, the count starts again
    for (int i = 0; i < 5; ++i)
        Frame(71);
    EXPECT_TRUE(limiter->lowRatePaused);

    limiter->appActive = false;
    for (int i = 0; i < 10; ++i)
        Frame(20);
    EXPECT_TRUE(limiter->lowRatePaused) << "an inactive application stays paused";
    limiter->appActive = true;
    Frame(20);
    EXPECT_FALSE(limiter->lowRatePaused);
}

TEST_F(FPSRateTest, PausedByTheGameTheLimiterKeepsItsStateButLeavesTheTimersAlone)
{
    limiter->pausedByGame = true;
    Frame(143);
    EXPECT_TRUE(limiter->lowRatePaused);
    EXPECT_FALSE(TimersPaused());
    EXPECT_FALSE(GetGlobalPauseFlag());
    for (int i = 0; i < 6; ++i)
        Frame(20);
    EXPECT_FALSE(limiter->lowRatePaused);
}

TEST_F(FPSRateTest, APauseTakenWhileThePauseWindowShowsResumesOnceTheWindowHasClosed)
{
    // The limiter learns from the game's window manager which windows show.
    GameObjects objects;
    WidgetBase pauseWindow;
    pauseWindow.Init(0, 0, 1024, 768, 0, "WindowPauseMenu");
    objects.MakeWindowManager().AddWidget(&pauseWindow);
    pauseWindow.Show();
    limiter->pauseWindowName = "WindowPauseMenu";

    Frame(143);
    ASSERT_TRUE(limiter->lowRatePaused);
    for (int i = 0; i < 10; ++i)
        Frame(20);
    // The window keeps the game paused: so does the limiter.
    EXPECT_TRUE(limiter->lowRatePaused);
    EXPECT_TRUE(TimersPaused());
    EXPECT_TRUE(GetGlobalPauseFlag());

    pauseWindow.Hide();
    Frame(20);
    EXPECT_FALSE(limiter->lowRatePaused);
    EXPECT_FALSE(TimersPaused());
    EXPECT_FALSE(GetGlobalPauseFlag());

    // An unknown window name does not hold the game.
    limiter->pauseWindowName = "NoSuchWindow";
    EXPECT_TRUE(limiter->CanResume());
    objects.Close();
}

} // namespace

// The main loop's waits for input while nothing moves are time of play but
// no slowness: a 250 ms wait in a frame neither pauses the game nor breaks
// the stable count, and the timers still advance by the whole frame.
TEST_F(FPSRateTest, AFrameSpentWaitingForInputIsNoSlowFrameButGameTime)
{
    const int64_t before = GameTime();
    limiter->idleTime = 250;
    Frame(252);
    EXPECT_FALSE(limiter->lowRatePaused);
    EXPECT_EQ(limiter->lastFps, 500u);
    EXPECT_EQ(limiter->idleTime, 0u) << "taken back by the step";
    EXPECT_EQ(GameTime(), before + 252);
    // Without the wait the same frame is slow.
    Frame(252);
    EXPECT_TRUE(limiter->lowRatePaused);
}
