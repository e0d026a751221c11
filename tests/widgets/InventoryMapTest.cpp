// The GUI layout map: the order list (ties: the later entry first, nested
// entries after their parent), attributes with "[var]" variables with and
// without their setting, show modes, attachment, the fade time default,
// skins, and each failure path of the reader and of the file lookup.
#include "widgets/InventoryMap.h"

#include "app/VarDB.h"
#include "scene/ControlNode.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

namespace {

// Fixture for the layout reader. Parse feeds XML text to the map under test, and Order lists the
// resulting ids in loading order. Layout variables and settings live in process-wide registries,
// so TearDown clears both; otherwise a variable exported in one test could be resolved in another.
class InventoryMapTest : public ::testing::Test {
protected:
    test::EngineObjects engineObjects;
    void TearDown() override
    {
        LayoutVariable::Registry().clear();
        VarDB::Instance()->Clear();
    }
    // Parses a "map" document.
    bool Parse(const std::string& xml)
    {
        // The elements belong to the document, which is a member so that they stay valid after
        // this call. Without a map element FirstChildElement gives null, and the reader has to
        // refuse that.
        document.Parse(xml.c_str());
        return map.Parse(document.FirstChildElement("map"));
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> ids;
        for (const auto& record : map.order)
            ids.push_back(record.id);
        return ids;
    }

    widgettest::LogCapture log;
    tinyxml2::XMLDocument document;
    InventoryMap map;
};

using Ids = std::vector<std::string>;

TEST_F(InventoryMapTest, TheOrderListIsAscendingWithLaterEntriesFirstAmongEqualOrders)
{
    // D has no order and still comes before C with order 1. The nested Child has the same order as
    // its parent P.
    ASSERT_TRUE(Parse(R"(<map><inventory>
        <widget id="A" map_file="a.xml" order="5"/>
        <widget id="B" map_file="b.xml" order="5"/>
        <widget id="C" map_file="c.xml" order="1"/>
        <widget id="D" map_file="d.xml"/>
        <widget id="P" map_file="p.xml" order="7" x="100" y="20">
          <widget id="Child" map_file="c.xml" order="7" x="10"/>
        </widget>
      </inventory></map>)"));
    // Each entry goes ahead of those with an equal order: B is read after A and lands before it,
    // and Child is read after P and lands before P.
    EXPECT_EQ(Order(), (Ids { "D", "C", "B", "A", "Child", "P" }));
    EXPECT_EQ(map.GetLayout("P")->attached, (std::set<std::string> { "Child" }));
    // Child keeps its own x of 10. The reader records the attachment but does not add the parent's
    // 100.
    EXPECT_EQ(map.GetLayout("Child")->x, 10);
    EXPECT_EQ(map.GetLayout("nobody"), nullptr);
}

TEST_F(InventoryMapTest, AttributesDefaultsAndVariables)
{
    // Slots has the default 6 but names this setting as its config id, so slot_count must come out
    // as 9.
    VarDB::Instance()->SetInt("SlotsFromSettings", 9);
    // The parse succeeds although one exported variable has no id; that variable is logged and
    // dropped without failing the document.
    ASSERT_TRUE(Parse(R"(<map>
      <export>
        <var id="Slots" config_id="SlotsFromSettings" default="6" type="int"/>
        <var id="Gap" default="12" type="int"/>
        <var id="Label" default="3"/>
        <var default="1"/>
      </export>
      <inventory>
        <widget id="W" map_file="w.xml" x=" -5" y="+7px" width="[var]Gap" height="abc" slot_count="[var]Slots"
                slot_spacing="[var]Nowhere" modal="2" anchor="right" collapsed_size="[var]Label"
                showDelay="100" hideDelay="200" autoHideDelay="300" fade_time="40"
                collapseByMissclick="1" expandByMouseover="1" autoCollapseDelay="250" closeOnMissClick="1"
                closeOnMissClickDuringEffect="0" activeWhenMouseBlocked="3" expand_mouseover="20">
          <show mode="quest"/>
          <show mode="comics" collapsed="1"/>
          <show mode="hog" collapsed="1"/>
          <show mode="hog" collapsed="0"/>
        </widget>
        <widget id="Plain" map_file="p.xml" anchor="Left" modal="0"/>
      </inventory></map>)"));
    const WidgetLayout& w = *map.GetLayout("W");
    // Numbers are read leniently: leading blanks and a sign are accepted and reading stops at the
    // first non-digit, so " -5" gives -5 and "+7px" gives 7.
    EXPECT_EQ(w.x, -5);
    EXPECT_EQ(w.y, 7);
    EXPECT_EQ(w.width, 12) << "a numeric variable without its setting takes its default";
    // Text without digits gives 0, which differs from an absent width: that stays -1, as the Plain
    // entry shows below.
    EXPECT_EQ(w.height, 0) << "no digits";
    EXPECT_EQ(w.slotCount, 9) << "the setting named by the config id";
    EXPECT_EQ(w.slotSpacing, 0) << "an undefined variable counts as absent";
    EXPECT_TRUE(log.Contains("undefined variable Nowhere"));
    EXPECT_EQ(w.collapsedSize, 3) << "a text variable's default read as a number";
    // Flags are true for any nonzero number tried here: 2 for modal, 3 for activeWhenMouseBlocked.
    EXPECT_TRUE(w.modal);
    EXPECT_EQ(w.anchor, WidgetLayout::kRight);
    EXPECT_EQ(w.showDelay, 100);
    EXPECT_EQ(w.hideDelay, 200);
    EXPECT_EQ(w.autoHideDelay, 300);
    EXPECT_DOUBLE_EQ(w.fadeTime, 40.0);
    EXPECT_TRUE(w.collapseByMissclick && w.expandByMouseover && w.closeOnMissClick && w.activeWhenMouseBlocked);
    EXPECT_FALSE(w.closeOnMissClickDuringEffect);
    EXPECT_EQ(w.autoCollapseDelay, 250);
    EXPECT_EQ(w.hoverExpandSize, 20);
    // The mode names map to numbers: quest is 0, hog is 1 and comics is 4. Mode 2 has no show
    // element here, so the window is not shown in it.
    EXPECT_TRUE(w.IsShownInMode(0));
    EXPECT_FALSE(w.IsCollapsedInMode(0));
    EXPECT_TRUE(w.IsShownInMode(4) && w.IsCollapsedInMode(4)) << "comics is the story mode";
    EXPECT_FALSE(w.IsCollapsedInMode(1)) << "a later show of a mode overrides";
    EXPECT_FALSE(w.IsShownInMode(2));
    EXPECT_TRUE(log.Contains("Invalid attribute id")) << "the variable without id is refused";
    // Four variables are exported and the one without an id is refused, which leaves Slots, Gap
    // and Label.
    EXPECT_EQ(LayoutVariable::Registry().size(), 3u);

    const WidgetLayout& plain = *map.GetLayout("Plain");
    EXPECT_EQ(plain.anchor, WidgetLayout::kNone) << "anchor names are exact";
    EXPECT_FALSE(plain.modal);
    EXPECT_EQ(plain.width, -1);
    EXPECT_EQ(plain.hoverExpandSize, -1);
    EXPECT_DOUBLE_EQ(plain.fadeTime, 255.0) << "no fade_time and no DefaultFadeTime";
    EXPECT_TRUE(map.skins.empty());
    EXPECT_EQ(map.skinId, "default");
    EXPECT_EQ(map.skinSource, "");

    // The setting "DefaultFadeTime" gives the fade time of entries without
    // one.
    VarDB::Instance()->SetInt("DefaultFadeTime", 120);
    // A fresh map is used so that nothing from the first document mixes with the skins and entries
    // read here.
    InventoryMap second;
    tinyxml2::XMLDocument other;
    other.Parse(R"(<map><skins><skin id="default" src="a"/><skin id="dark" src="b"/><skin id="x"/></skins>
        <inventory skin="dark"><widget id="F" map_file="f.xml"/></inventory></map>)");
    ASSERT_TRUE(second.Parse(other.FirstChildElement("map")));
    EXPECT_DOUBLE_EQ(second.GetLayout("F")->fadeTime, 120.0);
    // The inventory element picks the skin dark, so its source b is current, while the source of
    // the skin named default is kept beside it.
    EXPECT_EQ(second.skinSource, "b");
    EXPECT_EQ(second.defaultSkinSource, "a");
    // The third skin has no source and is left out, without failing the parse.
    EXPECT_EQ(second.skins.size(), 2u);
}

TEST_F(InventoryMapTest, FailuresOfTheReader)
{
    // One faulty document with the expected result, the ids still listed afterwards and a text the
    // log must contain. Failure does not empty the map, so the order is checked for failing
    // documents as well.
    struct Case {
        const char* what;
        const char* xml;
        bool result;
        Ids order;
        const char* warning;
    };
    // Faults differ in reach. A missing id stops the reading, so C is not listed. A missing map
    // file makes the result false, yet the entry stays and B is still read. A fault in a nested
    // entry is logged while the result stays true.
    const Case cases[] = {
        { "no map element", "<other/>", false, {}, "Can't find \"map\" section!" },
        { "no inventory", "<map><skins/></map>", false, {}, "Game: Load inventory map error" },
        { "a missing id ends the parse; earlier entries stay",
            R"(<map><inventory><widget id="A" map_file="a"/><widget map_file="b"/><widget id="C" map_file="c"/></inventory></map>)",
            false, { "A" }, "Invalid attribute id" },
        { "a missing map file fails but the entry stays",
            R"(<map><inventory><widget id="A"/><widget id="B" map_file="b"/></inventory></map>)", false,
            { "B", "A" }, "Invalid attribute map_file" },
        { "an unknown mode fails", R"(<map><inventory><widget id="A" map_file="a"><show mode="menu"/></widget></inventory></map>)",
            false, { "A" }, "Game: Load inventory map error" },
        { "a show without mode fails", R"(<map><inventory><widget id="A" map_file="a"><show/></widget></inventory></map>)",
            false, { "A" }, "Invalid attribute mode" },
        { "a nested failure does not fail its parent",
            R"(<map><inventory><widget id="A" map_file="a"><widget x="1"/></widget></inventory></map>)", true,
            { "A" }, "Invalid attribute id" },
        { "a duplicate id keeps the first entry",
            R"(<map><inventory><widget id="A" map_file="first" x="1"/><widget id="A" map_file="second" x="2"/></inventory></map>)",
            true, { "A" }, "duplicate widget id A" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own map, so ids kept by a failed parse cannot show up in the next
        // case.
        InventoryMap fresh;
        tinyxml2::XMLDocument doc;
        doc.Parse(c.xml);
        EXPECT_EQ(fresh.Parse(doc.FirstChildElement("map")), c.result);
        Ids ids;
        for (const auto& record : fresh.order)
            ids.push_back(record.id);
        EXPECT_EQ(ids, c.order);
        EXPECT_TRUE(log.Contains(c.warning));
    }
    // The table compares ids alone and could not tell which of two equal ids was kept. The x value
    // can: 1 belongs to the first entry, 2 to the second.
    InventoryMap dup;
    tinyxml2::XMLDocument doc;
    doc.Parse(R"(<map><inventory><widget id="A" map_file="first" x="1"/><widget id="A" map_file="second" x="2"/></inventory></map>)");
    dup.Parse(doc.FirstChildElement("map"));
    EXPECT_EQ(dup.GetLayout("A")->x, 1);
}

TEST_F(InventoryMapTest, LoadTriesThePlatformFileThenTheDefaultOne)
{
    test::TempDir dir;
    // The file w.xml named here is not written to the folder. Load still succeeds, so reading the
    // layout does not depend on the window maps it names.
    const std::string file = dir.Write("gui/Layout.xml",
        R"(<map><controls><control item_id="Shared" x="1" y="2" width="3" height="4"/></controls>
           <inventory><widget id="W" map_file="w.xml"/></inventory></map>)");
    VarDB* settings = VarDB::Instance();
    settings->SetString("Inventory", file);
    // The platform path points to a file that was not written, which forces the fallback to the
    // plain "Inventory" path.
    settings->SetString("Inventory_win", dir.str() + "/gui/Missing.xml");
    // Declared outside the inner scope because both maps and their layout entries keep a pointer
    // to it.
    ControlNodeMap controls;
    {
        InventoryMap loaded;
        // Has to be set before Load, which puts the document's shared controls there and hands the
        // pointer on to each layout entry.
        loaded.sharedControls = &controls;
        EXPECT_TRUE(loaded.Load());
        EXPECT_TRUE(log.Contains("Game: Loading default platform gui map " + file));
        EXPECT_NE(loaded.GetLayout("W"), nullptr);
        EXPECT_EQ(loaded.GetLayout("W")->sharedControls, &controls);
        EXPECT_NE(controls.GetControl("Shared"), nullptr);
    }
    // Now neither path leads to a file, so the fallback fails too, and the error names the default
    // path.
    settings->SetString("Inventory", dir.str() + "/gui/Nothing.xml");
    InventoryMap missing;
    missing.sharedControls = &controls;
    EXPECT_FALSE(missing.Load());
    EXPECT_TRUE(log.Contains("Game: Load default inventory map error: Can't open file " + dir.str() + "/gui/Nothing.xml"));
    EXPECT_TRUE(missing.order.empty());
}

} // namespace
