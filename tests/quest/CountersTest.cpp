// Counters: the commands on a fake clock, time windows, the counters file
// with chained windows and a spline, the saved state, and delayed runs that
// wait out pauses and never inherit an old timer.
#include "tests/quest/QuestFixture.h"

#include "app/Random.h"

#include <climits>
#include <functional>

namespace {

// Drives quest counters through a loaded level and reads the outcome from the counters' fields and
// the debug log. SetUp writes an item file and a counters file into the temporary folder, then
// loads a level that names both. From there a test sends commands with Run, which acts at once, or
// lets time pass with Frame, which moves the clock and then updates the quest. Count searches the
// whole log of the running test, so its totals only grow and later checks build on earlier ones.
class CountersTest : public questtest::QuestFixture {
protected:
    // The two files have to exist before LoadGame, whose level refers to them. The timers are
    // resumed because a paused clock does not advance a delayed run.
    void SetUp() override
    {
        QuestFixture::SetUp();
        objects.MakeTimers().ResumeAll();
        Write("quitem/items.xml",
            "<ItemList><Lamp><MouseOver><OverState ID='none'/></MouseOver><MouseClick IsClick='look'>"
            "<Tasks ID='look'><t taskID='debugMessage' text='lamp looked at'/></Tasks></MouseClick></Lamp>"
            "</ItemList>");
        // The file holds its irregular entries on purpose. The second Clock and the second "b" are
        // duplicates, and Path has no CounterID. Windows starts at minVal -1, so that a value of 0
        // tests the edge of window "a" and not the lower end of the counter.
        Write("quitem/counters.xml",
            "<Counters>"
            "<Clock CounterID='Clock' minVal='0' maxVal='50' IsSave='1'/>"
            "<Windows CounterID='Windows' minVal='-1' maxVal='10' Active='1'>"
            "  <Tasks ID='a' min='0' t='5' count='2'><t taskID='debugMessage' text='window a'/></Tasks>"
            "  <Tasks ID='b' dt='5'><t taskID='debugMessage' text='window b'/></Tasks>"
            "  <Tasks ID='taskDoneMax'><t taskID='debugMessage' text='done max'/></Tasks>"
            "  <Tasks ID='b'/>"
            "</Windows>"
            "<Path maxVal='100'><NCSpline granularity='24'>"
            "  <Point x='0' y='0'/><Point x='100' y='0'/><Point x='200' y='0'/></NCSpline></Path>"
            "<Clock/>"
            "<ShowSayHideTimer CounterID='ShowSayHideTimer' maxVal='100'/>"
            "<ListenerIdleClickTimer CounterID='ListenerIdleClickTimer' maxVal='100'/>"
            "</Counters>");
        quest = LoadGame("<Level id='scene1' itemFile='resources/quitem/items.xml' "
                         "itemCountersFile='resources/quitem/counters.xml'/>");
        QULevelManager::Instance()->SetActiveLevel("scene1");
        quest->countersEnabled = true;
    }
    // Returns the command's own result, which is false for a command the counter refuses. val and
    // val1 mean what the command makes of them: an amount, a bound or a time divisor.
    bool Run(const std::string& counter, const std::string& command, int val = 0, int val1 = 0)
    {
        QUTask task;
        task.kind = 0;
        task.counterID = counter;
        task.taskID = command;
        task.val = val;
        task.val1 = val1;
        return quest->RunCounterCommand(task);
    }
    // Counts lines, not occurrences, so a line holding the text twice still adds 1.
    int Count(const std::string& part)
    {
        int n = 0;
        for (const std::string& line : LogLines())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // The clock moves first, so the update already sees this frame's time. Frame(0) is a step
    // without time, enough to let a new delayed run start its timer.
    void Frame(uint32_t ms)
    {
        TimerManager::Instance()->Update(ms);
        quest->Update();
    }

    // Set by SetUp from LoadGame; this class does not delete it.
    QUItemManager* quest = nullptr;
};

TEST_F(CountersTest, CommandsOnAFakeClock)
{
    QUCounter* clock = quest->FindCounter("Clock");
    ASSERT_NE(clock, nullptr);
    struct Step {
        const char* command;
        int val, val1;
        uint32_t advance; // ms of game time before the command
        bool result;
        // Called after the command has run. It reads the live counter through the captured
        // pointer, so it sees the new value.
        std::function<bool()> check;
    };
    // The steps share one counter and each starts from what the one before left: 7, then 7 + 5 =
    // 12, then 12 - 2 = 10. The plain commands pass the file's maxVal of 50 freely, as the step to
    // INT_MAX shows. The time commands keep to the bounds, so setMinMaxVal puts 0 and 50 back
    // before them. The first updateTime is refused because the counter is not active yet.
    const Step steps[] = {
        { "set", 7, 0, 0, true, [&] { return clock->Val == 7; } },
        { "add", 5, 0, 0, true, [&] { return clock->Val == 12; } },
        { "dec", 2, 0, 0, true, [&] { return clock->Val == 10; } },
        { "setValVal1", 1, 2, 0, true, [&] { return clock->Val == 1 && clock->Val1 == 2; } },
        { "addValVal1", 1, 2, 0, true, [&] { return clock->Val == 2 && clock->Val1 == 4; } },
        { "decValVal1", 2, 1, 0, true, [&] { return clock->Val == 0 && clock->Val1 == 3; } },
        { "add", INT_MAX, 0, 0, true, [&] { return clock->Val == INT_MAX; } },
        { "add", 1, 0, 0, true, [&] { return clock->Val == INT_MAX; } }, // saturates
        { "setRandomVal", 5, 5, 0, true, [&] { return clock->Val == 5; } },
        { "setRandomVal", 5, 8, 0, true, [&] { return clock->Val >= 5 && clock->Val < 8; } },
        { "setRandomMaxVal", INT_MIN, INT_MAX, 0, true,
            [&] { return clock->maxVal >= INT_MIN && clock->maxVal < INT_MIN + 32768; } },
        { "setMinMaxVal", 0, 50, 0, true, [&] { return clock->minVal == 0 && clock->maxVal == 50; } },
        { "updateTime", 0, 0, 0, false, [&] { return Warned("bad cTaskID         :updateTime"); } },
        { "wobble", 0, 0, 0, false, [&] { return Warned("bad cTaskID         :wobble"); } },
        { "setActive", 1, 0, 0, true, [&] { return clock->Active; } },
        // The first time command starts the timer; f = ms / 10.
        { "addTimeVal", 100, 0, 0, true, [&] { return clock->Val == 1; } },
        { "addTimeVal", 100, 0, 500, true, [&] { return clock->Val == 26; } },
        { "addTimeVal", 100, 0, 500, true, [&] { return clock->Val == 50; } },
        { "addTimeVal", 100, 0, 700, true, [&] { return clock->Val == 50; } },
        { "stopCounter", 0, 0, 0, true, [&] { return !clock->Active; } },
        { "startCounter", 0, 0, 0, true, [&] { return clock->Active; } },
        { "decTimeVal", 100, 0, 0, true, [&] { return clock->Val == 49; } },
        { "decTimeVal", 100, 0, 1000, true, [&] { return clock->Val == 0; } },
        { "updateTime", 0, 0, 0, true, [&] { return clock->Val == 10; } }, // 1000 ms / 100
    };
    // The addTimeVal results fit a value worked out afresh from the elapsed time, 1 + 50 * f /
    // 100. At 0 ms that is 1, at 500 ms f is 50 and it gives 26, and at 1000 ms 51 is held at
    // maxVal 50. decTimeVal mirrors it from the top: 50 - 1 - 0 = 49.
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " " + std::to_string(step.val));
        // Only the clock is moved, not the quest, so no counter update comes between two commands.
        TimerManager::Instance()->Update(step.advance);
        EXPECT_EQ(Run("Clock", step.command, step.val, step.val1), step.result);
        EXPECT_TRUE(step.check());
    }
    // Val1 follows its bounds when they are set, falling with val1 1.
    clock->minVal1 = 0;
    // With an upper bound of 20 and 500 ms gone, f is 50, and the falling value is 20 - 1 - 20 *
    // 50 / 100 = 9. The start before it sets the time back, so the 1000 ms used by the last steps
    // do not count.
    clock->maxVal1 = 20;
    Run("Clock", "startCounter");
    TimerManager::Instance()->Update(500);
    Run("Clock", "addTimeVal", 100, 1);
    EXPECT_EQ(clock->Val1, 9);
    // A saved counter's change marks its level for the saved game.
    EXPECT_TRUE(QULevelManager::Instance()->FindLevel("scene1")->levelIsActive);
}

TEST_F(CountersTest, CoefficientsOfZeroOrLessTakeTheirDefaults)
{
    // Both coefficients are made unusable before any time command. The results must equal those of
    // the untouched settings: 500 / 100 = 5 for updateTime, and f = 500 / 10 = 50 for addTimeVal.
    quest->counterUpdateCoef = 0;
    quest->counterDecAddCoef = -5;
    QUCounter* clock = quest->FindCounter("Clock");
    Run("Clock", "startCounter");
    TimerManager::Instance()->Update(500);
    Run("Clock", "updateTime");
    EXPECT_EQ(clock->Val, 5);
    Run("Clock", "addTimeVal", 100);
    // Both commands read the same 500 ms. The answer is 26 and not 5 + 26, because addTimeVal
    // replaces the value that updateTime left.
    EXPECT_EQ(clock->Val, 26);
}

TEST_F(CountersTest, TheFileChainsWindowsAndEachWindowRunsItsCount)
{
    QUCounter* windows = quest->FindCounter("Windows");
    ASSERT_NE(windows, nullptr);
    // Window "a" runs from min 0 to t 5. Window "b" gives only dt 5, so it starts where "a" ended
    // and reaches 5 + 5 = 10.
    EXPECT_EQ(windows->counterTasks.at("a").min, 0);
    EXPECT_EQ(windows->counterTasks.at("a").max, 5);
    EXPECT_EQ(windows->counterTasks.at("b").min, 5);
    EXPECT_EQ(windows->counterTasks.at("b").max, 10);
    // The end lists sit in the same map as the windows but have no range, so IsWindow is what
    // tells them apart.
    EXPECT_FALSE(windows->counterTasks.at("taskDoneMax").IsWindow());
    EXPECT_TRUE(Warned("duplication Counter Task!!!            : b"));
    EXPECT_TRUE(Warned("Duplication CounterID: Clock,  levelID: scene1"));
    // A counter without an id takes its name.
    EXPECT_EQ(quest->FindCounter("Path")->CounterID, "Path");

    // Strict bounds: 0 and 5 run no window; 3 runs "a" twice (its count).
    for (int value : { 0, 5, 3, 3, 3 }) {
        // Val is written directly, past the commands, so that only the window check in Update is
        // tested.
        windows->Val = value;
        quest->Update();
    }
    // Three updates at 3 give two runs, since the count of 2 is used up. The 5 lies on the shared
    // edge of both windows and belongs to neither.
    EXPECT_EQ(Count("window a"), 2);
    EXPECT_EQ(Count("window b"), 0);
    windows->Val = 7;
    quest->Update();
    EXPECT_EQ(Count("window b"), 1);
    // Starting the counter again refills the counts, so "a" can run a third time.
    Run("Windows", "startCounter");
    windows->Val = 3;
    quest->Update();
    EXPECT_EQ(Count("window a"), 3);
    // 10 is maxVal, so the end list runs and the counter stops. The second update finds it
    // inactive and must not run the list again.
    windows->Val = 10;
    quest->Update();
    quest->Update();
    EXPECT_EQ(Count("done max"), 1);
    EXPECT_FALSE(windows->Active);
}

TEST_F(CountersTest, AnEndListThatRestartsItsOwnCounterLeavesItStopped)
{
    // The end list runs first; the counter stops after it.
    struct End {
        const char* list;
        const char* bounds;
    };
    // Val 5 sits on maxVal in the first case and on minVal in the second, so the first update
    // already meets the end.
    for (const End& end : { End { "taskDoneMax", "minVal='0' maxVal='5'" }, End { "taskDoneMin", "minVal='5' maxVal='9'" } }) {
        SCOPED_TRACE(end.list);
        // The list sets the value to 1 and starts its own counter before it logs. If the stop came
        // before the list, the start inside it would win and the counter would run on.
        const std::string xml = std::string("<Again CounterID='Again' Val='5' ") + end.bounds + " Active='1'>"
            + "<Tasks ID='" + end.list + "'><cTask counterID='Again' taskID='set' val='1'/>"
            + "<cTask counterID='Again' taskID='startCounter'/><t taskID='debugMessage' text='again ends'/>"
            + "</Tasks></Again>";
        // The counter goes straight into the quest's map, past the counters file. The second pass
        // replaces the first counter, which frees it, so the pointer has to be fetched anew each
        // time.
        quest->counters["Again"] = std::make_unique<QUCounter>(*Parse(xml), "Again", "scene1");
        QUCounter* again = quest->FindCounter("Again");
        // The log keeps the message of the first pass, so the second is measured against a count
        // taken beforehand.
        const int before = Count("again ends");
        quest->Update();
        EXPECT_EQ(Count("again ends"), before + 1);
        EXPECT_EQ(again->Val, 1) << "the list ran after the value was clamped";
        EXPECT_FALSE(again->Active);
        quest->Update();
        EXPECT_EQ(Count("again ends"), before + 1) << "it stays stopped";
    }
}

TEST_F(CountersTest, TheSplineStepWalksTheCurveInMaxValSteps)
{
    QUCounter* path = quest->FindCounter("Path");
    ASSERT_TRUE(path->spline);
    // The file leaves Path inactive, and time commands need an active counter.
    path->SetActive(true);
    Run("Path", "updateTimeSpline");
    // This first command starts the timer at 0. minVal1 and maxVal1 carry the x and y of the point
    // on the curve.
    EXPECT_EQ(path->minVal1, 0);
    TimerManager::Instance()->Update(500); // f = 50: half the steps
    Run("Path", "updateTimeSpline");
    EXPECT_EQ(path->Val, 50);
    // Half the steps lead to the middle of a curve from x 0 to x 200. The tolerance of 1 allows
    // for a curve point that is not exactly 100.
    EXPECT_NEAR(path->minVal1, 100, 1);
    EXPECT_EQ(path->maxVal1, 0);
    TimerManager::Instance()->Update(5000); // past the end: the last point
    Run("Path", "updateTimeSpline");
    EXPECT_EQ(path->minVal1, 200);
    // Without a usable maxVal the point stands at the curve's end.
    path->maxVal = 0;
    // Without its timer the counter begins again at 0 ms. The expected 200 therefore comes from
    // the missing maxVal and not from time already spent.
    TimerManager::Instance()->RemoveTimer("Path", TimerSpace::Counter);
    Run("Path", "updateTimeSpline");
    EXPECT_EQ(path->minVal1, 200);
    quest->counterSplineCoef = 0;
    path->maxVal = 100;
    TimerManager::Instance()->Update(250);
    Run("Path", "updateTimeSpline");
    // A spline coefficient of 0 falls back to the default, so 250 ms give f = 250 / 10 = 25 of the
    // 100 steps.
    EXPECT_EQ(path->Val, 25);
}

TEST_F(CountersTest, SavedStateKeepsValuesAndUsedWindows)
{
    QUCounter* windows = quest->FindCounter("Windows");
    windows->Val = 3;
    quest->Update();
    // This local document hides the fixture's member of the same name. Parse replaces that member
    // further down, and the saved tree here is not touched by it.
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* parent = document.NewElement("Counters");
    document.InsertEndChild(parent);
    windows->SaveState(*parent);
    const tinyxml2::XMLElement* saved = parent->FirstChildElement("Counter");
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->Attribute("counterID"), "Windows");
    EXPECT_EQ(saved->IntAttribute("Val"), 3);
    EXPECT_EQ(saved->IntAttribute("isActive"), 1);
    EXPECT_EQ(saved->IntAttribute("maxVal"), 10);
    const tinyxml2::XMLElement* used = saved->FirstChildElement("Tasks");
    ASSERT_NE(used, nullptr);
    EXPECT_STREQ(used->Attribute("taskID"), "a");
    // The saved count is the number of runs left, 2 - 1 = 1, not the number used.
    EXPECT_EQ(used->IntAttribute("count"), 1);
    EXPECT_EQ(used->NextSiblingElement("Tasks"), nullptr) << "window b ran no time";

    windows->Reset();
    // The state also names a window the counter does not have, "zz", and gives no maxVal. Loading
    // still succeeds, and maxVal keeps its 10.
    EXPECT_EQ(windows->counterTasks.at("a").countLeft, 2);
    // A window loaded with no runs left no longer runs.
    const tinyxml2::XMLElement* state = Parse(
        "<Counter counterID='Windows' Val='4' isActive='1'><Tasks taskID='a' count='0'/><Tasks taskID='zz'/>"
        "</Counter>");
    EXPECT_TRUE(windows->LoadState(*state));
    EXPECT_EQ(windows->Val, 4);
    EXPECT_EQ(windows->maxVal, 10);
    // The value 4 lies inside window "a", yet its count of 0 keeps it silent. The one logged run
    // is the one from before the save.
    quest->Update();
    EXPECT_EQ(Count("window a"), 1);
}

TEST_F(CountersTest, ADelayedRunWaitsWhilePausedAndNeverInheritsAnOldTimer)
{
    TimerManager* timers = TimerManager::Instance();
    // A delay of 15 stands for 1500 ms. The frames below add 1000, then 499, then the last 1.
    ASSERT_TRUE(quest->RunItemTasks("Lamp", "look", 15, true));
    Frame(0); // its first step starts its timer
    Frame(1000);
    timers->PauseAll();
    // These 2000 ms are more than the 500 still to wait, so the run would come due here if the
    // pause did not hold its timer.
    for (int i = 0; i < 20; ++i)
        Frame(100);
    EXPECT_EQ(Count("lamp looked at"), 0);
    timers->ResumeAll();
    Frame(499);
    EXPECT_EQ(Count("lamp looked at"), 0);
    Frame(1);
    EXPECT_EQ(Count("lamp looked at"), 1);

    // A delayed run dropped with its level while its timer runs: the next
    // run of the same name counts from 0.
    ASSERT_TRUE(quest->RunItemTasks("Lamp", "look", 3, true));
    Frame(200);
    quest->StopLevelCounters("scene1");
    quest->Update();
    // A delayed run is a counter named after the item and the task list joined. Its absence shows
    // that the level's stop removed it.
    ASSERT_EQ(quest->FindCounter("Lamplook"), nullptr);
    ASSERT_TRUE(quest->RunItemTasks("Lamp", "look", 3, true));
    Frame(0);
    Frame(150);
    // The new delay is 300 ms. After 150 the total must still be the 1 from the first part, and
    // the next 150 complete it.
    EXPECT_EQ(Count("lamp looked at"), 1);
    Frame(150);
    EXPECT_EQ(Count("lamp looked at"), 2);
}

TEST_F(CountersTest, ACounterUsesButNeverRemovesATimerItDidNotMake)
{
    TimerManager* timers = TimerManager::Instance();
    for (const char* name : { "ShowSayHideTimer", "ListenerIdleClickTimer" }) {
        SCOPED_TRACE(name);
        // The timer is made here under the counter's own name, before the counter starts, so the
        // counter finds it already there.
        ASSERT_NE(timers->AddTimer(name, true), nullptr);
        ASSERT_TRUE(Run(name, "startCounter"));
        Frame(300);
        ASSERT_TRUE(Run(name, "stopCounter"));
        ASSERT_TRUE(quest->DeleteCounter(name));
        EXPECT_TRUE(timers->HasTimer(name));
    }
    // The counter's own timer goes with it.
    ASSERT_TRUE(Run("Clock", "startCounter"));
    // A timer that the counter makes itself lives in the counters' own space, where the same name
    // cannot meet a timer of the general one.
    ASSERT_TRUE(timers->HasTimer("Clock", TimerSpace::Counter));
    ASSERT_TRUE(quest->DeleteCounter("Clock"));
    EXPECT_FALSE(timers->HasTimer("Clock", TimerSpace::Counter));
}

} // namespace
