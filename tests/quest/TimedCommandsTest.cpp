// Timed node commands: fades, scales, rotations and moves on the timer
// clock, eased or not, their collisions, their end state in the item at the
// start, and nodes that go away while a command runs.
#include "tests/quest/QuestFixture.h"

#include "quest/DCManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <tinyxml2.h>

#include <cmath>

namespace {

class TimedCommandsTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        objects.MakeTimers().ResumeAll();
        Write("quitem/items.xml", "<ItemList><Door><MouseOver><OverState ID='none'/></MouseOver></Door></ItemList>");
        quest = LoadGame("<Level id='scene1' itemFile='resources/quitem/items.xml'/>");
        quest->gameMap = &map;
        door = new Node("Door");
        door->SetPosition(100.0f, 200.0f, 5);
        map.AddNode(door);
        item = quest->FindItem("Door");
        dc = &timedCommands.Make();
    }
    void TearDown() override
    {
        timedCommands.Reset();
        quest->gameMap = nullptr;
        QuestFixture::TearDown();
    }
    // Advances the game clock and steps the commands once.
    void Advance(uint32_t ms)
    {
        TimerManager::Instance()->Update(ms);
        dc->Update();
    }
    std::string Start(const std::string& action, int value, int value2, int time, int ease = 0,
        const std::string& id = "DoorCmd")
    {
        return dc->AddCommand("scene1", action, item, id, value, value2, door, time, ease, true);
    }
    int Alpha() const { return door->entity.transparency; }

    QUItemManager* quest = nullptr;
    LMap map;
    Node* door = nullptr;
    QUItem* item = nullptr;
    Owned<DCManager> timedCommands;
    DCManager* dc = nullptr;
};

TEST_F(TimedCommandsTest, FadeOutRunsOnTimerTimeAndWaitsWhilePaused)
{
    EXPECT_EQ(Start("fade", 0, 0, 100), "DoorCmd");
    EXPECT_FALSE(item->nodeVisible);
    EXPECT_EQ(item->transparency, 0);
    EXPECT_TRUE(quest->saveRequested);
    Advance(500);
    EXPECT_NEAR(Alpha(), 127, 1);
    TimerManager::Instance()->PauseAll();
    for (int i = 0; i < 10; ++i)
        Advance(100);
    EXPECT_NEAR(Alpha(), 127, 1);
    EXPECT_TRUE(door->visible);
    TimerManager::Instance()->ResumeAll();
    Advance(499);
    EXPECT_TRUE(door->visible);
    Advance(1);
    EXPECT_EQ(Alpha(), 0);
    EXPECT_FALSE(door->visible);
    EXPECT_FALSE(dc->IsRunning("DoorCmd"));
    Advance(0);
    EXPECT_EQ(dc->Count(), 0u);
    EXPECT_FALSE(TimerManager::Instance()->HasTimer("DoorCmd", TimerSpace::Command));
}

TEST_F(TimedCommandsTest, ASecondCommandOfAnIdRunsBesideItAThirdStartsNothing)
{
    EXPECT_EQ(Start("fade", 0, 0, 100), "DoorCmd");
    EXPECT_EQ(Start("fade", 50, 0, 100), "DoorCmd1");
    EXPECT_TRUE(Warned("counterID  :DoorCmd already  running!!!  And is active - set new name DoorCmd1"));
    EXPECT_EQ(Start("fade", 20, 0, 100), "");
    EXPECT_TRUE(Warned("counterID  :DoorCmd already  running!!! DoorCmd1 running too - ERROR!!! "));
    EXPECT_EQ(dc->Count(), 2u);
    // A finished command of the id is replaced.
    dc->FinishAll();
    Advance(0);
    EXPECT_EQ(dc->Count(), 0u);
    Start("scale", 200, 0, 0);
    EXPECT_EQ(Start("scale", 300, 0, 100), "DoorCmd");
    EXPECT_TRUE(Warned("counterID  :DoorCmd already  running!!!  del old counter"));
}

TEST_F(TimedCommandsTest, DoneAtOnceCasesApplyTheFinalValueAndDoNotRun)
{
    struct Case {
        const char* action;
        int value, value2, time;
        std::function<bool()> applied;
    };
    door->SetAngleZ(45.0f);
    const Case cases[] = {
        { "fade", 0, 0, 0, [&] { return !door->visible && Alpha() == 0; } },
        { "Fade", 100, 0, 100, [&] { return door->visible && Alpha() == 255; } }, // already there
        { "scale", 150, 0, 0, [&] { return door->GetScaleX() == 1.5f && door->GetScaleY() == 1.5f; } },
        { "ScaleD", 50, 0, 0, [&] { return door->GetScaleX() == 2.0f; } },
        { "rotate", 450, 0, 100, [&] { return std::fabs(door->GetAngleZ() - 45.0f) < 0.001f; } },
        { "RotateD", 100, 0, 0, [&] { return std::fabs(door->GetAngleZ() - 55.0f) < 0.001f; } },
        { "move", 300, 400, 0, [&] { return door->GetPosX() == 300 && door->GetPosY() == 400 && door->GetZ() == 5; } },
        { "move", 300, 400, 100, [&] { return door->GetPosX() == 300; } }, // already there
        { "MoveD", -10, 5, 0, [&] { return door->GetPosX() == 290 && door->GetPosY() == 405; } },
        { "FadeD", -100, 0, 0, [&] { return !door->visible && Alpha() == 0; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.value));
        if (std::string(c.action) == "Fade")
            door->SetVisible(true), door->SetTransparency(255);
        Start(c.action, c.value, c.value2, c.time);
        EXPECT_FALSE(dc->IsRunning("DoorCmd"));
        EXPECT_TRUE(c.applied());
        Advance(0);
        EXPECT_EQ(dc->Count(), 0u);
    }
}

TEST_F(TimedCommandsTest, EasedMoveStartsAtRestAndStopsExactlyOnTheTargetOnBothAxes)
{
    // 300 units on each axis in 1000 ms, easing over 300 ms at each end.
    Start("move", 400, 500, 100, 30);
    EXPECT_EQ(item->changePosX, 400);
    EXPECT_EQ(item->changePosY, 500);
    float previousStep = 0;
    float previous = 100;
    float fastest = 0;
    for (int t = 20; t < 1000; t += 20) {
        Advance(20);
        const float dx = door->GetPosX() - 100.0f;
        const float dy = door->GetPosY() - 200.0f;
        // The y axis follows the same profile as x all the way.
        ASSERT_NEAR(dx, dy, 0.01f) << t;
        ASSERT_LE(door->GetPosX(), 400.01f) << t;
        const float step = door->GetPosX() - previous;
        if (t <= 300)
            EXPECT_GE(step, previousStep - 0.001f) << t; // speeding up
        fastest = std::max(fastest, step);
        previousStep = step;
        previous = door->GetPosX();
    }
    EXPECT_NEAR(fastest, 300.0f / 700.0f * 20.0f, 0.05f); // full speed: 300 / (1000 - 300) per ms
    EXPECT_LT(previousStep, 1.0f);                       // nearly at rest before the end
    Advance(20);
    EXPECT_EQ(door->GetPosX(), 400.0f);
    EXPECT_EQ(door->GetPosY(), 500.0f);
    EXPECT_EQ(door->GetZ(), 5);
}

TEST_F(TimedCommandsTest, EaseTimesAndZeroSpansNeverDivideByZero)
{
    // Ease time as long as the duration, and longer.
    for (int ease : { 50, 100, 250 }) {
        SCOPED_TRACE(ease);
        door->SetPosition(0, 0, 5);
        door->SetAngleZ(0);
        door->SetScale(1, 1);
        Start("move", 100, 0, 100, ease, "M");
        Start("rotate", 900, 0, 100, ease, "R");
        Start("scale", 200, 0, 100, ease, "S");
        for (int t = 0; t < 1100; t += 10) {
            Advance(10);
            ASSERT_TRUE(std::isfinite(door->GetPosX()) && std::isfinite(door->GetPosY()));
            ASSERT_TRUE(std::isfinite(door->GetAngleZ()) && std::isfinite(door->GetScaleX()));
        }
        EXPECT_EQ(door->GetPosX(), 100.0f);
        EXPECT_EQ(door->GetPosY(), 0.0f); // no change on y: stays put
        EXPECT_EQ(door->GetAngleZ(), 90.0f);
        EXPECT_EQ(door->GetScaleX(), 2.0f);
        EXPECT_EQ(dc->Count(), 0u);
    }
}

TEST_F(TimedCommandsTest, RelativeCommandsAndRotationsReachTheirEnds)
{
    door->SetAngleZ(45.0f);
    Start("rotate", 900, 0, 50, 0, "R");
    Start("FadeD", -50, 0, 50, 0, "F");
    Start("ScaleD", 100, 0, 50, 10, "S");
    Start("MoveD", 10, -20, 50, 0, "M");
    EXPECT_EQ(item->angleZ, 90);
    EXPECT_EQ(item->scaleX, 200);
    EXPECT_EQ(item->changePosX, 110);
    EXPECT_EQ(item->changePosY, 180);
    Advance(250);
    EXPECT_GT(door->GetAngleZ(), 45.0f);
    EXPECT_LT(door->GetAngleZ(), 90.0f);
    Advance(250);
    EXPECT_EQ(door->GetAngleZ(), 90.0f);
    EXPECT_NEAR(Alpha(), 127, 1);
    EXPECT_TRUE(door->visible);
    EXPECT_EQ(door->GetScaleX(), 2.0f);
    EXPECT_EQ(door->GetPosX(), 110.0f);
    EXPECT_EQ(door->GetPosY(), 180.0f);
}

TEST_F(TimedCommandsTest, AMoveOntoAnAxisIsSavedAndComesBack)
{
    // A move command and a script's direct placing, each to a target on
    // x = 0, y = 0 or both: the saved item puts the node back there.
    struct Case {
        bool command;
        int x, y;
    };
    const Case cases[] = { { true, 0, 0 }, { true, 0, 250 }, { true, 250, 0 }, { false, 0, 0 }, { false, 0, 75 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command ? "move " : "placed ") + std::to_string(c.x) + "," + std::to_string(c.y));
        item->ResetState();
        door->SetPosition(100.0f, 200.0f, 5);
        if (c.command)
            Start("move", c.x, c.y, 0);
        else
            quest->SetItemNodePosition(door, float(c.x), float(c.y));
        tinyxml2::XMLDocument saved;
        tinyxml2::XMLElement* game = saved.NewElement("game");
        saved.InsertFirstChild(game);
        item->SaveState(*game);
        const tinyxml2::XMLElement* element = game->FirstChildElement("QUItem");
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->IntAttribute("ChangePosX", -1), c.x);
        EXPECT_EQ(element->IntAttribute("ChangePosY", -1), c.y);

        item->ResetState();
        door->SetPosition(100.0f, 200.0f, 5);
        item->LoadState(*element, &map);
        EXPECT_EQ(door->GetPosX(), float(c.x));
        EXPECT_EQ(door->GetPosY(), float(c.y));
        EXPECT_EQ(door->GetZ(), 5);
        Advance(0);
    }
    // A reset item has no position of its own to save.
    item->ResetState();
    tinyxml2::XMLDocument saved;
    tinyxml2::XMLElement* game = saved.NewElement("game");
    saved.InsertFirstChild(game);
    item->SaveState(*game);
    EXPECT_EQ(game->FirstChildElement("QUItem")->Attribute("ChangePosX"), nullptr);
    EXPECT_EQ(game->FirstChildElement("QUItem")->Attribute("ChangePosY"), nullptr);
}

TEST_F(TimedCommandsTest, ANodeRemovedDuringACommandEndsIt)
{
    Start("move", 400, 500, 100, 30, "M");
    Start("fade", 0, 0, 100, 0, "F");
    Advance(100);
    map.RemoveNode(door);
    door = nullptr;
    Advance(100);
    EXPECT_EQ(dc->Count(), 0u);
    EXPECT_FALSE(TimerManager::Instance()->HasTimer("M", TimerSpace::Command));
    // A new node of the same name is not the old command's.
    Node* again = new Node("Door");
    map.AddNode(again);
    dc->FinishAll();
    EXPECT_EQ(again->GetPosX(), 0.0f);
}

TEST_F(TimedCommandsTest, FinishAndClear)
{
    Start("move", 400, 500, 100, 0, "Mine");
    dc->AddCommand("other", "scale", nullptr, "Theirs", 300, 0, door, 100, 0, true);
    dc->AddCommand("scene1", "rotate", nullptr, "Kept", 900, 0, door, 100, 0, false);
    dc->FinishByOwner("scene1");
    EXPECT_EQ(door->GetPosX(), 400.0f);
    EXPECT_EQ(door->GetScaleX(), 1.0f);
    EXPECT_EQ(door->GetAngleZ(), 0.0f);
    Advance(0);
    EXPECT_EQ(dc->Count(), 2u);
    dc->Clear();
    EXPECT_EQ(dc->Count(), 0u);
    // The timers go too: a new command of the id starts from 0.
    EXPECT_FALSE(TimerManager::Instance()->HasTimer("Theirs", TimerSpace::Command));
    EXPECT_FALSE(TimerManager::Instance()->HasTimer("Kept", TimerSpace::Command));
    EXPECT_EQ(door->GetScaleX(), 1.0f);
}

TEST_F(TimedCommandsTest, UnknownActionsAndMissingNodes)
{
    EXPECT_EQ(Start("wobble", 1, 2, 100), "DoorCmd");
    EXPECT_TRUE(Warned("DC_Command  :wobble unknown action!!! "));
    EXPECT_FALSE(dc->IsRunning("DoorCmd"));
    Advance(0);
    EXPECT_EQ(dc->Count(), 0u);

    dc->AddCommand("scene1", "fade", nullptr, "Nothing", 0, 0, nullptr, 100, 0, true);
    EXPECT_TRUE(Warned("DCFade SetParams Unknown node&quitem!!! "));
    EXPECT_FALSE(dc->IsRunning("Nothing"));
    // A relative fade of an item without a node runs out its time.
    dc->AddCommand("scene1", "FadeD", item, "ItemOnly", -50, 0, nullptr, 10, 0, true);
    EXPECT_TRUE(dc->IsRunning("ItemOnly"));
    Advance(100);
    Advance(0);
    EXPECT_EQ(dc->Count(), 0u);
}

TEST_F(TimedCommandsTest, ACommandUsesButNeverRemovesATimerItDidNotMake)
{
    // The game's own timers, taken by a command named after them: each stays
    // when the command ends or is cleared away.
    TimerManager* timers = TimerManager::Instance();
    for (const char* name : { "ListenerIdleClickTimer", "ListenerTimer", "ShowSayHideTimer", "DelayPenaltyTimer",
             "GamePlayTimer" }) {
        SCOPED_TRACE(name);
        ASSERT_NE(timers->AddTimer(name, true), nullptr);
        EXPECT_EQ(Start("fade", 0, 0, 10, 0, name), name);
        for (int i = 0; i < 5 && dc->Count() > 0; ++i)
            Advance(100);
        EXPECT_EQ(dc->Count(), 0u);
        EXPECT_TRUE(timers->HasTimer(name));
        EXPECT_EQ(Start("fade", 255, 0, 10, 0, name), name);
        dc->Clear();
        EXPECT_TRUE(timers->HasTimer(name));
        timers->RemoveTimer(name);
    }
    // A timer the command made goes with it.
    EXPECT_EQ(Start("fade", 0, 0, 10), "DoorCmd");
    EXPECT_TRUE(timers->HasTimer("DoorCmd", TimerSpace::Command));
    dc->Clear();
    EXPECT_FALSE(timers->HasTimer("DoorCmd", TimerSpace::Command));
}

} // namespace
