// The demo's first scene plays its animation and particle nodes; a video
// node plays in the demo's fonts.
#include "app/ResourcePaths.h"
#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/MP_Manager.h"
#include "engine/Particle.h"
#include "engine/VideoManager.h"
#include "scene/AnimationNode.h"
#include "scene/LMap.h"
#include "scene/ParticleNode.h"
#include "scene/VideoNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

struct DemoMediaNodesTest : scenetest::DemoTest {
    test::ScopedClock clock;
};

TEST_F(DemoMediaNodesTest, TheFirstSceneShowsItsGemAndParticles)
{
    // (The fonts may have been registered by another test, with warnings.)
    // The titles are text ids of the demo's game table.
    UTFTextMap::Instance()->Load(ResolveResourcePath("resources/text/en/text.xml"), UTFTextMap::Game);
    const size_t warnings = Warnings().size();
    LMap map;
    ASSERT_TRUE(map.Load(ResolveResourcePath("resources/maps/scene1.xml"), nullptr, true));
    EXPECT_EQ(Warnings().size(), warnings) << Warnings().back();
    auto* gem = dynamic_cast<AnimationNode*>(map.GetNode("Gem"));
    auto* sparks = dynamic_cast<ParticleNode*>(map.GetNode("t_LanternSparks"));
    auto* mist = dynamic_cast<ParticleNode*>(map.GetNode("t_GroundMist"));
    ASSERT_TRUE(gem && sparks && mist);
    EXPECT_TRUE(gem->animation.playing);
    EXPECT_GT(sparks->particle.EmitterCount(), 0u);
    EXPECT_GT(mist->particle.EmitterCount(), 0u);

    // Half a second: the sparks are flying.
    for (int i = 0; i < 25; ++i) {
        clock.clock.Advance(20);
        ENG_Particle::UpdateAll();
    }
    scenetest::Frame frame = scenetest::DrawLayers({ 0, 1, 2 });
    frame.Keep("scene1-media");
    // The gem's resting frame is brighter than the night around it.
    auto gemPixel = frame.At(505, 600);
    EXPECT_GT(gemPixel[0] + gemPixel[1] + gemPixel[2], 200) << gemPixel[0] << "," << gemPixel[1] << "," << gemPixel[2];
    map.SetActive(false);
}

// A video node of a map in the demo's fonts (the clip of the video tests,
// with its alpha video, sound track and subtitles): it plays, and its
// subtitles are drawn in their box under the picture.
TEST_F(DemoMediaNodesTest, AVideoNodePlaysWithItsAlphaAndItsSubtitlesInTheirBox)
{
    test::TempDir folder;
    const std::string mapFile = folder.str() + "/video.xml";
    {
        std::ofstream out(mapFile);
        out << "<map><nodes>\n  <video item_id=\"Clip\" file=\"" << test::DataPath("video/square.ogv")
            << "\" x=\"530\" y=\"330\" z=\"7\" layer=\"1\" scale=\"0.35\" SubX=\"530\" SubY=\"440\" width=\"420\" "
               "height=\"56\" font=\"Main\" text_color=\"f4e2b0\" align=\"center\" valign=\"top\"/>\n</nodes></map>\n";
    }
    const size_t warnings = Warnings().size();
    LMap map;
    ASSERT_TRUE(map.Load(mapFile, nullptr, true));
    EXPECT_EQ(Warnings().size(), warnings) << Warnings().back();
    auto* video = dynamic_cast<VideoNode*>(map.GetNode("Clip"));
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->video.IsPlaying());
    EXPECT_TRUE(video->video.HasAlpha());
    EXPECT_TRUE(video->video.HasSubtitles());

    // Half a second: the first subtitle is up.
    CEngineLib* engine = scenetest::Engine();
    for (int i = 0; i < 25; ++i) {
        clock.clock.Advance(20);
        engine->videoManager->Update();
    }
    EXPECT_EQ(video->video.SubtitleText(), L"A square on its way round");
    scenetest::Frame frame = scenetest::DrawLayers({ 0, 1, 2 });
    frame.Keep("video-node");
    // Subtitle letters in their box below the video.
    int lit = 0;
    for (int y = 412; y < 468; ++y)
        for (int x = 320; x < 740; ++x) {
            auto p = frame.At(x, y);
            lit += (p[0] > 180 && p[1] > 160) ? 1 : 0;
        }
    EXPECT_GT(lit, 50);
    map.SetActive(false);
}

} // namespace
