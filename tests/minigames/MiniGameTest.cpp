// The minigame framework with synthetic input: the registry's input
// mapping and drags, the skip path with its dialog and the cheat key,
// completion and its counters, calls into a puzzle that change the level,
// the drag group's limits, and the fifteen puzzle on a map of plain nodes.
#include "minigames/MGTag.h"
#include "minigames/MiniGameManager.h"

#include "app/Random.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "quest/Score.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Hits a node within 20 units of its position (the pixel rule needs
// pictures; the registry's own rule is proven end to end).
struct BoxHitManager : MiniGameManager {
    // Walks nodes in list order and returns the first live, visible node whose x and y both lie
    // within 20 units, limits included. A at (100, 100) is hit from x 80 to 120. The null check on
    // the handle skips nodes that have gone since they were listed. Null stands for empty space,
    // which Probe logs as "-".
    Node* FindNodeAt(int x, int y) override
    {
        for (const NodeHandle& handle : nodes)
            if (Node* node = handle.Get(); node && node->visible && std::abs(node->GetPosX() - float(x)) <= 20.0f
                && std::abs(node->GetPosY() - float(y)) <= 20.0f)
                return node;
        return nullptr;
    }
};

// A puzzle that records what reaches it.
struct Probe : MiniGameAdd {
    void Init() override
    {
        ++inits;
        // Input is switched on at each start, so a run that ended with presses off, as after a
        // skip, does not leave the next one deaf.
        SetAllInput(true);
    }
    void Release() override { ++releases; }
    void OnUpdate(int, int, bool) override { ++updates; }
    void OnMouseDown(Node* node, int button) override
    {
        // The event is logged before the hook runs, so it stays in the log even when the hook asks
        // for a level change.
        Record("down", node, button);
        if (onDown)
            onDown();
    }
    void OnMouseUp(Node* node, int button) override
    {
        Record("up", node, button);
        if (onUp)
            onUp();
    }
    void OnMouseOver(Node* node) override { Record("over", node, 0); }
    void OnMouseWheel(Node* node, int direction) override { Record("wheel", node, direction); }
    void OnDragBegin(Node* node) override { Record("dragbegin", node, 0); }
    // There is no node to report here, so the entry is the bare word "dragend", without the two
    // colon fields the other events carry.
    void OnDragEnd() override { events.push_back("dragend"); }
    void BeginDrag(Node* node, int x, int y) override
    {
        // Logged before the base call that starts the real drag, so "begindrag" stands ahead of
        // the "dragbegin" that follows from it. Without the base call the node would not follow
        // the mouse.
        Record("begindrag", node, 0);
        MiniGame::BeginDrag(node, x, y);
    }
    void AutoSolve() override { ++autoSolves; }
    void Record(const std::string& what, Node* node, int value)
    {
        // Entries read what:node:value, such as "down:A:0" for a left press on A or "up:-:1" for a
        // right release over empty space. The tests compare these strings whole, so a change of
        // format breaks their expected lists.
        events.push_back(what + ":" + (node ? node->name : "-") + ":" + std::to_string(value));
    }
    int inits = 0, releases = 0, updates = 0, autoSolves = 0;
    std::vector<std::string> events;
    std::function<void()> onDown, onUp;
};

// A skip dialog driven by the test. It opens when the puzzle asks for it and stays up until the
// test calls Close, so a test can run as many frames as it likes with the dialog showing.
struct FakeDialog : MiniGameSkipDialog {
    void Prepare() override
    {
        // Counts the openings, which is how the tests tell that a further press of the skip button
        // opened nothing. Clearing the answer here keeps an earlier yes from confirming the next
        // dialog.
        ++prepared;
        answer = false;
    }
    void RequestShowDialog() override { shown = visible = true; }
    bool Answer() const override { return answer; }
    void ClearAnswer() override { answer = false; }
    bool IsDialogShown() const override { return shown; }
    bool IsDialogVisible() const override { return visible; }
    // The player's choice, and the dialog gone.
    void Close(bool yes)
    {
        // The answer is in place and both flags are down before the next Frame, so the puzzle
        // finds the dialog gone and the choice made in the same update.
        answer = yes;
        shown = visible = false;
    }
    int prepared = 0;
    bool answer = false, shown = false, visible = false;
};

// Builds a small level around the manager: two nodes, one registered Probe, a fake dialog, the
// scores and a clock that the tests advance by hand. Tests start a puzzle by its id, feed it input
// through Frame, then look at the event log, the counters and the tasks that were run.
class MiniGameTest : public questtest::QuestFixture {
    Owned<Score> scoreMade;
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        // The base set-up goes first because the steps below build on what it provides, such as
        // objects.
        QuestFixture::SetUp();
        scoreMade.Make();
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        // The skip button works in this mode; one test switches to Quest to see it refused.
        quest->gameMode = GameMode::Mini;
        // input and render are members of the fixture, so tests set button and key edges directly
        // in the objects the engine hands out.
        engine.Lend(input);
        engine.Lend(render);
        objects.MakeTimers().ResumeAll();
        tinyxml2::XMLDocument rules;
        // One shared counter and one for each of the two puzzles whose counts are read. The
        // puzzle's own id is its registered name followed by "_Completed", so a test that reads
        // the count of another puzzle needs its index added here.
        rules.Parse("<score><index id='MiniGameCompleted'/><index id='MGProbe_Completed'/>"
                    "<index id='MGTag_Completed'/></score>");
        Score::Instance()->Parse(rules.FirstChildElement("score"));
        manager.engine = engine.get();
        manager.map = &map;
        // Stands in for the level's task runner: it notes the name first and then runs onTask, so
        // a test can call back into the manager from inside a completion.
        manager.runLevelTask = [this](const std::string& name) {
            tasksRun.push_back(name);
            if (onTask)
                onTask();
        };
        auto owned = std::make_unique<Probe>();
        // The manager takes ownership in Register, so probe is a borrowed pointer. It must not be
        // used after the manager is cleared or another object is registered under "MGProbe".
        probe = owned.get();
        manager.Register("MGProbe", std::move(owned));
        MiniGame::SetSkipDialog(&dialog);
        // A and B end up 200 units apart, far more than the 20 unit reach of the hit test, so no
        // mouse position can touch both.
        for (const char* name : { "A", "B" }) {
            Node* node = new Node(name);
            node->layer = 5;
            map.AddNode(node);
        }
        map.GetNode("A")->SetPosition(100.0f, 100.0f);
        map.GetNode("B")->SetPosition(300.0f, 100.0f);
    }
    void TearDown() override
    {
        // Puzzles go first, while the map, the dialog and the engine they may use are still there.
        // The skip dialog and the random source are installed globally but live in the fixture, so
        // both must be taken out before its members are destroyed.
        manager.Clear();
        MiniGame::SetSkipDialog(nullptr);
        map.Clear();
        engine.End();
        scoreMade.Reset();
        InstallRandom(nullptr);
        QuestFixture::TearDown();
    }

    // One frame: the edges given, then `ms` of game time.
    void Frame(int x, int y, std::initializer_list<int> pressed = {}, std::initializer_list<int> released = {},
        bool free = true, uint32_t ms = 10)
    {
        // Compared with the last frame's position, so this has to come before mouseX and mouseY
        // are overwritten; otherwise no frame would count as a move.
        input.mouseMoved = (x != input.mouseX || y != input.mouseY) ? 1 : 0;
        input.mouseX = x;
        input.mouseY = y;
        for (int button : pressed)
            input.mouse[button].pressed = 1;
        for (int button : released)
            input.mouse[button].released = 1;
        render.frameDelta = float(ms);
        // The manager runs before the clock advances, so the `ms` given here is first seen by the
        // puzzle in the next Frame. Tests that need an exact elapsed time therefore end with one
        // more frame.
        manager.Update(x, y, free);
        // Clears the press and release edges, so a press set for this frame reaches one update and
        // is not repeated in the next.
        input.ResetFrameFlags();
        TimerManager::Instance()->Update(ms);
    }
    int Counter(const std::string& id) { return Score::Instance()->GetIndexValue(id); }

    QUItemManager* quest = nullptr;
    ENG_Input input;
    ENG_Render render;
    LMap map;
    BoxHitManager manager;
    Probe* probe = nullptr;
    FakeDialog dialog;
    std::vector<std::string> tasksRun;
    std::function<void()> onTask;
};

TEST_F(MiniGameTest, PressesReleasesWheelAndHoverReachTheHandlers)
{
    manager.SetActiveMiniGame("MGProbe");
    ASSERT_EQ(manager.Running(), probe);
    EXPECT_EQ(probe->inits, 1);
    // With drags off, the press on A followed by a move leaves no drag entries among the expected
    // events.
    probe->mDragEnabled = false;
    Frame(100, 100);
    Frame(100, 100, { EngineMouse::Left, EngineMouse::Right, EngineMouse::WheelUp, EngineMouse::WheelDown });
    Frame(500, 500, {}, { EngineMouse::Left, EngineMouse::Right });
    Frame(300, 100);
    // The order shows two rules. Within a frame the buttons are handled before the hover, so the
    // releases at (500, 500) come before "over:-:0". Hover is reported when the mouse moves, so
    // the second frame, which stands still on A, adds no "over".
    EXPECT_EQ(probe->events,
        std::vector<std::string>({ "over:A:0", "down:A:0", "down:A:1", "wheel:A:2", "wheel:A:3", "up:-:0", "up:-:1",
            "over:-:0", "over:B:0" }));
    EXPECT_EQ(probe->updates, 4);

    // Not free: no handler, no frame input.
    probe->events.clear();
    // The pointer jumps to A and presses in the same frame, so both a hover and a press would show
    // up if the flag were ignored.
    Frame(100, 100, { EngineMouse::Left }, {}, false);
    EXPECT_TRUE(probe->events.empty());
}

TEST_F(MiniGameTest, DragsStartOnTheFirstMoveAndNeverFromAClickAlone)
{
    manager.SetActiveMiniGame("MGProbe");
    Frame(100, 100);
    Frame(100, 100, { EngineMouse::Left });
    Frame(100, 100, {}, { EngineMouse::Left });
    Frame(150, 150);
    // Searching for the bare word "drag" covers "begindrag", "dragbegin" and "dragend" in one
    // check.
    for (const std::string& event : probe->events)
        EXPECT_EQ(event.find("drag"), std::string::npos) << event;

    // A press on empty space reaches the handler and drags nothing.
    Frame(600, 600);
    probe->events.clear();
    Frame(600, 600, { EngineMouse::Left });
    Frame(620, 620);
    EXPECT_EQ(probe->events, std::vector<std::string>({ "down:-:0", "over:-:0" }));
    Frame(620, 620, {}, { EngineMouse::Left });

    // Press, move: the drag begins and the node follows the mouse freely.
    Frame(100, 100);
    probe->events.clear();
    Frame(100, 100, { EngineMouse::Left });
    Frame(110, 105);
    // The hover is logged although the pointer was on A already, because it moved. The drag starts
    // in this frame and not in the press frame before it.
    EXPECT_EQ(probe->events,
        std::vector<std::string>({ "down:A:0", "over:A:0", "begindrag:A:0", "dragbegin:A:0" }));
    Frame(160, 125);
    Node* a = map.GetNode("A");
    // A was grabbed exactly at its position, so the grab offset is zero and the node stands at the
    // mouse coordinates themselves.
    EXPECT_EQ(a->GetPosX(), 160.0f);
    EXPECT_EQ(a->GetPosY(), 125.0f);
    // The mouse over a window ends the drag.
    Frame(170, 130, {}, {}, false);
    EXPECT_EQ(probe->events.back(), "dragend");
    Frame(200, 200);
    // Still 160: neither the move to 170 in the frame that ended the drag nor the later one to 200
    // was applied.
    EXPECT_EQ(a->GetPosX(), 160.0f);
}

// However few passes the moves come in, the dragged node keeps the place
// it was grabbed at under the pointer, and is dropped where the button
// went up.
TEST_F(MiniGameTest, AQuickDragEndsWithTheNodeUnderThePointer)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> moves; // one pass each; the last pass releases
    };
    const Case cases[] = {
        { "small steps", { { 92, 104 }, { 100, 112 }, { 120, 130 }, { 140, 150 }, { 140, 150 } } },
        { "a long first move", { { 300, 180 }, { 310, 186 }, { 310, 186 } } },
        { "moved and released in one pass", { { 150, 130 }, { 240, 170 } } },
        { "the whole drag in the release pass", { { 260, 40 } } },
    };
    Node* a = map.GetNode("A");
    manager.SetActiveMiniGame("MGProbe");
    // Puzzles drop their piece when they hear of the release.
    float atReleaseX = 0, atReleaseY = 0;
    // Takes the node's position at the moment OnMouseUp runs. A puzzle that drops its piece in
    // that handler needs the final position by then, not one pass later.
    probe->onUp = [&] {
        atReleaseX = a->GetPosX();
        atReleaseY = a->GetPosY();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same place, since the one before left the node where it was
        // dropped.
        a->SetPosition(100.0f, 100.0f);
        // Grabbed 8 left of and 4 above the node's position.
        Frame(92, 96);
        probe->events.clear();
        Frame(92, 96, { EngineMouse::Left });
        for (size_t i = 0; i < c.moves.size(); ++i) {
            const bool last = i + 1 == c.moves.size();
            Frame(c.moves[i].first, c.moves[i].second, {}, last ? std::initializer_list<int> { EngineMouse::Left }
                                                                : std::initializer_list<int> {});
        }
        // One end for each drag, even when the drag starts and finishes in the single pass that
        // also carries the release.
        EXPECT_EQ(std::count(probe->events.begin(), probe->events.end(), "dragend"), 1);
        // The grab offset of 8 and 4 is kept throughout: a last pointer position of (240, 170)
        // leaves the node at (248, 174).
        EXPECT_EQ(a->GetPosX(), float(c.moves.back().first + 8));
        EXPECT_EQ(a->GetPosY(), float(c.moves.back().second + 4));
        EXPECT_EQ(atReleaseX, a->GetPosX());
        EXPECT_EQ(atReleaseY, a->GetPosY());
    }
}

TEST_F(MiniGameTest, LeftReleaseEndsTheDrag)
{
    manager.SetActiveMiniGame("MGProbe");
    Frame(100, 100);
    Frame(100, 100, { EngineMouse::Left });
    Frame(110, 100);
    Frame(130, 100);
    Frame(130, 100, {}, { EngineMouse::Left });
    EXPECT_EQ(probe->events.back(), "dragend");
    Frame(160, 100);
    EXPECT_EQ(map.GetNode("A")->GetPosX(), 130.0f);
}

// Follows a confirmed skip from the button to the completion: the dialog opens once and holds the
// clock, a yes solves the puzzle and turns presses off, and the completion comes after the wait.
// The tasks run as for a win, but neither counter moves.
TEST_F(MiniGameTest, TheConfirmedSkipSolvesOnceAndCompletesWithoutCounting)
{
    VarDB::Instance()->SetInt("MGCompleteTime", 100);
    manager.SetActiveMiniGame("MGProbe");
    Frame(0, 0);
    manager.OnSkipButton();
    Frame(0, 0);
    EXPECT_EQ(dialog.prepared, 1);
    EXPECT_TRUE(probe->skipDialogOpen);
    const int64_t held = MiniGame::Now();
    // A frame of 500 ms, five times the complete time, so a clock that kept running would show
    // clearly.
    Frame(0, 0, {}, {}, true, 500);
    EXPECT_EQ(MiniGame::Now(), held) << "the clock stands while the dialog is up";
    // A second press while it is up changes nothing.
    manager.OnSkipButton();
    Frame(0, 0);
    EXPECT_EQ(dialog.prepared, 1);

    dialog.Close(true);
    Frame(0, 0);
    EXPECT_EQ(probe->autoSolves, 1);
    EXPECT_FALSE(probe->mPressEnabled);
    // Strictly more than the complete time after the dialog has gone.
    for (int i = 0; i < 9; ++i)
        Frame(0, 0);
    // The frame that took the answer starts the wait at 0 and then adds 10 ms, so the ninth frame
    // of the loop sees 90 ms. The next sees exactly 100, which is not yet enough, and the one
    // after sees 110 and completes.
    EXPECT_FALSE(probe->IsCompleted());
    Frame(0, 0);
    Frame(0, 0);
    EXPECT_TRUE(probe->IsCompleted());
    EXPECT_EQ(tasksRun, std::vector<std::string>({ "MGProbe_Complete" }));
    EXPECT_EQ(probe->autoSolves, 1);
    manager.OnSkipButton();
    Frame(0, 0);
    Frame(0, 0);
    EXPECT_EQ(dialog.prepared, 1) << "no skip once completed";
    EXPECT_EQ(tasksRun.size(), 1u);
    EXPECT_EQ(Counter("MiniGameCompleted"), 0);
    EXPECT_EQ(Counter("MGProbe_Completed"), 0);
}

TEST_F(MiniGameTest, DecliningTheSkipResumesPlayAndSkipNeedsModeMini)
{
    manager.SetActiveMiniGame("MGProbe");
    Frame(0, 0);
    manager.OnSkipButton();
    Frame(0, 0);
    dialog.Close(false);
    Frame(0, 0);
    EXPECT_FALSE(probe->skipDialogOpen);
    EXPECT_EQ(probe->autoSolves, 0);
    EXPECT_TRUE(probe->mPressEnabled);
    const int64_t before = MiniGame::Now();
    Frame(0, 0, {}, {}, true, 50);
    EXPECT_GT(MiniGame::Now(), before);

    // The count stays at 1 from the dialog declined above, which shows that the press in Quest
    // mode opened nothing.
    quest->gameMode = GameMode::Quest;
    manager.OnSkipButton();
    Frame(0, 0);
    EXPECT_EQ(dialog.prepared, 1);
}

TEST_F(MiniGameTest, WithoutTheDialogTheSkipIsUnavailableWithOneWarning)
{
    MiniGame::SetSkipDialog(nullptr);
    manager.SetActiveMiniGame("MGProbe");
    // Started twice, and the skip pressed afterwards, so that a warning given per start or per
    // press would be counted more than once.
    manager.SetActiveMiniGame("MGProbe");
    manager.OnSkipButton();
    Frame(0, 0);
    EXPECT_FALSE(probe->skipDialogOpen);
    int warnings = 0;
    for (const std::string& warning : Warnings())
        warnings += warning.find("WindowMiniGameDialog") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(MiniGameTest, CompletingCountsOnceAndTheTasksRunOncePerStart)
{
    manager.SetActiveMiniGame("MGProbe");
    // Completing twice in a row must raise the counters by one, and the two frames that follow
    // must run the tasks once between them.
    probe->SetCompleted(true);
    probe->SetCompleted(true);
    Frame(0, 0);
    Frame(0, 0);
    EXPECT_EQ(Counter("MiniGameCompleted"), 1);
    EXPECT_EQ(Counter("MGProbe_Completed"), 1);
    EXPECT_EQ(tasksRun.size(), 1u);
    manager.SetActiveMiniGame("MGProbe");
    // Entering the id that is already running is a full restart: the old run is released and its
    // completion cleared, so the next completion counts and runs the tasks again.
    EXPECT_EQ(probe->releases, 1);
    EXPECT_FALSE(probe->IsCompleted());
    probe->SetCompleted(true);
    Frame(0, 0);
    EXPECT_EQ(tasksRun.size(), 2u);
    EXPECT_EQ(Counter("MiniGameCompleted"), 2);
}

TEST_F(MiniGameTest, TheCheatKeyIsLatchedOncePerPressAndCountedOnce)
{
    objects.MakeGameBoard().view.cheatsOn = true;
    // Even with a complete time of 0 the completion needs more than 0 ms to pass, so it falls in a
    // later frame than the key press.
    VarDB::Instance()->SetInt("MGCompleteTime", 0);
    manager.SetActiveMiniGame("MGProbe");
    EXPECT_FALSE(probe->IsSkipRequested());
    input.keys[EngineKey::A + ('S' - 'A')].pressed = 1;
    Frame(0, 0);
    // Asking does not use the request up: repeated reads in one run give the same answer.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(probe->IsSkipRequested());
    // A second press before the puzzle has completed. It must neither solve again nor add to the
    // counters, which the checks below pin at 1.
    input.keys[EngineKey::A + ('S' - 'A')].pressed = 1;
    Frame(0, 0);
    Frame(0, 0);
    EXPECT_TRUE(probe->IsCompleted());
    EXPECT_EQ(probe->autoSolves, 1);
    EXPECT_EQ(Counter("MiniGameCompleted"), 1);
    EXPECT_EQ(Counter("MGProbe_Completed"), 1);

    // Held Ctrl: no skip.
    manager.SetActiveMiniGame("MGProbe");
    input.keys[EngineKey::LeftCtrl].state = EngineKey::StateDown;
    input.keys[EngineKey::A + ('S' - 'A')].pressed = 1;
    Frame(0, 0);
    EXPECT_FALSE(probe->IsSkipRequested());
    // Unlike the pressed edge, which the test sets anew for each press, the held state is put back
    // by hand.
    input.keys[EngineKey::LeftCtrl].state = EngineKey::StateUp;
}

// A completion reaches the scores and the tasks together, in the frame it
// happens: a cheat skip counts when the puzzle completes, not at the key.
TEST_F(MiniGameTest, TheCompletionCountsAndRunsTheTasksInOneFrame)
{
    objects.MakeGameBoard().view.cheatsOn = true;
    VarDB::Instance()->SetInt("MGCompleteTime", 100);
    manager.SetActiveMiniGame("MGProbe");
    input.keys[EngineKey::A + ('S' - 'A')].pressed = 1;
    Frame(0, 0);
    EXPECT_TRUE(probe->IsSkipRequested());
    EXPECT_EQ(Counter("MiniGameCompleted"), 0) << "not completed yet";
    int frames = 0;
    // The limit of 100 frames ends the test if the puzzle does not complete. The checks inside run
    // after each frame, so a counter or task that came a frame early or late is caught at that
    // frame.
    while (!probe->IsCompleted() && frames < 100) {
        Frame(0, 0);
        ++frames;
        EXPECT_EQ(Counter("MiniGameCompleted"), probe->IsCompleted() ? 1 : 0) << frames;
        EXPECT_EQ(tasksRun.size(), probe->IsCompleted() ? 1u : 0u) << frames;
    }
    EXPECT_TRUE(probe->IsCompleted());
    EXPECT_GE(frames, 10);
}

// A puzzle won when told, completed through the shared step.
struct Winner : MiniGameAdd {
    void Init() override
    {
        // Only the stamp and the count are reset at a start. ready and wait keep their values from
        // the run before, so a test has to set them for itself.
        won.Clear();
        completions = 0;
    }
    void Release() override {}
    void OnUpdate(int, int, bool) override
    {
        // winNow works once: the win is stamped with the current time and the flag dropped. The
        // completion check follows in the same update with 0 ms elapsed, which is why a wait of
        // zero that may be met exactly completes at once.
        if (winNow)
            won.Take(Now());
        winNow = false;
        completions += CompleteWhenDue(won, ready, wait) ? 1 : 0;
    }
    MGTimeStamp won;
    bool winNow = false;
    bool ready = true;
    // Holds a time and whether reaching it exactly is enough. With { 200, false } the puzzle
    // completes at 201 ms but not at 200; with { 200, true } it completes at 200 but not at 199.
    // Left at its default, the complete time applies.
    CompletionWait wait;
    int completions = 0;
};

TEST_F(MiniGameTest, TheWinCompletesOnceStrictlyAfterTheCompleteTime)
{
    auto owned = std::make_unique<Winner>();
    Winner* winner = owned.get();
    manager.Register("MGWinner", std::move(owned));
    struct Case {
        const char* what;
        int completeTime;
        bool win;
        bool ready;
        uint32_t waited;
        bool completes;
        // The puzzle's own wait (by default the complete time).
        CompletionWait wait {};
    };
    // The rows stand on both sides of each limit. Where a row has its own wait, that wait replaces
    // the complete time: with 5000 set and { 200, true } given, 200 ms are enough. A puzzle that
    // is not ready does not complete however long it waited.
    const Case cases[] = {
        { "not won", 100, false, true, 5000, false },
        { "won and waiting", 100, true, true, 50, false },
        { "exactly at the complete time", 100, true, true, 100, false },
        { "a millisecond after", 100, true, true, 101, true },
        { "no complete time, no time passed", 0, true, true, 0, false },
        { "no complete time, a millisecond", 0, true, true, 1, true },
        { "long after, the puzzle not ready", 100, true, false, 5000, false },
        { "its own wait, not yet passed", 100, true, true, 200, false, { 200, false } },
        { "its own wait, passed", 100, true, true, 201, true, { 200, false } },
        { "its own wait, reached", 5000, true, true, 200, true, { 200, true } },
        { "its own wait, a millisecond short", 100, true, true, 199, false, { 200, true } },
        { "at once, no time passed", 100, true, true, 0, true, { 0, true } },
        { "at once, the puzzle not ready", 100, true, false, 0, false, { 0, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VarDB::Instance()->SetInt("MGCompleteTime", c.completeTime);
        winner->ready = c.ready;
        winner->wait = c.wait;
        manager.SetActiveMiniGame("MGWinner");
        // Cleared after the restart, so the count checked below belongs to this case alone.
        tasksRun.clear();
        Frame(0, 0);
        winner->winNow = c.win;
        Frame(0, 0, {}, {}, true, c.waited);
        // The win was stamped in the previous frame before its time was added, so this update sees
        // exactly c.waited ms. The zero adds nothing more, which lets the table tell 100 from 101.
        Frame(0, 0, {}, {}, true, 0);
        EXPECT_EQ(winner->IsCompleted(), c.completes);
        EXPECT_EQ(winner->completions, c.completes ? 1 : 0);
        if (c.completes) {
            // Later frames complete nothing more.
            Frame(0, 0, {}, {}, true, 1000);
            Frame(0, 0);
            EXPECT_EQ(winner->completions, 1);
            EXPECT_EQ(tasksRun.size(), 1u);
        }
    }

    // The clock stands while the skip dialog is up: no completion however
    // long the frames, then the wait goes on where it stood.
    VarDB::Instance()->SetInt("MGCompleteTime", 100);
    // The last row left ready false and the wait at { 0, true }, so both are put back before the
    // next run.
    winner->ready = true;
    winner->wait = {};
    manager.SetActiveMiniGame("MGWinner");
    Frame(0, 0);
    winner->winNow = true;
    // The win is stamped, then 60 ms pass. The two frames of 5000 ms under the dialog add nothing,
    // the frame that sees it closed adds 30 and makes 90, and the next adds 20. The final update
    // sees 110, which is more than 100.
    Frame(0, 0, {}, {}, true, 60);
    manager.OnSkipButton();
    Frame(0, 0, {}, {}, true, 5000);
    Frame(0, 0, {}, {}, true, 5000);
    EXPECT_FALSE(winner->IsCompleted());
    dialog.Close(false);
    Frame(0, 0, {}, {}, true, 30);
    EXPECT_FALSE(winner->IsCompleted());
    Frame(0, 0, {}, {}, true, 20);
    Frame(0, 0);
    EXPECT_TRUE(winner->IsCompleted());
    EXPECT_EQ(winner->completions, 1);
}

TEST_F(MiniGameTest, ALevelChangeAskedInsideThePuzzleWaitsForItsEnd)
{
    manager.SetActiveMiniGame("MGProbe");
    // "scene1" is not a registered puzzle, so asking for it means stopping the current one. The
    // request comes from inside the puzzle's own handler, where releasing it at once would pull
    // the object away from code still running in it.
    probe->onDown = [&] {
        manager.SetActiveMiniGame("scene1");
        EXPECT_EQ(probe->releases, 0) << "the puzzle is not stopped under its own handler";
    };
    // Both buttons go down in one frame and the left is handled first. The stop it asks for takes
    // effect before the right press is delivered, yet within the same update.
    Frame(100, 100, { EngineMouse::Left, EngineMouse::Right });
    EXPECT_EQ(probe->releases, 1);
    EXPECT_EQ(manager.Running(), nullptr);
    // The right press of the same frame no longer reached it.
    EXPECT_EQ(probe->events, std::vector<std::string>({ "down:A:0" }));

    // The completion tasks enter the puzzle's own level again: one restart.
    probe->onDown = nullptr;
    manager.SetActiveMiniGame("MGProbe");
    onTask = [&] { manager.SetActiveMiniGame("MGProbe"); };
    probe->SetCompleted(true);
    Frame(0, 0);
    // Three starts: the first, the one before the tasks were hooked, and the restart made by the
    // completion task. The task name is logged once, so the restart did not bring back the old
    // completion.
    EXPECT_EQ(probe->inits, 3);
    EXPECT_FALSE(probe->IsCompleted());
    EXPECT_EQ(tasksRun.size(), 1u);
}

TEST_F(MiniGameTest, LeavingMidDragAndLosingTheMapIsClean)
{
    manager.SetActiveMiniGame("MGProbe");
    Frame(100, 100, { EngineMouse::Left });
    Frame(120, 100);
    // The level's map goes first, then the level entry stops the puzzle.
    map.Clear();
    // The puzzle is still running with a drag begun on A, whose map has just been emptied. This
    // update must get through without the node.
    Frame(140, 100);
    manager.SetActiveMiniGame("scene1");
    EXPECT_EQ(probe->releases, 1);
    Frame(160, 100, { EngineMouse::Left });
    EXPECT_EQ(manager.Running(), nullptr);
    // Unregistered ids stop; registering again stops the old object first.
    manager.SetActiveMiniGame("MGProbe");
    // Replaces the object while it is running. From here on probe refers to the old one, so the
    // test asks the manager instead.
    manager.Register("MGProbe", std::make_unique<Probe>());
    EXPECT_EQ(manager.Running(), nullptr);
    manager.SetActiveMiniGame("MGProbe");
    EXPECT_NE(manager.Running(), nullptr);
}

TEST_F(MiniGameTest, TheRegistryRunsTheTableNames)
{
    MiniGameManager registry;
    // Entries without a make function are left out of the registry, so a table name may have no
    // puzzle behind it. The table's size and the places of two entries are fixed by the checks
    // below, so adding or moving an entry means changing them too.
    for (const MiniGameEntry& entry : MiniGameTable())
        if (entry.make)
            registry.Register(entry.name, entry.make());
    ASSERT_EQ(MiniGameTable().size(), 19u);
    EXPECT_STREQ(MiniGameTable()[4].name, "MGPipesdoor");
    EXPECT_STREQ(MiniGameTable()[5].name, "MGCastle");
    ASSERT_NE(registry.Find("MGTag"), nullptr);
    EXPECT_EQ(registry.Find("MGTag")->mName, "MGTag");
    EXPECT_EQ(registry.Find("MGChain"), nullptr);
}

TEST(MiniGameDrag, TheBoxSlidesAlongTheBorderOneShortOfTheMouse)
{
    MiniGameDrag drag;
    drag.box = { 0, 0, 10, 10 };
    drag.areas = { { 0, 0, 100, 100 } };
    // 15 sets the four lowest direction flags; with none set, as in the last case here, the
    // borders are not consulted.
    drag.directions = 15;
    drag.grabX = drag.grabY = 0;
    // Toward a point beyond the right border and below: the box stops at
    // the border and slides down, one short of the mouse.
    EXPECT_FALSE(drag.Follow(200, 50));
    // The box is 10 wide and the area ends at 100, so it can shift right by 90 at most. The
    // vertical shift stops at 49, one short of the mouse at 50.
    EXPECT_EQ(drag.dx, 90);
    EXPECT_EQ(drag.dy, 49);
    // Straight right along a free row: blocked horizontally, vertical
    // fully possible: success.
    MiniGameDrag row = drag;
    row.dx = row.dy = 0;
    EXPECT_TRUE(row.Follow(300, 0));
    EXPECT_EQ(row.dx, 90);
    // Blocked downward: failure.
    MiniGameDrag down = drag;
    down.dx = down.dy = 0;
    EXPECT_FALSE(down.Follow(0, 300));
    // The offset still goes as far as the border allows, 100 less the height of 10, although the
    // result is false. A false return does not mean that the box stayed put.
    EXPECT_EQ(down.dy, 90);
    // No direction flags: free.
    MiniGameDrag free;
    EXPECT_TRUE(free.Follow(-40, 70));
    EXPECT_EQ(free.dx, -40);
    EXPECT_EQ(free.dy, 70);
}

TEST(MiniGameDrag, RectsOverlapStrictlyAndBoundsGrow)
{
    EXPECT_TRUE(RectsOverlap({ 0, 0, 10, 10 }, { 5, 5, 15, 15 }));
    EXPECT_FALSE(RectsOverlap({ 0, 0, 10, 10 }, { 10, 0, 20, 10 })) << "touching is no overlap";
    MGRect box { 10, 10, 20, 20 };
    // The added extent is 10 wide around 0, from -5 to 5. Its right edge lies inside the box, so
    // 20 stays, and its left edge of -5 is taken up once negative values are allowed.
    ExtendBounds(box, false, 0, 0, 10, 10);
    EXPECT_EQ(box.left, 10) << "without allow-negative the edges stay positive";
    EXPECT_EQ(box.right, 20);
    ExtendBounds(box, true, 0, 0, 10, 10);
    EXPECT_EQ(box.left, -5);
}

// --- the fifteen puzzle ---

class TagTest : public MiniGameTest {
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        // A fixed seed, installed before a board is started, gives the same shuffle in each run.
        random.Seed(1234);
        InstallRandom(&random);
        // A stands at (100, 100), right where the first tile goes, and would be hit in its place.
        map.Clear();
    }
    // A size x size board of tiles 50 apart; the hole at the last cell
    // (or as given).
    void Board(int size = 4, int hidden = 1)
    {
        int holes = 0;
        for (int row = 0; row < size; ++row)
            for (int col = 0; col < size; ++col) {
                // The name carries the column first and then the row, while the index counts along
                // rows. On a 4 x 4 board index 6 is column 2, row 1, named "tag_Move_Block_2_1".
                Node* node = new Node("tag_Move_Block_" + std::to_string(col) + "_" + std::to_string(row));
                node->layer = 6;
                const int index = row * size + col;
                // Hides the last `hidden` cells: with 16 cells and one hidden, indexes 0 to 14 are
                // visible and 15 is the hole.
                node->visible = index < size * size - hidden ? true : (++holes, false);
                node->SetPosition(float(100 + 50 * col), float(100 + 50 * row));
                map.AddNode(node);
            }
        Node* frame = new Node("t_frame");
        frame->layer = 4;
        map.AddNode(frame);
        auto owned = std::make_unique<MGTag>();
        tag = owned.get();
        manager.Register("MGTag", std::move(owned));
        // Started last, once the nodes are in the map, since the puzzle builds its board from
        // them. tag is borrowed from the manager and points to a new object after each call of
        // Board.
        manager.SetActiveMiniGame("MGTag");
    }
    // Clicks a tile where its node stands, then lets it glide.
    void Click(int tile, int button = EngineMouse::Left)
    {
        Node* node = tag->TileNode(tile);
        ASSERT_NE(node, nullptr);
        // Read before the press, because the node begins to glide away afterwards and the release
        // should be at the same spot.
        const int x = int(node->GetPosX()), y = int(node->GetPosY());
        Frame(x, y, { button });
        Frame(x, y, {}, { button });
        // Waits until the tiles rest, since a click during a slide is ignored. The limit of 200
        // frames is two seconds of game time.
        for (int i = 0; i < 200 && TileMoving(); ++i)
            Frame(x, y);
    }
    bool TileMoving()
    {
        // The board changes a tile's cell at once and the node glides after it, so a gap between
        // the two means movement. Cell column 2 belongs at x 200, with half a unit allowed. The
        // 100 and 50 must match the layout made in Board.
        for (int i = 0; i < tag->Board().Count(); ++i) {
            Node* node = tag->TileNode(i);
            const TagBoard::Tile& t = tag->Board().At(i);
            if (std::abs(node->GetPosX() - float(100 + 50 * t.col)) > 0.5f
                || std::abs(node->GetPosY() - float(100 + 50 * t.row)) > 0.5f)
                return true;
        }
        return false;
    }
    int NextToHole()
    {
        // Returns the lowest index that can move, or -1 if there is none. The hole is left out by
        // its own test, so its moveState does not matter.
        for (int i = 0; i < tag->Board().Count(); ++i)
            if (tag->Board().At(i).moveState != TagBoard::kNotNext && i != tag->Board().Hole())
                return i;
        return -1;
    }

    Random random;
    MGTag* tag = nullptr;
};

TEST_F(TagTest, AStartShufflesWithoutAnimationAndPlacesEveryTile)
{
    Board();
    EXPECT_FALSE(tag->Board().IsSolved());
    EXPECT_EQ(tag->Board().Count(), 16);
    EXPECT_FALSE(TileMoving()) << "an unanimated shuffle places the tiles at once";
    EXPECT_EQ(tag->SolveDelay(), 642);
}

TEST_F(TagTest, ClicksMoveTilesNextToTheHoleOnly)
{
    Board();
    int far = -1;
    for (int i = 0; i < 16 && far < 0; ++i)
        if (tag->Board().At(i).moveState == TagBoard::kNotNext && i != tag->Board().Hole())
            far = i;
    // A copy, so that it still holds the old cell after the click.
    const TagBoard::Tile before = tag->Board().At(far);
    Click(far);
    EXPECT_EQ(tag->Board().At(far).col, before.col);

    const int near = NextToHole();
    // The hole's cell is noted before the press, because the tile and the hole trade places in
    // that frame.
    const int holeCol = tag->Board().At(tag->Board().Hole()).col;
    const int holeRow = tag->Board().At(tag->Board().Hole()).row;
    Node* node = tag->TileNode(near);
    // One Frame instead of Click, which would wait for the glide to finish. The tile must still be
    // sliding for the ignored click further down.
    Frame(int(node->GetPosX()), int(node->GetPosY()), { EngineMouse::Right });
    EXPECT_EQ(tag->Board().At(near).col, holeCol);
    EXPECT_EQ(tag->Board().At(near).row, holeRow);
    // A click while it slides is ignored.
    const int other = NextToHole();
    const TagBoard::Tile otherBefore = tag->Board().At(other);
    Frame(int(tag->TileNode(other)->GetPosX()), int(tag->TileNode(other)->GetPosY()), { EngineMouse::Left });
    EXPECT_EQ(tag->Board().At(other).col, otherBefore.col);
    EXPECT_EQ(tag->Board().At(other).row, otherBefore.row);
}

TEST_F(TagTest, SolvingByClicksCompletesAfterTheSolveDelayAndCounts)
{
    Board();
    Frame(0, 0);
    std::vector<int> clicks = tag->SolutionClicks();
    ASSERT_FALSE(clicks.empty());
    // The last click is kept apart and sent through Frame, so that the glide and the delay after
    // it can be counted in frames.
    const int last = clicks.back();
    clicks.pop_back();
    for (int tile : clicks)
        Click(tile);
    EXPECT_FALSE(tag->IsSolved());
    Node* node = tag->TileNode(last);
    Frame(int(node->GetPosX()), int(node->GetPosY()), { EngineMouse::Left });
    EXPECT_TRUE(tag->IsSolved());
    EXPECT_FALSE(tag->mPressEnabled);
    // trunc(1000 / 7 + 500) = 642 ms after the last tile stopped (within
    // the accuracy of its home), which takes a few frames of gliding.
    int frames = 0;
    while (!tag->IsCompleted() && frames < 200) {
        Frame(0, 0);
        ++frames;
    }
    // At 10 ms a frame, 642 ms are not over before the 65th frame. The upper limit of 100 leaves
    // 35 frames for the last tile's glide.
    EXPECT_GE(frames, 65);
    EXPECT_LE(frames, 100);
    EXPECT_TRUE(tag->IsCompleted());
    EXPECT_EQ(tasksRun, std::vector<std::string>({ "MGTag_Complete" }));
    EXPECT_EQ(Counter("MiniGameCompleted"), 1);
    EXPECT_EQ(Counter("MGTag_Completed"), 1);
}

TEST_F(TagTest, ASkipGlidesTheTilesHomeAndCompletes800msAfterTheDialog)
{
    Board();
    Frame(0, 0);
    manager.OnSkipButton();
    Frame(0, 0);
    dialog.Close(true);
    Frame(0, 0);
    // The tiles were at rest after the shuffle, so movement now means that the board already holds
    // the home cells while the nodes still stand at the shuffled ones.
    EXPECT_TRUE(TileMoving());
    int frames = 0;
    while (!tag->IsCompleted() && frames < 200) {
        Frame(0, 0);
        ++frames;
    }
    EXPECT_TRUE(tag->Board().IsSolved());
    EXPECT_GE(frames, 60);
    // Frame n of the loop sees 10 x n ms since the answer was taken. The 80th sees exactly 800 and
    // the 81st sees 810, the first value beyond the wait.
    EXPECT_LE(frames, 81);
    EXPECT_EQ(Counter("MiniGameCompleted"), 0);
    EXPECT_EQ(Counter("MGTag_Completed"), 0);
}

TEST_F(TagTest, BadBoardsAndSettingsEnd)
{
    // Two hidden tiles: a warning and no shuffle.
    Board(4, 2);
    // The nodes were laid out in order, so a board that was not shuffled counts as solved. Presses
    // are off as well, which leaves nothing to play.
    EXPECT_TRUE(tag->Board().IsSolved());
    EXPECT_FALSE(tag->mPressEnabled);
    EXPECT_TRUE(Warned("Game: MGTag: the board needs exactly one hidden tile; it is not shuffled"));

    // Mix turns 0 and speed 0 take their defaults; a board of two pieces
    // whose shuffle always ends solved gives up.
    map.Clear();
    // Set before Board, because the start is what takes them up. The delay of 642 checked below is
    // the same as in the test that leaves both unset.
    VarDB::Instance()->SetInt("MGTag_Mix_Turns", 0);
    VarDB::Instance()->SetInt("MGTag_Move_Speed", 0);
    Board(3);
    EXPECT_FALSE(tag->Board().IsSolved());
    EXPECT_EQ(tag->SolveDelay(), 642);
    map.Clear();
    // With one tile and one hole there is a single move, and a second one undoes it. Two turns
    // thus lead back to the start, so no number of new attempts could give an unsolved board.
    VarDB::Instance()->SetInt("MGTag_Mix_Turns", 2);
    Node* hole = new Node("tag_Move_Block_0_0");
    hole->visible = false;
    map.AddNode(hole);
    map.AddNode(new Node("tag_Move_Block_1_0"));
    // The puzzle registered by the last Board call is started again and reads the two new nodes,
    // so tag stays valid.
    manager.SetActiveMiniGame("MGTag");
    EXPECT_TRUE(tag->Board().IsSolved());
    EXPECT_TRUE(Warned("Game: MGTag: every shuffle of this board ends solved"));
}

} // namespace
