// Animation nodes: the sequence they play and its fallback, starting and
// stopping, copies that own their animation, hits on the first frame.
#include "engine/AnimationManager.h"
#include "engine/EngineLib.h"
#include "engine/Surface.h"
#include "scene/AnimationNode.h"
#include "scene/LMap.h"
#include "tests/scene/SceneTestSupport.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using scenetest::Rgba;

// The fixture writes two pictures and one animation file; Load then builds nodes from them. The
// frames differ in width (20 and 30), so the tests tell which step is current by the width of the
// node's surface.
struct AnimationNodeTest : scenetest::SceneTest {
    void SetUp() override
    {
        SceneTest::SetUp();
        // A 20 x 10 frame whose right half is transparent, and a solid one.
        WritePicture("anims/half.png", 20, 10, [](int x, int) { return x < 10 ? Rgba(200, 40, 40) : Rgba(0, 0, 0, 0); });
        WriteSolid("anims/full.png", 30, 30, Rgba(40, 200, 40));
        // The sequences have one, two and three steps, so their range ends differ. The first two
        // begin with the 20 pixel frame and the last with the 30 pixel one.
        Write("anims/blink.xml",
            "<animation><frames><frame name=\"half\" file=\"half.png\"/><frame name=\"full\" file=\"full.png\"/></frames>"
            "<sequences>"
            "<sequence name=\"one\"><frame name=\"half\" time=\"100\"/></sequence>"
            "<sequence name=\"two\"><frame name=\"half\" time=\"100\"/><frame name=\"full\" time=\"100\"/></sequence>"
            "<sequence name=\"three\"><frame name=\"full\" time=\"50\"/><frame name=\"half\" time=\"50\"/>"
            "<frame name=\"full\" time=\"50\"/></sequence>"
            "</sequences></animation>");
    }
    // Pastes the attributes into the element as they stand, so a test can leave out "sequence" or
    // give a bad one. The document dies on return, so the tests work on a node whose element is
    // already gone.
    std::unique_ptr<AnimationNode> Load(const std::string& attributes, const std::string& name = "gem")
    {
        tinyxml2::XMLDocument document;
        std::string xml = "<animnode item_id=\"" + name + "\" file=\"resources/anims/blink.xml\" x=\"100\" y=\"50\" "
                          "z=\"4\" layer=\"1\" " + attributes + "/>";
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        return std::make_unique<AnimationNode>(*document.FirstChildElement(), nullptr);
    }
};

TEST_F(AnimationNodeTest, TheSequenceAttributeAndItsFallback)
{
    struct Case {
        const char* attributes;
        int sequence;
        const char* warning; // empty: none
    };
    // Valid sequences are 0 to 2, so 3 and -1 stand just outside on either side. Leading digits
    // are enough: "1x" is read as 1 with no warning.
    const Case cases[] = {
        { "sequence=\"2\"", 2, "" },
        { "sequence=\"1x\"", 1, "" },
        { "", 0, "Game: Load map error: Required attribute missing: sequence for node = gem" },
        { "sequence=\"3\"", 0, "Game: Load map error: Invalid sequence 3 for node = gem, sequence 0 is played" },
        { "sequence=\"-1\"", 0, "Game: Load map error: Invalid sequence -1 for node = gem, sequence 0 is played" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Warnings pile up over the cases, so each case is compared with the count taken before
        // its own load.
        const size_t before = Warnings().size();
        std::unique_ptr<AnimationNode> node = Load(c.attributes);
        EXPECT_EQ(node->sequence, c.sequence);
        EXPECT_EQ(node->animation.currentSequence, c.sequence);
        EXPECT_EQ(node->animation.rangeStart, 0);
        // The range covers the whole sequence: three steps give 0 to 2 for sequence 2, and the
        // one-step fallback gives 0 to 0.
        EXPECT_EQ(node->animation.rangeEnd, int(node->animation.sequences[size_t(c.sequence)].steps.size()) - 1);
        EXPECT_FALSE(node->animation.playing);
        EXPECT_EQ(node->entity.animation, &node->animation);
        std::vector<std::string> warnings = Warnings();
        if (*c.warning) {
            // This has to be an assertion that stops the test, since back() on an empty list is
            // undefined.
            ASSERT_EQ(warnings.size(), before + 1);
            EXPECT_EQ(warnings.back(), c.warning);
        } else {
            EXPECT_EQ(warnings.size(), before);
        }
    }
}

TEST_F(AnimationNodeTest, StartPlaysTheSequenceFromItsFirstStepAndStopRewindsIt)
{
    std::unique_ptr<AnimationNode> node = Load("sequence=\"2\"");
    // The current frame is the sequence's first step: the full picture.
    ASSERT_NE(node->GetSurface(), nullptr);
    EXPECT_EQ(node->GetSurface()->Width(), 30);
    node->Start();
    EXPECT_TRUE(node->animation.playing);
    // Moves sequence 2 to its second step, the half frame, so the width drops from 30 to 20.
    node->animation.SetPosition(2, 1);
    EXPECT_EQ(node->GetSurface()->Width(), 20);
    node->Stop();
    EXPECT_FALSE(node->animation.playing);
    EXPECT_EQ(node->animation.GetPosition(2), 0);
    node->Start();
    EXPECT_EQ(node->animation.currentSequence, 2);
    EXPECT_EQ(node->GetSurface()->Width(), 30);
}

TEST_F(AnimationNodeTest, CloneIsANewNodeWithItsOwnAnimation)
{
    ENG_AnimationManager* manager = scenetest::Engine()->animationManager.get();
    // The manager lists animations of the whole engine, so the test counts from what is there
    // already.
    const size_t listed = manager->GetAnimationCount();
    std::unique_ptr<AnimationNode> source = Load("sequence=\"1\" scale=\"2\"");
    // Clone hands over a new node through a plain pointer, and the caller must delete it.
    std::unique_ptr<Node> copy(source->Clone("gem2"));
    ASSERT_NE(copy.get(), source.get());
    auto* animated = dynamic_cast<AnimationNode*>(copy.get());
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(copy->name, "gem2");
    EXPECT_EQ(source->name, "gem");
    EXPECT_EQ(copy->file, source->file);
    EXPECT_EQ(animated->sequence, 1);
    // The source was loaded with z 4; the copy comes out one higher.
    EXPECT_EQ(copy->GetZ(), 5);
    EXPECT_EQ(copy->GetScaleX(), 2.0f);
    EXPECT_FALSE(animated->animation.playing);
    EXPECT_EQ(manager->GetAnimationCount(), listed + 2);
    ASSERT_NE(copy->GetSurface(), nullptr);
    // Both nodes show the same frame of the same file, yet each has a surface of its own, so
    // deleting one cannot take the other's picture.
    EXPECT_NE(copy->GetSurface(), source->GetSurface());

    // Deleting the copy leaves the source whole.
    copy.reset();
    EXPECT_EQ(manager->GetAnimationCount(), listed + 1);
    ASSERT_NE(source->GetSurface(), nullptr);
    EXPECT_EQ(source->GetSurface()->Width(), 20);
    source.reset();
    EXPECT_EQ(manager->GetAnimationCount(), listed);
}

TEST_F(AnimationNodeTest, HitsUseTheFirstFrameAndItsMask)
{
    // The first frame is the 20 x 10 one with a transparent right half,
    // centred on (100, 50): columns 90..109, rows 45..54.
    struct Case {
        float x, y;
        bool named, scenery;
    };
    // Column 105 - 90 = 15 lies in the transparent half, which begins at 10. The point (109, 54)
    // is column 19, row 9, the last pixel of the frame.
    const Case cases[] = {
        { 92, 50, true, true },   // opaque half
        { 105, 50, false, true }, // transparent half
        { 89, 50, false, false }, // left of the frame
        { 109, 54, false, true }, // far corner, edges included
    };
    // Sequence 2 starts with the 30 x 30 frame, which would reach from 85 to 114. That x = 89
    // misses shows that hits go by the file's first frame, not by the step being played.
    std::unique_ptr<AnimationNode> named = Load("sequence=\"2\"");
    std::unique_ptr<AnimationNode> scenery = Load("sequence=\"2\"", "t_gem");
    // The name decides: "gem" is tested against the frame's transparency, while "t_gem" gets no
    // mask and is hit anywhere in the rectangle.
    EXPECT_TRUE(named->hitMask);
    EXPECT_FALSE(scenery->hitMask);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(named->HitTest(c.x, c.y), c.named);
        EXPECT_EQ(scenery->HitTest(c.x, c.y), c.scenery);
    }
    // Clickable animations carry an "editor" area on every frame.
    EXPECT_FALSE(named->animation.frames[0].boundingAreas.empty());
    EXPECT_TRUE(scenery->animation.frames[0].boundingAreas.empty());
}

TEST_F(AnimationNodeTest, AMissingFileLeavesANodeThatDrawsNothing)
{
    tinyxml2::XMLDocument document;
    document.Parse("<animnode item_id=\"gone\" file=\"resources/anims/none.xml\" x=\"1\" y=\"2\" z=\"0\" layer=\"0\" "
                   "sequence=\"4\"/>");
    AnimationNode node(*document.FirstChildElement(), nullptr);
    // The element asks for sequence 4, but with no sequences loaded the node settles on 0.
    EXPECT_EQ(node.sequence, 0);
    EXPECT_EQ(node.GetSurface(), nullptr);
    EXPECT_FALSE(node.HitTest(1, 2));
    EXPECT_EQ(node.GetWidth(), 0);
    // Starting and stopping must cope with an animation that has no steps at all.
    node.Start();
    node.Stop();
    // The engine log tells about the file; the sequence is not blamed.
    EXPECT_TRUE(Warnings().empty());
    // A node without pictures can still be copied.
    std::unique_ptr<Node> copy(node.Clone("gone2"));
    EXPECT_NE(copy.get(), &node);
}

} // namespace
