// The rays and lenses puzzle on a map of plain nodes and a written "mg"
// section: a round delay of 0 shows the next round at once, fully opaque;
// a lens dropped in the pass it moved stays there; a bad border item warns
// and counts as 0; a load failure leaves the
// puzzle idle; a skip shows the solution lit.
#include "minigames/MGRaysropes.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "quest/QULevelManager.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs the rays and lenses puzzle through a MiniGameManager and the TimerManager, with plain nodes
// in place of pictures. Start writes the level's XML, loads it, puts four named nodes on the map
// and makes the puzzle active; Frames then advances game and timers together. A test either drags
// lenses to the points SolutionOf gives or sets cheatSkip, and reads the outcome from the puzzle
// and the recorded level tasks. Until Start has run, rays is null.
struct CloningNode : Node {
    using Node::Node;
    Node* Clone(const std::string& newName) override
    {
        auto* copy = new CloningNode(*this);
        copy->name = newName;
        return copy;
    }
};

class RaysTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        VarDB::Instance()->SetInt("MGRandomSeed", 5);
        manager.map = &map;
        manager.runLevelTask = [this](const std::string& name) { tasks.push_back(name); };
    }
    void TearDown() override
    {
        // The manager lets go of the puzzle while the nodes it points to still exist; the map is
        // emptied only after that.
        manager.Clear();
        map.Clear();
        QuestFixture::TearDown();
    }
    // The level "MGRaysropes" with that "mg" element, entered.
    void Start(const std::string& mg)
    {
        Write("maps/MGRaysropes.xml", "<map><nodes/>" + mg + "</map>");
        QUItemManager* quest = LoadGame(
            "<Level id=\"MGRaysropes\" nodeMapFile=\"resources/maps/MGRaysropes.xml\" GameModeT=\"mini\"/>");
        quest->levels->currentLevelId = "MGRaysropes";
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        TimerManager::Instance()->ResumeAll();
        for (const char* name : { "Lens_move", "Ray", "Lens", "Lens_light" }) {
            // The map gets one node of each name, yet a round shows up to three lenses, so these
            // nodes must be able to clone themselves.
            Node* node = new CloningNode(name);
            node->layer = 6;
            map.AddNode(node);
        }
        auto owned = std::make_unique<MGRaysropes>();
        rays = owned.get();
        manager.Register("MGRaysropes", std::move(owned));
        manager.SetActiveMiniGame("MGRaysropes");
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The puzzle updates first and the 20 ms pass after it, so 160 frames stand for 3200
            // ms.
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(20);
        }
    }
    // Drags every lens of the round on the board onto its solution.
    void SolveByDrags()
    {
        // Lens count and round change are read again before each lens, because the drag before it
        // may have finished the round.
        for (int lens = 0; lens < int(rays->Round().movable.size()) && !rays->RoundChangeRunning(); ++lens) {
            Node* node = rays->LensNode(lens);
            ASSERT_NE(node, nullptr);
            ASSERT_TRUE(rays->CanDrag(node));
            rays->BeginDrag(node, int(node->GetPosX()), int(node->GetPosY()));
            const LensPoint to = rays->SolutionOf(lens);
            node->SetPosition(float(to.x), float(to.y));
            // OnUpdate can finish the round and, with a delay of 0, show the next one at once. The
            // dragged lens then belongs to a round that is gone, so the drop is skipped.
            const size_t round = rays->ShownRound();
            rays->OnUpdate(0, 0, true);
            if (rays->ShownRound() == round)
                rays->OnDragEnd();
        }
    }

    LMap map;
    MiniGameManager manager;
    MGRaysropes* rays = nullptr;
    std::vector<std::string> tasks;
};

// The movable lenses are the distinct points of the rays: two in the first round. The second lists
// four points, but 500,400 appears twice, which leaves three. The "lenses" points do not add to
// that count.
const char* const kTwoRounds = "<round><rays coordinates=\"100,100;300,100\"/><lenses coordinates=\"200,100\"/></round>"
                               "<round><rays coordinates=\"100,400;500,400;500,400;500,600\"/>"
                               "<lenses coordinates=\"300,400;500,500\"/></round>";

TEST_F(RaysTest, ARoundDelayOf0ShowsTheNextRoundAtOnceFullyOpaque)
{
    Start(std::string("<mg border=\"20\" delayAfterRound=\"0\" lensRadius=\"10\">") + kTwoRounds + "</mg>");
    ASSERT_TRUE(rays->Ready());
    EXPECT_EQ(rays->Round().movable.size(), 2u);
    Frames(2);
    SolveByDrags();
    EXPECT_EQ(rays->ShownRound(), 1u);
    EXPECT_FALSE(rays->RoundChangeRunning());
    ASSERT_EQ(rays->Round().movable.size(), 3u) << "the shared point is one lens";
    for (int lens = 0; lens < 3; ++lens)
        EXPECT_EQ(rays->LensNode(lens)->entity.transparency, 255);
    Frames(2);
    SolveByDrags();
    EXPECT_FALSE(rays->mDragEnabled) << "after the last round input is off";
    Frames(160);
    EXPECT_TRUE(rays->IsCompleted());
    EXPECT_EQ(tasks, std::vector<std::string> { "MGRaysropes_Complete" });
}

// A quick hand drops a lens in the pass it last moved it, before the
// puzzle's frame has seen it there: it stays where it was dropped and
// lights what it lights there.
TEST_F(RaysTest, ALensDroppedInThePassItMovedStaysThereAndCounts)
{
    Start(std::string("<mg border=\"20\" delayAfterRound=\"1000\" lensRadius=\"10\">") + kTwoRounds + "</mg>");
    ASSERT_TRUE(rays->Ready());
    Frames(2);
    for (int lens = 0; lens < 2; ++lens) {
        Node* node = rays->LensNode(lens);
        ASSERT_NE(node, nullptr);
        rays->BeginDrag(node, int(node->GetPosX()), int(node->GetPosY()));
        const LensPoint to = rays->SolutionOf(lens);
        node->SetPosition(float(to.x), float(to.y));
        // Unlike in SolveByDrags, no OnUpdate runs between the move and the drop.
        rays->OnDragEnd();
    }
    // 30 frames are 600 ms, short of the 1000 ms round delay set above.
    Frames(30);
    for (int lens = 0; lens < 2; ++lens) {
        const LensPoint to = rays->SolutionOf(lens);
        EXPECT_EQ(rays->LensNode(lens)->GetPosX(), float(to.x)) << lens;
        EXPECT_EQ(rays->LensNode(lens)->GetPosY(), float(to.y)) << lens;
    }
    EXPECT_TRUE(rays->RoundChangeRunning() || rays->ShownRound() == 1) << "the target is lit";
}

TEST_F(RaysTest, ABadBorderItemWarnsAndCountsAs0)
{
    // The comma and the space each end an item, so "30, 40" reads as 30, an empty item and 40. In
    // the order top, right, bottom that gives 30, 0 and 40.
    Start(std::string("<mg border=\"30, 40\" delayAfterRound=\"100\" lensRadius=\"10\">") + kTwoRounds + "</mg>");
    ASSERT_TRUE(rays->Ready());
    EXPECT_TRUE(Warned("Game: MGRaysropes: border \"30, 40\" has an item that is empty or no number; it counts as 0"));
    EXPECT_EQ(rays->Margins().top, 30.0f);
    EXPECT_EQ(rays->Margins().right, 0.0f);
    EXPECT_EQ(rays->Margins().bottom, 40.0f);
}

TEST_F(RaysTest, AFailedLoadLeavesThePuzzleIdle)
{
    Start("<mg border=\"20\" lensRadius=\"10\"/>");
    EXPECT_TRUE(Warned("MGame: MGLensRopes Can't find \"delayAfterRound\" section!"));
    EXPECT_TRUE(Warned("Game: MGSimon Initialize rounds failed!!!"));
    EXPECT_FALSE(rays->Ready());
    EXPECT_FALSE(rays->mDragEnabled || rays->mPressEnabled);
    Frames(3);
    EXPECT_FALSE(rays->IsCompleted());
}

TEST_F(RaysTest, ASkipShowsTheSolutionLitAndCompletes2000msLater)
{
    Start(std::string("<mg border=\"20\" delayAfterRound=\"300\" lensRadius=\"10\">") + kTwoRounds + "</mg>");
    Frames(2);
    rays->cheatSkip = true;
    Frames(1);
    for (int lens = 0; lens < 2; ++lens) {
        const LensPoint to = rays->SolutionOf(lens);
        EXPECT_EQ(int(rays->LensNode(lens)->GetPosX()), to.x);
        EXPECT_EQ(int(rays->LensNode(lens)->GetPosY()), to.y);
    }
    EXPECT_EQ(rays->mStage, 1);
    // With the frame that took the skip this makes 99 frames, 1980 ms, still short of 2000; the
    // four frames after it bring the time to 2060 ms.
    Frames(98);
    EXPECT_FALSE(rays->IsCompleted());
    Frames(4);
    EXPECT_TRUE(rays->IsCompleted());
}

} // namespace
