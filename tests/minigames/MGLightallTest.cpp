// The lights puzzle on a map of plain nodes: the grid in drawing order, the
// map's lamps as the starting pattern (an unlightable one starts dark with
// a warning), presses, the reset button, the win and the skip.
#include "minigames/MGLightall.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"

#include <gtest/gtest.h>

namespace {

class LightallTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        objects.MakeTimers().ResumeAll();
        VarDB::Instance()->SetInt("MGLightall_columnCount", 2);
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
    Node* Add(const std::string& name, int z, bool shown = true)
    {
        Node* node = new Node(name);
        node->layer = 6;
        node->z = z;
        node->hitMask = name.rfind("t_", 0) != 0;
        map.AddNode(node);
        node->Register();
        node->SetVisible(shown);
        return node;
    }
    // Buttons B0 .. B<count-1> in map order, each with its lamp; lit gives
    // the lamps shown at start.
    void Start(int count, const std::vector<int>& lit = {})
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = "B" + std::to_string(i);
            Add(name, 10 + i);
            bool on = false;
            for (int l : lit)
                on |= l == i;
            Add("t_" + name + "_Light", 40 + i, on);
        }
        Add("MGL_Btn_reset", 60);
        Add("MGL_Btn_reset_pressed", 61);
        auto owned = std::make_unique<MGLightall>();
        lights = owned.get();
        manager.Register("MGLightall", std::move(owned));
        manager.SetActiveMiniGame("MGLightall");
    }
    void Frames(int count, uint32_t ms = 20)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(ms);
        }
    }
    bool Lit(int i) { return map.GetNode("t_B" + std::to_string(i) + "_Light")->visible; }

    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
    MGLightall* lights = nullptr;
    std::vector<std::string> tasks;
};

TEST_F(LightallTest, ButtonsFillTheGridInMapOrderAndTheMapsLampsStart)
{
    // 2 x 2 (every pattern can be lit there): B0, B1 and B2 start lit.
    Start(4, { 0, 1, 2 });
    ASSERT_TRUE(lights->Ready());
    EXPECT_EQ(lights->ButtonAt(0, 0), map.GetNode("B0"));
    EXPECT_EQ(lights->ButtonAt(0, 1), map.GetNode("B1"));
    EXPECT_EQ(lights->ButtonAt(1, 0), map.GetNode("B2"));
    EXPECT_TRUE(lights->Board().On(0, 0) && lights->Board().On(0, 1) && !lights->Board().On(1, 1));
    EXPECT_FALSE(map.GetNode("MGL_Btn_reset_pressed")->visible);
    // A right press does nothing; a left press on B0 turns its three off.
    lights->OnMouseDown(map.GetNode("B0"), 1);
    EXPECT_TRUE(Lit(0));
    lights->OnMouseDown(map.GetNode("B0"), 0);
    EXPECT_FALSE(Lit(0) || Lit(1) || Lit(2) || Lit(3));
    // Hovering a dark button highlights the button, a lit one its lamp.
    lights->OnMouseOver(map.GetNode("B3"));
    EXPECT_EQ(lights->Hovered(), map.GetNode("B3"));
    lights->OnMouseDown(map.GetNode("B3"), 0);
    lights->OnMouseOver(map.GetNode("B3"));
    EXPECT_EQ(lights->Hovered(), map.GetNode("t_B3_Light"));
}

TEST_F(LightallTest, AStartNoPressesCanLightStartsDarkWithAWarning)
{
    // On 4 x 4 a single lit lamp cannot be completed.
    VarDB::Instance()->SetInt("MGLightall_columnCount", 4);
    Start(16, { 5 });
    EXPECT_TRUE(Warned("Game: MGLightall: the map's starting lights cannot all be lit; they start off"));
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(Lit(i)) << i;
    EXPECT_TRUE(lights->Board().Solvable());
}

TEST_F(LightallTest, RaggedRowsAreRefused)
{
    Start(3);
    EXPECT_TRUE(Warned("Game: MGLightall: 3 buttons do not fill whole rows of 2 (at most 20 rows of 20); the lights "
                       "cannot be played"));
    EXPECT_FALSE(lights->Ready());
    lights->OnMouseDown(map.GetNode("B0"), 0);
    EXPECT_FALSE(Lit(0));
}

TEST_F(LightallTest, ResetDarkensEverythingAndPressesThenSolveOnceAndCompleteLater)
{
    Start(4, { 0, 1, 2 });
    Node* reset = map.GetNode("MGL_Btn_reset");
    Node* pressed = map.GetNode("MGL_Btn_reset_pressed");
    lights->OnMouseDown(reset, 0);
    EXPECT_FALSE(reset->visible);
    EXPECT_TRUE(pressed->visible);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Lit(i));
    lights->OnMouseUp(nullptr, 0);
    EXPECT_TRUE(reset->visible);
    EXPECT_FALSE(pressed->visible);
    // On 2 x 2 pressing every button once lights all four.
    for (int i = 0; i < 4; ++i)
        lights->OnMouseDown(map.GetNode("B" + std::to_string(i)), 0);
    EXPECT_TRUE(lights->Won());
    EXPECT_FALSE(lights->mPressEnabled);
    lights->OnMouseDown(map.GetNode("B0"), 0);
    EXPECT_TRUE(Lit(0));
    Frames(10);
    EXPECT_FALSE(lights->IsCompleted());
    Frames(20);
    EXPECT_TRUE(lights->IsCompleted());
    EXPECT_EQ(tasks, std::vector<std::string> { "MGLightall_Complete" });
}

TEST_F(LightallTest, APressThatLeavesOneLampDarkDoesNotWin)
{
    // On 2 x 2 a press lights or darkens every lamp but the opposite corner.
    // From B0 and B3 lit, B3's press leaves only B3 dark; the three presses
    // that light it alone follow, and only the last of them wins.
    struct Press {
        int button;
        std::vector<int> lit;
        bool won;
    };
    const Press presses[] = {
        { 3, { 0, 1, 2 }, false },
        { 1, { 2, 3 }, false },
        { 2, { 0 }, false },
        { 3, { 0, 1, 2, 3 }, true },
    };
    Start(4, { 0, 3 });
    ASSERT_TRUE(lights->Ready());
    for (const Press& press : presses) {
        lights->OnMouseDown(map.GetNode("B" + std::to_string(press.button)), 0);
        std::vector<int> lit;
        for (int i = 0; i < 4; ++i)
            if (Lit(i))
                lit.push_back(i);
        EXPECT_EQ(lit, press.lit) << "after B" << press.button;
        EXPECT_EQ(lights->Won(), press.won) << "after B" << press.button;
        EXPECT_EQ(lights->mPressEnabled, !press.won) << "after B" << press.button;
    }
    Frames(20);
    EXPECT_TRUE(lights->IsCompleted());
    EXPECT_EQ(tasks, std::vector<std::string> { "MGLightall_Complete" });
}

TEST_F(LightallTest, ASkipLightsEveryLamp)
{
    Start(4);
    lights->AutoSolve();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Lit(i));
    EXPECT_TRUE(lights->Won());
}

} // namespace
