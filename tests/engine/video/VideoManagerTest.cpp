/*
 * Exercises a manager that lists videos owned by its callers and steps them from a single Update
 * call. The fixture installs a renderer back end marked ready and initialises the manager; tests
 * then register ENG_Video objects through Create and move time with Step. The checks cover what
 * manager and videos share: the list itself, the numbering of sound keys, the pause marks, and the
 * end-of-video listener, which may change the list while Update is walking it.
 */
#include "engine/VideoManager.h"

#include "engine/render/Render.h"
#include "tests/engine/video/VideoTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

struct VideoManagerTest : ::testing::Test {
    test::ScopedClock time;
    ENG_Render render;
    ENG_VideoManager manager;
    const std::string count = test::DataPath("video/count.ogv");

    void SetUp() override
    {
        render.backEnd = std::make_unique<OpenGLRender>();
        render.backEnd->ready = 1; // no window needed: videos draw nothing here
        ASSERT_TRUE(manager.Init(&render));
    }
    void TearDown() override
    {
        manager.End();
    }

    bool Create(ENG_Video& video, const std::string& file = "") { return manager.Create(&video, file.empty() ? count : file, nullptr, nullptr, nullptr); }

    // The argument is an absolute clock reading, not a step length: Step(40) after Step(0)
    // advances by 40 ms, one picture of count.ogv.
    void Step(uint32_t ms)
    {
        time.clock.ticks = ms;
        manager.Update();
    }
};

} // namespace

TEST_F(VideoManagerTest, InitNeedsAReadyRenderer)
{
    ENG_VideoManager other;
    EXPECT_FALSE(other.Init(nullptr));
    ENG_Render notReady;
    EXPECT_FALSE(other.Init(&notReady));
    EXPECT_FALSE(other.initialised);
    ENG_Video video;
    // Create on a manager that failed to initialise returns false and leaves the list empty.
    EXPECT_FALSE(other.Create(&video, count, nullptr, nullptr, nullptr));
    EXPECT_EQ(other.Count(), 0u);
}

TEST_F(VideoManagerTest, SoundKeysNumberTheVideos)
{
    ENG_Video a, b;
    ASSERT_TRUE(Create(a));
    ASSERT_TRUE(Create(b));
    EXPECT_EQ(a.SoundKey(), "count1");
    EXPECT_EQ(b.SoundKey(), "count2");

    // The key is the file name without its folder and last extension, plus the number. Either
    // slash ends a folder, the dot in folder a.b does not count, clip.x.ogv loses only .ogv, and a
    // name without a dot is kept whole.
    struct Case {
        const char* file;
        const char* key;
    } cases[] = {
        { "resources/video/intro.ogv", "intro7" },
        { "resources\\video\\intro.ogv", "intro7" },
        { "a.b/clip.x.ogv", "clip.x7" },
        { "noext", "noext7" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ENG_VideoManager::SoundKeyFor(c.file, 7), c.key) << c.file;

    // The count starts again after End.
    manager.End();
    ASSERT_TRUE(manager.Init(&render));
    ENG_Video c;
    ASSERT_TRUE(Create(c));
    EXPECT_EQ(c.SoundKey(), "count1");
}

TEST_F(VideoManagerTest, FreeAndEnd)
{
    ENG_Video a, b, never;
    ASSERT_TRUE(Create(a));
    ASSERT_TRUE(Create(b));
    EXPECT_EQ(manager.Count(), 2u);
    EXPECT_TRUE(manager.Free(&a));
    EXPECT_FALSE(a.IsLoaded());
    // Free reports whether the video was on the list, so a second Free, a video never created and
    // null all give false.
    EXPECT_FALSE(manager.Free(&a));
    EXPECT_FALSE(manager.Free(&never));
    EXPECT_FALSE(manager.Free(nullptr));
    EXPECT_EQ(manager.Count(), 1u);

    b.Play();
    Step(0);
    manager.End();
    EXPECT_FALSE(b.IsLoaded()); // released; the object stays with its owner
    EXPECT_EQ(manager.Count(), 0u);
    EXPECT_FALSE(manager.Free(&b));
}

TEST_F(VideoManagerTest, CorruptVideoIsListedButReported)
{
    test::TempDir dir;
    std::string path = dir.str() + "/bad.ogv";
    std::ofstream(path) << "not a video";
    ENG_Video video;
    vt::CompleteCounter listener;
    video.SetListener(&listener);
    EXPECT_FALSE(Create(video, path));
    // A failed Create still leaves the video on the list, so its owner has to Free it, and the
    // next update reports the end so that a waiting listener is not left hanging.
    EXPECT_TRUE(manager.Contains(&video));
    video.Play();
    Step(0);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(manager.Free(&video));
}

TEST_F(VideoManagerTest, PauseAllAndResumeAll)
{
    ENG_Video playing, ownPaused, stopped, keeps;
    for (ENG_Video* v : { &playing, &ownPaused, &stopped, &keeps })
        ASSERT_TRUE(Create(*v));
    keeps.SetKeepPlaying(true);
    playing.Play();
    ownPaused.Play();
    keeps.Play();
    Step(0);
    ownPaused.Pause();

    manager.PauseAll();
    EXPECT_TRUE(playing.IsPaused() && playing.IsPausedByManager());
    EXPECT_TRUE(ownPaused.IsPaused());
    EXPECT_FALSE(ownPaused.IsPausedByManager());
    // PauseAll marks a stopped video too. It leaves out one already paused by its owner, so that
    // ResumeAll does not restart it, and one set to keep playing.
    EXPECT_TRUE(stopped.IsStopped() && stopped.IsPausedByManager());
    EXPECT_FALSE(keeps.IsPaused() || keeps.IsPausedByManager());

    // Marked while stopped: Play rewinds but nothing runs until ResumeAll.
    stopped.Play();
    EXPECT_TRUE(stopped.IsPlaying());
    for (uint32_t t = 40; t <= 200; t += 40)
        Step(t);
    EXPECT_EQ(playing.ShownFrames(), 1);
    EXPECT_EQ(stopped.ShownFrames(), 0);
    // One picture at 0 and one at each of the five steps from 40 to 200 make 6.
    EXPECT_EQ(keeps.ShownFrames(), 6);

    // The clock moves before ResumeAll, so the time spent paused is not counted as a debt: the
    // next picture is due at 440, not at once.
    time.clock.ticks = 400;
    manager.ResumeAll();
    EXPECT_FALSE(playing.IsPaused() || playing.IsPausedByManager());
    EXPECT_TRUE(ownPaused.IsPaused());
    EXPECT_FALSE(stopped.IsPausedByManager());
    Step(400);
    EXPECT_EQ(stopped.ShownFrames(), 1); // starts its clock now
    EXPECT_EQ(playing.ShownFrames(), 1); // resumed where it stood
    Step(440);
    EXPECT_EQ(playing.ShownFrames(), 2);
    EXPECT_EQ(stopped.ShownFrames(), 2);
    EXPECT_EQ(ownPaused.ShownFrames(), 1);
}

TEST_F(VideoManagerTest, TheFirstPlayLiftsTheManagersPause)
{
    ENG_Video first;
    ASSERT_TRUE(Create(first));
    manager.PauseAll();
    EXPECT_TRUE(first.IsPausedByManager());
    first.Play();
    EXPECT_FALSE(first.IsPausedByManager());
    Step(0);
    EXPECT_EQ(first.ShownFrames(), 1);

    // Later videos wait for ResumeAll.
    ENG_Video second;
    ASSERT_TRUE(Create(second));
    manager.PauseAll();
    // Another video has already played, so this Play leaves the manager's mark in place and
    // nothing is shown.
    second.Play();
    Step(40);
    EXPECT_EQ(second.ShownFrames(), 0);
}

TEST_F(VideoManagerTest, UpdateSkipsVideosFreedDuringTheWalk)
{
    // When the first video ends, its owner frees and deletes itself and the
    // second video, and creates a third.
    auto first = std::make_unique<ENG_Video>();
    auto second = std::make_unique<ENG_Video>();
    auto third = std::make_unique<ENG_Video>();
    vt::CompleteCounter listener;
    // Runs inside first's own update, within the manager's walk. When it returns neither first nor
    // second exists, so the walk must not touch either pointer again.
    listener.then = [&] {
        EXPECT_TRUE(manager.Free(second.get()));
        second.reset();
        EXPECT_TRUE(manager.Free(first.get()));
        first.reset();
        ASSERT_TRUE(Create(*third));
        third->Play();
    };
    test::TempDir dir;
    std::string missing = dir.str() + "/missing.ogv";
    ASSERT_TRUE(Create(*first, missing)); // ends at its first update
    first->SetListener(&listener);
    ASSERT_TRUE(Create(*second));
    second->Play();
    first->Play();
    Step(0);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(manager.Count(), 1u);
    EXPECT_EQ(third->ShownFrames(), 0); // created during the walk: stepped next time
    Step(40);
    EXPECT_EQ(third->ShownFrames(), 1);
}
