// The attributes every node kind shares, the node's setters and the two hit
// tests, on nodes built from map elements.
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/Surface.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "tests/scene/SceneTestSupport.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using scenetest::Rgba;
using Strings = std::vector<std::string>;

// Builds single nodes from XML strings, without a map around them, and checks the fields, the
// logged warnings, the drawn entity and the hit tests. NodeTest covers the base node: attributes
// fill its fields, ApplyAttributes carries them to the entity, and the setters then change the
// entity and sometimes the fields. HitTest loads a half clear picture under two names, because a
// name starting with "t_" leaves the picture's mask out of the test. Most checks run from tables
// whose cases each build fresh nodes, so a case cannot depend on the one before.
struct NodeTest : scenetest::SceneTest {
    // A base node built from one element.
    std::unique_ptr<Node> Build(const std::string& xml, NodeZone* zone = nullptr)
    {
        // The document is gone when Build returns, so a node must copy whatever it needs from its
        // element. The text has to be one well-formed element.
        tinyxml2::XMLDocument document;
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
        return std::make_unique<Node>(*document.FirstChildElement(), zone);
    }
};

// A zone whose layer, 9, differs from the layers written in the elements, so a match can only come
// from the zone. AddNode just records the pointer and takes no ownership; the test's unique_ptr
// keeps that.
struct FixedZone : NodeZone {
    int ZoneLayer() const override { return 9; }
    void AddNode(Node* node) override { added.push_back(node); }
    std::vector<Node*> added;
};

TEST_F(NodeTest, CommonAttributesWithTheirDefaultsAndWarnings)
{
    // The warnings are the complete log of the case in order, so an empty list means that none may
    // appear.
    struct Case {
        const char* name;
        std::string xml;
        std::function<void(const Node&)> check;
        Strings warnings;
    };
    const Case cases[] = {
        { "every attribute",
            "<node item_id=\"door\" file_surface=\"resources/a.png\" file=\"resources/b.png\" x=\"10.5\" y=\"-4\" "
            "z=\"3\" layer=\"2\" tint_r=\"1\" tint_g=\"2\" tint_b=\"3\" show=\"0\" HotSpotX=\"0\" HotSpotY=\"1\" "
            "angle=\"90\" trans=\"128\" mirror_x=\"1\" mirror_y=\"2x\" scale=\"2\" if_wrap=\"7\" "
            "region_width=\"4\" region_height=\"5\"/>",
            [this](const Node& n) {
                EXPECT_EQ(n.name, "door");
                EXPECT_TRUE(n.hitMask);
                // With both attributes given, file_surface wins over file.
                EXPECT_EQ(n.file, folder + "a.png");
                EXPECT_FLOAT_EQ(n.x, 10.5f);
                EXPECT_FLOAT_EQ(n.y, -4.0f);
                EXPECT_EQ(n.z, 3);
                EXPECT_EQ(n.layer, 2);
                // Packs the three tints into one number, 1 * 10000 + 2 * 100 + 3 = 10203, so
                // swapped channels would show.
                EXPECT_EQ(n.tintR * 10000 + n.tintG * 100 + n.tintB, 10203);
                EXPECT_FALSE(n.visible);
                EXPECT_FLOAT_EQ(n.hotSpotX, 0.0f);
                EXPECT_FLOAT_EQ(n.hotSpotY, 1.0f);
                EXPECT_FLOAT_EQ(n.angle, 90.0f);
                EXPECT_EQ(n.transparency, 128);
                EXPECT_TRUE(n.mirrorX);
                // The mirror flags are read leniently: "2x" counts as true here and "abc" as false
                // further down, both without a warning. The show attribute is strict and warns
                // about "yes".
                EXPECT_TRUE(n.mirrorY);
                EXPECT_FLOAT_EQ(n.scale, 2.0f);
                EXPECT_TRUE(n.wrap);
                EXPECT_EQ(n.regionWidth, 4);
                EXPECT_EQ(n.regionHeight, 5);
                EXPECT_TRUE(n.enabled);
                EXPECT_FALSE(n.registered);
            },
            {} },
        { "required ones only",
            "<node item_id=\"t_lamp\" file=\"resources/b.png\" x=\"1\" y=\"2\" z=\"0\" layer=\"0\"/>",
            [this](const Node& n) {
                EXPECT_FALSE(n.hitMask);
                EXPECT_EQ(n.file, folder + "b.png");
                EXPECT_TRUE(n.visible);
                EXPECT_FLOAT_EQ(n.hotSpotX, 0.5f);
                EXPECT_FLOAT_EQ(n.hotSpotY, 0.5f);
                // An untinted node has 255 in each channel, 765 in all.
                EXPECT_EQ(n.tintR + n.tintG + n.tintB, 765);
                EXPECT_FLOAT_EQ(n.scale, 1.0f);
                EXPECT_EQ(n.transparency, 255);
                EXPECT_FALSE(n.mirrorX || n.mirrorY || n.wrap);
            },
            {} },
        { "missing required ones", "<node y=\"1\"/>",
            [](const Node& n) {
                // A missing name leaves the later warnings ending in a blank after "node = ". A
                // missing file gives no warning in a base node.
                EXPECT_EQ(n.name, "");
                EXPECT_FALSE(n.hitMask);
                EXPECT_EQ(n.file, "");
                EXPECT_FLOAT_EQ(n.x, 0.0f);
            },
            { "Game: Load map error: Required attribute missing: item_id",
                "Game: Load map error: Required attribute missing: x for node = ",
                "Game: Load map error: Required attribute missing: z for node = ",
                "Game: Load map error: Required attribute missing: layer for node = " } },
        { "malformed numbers keep their defaults",
            "<node item_id=\"n\" x=\"1O\" y=\"2\" z=\"3.5\" layer=\"1\" show=\"yes\" scale=\"nan\" "
            "HotSpotX=\"1e9\" angle=\"inf\" trans=\"\" mirror_x=\"abc\"/>",
            [](const Node& n) {
                // The value is a one followed by the letter O. A number must be valid as a whole:
                // it is not cut at the first bad character, and "3.5" is not rounded for z. The
                // value 1e9 is a proper number but is refused for a hot spot. The warnings follow
                // the order in which the node reads its attributes, not their order in the
                // element, which is why scale comes last.
                EXPECT_FLOAT_EQ(n.x, 0.0f);
                EXPECT_EQ(n.z, 0);
                EXPECT_TRUE(n.visible);
                EXPECT_FLOAT_EQ(n.scale, 1.0f);
                EXPECT_FLOAT_EQ(n.hotSpotX, 0.5f);
                EXPECT_FLOAT_EQ(n.angle, 0.0f);
                EXPECT_EQ(n.transparency, 255);
                EXPECT_FALSE(n.mirrorX);
            },
            { "Game: Load map error: Invalid value of attribute x: \"1O\" for node = n",
                "Game: Load map error: Invalid value of attribute z: \"3.5\" for node = n",
                "Game: Load map error: Invalid value of attribute show: \"yes\" for node = n",
                "Game: Load map error: Invalid value of attribute HotSpotX: \"1e9\" for node = n",
                "Game: Load map error: Invalid value of attribute angle: \"inf\" for node = n",
                "Game: Load map error: Invalid value of attribute trans: \"\" for node = n",
                "Game: Load map error: Invalid value of attribute scale: \"nan\" for node = n" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the log anew for each case keeps the warnings of earlier cases out of the
        // comparison.
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        std::unique_ptr<Node> node = Build(c.xml);
        c.check(*node);
        EXPECT_EQ(Warnings(), c.warnings);
    }
}

TEST_F(NodeTest, InsideAZoomZoneTheNodeTakesTheZoneLayer)
{
    FixedZone zone;
    std::unique_ptr<Node> node = Build("<node item_id=\"a\" x=\"1\" y=\"2\" z=\"3\" layer=\"4\"/>", &zone);
    EXPECT_EQ(node->layer, 9);
    // Inside a zone the layer attribute may be missing without the warning that a node outside a
    // zone gives.
    node = Build("<node item_id=\"a\" x=\"1\" y=\"2\" z=\"3\"/>", &zone);
    EXPECT_EQ(node->layer, 9);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(NodeTest, SettersChangeTheEntityAndOnlyPositionWritesBack)
{
    std::unique_ptr<Node> node = Build(
        "<node item_id=\"a\" x=\"10\" y=\"20\" z=\"4\" layer=\"0\" scale=\"2\" angle=\"30\" trans=\"100\"/>");
    // The getters below read the entity, which has the element's values only after this call.
    node->ApplyAttributes();
    EXPECT_FLOAT_EQ(node->GetPosX(), 10.0f);
    EXPECT_EQ(node->GetZ(), 4);
    EXPECT_FLOAT_EQ(node->GetScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(node->GetAngleZ(), 30.0f);
    EXPECT_EQ(node->entity.transparency, 100);

    // The form with two arguments leaves z alone; the one with three writes it to the node as
    // well.
    node->SetPosition(5, 6);
    EXPECT_EQ(node->z, 4);
    EXPECT_EQ(node->GetZ(), 4);
    node->SetPosition(7, 8, 5);
    EXPECT_EQ(node->z, 5);
    EXPECT_FLOAT_EQ(node->x, 7.0f);
    node->SetScale(3, 4);
    node->SetAngleZ(45);
    // Too large a value is clamped to 255; cut down to a byte, 300 would have become 44.
    node->SetTransparency(300);
    EXPECT_FLOAT_EQ(node->scale, 2.0f);
    EXPECT_FLOAT_EQ(node->GetScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(node->angle, 30.0f);
    EXPECT_FLOAT_EQ(node->GetAngleZ(), 45.0f);
    EXPECT_EQ(node->entity.transparency, 255);
    // Red is in the lowest byte: 0x00332211 gives red 0x11, green 0x22 and blue 0x33. Tint reaches
    // the node's fields as well as the entity, unlike scale, angle and hot spot.
    node->SetTint(0x00332211);
    EXPECT_EQ(node->tintR * 10000 + node->tintG * 100 + node->tintB, 0x11 * 10000 + 0x22 * 100 + 0x33);
    EXPECT_EQ(node->entity.tintG, 0x22);
    node->SetHotSpot(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(node->GetHotSpotY(), 1.0f);
    EXPECT_FLOAT_EQ(node->hotSpotY, 0.5f);
    // Clone hands back the node itself, so the result must not be deleted as a separate object.
    EXPECT_EQ(node->Clone("other"), node.get());
}

TEST_F(NodeTest, VisibilityAndEnablingDecideTogetherWhetherTheEntityShows)
{
    std::unique_ptr<Node> node = Build("<node item_id=\"a\" x=\"1\" y=\"2\" z=\"3\" layer=\"0\"/>");
    // The two setters are not symmetrical. SetVisible(true) on a disabled node records the wish
    // but keeps the entity hidden, while SetEnabled(true) shows the entity even though visible is
    // false.
    node->SetEnabled(false);
    node->SetVisible(true);
    EXPECT_TRUE(node->visible);
    EXPECT_EQ(node->entity.show, 0);
    node->SetVisible(false);
    node->SetEnabled(true);
    EXPECT_FALSE(node->visible);
    EXPECT_EQ(node->entity.show, 1);
}

// Pictures of 100 x 50 whose left half is opaque and right half clear, at
// (200, 100).
struct HitTest : scenetest::SceneTest {
    void SetUp() override
    {
        SceneTest::SetUp();
        WritePicture("half.png", 100, 50, [](int x, int) { return x < 50 ? Rgba(200, 0, 0) : Rgba(0, 0, 0, 0); });
    }
    // The extra text is added to the element's attributes; without a hot spot in it, the picture
    // is centred on (200, 100). The name decides whether clear pixels count: "door" consults the
    // mask, "t_door" does not.
    std::unique_ptr<ImageNode> Load(const std::string& name, const std::string& extra = "")
    {
        tinyxml2::XMLDocument document;
        std::string xml = "<node item_id=\"" + name + "\" file=\"resources/half.png\" x=\"200\" y=\"100\" z=\"0\" "
            + "layer=\"0\" " + extra + "/>";
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        auto node = std::make_unique<ImageNode>(*document.FirstChildElement(), nullptr);
        EXPECT_NE(node->GetSurface(), nullptr);
        return node;
    }
};

TEST_F(HitTest, RectangleWithEdgesThenTheMaskOfNamedNodes)
{
    struct Case {
        const char* extra;
        float x, y;
        bool named, scenery;
    };
    // For (260, 110) the mask column is 260 - 200 = 60, in the clear half, so only the scenery
    // node is hit. The far edges belong to the rectangle: (249, 150) gives row 50 although the
    // rows are 0 to 49, and still hits, so the mask lookup has to cope with an index one past the
    // end. At scale 2, x = 290 gives column 90 / 2 = 45, opaque, and 310 gives 55, clear.
    const Case cases[] = {
        // Hot spot 0, 0: the picture from (200, 100) to (300, 150).
        { "HotSpotX=\"0\" HotSpotY=\"0\"", 210, 110, true, true },
        { "HotSpotX=\"0\" HotSpotY=\"0\"", 260, 110, false, true },
        { "HotSpotX=\"0\" HotSpotY=\"0\"", 200, 100, true, true },
        { "HotSpotX=\"0\" HotSpotY=\"0\"", 249, 150, true, true },
        { "HotSpotX=\"0\" HotSpotY=\"0\"", 300, 150, false, true },
        { "HotSpotX=\"0\" HotSpotY=\"0\"", 199.9f, 110, false, false },
        { "HotSpotX=\"0\" HotSpotY=\"0\"", 210, 150.1f, false, false },
        // Centred on (200, 100).
        { "", 150, 75, true, true },
        { "", 240, 120, false, true },
        { "", 251, 100, false, false },
        // Scale 2: from (200, 100) to (400, 200), mask pixel (dx / 2, dy / 2).
        { "HotSpotX=\"0\" HotSpotY=\"0\" scale=\"2\"", 290, 150, true, true },
        { "HotSpotX=\"0\" HotSpotY=\"0\" scale=\"2\"", 310, 150, false, true },
        { "HotSpotX=\"0\" HotSpotY=\"0\" scale=\"2\"", 400, 200, false, true },
        { "HotSpotX=\"0\" HotSpotY=\"0\" scale=\"2\"", 401, 200, false, false },
        // Rotation and mirroring are not considered.
        { "HotSpotX=\"0\" HotSpotY=\"0\" angle=\"90\" mirror_x=\"1\"", 210, 110, true, true },
        // A picture scaled to nothing covers nothing.
        { "HotSpotX=\"0\" HotSpotY=\"0\" scale=\"0\"", 200, 100, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extra) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(Load("door", c.extra)->HitTest(c.x, c.y), c.named);
        EXPECT_EQ(Load("t_door", c.extra)->HitTest(c.x, c.y), c.scenery);
    }
}

TEST_F(HitTest, WhoLoadedTheSharedPictureFirstDoesNotMatter)
{
    // Both nodes share one surface, as the pointer check below shows. The named node therefore
    // needs its mask even when scenery, which has no use for one, loaded the picture first.
    for (bool namedFirst : { true, false }) {
        SCOPED_TRACE(namedFirst ? "named first" : "scenery first");
        std::unique_ptr<ImageNode> first = Load(namedFirst ? "door" : "t_door", "HotSpotX=\"0\" HotSpotY=\"0\"");
        std::unique_ptr<ImageNode> second = Load(namedFirst ? "t_door" : "door", "HotSpotX=\"0\" HotSpotY=\"0\"");
        ImageNode& named = namedFirst ? *first : *second;
        ImageNode& scenery = namedFirst ? *second : *first;
        EXPECT_EQ(named.GetSurface(), scenery.GetSurface());
        EXPECT_FALSE(named.HitTest(260, 110));
        EXPECT_TRUE(scenery.HitTest(260, 110));
        EXPECT_FALSE(named.ContainsPoint(260, 110));
        EXPECT_TRUE(scenery.ContainsPoint(260, 110));
    }
}

TEST_F(HitTest, ContainsPointTurnsMirrorsAndScalesThePicture)
{
    // The expected results for "door" and "t_door" at the same point.
    struct Case {
        const char* extra;
        float x, y;
        bool named, scenery;
    };
    // The point is taken back into the unturned picture. At 90 degrees, (200, 70) lies 30 above
    // the centre, which becomes 30 to the left of it: column 50 - 30 = 20, opaque. Mirrored, (230,
    // 100) is column 80, and 100 - 80 = 20 is opaque again. At scale 2, (120, 100) is 80 / 2 = 40
    // left of the centre, column 10.
    const Case cases[] = {
        // Centred on (200, 100): the left half covers x 150..199.
        { "", 170, 100, true, true },
        { "", 230, 100, false, true },
        { "", 200, 70, false, false },
        // Turned by 90 degrees: 50 wide, 100 high; the opaque half is on top.
        { "angle=\"90\"", 200, 70, true, true },
        { "angle=\"90\"", 200, 130, false, true },
        { "angle=\"90\"", 170, 100, false, false },
        // Mirrored: the mask column is W - u.
        { "mirror_x=\"1\"", 170, 100, false, true },
        { "mirror_x=\"1\"", 230, 100, true, true },
        // Scale 2: 200 x 100 around the centre.
        { "scale=\"2\"", 120, 100, true, true },
        { "scale=\"2\"", 280, 140, false, true },
        { "scale=\"0\"", 200, 100, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extra) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(Load("door", c.extra)->ContainsPoint(c.x, c.y), c.named);
        EXPECT_EQ(Load("t_door", c.extra)->ContainsPoint(c.x, c.y), c.scenery);
    }
}

TEST_F(HitTest, ScalesThatAreNoNumbersHitNothing)
{
    // A scenery node leaves the mask out, so only the rectangle decides. The point tested is the
    // picture's centre, which any usable scale would hit.
    std::unique_ptr<ImageNode> node = Load("t_door");
    // Comparisons with NaN are false, so a check that only rejects points beyond the edges would
    // let it through as a hit.
    for (float bad : { std::nanf(""), std::numeric_limits<float>::infinity(), 0.0f }) {
        // SetScale changes the entity and not the node's scale field, so the hit tests must be
        // working from the entity's value.
        node->SetScale(bad, bad);
        EXPECT_FALSE(node->HitTest(200, 100));
        EXPECT_FALSE(node->ContainsPoint(200, 100));
    }
    // Huge but finite scales still count: 100 * 1e30 = 1e32 fits in a float, so the size does not
    // overflow to infinity.
    node->SetScale(1e30f, 1e30f);
    EXPECT_TRUE(node->HitTest(200, 100));
}

} // namespace
