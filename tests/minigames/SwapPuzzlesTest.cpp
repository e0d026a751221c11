// The book pairs and the sum square on maps of plain nodes: a press selects
// the piece it is on and a press on a second one swaps them, whatever the
// hover saw last (the mouse may have come onto the piece in the frame of
// the press, or the pieces moved under a resting mouse); a press beside
// every piece does nothing.
#include "minigames/MGColors.h"
#include "minigames/MGSumSquare.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// What the test needs of either puzzle.
struct Swapper {
    const char* name;
    // Makes the map's nodes; gives the piece nodes' names in map order.
    std::function<std::vector<std::string>(const std::function<Node*(const std::string&, float, float, int)>&)> map;
    std::function<std::unique_ptr<MiniGame>()> make;
    // The selected piece (-1 none) and the node of a piece (by index).
    std::function<int(MiniGame&)> selected;
    std::function<Node*(MiniGame&, int)> node;
};

std::vector<std::string> BooksMap(const std::function<Node*(const std::string&, float, float, int)>& add)
{
    add("t_Shelf", 512, 384, 3);
    std::vector<std::string> books;
    for (int i = 0; i < 12; ++i) {
        books.push_back("Book_" + std::to_string(i));
        add(books.back(), 60.0f + 70.0f * float(i), 430, 5);
    }
    for (int i = 0; i < 6; ++i)
        add("t_Lamp_" + std::to_string(i), 100.0f + 160.0f * float(i), 260, 6);
    return books;
}

std::vector<std::string> SquareMap(const std::function<Node*(const std::string&, float, float, int)>& add)
{
    add("t_Board", 512, 384, 3);
    std::vector<std::string> tiles;
    for (int i = 0; i < 16; ++i) {
        tiles.push_back(std::to_string(i + 1));
        add(tiles.back(), 300.0f + 100.0f * float(i % 4), 200.0f + 100.0f * float(i / 4), 5);
    }
    for (int i = 1; i <= 4; ++i)
        add("t_square_sum" + std::to_string(i), 100, 100.0f * float(i), 6);
    return tiles;
}

const Swapper kSwappers[] = {
    { "book pairs", BooksMap, [] { return std::make_unique<MGColors>(); },
        [](MiniGame& game) { return static_cast<MGColors&>(game).Selected(); },
        [](MiniGame& game, int i) { return static_cast<MGColors&>(game).BookNode(i); } },
    { "sum square", SquareMap, [] { return std::make_unique<MGSumSquare>(); },
        [](MiniGame& game) { return static_cast<MGSumSquare&>(game).Selected(); },
        [](MiniGame& game, int i) { return static_cast<MGSumSquare&>(game).TileNode(i); } },
};

class SwapPuzzlesTest : public questtest::QuestFixture {
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        QuestFixture::SetUp();
        engine.Lend(render);
        render.frameDelta = 20.0f;
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        objects.MakeTimers().ResumeAll();
        VarDB::Instance()->SetInt("MGRandomSeed", 5);
        manager.map = &map;
    }
    void TearDown() override
    {
        manager.Clear();
        quest->gameMap = nullptr;
        map.Clear();
        engine.End();
        QuestFixture::TearDown();
    }
    MiniGame& Start(const Swapper& swapper)
    {
        swapper.map([this](const std::string& name, float x, float y, int layer) {
            Node* node = new Node(name);
            node->layer = layer;
            node->hitMask = NameHasHitMask(name);
            map.AddNode(node);
            node->Register();
            node->SetPosition(x, y, 10);
            node->SetVisible(true);
            return node;
        });
        std::unique_ptr<MiniGame> owned = swapper.make();
        MiniGame& game = *owned;
        manager.Register(swapper.name, std::move(owned));
        manager.SetActiveMiniGame(swapper.name);
        Frames(5);
        return game;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(20);
        }
    }

    ENG_Render render;
    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
};

TEST_F(SwapPuzzlesTest, APressActsOnThePieceItIsOnWhateverTheHoverSawLast)
{
    for (const Swapper& swapper : kSwappers) {
        SCOPED_TRACE(swapper.name);
        MiniGame& game = Start(swapper);
        Node* first = swapper.node(game, 2);
        Node* second = swapper.node(game, 7);
        ASSERT_TRUE(first && second);
        const float firstX = first->GetPosX(), secondX = second->GetPosX();

        // No hover at all: the press selects the piece it is on.
        game.OnMouseOver(nullptr);
        game.OnMouseDown(first, 0);
        EXPECT_EQ(swapper.selected(game), 2);
        // A press beside every piece, the hover still on the selected one:
        // nothing changes.
        game.OnMouseOver(first);
        game.OnMouseDown(nullptr, 0);
        EXPECT_EQ(swapper.selected(game), 2);
        // The hover left behind on the first piece: the press on the second
        // swaps the two.
        game.OnMouseDown(second, 0);
        Frames(200);
        EXPECT_EQ(swapper.selected(game), -1);
        EXPECT_FLOAT_EQ(first->GetPosX(), secondX);
        EXPECT_FLOAT_EQ(second->GetPosX(), firstX);

        manager.Clear();
        map.Clear();
    }
}

} // namespace
