#include "app/NextChange.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TimerTest : ::testing::Test {
    TimerManager* timers = TimerManager::Instance();
    void TearDown() override
    {
        test::RenewTimers();
        test::RenewLog();
    }
};

TEST_F(TimerTest, TimersStandStillUntilTheFirstResume)
{
    Timer* t = timers->AddTimer("a", true);
    ASSERT_NE(t, nullptr);
    timers->Update(100);
    EXPECT_EQ(timers->GetTime("a"), 0);
    timers->ResumeAll();
    timers->Update(100);
    EXPECT_EQ(timers->GetTime("a"), 100);
    EXPECT_TRUE(timers->IsRunning("a"));
}

TEST_F(TimerTest, DuplicateNameWarnsAndGivesNothing)
{
    test::TempDir dir;
    SystemDebug::Instance()->Open(0, L"log.txt", Platform::WideFromUtf8(dir.str() + "/"));
    timers->ResumeAll();
    Timer* first = timers->AddTimer("dup", true);
    timers->Update(30);
    EXPECT_EQ(timers->AddTimer("dup", false), nullptr);
    EXPECT_EQ(timers->GetTimer("dup"), first);
    EXPECT_EQ(timers->GetTime("dup"), 30);
    EXPECT_NE(test::ReadFile(dir.str() + "/log.txt").find("!Warning: Duplication Timer :dup"), std::string::npos);
}

TEST_F(TimerTest, StopKeepsElapsedAndStartResets)
{
    timers->ResumeAll();
    timers->AddTimer("t", true);
    timers->Update(250);
    EXPECT_TRUE(timers->StopTimer("t"));
    timers->Update(250);
    EXPECT_EQ(timers->GetTime("t"), 250);
    EXPECT_FALSE(timers->IsRunning("t"));
    EXPECT_TRUE(timers->StartTimer("t"));
    EXPECT_EQ(timers->GetTime("t"), 0);

    EXPECT_EQ(timers->GetTime("unknown"), -1);
    EXPECT_FALSE(timers->IsRunning("unknown"));
    EXPECT_FALSE(timers->StartTimer("unknown"));
    EXPECT_FALSE(timers->StopTimer("unknown"));
}

TEST_F(TimerTest, PauseAllSparesExemptAndSelfPausedTimers)
{
    timers->ResumeAll();
    Timer* normal = timers->AddTimer("normal", true);
    Timer* exempt = timers->AddTimer("exempt", true);
    exempt->exempt = true;
    Timer* own = timers->AddTimer("own", true);
    own->paused = true; // its holder paused it

    timers->PauseAll();
    timers->Update(40);
    EXPECT_EQ(normal->elapsed, 0);
    EXPECT_EQ(exempt->elapsed, 40);

    timers->ResumeAll();
    timers->Update(10);
    EXPECT_EQ(normal->elapsed, 10);
    EXPECT_EQ(exempt->elapsed, 50);
    EXPECT_EQ(own->elapsed, 0); // still paused by its holder

    // Started while paused-all: stands still until resumed.
    timers->PauseAll();
    timers->StartTimer("normal");
    timers->Update(10);
    EXPECT_EQ(normal->elapsed, 0);
    timers->ResumeAll();
    timers->Update(10);
    EXPECT_EQ(normal->elapsed, 10);
}

// Timers come and go by the hundred as levels load: a removed timer's place
// serves a later one, which starts clean, while the others keep counting.
TEST_F(TimerTest, RemovedTimersGiveWayToCleanOnes)
{
    timers->ResumeAll();
    ASSERT_NE(timers->AddTimer("kept", true), nullptr);
    ASSERT_NE(timers->AddTimer("gone", true), nullptr);
    timers->Update(40);
    timers->RemoveTimer("gone");
    timers->RemoveTimer("never there");
    EXPECT_FALSE(timers->HasTimer("gone"));
    EXPECT_EQ(timers->GetTime("gone"), -1);
    timers->Update(10);
    EXPECT_EQ(timers->GetTime("kept"), 50);

    Timer* fresh = timers->AddTimer("fresh", false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->running);
    EXPECT_EQ(fresh->elapsed, 0);
    timers->Update(10);
    EXPECT_EQ(timers->GetTime("fresh"), 0);
    EXPECT_TRUE(timers->StartTimer("fresh"));
    timers->Update(5);
    EXPECT_EQ(timers->GetTime("fresh"), 5);
    EXPECT_EQ(timers->GetTime("kept"), 65);
    // The name removed can be added again.
    Timer* again = timers->AddTimer("gone", true);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, fresh);
    timers->PauseAll();
    timers->Update(100);
    timers->ResumeAll();
    timers->Update(1);
    EXPECT_EQ(timers->GetTime("gone"), 1);
    EXPECT_EQ(timers->GetTime("fresh"), 6);
    EXPECT_EQ(timers->GetTime("kept"), 66);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIMERS_CHECKED 1
#endif
#endif

// A holder that keeps a timer's address after the timer is removed reaches
// memory that is no longer a timer: where memory is checked this is
// reported, even after later timers have been added.
TEST(TimerDeathTest, AKeptAddressOfARemovedTimerIsReported)
{
#ifndef TIMERS_CHECKED
    GTEST_SKIP() << "memory is not checked in this build";
#else
    EXPECT_DEATH(
        {
            TimerManager* timers = TimerManager::Instance();
            Timer* kept = timers->AddTimer("kept", true);
            timers->RemoveTimer("kept");
            for (int i = 0; i < 100; ++i)
                timers->AddTimer("later" + std::to_string(i), true);
            kept->elapsed = 0;
        },
        "use-after-poison");
    test::RenewTimers();
#endif
}

// One name in every space is a timer of its own in each: what is done to
// it in one space (a restart, a stop, its removal and a new one) leaves
// the others counting, and a name taken in one space is free in the rest.
TEST_F(TimerTest, EachSpaceKeepsItsOwnNames)
{
    const TimerSpace spaces[] = { TimerSpace::Program, TimerSpace::Counter, TimerSpace::Command, TimerSpace::Flight,
        TimerSpace::Window, TimerSpace::HintButton, TimerSpace::Animation, TimerSpace::Playlist };
    for (TimerSpace touched : spaces) {
        SCOPED_TRACE(int(touched));
        test::RenewTimers();
        timers = TimerManager::Instance();
        timers->ResumeAll();
        for (TimerSpace space : spaces)
            ASSERT_NE(timers->AddTimer("Clock", true, space), nullptr);
        timers->Update(100);
        EXPECT_TRUE(timers->StartTimer("Clock", touched));
        EXPECT_TRUE(timers->StopTimer("Clock", touched));
        timers->RemoveTimer("Clock", touched);
        EXPECT_FALSE(timers->HasTimer("Clock", touched));
        ASSERT_NE(timers->AddTimer("Clock", false, touched), nullptr);
        timers->Update(10);
        for (TimerSpace space : spaces) {
            EXPECT_EQ(timers->IsRunning("Clock", space), space != touched);
            EXPECT_EQ(timers->GetTime("Clock", space), space == touched ? 0 : 110);
        }
    }
}

TEST_F(TimerTest, ElapsedDoesNotWrapAfterTwentyFiveDays)
{
    timers->ResumeAll();
    timers->AddTimer("long", true);
    for (int day = 0; day < 30; ++day)
        timers->Update(24u * 3600u * 1000u);
    EXPECT_EQ(timers->GetTime("long"), int64_t(30) * 24 * 3600 * 1000);
}

} // namespace

// How long a pass whose frame stands still waits for input (30 ms when a
// source cannot say, 250 at most), from the running timers' limits and
// what the other sources report.
TEST_F(TimerTest, AStillPassWaitsUntilTheSoonestLimitOrLessWhenASourceCannotSay)
{
    struct Case {
        const char* what;
        std::vector<int64_t> limits; // one running timer each, 100 ms elapsed
        int64_t reported;            // by another source (-1: unknown, kNever: none)
        int wait;
    };
    const int64_t kNever = NextChange::kNever;
    const Case cases[] = {
        { "nothing runs on time", {}, kNever, 250 },
        { "a timer that is only read", { Timer::kNoLimit }, kNever, 250 },
        { "the soonest limit", { 400, 180, Timer::kNoLimit }, kNever, 80 },
        { "a limit farther than the longest wait", { 10'000 }, kNever, 250 },
        { "a source sooner than the timers", { 400 }, 20, 20 },
        { "a change due now", {}, 0, 0 },
        { "a timer that does not say", { 400, -1 }, kNever, 30 },
        { "a limit reached and not acted on", { 100 }, kNever, 30 },
        { "a source that cannot say", { 400 }, -1, 30 },
    };
    timers->ResumeAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        for (int64_t limit : c.limits) {
            names.push_back("t" + std::to_string(names.size()));
            ASSERT_NE(timers->AddTimer(names.back(), true, TimerSpace::Program, limit), nullptr);
        }
        // A stopped or paused timer never counts, whatever its limit.
        timers->AddTimer("stopped", false, TimerSpace::Program, -1);
        Timer* paused = timers->AddTimer("paused", true, TimerSpace::Program, -1);
        paused->paused = true;
        timers->Update(100);
        NextChange changes;
        changes.Begin();
        if (c.reported < 0)
            changes.Unknown();
        else if (c.reported != kNever)
            changes.Within(c.reported);
        timers->ReportNextLimit(changes);
        EXPECT_EQ(changes.WaitMs(30, 250), c.wait);
        for (const std::string& name : names)
            timers->RemoveTimer(name);
        timers->RemoveTimer("stopped");
        timers->RemoveTimer("paused");
    }
}
