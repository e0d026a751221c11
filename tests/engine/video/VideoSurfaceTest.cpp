#include "engine/Entity2d.h"
#include "engine/Video.h"
#include "engine/VideoManager.h"
#include "engine/sound/SoundManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/video/VideoTestSupport.h"

#include <gtest/gtest.h>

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
        ASSERT_TRUE(manager.Init(front));
        entity.video = &video;
        entity.SetPosition(0, 0, 0);
    }
    void TearDown() override
    {
        manager.End();
        SoundManager::DeleteInstance();
        EngineFixture::TearDown();
    }

    bool Create(const std::string& path)
    {
        return manager.Create(&video, path, nullptr, &surfaces, &images);
    }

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
    int grey = (298 * (112 - 16) + 128) >> 8;
    EXPECT_PIXEL_NEAR(ReadPixel(16, 16), grey, grey, grey, 6);
    EXPECT_EQ(entity.show, 1);

    EXPECT_TRUE(manager.Free(&video));
    EXPECT_EQ(video.GetFrameSurface(), nullptr);
    EXPECT_EQ(surfaces.GetSurfaceCount(), before);
}

TEST_F(VideoSurfaceTest, CroppedPictureKeepsItsOrientationOnScreen)
{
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
    Draw(100);
    EXPECT_TRUE(video.IsStopped());
    EXPECT_EQ(entity.show, 0);
    EXPECT_NE(video.GetFrameSurface(), nullptr); // the last picture stays for a replay
}
