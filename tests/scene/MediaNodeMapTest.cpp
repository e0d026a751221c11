// Animation, video and particle nodes in a map: built by their element
// names, started when the map is activated and stopped when it is not.
#include "engine/EngineLib.h"
#include "engine/MP_Manager.h"
#include "engine/VideoManager.h"
#include "scene/AnimationNode.h"
#include "scene/LMap.h"
#include "scene/ParticleNode.h"
#include "scene/VideoNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace {

using scenetest::Rgba;

// Loads one map holding an animation, a video and two particle nodes, then switches the map on and
// off and looks at what each node plays. SetUp writes the media the map's elements refer to, and
// Running asks the particle manager about a node's emitter, since the node itself keeps only its
// handle. The two particle nodes share one effect file, so only their attributes can make them
// behave differently.
struct MediaNodeMapTest : scenetest::SceneTest {
    test::ParticleManager particles;

    void SetUp() override
    {
        // The base set-up comes first because the files below go into its folder.
        SceneTest::SetUp();
        WriteSolid("anims/a.png", 8, 8, Rgba(200, 0, 0));
        Write("anims/a.xml", "<animation><frames><frame name=\"a\" file=\"a.png\"/></frames>"
                             "<sequences><sequence name=\"s\"><frame name=\"a\" time=\"100\"/></sequence></sequences>"
                             "</animation>");
        Write("fx/sparkle.xml", test::ReadFile(test::ResourcesPath("particles/sparkle.xml")));
        std::filesystem::copy_file(test::DataPath("video/count.ogv"), folder + "clip.ogv");
    }
    static bool Running(const ParticleNode& node)
    {
        // The manager's mutex is held over both the lookup and the read of the state, as the
        // emitter belongs to the manager. A node without emitters, or one whose emitter is no
        // longer found, counts as not running; only the first emitter is looked at.
        MP_Manager& manager = *MP_Manager::Instance();
        std::lock_guard lock(manager.Mutex());
        MP_Emitter* emitter = node.particle.emitters.empty() ? nullptr : manager.FindEmitter(node.particle.emitters[0]);
        return emitter && emitter->state == MP_RUNNING;
    }
};

TEST_F(MediaNodeMapTest, ActivationStartsTheVisibleNodesAndDeactivationStopsThem)
{
    LMap map;
    ASSERT_TRUE(map.Load(WriteMap("media.xml",
        "<animnode item_id=\"gem\" file=\"resources/anims/a.xml\" sequence=\"0\" x=\"10\" y=\"10\" z=\"1\" layer=\"1\"/>"
        "<video item_id=\"clip\" file=\"resources/clip.ogv\" x=\"50\" y=\"50\" z=\"2\" layer=\"1\"/>"
        "<partnode item_id=\"fire\" file=\"resources/fx/sparkle.xml\" x=\"90\" y=\"90\" z=\"3\" layer=\"1\"/>"
        "<partnode item_id=\"smoke\" file=\"resources/fx/sparkle.xml\" x=\"90\" y=\"90\" z=\"4\" layer=\"1\" "
        "show=\"0\" startEmitter=\"0\"/>")));
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    auto* gem = dynamic_cast<AnimationNode*>(map.GetNode("gem"));
    auto* clip = dynamic_cast<VideoNode*>(map.GetNode("clip"));
    auto* fire = dynamic_cast<ParticleNode*>(map.GetNode("fire"));
    auto* smoke = dynamic_cast<ParticleNode*>(map.GetNode("smoke"));
    ASSERT_TRUE(gem && clip && fire && smoke);
    // Loading puts the hidden node with startEmitter 0 into this set, yet activating the map below
    // does not start it.
    EXPECT_EQ(map.GetStartEmitters().count(smoke), 1u);

    map.SetActive(true);
    EXPECT_TRUE(gem->animation.playing);
    EXPECT_TRUE(clip->video.IsPlaying());
    EXPECT_TRUE(Running(*fire));
    EXPECT_FALSE(Running(*smoke));

    map.SetActive(false);
    EXPECT_FALSE(gem->animation.playing);
    EXPECT_TRUE(clip->video.IsStopped());
    EXPECT_FALSE(Running(*fire));
}

} // namespace
