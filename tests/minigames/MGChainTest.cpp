// The rotating pieces on a map of plain nodes: which nodes are pieces.
#include "minigames/MGChain.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "scene/ParticleNode.h"
#include "tests/quest/QuestFixture.h"

#include <gtest/gtest.h>

namespace {

class ChainTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        objects.MakeTimers().ResumeAll();
        manager.map = &map;
    }
    void TearDown() override
    {
        manager.Clear();
        map.Clear();
        QuestFixture::TearDown();
    }
    // Clickable by its name, as a map file's node.
    Node* Add(Node* node, bool shown)
    {
        node->layer = 6;
        node->hitMask = NameHasHitMask(node->name);
        map.AddNode(node);
        node->Register();
        node->SetVisible(shown);
        return node;
    }

    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
};

TEST_F(ChainTest, EveryClickableNodeButTheMapsParticlesIsAPiece)
{
    Add(new Node("Stone_shown"), true);
    Add(new Node("Stone_hidden"), false);
    Add(new Node("t_Backdrop"), true);
    // The particle effects every level map carries: clickable by name,
    // hidden, never turned by a player.
    tinyxml2::XMLDocument document;
    document.Parse("<partnode item_id='partOver' file='resources/fx/none.xml' x='0' y='0' z='900'/>");
    Node* particles = Add(new ParticleNode(*document.FirstChildElement(), nullptr), false);
    ASSERT_TRUE(particles->hitMask);

    auto owned = std::make_unique<MGChain>();
    MGChain* chain = owned.get();
    manager.Register("MGCastle", std::move(owned));
    manager.SetActiveMiniGame("MGCastle");
    EXPECT_EQ(chain->PieceCount(), 2) << "both stones, shown or not";
}

} // namespace
