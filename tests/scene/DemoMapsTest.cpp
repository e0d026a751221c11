// The demo game's maps load without a warning and draw what they describe.
#include "app/ResourcePaths.h"
#include "app/UTFTextMap.h"
#include "scene/ComplexNode.h"
#include "scene/ComplexNodeManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/TextNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Loads the demo's real map files, and one written on the spot, then checks them in two ways: by
// the nodes they yield and by pixels of the drawn frame. The fixture loads the UI and game text
// tables first, so that text nodes can find their strings by id. Each test loads its maps, looks
// for warnings, and compares a few pixels with expected colours or counts bright ones where
// letters should be. Pixel positions assume a frame 1024 wide.
bool Near(const std::array<int, 4>& pixel, int r, int g, int b, int tolerance = 12)
{
    // The tolerance is inclusive and applies to each channel alone: red 10 with tolerance 40
    // accepts 0 to 50. The fourth value of the pixel is not compared.
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance
        && std::abs(pixel[2] - b) <= tolerance;
}

std::string Describe(const std::array<int, 4>& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// With the demo's text tables.
struct DemoMapsTest : scenetest::DemoTest {
    void SetUp() override
    {
        DemoTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so this one has to
        // ask before it goes on.
        if (HasFatalFailure())
            return;
        UTFTextMap::Instance()->Load(ResolveResourcePath("resources/text/en/textui.xml"), UTFTextMap::UI);
        UTFTextMap::Instance()->Load(ResolveResourcePath("resources/text/en/text.xml"), UTFTextMap::Game);
    }
};

TEST_F(DemoMapsTest, TheFirstSceneDrawsItsPicturesAndTexts)
{
    LMap map;
    ASSERT_TRUE(map.Load(ResolveResourcePath("resources/maps/scene1.xml"), nullptr, true));
    // The streamed message is evaluated only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    for (const char* name : { "t_Background", "Moon", "Door", "Chest", "Lantern", "Key", "Stone", "t_Title", "t_Intro" }) {
        Node* node = map.GetNode(name);
        // Fatal, because the next lines dereference the node.
        ASSERT_NE(node, nullptr) << name;
        EXPECT_NE(node->GetSurface(), nullptr) << name;
        EXPECT_TRUE(node->registered) << name;
    }
    EXPECT_EQ(map.GetNode("Lantern")->hitMask, true);
    // The chest's close-up, with its lining, amulet, gem and sparks.
    ComplexNode* zone = ComplexNodeManager::Instance()->FindZone("ChestZone");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->trigger, "Chest");
    EXPECT_EQ(zone->items.size(), 4u);
    EXPECT_EQ(zone->width, 480);
    EXPECT_EQ(zone->backgroundName, "t_ChestBackground");
    EXPECT_EQ(map.GetNode("t_Background")->GetWidth(), 1024);
    EXPECT_EQ(dynamic_cast<TextNode*>(map.GetNode("t_Title"))->font, "Title");
    EXPECT_EQ(dynamic_cast<TextNode*>(map.GetNode("t_Intro"))->font, "Main");

    scenetest::Frame frame = scenetest::DrawLayers({ 0, 1, 2 });
    frame.Keep("scene1");
    ASSERT_EQ(frame.width, 1024);
    // Night sky, the moon, the lantern's glass, the chest's lock, the key.
    EXPECT_TRUE(Near(frame.At(300, 300), 10, 14, 40, 40)) << Describe(frame.At(300, 300));
    EXPECT_TRUE(Near(frame.At(820, 150), 250, 244, 214, 20)) << Describe(frame.At(820, 150));
    // The sums give (348, 632), the pixel the failure message prints.
    EXPECT_TRUE(Near(frame.At(360 - 32 + 20, 640 - 48 + 40), 220, 160, 70, 20))
        << Describe(frame.At(348, 632));
    EXPECT_TRUE(Near(frame.At(650, 650), 200, 180, 90, 20)) << Describe(frame.At(650, 650));
    // Title: light letters in the top band.
    int lit = 0;
    // One row of 624 pixels at y 48 is sampled. The night sky's red is near 10, so a value above
    // 180 has to come from something much lighter.
    for (int x = 200; x < 824; ++x)
        lit += frame.At(x, 48)[0] > 180 ? 1 : 0;
    EXPECT_GT(lit, 30);
}

// A right-aligned line of a right-to-left script in the demo's font, as a
// text node of a map lays it out: it ends near its box's right edge
// (800 + 150).
TEST_F(DemoMapsTest, ARightAlignedLineOfAnotherScriptEndsAtItsBoxsRightEdge)
{
    test::TempDir folder;
    const std::string texts = folder.str() + "/text.xml", mapFile = folder.str() + "/sign.xml";
    // The temporary stream closes at the end of its statement, so the file is complete before it
    // is loaded.
    std::ofstream(texts) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<texts><text id=\"sign\" t=\"\u05DD\u05D9\u05E1\u05E0\u05E4\u05D4 "
                            "\u05E7\u05DE\u05E2\"/></texts>\n";
    // x is the middle of the box: width 300 around 800 spans 650 to 950.
    std::ofstream(mapFile) << "<map><nodes><textnode item_id=\"t_Sign\" text=\"sign\" font=\"Main\" x=\"800\" "
                              "y=\"300\" z=\"12\" layer=\"2\" width=\"300\" height=\"30\" align=\"right\" "
                              "valign=\"center\" text_color=\"f0c080\"/></nodes></map>\n";
    ASSERT_TRUE(UTFTextMap::Instance()->Load(texts, UTFTextMap::Game));
    LMap map;
    ASSERT_TRUE(map.Load(mapFile, nullptr, true));
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    ASSERT_NE(map.GetNode("t_Sign"), nullptr);
    scenetest::Frame frame = scenetest::DrawLayers({ 2 });
    frame.Keep("sign-rtl");
    // Starting values are inverted so that the first lit pixel replaces both. With none lit,
    // rightmost stays 0 and fails its check below.
    int leftmost = 1024, rightmost = 0;
    // The columns reach 50 pixels past the box on both sides, so text spilling out of it is seen
    // too.
    for (int y = 290; y < 310; ++y)
        for (int x = 600; x < 1000; ++x)
            if (frame.At(x, y)[0] > 180) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    EXPECT_GT(rightmost, 930);
    EXPECT_LT(rightmost, 951);
    // A line starting at the left edge, or filling the whole box, would fail here.
    EXPECT_GT(leftmost, 650) << "a short line, laid out from the right";
}

TEST_F(DemoMapsTest, TheSecondSceneAndTheLoadingScreenMapsLoadCleanly)
{
    LMap scene;
    ASSERT_TRUE(scene.Load(ResolveResourcePath("resources/maps/scene2.xml"), nullptr, true));
    for (const char* name : { "t_Background", "Book", "Candle", "t_Title" })
        EXPECT_NE(scene.GetNode(name)->GetSurface(), nullptr) << name;
    scenetest::Frame frame = scenetest::DrawLayers({ 0, 1, 2 });
    frame.Keep("scene2");
    EXPECT_TRUE(Near(frame.At(240, 392), 150, 30, 40, 20)) << Describe(frame.At(240, 392));
    scene.Clear();

    LMap logos, loader;
    ASSERT_TRUE(logos.Load(ResolveResourcePath("resources/logo/logo.xml")));
    ASSERT_TRUE(loader.Load(ResolveResourcePath("resources/logo/loader.xml")));
    EXPECT_EQ(logos.AllNodes().size(), 2u);
    // Fatal checks for the two names come first; the loop below then wants a surface on every node
    // of this map.
    ASSERT_NE(loader.GetNode("t_Loader_Stripe"), nullptr);
    ASSERT_NE(loader.GetNode("t_LoadingFront"), nullptr);
    for (Node* node : loader.AllNodes())
        EXPECT_NE(node->GetSurface(), nullptr) << node->name;
    // Checked once at the end, this covers the loading of all three maps.
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace
