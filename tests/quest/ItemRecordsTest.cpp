// Quest item records: what the item file gives, the traps of its layout,
// the node changes kept in the saved game and the sync with a map's node.
#include "tests/quest/QuestFixture.h"

#include "quest/QUItem.h"
#include "scene/LMap.h"
#include "scene/Node.h"

namespace {

// Builds single items straight from inline XML, so most tests here need no manager or level; only
// the map sync test loads a game.
class ItemRecordsTest : public questtest::QuestFixture {
protected:
    // The id and the level are passed beside the element, not read from it. An empty body gives an
    // item with neither a MouseOver nor a MouseClick block.
    QUItem Item(const std::string& body)
    {
        return QUItem(*Parse("<Lamp>" + body + "</Lamp>"), "Lamp", "scene1");
    }
};

TEST_F(ItemRecordsTest, TheItemFileLayoutAndItsTraps)
{
    // One overState serves for the current, the default and the previous state, which must agree
    // after loading; clickState does the same for clicks. The two name lists are in sorted order,
    // as the containers are walked.
    struct Case {
        const char* name;
        const char* body;
        const char* overState;
        std::vector<std::string> states;
        const char* clickState;
        std::vector<std::string> lists;
    };
    // The click block depends on the over block. In the first two rows IsClick='c' is given, but
    // without a MouseOver holding an OverState the click state stays "none" and no list is read.
    // In the last row both are present, so "c" is taken and a "none" list is added to "c" and "d".
    const Case cases[] = {
        { "no MouseOver", "<MouseClick IsClick='c'><Tasks ID='c'><t taskID='x'/></Tasks></MouseClick>", "none", {},
            "none", {} },
        { "no OverState", "<MouseOver IsOver='watch'/><MouseClick IsClick='c'/>", "watch", {}, "none", {} },
        { "no none state", "<MouseOver IsOver='watch'><OverState ID='watch' text='t'/></MouseOver>", "watch",
            { "none", "watch" }, "none", {} },
        { "no MouseClick", "<MouseOver><OverState ID='none' text='own'/></MouseOver>", "none", { "none" }, "none",
            {} },
        { "click states", "<MouseOver><OverState ID='a'/></MouseOver><MouseClick IsClick='c'><Tasks ID='c'/>"
                          "<Tasks ID='d'/></MouseClick>",
            "none", { "a", "none" }, "c", { "c", "d", "none" } },
    };
    for (const Case& c : cases) {
        QUItem item = Item(c.body);
        EXPECT_EQ(item.mouseOverState, c.overState) << c.name;
        EXPECT_EQ(item.defOverState, c.overState) << c.name;
        EXPECT_EQ(item.mousePrevOverState, c.overState) << c.name;
        std::vector<std::string> states;
        for (const auto& [name, state] : item.overStates)
            states.push_back(name);
        EXPECT_EQ(states, c.states) << c.name;
        EXPECT_EQ(item.mouseClickState, c.clickState) << c.name;
        EXPECT_EQ(item.mousePrevClickState, c.clickState) << c.name;
        std::vector<std::string> lists;
        for (const auto& [name, tasks] : item.clickTasks)
            lists.push_back(name);
        EXPECT_EQ(lists, c.lists) << c.name;
        EXPECT_EQ(item.levelID, "scene1");
    }

    // Two states of one id: the later is kept; a missing "none" is added
    // with the text "none".
    QUItem twice = Item("<MouseOver IsOver='a'><OverState ID='a' text='first'/><OverState ID='a' text='second'"
                        " sound='s'/></MouseOver>");
    EXPECT_EQ(twice.GetOverText(), "second");
    // Neither OverState gives a voice, and a missing one reads as "none", not as an empty string.
    EXPECT_EQ(twice.GetOverVoice(), "none");
    EXPECT_TRUE(twice.SetOverState("none"));
    EXPECT_EQ(twice.GetOverText(), "none");
    // An id without a state is refused with false.
    EXPECT_FALSE(twice.SetOverState("b"));

    // A hidden-object item is found by its click whatever its file lists.
    QUItem found = Item("<MouseOver><OverState ID='none'/></MouseOver><MouseClick IsClick='HOItem'>"
                        "<Tasks ID='HOItem'><t taskID='a'/><t taskID='b'/></Tasks></MouseClick>");
    const TaskList& tasks = found.GetClickTasks("");
    // The file lists two tasks, a and b, but a single itemFound task comes back, with the item's
    // own id as both destination and owner.
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].taskID, "itemFound");
    EXPECT_EQ(tasks[0].destID, "Lamp");
    EXPECT_EQ(tasks[0].ownerID, "Lamp");
    EXPECT_EQ(tasks[0].sourceID, "any");
    EXPECT_EQ(found.defClickState, "HOItem");
}

TEST_F(ItemRecordsTest, OverStatesPlayTheirSoundOnceAndTextsChange)
{
    // IsOver names "lost", which has no OverState, so the item starts in a state it cannot look
    // up.
    QUItem item = Item("<MouseOver IsOver='lost'><OverState ID='watch' text='a' sound='s'/></MouseOver>");
    // An unknown current state keeps its played flags in the item.
    EXPECT_FALSE(item.IsOverSoundPlayed());
    // False says that the current state is unknown, yet the mark is still kept, as the next check
    // shows.
    EXPECT_FALSE(item.MarkOverSoundPlayed());
    EXPECT_TRUE(item.IsOverSoundPlayed());
    EXPECT_EQ(item.GetOverSound(), "");
    ASSERT_TRUE(item.SetOverState("watch"));
    // The played mark belongs to a state: the one made under "lost" does not carry over to
    // "watch".
    EXPECT_FALSE(item.IsOverSoundPlayed());
    EXPECT_TRUE(item.MarkOverSoundPlayed());
    EXPECT_TRUE(item.IsOverSoundPlayed());

    // An empty state name means the current state, here "watch".
    EXPECT_TRUE(item.SetOverStateText("", "b"));
    EXPECT_EQ(item.GetOverText(), "b");
    // An unknown name is refused and no state is created for it, unlike CopyFrom below.
    EXPECT_FALSE(item.SetOverStateText("nowhere", "c"));
    item.ResetState();
    // The reset returns to the default from the file, even though "lost" has no OverState.
    EXPECT_EQ(item.mouseOverState, "lost");
    EXPECT_EQ(item.overStates["watch"].text, "b") << "a reset keeps texts changed in play";

    // CopyFrom adds a state the item lacks.
    OverState copy;
    copy.CopyFrom(item, "watch");
    EXPECT_EQ(copy.text, "b");
    // This call changes its source: "fresh" is added to the item. The target is reused, so its
    // empty text also shows that the earlier "b" was overwritten.
    copy.CopyFrom(item, "fresh");
    EXPECT_EQ(copy.text, "");
    EXPECT_TRUE(item.overStates.count("fresh"));
}

TEST_F(ItemRecordsTest, TheSavedElementRoundTrips)
{
    const std::string body = "<MouseOver IsOver='watch'><OverState ID='watch' text='a'/><OverState ID='lit' text='b'/>"
                             "</MouseOver><MouseClick IsClick='c'><Tasks ID='c'/><Tasks ID='d'/></MouseClick>";
    // The document owns its elements, so it must outlive the pointers first and second used below.
    tinyxml2::XMLDocument saved;
    tinyxml2::XMLElement* parent = saved.NewElement("Items");
    saved.InsertEndChild(parent);

    // Unchanged: only the parked states are written.
    QUItem plain = Item(body);
    plain.SaveState(*parent);
    const tinyxml2::XMLElement* first = parent->FirstChildElement("QUItem");
    ASSERT_NE(first, nullptr);
    int attributes = 0;
    // The attributes are counted so that an extra one written for an unchanged item fails the
    // test, whatever its name.
    for (const tinyxml2::XMLAttribute* a = first->FirstAttribute(); a; a = a->Next())
        ++attributes;
    EXPECT_EQ(attributes, 3) << "itemID and the two parked states";
    EXPECT_EQ(first->FirstChildElement(), nullptr);

    QUItem item = Item(body);
    item.SetOverState("lit");
    item.SetClickState("d");
    // Differs from the current state "lit", so a mix-up of the current and previous state would
    // show after loading.
    item.mousePrevOverState = "watch";
    item.nodeVisibleSet = true;
    item.nodeVisible = false;
    item.defNodeVisible = false;
    item.changeSurface = folder + "images/lamp_lit.png";
    item.changePosX = 120;
    item.changePosY = -40;
    item.changePosZ = 7;
    item.angleZ = 30;
    // The flag goes with the two scales, which are percentages.
    item.scaleChanged = true;
    item.scaleX = 150;
    item.scaleY = 50;
    item.transparency = 128;
    // "watch" is not the current state here, so its changed text has to be saved in a child
    // element of its own.
    item.SetOverStateText("watch", "changed");
    item.SaveState(*parent);
    const tinyxml2::XMLElement* second = first->NextSiblingElement("QUItem");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->Attribute("ChangeSurface"), "resources/images/lamp_lit.png") << "written collapsed";
    ASSERT_NE(second->FirstChildElement("MouseOverState"), nullptr);

    LMap map;
    // The node carries the item's id as its name, which is how the item finds it in the map.
    Node* node = new Node("Lamp");
    map.AddNode(node);
    // Starts again from the same file content; the saved element then lays the changes over it.
    QUItem restored = Item(body);
    // With a map given, loading fills the record and also applies the values to the node at once,
    // as the checks at the end show.
    EXPECT_TRUE(restored.LoadState(*second, &map));
    EXPECT_EQ(restored.mouseOverState, "lit");
    EXPECT_EQ(restored.mouseClickState, "d");
    EXPECT_EQ(restored.mousePrevOverState, "watch");
    EXPECT_TRUE(restored.nodeVisibleSet);
    EXPECT_FALSE(restored.nodeVisible);
    EXPECT_FALSE(restored.defNodeVisible);
    // The collapsed "resources/" prefix is expanded back to the full folder on loading.
    EXPECT_EQ(restored.changeSurface, folder + "images/lamp_lit.png");
    EXPECT_EQ(restored.changePosX, 120);
    EXPECT_EQ(restored.changePosY, -40);
    EXPECT_EQ(restored.changePosZ, 7);
    EXPECT_EQ(restored.angleZ, 30);
    EXPECT_EQ(restored.scaleX, 150);
    EXPECT_EQ(restored.scaleY, 50);
    EXPECT_EQ(restored.transparency, 128);
    EXPECT_EQ(restored.overStates["watch"].text, "changed");
    // The text from the file is kept beside the changed one, so the two can still be told apart
    // after a load.
    EXPECT_EQ(restored.overStates["watch"].fileText, "a");
    EXPECT_TRUE(restored.changed);
    // Applied to the node.
    EXPECT_FALSE(node->visible);
    EXPECT_FLOAT_EQ(node->GetPosX(), 120.0f);
    EXPECT_FLOAT_EQ(node->GetPosY(), -40.0f);
    EXPECT_EQ(node->GetZ(), 7);
    EXPECT_FLOAT_EQ(node->GetScaleX(), 1.5f) << "a percentage of 150 is a scale of 1.5";
    EXPECT_FLOAT_EQ(node->GetScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(node->GetAngleZ(), 30.0f);
    EXPECT_EQ(node->entity.transparency, 128);
}

TEST_F(ItemRecordsTest, LoadingChecksWhatTheSaveHolds)
{
    // The surface is relative to the resource folder, and an empty one means that the path was
    // refused.
    struct Case {
        const char* attributes;
        const char* surface;
        int transparency;
    };
    // Transparency is held within 0 to 255: 300 and 511 become 255, -5 becomes 0, and a missing
    // attribute gives 255. Backslashes are turned into slashes; absolute paths, drive letters and
    // ".." steps are refused.
    const Case cases[] = {
        { "ChangeSurface='resources/images/a.png' SetTransparency='300'", "images/a.png", 255 },
        { "ChangeSurface='resources\\images\\b.png' SetTransparency='-5'", "images/b.png", 0 },
        { "ChangeSurface='/etc/passwd' SetTransparency='511'", "", 255 },
        { "ChangeSurface='resources/../../secret.png'", "", 255 },
        { "ChangeSurface='C:/game/a.png'", "", 255 },
    };
    for (const Case& c : cases) {
        QUItem item = Item("");
        // A refused surface does not fail the load: the result is true in each row and the other
        // attributes still count. Without a map only the record is filled.
        EXPECT_TRUE(item.LoadState(*Parse(std::string("<QUItem itemID='Lamp' ") + c.attributes + "/>"), nullptr));
        EXPECT_EQ(item.changeSurface, *c.surface ? folder + c.surface : std::string()) << c.attributes;
        EXPECT_EQ(item.transparency, c.transparency) << c.attributes;
    }
    EXPECT_TRUE(Logged("surface outside the resources refused: /etc/passwd"));
}

TEST_F(ItemRecordsTest, AnActivatedMapSyncsItsNodesWithTheirItems)
{
    // Each item stands for one case: Lamp takes its values from its node, Moon has values set in
    // play, and Gem has no node.
    Write("quitem/items.xml", "<ItemList><Lamp/><Moon/><Gem/></ItemList>");
    QUItemManager* quest = LoadGame("<Level id='scene1' itemFile='resources/quitem/items.xml'/>");
    QUItem* moon = quest->FindItem("Moon");
    moon->nodeVisibleSet = true;
    moon->nodeVisible = false;
    // This flag protects the 40; without it the node's scale of 3.0 would be a candidate to
    // replace it.
    moon->scaleChanged = true;
    moon->scaleX = 40;
    // Cleared beforehand, so that the last check can tell whether the sync touched this item.
    quest->FindItem("Gem")->changed = false;

    LMap map;
    Node* lamp = new Node("Lamp");
    lamp->SetScale(2.0f, 2.0f);
    lamp->enabled = false;
    Node* moonNode = new Node("Moon");
    moonNode->SetScale(3.0f, 3.0f);
    map.AddNode(lamp);
    map.AddNode(moonNode);
    // A node without an item of its name must not disturb the sync.
    map.AddNode(new Node("Stranger"));
    // Activation triggers the sync, so the items and nodes have to be prepared before this call.
    map.SetActive(true);

    QUItem* item = quest->FindItem("Lamp");
    // The node's scale of 2.0 is stored as a percentage, 200.
    EXPECT_EQ(item->scaleX, 200);
    EXPECT_FALSE(item->defNodeVisible) << "a disabled node counts as hidden";
    EXPECT_FALSE(item->nodeVisible);
    EXPECT_TRUE(item->changed);
    EXPECT_FALSE(moonNode->visible) << "play's visibility goes to the node";
    EXPECT_EQ(moon->scaleX, 40) << "a scale set by play stays";
    EXPECT_FALSE(quest->FindItem("Gem")->changed) << "no node of its name";
}

} // namespace
