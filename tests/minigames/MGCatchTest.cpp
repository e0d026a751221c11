// The microbe catching minigame on a map of plain nodes: catches count the
// glasses, a microbe whose glass has no counter is ignored, a glass to fill
// without a good microbe of its own warns, the frame speed is at least 1,
// and a second start begins from the same speed and flight count.
#include "minigames/MGCatch.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"

#include <gtest/gtest.h>

namespace {

// A node that copies itself as the map's pictures do.
struct CloningNode : Node {
    using Node::Node;
    // The copy constructor carries over the layer, position and every other field, so the name has
    // to be set afterwards or the copy would keep the original's.
    Node* Clone(const std::string& newName) override
    {
        auto* copy = new CloningNode(*this);
        copy->name = newName;
        return copy;
    }
};

// Settings go into VarDB before the game starts, because the start reads them: SetUp gives common
// values and a test overrides them before calling Start. Presses are handed straight to
// OnMouseDown with a microbe's frame node, so no mouse position or hit test is involved.
class CatchTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        objects.MakeTimers().ResumeAll();
        VarDB* settings = VarDB::Instance();
        settings->SetInt("MGRandomSeed", 3);
        settings->SetInt("MGCatchMicrobesCount_1_1", 2);
        settings->SetInt("MGCatchFlyingMicrobesCount1", 2);
        manager.map = &map;
        manager.runLevelTask = [](const std::string&) {};
    }
    // The game goes before the nodes it refers to, and both go before the fixture's own objects.
    // `game` points to nothing valid after the first call.
    void TearDown() override
    {
        manager.Clear();
        map.Clear();
        QuestFixture::TearDown();
    }
    void Add(const std::string& name)
    {
        Node* node = new CloningNode(name);
        node->layer = 6;
        map.AddNode(node);
    }
    // One glass; good and harmful microbes for glasses 1 and 2 (glass 2
    // has no counter) and a decorative one.
    void Start()
    {
        // Five of these nine nodes are microbes, hence the five kinds the first test expects. Only
        // glass 1 gets the Numbers pair, so there is a single counter.
        for (const char* name : { "MGM_Numbers_Left_1", "MGM_Numbers_Right_1", "MGM_Microb_1_1", "MGM_Microb_Anti_1_1",
                 "MGM_Microb_2_1", "MGM_Microb_Anti_2_1", "MGM_Microb_Decor_1_1", "MGM_Glass_Open_1",
                 "MGM_Glass_Close_1" })
            Add(name);
        auto owned = std::make_unique<MGCatch>();
        // The plain pointer is taken before the move, since `owned` is empty afterwards and the
        // manager holds the game from then on.
        game = owned.get();
        manager.Register("MGCatch", std::move(owned));
        manager.SetActiveMiniGame("MGCatch");
    }
    // The value is 1 for a good microbe, -1 for a harmful one and 0 for a decorative one. With no
    // match the test is marked failed and the first kind is returned only to have a valid
    // reference, so the list must not be empty.
    const MGCatch::Microbe& Kind(int glass, int value)
    {
        for (const auto& kind : game->Kinds())
            if (kind->glass == glass && kind->value == value)
                return *kind;
        ADD_FAILURE() << "no kind " << glass << " " << value;
        return *game->Kinds().front();
    }
    Node* FrameOf(const MGCatch::Microbe& microbe) { return microbe.frames.front().Get(); }

    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
    MGCatch* game = nullptr;
};

TEST_F(CatchTest, CatchesCountTheGlassAndAMicrobeWithoutACounterIsIgnored)
{
    Start();
    ASSERT_TRUE(game->Ready());
    ASSERT_EQ(game->Kinds().size(), 5u);
    // Stops the test here on a mismatch, because the lines below index the first counter without
    // checking.
    ASSERT_EQ(game->Counts().size(), 1u);
    EXPECT_EQ(game->Counts()[0].count, 2u);
    game->OnMouseDown(FrameOf(Kind(1, -1)), 0);
    EXPECT_EQ(game->Counts()[0].count, 2u) << "at its start count a harmful one adds nothing";
    game->OnMouseDown(FrameOf(Kind(1, 1)), 1);
    EXPECT_EQ(game->Counts()[0].count, 1u);
    game->OnMouseDown(FrameOf(Kind(1, -1)), 0);
    EXPECT_EQ(game->Counts()[0].count, 2u);
    // Neither glass 2's microbes nor the decorative one may touch glass 1's counter, which stays
    // at 2.
    game->OnMouseDown(FrameOf(Kind(2, 1)), 0);
    game->OnMouseDown(FrameOf(Kind(2, -1)), 0);
    game->OnMouseDown(FrameOf(Kind(1, 0)), 0);
    EXPECT_EQ(game->Counts()[0].count, 2u);
    // The glass to fill stands open; the full one shows its closed lid alone.
    Node* open = map.GetNode("MGM_Glass_Open_1");
    Node* closed = map.GetNode("MGM_Glass_Close_1");
    EXPECT_TRUE(open->visible && !closed->visible);
    // Three catches for a count of 2: it goes 2, 1, 0, and the third must leave it at 0 instead of
    // taking it below.
    game->OnMouseDown(FrameOf(Kind(1, 1)), 0);
    game->OnMouseDown(FrameOf(Kind(1, 1)), 0);
    game->OnMouseDown(FrameOf(Kind(1, 1)), 0);
    EXPECT_EQ(game->Counts()[0].count, 0u);
    EXPECT_TRUE(closed->visible);
    EXPECT_FALSE(open->visible);
}

TEST_F(CatchTest, AGlassToFillWithoutAGoodMicrobeWarnsAndAFrameSpeedOfNothingIsTheDefault)
{
    VarDB::Instance()->SetInt("MGCatchMicrobeFrameSpeed", 0);
    for (const char* name : { "MGM_Numbers_Left_1", "MGM_Numbers_Right_1", "MGM_Numbers_Left_2", "MGM_Numbers_Right_2",
             "MGM_Microb_1_1", "MGM_Microb_Anti_1_1" })
        Add(name);
    // The key names the round first and the glass second: three microbes for glass 2 in round 1.
    // Start is not used here, as it would add the good microbe for glass 2 whose absence is being
    // tested.
    VarDB::Instance()->SetInt("MGCatchMicrobesCount_1_2", 3);
    auto owned = std::make_unique<MGCatch>();
    game = owned.get();
    manager.Register("MGCatch", std::move(owned));
    manager.SetActiveMiniGame("MGCatch");
    EXPECT_TRUE(Warned("Game: MGCatch: glass 2 has microbes to catch in round 1 but no good microbe of its own; the "
                       "round cannot be won"));
    EXPECT_FALSE(Warned("Game: MGCatch: glass 1 has microbes to catch in round 1 but no good microbe of its own; the "
                        "round cannot be won"));
    // The frame time is the inverse of the speed, so the default 5 gives 0.2, while the 0 from the
    // setting could not be divided by.
    EXPECT_EQ(game->FrameTime(), 1.0f / 5.0f);
    EXPECT_TRUE(Warned("Setting MGCatchMicrobeFrameSpeed = 0 is not above 0; the default 5 is used"));
}

TEST_F(CatchTest, ASecondStartFliesAtTheFirstRoundsValuesNotAtTheLastStarts)
{
    VarDB* settings = VarDB::Instance();
    // With nothing to catch and nothing flying, round 1 ends without a press. Round 2 still wants
    // one microbe, so it stays current while its speed of 300 and flight count of 3 are checked.
    settings->SetInt("MGCatchMicrobesCount_1_1", 0);
    settings->SetInt("MGCatchFlyingMicrobesCount1", 0);
    settings->SetInt("MGCatchMicrobesCount_2_1", 1);
    settings->SetInt("MGCatchMicrobeMoveSpeed2", 300);
    settings->SetInt("MGCatchFlyingMicrobesCount2", 3);
    Start();
    EXPECT_EQ(game->MoveSpeed(), catchrules::kDefaultMoveSpeed);
    EXPECT_EQ(game->FlyingTarget(), 0);
    // The limit of 40 frames, 800 ms of timer time, keeps a round that never ends from hanging the
    // test; the assertion below then reports it.
    for (int i = 0; i < 40 && game->RoundNumber() < 2; ++i) {
        manager.Update(0, 0, true);
        TimerManager::Instance()->Update(20);
    }
    ASSERT_EQ(game->RoundNumber(), 2);
    EXPECT_EQ(game->MoveSpeed(), 300.0f);
    EXPECT_EQ(game->FlyingTarget(), 3);
    // The same game object is started again, so a speed of 300 or a flight count of 3 left from
    // round 2 would show up in the checks that follow.
    manager.StopRunning();
    manager.SetActiveMiniGame("MGCatch");
    EXPECT_EQ(game->RoundNumber(), 1);
    EXPECT_EQ(game->MoveSpeed(), catchrules::kDefaultMoveSpeed);
    EXPECT_EQ(game->FlyingTarget(), 0);
}

} // namespace
