// Text nodes: layout flags, colours, text block size, background and mask,
// shadow, text lookup and changing the text at run time.
#include "app/UTFTextMap.h"
#include "engine/Surface.h"
#include "scene/LMap.h"
#include "scene/TextNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using scenetest::Rgba;

// Each test starts from three small text tables and builds its nodes through Load, one XML element
// at a time. The id "both" stands in all three tables with different words, so the text that comes
// back tells which table answered; "only_ui" stands in one only. "t_caption" is also the item_id
// that Load gives its nodes, so a text exists under a clone's source name.
struct TextNodeTest : scenetest::SceneTest {
    void SetUp() override
    {
        SceneTest::SetUp();
        Write("text/ui.xml", "<texts><text id=\"only_ui\" t=\"From the interface\"/>"
                             "<text id=\"both\" t=\"UI both\"/></texts>");
        Write("text/game.xml", "<texts><text id=\"hello\" t=\"Hello there\"/><text id=\"both\" t=\"Game both\"/>"
                               "<text id=\"t_caption\" t=\"Copied\"/></texts>");
        Write("text/diary.xml", "<texts><text id=\"both\" t=\"Diary both\"/></texts>");
        UTFTextMap* texts = UTFTextMap::Instance();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // table that did not load.
        ASSERT_TRUE(texts->Load(folder + "text/ui.xml", UTFTextMap::UI));
        ASSERT_TRUE(texts->Load(folder + "text/game.xml", UTFTextMap::Game));
        ASSERT_TRUE(texts->Load(folder + "text/diary.xml", UTFTextMap::Diary));
    }
    // Builds a node from one element, with the given attributes added after the fixed ones. The
    // document dies on return, so the node must take everything it needs from the element while it
    // is being constructed.
    std::unique_ptr<TextNode> Load(const std::string& attributes)
    {
        tinyxml2::XMLDocument document;
        std::string xml = "<textnode item_id=\"t_caption\" x=\"100\" y=\"50\" z=\"2\" layer=\"1\" " + attributes + "/>";
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
        // used in a function that returns one.
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        return std::make_unique<TextNode>(*document.FirstChildElement(), nullptr);
    }
};

TEST_F(TextNodeTest, AlignmentWordsGiveTheLayoutFlags)
{
    struct Case {
        const char* attributes;
        int flags;
        bool rendered;
    };
    // The expected flags are sums of bits: 0x100 is in every row, the horizontal word adds 0x1
    // (also the default), 0x2 for center or 0x4 for right, and the vertical word adds 0x8 for top,
    // 0x10 as the default or 0x20 for bottom. "RIGHT" with "Top" is thus 0x100 + 0x4 + 0x8 =
    // 0x10c. Upper and lower case count the same. An unknown word does not fall back to the
    // default: its group stays without a bit ("middle" with "top" is 0x108) and the node gets no
    // picture.
    const Case cases[] = {
        { "", 0x111, true },
        { "align=\"Center\" valign=\"bottom\"", 0x122, true },
        { "align=\"RIGHT\" valign=\"Top\"", 0x10c, true },
        { "align=\"middle\" valign=\"top\"", 0x108, false },
        { "valign=\"upper\"", 0x101, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto node = Load(std::string("text=\"hello\" font=\"sans\" width=\"200\" height=\"40\" ") + c.attributes);
        EXPECT_EQ(node->layoutFlags, c.flags);
        EXPECT_EQ(node->GetSurface() != nullptr, c.rendered);
    }
}

TEST_F(TextNodeTest, TextColourWinsOverTheTintAndTheNodeHasNoMask)
{
    // Both tint attributes contradict the text colour: red would be 0 and green 9 if they won,
    // where ff0000 gives 255 and 0. The same colour has to reach the entity as well as the node's
    // own fields.
    auto node = Load("text=\"hello\" font=\"sans\" width=\"200\" height=\"40\" tint_r=\"0\" tint_g=\"9\" "
                     "text_color=\"ff0000\"");
    EXPECT_EQ(node->tintR, 255);
    EXPECT_EQ(node->tintG, 0);
    EXPECT_EQ(node->entity.tintR, 255);
    EXPECT_EQ(node->entity.tintB, 0);
    EXPECT_FALSE(node->hitMask);
    ASSERT_NE(node->GetSurface(), nullptr);
    EXPECT_EQ(node->GetWidth(), 200);
    EXPECT_EQ(node->GetHeight(), 40);
    // Hit anywhere in its rectangle, centred on (100, 50).
    EXPECT_TRUE(node->HitTest(1, 31));
    // A box of 200 x 40 around (100, 50) covers x from 0 to 200 and y from 30 to 70. The two hits
    // lie one pixel inside opposite corners and the miss one pixel past the right side.
    EXPECT_TRUE(node->HitTest(199, 69));
    EXPECT_FALSE(node->HitTest(201, 50));
}

TEST_F(TextNodeTest, TheTextBlockSize)
{
    // The picture's size differs from every size the attributes below ask for, so the result shows
    // where it came from.
    WriteSolid("pics/board.png", 240, 90, Rgba(40, 40, 40));
    struct Case {
        const char* attributes;
        int width, height;
        bool rendered;
    };
    // The default of 10 x 50 belongs to the pair, not to each attribute: a height alone leaves the
    // width at 0, and nothing can be rendered. A widthT of 0 does not stop the rendering when
    // there is a background.
    const Case cases[] = {
        // 10 x 50 when nothing gives a size (too narrow for any text).
        { "", 10, 50, false },
        { "height=\"40\"", 0, 40, false },
        { "width=\"300\" height=\"30\"", 300, 30, true },
        // A background gives its own size whatever the attributes say.
        { "file_surface=\"resources/pics/board.png\" width=\"10\" height=\"10\"", 240, 90, true },
        { "file_surface=\"resources/pics/board.png\" leftT=\"20\" widthT=\"0\"", 240, 90, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto node = Load(std::string("text=\"hello\" font=\"sans\" ") + c.attributes);
        EXPECT_EQ(node->areaWidth, c.width);
        EXPECT_EQ(node->areaHeight, c.height);
        // The area is set even where nothing is rendered, so it is compared in every row; the
        // picture's size is read only where there is a picture.
        ASSERT_EQ(node->GetSurface() != nullptr, c.rendered);
        if (c.rendered) {
            EXPECT_EQ(node->GetWidth(), c.width);
            EXPECT_EQ(node->GetHeight(), c.height);
        }
    }
    auto framed = Load("text=\"hello\" font=\"sans\" file_surface=\"resources/pics/board.png\" leftT=\"20\" "
                       "topT=\"5\" widthT=\"0\" heightT=\"60\" blend_mode=\"1\"");
    EXPECT_FLOAT_EQ(framed->textLeft, 20.0f);
    EXPECT_FLOAT_EQ(framed->textHeight, 60.0f);
    EXPECT_EQ(framed->blendMode, 1);
    EXPECT_NE(framed->background, nullptr);
    // Without "file_surface" the rectangle is not read.
    auto plain = Load("text=\"hello\" font=\"sans\" width=\"100\" height=\"30\" leftT=\"20\" blend_mode=\"1\"");
    EXPECT_FLOAT_EQ(plain->textLeft, 0.0f);
    EXPECT_EQ(plain->blendMode, 0);
}

TEST_F(TextNodeTest, MissingTextBackgroundAndMaskAreReported)
{
    // Without a "text" attribute the node is still built, only without a picture, and the first
    // warning below names it by its item_id.
    auto node = Load("font=\"sans\" width=\"200\" height=\"40\"");
    EXPECT_EQ(node->GetSurface(), nullptr);
    auto framed = Load("text=\"hello\" font=\"sans\" width=\"200\" height=\"40\" file_surface=\"resources/pics/gone.png\" "
                       "file_Masksurface=\"resources/pics/nomask.png\"");
    // Rendering goes on without them.
    EXPECT_NE(framed->GetSurface(), nullptr);
    EXPECT_EQ(framed->background, nullptr);
    EXPECT_EQ(framed->mask, nullptr);
    Write("pics/broken.png", "not a picture");
    // Here the background is named by "file" and not by "file_surface"; it is loaded and reported
    // as a background all the same.
    auto broken = Load("text=\"hello\" font=\"sans\" width=\"200\" height=\"40\" file=\"resources/pics/broken.png\"");
    EXPECT_EQ(broken->background, nullptr);
    // The list holds the warnings of all three nodes in the order they were loaded, with
    // "resources/" replaced by the test folder. A missing file gives one line, while a file that
    // is there but is no picture gives two: one about the image and one from the node. Comparing
    // the whole list also shows that nothing else was reported.
    EXPECT_EQ(Warnings(), (std::vector<std::string> {
                              "Game: Load map error: Required attribute missing: text for node = t_caption",
                              "Game: Load TextNode surface error: file load " + folder + "pics/gone.png",
                              "Game: Load TextNode mask surface error: file load " + folder + "pics/nomask.png",
                              "Image " + folder + "pics/broken.png: the content is not a known picture format",
                              "Game: Load TextNode surface error: create " + folder + "pics/broken.png",
                          }));
}

TEST_F(TextNodeTest, ShadowNeedsAnOffsetAndAlpha)
{
    struct Case {
        const char* attributes;
        bool on;
    };
    // Alpha 0 switches the shadow off whatever the offset, and alpha without an offset does too.
    // An offset on one axis is enough, and it may be negative.
    const Case cases[] = {
        { "shadow_dx=\"2\" shadow_alpha=\"0\"", false },
        { "shadow_alpha=\"128\"", false },
        { "shadow_dy=\"-1\" shadow_alpha=\"128\" shadow_color=\"0000ff\"", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto node = Load(std::string("text=\"hello\" font=\"sans\" width=\"200\" height=\"40\" ") + c.attributes);
        EXPECT_EQ(node->entity.shadow.enabled != 0, c.on);
    }
    auto node = Load("text=\"hello\" font=\"sans\" width=\"200\" height=\"40\" shadow_dx=\"3\" shadow_dy=\"4\" "
                     "shadow_alpha=\"99\" shadow_color=\"102030\"");
    EXPECT_EQ(node->entity.shadow.offsetX, 3);
    EXPECT_EQ(node->entity.shadow.offsetY, 4);
    EXPECT_EQ(node->entity.shadow.alpha, 99);
    // Puts the three channels into one number: 16, 32 and 48 give 163248. Swapped channels would
    // give another number, for example 164832 with green and blue exchanged.
    EXPECT_EQ(node->entity.shadow.r * 10000 + node->entity.shadow.g * 100 + node->entity.shadow.b,
        0x10 * 10000 + 0x20 * 100 + 0x30);
}

TEST_F(TextNodeTest, TextsAreLookedUpInTheTableThenEverywhereThenShownAsTheirId)
{
    EXPECT_EQ(TextNode::LookUpText(UTFTextMap::Game, "hello"), L"Hello there");
    // The id is missing from the game table, so the search goes on to the other tables.
    EXPECT_EQ(TextNode::LookUpText(UTFTextMap::Game, "only_ui"), L"From the interface");
    // All three tables know this id; the one asked for comes before the others.
    EXPECT_EQ(TextNode::LookUpText(UTFTextMap::Diary, "both"), L"Diary both");
    EXPECT_EQ(TextNode::LookUpText(UTFTextMap::Game, "No such id"), L"No such id");
    // An unknown id is decoded as UTF-8 on its way to wide text: the bytes d7 a9 become the one
    // character U+05E9, so four bytes give two characters and not four.
    EXPECT_EQ(TextNode::LookUpText(UTFTextMap::Game, "\xd7\xa9\xd7\x9c"), L"\u05e9\u05dc");
}

TEST_F(TextNodeTest, SetTextRendersOnlyChangesAndKeepsTheOldTextWhenRenderingFails)
{
    auto node = Load("text=\"hello\" font=\"sans\" width=\"200\" height=\"40\"");
    ENG_Surface* fromMap = node->GetSurface();
    ASSERT_NE(fromMap, nullptr);
    // The field holds only what SetText has set, not the text that came from the map, although
    // that text is already on the picture. This is why the first SetText below cannot take its
    // text for a repeat.
    EXPECT_EQ(node->text, L"");

    // The first call renders even when it repeats the map's text.
    EXPECT_TRUE(node->SetText(L"Hello there"));
    ENG_Surface* first = node->GetSurface();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(node->text, L"Hello there");
    EXPECT_TRUE(node->SetText(L"Hello there"));
    // The unchanged pointer shows that the repeated text was accepted without making a new
    // picture.
    EXPECT_EQ(node->GetSurface(), first);

    // A font that is gone: nothing renders, the old picture and text stay.
    node->font = "missing";
    EXPECT_FALSE(node->SetText(L"Other"));
    EXPECT_EQ(node->GetSurface(), first);
    // The text must stay the old one after a failure. If "Other" were stored here, the retry below
    // would look like a repeat and the picture would never change.
    EXPECT_EQ(node->text, L"Hello there");
    // The retry with the same text is not skipped.
    node->font = "sans";
    EXPECT_TRUE(node->SetText(L"Other"));
    EXPECT_NE(node->GetSurface(), nullptr);
    EXPECT_EQ(node->text, L"Other");
    EXPECT_EQ(node->GetWidth(), 200);

    // The number picks the table. As "both" has other words in each, 7 is seen to reach the game
    // table, 4 the diary and 0 the interface.
    EXPECT_TRUE(node->SetTextById(7, "both"));
    EXPECT_EQ(node->text, L"Game both");
    EXPECT_TRUE(node->SetTextById(4, "both"));
    EXPECT_EQ(node->text, L"Diary both");
    EXPECT_TRUE(node->SetTextById(0, "both"));
    EXPECT_EQ(node->text, L"UI both");
}

TEST_F(TextNodeTest, ANodeBuiltWithoutTextPlacesItsFirstTextOnItsHotSpot)
{
    // One node gets its first picture from SetText and the other from the map; after the same
    // SetText both must have the same hot spot, minus half of 200 x 40, which is (-100, -20).
    auto empty = Load("font=\"sans\" width=\"200\" height=\"40\"");
    auto filled = Load("text=\"hello\" font=\"sans\" width=\"200\" height=\"40\"");
    ASSERT_EQ(empty->GetSurface(), nullptr);
    ASSERT_TRUE(empty->SetText(L"Hello there"));
    ASSERT_TRUE(filled->SetText(L"Hello there"));
    // Centred on the position like a node that had its text from the map.
    EXPECT_EQ(empty->entity.hotSpotOffsetX, -100.0f);
    EXPECT_EQ(empty->entity.hotSpotOffsetY, -20.0f);
    EXPECT_EQ(filled->entity.hotSpotOffsetX, -100.0f);
    EXPECT_EQ(filled->entity.hotSpotOffsetY, -20.0f);
}

TEST_F(TextNodeTest, ACloneShowsTheTextNamedLikeItsSource)
{
    auto node = Load("text=\"hello\" font=\"sans\" width=\"200\" height=\"40\" text_color=\"00ff00\" "
                     "shadow_dx=\"2\" shadow_alpha=\"100\"");
    // The caller owns the clone, so it goes straight into a unique_ptr.
    std::unique_ptr<Node> copy(node->Clone("t_caption2"));
    auto* text = dynamic_cast<TextNode*>(copy.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(copy->name, "t_caption2");
    // Load writes z="2"; the clone lies one above its source.
    EXPECT_EQ(copy->z, 3);
    EXPECT_EQ(copy->entity.tintG, 255);
    EXPECT_EQ(copy->entity.tintR, 0);
    // The colour and the text block go over to the clone but the shadow does not, although the
    // source's offset of 2 and alpha of 100 are enough to switch one on.
    EXPECT_EQ(copy->entity.shadow.enabled, 0);
    EXPECT_EQ(text->areaWidth, 200);
    ASSERT_NE(copy->GetSurface(), nullptr);
    EXPECT_NE(copy->GetSurface(), node->GetSurface());
    EXPECT_EQ(text->text, L"");
}

} // namespace

TEST_F(TextNodeTest, TextLinesOutsideTheBoxAreWarnedAboutOncePerText)
{
    // 20-pixel lines: the box holds one. "Hello there" needs two lines in 60
    // pixels; centred, both reach past the box and nothing is drawn.
    LMap map;
    ASSERT_TRUE(map.Load(WriteMap("info.xml",
        "<textnode item_id=\"narrow\" text=\"hello\" font=\"sans\" x=\"0\" y=\"0\" z=\"1\" layer=\"0\" "
        "width=\"60\" height=\"30\"/>"
        "<textnode item_id=\"wide\" text=\"hello\" font=\"sans\" x=\"0\" y=\"0\" z=\"1\" layer=\"0\" "
        "width=\"200\" height=\"30\"/>")));
    auto* narrow = dynamic_cast<TextNode*>(map.GetNode("narrow"));
    auto* wide = dynamic_cast<TextNode*>(map.GetNode("wide"));
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    // The picture is made as before (the cut lines are left out of it).
    ASSERT_NE(narrow->GetSurface(), nullptr);
    EXPECT_EQ(narrow->GetWidth(), 60);
    // Two lines of 20 pixels centred in 30 start at (30 - 40) / 2 = -5, so they cover -5 to 15 and
    // 15 to 35 and each crosses an edge. In the wide node the text takes one line, from 5 to 25,
    // and gives no warning.
    EXPECT_EQ(Warnings(), (std::vector<std::string> { "Game: Text node narrow of " + folder
                              + "maps/info.xml: the text does not fit its box of 60 x 30 pixels; 2 of its 2 lines "
                                "are not drawn: \"Hello there\"" }));

    // Once per node and text: the same text again, a text that fits, then a
    // new text that does not and the first again.
    EXPECT_TRUE(narrow->SetText(L"Hello there"));
    EXPECT_TRUE(narrow->SetText(L"Hi"));
    EXPECT_TRUE(wide->SetText(L"Hello there"));
    // Still the one warning from loading. The first SetText does render again, so it is the record
    // of texts already reported that keeps it quiet, not a skipped rendering.
    EXPECT_EQ(Warnings().size(), 1u);
    EXPECT_TRUE(narrow->SetText(L"Good evening"));
    // "Hello there" was reported two texts ago and stays quiet, so the node remembers more than
    // its latest text.
    EXPECT_TRUE(narrow->SetText(L"Hello there"));
    // Another node with the same text says so for itself.
    EXPECT_TRUE(wide->SetText(L"A much longer text that wraps over three lines"));
    const std::vector<std::string> warnings = Warnings();
    // Stops the test before the indexing below if a warning is missing.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[1].find("Text node narrow of " + folder + "maps/info.xml"), std::string::npos);
    EXPECT_NE(warnings[1].find("\"Good evening\""), std::string::npos);
    EXPECT_NE(warnings[2].find("Text node wide of "), std::string::npos);
    // Long texts are shortened in the warning: the quote here keeps 40 characters, up to "three",
    // and dots stand for the rest.
    EXPECT_NE(warnings[2].find("lines are not drawn: \"A much longer text that wraps over three...\""),
        std::string::npos);
}
