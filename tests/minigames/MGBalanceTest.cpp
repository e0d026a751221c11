// The coin balance on a map of plain picture nodes, driven through the
// registry's input: taking, carrying and dropping coins, wrong and
// pushed-off coins, weighings done once, the skip during the second
// weighing, missing nodes, quest mode, and weighing tasks that change the
// level in the middle of a press.
#include "minigames/MGBalance.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Surface.h"
#include "engine/render/Render.h"
#include "scene/GameModes.h"
#include "quest/QUEffectCommand.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A node showing a surface record of the fixture (opaque everywhere: no
// hit mask), enough for the hit test and the pan overlap.
struct PictureNode : Node {
    PictureNode(const std::string& nodeName, ENG_Surface* picture, float px, float py, int nodeLayer)
        : surface(picture)
    {
        name = nodeName;
        layer = nodeLayer;
        hitMask = NameHasHitMask(nodeName);
        entity.surface = picture;
        SetPosition(px, py);
    }
    ENG_Surface* GetSurface() override { return surface; }
    ENG_Surface* surface;
};

constexpr int kPanY = 300;
constexpr int kPanX[2] = { 300, 700 };

class BalanceTest : public questtest::QuestFixture {
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        QuestFixture::SetUp();
        engine.Lend(input);
        engine.Lend(render);
        objects.MakeTimers().ResumeAll();
        for (auto [surface, w, h] : { std::tuple { &zoneSurface, 160, 60 }, std::tuple { &coinSurface, 40, 40 },
                 std::tuple { &probeSurface, 4, 4 } }) {
            surface->blocks.imageWidth = w;
            surface->blocks.imageHeight = h;
        }
        manager = &managerMade.Make();
        manager->map = &map;
        manager->engine = engine.get();
        manager->runLevelTask = [this](const std::string& name) { completions.push_back(name); };
    }
    void TearDown() override
    {
        managerMade.Reset();
        if (quest)
            quest->gameMap = nullptr;
        map.Clear();
        engine.End();
        QuestFixture::TearDown();
    }
    Node* Add(const std::string& name, ENG_Surface* surface, float x, float y, int layer)
    {
        Node* node = new PictureNode(name, surface, x, y, layer);
        map.AddNode(node);
        node->Register();
        return node;
    }
    static std::string Tasks(const std::string& id, const std::string& extra = "")
    {
        return "<Tasks ID=\"" + id + "\"><t taskID=\"debugMessage\" text=\"tech " + id + "\"/>" + extra + "</Tasks>";
    }
    // The level, its tech item (each list logs its name; `stage3` is added
    // to "Stage_3"), every node but `missing`, then the start in `mode`.
    void Start(const std::string& missing = "", int mode = GameMode::Mini, const std::string& stage3 = "")
    {
        Write("maps/MGLogic.xml", "<map><nodes/></map>");
        Write("maps/Other.xml", "<map><nodes/></map>");
        std::string lists;
        for (int i = 1; i <= 3; ++i)
            lists += Tasks("Stage_" + std::to_string(i), i == 3 ? stage3 : "")
                + Tasks("Skip_Stage_" + std::to_string(i));
        Write("quitem/MGLogic_item.xml",
            "<ItemList><MG_Logic_Tech><MouseOver><OverState ID=\"none\"/></MouseOver><MouseClick IsClick=\"none\">"
                + lists + "</MouseClick></MG_Logic_Tech></ItemList>");
        quest = LoadGame("<Level id=\"MGLogic\" nodeMapFile=\"resources/maps/MGLogic.xml\" "
                         "itemFile=\"resources/quitem/MGLogic_item.xml\" GameModeT=\"mini\"/>"
                         "<Level id=\"Other\" nodeMapFile=\"resources/maps/Other.xml\" GameModeT=\"hog\"/>");
        QULevelManager::Instance()->SetActiveLevel("MGLogic");
        quest->gameMap = &map;
        quest->gameMode = mode;
        auto add = [&](const std::string& name, ENG_Surface* surface, float x, float y, int layer) {
            if (name != missing)
                nodes[name] = Add(name, surface, x, y, layer);
        };
        add("t_CollisionL", &zoneSurface, float(kPanX[0]), float(kPanY), 4);
        add("t_CollisionR", &zoneSurface, float(kPanX[1]), float(kPanY), 4);
        add("t_CollisionNode", &probeSurface, 0, 0, 11);
        for (int i = 0; i < BalanceWeighings::kStageCoins; ++i) {
            const std::string name = BalanceWeighings::StageCoinName(i);
            add(name, &coinSurface, 100.0f + 60 * i, 600, 5 + BalanceWeighings::WeighingOf(i));
            add("t_" + name, nullptr, 100.0f + 60 * i, 600, 5 + BalanceWeighings::WeighingOf(i));
        }
        for (int i = 0; i < MGBalance::kFakeCoins; ++i) {
            const std::string name = BalanceWeighings::FakeCoinName(i);
            add(name, &coinSurface, 100.0f + 60 * i, 700, 8);
            add("t_" + name, nullptr, 100.0f + 60 * i, 700, 8);
        }
        manager->Register("MGLogic", std::make_unique<MGBalance>());
        balance = dynamic_cast<MGBalance*>(manager->Find("MGLogic"));
        manager->SetActiveMiniGame("MGLogic");
        Frame(0, 0);
    }
    // One frame with the mouse at (x, y), the button pressed this frame
    // (-1 none).
    void Frame(int x, int y, int button = -1)
    {
        input.mouseMoved = x != mouseX || y != mouseY;
        mouseX = x;
        mouseY = y;
        if (button >= 0)
            input.mouse[button].pressed = true;
        render.frameDelta = 20.0f;
        manager->Update(x, y, true);
        TimerManager::Instance()->Update(20);
        if (button >= 0)
            input.mouse[button].pressed = false;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(mouseX, mouseY);
    }
    Node* At(const std::string& name) { return nodes.at(name); }
    // Onto the coin and a press there.
    void Take(const std::string& name)
    {
        Node* coin = At(name);
        Frame(int(coin->GetPosX()), int(coin->GetPosY()));
        Frame(int(coin->GetPosX()), int(coin->GetPosY()), EngineMouse::Left);
    }
    // Carried over the pan and a press there.
    void Drop(int side)
    {
        Frame(kPanX[side] + 10, kPanY);
        Frame(kPanX[side] + 10, kPanY, EngineMouse::Left);
    }
    void Move(const std::string& name, int side)
    {
        Take(name);
        Drop(side);
    }
    bool AtHome(const std::string& name)
    {
        MGPuzzleItem* item = balance->CoinItem(At(name));
        return item && At(name)->GetPosX() == item->motion.homeX && At(name)->GetPosY() == item->motion.homeY;
    }
    int Count(const std::string& line)
    {
        int count = 0;
        for (const std::string& logged : LogLines())
            count += logged.find(line) != std::string::npos ? 1 : 0;
        return count;
    }
    static std::string StageCoin(int i) { return BalanceWeighings::StageCoinName(i); }

    ENG_Input input;
    ENG_Render render;
    ENG_Surface zoneSurface, coinSurface, probeSurface;
    QUItemManager* quest = nullptr;
    LMap map;
    Owned<MiniGameManager> managerMade;
    MiniGameManager* manager = nullptr;
    MGBalance* balance = nullptr;
    std::map<std::string, Node*> nodes;
    std::vector<std::string> completions;
    int mouseX = 0;
    int mouseY = 0;
};

TEST_F(BalanceTest, CoinsCarriedOntoTheirPansRunEachWeighingOnceAndSolveIt)
{
    Start();
    ASSERT_TRUE(balance->Playable());
    EXPECT_TRUE(balance->mPressEnabled && balance->mHoverEnabled);
    EXPECT_FALSE(balance->mDragEnabled || balance->mReleaseEnabled || balance->mWheelEnabled);

    // Taken: the coin and its companion follow the mouse on the coins layer.
    Take(StageCoin(0));
    ASSERT_TRUE(balance->Holding());
    Frame(500, 500);
    EXPECT_EQ(At(StageCoin(0))->GetPosX(), 500.0f);
    EXPECT_EQ(At("t_" + StageCoin(0))->GetPosY(), 500.0f);
    EXPECT_EQ(At(StageCoin(0))->layer, 9);
    EXPECT_FALSE(balance->OverPan());
    // The first weighing's left coin on the right pan: it lies there
    // uncounted, on the first drop layer (the right coin's layer + 1).
    Drop(1);
    EXPECT_FALSE(balance->Holding());
    EXPECT_EQ(At(StageCoin(0))->GetPosX(), float(kPanX[1]));
    EXPECT_EQ(At(StageCoin(0))->layer, 6);
    EXPECT_EQ(balance->Rules().Placed(), 0);
    // The right coin pushes it off; it flies home and lands on its layer.
    Move(StageCoin(1), 1);
    EXPECT_EQ(balance->Rules().Placed(), 1);
    EXPECT_EQ(At(StageCoin(1))->layer, 5);
    Frames(100);
    EXPECT_TRUE(AtHome(StageCoin(0)));
    EXPECT_EQ(At(StageCoin(0))->layer, 5);
    // A right click, or a left click away from both pans, sends a coin home;
    // with nothing in hand a right click does nothing.
    Take(BalanceWeighings::FakeCoinName(3));
    Frame(500, 100, EngineMouse::Right);
    EXPECT_FALSE(balance->Holding());
    Take(BalanceWeighings::FakeCoinName(3));
    Frame(500, 100);
    Frame(500, 100, EngineMouse::Left);
    EXPECT_FALSE(balance->Holding());
    Frame(500, 100, EngineMouse::Right);
    Frames(100);
    EXPECT_TRUE(AtHome(BalanceWeighings::FakeCoinName(3)));
    EXPECT_EQ(Count("tech Stage_1"), 0);

    Move(StageCoin(0), 0);
    EXPECT_EQ(Count("tech Stage_1"), 1);
    EXPECT_EQ(balance->Rules().Weighing(), 1);
    // The first weighing's coins can no longer be taken.
    Take(StageCoin(0));
    EXPECT_FALSE(balance->Holding());
    // Dropping a coin on a pan with a placed coin of this weighing sends it
    // home and lowers the count, never below the weighing's start.
    Move(StageCoin(2), 0);
    EXPECT_EQ(balance->Rules().Placed(), 3);
    Move(BalanceWeighings::FakeCoinName(0), 0);
    EXPECT_EQ(balance->Rules().Placed(), 2);
    Frames(100);
    Move(StageCoin(2), 0);
    Move(StageCoin(3), 1);
    EXPECT_EQ(Count("tech Stage_2"), 1);
    Frames(100);
    EXPECT_TRUE(AtHome(BalanceWeighings::FakeCoinName(0)));
    Move(StageCoin(4), 0);
    EXPECT_FALSE(balance->IsCompleted());
    // The last coin pushes a dotted one off: no frame steps it home any
    // more, so it is put home at once.
    Move(BalanceWeighings::FakeCoinName(2), 1);
    Move(StageCoin(5), 1);
    EXPECT_TRUE(AtHome(BalanceWeighings::FakeCoinName(2)));
    EXPECT_EQ(At(BalanceWeighings::FakeCoinName(2))->layer, 8);
    EXPECT_EQ(Count("tech Stage_3"), 1);
    EXPECT_TRUE(balance->IsCompleted());
    EXPECT_EQ(quest->gameMode, GameMode::Quest);
    EXPECT_EQ(QULevelManager::Instance()->GetLevel("MGLogic").gameMode, int(GameMode::Quest)) << "stored in the level";
    EXPECT_FALSE(balance->mPressEnabled || balance->mHoverEnabled);
    Frames(3);
    EXPECT_EQ(completions, std::vector<std::string> { "MGLogic_Complete" });
    EXPECT_EQ(Count("tech Stage_"), 3);
    EXPECT_EQ(Count("tech Skip_"), 0);
}

TEST_F(BalanceTest, HoverLightsOneCoinAtATime)
{
    Start();
    MGPuzzleItem* first = balance->CoinItem(At(StageCoin(0)));
    MGPuzzleItem* second = balance->CoinItem(At(StageCoin(1)));
    Frame(int(At(StageCoin(0))->GetPosX()), 600);
    EXPECT_TRUE(first->hovered);
    // Straight onto the next coin: the first one's glow goes.
    Frame(int(At(StageCoin(1))->GetPosX()), 600);
    EXPECT_TRUE(second->hovered);
    EXPECT_FALSE(first->hovered);
    Frame(500, 100);
    EXPECT_FALSE(second->hovered);
    // Taking a coin puts its glow off.
    Take(StageCoin(0));
    EXPECT_FALSE(first->hovered);
}

TEST_F(BalanceTest, ASkipInTheSecondWeighingRunsOnlyTheRemainingSkipStages)
{
    Start();
    Move(StageCoin(0), 0);
    Move(StageCoin(1), 1);
    Move(StageCoin(2), 0);
    Move(BalanceWeighings::FakeCoinName(5), 1);
    // Skipped with a fake coin in hand and a coin on its way home.
    Move(BalanceWeighings::FakeCoinName(6), 1);
    Take(BalanceWeighings::FakeCoinName(7));
    Frame(500, 100);
    balance->autoSolving = true;
    balance->AutoSolve();
    EXPECT_EQ(Count("tech Skip_Stage_1"), 0);
    EXPECT_EQ(Count("tech Skip_Stage_2"), 1);
    EXPECT_EQ(Count("tech Skip_Stage_3"), 1);
    EXPECT_TRUE(balance->IsCompleted());
    EXPECT_EQ(quest->gameMode, GameMode::Quest);
    EXPECT_TRUE(balance->Rules().Solved());
    for (int i = 0; i < MGBalance::kFakeCoins; ++i) {
        EXPECT_TRUE(AtHome(BalanceWeighings::FakeCoinName(i))) << i;
        EXPECT_EQ(At(BalanceWeighings::FakeCoinName(i))->layer, 8) << i;
    }
    // Stage coins are not moved: the placed one stays on its pan.
    EXPECT_EQ(At(StageCoin(2))->GetPosX(), float(kPanX[0]));
    EXPECT_FALSE(balance->Holding());
    Frames(3);
    EXPECT_EQ(completions, std::vector<std::string> { "MGLogic_Complete" });
}

TEST_F(BalanceTest, AMissingNodeOrQuestModeLeavesThePuzzleInert)
{
    for (const std::string missing : { "t_Fake_Coin_7", "Stage_2_DR_2_B_Coin", "t_CollisionR" }) {
        Start(missing);
        EXPECT_TRUE(Warned("Game: MGLogic: the level has no " + missing + "; the coin balance cannot be played"))
            << missing;
        EXPECT_FALSE(balance->Playable());
        Take(StageCoin(0));
        EXPECT_FALSE(balance->Holding()) << missing;
        Frames(3);
        EXPECT_FALSE(balance->IsCompleted());
        // A skip still gets the player past it.
        balance->autoSolving = true;
        balance->AutoSolve();
        EXPECT_TRUE(balance->IsCompleted()) << missing;
        manager->Clear();
        map.Clear();
        nodes.clear();
    }
    auto ownWarnings = [&] {
        int count = 0;
        for (const std::string& warning : Warnings())
            count += warning.find("MGLogic:") != std::string::npos ? 1 : 0;
        return count;
    };
    EXPECT_EQ(Count("tech Skip_Stage_1"), 3) << "the skip lists ran each time";
    const int warnings = ownWarnings();
    Start("", GameMode::Quest);
    EXPECT_EQ(ownWarnings(), warnings) << "quest mode: inert without a word of its own";
    EXPECT_FALSE(balance->Playable());
    Take(StageCoin(0));
    EXPECT_FALSE(balance->Holding());
}

// The level changes at once, as a level change without a fading screen
// does: the map is read anew and the registry is told of the entry (as the
// game's level change tells it).
struct LeaveNow : QUEffectCommand {
    void SetParams(const QUTask& task) override { level = task.text; }
    void Run() override
    {
        QUItemManager* quest = QUItemManager::Instance();
        quest->SwitchToLevel(level);
        quest->CompleteLevelEntry(level);
        MiniGameManager::Instance()->SetActiveMiniGame(level);
    }
    std::string level;
};

// The last weighing's tasks leave for another level in the middle of the
// press: the registry stops the puzzle only once the press is over, and the
// press touches nothing of the new level (its game mode stays its own).
TEST_F(BalanceTest, WeighingTasksThatChangeTheLevelEndThePress)
{
    LeaveNow leave;
    Start("", GameMode::Mini, "<t taskID=\"leaveNow\" text=\"Other\"/>");
    quest->effectCommands["leaveNow"] = &leave;
    for (int i = 0; i < 5; ++i)
        Move(StageCoin(i), BalanceWeighings::SideOf(i));
    Take(StageCoin(5));
    Frame(kPanX[1] + 10, kPanY);
    input.mouse[EngineMouse::Left].pressed = true;
    manager->Update(kPanX[1] + 10, kPanY, true);
    input.mouse[EngineMouse::Left].pressed = false;
    EXPECT_EQ(Count("tech Stage_3"), 1);
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "Other");
    EXPECT_EQ(manager->Running(), nullptr) << "stopped once the press was over";
    EXPECT_EQ(quest->gameMode, GameMode::Hog);
    EXPECT_EQ(QULevelManager::Instance()->GetLevel("Other").gameMode, GameMode::Hog) << "not overwritten";
    EXPECT_FALSE(balance->IsCompleted());
    nodes.clear(); // the map's new level has none of them
    Frames(3);
    EXPECT_TRUE(completions.empty());
}

} // namespace
