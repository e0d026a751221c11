// The pipe puzzle on a map of plain nodes: pieces start away from their
// solved angles, a board connected from the start is seen at once, missing
// leak pictures leave it inert with a warning, and a skip sets the solved
// angles and completes 1000 ms later.
#include "minigames/MGTubes.h"
#include "minigames/MiniGameManager.h"

#include "app/Random.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"

#include <gtest/gtest.h>

namespace {

class TubesTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        objects.MakeTimers().ResumeAll();
        VarDB::Instance()->SetInt("MGRandomSeed", 7);
        manager.map = &map;
        manager.runLevelTask = [this](const std::string& name) { tasks.push_back(name); };
    }
    void TearDown() override
    {
        manager.Clear();
        map.Clear();
        QuestFixture::TearDown();
    }
    Node* Add(const std::string& name, float angle = 0.0f)
    {
        Node* node = new Node(name);
        node->layer = 6;
        node->SetAngleZ(angle);
        map.AddNode(node);
        return node;
    }
    // A spring over a corner and a line into a drain (see the board's own
    // tests), with or without the leak pictures.
    void Start(bool leakPictures = true, float lineAngle = 90.0f)
    {
        Add("C2R0_TopOut");
        Add("C2R1_Line");
        Add("C2R2_Corner");
        Add("C3R2_Line", lineAngle);
        Add("C4R2_RightIn");
        if (leakPictures)
            for (const char* name : { "t_Water_Tube_Up", "t_Water_Tube_Right", "t_Water_Tube_Down", "t_Water_Tube_Left" })
                Add(name);
        auto owned = std::make_unique<MGTubes>();
        tubes = owned.get();
        manager.Register("MGPipesdoor", std::move(owned));
        manager.SetActiveMiniGame("MGPipesdoor");
    }
    void Frames(int count, uint32_t ms = 20)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(ms);
        }
    }

    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
    MGTubes* tubes = nullptr;
    std::vector<std::string> tasks;
};

TEST_F(TubesTest, PiecesStartAwayFromTheirSolvedAnglesAndTheirNodesShowIt)
{
    // The kinds' templates: a turnable kind's is shown, a fixed kind's is
    // its pieces' own and stays as it is.
    Node* line = Add("TB_Line");
    Node* top = Add("t_TB_Top_Tube");
    line->SetVisible(false);
    top->SetVisible(false);
    Start();
    EXPECT_TRUE(line->visible);
    EXPECT_FALSE(top->visible);
    EXPECT_EQ(tubes->TurnNode(2, 0), top) << "the source at the top";
    EXPECT_EQ(tubes->TurnNode(2, 1), tubes->CellNode(2, 1));
    ASSERT_TRUE(tubes->Ready());
    EXPECT_TRUE(tubes->mPressEnabled && tubes->mHoverEnabled);
    for (auto [col, row] : { std::pair { 2, 1 }, { 2, 2 }, { 3, 2 } }) {
        const TubesBoard::Piece& piece = tubes->Board().At(col, row);
        EXPECT_NE(piece.angle, piece.authored) << col << "," << row;
        EXPECT_EQ(int(tubes->CellNode(col, row)->GetAngleZ()), piece.angle);
    }
    EXPECT_EQ(tubes->Board().At(3, 2).authored, 90);
    EXPECT_EQ(tubes->Board().SourceCount(), 1);
    EXPECT_EQ(tubes->Board().DrainCount(), 1);
}

TEST_F(TubesTest, ABoardConnectedFromTheStartIsSolvedOnTheFirstFrame)
{
    // Lines only ever start away from their angle; one half a turn round
    // still carries the water, so a start may already be connected. Here
    // the pieces are put back at once, as a lucky start would leave them.
    Start();
    for (auto [col, row] : { std::pair { 2, 1 }, { 2, 2 }, { 3, 2 } })
        const_cast<TubesBoard&>(tubes->Board()).At(col, row).angle = tubes->Board().At(col, row).authored;
    const_cast<TubesBoard&>(tubes->Board()).Flow();
    Frames(1);
    EXPECT_TRUE(tubes->SolvedTimeSet());
    EXPECT_FALSE(tubes->mPressEnabled);
    Frames(160);
    EXPECT_TRUE(tubes->IsCompleted());
    EXPECT_EQ(tasks, std::vector<std::string> { "MGPipesdoor_Complete" });
}

TEST_F(TubesTest, WithoutTheLeakPicturesThePuzzleWarnsAndStaysInert)
{
    Start(false);
    EXPECT_TRUE(Warned("Game: MGTubes: no leak picture t_Water_Tube_Up; the pipes cannot be played"));
    EXPECT_FALSE(tubes->Ready());
    EXPECT_FALSE(tubes->mPressEnabled);
    tubes->OnMouseDown(map.GetNode("C2R2_Corner"), 0);
    Frames(3);
    EXPECT_FALSE(tubes->Board().Turning());
    EXPECT_FALSE(tubes->IsCompleted());
}

TEST_F(TubesTest, ClicksTurnOnlyTurnablePiecesAndWaitForTheRunningTurn)
{
    Start();
    Frames(1);
    const int before = tubes->Board().At(2, 2).angle;
    tubes->OnMouseDown(map.GetNode("C2R0_TopOut"), 0);
    EXPECT_FALSE(tubes->Board().Turning());
    tubes->OnMouseDown(map.GetNode("C2R2_Corner"), 1);
    EXPECT_TRUE(tubes->Board().Turning());
    EXPECT_FALSE(tubes->mPressEnabled);
    Frames(20);
    EXPECT_FALSE(tubes->Board().Turning());
    EXPECT_TRUE(tubes->mPressEnabled);
    EXPECT_EQ(tubes->Board().At(2, 2).angle, (before + 270) % 360);
    EXPECT_EQ(int(map.GetNode("C2R2_Corner")->GetAngleZ()) % 360, (before + 270) % 360);
}

TEST_F(TubesTest, ASkipSetsTheSolvedAnglesAndCompletesASecondLaterWithoutCounting)
{
    Start();
    Frames(1);
    tubes->OnMouseDown(map.GetNode("C2R2_Corner"), 0);
    tubes->cheatSkip = true; // the confirmed skip, as the base sees it
    Frames(2);
    for (auto [col, row] : { std::pair { 2, 1 }, { 2, 2 }, { 3, 2 } })
        EXPECT_EQ(tubes->Board().At(col, row).angle, tubes->Board().At(col, row).authored) << col << "," << row;
    EXPECT_FALSE(tubes->Board().Turning());
    EXPECT_EQ(tubes->Board().LeakCount(), 0);
    Frames(48);
    EXPECT_FALSE(tubes->IsCompleted());
    Frames(5);
    EXPECT_TRUE(tubes->IsCompleted());
}

} // namespace
