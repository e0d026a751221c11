// The sliding-blocks puzzle on a map of plain nodes: blocks read from their
// names, the grid's corner from the blocks' own cells, drops snapping with
// their shadows, the key's way out, the win and its delayed completion.
#include "minigames/MGBlocks.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr int kCell = BlocksBoard::kCell;

class BlocksTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        objects.MakeTimers().ResumeAll();
        VarDB::Instance()->SetInt("MGCompleteTime", 300);
        manager.map = &map;
        manager.runLevelTask = [this](const std::string& name) { tasks.push_back(name); };
    }
    void TearDown() override
    {
        manager.Clear();
        map.Clear();
        QuestFixture::TearDown();
    }
    Node* Add(const std::string& name, float x, float y)
    {
        Node* node = new Node(name);
        node->layer = 6;
        node->hitMask = name.rfind("t_", 0) != 0;
        map.AddNode(node);
        node->Register();
        node->SetPosition(x, y);
        return node;
    }
    // A block node at the centre of its cells on a grid at (left, top).
    Node* AddBlock(const std::string& name, int left, int top)
    {
        const auto block = BlocksBoard::Parse(name);
        EXPECT_TRUE(block.has_value()) << name;
        const float x = float(left + block->column * kCell + (block->vertical ? 42 : block->length * 42));
        const float y = float(top + block->row * kCell + (block->vertical ? block->length * 42 : 42));
        return Add(name, x, y);
    }
    void Start()
    {
        auto owned = std::make_unique<MGBlocks>();
        blocks = owned.get();
        manager.Register("MGBlocks", std::move(owned));
        manager.SetActiveMiniGame("MGBlocks");
    }
    void Frames(int count, uint32_t ms = 20)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(ms);
        }
    }
    // Drags the node by (dx, dy) and lets it go.
    bool Drop(Node* node, int dx, int dy)
    {
        if (!blocks->CanDrag(node))
            return false;
        blocks->BeginDrag(node, int(node->GetPosX()), int(node->GetPosY()));
        node->SetPosition(node->GetPosX() + float(dx), node->GetPosY() + float(dy));
        blocks->OnDragEnd();
        return true;
    }

    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
    MGBlocks* blocks = nullptr;
    std::vector<std::string> tasks;
};

TEST_F(BlocksTest, TheGridCornerComesFromTheBlocksOwnCells)
{
    // No block touches the first row or column: their picture edges alone
    // would put the corner a cell off.
    constexpr int kLeft = 200, kTop = 90;
    AddBlock("Key_V_2_1_2_key", kLeft, kTop);
    AddBlock("Bar_H_3_4_2", kLeft, kTop);
    Add("Short_H_1_2", 300, 300);        // not a block: four parts
    Add("t_Bar_H_1_1_2", 10, 10);         // not clickable
    Start();
    EXPECT_EQ(blocks->OriginX(), kLeft);
    EXPECT_EQ(blocks->OriginY(), kTop);
    EXPECT_EQ(blocks->Board().Count(), 2);
    EXPECT_TRUE(blocks->mDragEnabled && blocks->mPressEnabled);
    EXPECT_FALSE(blocks->CanDrag(map.GetNode("Short_H_1_2")));
}

TEST_F(BlocksTest, DropsSnapToWholeCellsAndTheShadowFollows)
{
    constexpr int kLeft = 100, kTop = 60;
    Node* bar = AddBlock("Bar_V_0_0_2", kLeft, kTop);
    Node* shadow = Add("t_Bar_V_0_0_2_shadow", bar->GetPosX() + 4, bar->GetPosY() + 6);
    Node* lone = AddBlock("Lone_H_2_5_2", kLeft, kTop);
    Start();
    const float restY = bar->GetPosY();
    // 42 pixels: back to its cell; 43: one cell down.
    ASSERT_TRUE(Drop(bar, 0, 42));
    EXPECT_EQ(bar->GetPosY(), restY);
    EXPECT_EQ(blocks->Board().At(0).row, 0);
    ASSERT_TRUE(Drop(bar, 0, 43));
    EXPECT_EQ(bar->GetPosY(), restY + kCell);
    EXPECT_EQ(blocks->Board().At(0).row, 1);
    EXPECT_EQ(shadow->GetPosX(), bar->GetPosX() + 4);
    EXPECT_EQ(shadow->GetPosY(), bar->GetPosY() + 6);
    // A block without a shadow moves alone.
    ASSERT_TRUE(Drop(lone, -2 * kCell, 0));
    EXPECT_EQ(blocks->Board().At(1).column, 0);
    EXPECT_EQ(lone->GetPosX(), float(kLeft + kCell));
    EXPECT_FALSE(blocks->Won());
}

TEST_F(BlocksTest, ABoxedBlockCannotBeDragged)
{
    constexpr int kLeft = 100, kTop = 60;
    Node* top = AddBlock("Top_V_0_0_3", kLeft, kTop);
    AddBlock("Bottom_V_0_3_3", kLeft, kTop);
    Start();
    EXPECT_FALSE(blocks->CanDrag(top));
    EXPECT_FALSE(blocks->CanDrag(nullptr));
}

TEST_F(BlocksTest, TheKeyDroppedOutOfTheGridSolvesOnceAndCompletesLater)
{
    constexpr int kLeft = 100, kTop = 60;
    Node* key = AddBlock("Key_V_3_4_2_key", kLeft, kTop);
    Start();
    Frames(3);
    ASSERT_TRUE(Drop(key, 0, 43));
    EXPECT_TRUE(blocks->Won());
    EXPECT_EQ(blocks->Board().At(0).row, 6);
    EXPECT_EQ(key->GetPosY(), float(kTop + 6 * kCell + kCell));
    EXPECT_FALSE(blocks->mDragEnabled || blocks->mPressEnabled || blocks->mHoverEnabled);
    Frames(10);
    EXPECT_TRUE(tasks.empty());
    Frames(20);
    EXPECT_EQ(tasks, std::vector<std::string> { "MGBlocks_Complete" });
}

} // namespace
