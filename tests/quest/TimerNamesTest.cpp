// The routes by which a name from game data reaches the named timers and
// can spell one of the game's own: a quest counter (any name a counters
// file or a delayed run gives), a timed node command (a node name and the
// command's word, as "MasksManager" + "Scale") and an animation sequence
// (file name and sequence name). Whichever comes first, the game's timer
// of that name stays its own: made when the game asks, never restarted,
// stopped or removed by the holder that shares its name.
#include "tests/quest/QuestFixture.h"

#include "engine/Animation.h"
#include "engine/AnimationReader.h"
#include "quest/DCManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <tinyxml2.h>

#include <functional>
#include <memory>

namespace {

class FramesWithoutPictures : public ENG_AnimationFrameLoader {
public:
    bool LoadFrameImage(ENG_AnimationFrame&, const std::string&) override { return true; }
    bool LoadFrameCollision(ENG_AnimationFrame&, const std::string&) override { return true; }
};

class TimerNamesTest : public questtest::QuestFixture {
public:
    void SetUp() override
    {
        QuestFixture::SetUp();
        TimerManager::Instance()->ResumeAll();
        Write("quitem/items.xml",
            "<ItemList><Door><MouseOver><OverState ID='none'/></MouseOver></Door>"
            "<MiniGame><MouseOver><OverState ID='none'/></MouseOver><MouseClick IsClick='Timer'>"
            "<Tasks ID='Timer'><t taskID='debugMessage' text='delayed run'/></Tasks></MouseClick></MiniGame>"
            "</ItemList>");
        quest = LoadGame("<Level id='scene1' itemFile='resources/quitem/items.xml'/>");
        QULevelManager::Instance()->SetActiveLevel("scene1");
        quest->countersEnabled = true;
        quest->gameMap = &map;
        door = new Node("Door");
        map.AddNode(door);
    }
    void TearDown() override
    {
        if (animation)
            animation->ReleaseContents(nullptr, nullptr);
        animation.reset();
        timedCommands.Reset();
        quest->gameMap = nullptr;
        QuestFixture::TearDown();
    }
    // The game clock advances; quest logic and the animation take a step.
    void Frame(uint32_t ms)
    {
        TimerManager::Instance()->Update(ms);
        played += ms;
        quest->Update();
        if (DCManager* dc = DCManager::Peek())
            dc->Update();
        if (animation)
            animation->Step();
    }
    QUItemManager* quest = nullptr;
    Owned<DCManager> timedCommands;
    LMap map;
    Node* door = nullptr;
    std::unique_ptr<ENG_Animation> animation;
    uint32_t played = 0;
};

struct Route {
    const char* name;
    // The game's timer that the route's name spells.
    const char* timer;
    // Makes the holder and runs it a while: its timer made and started.
    std::function<void(TimerNamesTest&)> run;
    // The holder runs to its end (its timer stopped) and goes, and the
    // timer it made with it.
    std::function<void(TimerNamesTest&)> end;
};

// Whether the game's timer comes first or the holder of its name does.
enum class First { Game, Holder };

TEST_F(TimerNamesTest, ADataNameNeverReachesTheGamesTimerOfThatName)
{
    const Route routes[] = {
        // A delayed run of an item's click tasks counts on a counter named
        // item + click state.
        { "counter", "MiniGameTimer",
            [](TimerNamesTest& t) {
                ASSERT_TRUE(t.quest->RunItemTasks("MiniGame", "Timer", 3, false));
                t.Frame(0);
                t.Frame(100);
                ASSERT_NE(t.quest->FindCounter("MiniGameTimer"), nullptr);
            },
            [](TimerNamesTest& t) {
                for (int i = 0; i < 4; ++i)
                    t.Frame(100);
                EXPECT_EQ(t.quest->FindCounter("MiniGameTimer"), nullptr);
            } },
        { "timed command", "MasksManagerScale",
            [](TimerNamesTest& t) {
                DCManager* dc = &t.timedCommands.Make();
                t.door->entity.transparency = 255;
                ASSERT_EQ(dc->AddCommand("scene1", "fade", t.quest->FindItem("Door"), "MasksManagerScale", 0, 0,
                              t.door, 20, 0, true),
                    "MasksManagerScale");
                t.Frame(100);
                ASSERT_TRUE(dc->IsRunning("MasksManagerScale"));
            },
            [](TimerNamesTest& t) {
                t.Frame(300);
                EXPECT_EQ(DCManager::Instance()->Count(), 0u);
            } },
        { "animation sequence", "MiniGameTimer",
            [](TimerNamesTest& t) {
                tinyxml2::XMLDocument document;
                ASSERT_EQ(document.Parse("<animation><frames><frame name='a' file='a.png'/><frame name='b' "
                                         "file='b.png'/></frames><sequences><sequence name='Timer'>"
                                         "<frame name='a' time='50'/><frame name='b' time='50'/>"
                                         "</sequence></sequences></animation>"),
                    tinyxml2::XML_SUCCESS);
                t.animation = std::make_unique<ENG_Animation>();
                FramesWithoutPictures loader;
                ASSERT_TRUE(ReadAnimationDocument(document, "anims/MiniGame", *t.animation, loader));
                t.animation->SetSequence(0);
                t.animation->loopsLeft = -1;
                t.animation->playing = true;
                for (int i = 0; i < 6; ++i)
                    t.Frame(60);
            },
            [](TimerNamesTest& t) {
                t.animation->ReleaseContents(nullptr, nullptr);
                t.animation.reset();
            } },
    };
    TimerManager* timers = TimerManager::Instance();
    for (const Route& route : routes) {
        for (First first : { First::Game, First::Holder }) {
            SCOPED_TRACE(std::string(route.name) + (first == First::Game ? ", the game's timer first" : ", the holder first"));
            uint32_t since = played;
            if (first == First::Game) {
                ASSERT_NE(timers->AddTimer(route.timer, true), nullptr);
                Frame(50);
            }
            route.run(*this);
            if (first == First::Holder) {
                // The game makes its timer as ever, and it is a fresh one.
                since = played;
                EXPECT_NE(timers->AddTimer(route.timer, true), nullptr);
                EXPECT_EQ(timers->GetTime(route.timer), 0);
                Frame(50);
            }
            route.end(*this);
            Frame(10);
            EXPECT_TRUE(timers->IsRunning(route.timer));
            EXPECT_EQ(timers->GetTime(route.timer), int64_t(played - since));
            timers->RemoveTimer(route.timer);
        }
    }
}

} // namespace
