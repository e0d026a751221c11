// The valves puzzle on a map of plain nodes: turns and their lamps and
// sounds, the needle's way, the lever, steam and the blow-off above 40,
// the win, the skip with and without right positions, and a map without
// its needle.
#include "minigames/MGValves.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/EngineObjects.h"

#include <gtest/gtest.h>

namespace {

// A node kind that copies itself (the engine's pictures need a renderer).
struct CopyNode : Node {
    explicit CopyNode(const std::string& nodeName)
    {
        name = nodeName;
        layer = 6;
        hitMask = NameHasHitMask(nodeName);
    }
    CopyNode(const CopyNode& other) : Node(other) {}
    Node* Clone(const std::string& newName) override
    {
        auto* copy = new CopyNode(*this);
        copy->name = newName;
        // Worked out again from the new name, since the copy may be named so that the answer
        // differs from the original's.
        copy->hitMask = NameHasHitMask(newName);
        return copy;
    }
};

// The needle's angles (p / 50 x 270 - 135.5 + 1 degrees for a pressure p)
// and its bottom rest.
constexpr float kNeedleAtNothing = -134.5f;
// 15 / 50 x 270 = 81, and 81 - 134.5 = -53.5; in the same way 40 gives 216 - 134.5 = 81.5. The
// rest lies one degree below the angle for a pressure of 0.
constexpr float kNeedleAt15 = -53.5f;
constexpr float kNeedleAt40 = 81.5f;
constexpr float kNeedleRest = -135.5f;

const char* const kSounds[] = { "Valve_turn_right", "Valve_turn_wrong", "Valve_turn_left", "Lamp_on", "Lamp_off",
    "Lever_on", "Lever_off", "Steam_on", "OnComplete" };

// Start builds the nodes and settings and activates the puzzle, Click turns a valve, and Frame
// lets time pass. A click changes positions, lamps and the needle's target at once, while the
// needle itself only travels during frames, so tests that need its reading loop over Frame with an
// upper limit instead of counting exact frames.
class ValvesTest : public questtest::QuestFixture {
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        QuestFixture::SetUp();
        engine.Lend(input);
        engine.Lend(render);
        objects.MakeTimers().ResumeAll();
        Write("maps/MGValves.xml", "<map><nodes/></map>");
        quest = LoadGame("<Level id=\"MGValves\" nodeMapFile=\"resources/maps/MGValves.xml\" GameModeT=\"mini\"/>");
        QULevelManager::Instance()->SetActiveLevel("MGValves");
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        VarDB::Instance()->SetInt("MGCompleteTime", 300);
        manager.map = &map;
        manager.runLevelTask = [this](const std::string& name) { tasks.push_back(name); };
        sounds = &objects.MakeSound();
        // A fatal failure here keeps the test body from running, but TearDown still runs.
        ASSERT_EQ(sounds->InitOffline(), 0);
        // One five second tone serves for every name, long enough to be still playing when a test
        // asks right after a click.
        const std::string wav = test::WriteSound(dir.str() + "/tone.wav", test::SoundFormat::WavFloat, 44100, 1,
            test::ConstantSamples(44100 * 5, 1, 0.25f));
        for (const char* name : kSounds)
            ASSERT_EQ(sounds->AddSound("Sound", name, wav), 0) << name;
    }
    void TearDown() override
    {
        // The puzzle goes first, then the quest's pointer to the map, and only then the nodes. The
        // engine gives up the lent input and render while both members are still alive.
        manager.Clear();
        quest->gameMap = nullptr;
        map.Clear();
        engine.End();
        objects.Close();
        QuestFixture::TearDown();
    }
    Node* Add(const std::string& name, bool shown = true)
    {
        Node* node = new CopyNode(name);
        map.AddNode(node);
        node->Register();
        node->SetVisible(shown);
        return node;
    }
    // Every node of the puzzle, the pressures of valve 1 (the others add
    // nothing unless set), then the start.
    void Start(const std::array<int, 4>& valve1, bool withNeedle = true)
    {
        // Each valve has four position nodes but three lamps, one for each turn away from the
        // first position, and each lamp has two pictures: 3 x (4 + 3 x 2) = 30 nodes.
        for (int n = 1; n <= 3; ++n)
            for (int k = 1; k <= 4; ++k) {
                Add("MGValves_Valve" + std::to_string(n) + "_" + std::to_string(k));
                if (k < 4) {
                    Add("MGValves_Lamp" + std::to_string(n) + "_" + std::to_string(k) + "_1");
                    Add("MGValves_Lamp" + std::to_string(n) + "_" + std::to_string(k) + "_2");
                }
            }
        // Settings and node names count positions from 1, Position() from 0: Position 2 uses
        // "MGValves_Valve1_3".
        for (int k = 1; k <= 4; ++k)
            VarDB::Instance()->SetInt("MGValves_Valve1_" + std::to_string(k), valve1[size_t(k - 1)]);
        if (withNeedle)
            Add("MGValves_Arrow");
        Add("MGValves_Lever_1");
        Add("MGValves_Lever_2");
        // Starts hidden, so that finding it visible later proves the steam was switched on.
        Add("MGValves_Particles1", false);
        auto owned = std::make_unique<MGValves>();
        valvesGame = owned.get();
        manager.Register("MGValves", std::move(owned));
        manager.SetActiveMiniGame("MGValves");
    }
    void Frame(uint32_t ms = 20)
    {
        // Set before the update so that the needle moves by this frame's length; the timers get
        // the same time afterwards.
        render.frameDelta = float(ms);
        manager.Update(0, 0, true);
        input.ResetFrameFlags();
        TimerManager::Instance()->Update(ms);
    }
    // Goes straight to the puzzle's handler without a hit test by the manager; rows count from 0
    // and button 0 is the left one.
    void Click(int row) { valvesGame->OnMouseDown(valvesGame->ValveNode(row), 0); }
    bool Playing(const char* sound) { return sounds->IsSoundPlaying("Sound", sound); }
    // Stops whatever earlier steps started, so that a following Playing() speaks only for the next
    // action.
    void Silence() { sounds->StopChannel("Sound"); }

    ENG_Input input;
    ENG_Render render;
    LMap map;
    MiniGameManager manager;
    QUItemManager* quest = nullptr;
    SoundManager* sounds = nullptr;
    MGValves* valvesGame = nullptr;
    std::vector<std::string> tasks;
};

TEST_F(ValvesTest, ThreeTurnsLightThreeLampsAndAFourthClickOnlySaysNo)
{
    Start({ 0, 5, 10, 15 });
    ASSERT_TRUE(valvesGame->Ready());
    EXPECT_NEAR(valvesGame->NeedleAngle(), kNeedleAtNothing, 1e-3);
    for (int turn = 1; turn <= 3; ++turn) {
        Silence();
        Click(0);
        EXPECT_TRUE(Playing("Valve_turn_right") && Playing("Lamp_on")) << turn;
        EXPECT_EQ(valvesGame->Position(0), turn);
        EXPECT_TRUE(valvesGame->LampLit(0, turn - 1));
        EXPECT_TRUE(map.GetNode("MGValves_Valve1_" + std::to_string(turn + 1))->visible);
        EXPECT_FALSE(map.GetNode("MGValves_Valve1_" + std::to_string(turn))->visible);
    }
    // No frame has run, so only the target has moved: the third turn's pressure of 15 belongs to
    // -53.5 degrees.
    EXPECT_NEAR(valvesGame->NeedleTarget(), kNeedleAt15, 1e-3);
    Silence();
    Click(0);
    EXPECT_TRUE(Playing("Valve_turn_wrong"));
    EXPECT_FALSE(Playing("Valve_turn_right") || Playing("Lamp_on"));
    EXPECT_EQ(valvesGame->Position(0), 3);
    EXPECT_NEAR(valvesGame->NeedleTarget(), kNeedleAt15, 1e-3);
    // A right click turns nothing.
    valvesGame->OnMouseDown(valvesGame->ValveNode(1), 1);
    EXPECT_EQ(valvesGame->Position(1), 0);
}

TEST_F(ValvesTest, TheLeverPutsEveryValveBackAndTheNeedleFallsFast)
{
    Start({ 0, 20, 30, 35 });
    Silence();
    valvesGame->OnMouseDown(valvesGame->LeverNode(), 0);
    EXPECT_FALSE(valvesGame->LeverPulled()) << "nothing to put back";
    EXPECT_FALSE(Playing("Lever_on"));
    Click(0);
    Click(0);
    // The needle lands exactly on its target, which is why comparing the floats can end the loop;
    // 400 frames, 8 seconds, are the limit if it never does.
    for (int i = 0; i < 400 && valvesGame->NeedleAngle() != valvesGame->NeedleTarget(); ++i)
        Frame();
    EXPECT_EQ(valvesGame->Reading(), 30);
    valvesGame->OnMouseDown(valvesGame->LeverNode(), 0);
    EXPECT_TRUE(valvesGame->LeverPulled());
    EXPECT_TRUE(Playing("Lever_on") && Playing("Valve_turn_left") && Playing("Lamp_off"));
    EXPECT_EQ(valvesGame->Position(0), 0);
    EXPECT_FALSE(valvesGame->LampLit(0, 0));
    EXPECT_FALSE(map.GetNode("MGValves_Lever_1")->visible);
    EXPECT_TRUE(map.GetNode("MGValves_Lever_2")->visible);
    // Down, it ignores valve clicks.
    Click(0);
    EXPECT_EQ(valvesGame->Position(0), 0);
    // 270 degrees a second by default: 100 ms fall 27 degrees.
    const float before = valvesGame->NeedleAngle();
    Frame(100);
    EXPECT_NEAR(before - valvesGame->NeedleAngle(), 27.0f, 0.01f);
    // From 30 the needle stood at 27.5 degrees, 163 above its rest. 27 are already gone, and the
    // other 136 take about 504 ms at 270 degrees a second, so 600 ms are enough for the lever to
    // come back too.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FALSE(valvesGame->LeverPulled());
    EXPECT_TRUE(map.GetNode("MGValves_Lever_1")->visible);
    EXPECT_TRUE(Playing("Lever_off"));
    EXPECT_EQ(valvesGame->NeedleAngle(), kNeedleRest);
}

TEST_F(ValvesTest, FortyOneMakesSteamThenBlowsTheLeverAndTheValvesGoBackSilently)
{
    Start({ 0, 41, 41, 41 });
    Frame();
    Click(0);
    Silence();
    bool steamWhileMoving = false;
    for (int i = 0; i < 400 && !valvesGame->LeverPulled(); ++i) {
        Frame();
        // Reading() follows the needle and not its target, so this catches steam that is already
        // on above 40 before the needle has arrived at 41.
        if (valvesGame->SteamOn() && valvesGame->NeedleAngle() != valvesGame->NeedleTarget()
            && valvesGame->Reading() > 40)
            steamWhileMoving = true;
    }
    EXPECT_TRUE(steamWhileMoving);
    EXPECT_TRUE(map.GetNode("MGValves_Particles1")->visible);
    EXPECT_TRUE(Playing("Steam_on"));
    ASSERT_TRUE(valvesGame->LeverPulled());
    EXPECT_TRUE(Playing("Lever_on"));
    // These two sounds belong to a lever pulled by hand; when it blows by itself the valves go
    // back without them.
    EXPECT_FALSE(Playing("Valve_turn_left") || Playing("Lamp_off"));
    EXPECT_EQ(valvesGame->Position(0), 0);
    EXPECT_EQ(valvesGame->NeedleTarget(), kNeedleRest);
    EXPECT_FALSE(valvesGame->Solved()) << "the falling needle passes 40 without solving";
    // The fall from 41 to the rest is about 222 degrees, some 824 ms. These 2000 ms also cover the
    // 300 ms completion time, so a false win would show up in tasks.
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_FALSE(valvesGame->Solved());
    EXPECT_TRUE(tasks.empty());
    EXPECT_FALSE(map.GetNode("MGValves_Particles1")->visible) << "the steam stops once the pressure is down";
    // A second overshoot steams again.
    Click(0);
    for (int i = 0; i < 400 && !valvesGame->SteamOn(); ++i)
        Frame();
    EXPECT_TRUE(map.GetNode("MGValves_Particles1")->visible);
}

TEST_F(ValvesTest, RestingOnFortySolvesOnceAndCompletesLater)
{
    Start({ 0, 25, 40, 45 });
    // Both clicks come before any frame, so the needle heads straight for 40 without stopping at
    // 25.
    Click(0);
    Click(0);
    for (int i = 0; i < 400 && !valvesGame->Solved(); ++i)
        Frame();
    ASSERT_TRUE(valvesGame->Solved());
    EXPECT_EQ(valvesGame->Reading(), 40);
    EXPECT_FALSE(valvesGame->mPressEnabled || valvesGame->mHoverEnabled);
    // 400 ms, past the 300 ms of MGCompleteTime; the list must then hold the task exactly once.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(tasks, std::vector<std::string> { "MGValves_Complete" });
}

TEST_F(ValvesTest, StartingAtFortyIsSolvedOnTheFirstFrame)
{
    // Pressures of the valves add up: 15 here and 25 from valve 1 make 40 with no turn made. Start
    // writes only valve 1's settings, so this one stays.
    VarDB::Instance()->SetInt("MGValves_Valve2_1", 15);
    Start({ 25, 30, 35, 40 });
    Frame();
    EXPECT_TRUE(valvesGame->Solved());
}

TEST_F(ValvesTest, TheSkipTurnsToPositionsThatGiveFortyEvenWithoutSettingsAndEndsEitherWay)
{
    // No "MGValves_ValveR<n>": valve 1's third position gives 40.
    Start({ 0, 10, 40, 50 });
    // Three turns go past the right position to 50, so the skip has to turn the valve back by one.
    Click(0);
    Click(0);
    Click(0);
    valvesGame->AutoSolve();
    EXPECT_EQ(valvesGame->Position(0), 2);
    // The skip puts the needle on 40 at once; the win itself is noticed in the next frame.
    EXPECT_NEAR(valvesGame->NeedleAngle(), kNeedleAt40, 1e-3);
    Frame();
    EXPECT_TRUE(valvesGame->Solved());
}

TEST_F(ValvesTest, ASkipWithNothingThatGivesFortyLeavesTheValves)
{
    Start({ 0, 10, 20, 30 });
    Click(0);
    valvesGame->AutoSolve();
    EXPECT_TRUE(Warned("Game: MGValves: no positions of the valves give 40; the skip leaves them"));
    EXPECT_EQ(valvesGame->Position(0), 1);
    // Input goes off even though no solution was found.
    EXPECT_FALSE(valvesGame->mPressEnabled);
}

TEST_F(ValvesTest, WithoutItsNeedleThePuzzleWarnsAndStaysStill)
{
    Start({ 0, 10, 20, 30 }, false);
    EXPECT_TRUE(Warned("Game: MGValves: the level has no MGValves_Arrow; the valves cannot be played"));
    EXPECT_FALSE(valvesGame->Ready());
    Click(0);
    Frame();
    EXPECT_EQ(valvesGame->Position(0), 0);
    // Nothing is checked after this call: it only has to return without the needle.
    valvesGame->AutoSolve();
}

} // namespace
