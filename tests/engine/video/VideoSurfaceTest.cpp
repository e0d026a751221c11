/*
 * Plays short Theora clips through a video manager and an entity, then checks the surface the
 * video owns and the pixels that reach the offscreen window. A test creates the video, starts it
 * with Play and then draws at chosen clock times, so which picture is due depends on the scripted
 * clock and not on real time. Surface counts taken along the way show when a surface is made,
 * reused and given back.
 */
#include "engine/Entity2d.h"
#include "engine/Surface.h"
#include "engine/Video.h"
#include "engine/VideoManager.h"
#include "engine/render/Textures.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Videos drawn by an entity on the offscreen window, as a video node does.
struct VideoSurfaceTest : enginetest::EngineFixture {
    test::ScopedClock time;
    test::TempDir dir;
    ENG_VideoManager manager;
    ENG_Video video;
    ENG_Entity2d entity;

    void SetUp() override
    {
        EngineFixture::SetUp();
        // The base SetUp has to run first, because the manager is initialised with a member of
        // that fixture.
        ASSERT_TRUE(manager.Init(front));
        entity.video = &video;
        entity.SetPosition(0, 0, 0);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the manager ends while the fixture it was initialised with is
        // still up.
        manager.End();
        EngineFixture::TearDown();
    }

    bool Create(const std::string& path)
    {
        return manager.Create(&video, path, nullptr, &surfaces, &images);
    }

    // Here ms is an absolute clock value and not a step, so a test passes rising times such as 0,
    // 40, 80. The clock is set before Update so that the manager sees the new time, and the entity
    // renders last to show the picture that update chose.
    void Draw(uint32_t ms)
    {
        time.clock.ticks = ms;
        manager.Update();
        ResetView();
        entity.Render();
    }
};

} // namespace

TEST_F(VideoSurfaceTest, FirstPictureBuildsTheSurfaceAndLaterOnesUpdateIt)
{
    ASSERT_TRUE(Create(vt::CopyFixture("count.ogv", dir.str(), "clip.ogv")));
    EXPECT_EQ(video.GetFrameSurface(), nullptr);
    // Counted after Create, so the extra surface found below can only come from the first drawn
    // picture and not from opening the file.
    size_t before = surfaces.GetSurfaceCount();
    video.Play();
    Draw(0);
    ENG_Surface* surface = video.GetFrameSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), 32);
    EXPECT_EQ(surface->Height(), 32);
    EXPECT_EQ(surface->Type(), ENG_ALPHA);
    EXPECT_EQ(surfaces.GetSurfaceCount(), before + 1);
    EXPECT_EQ(entity.GetGraphicWidth(), 32);
    EXPECT_PIXEL_NEAR(ReadPixel(16, 16), 0, 0, 0, 4);

    // Picture 4 (luma 112) replaces the texture of the same surface.
    for (uint32_t t = 40; t <= 160; t += 40)
        Draw(t);
    EXPECT_EQ(video.GetFrameSurface(), surface);
    EXPECT_EQ(surfaces.GetSurfaceCount(), before + 1);
    // Integer conversion from video-range luma (16 to 235) to full-range grey, where 298 / 256
    // approximates 255 / 219. For luma 112 it is (298 * 96 + 128) >> 8 = 28736 >> 8 = 112; the 128
    // rounds to nearest.
    int grey = (298 * (112 - 16) + 128) >> 8;
    EXPECT_PIXEL_NEAR(ReadPixel(16, 16), grey, grey, grey, 6);
    EXPECT_EQ(entity.show, 1);

    // Freeing must drop the surface too: the pointer goes back to null and the count to its value
    // before the first picture.
    EXPECT_TRUE(manager.Free(&video));
    EXPECT_EQ(video.GetFrameSurface(), nullptr);
    EXPECT_EQ(surfaces.GetSurfaceCount(), before);
}

TEST_F(VideoSurfaceTest, APicturePreparedOnAThreadWithoutAContextIsTheSurfaceOfTheFirstShow)
{
    const std::string path = vt::CopyFixture("count.ogv", dir.str(), "clip.ogv");
    const size_t before = surfaces.GetSurfaceCount();
    // Joined at once, so Prepare has finished before the main thread looks at the video. What
    // matters is the thread it ran on, not any overlap.
    std::thread([&] { EXPECT_TRUE(video.Prepare(path, &surfaces, &images, {})); }).join();
    ENG_Surface* prepared = video.GetFrameSurface();
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(surfaces.GetSurfaceCount(), before + 1);
    // Its upload waits for the main thread's frame.
    EXPECT_FALSE(prepared->HasTextures());
    // Runs the queued upload on this thread, which has the GL context; only then does the surface
    // have textures.
    ENG_Textures::RunPosted();
    EXPECT_TRUE(prepared->HasTextures());

    // Uses the same path as Prepare. The pointer and count checks after the draw prove that the
    // prepared surface was taken over and no second one built.
    ASSERT_TRUE(Create(path));
    video.Play();
    Draw(0);
    EXPECT_EQ(video.GetFrameSurface(), prepared);
    EXPECT_EQ(surfaces.GetSurfaceCount(), before + 1);
    EXPECT_EQ(entity.GetGraphicWidth(), 32);
    EXPECT_PIXEL_NEAR(ReadPixel(16, 16), 0, 0, 0, 4);
    for (uint32_t t = 40; t <= 160; t += 40)
        Draw(t);
    const int grey = (298 * (112 - 16) + 128) >> 8;
    EXPECT_PIXEL_NEAR(ReadPixel(16, 16), grey, grey, grey, 6);
    EXPECT_TRUE(manager.Free(&video));
    EXPECT_EQ(surfaces.GetSurfaceCount(), before);

    // Prepared and never shown, the video gives its surface back when it
    // goes, on any thread.
    auto unused = std::make_unique<ENG_Video>();
    ASSERT_TRUE(unused->Prepare(path, &surfaces, &images, {}));
    EXPECT_EQ(surfaces.GetSurfaceCount(), before + 1);
    // The reset happens inside the thread, so the destructor runs there; the count must be back
    // down as soon as the thread is joined.
    std::thread([&] { unused.reset(); }).join();
    EXPECT_EQ(surfaces.GetSurfaceCount(), before);
    // Runs whatever is still posted, so that nothing is left in the queue for a later test.
    ENG_Textures::RunPosted();
}

TEST_F(VideoSurfaceTest, CroppedPictureKeepsItsOrientationOnScreen)
{
    // Only quad.ogv is copied, so the temporary folder holds no quad_bw.ogv beside it and the clip
    // plays without alpha.
    ASSERT_TRUE(Create(vt::CopyFixture("quad.ogv", dir.str(), "quad.ogv")));
    video.Play();
    Draw(0);
    // Red and green on top, blue and white below.
    EXPECT_PIXEL_NEAR(ReadPixel(10, 6), 255, 0, 0, 10);
    EXPECT_PIXEL_NEAR(ReadPixel(30, 6), 0, 255, 0, 10);
    EXPECT_PIXEL_NEAR(ReadPixel(10, 18), 0, 0, 255, 10);
    EXPECT_PIXEL_NEAR(ReadPixel(30, 18), 255, 255, 255, 10);
    EXPECT_PIXEL_NEAR(ReadPixel(45, 6), 0, 0, 0, 0); // nothing right of the picture
}

TEST_F(VideoSurfaceTest, AlphaVideoBlendsOverTheBackground)
{
    // quad.ogv with quad_bw.ogv: the left half is transparent.
    ASSERT_TRUE(Create(test::DataPath("video/quad.ogv")));
    ASSERT_TRUE(video.HasAlpha());
    entity.type = ENG_ALPHA;
    video.Play();
    // The same steps as Draw, written out because the view needs a blue background here instead of
    // the default one.
    time.clock.ticks = 0;
    manager.Update();
    ResetView(0, 0, 1, 1);
    entity.Render();
    EXPECT_PIXEL_NEAR(ReadPixel(10, 6), 0, 0, 255, 10); // the blue background shows through
    EXPECT_PIXEL_NEAR(ReadPixel(30, 6), 0, 255, 0, 10);
}

TEST_F(VideoSurfaceTest, TheEntityHidesWhenTheVideoEnds)
{
    ASSERT_TRUE(Create(vt::CopyFixture("quad.ogv", dir.str(), "quad.ogv")));
    video.Play();
    Draw(0);
    EXPECT_EQ(entity.show, 1);
    // By 100 ms the clip is over, so this update stops the video and the entity's show flag drops
    // to 0.
    Draw(100);
    EXPECT_TRUE(video.IsStopped());
    EXPECT_EQ(entity.show, 0);
    EXPECT_NE(video.GetFrameSurface(), nullptr); // the last picture stays for a replay
}
