// The board listener with synthetic mouse input: which node the mouse is
// over (layers 12 down to 0, the node drawn on top), cursor kinds,
// tooltips, clicks reaching quest logic, the random-click penalty, missed
// clicks in the hidden-object modes and mouse mapping through any zoom.
#include "game/GameBoardListener.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Rendering.h"
#include "quest/Score.h"
#include <tinyxml2.h>
#include "quest/DCManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "tests/scene/BoardTestSupport.h"
#include "tests/support/ProcessServices.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using scenetest::Rgba;

class ListenerTest : public scenetest::SceneTest {
protected:
    Owned<Score> scoreMade;
    void SetUp() override
    {
        SceneTest::SetUp();
        scoreMade.Make();
        WriteSolid("images/box.png", 100, 100, Rgba(200, 40, 40));
        WriteSolid("images/blue.png", 100, 100, Rgba(40, 40, 200));
        WriteSolid("images/tall.png", 100, 200, Rgba(40, 200, 40));
        std::string nodes;
        auto node = [&](const std::string& name, const std::string& picture, int x, int y, int z, int layer) {
            nodes += "<node item_id=\"" + name + "\" file=\"resources/images/" + picture + "\" x=\"" + std::to_string(x)
                + "\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\" layer=\"" + std::to_string(layer)
                + "\"/>";
        };
        node("Low", "box.png", 300, 300, 1, 0);
        node("Mid", "box.png", 300, 300, 1, 5);
        node("Top", "box.png", 300, 300, 1, 12);
        node("Red", "box.png", 700, 500, 4, 3);
        node("Blue", "blue.png", 720, 500, 4, 3);
        node("Tall", "tall.png", 500, 100, 1, 2);
        node("t_Scenery", "box.png", 100, 600, 1, 2);
        std::string items;
        for (const char* name : { "Low", "Mid", "Top", "Red", "Blue", "Tall", "t_Scenery" })
            items += std::string("<") + name + "><MouseOver IsOver=\"watch\"><OverState ID=\"watch\" text=\"text_" + name
                + "\"/></MouseOver><MouseClick IsClick=\"none\"/></" + name + ">";
        Write("quitem/items.xml", "<ItemList>" + items + "</ItemList>");
        Write("quitem/LevelList.xml",
            "<LevelList><Level id=\"L\" itemFile=\"resources/quitem/items.xml\"/></LevelList>");

        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->Init(folder + "quitem/LevelList.xml");
        quest->gameMode = 0;
        ASSERT_TRUE(map.Load(WriteMap("scene.xml", nodes), nullptr, true));
        quest->InitQItemLoad(false, -1);
        QULevelManager::Instance()->SetActiveLevel("L");
        objects.MakeTimers().ResumeAll();
        listener.Init(&gui, &map, nullptr);
        input = CEngineLib::Instance()->input.get();
    }
    void TearDown() override
    {
        input->mouse[EngineMouse::Right].state = 0;
        input->ResetFrameFlags();
        listener.Release();
        map.SetActive(false);
        map.Clear();
        // What the tests made themselves; the owner's close ends the rest.
        scoreMade.Reset();
        timedCommands.Reset();
        SceneTest::TearDown();
    }

    // One frame with the mouse at (x, y), then `later` ms of game time.
    void Frame(int x, int y, bool click = false, uint32_t later = 0)
    {
        input->mouseX = x;
        input->mouseY = y;
        input->mouse[EngineMouse::Left].pressed = click ? 1 : 0;
        listener.Update(false);
        input->mouse[EngineMouse::Left].pressed = 0;
        TimerManager::Instance()->Update(later);
    }
    std::string Hovered() { return listener.view.hoveredNode ? listener.view.hoveredNode->name : std::string(); }

    boardtest::RecordingGUI gui;
    LMap map;
    BoardView view;
    Owned<DCManager> timedCommands;
    GameBoardListener listener { view };
    QUItemManager* quest = nullptr;
    ENG_Input* input = nullptr;
};

TEST_F(ListenerTest, LayersAreSearchedFromTwelveDownAndOnlyVisibleNamedNodesAreHit)
{
    Frame(300, 300);
    EXPECT_EQ(Hovered(), "Top");
    map.GetNode("Top")->SetVisible(false);
    Frame(300, 300);
    EXPECT_EQ(Hovered(), "Mid");
    map.GetNode("Mid")->SetVisible(false);
    Frame(300, 300);
    EXPECT_EQ(Hovered(), "Low");
    // A "t_" node is scenery: never hit.
    Frame(100, 600);
    EXPECT_EQ(Hovered(), "");
    EXPECT_FALSE(listener.nodeFound);

    // With the right button held nothing is hovered and the held item goes.
    quest->activeItem = "Held";
    input->mouse[EngineMouse::Right].state = 1;
    Frame(300, 300);
    EXPECT_EQ(Hovered(), "");
    EXPECT_TRUE(quest->activeItem.empty());
}

TEST_F(ListenerTest, OfTwoNodesOfEqualZTheOneDrawnOnTopIsHit)
{
    // Blue comes later in the file: added later among equal z, it is drawn
    // underneath Red where they overlap.
    scenetest::Frame frame = scenetest::DrawLayers({ 3 });
    std::array<int, 4> top = frame.At(700, 500);
    EXPECT_GT(top[0], 150) << "red drawn on top";
    EXPECT_LT(top[2], 100) << "red drawn on top";
    Frame(700, 500);
    EXPECT_EQ(Hovered(), "Red");
    // Registered again, Red is the latest added: now underneath Blue.
    map.GetNode("Red")->ReattachToLayer();
    frame = scenetest::DrawLayers({ 3 });
    top = frame.At(700, 500);
    EXPECT_GT(top[2], 150) << "blue drawn on top";
    EXPECT_LT(top[0], 100) << "blue drawn on top";
    Frame(700, 500);
    EXPECT_EQ(Hovered(), "Blue");
}

TEST_F(ListenerTest, TheItemsMouseOverStateChoosesTheCursorKind)
{
    struct Case {
        const char* state;
        int mode;
        int kind;
    };
    const Case cases[] = {
        { "none", 0, -1 }, { "none", 3, 0 }, { "watch", 0, 1 }, { "take", 0, 2 }, { "use", 0, 3 }, { "exit", 0, 4 },
        { "left", 0, 5 }, { "right", 0, 6 }, { "top", 0, 7 }, { "bottom", 0, 8 }, { "top_left", 0, 9 },
        { "top_right", 0, 10 }, { "bottom_left", 0, 11 }, { "bottom_right", 0, 12 }, { "ahead", 0, 13 },
        { "back", 0, 14 }, { "", 0, 0 }, { "invent", 0, 0 }, { "menu", 0, 0 }, { "Watch", 0, 0 },
    };
    QUItem* item = quest->GetItem("Top");
    ASSERT_NE(item, nullptr);
    for (const Case& c : cases) {
        item->mouseOverState = c.state;
        quest->gameMode = c.mode;
        EXPECT_EQ(listener.GetCursorKind("Top"), c.kind) << '"' << c.state << "\" in mode " << c.mode;
    }
    EXPECT_EQ(listener.GetCursorKind("NoSuchItem"), 0);

    // Hovering applies the kind.
    item->mouseOverState = "take";
    quest->gameMode = 0;
    Frame(300, 300);
    EXPECT_EQ(gui.cursorKind, 2);
    Frame(900, 700);
    EXPECT_EQ(gui.cursorKind, 0);
}

TEST_F(ListenerTest, TheTooltipShowsAboveTheMouseOrBelowItNearTheTop)
{
    struct Case {
        int y;
        int tooltipY;
    };
    for (const Case& c : { Case { 40, 100 }, Case { 60, 30 }, Case { 180, 150 } }) {
        Frame(500, c.y);
        EXPECT_EQ(Hovered(), "Tall");
        EXPECT_EQ(gui.tooltipId, "text_Tall");
        EXPECT_EQ(gui.tooltipX, 500);
        EXPECT_EQ(gui.tooltipY, c.tooltipY) << "mouse at y " << c.y;
    }
    // "invent": no tooltip, but the click still reaches quest logic.
    quest->GetItem("Tall")->mouseOverState = "invent";
    gui.tooltipId.clear();
    Frame(500, 60, true);
    EXPECT_EQ(gui.tooltipId, "");
    EXPECT_EQ(CountLog("Game: Click item: Tall"), 1);
}

TEST_F(ListenerTest, RandomClicksWithinTheTimeStartThePenaltyOnce)
{
    struct Case {
        const char* what;
        std::vector<std::pair<bool, uint32_t>> clicks; // on a node?, then ms of game time
        int penalties;
    };
    const Case cases[] = {
        { "three misses within a second", { { false, 400 }, { false, 400 }, { false, 0 } }, 1 },
        { "three misses over more than a second", { { false, 600 }, { false, 600 }, { false, 0 } }, 0 },
        { "a node click in between resets the count",
            { { false, 100 }, { false, 100 }, { true, 100 }, { false, 100 }, { false, 100 } }, 0 },
        { "... and two more misses after it reach the count",
            { { false, 100 }, { true, 100 }, { false, 100 }, { false, 100 }, { false, 0 } }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui.penaltyStarts = 0;
        Frame(900, 700, false, 2000); // earlier counting is over
        for (const auto& [onNode, later] : c.clicks)
            Frame(onNode ? 300 : 900, onNode ? 300 : 700, true, later);
        // The penalty fires once, not in every frame until its time is up.
        for (int i = 0; i < 5; ++i)
            Frame(900, 700, false, 100);
        EXPECT_EQ(gui.penaltyStarts, c.penalties);
    }

    VarDB::Instance()->SetInt("PenaltyEnable", 0);
    gui.penaltyStarts = 0;
    for (int i = 0; i < 4; ++i)
        Frame(900, 700, true, 10);
    EXPECT_EQ(gui.penaltyStarts, 0);
}

TEST_F(ListenerTest, MissedClicksCountInTheHiddenObjectModes)
{
    struct Case {
        int mode;
        int hog, frog;
    };
    for (const Case& c : { Case { 0, 0, 0 }, Case { 1, 1, 0 }, Case { 2, 0, 1 } }) {
        scoreMade.Make(); // afresh for each mode
        tinyxml2::XMLDocument rules;
        rules.Parse("<score><index id='HOMissClick'/><index id='FROMissClick'/></score>");
        Score::Instance()->Parse(rules.FirstChildElement("score"));
        quest->gameMode = c.mode;
        Frame(900, 700, true, 2000);
        Frame(300, 300, true, 2000); // a node: no miss
        EXPECT_EQ(Score::Instance()->GetIndexValue("HOMissClick"), c.hog) << "mode " << c.mode;
        EXPECT_EQ(Score::Instance()->GetIndexValue("FROMissClick"), c.frog) << "mode " << c.mode;
    }
    EXPECT_EQ(CountLog("Game: Click item: Top"), 3);
}

TEST_F(ListenerTest, TheMouseIsMappedOnlyThroughZoomsThatMapSomething)
{
    Frame(300, 300);
    ASSERT_FLOAT_EQ(listener.view.mouseBoardX, 300.0f);
    ENG_Camera2d* main = listener.view.GetLayerCamera(14);
    ENG_Camera2d* layer12 = listener.view.GetLayerCamera(12);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float zoom : { 0.0f, -1.0f, nan }) {
        SCOPED_TRACE(zoom);
        main->zoomX = zoom;
        Frame(600, 200);
        EXPECT_FLOAT_EQ(listener.view.mouseBoardX, 300.0f) << "the last position stays";
        EXPECT_FLOAT_EQ(listener.view.mouseBoardY, 200.0f);
        EXPECT_FALSE(listener.view.IsOnBoard(600, 200));
        main->zoomX = 1.0f;

        // A layer whose camera maps nothing is passed over.
        layer12->zoomX = zoom;
        Frame(300, 300);
        EXPECT_EQ(Hovered(), "Mid");
        layer12->zoomX = 1.0f;
    }
    EXPECT_TRUE(listener.view.IsOnBoard(0, 0));
    EXPECT_FALSE(listener.view.IsOnBoard(1024, 10));

    // A layer camera of its own: the mouse is mapped through it.
    layer12->zoomX = layer12->zoomY = 2.0f;
    Frame(512 + (300 - 512) * 2, 384 + (300 - 384) * 2);
    EXPECT_EQ(Hovered(), "Top");
}

TEST_F(ListenerTest, TheIdleHintStillComesAfterAScriptsCommandNamedAfterTheListenersTimersEnds)
{
    VarDB::Instance()->SetInt("HintIdleTime", 500);
    auto hintComes = [&] {
        for (int i = 0; i < 20; ++i) {
            Frame(900, 700, false, 100);
            if (listener.view.hintNode)
                return true;
        }
        return false;
    };
    // One item is shown: the hint has a node to pick.
    ASSERT_NE(quest->FindItem("Red"), nullptr);
    quest->FindItem("Red")->nodeVisible = true;
    ASSERT_TRUE(hintComes());
    // A timed command under each of the listener's own timer names runs its
    // second to the end: the listener keeps its timers and its hint.
    timedCommands.Make();
    for (const char* name :
        { "ListenerIdleClickTimer", "ListenerShowTimer", "ListenerTimer", "ListenerPenaltyTimer" }) {
        SCOPED_TRACE(name);
        listener.ResetHintAndPenalty();
        ASSERT_EQ(DCManager::Instance()->AddCommand("L", "fade", nullptr, name, 0, 0, nullptr, 100, 0, false), name);
        for (int i = 0; i < 15; ++i) {
            Frame(900, 700, false, 100);
            DCManager::Instance()->Update();
        }
        EXPECT_EQ(DCManager::Instance()->Count(), 0u);
        EXPECT_TRUE(TimerManager::Instance()->HasTimer(name));
        listener.ResetHintAndPenalty();
        EXPECT_TRUE(hintComes());
    }
}

// Without the board's step (no quest logic, window manager, timers or
// score) the listener's Init makes none of them and a frame with a click on
// the empty scene runs on.
class ListenerWithoutTheBoardTest : public scenetest::SceneTest {
    void SetUp() override
    {
        SceneTest::SetUp();
        test::EndTimers();
    }
};

TEST_F(ListenerWithoutTheBoardTest, InitMakesNothingTheBoardsStepMakesAndAFrameRuns)
{
    boardtest::RecordingGUI gui;
    LMap map;
    BoardView view;
    GameBoardListener listener { view };
    listener.Init(&gui, &map, nullptr);
    ENG_Input* input = CEngineLib::Instance()->input.get();
    input->mouseX = 500;
    input->mouseY = 400;
    input->mouse[EngineMouse::Left].pressed = 1;
    listener.Update(false);
    input->mouse[EngineMouse::Left].pressed = 0;
    EXPECT_FALSE(listener.nodeFound);
    EXPECT_EQ(QUItemManager::Peek(), nullptr);
    EXPECT_EQ(WidgetManager::Peek(), nullptr);
    EXPECT_EQ(TimerManager::Peek(), nullptr);
    EXPECT_EQ(Score::Peek(), nullptr);
    EXPECT_EQ(ComplexNodeManager::Peek(), nullptr);
    input->ResetFrameFlags();
    listener.Release();
}

} // namespace
