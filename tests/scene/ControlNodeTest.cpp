// Control descriptions: parsing, inheritance through "base" (own map,
// fallback map, cycles), alignment, shadow, insets, pictures and bounds.
#include "engine/Surface.h"
#include "scene/ControlNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using scenetest::Rgba;
using Strings = std::vector<std::string>;
using Insets = std::array<int, 4>;

// Drives a ControlNodeMap with small XML files written on the spot and compares what its
// ControlNode objects answer, together with the messages they log. Most tests hand a few control
// elements to LoadControls, fetch nodes by id and read attributes or derived values from them; the
// parsing of insets and the growth of bounds are also called directly. The log fills up in the
// course of a test, so the place of a log check among the reads is part of what it proves.
struct ControlNodeTest : scenetest::SceneTest {
    // Loads "<map><controls>" + controls + "</controls></map>".
    bool LoadControls(ControlNodeMap& map, const std::string& controls, const std::string& name = "window.xml")
    {
        // LoadFile adds to what the map already holds, so without this a second load into the same
        // map would mix both sets of controls.
        map.Clear();
        return map.LoadFile(Write("maps/" + name, "<map><controls>" + controls + "</controls></map>"));
    }
};

TEST_F(ControlNodeTest, AttributesAreStoredUnderTheirNames)
{
    ControlNodeMap map;
    // Several values here are stored differently from how they are written: item_id as id,
    // cursor_offset as cursor_offset_y, text_color_over as text_hover_color.
    ASSERT_TRUE(LoadControls(map,
        "<control item_id=\"ok\" x=\"100\" y=\"40px\" z=\"3\" width=\"abc\" cursor_offset=\"4\" "
        "text_color_over=\"ff0000\" mouseclick_process=\"2\" font=\"Main\" halign=\"right\" valign=\"bottom\" "
        "linewrap=\"1\"/>"));
    const ControlNode* ok = map.GetControl("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetInt("x"), 100);
    // A number is read from the leading digits, so "40px" gives 40, while "abc" has none and gives
    // 0 without a message.
    EXPECT_EQ(ok->GetInt("y"), 40);
    EXPECT_EQ(ok->GetInt("width"), 0);
    EXPECT_EQ(ok->GetInt("cursor_offset_y"), 4);
    EXPECT_FALSE(ok->HasAttribute("cursor_offset"));
    EXPECT_EQ(ok->GetString("text_hover_color"), "ff0000");
    EXPECT_EQ(ok->GetString("id"), "ok");
    EXPECT_EQ(ok->GetString("font"), "Main");
    EXPECT_EQ(ok->GetInt("mouseclick_process"), 2);
    // The alignment is a set of flags: 4 for right, 32 for bottom, 256 for linewrap. The centred
    // values they replace are 2 and 16.
    EXPECT_EQ(ok->GetTextAlignment(), 4 | 32 | 256);
    EXPECT_EQ(map.GetControl("missing"), nullptr);
    // Has to stay ahead of the reads of height and click_sound, which do log. It also shows that
    // HasAttribute on an absent name and GetControl on an absent id stay silent.
    EXPECT_TRUE(Log().empty());
    // Unknown names are reported and read as nothing.
    EXPECT_EQ(ok->GetInt("height"), 0);
    EXPECT_EQ(ok->GetString("click_sound"), "");
    EXPECT_EQ(CountLog("Game: Load inventory map error: Unknown attribute height"), 1);
    EXPECT_EQ(CountLog("Game: Load inventory map error: Unknown attribute click_sound"), 1);
}

TEST_F(ControlNodeTest, ControlsInheritFromTheirBaseHereOrInTheFallbackMap)
{
    // Declared before map because map.fallback points at it: locals are destroyed in reverse
    // order, so the pointer stays valid for as long as map exists.
    ControlNodeMap shared;
    ASSERT_TRUE(LoadControls(shared,
        "<control item_id=\"Style\" font=\"Title\" halign=\"right\" linewrap=\"1\" spacing=\"7\"/>", "layout.xml"));
    ControlNodeMap map;
    map.fallback = &shared;
    ASSERT_TRUE(LoadControls(map,
        "<control item_id=\"Local\" base=\"Style\" font=\"Main\"/>"
        "<control item_id=\"Button\" base=\"Local\" halign=\"middle\" linewrap=\"0\"/>"
        "<control item_id=\"Self\" base=\"Self\" x=\"1\"/>"
        "<control item_id=\"Lost\" base=\"Nowhere\"/>"));
    const ControlNode* button = map.GetControl("Button");
    ASSERT_NE(button, nullptr);
    // The nearest definition wins: Button has no font, its base Local says Main, and Style's Title
    // is not reached.
    EXPECT_EQ(button->GetString("font"), "Main");
    // Found two steps up, from Button to Local to Style, with the last step crossing into the
    // fallback map. LoadControls clears the map after fallback was set, so this also shows that
    // Clear keeps the fallback.
    EXPECT_EQ(button->GetInt("spacing"), 7);
    EXPECT_TRUE(button->HasAttribute("spacing"));
    // The unknown alignment stores nothing and the base's wins; a linewrap
    // of 0 does not switch the base's off.
    EXPECT_EQ(button->GetTextAlignment(), 4 | 16 | 256);
    EXPECT_EQ(CountLog("Map: Used center because of unknown horizontal aling: middle"), 1);
    // "base" itself is not inherited.
    EXPECT_EQ(map.GetControl("Local")->GetString("base"), "Style");
    EXPECT_EQ(map.GetControl("Lost")->GetString("font"), "");
    const ControlNode* self = map.GetControl("Self");
    // A control that names itself gets no base at all, so its lookups end at its own attributes
    // and the alignment stays at the default 2 | 16.
    EXPECT_EQ(self->FindBase(), nullptr);
    EXPECT_FALSE(self->HasAttribute("font"));
    EXPECT_EQ(self->GetTextAlignment(), 2 | 16);
}

TEST_F(ControlNodeTest, ABaseCycleIsCutAndReportedOnce)
{
    ControlNodeMap map;
    ASSERT_TRUE(LoadControls(map,
        "<control item_id=\"A\" base=\"B\" x=\"1\"/><control item_id=\"B\" base=\"C\"/>"
        "<control item_id=\"C\" base=\"A\" y=\"3\"/>"));
    const ControlNode* a = map.GetControl("A");
    // A takes y from C by way of B. Names that no control in the ring defines, such as width and
    // font, must still end with 0 or an empty string instead of going round for ever.
    EXPECT_EQ(a->GetInt("y"), 3);
    EXPECT_FALSE(a->HasAttribute("width"));
    EXPECT_EQ(a->GetInt("width"), 0);
    EXPECT_EQ(a->GetString("font"), "");
    EXPECT_EQ(a->GetSurface(), nullptr);
    // The same ring entered at another point: B goes through C to A and finds x there.
    EXPECT_EQ(map.GetControl("B")->GetInt("x"), 1);
    // Counted after many lookups from both A and B, so the message must not be repeated for each
    // read.
    EXPECT_EQ(CountLog("Game: Load inventory map error: base controls form a cycle: A reaches A again"), 1);
}

TEST_F(ControlNodeTest, PaddingAndMarginTakeOneToFourNumbers)
{
    struct Case {
        const char* text;
        Insets values;
    };
    // The first number goes to slot 1, the second to slot 0, the third to slot 2 and the fourth to
    // slot 3; missing ones are copied from the opposite slot. With three numbers, slots 0 and 2
    // share the second and slot 3 takes the third. Two spaces enclose an empty number that counts
    // as 0, so "1  2" is read as 1, 0, 2 and gives 0, 1, 0, 2. Five numbers give all zeros.
    const Case cases[] = {
        { "5", { 5, 5, 5, 5 } },
        { "1 2", { 2, 1, 2, 1 } },
        { "1 2 3", { 2, 1, 2, 3 } },
        { "1 2 3 4", { 2, 1, 3, 4 } },
        { "1  2", { 0, 1, 0, 2 } },
        { "", { 0, 0, 0, 0 } },
        { "1 2 3 4 5", { 0, 0, 0, 0 } },
        { "x 7", { 7, 0, 7, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlNode::ParseInsets(c.text), c.values) << '"' << c.text << '"';
    ControlNodeMap map;
    ASSERT_TRUE(LoadControls(map, "<control item_id=\"a\" padding=\"1 2\" margin=\"3\"/><control item_id=\"b\"/>"));
    EXPECT_EQ(map.GetControl("a")->GetPadding(), (Insets { 2, 1, 2, 1 }));
    EXPECT_EQ(map.GetControl("a")->GetMargin(), (Insets { 3, 3, 3, 3 }));
    EXPECT_EQ(map.GetControl("b")->GetPadding(), (Insets { 0, 0, 0, 0 }));
}

TEST_F(ControlNodeTest, ShadowAndTooltipPosition)
{
    ControlNodeMap map;
    ASSERT_TRUE(LoadControls(map,
        "<control item_id=\"on\" shadow_dx=\"2\" shadow_alpha=\"90\" shadow_color=\"102030\" tooltip_position=\"top\"/>"
        "<control item_id=\"clear\" shadow_dx=\"1\" tooltip_position=\"bottom\"/>"
        "<control item_id=\"nodelta\" shadow_alpha=\"90\" tooltip_position=\"left\"/>"));
    TextShadow on = map.GetControl("on")->GetShadow();
    EXPECT_TRUE(on.enabled);
    EXPECT_EQ(on.dx, 2);
    EXPECT_EQ(on.dy, 0);
    // The text is in red, green, blue order, while the stored value keeps red in the lowest byte:
    // 10 20 30 becomes 0x302010.
    EXPECT_EQ(on.color, 0x302010u);
    EXPECT_FALSE(map.GetControl("clear")->GetShadow().enabled);
    // A shadow without alpha is off silently; only alpha without any delta is reported. The zero
    // must be checked before nodelta is asked, since that call adds the message.
    EXPECT_EQ(CountLog("Shadow disabled because of dx and dy undefined"), 0);
    EXPECT_FALSE(map.GetControl("nodelta")->GetShadow().enabled);
    EXPECT_EQ(CountLog("Shadow disabled because of dx and dy undefined"), 1);
    // The position is 1 for top and 2 for bottom; left, like the rest of the unlisted words here,
    // is not told apart and gives 0.
    EXPECT_EQ(map.GetControl("on")->GetTooltipPosition(), 1);
    EXPECT_EQ(map.GetControl("clear")->GetTooltipPosition(), 2);
    EXPECT_EQ(map.GetControl("nodelta")->GetTooltipPosition(), 0);
}

TEST_F(ControlNodeTest, PicturesWithTheirStateVariantsAndSizes)
{
    WriteSolid("gui/button.png", 80, 30, Rgba(10, 20, 30));
    WriteSolid("gui/button_over.png", 80, 30, Rgba(40, 50, 60));
    WriteSolid("gui/button_pressed.png", 80, 30, Rgba(70, 80, 90));
    WriteSolid("gui/plain.png", 20, 10, Rgba(1, 1, 1));
    ControlNodeMap map;
    ASSERT_TRUE(LoadControls(map,
        "<control item_id=\"button\" file_surface=\"resources/gui/button.png\" x=\"200\" y=\"100\"/>"
        "<control item_id=\"wide\" file_surface=\"resources/gui/plain.png\" width=\"300\" x=\"500\" y=\"300\"/>"
        "<control item_id=\"child\" base=\"button\" x=\"10\"/>"
        "<control item_id=\"none\" base=\"button\" file_surface=\"\"/>"
        "<control item_id=\"gone\" base=\"button\" file_surface=\"resources/gui/gone.png\"/>"));
    const ControlNode* button = map.GetControl("button");
    ASSERT_NE(button->GetSurface(), nullptr);
    // Neither size is in the XML, so both come from the 80 by 30 picture. The control "wide" below
    // mixes the sources: its own width of 300 and the picture's height of 10.
    EXPECT_EQ(button->GetInt("width"), 80);
    EXPECT_EQ(button->GetInt("height"), 30);
    EXPECT_NE(button->GetOverSurface(), button->GetSurface());
    EXPECT_NE(button->GetPressedSurface(), button->GetSurface());
    EXPECT_NE(button->GetPressedSurface(), button->GetOverSurface());
    // No picture was written for the disabled state, so the normal one stands in, as the very same
    // surface.
    EXPECT_EQ(button->GetDisableSurface(), button->GetSurface());
    EXPECT_EQ(map.GetControl("wide")->GetInt("width"), 300);
    EXPECT_EQ(map.GetControl("wide")->GetInt("height"), 10);
    EXPECT_EQ(map.GetControl("child")->GetOverSurface(), button->GetOverSurface());
    // An empty file name defines "no picture"; a missing file inherits.
    EXPECT_EQ(map.GetControl("none")->GetSurface(), nullptr);
    EXPECT_EQ(map.GetControl("gone")->GetSurface(), button->GetSurface());
    // The bounds cover the boxes around the centres, from 0, 0.
    EXPECT_EQ(map.bounds.left, 0);
    EXPECT_EQ(map.bounds.top, 0);
    // Set by "wide": 500 + 300 / 2 = 650 to the right and 300 + 10 / 2 = 305 downwards.
    EXPECT_EQ(map.bounds.right, 650);
    EXPECT_EQ(map.bounds.bottom, 305);
}

TEST_F(ControlNodeTest, BoundsGrowLeftAndUpOnlyWhenAllowed)
{
    ControlBounds bounds;
    // The arguments are centre and size, so this box runs from -10 to 30; its negative edges leave
    // left and top at 0.
    ExtendBounds(bounds, 10, 10, 40, 40);
    EXPECT_EQ((Insets { bounds.left, bounds.top, bounds.right, bounds.bottom }), (Insets { 0, 0, 30, 30 }));
    bounds.left = bounds.top = 100;
    // Half of 21 is cut to 10, so the box runs from 50 to 70 vertically as well as horizontally.
    ExtendBounds(bounds, 60, 60, 20, 21);
    EXPECT_EQ((Insets { bounds.left, bounds.top, bounds.right, bounds.bottom }), (Insets { 50, 50, 70, 70 }));
    // The box reaches to -10, but without allowNegative such an edge is ignored, not clamped: left
    // stays 50 and does not become 0.
    ExtendBounds(bounds, 0, 0, 20, 20);
    EXPECT_EQ(bounds.left, 50);
    ControlBounds negative;
    negative.allowNegative = true;
    ExtendBounds(negative, 0, 0, 20, 20);
    EXPECT_EQ((Insets { negative.left, negative.top, negative.right, negative.bottom }), (Insets { -10, -10, 10, 10 }));
    // Huge numbers saturate instead of overflowing.
    ExtendBounds(negative, 2147483647, -2147483647 - 1, 2147483647, 2147483647);
    EXPECT_EQ(negative.right, 2147483647);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    EXPECT_EQ(negative.top, -2147483647 - 1);
}

TEST_F(ControlNodeTest, LoadErrorsAndDuplicateIds)
{
    ControlNodeMap map;
    EXPECT_FALSE(map.LoadFile(folder + "maps/none.xml"));
    EXPECT_FALSE(map.LoadFile(Write("maps/nomap.xml", "<other/>")));
    EXPECT_FALSE(map.LoadFile(Write("maps/nocontrols.xml", "<map><nodes/></map>")));
    ASSERT_TRUE(LoadControls(map,
        "<control x=\"1\"/><control item_id=\"twice\" x=\"1\"/><control item_id=\"twice\" x=\"2\"/>"));
    // The control without an id is skipped with a warning and the load still succeeds; of the two
    // named "twice" the later one is kept.
    EXPECT_EQ(map.Count(), 1u);
    EXPECT_EQ(map.GetControl("twice")->GetInt("x"), 2);
    // The whole list is compared, in order, so an extra warning fails too. The file without a
    // controls section returns false but adds no entry.
    EXPECT_EQ(Warnings(), (Strings { "Game: Load inventory map error: Can't open file " + folder + "maps/none.xml",
                              "Game: Load inventory map error: Can't find \"map\" section!",
                              "Game: Load map error: Invalid attribute item_id",
                              "Game: Load inventory map error: nodes with same id: twice" }));
    // Loading again without clearing keeps what was loaded.
    ASSERT_TRUE(map.LoadFile(Write("maps/more.xml", "<map><controls><control item_id=\"more\"/></controls></map>")));
    EXPECT_EQ(map.Count(), 2u);
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
}

} // namespace
