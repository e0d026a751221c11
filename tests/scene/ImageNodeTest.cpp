// Picture nodes: premultiplication, the "_over" and "_mini" pictures, the
// shared cache, copies and picture changes.
#include "engine/Image.h"
#include "engine/Surface.h"
#include "scene/ImageNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using scenetest::Rgba;

// The lamp picture has an "_over" and a "_mini" file beside it and the door has neither, so the
// two cover both outcomes of the variant lookup. The sizes differ on purpose: a width of 40, 20 or
// 30 tells whether a node holds the full lamp, its mini picture or the door.
struct ImageNodeTest : scenetest::SceneTest {
    void SetUp() override
    {
        SceneTest::SetUp();
        WriteSolid("pics/lamp.png", 40, 20, Rgba(10, 200, 30));
        WriteSolid("pics/lamp_over.png", 40, 20, Rgba(250, 250, 30));
        WriteSolid("pics/lamp_mini.png", 20, 10, Rgba(10, 200, 30));
        WriteSolid("pics/door.png", 30, 60, Rgba(120, 80, 40));
    }
    // The parsed document is local and gone when this returns, so the node must have taken what it
    // needs from the element in its constructor. The fixed attributes must not be repeated in the
    // argument, because tinyxml2 refuses a duplicate attribute.
    std::unique_ptr<ImageNode> Load(const std::string& attributes)
    {
        tinyxml2::XMLDocument document;
        std::string xml = "<node item_id=\"lamp\" x=\"100\" y=\"50\" z=\"10\" layer=\"1\" " + attributes + "/>";
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        return std::make_unique<ImageNode>(*document.FirstChildElement(), nullptr);
    }
};

TEST_F(ImageNodeTest, BlendModesTwoAndThreeAndMultAlphaLoadPremultiplied)
{
    struct Case {
        const char* attributes;
        bool premultiplied;
        int blendMode;
    };
    // "2x" gives mode 2, so trailing text after the number is ignored. Mode 1 alone stays plain,
    // and mult_alpha="1" premultiplies while the blend mode stays 0.
    const Case cases[] = {
        { "blend_mode=\"3\"", true, 3 },
        { "blend_mode=\"2x\"", true, 2 },
        { "blend_mode=\"1\" mult_alpha=\"0\"", false, 1 },
        { "mult_alpha=\"1\"", true, 0 },
        { "", false, 0 },
    };
    for (const Case& c : cases) {
        // Puts the row's attributes into a failure message, since the checks below are the same
        // for each row.
        SCOPED_TRACE(c.attributes);
        std::unique_ptr<ImageNode> node = Load(std::string("file=\"resources/pics/lamp.png\" ") + c.attributes);
        EXPECT_EQ(node->premultiplied, c.premultiplied);
        EXPECT_EQ(node->hasBlendMode, c.blendMode != 0);
        EXPECT_EQ(node->entity.blendMode, c.blendMode);
        ASSERT_NE(node->GetSurface(), nullptr);
    }
    // The premultiplied copy of a file is cached apart from the plain one.
    EXPECT_NE(Load("file=\"resources/pics/lamp.png\" mult_alpha=\"1\"")->GetSurface(),
        Load("file=\"resources/pics/lamp.png\"")->GetSurface());
}

TEST_F(ImageNodeTest, HoverAndMiniPicturesAreFoundByTheFileName)
{
    std::unique_ptr<ImageNode> lamp = Load("file=\"resources/pics/lamp.png\"");
    EXPECT_TRUE(lamp->hasHover);
    ASSERT_NE(lamp->hoverPicture, nullptr);
    EXPECT_EQ(lamp->hoverPicture->Width(), 40);
    EXPECT_TRUE(lamp->hasMini);
    ASSERT_NE(lamp->GetMiniSurface(), nullptr);
    EXPECT_EQ(lamp->GetMiniSurface()->Width(), 20);
    // The stored path is the resolved one: the "resources/" prefix has been replaced by the test
    // folder.
    EXPECT_EQ(lamp->miniFile, folder + "pics/lamp_mini.png");
    EXPECT_EQ(lamp->GetWidth(), 40);
    EXPECT_EQ(lamp->GetHeight(), 20);

    std::unique_ptr<ImageNode> door = Load("file=\"resources/pics/door.png\"");
    EXPECT_FALSE(door->hasHover);
    EXPECT_EQ(door->GetMiniSurface(), nullptr);

    // The word goes before the last four characters, whatever they are.
    EXPECT_EQ(ImageNode::VariantPath("a/lamp.png", "_over"), "a/lamp_over.png");
    // The last four characters here are "jpeg" without the dot, so the word lands between the dot
    // and the extension.
    EXPECT_EQ(ImageNode::VariantPath("a/lamp.jpeg", "_over"), "a/lamp._overjpeg");
    // Three characters are too few to split off four, and the result is an empty path.
    EXPECT_EQ(ImageNode::VariantPath("abc", "_over"), "");
    // The hover file written here has the natural name, but the lookup asks for "tall._overjpeg".
    // The node therefore has no hover picture although "tall_over.jpeg" exists.
    WriteSolid("pics/tall.jpeg", 4, 4, Rgba(1, 2, 3));
    WriteSolid("pics/tall_over.jpeg", 4, 4, Rgba(1, 2, 3));
    EXPECT_FALSE(Load("file=\"resources/pics/tall.jpeg\"")->hasHover);
}

TEST_F(ImageNodeTest, NodesOfOneFileShareOneSurfaceUntilTheLastGoes)
{
    auto first = Load("file=\"resources/pics/door.png\"");
    auto second = Load("file=\"resources/pics/door.png\"");
    ENG_Surface* shared = first->GetSurface();
    EXPECT_EQ(shared, second->GetSurface());
    // Counted while both nodes live and compared relatively, so other cached surfaces do not
    // matter. The door has no variants, which is why the last release lowers the count by exactly
    // one.
    const size_t cached = resources->GetSurfaceCache().GetCachedCount();
    // Dropping one holder must not free the surface: the second node still reads its size from it.
    first.reset();
    EXPECT_EQ(resources->GetSurfaceCache().GetCachedCount(), cached);
    EXPECT_TRUE(second->GetSurface()->IsBuilt());
    EXPECT_EQ(second->GetSurface()->Width(), 30);
    second.reset();
    EXPECT_EQ(resources->GetSurfaceCache().GetCachedCount(), cached - 1);
}

TEST_F(ImageNodeTest, APictureThatDoesNotLoadLeavesANodeWithoutPicture)
{
    std::unique_ptr<ImageNode> node = Load("file=\"resources/pics/none.png\"");
    EXPECT_EQ(node->GetSurface(), nullptr);
    EXPECT_EQ(node->GetWidth(), 0);
    // This is the node's own position, which would be hit if it had a picture.
    EXPECT_FALSE(node->ContainsPoint(100, 50));
    EXPECT_FALSE(node->HitTest(100, 50));
    // Exactly one line: the absent hover and mini variants add no error of their own.
    EXPECT_EQ(CountLog("LoadSurface: Error loading Resources:"), 1);
}

TEST_F(ImageNodeTest, ACloneIsAPlainCopyOneStepUp)
{
    std::unique_ptr<ImageNode> source
        = Load("file=\"resources/pics/lamp.png\" blend_mode=\"3\" scale=\"2\" trans=\"90\" show=\"0\"");
    // Clone hands over a raw pointer that the caller owns until a map takes it.
    std::unique_ptr<Node> copy(source->Clone("lamp2"));
    auto* image = dynamic_cast<ImageNode*>(copy.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(copy->name, "lamp2");
    EXPECT_EQ(copy->file, source->file);
    // The source has z 10, and the copy gets 10 + 1 = 11 in both the node's field and its getter.
    EXPECT_EQ(copy->z, 11);
    EXPECT_EQ(copy->GetZ(), 11);
    EXPECT_EQ(copy->layer, 1);
    EXPECT_FALSE(copy->visible);
    EXPECT_FLOAT_EQ(copy->GetScaleX(), 2.0f);
    EXPECT_EQ(copy->entity.transparency, 90);
    EXPECT_TRUE(copy->hitMask);
    // Blend mode 3 made the source premultiplied, but neither setting is carried over. The copy
    // therefore uses the plain picture, which is why its surface differs from the source's below.
    EXPECT_FALSE(image->premultiplied);
    EXPECT_FALSE(image->hasBlendMode);
    EXPECT_EQ(copy->entity.blendMode, 0);
    EXPECT_TRUE(image->hasHover);
    EXPECT_FALSE(copy->registered);
    EXPECT_NE(copy->GetSurface(), source->GetSurface());
}

TEST_F(ImageNodeTest, SetImageKeepsPlaceTurnAndHotSpotAndResetsTheRest)
{
    std::unique_ptr<ImageNode> node
        = Load("file=\"resources/pics/lamp.png\" scale=\"2\" trans=\"128\" angle=\"30\" HotSpotX=\"0\" HotSpotY=\"1\"");
    // Replaces the z of 10 from the attributes, so the 7 checked later shows that SetImage keeps
    // the current z rather than the loaded one.
    node->SetPosition(300, 200, 7);
    node->SetImage(folder + "pics/door.png");
    EXPECT_EQ(node->GetWidth(), 30);
    EXPECT_EQ(node->GetHeight(), 60);
    EXPECT_FLOAT_EQ(node->GetPosX(), 300.0f);
    EXPECT_FLOAT_EQ(node->GetPosY(), 200.0f);
    EXPECT_EQ(node->GetZ(), 7);
    EXPECT_FLOAT_EQ(node->GetAngleZ(), 30.0f);
    EXPECT_FLOAT_EQ(node->GetHotSpotY(), 1.0f);
    // The offset is worked out again from the new height: hot spot 1 times 60 gives -60, where the
    // lamp's height of 20 would have given -20.
    EXPECT_FLOAT_EQ(node->entity.hotSpotOffsetY, -60.0f);
    // Scale 2 and transparency 128 belonged to the old picture's setup and go back to 1 and 255.
    EXPECT_FLOAT_EQ(node->GetScaleX(), 1.0f);
    EXPECT_EQ(node->entity.transparency, 255);
    EXPECT_EQ(node->entity.show, 1);
    EXPECT_EQ(node->file, folder + "pics/door.png");
    // The hover picture stays the old file's.
    EXPECT_TRUE(node->hasHover);
}

TEST_F(ImageNodeTest, ANodeMadeFromParametersIsShownWithoutNameOrMask)
{
    ImageNode node(Res("pics/door.png"), 40, 60, -1, 3);
    EXPECT_EQ(node.name, "");
    EXPECT_FALSE(node.hitMask);
    EXPECT_EQ(node.z, 0);
    EXPECT_EQ(node.layer, 3);
    EXPECT_FLOAT_EQ(node.GetPosX(), 40.0f);
    EXPECT_FLOAT_EQ(node.GetHotSpotX(), 0.5f);
    // The default hot spot is the middle: 0.5 times the width of 30 gives -15.
    EXPECT_EQ(node.entity.hotSpotOffsetX, -15.0f);
    EXPECT_TRUE(node.visible);
    EXPECT_EQ(node.GetWidth(), 30);
    // Without a hit mask the node can still be hit at its own position.
    EXPECT_TRUE(node.HitTest(40, 60));
    EXPECT_TRUE(node.ReloadSurface());
    ASSERT_NE(node.keptImage, nullptr);
    EXPECT_EQ(node.keptImage->width, 30);
}

} // namespace
