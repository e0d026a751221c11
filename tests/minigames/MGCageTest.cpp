// The coloured rings on a map of plain nodes: a missing piece leaves the
// puzzle still with a warning; the mix count is held; a press turns only
// the ring of the piece and presses while a ring turns are ignored.
#include "minigames/MGCage.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"

#include <gtest/gtest.h>

namespace {

class CageTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        objects.MakeTimers().ResumeAll();
        manager.map = &map;
        manager.runLevelTask = [this](const std::string& name) { tasks.push_back(name); };
    }
    void TearDown() override
    {
        manager.Clear();
        map.Clear();
        QuestFixture::TearDown();
    }
    // The twelve pieces but the one named.
    void Start(const std::string& left_out = "")
    {
        int z = 10;
        for (int ring = 0; ring < CageRings::kRings; ++ring)
            for (int place = 0; place < CageRings::kPlaces; ++place) {
                const std::string name = MGCage::PieceName(ring, place);
                if (name == left_out)
                    continue;
                Node* node = new Node(name);
                node->layer = 5;
                node->z = z++;
                node->hitMask = true;
                map.AddNode(node);
                node->Register();
            }
        auto owned = std::make_unique<MGCage>();
        cage = owned.get();
        manager.Register("MGCage", std::move(owned));
        manager.SetActiveMiniGame("MGCage");
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(20);
        }
    }

    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
    MGCage* cage = nullptr;
    std::vector<std::string> tasks;
};

TEST_F(CageTest, AMissingPieceLeavesThePuzzleStillWithAWarning)
{
    Start("Cage_minigame_Green_center_240");
    EXPECT_TRUE(Warned("Game: MGCage: the map has no piece Cage_minigame_Green_center_240"));
    EXPECT_TRUE(Warned("Game: MGCage: 1 of the twelve pieces are missing; the puzzle stays still"));
    ASSERT_TRUE(cage->Inert());
    Frames(10);
    EXPECT_EQ(cage->mStage, 0);
    EXPECT_TRUE(cage->History().empty());
    cage->OnMouseDown(map.GetNode("Cage_minigame_Red_0"), 0);
    Frames(5);
    EXPECT_TRUE(cage->History().empty());
    EXPECT_FALSE(cage->IsCompleted());
}

TEST_F(CageTest, TheMixIsHeldAndAPressTurnsOnlyItsRingOnceAtATime)
{
    VarDB::Instance()->SetInt("MGCageMixCount", 5000);
    Start();
    EXPECT_TRUE(Warned("Game: MGCage: MGCageMixCount 5000 is out of 0 to 1000; 1000 is used"));
    ASSERT_FALSE(cage->Inert());
    Frames(2);
    ASSERT_EQ(cage->mStage, 2);
    const size_t mixed = cage->History().size();
    EXPECT_EQ(mixed % 1001, 0u);
    EXPECT_FALSE(cage->Rings().Solved());
    EXPECT_TRUE(cage->NoRingTurning());
    // A right press on a centre piece turns the centre by -120 only.
    cage->OnMouseDown(map.GetNode("Cage_minigame_Red_center_120"), 1);
    ASSERT_EQ(cage->History().size(), mixed + 1);
    EXPECT_EQ(cage->History().back(), (CageRings::Turn { CageRings::kCentre, -120 }));
    EXPECT_FALSE(cage->NoRingTurning());
    // While it turns no press is taken.
    cage->OnMouseDown(map.GetNode("Cage_minigame_Blue_120"), 0);
    EXPECT_EQ(cage->History().size(), mixed + 1);
    // A press on no piece does nothing.
    cage->OnMouseDown(nullptr, 0);
    EXPECT_EQ(cage->History().size(), mixed + 1);
}

} // namespace
