// Real maps built by the preloader's worker: it makes no GL call (the
// textures it builds are uploaded by the main thread's frame), its video
// nodes hold no video until shown, and the level taken from the cache draws.
#include "app/ResourcePaths.h"
#include "app/VarDB.h"
#include "engine/Surface.h"
#include "engine/render/Textures.h"
#include "scene/AnimationNode.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "scene/ParticleNode.h"
#include "scene/VideoNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using scenetest::Rgba;

// Writes a room of four media nodes to disk, has the preloader's worker build it, and then follows
// that one map on the main thread. The level path goes from EnqueueLevel into the cache, its
// textures are uploaded by RunPosted, and a second LMap takes the same nodes over, draws them and
// lets go of them. The order is part of the test: the texture and video checks hold only before
// the upload and the take, and the map must be detached before Stop deletes it.
struct MapPreloaderMapsTest : scenetest::SceneTest {
    test::ParticleManager particles;
    Owned<MapPreloader> preloaderMade;

    void TearDown() override
    {
        // Both the switch and the port are reached through statics and would leak into later
        // tests. The switch goes off before the preloader is destroyed, so that no level load can
        // still turn to it.
        LMap::TakeLevelsFromPreloader(false);
        preloaderMade.Reset();
        MapPreloader::Port() = MapPreloaderPort();
        SceneTest::TearDown();
    }
};

TEST_F(MapPreloaderMapsTest, AMapBuiltOnTheWorkerIsUploadedByTheMainThreadAndDrawsWhenTaken)
{
    WriteSolid("room/wall.png", 64, 64, Rgba(30, 160, 220));
    WriteSolid("room/gem.png", 16, 16, Rgba(240, 200, 20));
    Write("room/gem.xml", "<animation><frames><frame name=\"g\" file=\"gem.png\"/></frames>"
                          "<sequences><sequence name=\"s\"><frame name=\"g\" time=\"100\"/></sequence></sequences>"
                          "</animation>");
    Write("room/fx.xml", test::ReadFile(test::ResourcesPath("particles/sparkle.xml")));
    std::filesystem::copy_file(test::DataPath("video/count.ogv"), folder + "room/clip.ogv");
    const std::string path = WriteMap("room.xml",
        "<node item_id=\"Wall\" file=\"resources/room/wall.png\" x=\"200\" y=\"200\" z=\"0\" layer=\"4\"/>"
        "<animnode item_id=\"Gem\" file=\"resources/room/gem.xml\" sequence=\"0\" x=\"400\" y=\"200\" z=\"1\" layer=\"4\"/>"
        "<video item_id=\"Clip\" file=\"resources/room/clip.ogv\" x=\"600\" y=\"200\" z=\"2\" layer=\"4\"/>"
        "<partnode item_id=\"Fire\" file=\"resources/room/fx.xml\" x=\"800\" y=\"200\" z=\"3\" layer=\"4\"/>");

    // With the setting off, EnqueueLevel would only note the map as wanted, and FindCached below
    // would find nothing.
    VarDB::Instance()->SetInt("CashEnabled", 1);
    MapPreloader& preloader = preloaderMade.Make();
    preloader.Start();
    // Each level name is its own map file, so the path serves both as the level to enqueue and as
    // the key in the cache.
    MapPreloader::Port().levelMapFile = [](const std::string& level) { return level; };
    LMap::TakeLevelsFromPreloader(true);
    preloader.EnqueueLevel(path);
    // Once the worker is idle, the nodes can be read here without racing the load.
    preloader.WaitIdle();
    LMap* cached = preloader.FindCached(path);
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();

    ENG_Surface* wall = cached->GetNode("Wall")->GetSurface();
    ENG_Surface* gem = cached->GetNode("Gem")->GetSurface();
    ASSERT_TRUE(wall && gem);
    EXPECT_FALSE(wall->HasTextures());
    EXPECT_FALSE(gem->HasTextures());
    EXPECT_FALSE(dynamic_cast<VideoNode*>(cached->GetNode("Clip"))->HasVideo());
    EXPECT_GT(dynamic_cast<ParticleNode*>(cached->GetNode("Fire"))->particle.EmitterCount(), 0u);

    // The main thread's frame uploads them.
    ENG_Textures::RunPosted();
    EXPECT_TRUE(wall->HasTextures());
    EXPECT_TRUE(gem->HasTextures());

    LMap game;
    ASSERT_TRUE(game.LoadLevel(path, folder, 0));
    // Equal pointers show that the level took over the cached nodes instead of parsing the file
    // again.
    EXPECT_EQ(game.GetNode("Wall"), cached->GetNode("Wall"));
    auto* clip = dynamic_cast<VideoNode*>(game.GetNode("Clip"));
    EXPECT_TRUE(clip->HasVideo());
    EXPECT_TRUE(clip->video.IsPlaying());
    // The default hot spot of 0.5 centres the pictures, so the sampled points are their middles:
    // the 16 pixel gem covers about 392 to 408 around x = 400.
    scenetest::Frame frame = scenetest::DrawLayers({ 4 });
    auto wallPixel = frame.At(200, 200), gemPixel = frame.At(400, 200);
    EXPECT_EQ((std::array<int, 3> { wallPixel[0], wallPixel[1], wallPixel[2] }), (std::array<int, 3> { 30, 160, 220 }));
    EXPECT_EQ((std::array<int, 3> { gemPixel[0], gemPixel[1], gemPixel[2] }), (std::array<int, 3> { 240, 200, 20 }));

    // Leaving the level gives the video up again, so the worker may delete
    // the map (Stop has it delete every map).
    game.SetActive(false);
    // The clip pointer stays usable after this because the cached map still holds the node; it
    // must not be used once Stop has run.
    game.Detach();
    EXPECT_FALSE(clip->HasVideo());
    preloader.Stop();
    EXPECT_TRUE(preloader.CachedMaps().empty());
}

} // namespace
