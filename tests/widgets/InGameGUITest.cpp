// The in-game GUI's own rules without a screen: the random-click penalty
// and its freeze, the suspension depth, the hover highlight's fade and its
// node handle, the speech line's timing, the message queue.
#include "widgets/GUI.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetShowSay.h"
#include "game/GameObjects.h"

#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Surface.h"
#include "quest/Score.h"
#include "scene/Node.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "game/GameFlow.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Game time that runs (the timer manager starts paused) and a log.
struct GameTime : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so engineObjects exists before the
    // others and outlives them.
    test::EngineObjects engineObjects;
    Owned<Score> scoreMade;
    Owned<WidgetManager> windowManager;
    void SetUp() override
    {
        scoreMade.Make();
        windowManager.Make();
        objects.MakeTimers().ResumeAll();
        tinyxml2::XMLDocument rules;
        rules.Parse("<score><index id='RandomClickPenalty'/></score>");
        // The index has to be declared in the rules for the tests to count penalties. The element
        // belongs to the local document and is gone when SetUp returns.
        Score::Instance()->Parse(rules.FirstChildElement("score"));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp. Settings are cleared as well, since VarDB is
        // shared and a value such as a penalty delay would reach the next test.
        objects.Close();
        windowManager.Reset();
        VarDB::Instance()->Clear();
        scoreMade.Reset();
    }
    // Moves game time only; a GUI notices it in its next Update, so tests call the two in turn.
    void Advance(uint32_t ms) { TimerManager::Instance()->Update(ms); }

    widgettest::LogCapture log;
    // The timers (and a test's texts).
    GameObjects objects;
};

using Penalty = GameTime;

TEST_F(Penalty, SwingsForThreeSecondsOfRunningTimeAndFreezesWhilePaused)
{
    GUI gui;
    gui.Init();
    // With a frame time of 0 the penalty's progress can come only from TimerManager, which the
    // test moves itself.
    gui.frameTimeOverride = 0.0f;
    gui.StartClickPenalty();
    EXPECT_TRUE(gui.IsClickPenaltyActive());
    EXPECT_EQ(Score::Instance()->GetIndexValue("RandomClickPenalty"), 1);
    gui.Update(); // the timer starts from 0
    Advance(1000);
    gui.Update();
    EXPECT_FLOAT_EQ(gui.mainCursor.angleZ, GUI::PenaltySwing(1000.0));
    // The cursor's transparency during a penalty when no setting gives another.
    EXPECT_EQ(gui.mainCursor.transparency, 130);

    // A pause at 1000 ms freezes it: upright, opaque, the time kept.
    PausePlayback();
    // Two separate steps: PausePlayback stops the timers, while this call suspends the GUI, which
    // puts the cursor upright.
    gui.OnPauseGame();
    EXPECT_EQ(gui.suspendState, BaseGUI::kSuspended);
    gui.Update();
    // These 5 s fall into the pause and must not count towards the penalty's 3 s.
    Advance(5000);
    gui.Update();
    EXPECT_TRUE(gui.IsClickPenaltyActive());
    EXPECT_FLOAT_EQ(gui.mainCursor.angleZ, 0.0f);
    EXPECT_EQ(gui.mainCursor.transparency, 255);
    EXPECT_EQ(TimerManager::Instance()->GetTime(GUI::kPenaltyTimer), 1000);

    // A second start while it runs keeps its time and is not counted.
    ResumePlayback();
    gui.OnUnPauseGame();
    gui.StartClickPenalty();
    EXPECT_EQ(Score::Instance()->GetIndexValue("RandomClickPenalty"), 1);
    gui.Update();
    // 1000 ms before the pause and 1999 after it make 2999, one short of the limit.
    Advance(1999);
    gui.Update();
    EXPECT_TRUE(gui.IsClickPenaltyActive()) << "2000 ms of running time after the resume";
    // The 3000th millisecond ends the penalty, so the limit itself no longer belongs to it.
    Advance(1);
    gui.Update();
    EXPECT_FALSE(gui.IsClickPenaltyActive());
    EXPECT_FLOAT_EQ(gui.mainCursor.angleZ, 0.0f);
    EXPECT_EQ(gui.mainCursor.transparency, 255);
    EXPECT_TRUE(log.Contains("Pause/UnPause OnPauseGame BaseGUI"));
    EXPECT_TRUE(log.Contains("Pause/UnPause OnUnPauseGame BaseGUI"));
}

TEST_F(Penalty, SettingsAndSwitchingThePlayer)
{
    // Both settings are in place before the penalty starts: 500 ms instead of 3000 and a
    // transparency of 60 instead of 130.
    VarDB::Instance()->SetInt("PenaltyTimeDelay", 500);
    VarDB::Instance()->SetInt("PenaltyMouseTransparency", 60);
    GUI gui;
    gui.frameTimeOverride = 0.0f;
    gui.StartClickPenalty();
    gui.Update();
    Advance(100);
    gui.Update();
    EXPECT_EQ(gui.mainCursor.transparency, 60);
    // 100 + 400 reaches the 500 ms set above exactly.
    Advance(400);
    gui.Update();
    EXPECT_FALSE(gui.IsClickPenaltyActive());

    // Switching the player during a penalty ends it in the next frame.
    gui.StartClickPenalty();
    gui.Update();
    // Cancelling only marks the state; the penalty itself is ended by the Update that follows.
    gui.CancelSuspension();
    EXPECT_EQ(gui.suspendState, BaseGUI::kCancelled);
    gui.Update();
    EXPECT_FALSE(gui.IsClickPenaltyActive());
    // Nothing to cancel: the state stays.
    gui.suspendState = BaseGUI::kRunning;
    // No penalty is active at this point, so the call must leave the running state alone.
    gui.CancelSuspension();
    EXPECT_EQ(gui.suspendState, BaseGUI::kRunning);

    // A new penalty starts afresh from a cancelled state.
    gui.suspendState = BaseGUI::kCancelled;
    // Starting has to clear the cancelled mark, or the next Update would end the new penalty at
    // once.
    gui.StartClickPenalty();
    EXPECT_TRUE(gui.IsClickPenaltyActive());
    EXPECT_EQ(gui.suspendState, BaseGUI::kRunning);
}

TEST(PenaltySwing, DampedAroundThirtyDegrees)
{
    // The swing is a damped sine around 30 degrees, and at time 0 the sine is 0.
    EXPECT_FLOAT_EQ(GUI::PenaltySwing(0.0), 30.0f);
    // The sine runs on ms / 100, so 157.08 ms is a quarter turn, where it peaks at 1: 30 + 160 *
    // 0.79 is about 156.4 degrees.
    EXPECT_NEAR(GUI::PenaltySwing(157.08), 30.0 + 160.0 * std::exp(-0.15 * 1.5708), 1e-3);
    // By 3 s the damping is exp(-4.5), about 0.011, so at most 1.8 degrees of swing are left and
    // the cursor hardly jumps when the penalty ends.
    EXPECT_NEAR(GUI::PenaltySwing(3000.0), 30.0, 2.0);
}

TEST_F(GameTime, PauseDepthFollowsPausesAndMenus)
{
    BaseGUI gui;
    // One call and the state and depth expected after it. The rows run in order on the same GUI,
    // so each builds on the one before.
    struct Step {
        const char* what;
        void (BaseGUI::*call)();
        int state;
        int depth;
    };
    const Step kSteps[] = {
        { "pause", &BaseGUI::OnPauseGame, BaseGUI::kSuspended, 1 },
        { "pause again", &BaseGUI::OnPauseGame, BaseGUI::kSuspended, 2 },
        { "one resume", &BaseGUI::OnUnPauseGame, BaseGUI::kSuspended, 1 },
        { "a menu", &BaseGUI::Suspend, BaseGUI::kSuspended, 2 },
        { "the menu closes", &BaseGUI::Unsuspend, BaseGUI::kSuspended, 1 },
        { "second resume", &BaseGUI::OnUnPauseGame, BaseGUI::kRunning, 0 },
        { "a resume too many", &BaseGUI::OnUnPauseGame, BaseGUI::kRunning, 0 },
    };
    // Pauses and menus share one depth: the GUI runs again only when it is back at 0, and a resume
    // too many does not take it below 0.
    for (const Step& step : kSteps) {
        (gui.*step.call)();
        EXPECT_EQ(gui.suspendState, step.state) << step.what;
        EXPECT_EQ(gui.suspendDepth, step.depth) << step.what;
    }
    // Every resume undoes the timers' pause at once, whatever the depth.
    for (int pause = 0; pause < 2; ++pause) {
        PausePlayback();
        gui.OnPauseGame();
    }
    // Two pauses against one resume: the timers run again, while the GUI still has a depth of 1
    // and stays suspended.
    ResumePlayback();
    gui.OnUnPauseGame();
    EXPECT_FALSE(TimerManager::Instance()->IsPausedAll());
    EXPECT_EQ(gui.suspendState, BaseGUI::kSuspended);
}

// A node showing a picture of its own.
class PictureStub : public Node {
public:
    PictureStub()
    {
        // The values the overlay is compared with: position 100, 50, layer 4 and z 7.
        picture.blocks.imageWidth = 40;
        picture.blocks.imageHeight = 20;
        layer = 4;
        x = 100.0f;
        y = 50.0f;
        z = 7;
    }
    // The surface is a member, so it dies with the node; the overlay must not use it after that.
    ENG_Surface* GetSurface() override { return &picture; }
    float GetPosX() override { return x; }
    float GetPosY() override { return y; }
    int GetZ() override { return z; }
    ENG_Surface picture;
};

struct Highlight : GameTime {
    void SetUp() override
    {
        GameTime::SetUp();
        // Each Update now counts as 50 ms of fading, whatever the real time between calls.
        gui.frameTimeOverride = 50.0f;
    }
    BaseGUI gui;
};

TEST_F(Highlight, AppearsAndFadesOverItsTimes)
{
    auto node = std::make_unique<PictureStub>();
    // Times 0: full alpha in the same frame, gone in the next update.
    gui.StartAdditiveOverlay(node.get());
    EXPECT_EQ(gui.overlay.alpha, 130);
    EXPECT_EQ(gui.overlayEntity.blendMode, 1) << "a picture without \"_over\" is added";
    EXPECT_EQ(gui.overlayEntity.layer, 4);
    gui.Update();
    EXPECT_EQ(gui.overlayEntity.show, 1);
    EXPECT_EQ(gui.overlayEntity.transparency, 130);
    // The overlay is drawn one step above its node: z 7 gives 8.
    EXPECT_EQ(gui.overlayEntity.zOrder, 8);
    EXPECT_FLOAT_EQ(gui.overlayEntity.x, 100.0f);
    gui.FadeOutAdditiveOverlay();
    gui.Update();
    EXPECT_EQ(gui.overlayEntity.show, 0);

    // With times: the fade steps by the frame time and goes on when asked
    // again for the same node.
    VarDB::Instance()->SetInt("AdditiveAppearTime", 100);
    VarDB::Instance()->SetInt("AdditiveFadeTime", 200);
    VarDB::Instance()->SetInt("AdditiveTransparency", 200);
    gui.StartAdditiveOverlay(node.get());
    // A timed appearance starts from 1 and not from 0, the value an ended highlight has.
    EXPECT_EQ(gui.overlay.alpha, 1);
    gui.Update();
    // In whole numbers 50 * 199 / 100 is 99, so the first frame ends at 100.
    EXPECT_EQ(gui.overlay.alpha, 1 + 50 * 199 / 100);
    gui.StartAdditiveOverlay(node.get());
    gui.Update();
    // Two frames of 50 ms fill the appear time of 100. Had the second request started over, the
    // alpha would be 100 again.
    EXPECT_EQ(gui.overlay.alpha, 200);
    gui.FadeOutAdditiveOverlay();
    gui.Update();
    // 50 of the 200 ms fade time take a quarter of 200 away.
    EXPECT_EQ(gui.overlay.alpha, 150) << "from the full alpha down";
    gui.FadeOutAdditiveOverlay();
    gui.Update();
    // Another quarter, so the repeated request did not start again from 200.
    EXPECT_EQ(gui.overlay.alpha, 100);
}

TEST_F(Highlight, EndsWhenItsNodeIsHiddenMovedOrDeleted)
{
    // Long enough that one frame of 50 ms leaves the highlight in the middle of appearing when its
    // node changes.
    VarDB::Instance()->SetInt("AdditiveAppearTime", 400);
    // The change gets the owning pointer by reference, so that a row can delete the node as well
    // as alter it.
    struct Case {
        const char* what;
        void (*change)(std::unique_ptr<PictureStub>&);
    };
    const Case kCases[] = {
        { "hidden", [](std::unique_ptr<PictureStub>& n) { n->visible = false; } },
        { "disabled", [](std::unique_ptr<PictureStub>& n) { n->enabled = false; } },
        { "another layer", [](std::unique_ptr<PictureStub>& n) { n->layer = 5; } },
        { "deleted", [](std::unique_ptr<PictureStub>& n) { n.reset(); } },
    };
    for (const Case& c : kCases) {
        auto node = std::make_unique<PictureStub>();
        gui.StartAdditiveOverlay(node.get());
        gui.Update();
        ASSERT_EQ(gui.overlayEntity.show, 1) << c.what;
        c.change(node);
        gui.Update();
        EXPECT_EQ(gui.overlayEntity.show, 0) << c.what;
        EXPECT_EQ(gui.overlay.alpha, 0) << c.what;
        // The handle is let go in every row, also where the node itself still exists.
        EXPECT_EQ(gui.overlay.node.Get(), nullptr) << c.what;
    }
    // A node deleted while fully shown is let go as well.
    VarDB::Instance()->SetInt("AdditiveAppearTime", 0);
    auto node = std::make_unique<PictureStub>();
    // With an appear time of 0 the highlight is at full alpha at once, so no fade step is left
    // that might notice the loss.
    gui.StartAdditiveOverlay(node.get());
    node.reset();
    gui.Update();
    EXPECT_EQ(gui.overlayEntity.show, 0);
}

struct SpeechLine : GameTime {
    test::UnstartedEngine engine;
    void SetUp() override
    {
        GameTime::SetUp();
        // Lends the fixture's own input to the engine, so that a button pressed in Frame reaches
        // the windows.
        engine.Lend(input);
        std::string texts = dir.Write("text.xml",
            "<texts><text id=\"say_lamp\" t=\"The lamp is warm.\"/><text id=\"say_moon\" t=\"A pale moon.\"/></texts>");
        ASSERT_TRUE(objects.MakeTexts().Load(texts, UTFTextMap::Game));
        line.Init(200, 600, 600, 60, 40, "ShowSay");
        WidgetManager::Instance()->AddWidget(&line);
        // Starts hidden, so that a shown line in a test is the work of ShowSay.
        line.RequestHide(true);
    }
    void TearDown() override
    {
        // The manager was given a pointer to a member of this fixture, so the line is taken out
        // while the manager still exists; GameTime::TearDown resets it.
        WidgetManager::Instance()->RemoveWidget(&line);
        engine.End();
        GameTime::TearDown();
    }
    // One frame: the windows' pass, then the GUI, then game time passes.
    void Frame(uint32_t ms, bool click = false, int mouseX = 0, int mouseY = 0)
    {
        input.mouse[EngineMouse::Left].pressed = click ? 1 : 0;
        // Time moves only after this pass, so a window sees the milliseconds of one Frame in the
        // next one. Tests add a Frame(0) to let it react.
        WidgetManager::Instance()->Update(mouseX, mouseY);
        // The press lasts for one pass; otherwise the next Frame would begin with the button still
        // down.
        input.mouse[EngineMouse::Left].pressed = 0;
        Advance(ms);
    }

    test::TempDir dir;
    ENG_Input input;
    WidgetShowSay line;
    GUI gui;
};

TEST_F(SpeechLine, ClosesAfterItsDelayOfGameTimeAndRestartsOnANewLine)
{
    gui.ShowSay("say_lamp", "none", "none", 1);
    EXPECT_TRUE(line.shown);
    EXPECT_EQ(line.text, L"The lamp is warm.");
    Frame(2000);
    // A new line while shown replaces the text and counts from 0 again.
    gui.ShowSay("say_moon", "none", "none", 1);
    EXPECT_EQ(line.text, L"A pale moon.");
    // This pass runs before the time is added; the Frame(0) after it is the first to see 3999 ms.
    // Counted from the first line it would be 5999 and the line long closed.
    Frame(3999);
    Frame(0);
    EXPECT_TRUE(line.shown) << "3999 ms";
    // The same again: the time becomes 4000 after this pass, and the next one closes the line.
    Frame(1);
    Frame(0);
    EXPECT_FALSE(line.shown) << "4000 ms";

    // A key without text shows itself; "Any" draws a text of the table.
    gui.ShowSay("no_such_line", "none", "none", 1);
    EXPECT_EQ(line.text, L"no_such_line");
    gui.ShowSay("Any", "none", "none", 1);
    EXPECT_TRUE(line.text == L"The lamp is warm." || line.text == L"A pale moon.");
}

TEST_F(SpeechLine, AClickOnTheLineClosesItAndAClickElsewhereDoesNot)
{
    gui.ShowSay("say_lamp", "none", "none", 1);
    Frame(10, true, 100, 100);
    EXPECT_TRUE(line.shown) << "a click elsewhere";
    // The line was placed at 200, 600 with a size of 600 by 60, so 500, 620 lies inside it and the
    // 100, 100 above does not.
    Frame(10, true, 500, 620);
    EXPECT_FALSE(line.shown) << "a click on the line";
    // Closing by a click also stops the hide timer, so it cannot run on into a later line.
    EXPECT_FALSE(TimerManager::Instance()->IsRunning(WidgetShowSay::kHideTimer));
}

struct Queue : GameTime {
    Owned<MessageDialogManager> messagesMade;

    void SetUp() override
    {
        GameTime::SetUp();
        messagesMade.Make();
    }
    void TearDown() override
    {
        // The queue goes before the window manager, which the base TearDown resets. The windows
        // themselves stay alive until the fixture is destroyed.
        messagesMade.Reset();
        GameTime::TearDown();
    }
    WidgetBase* Window(const std::string& name)
    {
        auto window = std::make_unique<WidgetBase>();
        window->Init(0, 0, 100, 100, 40, name);
        // Registered but hidden, so that only the queue or the test shows it. The fixture keeps
        // ownership and the caller gets a plain pointer.
        window->RequestHide(true);
        WidgetManager::Instance()->AddWidget(window.get());
        windows.push_back(std::move(window));
        return windows.back().get();
    }
    std::vector<std::unique_ptr<WidgetBase>> windows;
};

TEST_F(Queue, WindowsShowOneAtATimeInQueueOrder)
{
    WidgetBase* first = Window("WindowFirst");
    WidgetBase* second = Window("WindowSecond");
    // Game time is never moved in this test, so the 300 ms show delay cannot run out by itself.
    second->SetDelays(300, 0, 0);
    MessageDialogManager* queue = MessageDialogManager::Instance();
    queue->active = true;
    queue->AddDialog(second);
    queue->AddDialog(first);
    queue->AddDialog(nullptr);
    queue->Update();
    // The second window waits out its show delay: it counts as busy.
    EXPECT_FALSE(second->shown);
    queue->Update();
    EXPECT_FALSE(first->shown) << "the window before it is still to show";
    // Only the first window is left: the second was taken out by the first Update, and the null
    // pointer was never queued.
    EXPECT_EQ(queue->queue.size(), 1u);
    // Shows the window at once, past its delay, and hides it again; that ends its turn and frees
    // the queue for the next.
    second->RequestShow(true);
    second->RequestHide(true);
    queue->Update();
    EXPECT_TRUE(first->shown);
    queue->Update();
    // Finding nothing more to show, the queue switches itself off, even though its last window is
    // still open.
    EXPECT_FALSE(queue->active);
    EXPECT_TRUE(queue->queue.empty());
    // The last window still counts while it is shown (the main menu closes
    // only after it).
    EXPECT_TRUE(queue->CurrentBusy());
    first->RequestHide(true);
    EXPECT_FALSE(queue->CurrentBusy());
}

TEST_F(Queue, WaitsUntilTheMainMenuActivatesIt)
{
    WidgetBase* window = Window("WindowDifficulties");
    MessageDialogManager* queue = MessageDialogManager::Instance();
    queue->AddDialog(window);
    // While inactive, Update shows nothing but keeps the window queued, so activation alone is
    // enough to bring it up.
    queue->Update();
    EXPECT_FALSE(window->shown);
    queue->active = true;
    queue->Update();
    EXPECT_TRUE(window->shown);
}

} // namespace
