// Hidden-object progress: finds of groups and members, the list the item
// bars show, finds kept by the saved game, the clickable nodes of the chosen
// set and the hint's random target.
#include "tests/quest/QuestFixture.h"

#include "app/Random.h"
#include "engine/Camera2d.h"
#include "quest/Score.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "scene/Node.h"

namespace {

// One hidden-object level with two sets of groups. Set 1 has "bells" with three members and the
// single groups "clock" and "key"; set 2 has "vase" and "cups". Calls that name no set work on set
// 1 here, which is why "vase" counts as unknown in several tests. Each item has a bare node on the
// map under the same name.
class HOProgressTest : public questtest::QuestFixture {
    // Made after the base fixture is set up and dropped before the base is torn down, so the score
    // lives inside the span of the services the base provides.
    Owned<Score> scoreMade;
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        scoreMade.Make();
        // An entry marked inventory='1' ("bell_3", "key") gives the result 2 when it is found, the
        // others give 1.
        Write("quitem/attic.xml",
            "<ItemList><HOGroups>"
            "<HOItemGroups ItemGroupsID='1'>"
            "  <HOItemGroup groupNameID='bells'><HOItem itemID='bell_1'/><HOItem itemID='bell_2'/>"
            "    <HOItem itemID='bell_3' inventory='1'/></HOItemGroup>"
            "  <HOItemGroup groupNameID='clock'/>"
            "  <HOItemGroup groupNameID='key' inventory='1'/></HOItemGroups>"
            "<HOItemGroups ItemGroupsID='2'><HOItemGroup groupNameID='vase'/>"
            "  <HOItemGroup groupNameID='cups'><HOItem itemID='cup_1'/><HOItem itemID='cup_2'/></HOItemGroup>"
            "</HOItemGroups></HOGroups></ItemList>");
        Write("Texts.xml", "");
        quest = LoadGame("<Level id='attic' itemFile='resources/quitem/attic.xml' GameMode='1'>"
                         "<Tasks ID='allFind'><task taskID='debugMessage' text='attic: all found'/></Tasks></Level>");
        QULevelManager::Instance()->SetActiveLevel("attic");
        // The quest keeps a plain pointer to this fixture's map, so TearDown sets it back to null
        // before the map is destroyed.
        quest->gameMap = &map;
        map.CreateCameraNode(&camera, -1);
        for (const char* name : { "bell_1", "bell_2", "bell_3", "clock", "key", "vase", "cup_1", "cup_2" }) {
            Node* node = new Node(name);
            // The hint picks a member only if its node is both registered and visible, so the flag
            // is set by hand for these nodes.
            node->registered = true;
            map.AddNode(node);
        }
    }
    void TearDown() override
    {
        quest->gameMap = nullptr;
        // The hint test installs a generator that is a local of its body and already gone by now;
        // the pointer must not stay installed.
        InstallRandom(nullptr);
        scoreMade.Reset();
        QuestFixture::TearDown();
    }
    // Rebuilds the list, then joins the texts with "|" and puts "!" after a found entry. With
    // three bells left and nothing found the parts are " (3)", "" and "", which gives " (3)||".
    // The separator is skipped while the output is still empty, so an empty, unfound first entry
    // would not show.
    std::string Listed()
    {
        quest->RebuildHOList();
        std::string out;
        for (const HOListEntry& entry : quest->hoList)
            out += (out.empty() ? "" : "|") + Platform::Utf8FromWide(entry.text) + (entry.found ? "!" : "");
        return out;
    }
    static std::string Join(const std::vector<std::string>& names)
    {
        std::string out;
        for (const std::string& name : names)
            out += (out.empty() ? "" : " ") + name;
        return out;
    }

    QUItemManager* quest = nullptr;
    LMap map;
    ENG_Camera2d camera;
};

TEST_F(HOProgressTest, FindsOfMembersAndGroupsCountDownAndShowInTheList)
{
    // Texts are missing, so each group's text is empty; the list shows the
    // count of a group with members that has some left.
    EXPECT_EQ(Listed(), " (3)||");
    // The result is 0 when nothing new was found, 1 for a find and 2 for a find that goes to the
    // inventory. The unfound number counts groups, not members.
    struct Step {
        const char* item;
        int result;
        int bellsLeft;
        int unfoundGroups;
        const char* listed;
    };
    // The steps build on each other, so their order matters. "bell_1" takes the bells from 3 to 2
    // while 3 groups stay open; "clock" closes a group and leaves the bells alone; "bell_2" takes
    // the last bell from 1 to 0, which closes the group and turns " (1)" into "!".
    const std::vector<Step> steps = {
        { "bell_1", 1, 2, 3, " (2)||" },
        { "bell_1", 0, 2, 3, " (2)||" },
        { "clock", 1, 2, 2, " (2)|!|" },
        { "clock", 0, 2, 2, " (2)|!|" },
        { "bell_3", 2, 1, 2, " (1)|!|" },
        { "key", 2, 1, 1, " (1)|!|!" },
        { "bell_2", 1, 0, 0, "!|!|!" },
        { "unknown", 0, 0, 0, "!|!|!" },
        { "vase", 0, 0, 0, "!|!|!" },
    };
    for (const Step& step : steps) {
        EXPECT_EQ(quest->MarkHOItemFound(step.item, ""), step.result) << step.item;
        EXPECT_EQ(quest->GetHOItemGroup("bells")->count, step.bellsLeft) << step.item;
        EXPECT_EQ(quest->CountUnfoundHOGroups(), step.unfoundGroups) << step.item;
        EXPECT_EQ(Listed(), step.listed) << step.item;
    }
    EXPECT_TRUE(quest->GetHOItemGroup("bells")->found);
    EXPECT_EQ(quest->GetHOItemGroup("vase"), nullptr) << "another set's group";
}

TEST_F(HOProgressTest, TheSceneIsCompleteAtItsLastFindOnceAndScoredInHiddenObjectMode)
{
    tinyxml2::XMLDocument rules;
    rules.Parse("<score><index id='HOCompleted'/><index id='HOCompleted_InRow_NoHint'/>"
                "<index id='HOCompleted_InRow_NoPenalty'/><index id='HOCompleted_InRow_NoHint_NoPenalty'/></score>");
    Score* score = Score::Instance();
    ASSERT_TRUE(score->Parse(rules.FirstChildElement("score")));
    // Counts over the whole log, which keeps the lines of earlier cases; hence the comparison with
    // the number taken before each case.
    auto allFinds = [this] { return test::CountContaining(LogLines(), "attic: all found"); };
    struct Case {
        int mode;
        bool completes;
        int scored;
    };
    const Case cases[] = {
        { GameMode::Hog, true, 1 },
        { GameMode::Frog, true, 0 },
        { GameMode::Quest, false, 0 },
    };
    // Three single objects and a group of three, found as the player would,
    // each followed by the frames that come after it.
    const char* const finds[] = { "bell_1", "clock", "bell_3", "key", "bell_2" };
    for (const Case& c : cases) {
        SCOPED_TRACE("game mode " + std::to_string(c.mode));
        // Every case starts with nothing found; without the reset the finds of the case before
        // would leave nothing to do.
        ASSERT_TRUE(quest->ResetHOGroups(-1, "attic"));
        score->Reset();
        const int before = allFinds();
        // The mode is in place before the level entry is completed, in place of the one the
        // level's XML asks for.
        quest->gameMode = c.mode;
        quest->CompleteLevelEntry("attic");
        for (const char* find : finds) {
            // A frame runs before each find, so a completion reported while something is still
            // unfound would show up here.
            quest->Update();
            EXPECT_EQ(allFinds(), before) << "before " << find;
            EXPECT_EQ(score->GetIndexValue("HOCompleted"), 0) << "before " << find;
            QUTask task;
            task.kind = 1;
            task.taskID = "itemFound";
            task.destID = find;
            EXPECT_TRUE(quest->RunEffectTask(task, false)) << find;
        }
        EXPECT_EQ(quest->CountUnfoundHOGroups(), 0);
        // The first frame reports the completion and the next two show that it is not reported or
        // scored again.
        for (int frame = 0; frame < 3; ++frame) {
            quest->Update();
            EXPECT_EQ(allFinds(), before + (c.completes ? 1 : 0)) << "frame " << frame;
            EXPECT_EQ(score->GetIndexValue("HOCompleted"), c.scored) << "frame " << frame;
            EXPECT_EQ(score->GetIndexValue("HOCompleted_InRow_NoHint_NoPenalty"), c.scored) << "frame " << frame;
        }
    }
}

TEST_F(HOProgressTest, AGroupsOwnNameFindsItWhateverItsMembers)
{
    EXPECT_EQ(quest->MarkHOItemFound("bells", ""), 2) << "one member goes to the inventory";
    EXPECT_EQ(quest->MarkHOItemFound("bells", ""), 0);
    EXPECT_TRUE(quest->GetHOItemGroup("bells")->found);
    // With false as the last argument the call lists members and single groups whether found or
    // not: "clock" and "key" are still unfound here. With true, as in the saved game test, only
    // the finds come back. A group with members appears through them, not under its own name.
    EXPECT_EQ(Join(quest->CollectHOItems(-1, "", false)), "bell_1 bell_2 bell_3 clock key");
    // A member found after its group: a result, and the group stays found.
    EXPECT_EQ(quest->MarkHOItemFound("bell_2", ""), 1);
    EXPECT_TRUE(quest->GetHOItemGroup("bells")->found);
}

TEST_F(HOProgressTest, FindsGoIntoTheSavedGameAndComeBack)
{
    quest->MarkHOItemFound("bell_2", "");
    quest->MarkHOItemFound("key", "");
    EXPECT_EQ(Join(quest->CollectHOItems(-1, "attic", true)), "bell_2 key");

    QULevel* level = QULevelManager::Instance()->FindLevel("attic");
    ASSERT_NE(level, nullptr);
    level->levelIsActive = true;
    tinyxml2::XMLDocument saved;
    tinyxml2::XMLElement* element = saved.NewElement("Level");
    saved.InsertEndChild(element);
    level->SaveState(*element);
    int finds = 0;
    for (const tinyxml2::XMLElement* find = element->FirstChildElement("Find"); find;
         find = find->NextSiblingElement("Find"))
        ++finds;
    EXPECT_EQ(finds, 2) << "a found member and a found single group";

    // Another game found more; loading resets the set before marking.
    quest->MarkHOItemFound("bell_1", "");
    quest->MarkHOItemFound("clock", "");
    // Loading replaces the finds instead of adding to them: "bell_1" and "clock", found after the
    // save, are unfound again. One saved bell of three leaves a count of 2, and the saved "key"
    // gives the last "!" of the list.
    level->LoadState(*element);
    EXPECT_EQ(Join(quest->CollectHOItems(-1, "attic", true)), "bell_2 key");
    EXPECT_EQ(quest->GetHOItemGroup("bells")->count, 2);
    EXPECT_EQ(Listed(), " (2)||!");

    EXPECT_TRUE(quest->ResetHOGroups(-1, "attic"));
    EXPECT_EQ(quest->GetHOItemGroup("bells")->count, 3);
    EXPECT_EQ(Listed(), " (3)||");
    EXPECT_TRUE(quest->ResetHOGroups(-1, "nowhere")) << "an unknown level is left alone";
}

TEST_F(HOProgressTest, OnlyTheChosenSetsNodesAreClickable)
{
    // These nodes get the flag by hand, so that a set losing it can be told from a set that never
    // had it.
    for (Node* node : { map.GetNode("vase"), map.GetNode("cup_1"), map.GetNode("bell_1") })
        node->hitMask = true;
    quest->MarkHOItemFound("cup_1", "", -1);
    ASSERT_TRUE(quest->ApplyHOGroupSet("attic", "1"));
    for (const char* name : { "bell_1", "bell_2", "bell_3", "clock", "key" })
        EXPECT_TRUE(map.GetNode(name)->hitMask) << name;
    for (const char* name : { "vase", "cup_1", "cup_2" })
        EXPECT_FALSE(map.GetNode(name)->hitMask) << name;

    ASSERT_TRUE(quest->ApplyHOGroupSet("attic", "2"));
    EXPECT_FALSE(map.GetNode("bell_1")->hitMask);
    EXPECT_TRUE(map.GetNode("vase")->hitMask);
    EXPECT_TRUE(map.GetNode("cup_2")->hitMask);

    // A set the level does not have: the other sets lose the flag, nothing
    // gains it.
    ASSERT_TRUE(quest->ApplyHOGroupSet("attic", "9"));
    EXPECT_FALSE(map.GetNode("vase")->hitMask);
    EXPECT_FALSE(map.GetNode("bell_1")->hitMask);
    // An unknown level gives true as well, so the result does not tell whether any node changed.
    EXPECT_TRUE(quest->ApplyHOGroupSet("nowhere", "1"));
}

TEST_F(HOProgressTest, TheHintPicksAmongUnfoundEntriesWithShownNodes)
{
    // A fixed seed makes the 200 picks the same on each run, and that many picks over three
    // candidates is ample for each to turn up.
    Random seeded(7);
    InstallRandom(&seeded);
    map.GetNode("bell_1")->visible = false;
    map.GetNode("bell_3")->registered = false;
    std::set<std::string> picked;
    for (int i = 0; i < 200; ++i)
        picked.insert(quest->GetRandomHintItem());
    // A single group counts whatever its node; a member needs a shown node.
    EXPECT_EQ(picked, (std::set<std::string> { "bell_2", "clock", "key" }));

    for (const char* name : { "bell_1", "bell_2", "bell_3", "clock", "key" })
        quest->MarkHOItemFound(name, "");
    // With everything found the answer is an empty name, which a caller has to check before using
    // it.
    EXPECT_EQ(quest->GetRandomHintItem(), "");
    EXPECT_EQ(quest->CountUnfoundHOGroups(), 0);
}

} // namespace
