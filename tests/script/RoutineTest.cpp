// Script routines and their animation primitives on a fake clock: the
// primitives' time, speed and acceleration rules, the reachability check,
// moves, the angle table, and routines that step in stages, skip, restore
// their objects for their window and end with the level.
#include "quest/QUItemManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "script/EffectPrimitive.h"
#include "script/LuaManager.h"
#include "script/LuaRoutine.h"
#include "tests/script/LuaTestSupport.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <limits>

namespace {

using Numbers = EffectPrimitive::Numbers;

// A few nodes handed to a primitive as its routine's objects.
struct Targets {
    // Names the nodes n0, n1 and so on, and wraps each in a RoutineObject. With count 0 both lists
    // stay empty, which stands for a primitive without targets.
    explicit Targets(int count)
    {
        for (int i = 0; i < count; ++i) {
            nodes.push_back(std::make_unique<Node>("n" + std::to_string(i)));
            RoutineObject object;
            object.name = nodes.back()->name;
            object.node.Reset(nodes.back().get());
            objects.push_back(object);
        }
    }
    Node& operator[](size_t i) { return *nodes[i]; }
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<RoutineObject> objects;
};

// Builds a primitive the way a script call would, but without Lua: the id picks the kind and
// Configure takes the numeric attributes. The second argument of Configure stays empty here.
std::unique_ptr<EffectPrimitive> Make(const std::string& id, Targets& targets, const Numbers& numbers)
{
    // The primitive gets the address of the object list, so targets has to outlive it. The tests
    // declare their Targets first, so that the primitive is destroyed before them.
    auto primitive = CreatePrimitiveById(id, &targets.objects);
    primitive->Configure(numbers, {});
    return primitive;
}

// Steps until the primitive ends; the seconds it ran.
double RunOut(EffectPrimitive& primitive, double step)
{
    double time = 0;
    // The cap of 100000 steps ends the loop even if a primitive would run for ever. The step that
    // returns false is not added, so the result may differ from the true duration by about one
    // step.
    for (int i = 0; i < 100000 && primitive.Step(step, false); ++i)
        time += step;
    return time;
}

// Times are given to the primitive in milliseconds and its duration comes back in seconds. With a
// speed instead of a time, the duration follows from the distance between start and finish.
TEST(EffectPrimitiveTest, TimeSpeedAndAccelerationGiveTheDurations)
{
    struct Case {
        const char* what;
        const char* id;
        Numbers numbers;
        double duration;
    };
    // The positive root of 45t + 45t²/2 = 90, the time to cover 90 degrees from a speed of 45 with
    // an acceleration of 45: (sqrt(10125) - 45) / 45, about 1.236 s, against 2 s without
    // acceleration.
    const double accelerated = (std::sqrt(45.0 * 45.0 + 2 * 90 * 45) - 45) / 45;
    const Case cases[] = {
        { "rotate at a speed", "eRotate", { { "start", 0 }, { "finish", 90 }, { "speed", 45 } }, 2.0 },
        { "rotate accelerating", "eRotate", { { "start", 0 }, { "finish", 90 }, { "speed", 45 }, { "accelerate", 45 } },
            accelerated },
        { "fade downwards at a speed", "eFade", { { "start", 255 }, { "finish", 0 }, { "speed", 51 } }, 5.0 },
        { "time wins over speed", "eScale", { { "start", 100 }, { "finish", 50 }, { "time", 250 }, { "speed", 1 } },
            0.25 },
        { "wait", "eWait", { { "time", 500 } }, 0.5 },
        { "time 0 ends at once", "eFade", { { "start", 0 }, { "finish", 255 }, { "time", 0 } }, 0.0 },
        { "negative time ends at once", "eFade", { { "start", 0 }, { "finish", 255 }, { "time", -40 } }, 0.0 },
        { "speed 0 ends at once", "eFade", { { "start", 0 }, { "finish", 255 }, { "speed", 0 } }, 0.0 },
    };
    for (const Case& c : cases) {
        Targets targets(1);
        auto primitive = Make(c.id, targets, c.numbers);
        // The cases of zero or negative time and of zero speed must be valid as well: they are
        // primitives that end at once, not refused ones.
        EXPECT_TRUE(primitive->IsValid()) << c.what;
        EXPECT_NEAR(primitive->GetDuration(), c.duration, 1e-9) << c.what;
    }
}

TEST(EffectPrimitiveTest, AFadeRunsAlongItsFormulaAndEndsExactlyAtItsFinish)
{
    Targets targets(2);
    // Both steps, 0.25 and 0.75, are exact in binary, so their sum is exactly the duration of 1 s
    // and the check at the boundary does not depend on rounding.
    auto fade = Make("eFade", targets, { { "start", 255 }, { "finish", 0 }, { "time", 1000 } });
    EXPECT_TRUE(fade->Step(0.25, false));
    EXPECT_EQ(targets[0].entity.transparency, 191); // 255 - 63.75
    EXPECT_EQ(targets[1].entity.transparency, 191);
    EXPECT_TRUE(fade->Step(0.75, false)) << "at the time itself it still runs";
    EXPECT_FALSE(fade->Step(0.001, false)) << "the first step after the time ends it";
    // The ending step overshoots to 1.001 s, yet the value must be the finish itself and not the
    // formula's value beyond it.
    EXPECT_EQ(targets[0].entity.transparency, 0);
    EXPECT_FALSE(fade->Step(1, false)) << "an ended primitive applies nothing more";

    // Accelerating toward a lower finish: no jump at the end.
    auto eased = Make("eFade", targets, { { "start", 200 }, { "finish", 100 }, { "time", 1000 }, { "accelerate", 100 } });
    eased->Step(0.5, false);
    // Covering 100 in 1 s with an acceleration of 100 needs an initial speed of 100 - 50 = 50.
    // After 0.5 s the way covered is 25 + 12.5 = 37.5, so the value is 200 - 37.5 = 162.5.
    EXPECT_NEAR(eased->GetCurrent(), 162.5, 1e-9);
    eased->Step(0.5, false);
    EXPECT_NEAR(eased->GetCurrent(), 100.0, 1e-9);
}

TEST(EffectPrimitiveTest, RotateScaleAndMoveApplyTheirValues)
{
    Targets targets(2);
    auto rotate = Make("eRotate", targets, { { "start", 0 }, { "finish", 90 }, { "speed", 45 } });
    rotate->Step(1.0, false);
    EXPECT_FLOAT_EQ(targets[0].GetAngleZ(), 45.0f);
    // One of the two seconds has already run, so about 1.0 s is left. The tolerance is one step of
    // 0.01 and a little more for the rounding that adds up over the steps.
    EXPECT_NEAR(RunOut(*rotate, 0.01), 1.0, 0.011);
    EXPECT_FLOAT_EQ(targets[1].GetAngleZ(), 90.0f);

    // Script scales are percentages while the node holds factors, so a finish of 50 arrives as 0.5
    // on both axes.
    auto scale = Make("eScale", targets, { { "start", 100 }, { "finish", 50 }, { "time", 100 } });
    RunOut(*scale, 0.05);
    EXPECT_FLOAT_EQ(targets[0].GetScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(targets[1].GetScaleY(), 0.5f);

    // The two nodes start at different places and depths, so that a shared shift can be told from
    // a shared destination, and a kept z from an overwritten one.
    targets[0].SetPosition(100, 100, 7);
    targets[1].SetPosition(0, 0, 2);
    auto move = Make("eMove", targets, { { "dest_x", 500 }, { "dest_y", 300 }, { "time", 1000 } });
    // The destination is turned into a shift measured from the first target: 500 - 100 = 400 and
    // 300 - 100 = 200. The second target, starting at (0, 0), therefore ends at (400, 200) and not
    // at (500, 300).
    EXPECT_DOUBLE_EQ(static_cast<MovePrimitive&>(*move).GetShiftX(), 400);
    EXPECT_DOUBLE_EQ(static_cast<MovePrimitive&>(*move).GetShiftY(), 200);
    move->Step(0.5, false);
    EXPECT_FLOAT_EQ(targets[0].GetPosX(), 300);
    EXPECT_FLOAT_EQ(targets[0].GetPosY(), 200);
    RunOut(*move, 0.1);
    EXPECT_FLOAT_EQ(targets[0].GetPosX(), 500);
    EXPECT_FLOAT_EQ(targets[0].GetPosY(), 300);
    EXPECT_FLOAT_EQ(targets[1].GetPosX(), 400) << "every target moves by the same shift";
    EXPECT_FLOAT_EQ(targets[1].GetPosY(), 200);
    EXPECT_EQ(targets[0].GetZ(), 7) << "z kept";

    // The axes may mix a shift and a destination. The first target stands at (500, 300), so dest_y
    // 0 means a shift of -300, which takes the second one from y 200 to -100.
    auto shifted = Make("eMove", targets, { { "shift_x", -10 }, { "dest_y", 0 }, { "time", 10 } });
    // The step of 0.1 s is longer than the whole 10 ms, so the very first step ends the move and
    // must still place the targets at the finish.
    RunOut(*shifted, 0.1);
    EXPECT_FLOAT_EQ(targets[0].GetPosX(), 490);
    EXPECT_FLOAT_EQ(targets[0].GetPosY(), 0);
    EXPECT_FLOAT_EQ(targets[1].GetPosY(), -100);
}

TEST(EffectPrimitiveTest, AMoveOfLengthZeroOrWithoutTargetsMovesNothing)
{
    Targets targets(1);
    targets[0].SetPosition(40, 60);
    // The destination is where the node already stands. Dividing by the length of the way to get a
    // direction would give NaN here, and the position would be lost.
    auto still = Make("eMove", targets, { { "dest_x", 40 }, { "dest_y", 60 }, { "time", 100 } });
    still->Step(0.05, false);
    EXPECT_FLOAT_EQ(targets[0].GetPosX(), 40) << "no NaN from a length of 0";
    EXPECT_FALSE(still->Step(0.1, false));
    EXPECT_FLOAT_EQ(targets[0].GetPosX(), 40);
    EXPECT_FLOAT_EQ(targets[0].GetPosY(), 60);

    Targets none(0);
    // Without a first target there is nothing to measure dest_x from, so the shift stays 0. A way
    // of length 0 at speed 10 takes no time, and the first step ends it.
    auto empty = Make("eMove", none, { { "dest_x", 500 }, { "speed", 10 } });
    EXPECT_DOUBLE_EQ(static_cast<MovePrimitive&>(*empty).GetShiftX(), 0);
    EXPECT_FALSE(empty->Step(0.1, false));
}

using PrimitiveLogTest = luatest::LuaFixture;

// Runs on the Lua fixture, unlike the other primitive tests, because it reads the logged warnings.
TEST_F(PrimitiveLogTest, AnUnreachableFinishOrNoAttributeLeavesThePrimitiveInvalid)
{
    Targets targets(1);
    // 77 is neither the start nor the finish of the fade below, so a single applied value would
    // show.
    targets[0].SetTransparency(77);
    // Slowing down by 10 from a speed of 10, the value gets no further than 10² / (2 * 10) = 5
    // before it turns back, so 100 is out of reach.
    auto never = Make("eFade", targets, { { "start", 0 }, { "finish", 100 }, { "speed", 10 }, { "accelerate", -10 } });
    EXPECT_FALSE(never->IsValid());
    EXPECT_FALSE(never->Step(0.1, false));
    EXPECT_EQ(targets[0].entity.transparency, 77) << "it never applies anything";
    EXPECT_EQ(CountWarnings("Effect: Finish val unaccesible. Effect ID = eFade"), 1);

    auto nothing = Make("eRotate", targets, {});
    EXPECT_FALSE(nothing->IsValid());
    auto infinite = Make("eRotate", targets, { { "finish", std::numeric_limits<double>::infinity() }, { "time", 10 } });
    EXPECT_FALSE(infinite->IsValid());
    // An empty attribute table and an infinite finish make the primitive invalid too, but without
    // the warning about an unreachable finish.
    EXPECT_EQ(CountWarnings("Effect: Finish val unaccesible. Effect ID = eRotate"), 0);
}

TEST(EffectPrimitiveTest, ASkipEndsAPrimitiveAtItsFinish)
{
    Targets targets(1);
    auto scale = Make("eScale", targets, { { "start", 100 }, { "finish", 300 }, { "time", 10000 } });
    // Only 0.01 s of 10 s has passed. The skip flag makes this one step apply the finish, 300 % or
    // a factor of 3, and end the primitive.
    EXPECT_FALSE(scale->Step(0.01, true));
    EXPECT_FLOAT_EQ(targets[0].GetScaleX(), 3.0f);
}

TEST(EffectPrimitiveTest, AnglesAreNormalisedWithoutLoops)
{
    const float infinity = std::numeric_limits<float>::infinity();
    // A full turn in either direction maps to 0, not to 360, and values that are not finite fall
    // back to 0.
    const struct {
        float in;
        float out;
    } cases[] = { { 370, 10 }, { -30, 330 }, { 0, 0 }, { 360, 0 }, { 720, 0 }, { -360, 0 }, { 359.5f, 359.5f },
        { infinity, 0 }, { -infinity, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(NormalizeAngle(c.in), c.out) << c.in;
    // At this size a float does not change when 360 is subtracted, so a loop of subtractions would
    // not end.
    const float huge = NormalizeAngle(3.0e38f);
    EXPECT_GE(huge, 0.0f);
    EXPECT_LT(huge, 360.0f);
    // Adding 360 to -1e-7 gives exactly 360.0f, since floats near 360 lie about 3e-5 apart. The
    // result must still stay below 360, so the wrap needs care after the addition too.
    EXPECT_GE(NormalizeAngle(-1e-7f), 0.0f);
    EXPECT_LT(NormalizeAngle(-1e-7f), 360.0f);
}

// Routines run by the host over a level map of nodes a, b and c.
struct RoutineTest : luatest::LuaFixture {
    void SetUp() override
    {
        LuaFixture::SetUp();
        for (const char* name : { "a", "b", "c" }) {
            Node* node = new Node(name);
            node->SetPosition(10, 20, 3);
            map->AddNode(node);
        }
        // Routines look up the names of level objects through this map, so it has to be set before
        // a test runs one.
        objects.MakeQuestLogic().gameMap = map.get();
    }
    void TearDown() override
    {
        // The scripts go first, while the map and the windows still exist, because routines that
        // still run refer to nodes held by both.
        scripts.Reset();
        map.reset();
        windows.clear();
        LuaFixture::TearDown();
    }
    // Steps the host count times with the same frame time. The skip flag is passed in every one of
    // these frames, and the last argument says that the game is not held.
    void Frames(int count, double seconds, bool skip = false)
    {
        for (int i = 0; i < count; ++i)
            LuaManager::Instance()->Step(seconds, skip, false);
    }
    // A routine as the game makes one: its caller's name names its
    // objects.
    std::shared_ptr<LuaCall> Effect(const std::string& function, const std::string& objects,
        const std::string& window = "")
    {
        // This just creates the routine. Its objects are looked up and stage 1 is called when the
        // test passes it to RunRoutine, so the owner window has to be set before that.
        auto routine = LuaManager::Instance()->CreateRoutine(function, objects, {});
        routine->SetOwnerWindow(window);
        return routine;
    }
    // A map-built window of that name at (x, y), registered, with nodes.
    WidgetBaseMap& Window(const std::string& name, int x, int y, const std::vector<std::string>& nodes)
    {
        // The window manager is made along with the first window only, so that a second window
        // joins the same manager.
        if (windows.empty())
            objects.MakeWindowManager().SetWindowNumbers(35);
        // The windows are held by pointer, so a reference returned earlier stays valid when the
        // vector grows.
        windows.push_back(std::make_unique<WidgetBaseMap>());
        WidgetBaseMap& window = *windows.back();
        window.name = name;
        window.x = x;
        window.y = y;
        for (const std::string& nodeName : nodes)
            window.nodeMap->AddNode(new Node(nodeName));
        WidgetManager::Instance()->AddWidget(&window);
        return window;
    }
    // Dereferences the lookup, so the node must exist and the test must not have destroyed the map
    // yet.
    Node& N(const char* name) { return *map->GetNode(name); }

    // Tests reset this before TearDown to play the end of a level while routines of windows live
    // on.
    std::unique_ptr<LMap> map = std::make_unique<LMap>();
    std::vector<std::unique_ptr<WidgetBaseMap>> windows;
};

TEST_F(RoutineTest, TheNextStageComesInTheFrameInWhichTheLastPrimitiveEnds)
{
    // Stage 1 gives its time as a text, which must count like the number 500. Stage 2 starts two
    // primitives and returns 0, so the closing stage is called while both still have to run.
    Write("scripts/fx.lua", "stages = '' "
                            "function fx(id, args, stage) stages = stages .. stage "
                            "  if stage == 1 then r = eFade(id, {start = 0, finish = 255, time = '500'}) return 2 end "
                            "  if stage == 2 then eWait(id, {time = 100}) eRotate(id, {finish = 90, speed = 900}) return 0 end "
                            "  if stage == 0 then late = eFade(id, {time = 1}) end return 0 end");
    Start();
    auto routine = Effect("fx", "a, b");
    ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, routine));
    // RunRoutine calls stage 1 itself, so its effects are visible before the first frame.
    EXPECT_EQ(Global("r"), "ok");
    auto& effect = static_cast<LuaRoutine&>(*routine);
    EXPECT_EQ(effect.PrimitiveCount(), 1u);
    Frames(2, 0.25);
    EXPECT_EQ(Global("stages"), "1") << "at 500 ms the fade still runs";
    EXPECT_EQ(N("a").entity.transparency, 255);
    // This frame takes the fade to 0.51 s, past its end. Stage 2 then runs, and because it
    // returned 0, stage 0 follows at once: "1", then "2", then "0".
    Frames(1, 0.01);
    EXPECT_EQ(Global("stages"), "120") << "stage 2 in the frame the fade ended; 0 was returned with primitives left";
    EXPECT_EQ(Global("late"), "nil");
    EXPECT_EQ(CountWarnings("Lua effects: primitive run attempt on destructor (0) stage - ignored: eFade"), 1);
    EXPECT_TRUE(LuaManager::Instance()->IsEffectRunning(effect.GetEffectId())) << "its primitives still run";
    Frames(1, 0.05);
    // 0.05 s at a speed of 900 is 45 degrees. The frame that created the rotation did not count
    // towards it, or the angle would be 54.
    EXPECT_FLOAT_EQ(N("b").GetAngleZ(), 45.0f);
    // The first of these frames brings both primitives to 0.11 s, past their 0.1 s, and with no
    // stage left the routine can end.
    Frames(2, 0.06);
    EXPECT_FLOAT_EQ(N("b").GetAngleZ(), 90.0f);
    EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(effect.GetEffectId()));
    EXPECT_EQ(effect.PrimitiveCount(), 0u);
    EXPECT_EQ(effect.SavedStateCount(), 0u);
}

// Covers a number in place of the table, a missing table, a text in place of the id, and a table
// with a bad key and a bad value among usable ones.
TEST_F(RoutineTest, PrimitiveCallsCheckTheirIdAndTheirTable)
{
    Write("scripts/fx.lua", "function fx(id, args, stage) "
                            "  if stage == 1 then "
                            "    r1 = eFade(id, 5) r2 = eFade(id) r3 = eMove('x', {}) r4 = eScale(id, {[true] = 1, f = {}, start = 1}) "
                            "    return 1 end return 0 end");
    Start();
    auto routine = Effect("fx", "");
    ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, routine));
    // The first three calls are refused and answer nil. The fourth drops its two bad entries,
    // keeps start and answers ok.
    EXPECT_EQ(Global("r1") + Global("r2") + Global("r3") + Global("r4"), "nilnilnilok");
    EXPECT_EQ(CountWarnings("Effect: attribute table expected as the last parameter - ignored. Effect ID = eFade"), 2);
    EXPECT_EQ(CountWarnings("Lua effects: wrong first parameter, effect id expected. Effect:eMove"), 1);
    EXPECT_EQ(CountWarnings("Effect: non-String parameter name - ignored. Effect ID = eScale"), 1);
    EXPECT_EQ(CountWarnings("Effect: Attribute type not supported - ignored. Effect ID = eScale Attribute: f"), 1);
    EXPECT_EQ(static_cast<LuaRoutine&>(*routine).PrimitiveCount(), 1u);
    // Neither the refused calls nor the walk through the table may leave values on the Lua stack.
    EXPECT_EQ(lua_gettop(LuaManager::Instance()->GetState()), 0);
    // Stage 1 returns 1 and would be repeated without end, so the test stops the routine itself.
    LuaManager::Instance()->StopRoutine(routine);
}

// The attributes are copied out of the script's heap: a long text, or one
// text under thousands of names, is left out rather than copied.
TEST_F(RoutineTest, APrimitivesAttributesAreCopiedWithinBounds)
{
    // The 2^24 byte text breaks the limit for one text. The 2^15 byte text keeps it, but 32 of
    // them already make 1048576 bytes, so 70000 names break the limit for the table. Lua stores
    // each text once, while plain copies would take gigabytes.
    Write("scripts/fx.lua", "function fx(id, args, stage) "
                            "  if stage == 1 then local big = string.rep('x', 2^24) local mid = string.rep('y', 2^15) "
                            "    local t = {time = 100, finish = 0} for i = 1, 7000 do t['k' .. i] = big end "
                            "    local u = {time = 100, finish = 0} for i = 1, 70000 do u['k' .. i] = mid end "
                            "    r1 = eFade(id, {time = 100, finish = 0, name = big}) r2 = eFade(id, t) r3 = eFade(id, u) "
                            "    return 1 end return 0 end");
    Start();
    auto routine = Effect("fx", "a");
    ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, routine));
    // Attributes that are left out do not refuse the call: all three answer ok and make a
    // primitive.
    EXPECT_EQ(Global("r1") + Global("r2") + Global("r3"), "okokok");
    EXPECT_EQ(CountWarnings("Effect: Attribute text longer than 65536 bytes - ignored. Effect ID = eFade Attribute: name"), 1);
    EXPECT_EQ(CountWarnings("Effect: attribute table larger than 1048576 bytes - the rest ignored. Effect ID = eFade"), 1);
    EXPECT_EQ(static_cast<LuaRoutine&>(*routine).PrimitiveCount(), 3u);
    LuaManager::Instance()->StopRoutine(routine);
}

// Effects started in a loop, and primitives started in a loop within one
// stage, each with a long text or a long list of objects ("a,a,a,...":
// one node many times over): what runs stays within the count and the
// bytes of each bound, and the rest is refused with a warning.
TEST_F(RoutineTest, EffectsAndPrimitivesStartedWithoutEndStayWithinTheirBounds)
{
    Write("scripts/fx.lua", "function forever(id, args, stage) return 1 end "
                            "function waits(id, args, stage) if stage == 1 then "
                            "  for i = 1, tonumber(args.count) do eWait(id, {time = 1e9, object = args.objects}) end "
                            "end return 1 end "
                            "manyObjects = string.rep('a,', 30000) .. 'a'");
    Start();
    LuaManager* host = LuaManager::Instance();
    // Ids are handed out in rising order, so the effects started from here on are those from first
    // up to the next free id.
    const int first = LuaManager::NextEffectId();
    auto running = [first] {
        size_t count = 0;
        for (int id = first; id < LuaManager::NextEffectId(); ++id)
            count += LuaManager::Instance()->IsEffectRunning(id) ? 1 : 0;
        return count;
    };
    struct Case {
        const char* chunk;
        const char* warning;
        // The lower limit catches a bound that refuses far too early, the upper one a bound that
        // is not kept.
        size_t fewest; // effects or primitives kept at least
        size_t most;
        bool primitives;
    };
    // The least that one list of 30001 objects costs: the fixed bytes per object and one byte of
    // text. Dividing a byte bound by it gives the highest count that can fit.
    const size_t objectsBytes = 30001 * (LuaCall::kObjectBytes + 1);
    // The first and third cases start many small items, the second and fourth a few with huge
    // object lists, for effects and then for primitives. 300 effects with 60000 bytes each, for
    // example, ask for 18 million bytes.
    const Case cases[] = {
        { "local pad = string.rep('p', 60000) for i = 1, 300 do runEffect('forever', '', 'a', {pad = pad}) end",
            "Lua effects: effects running: ", 200, LuaManager::kMaxRunningEffectBytes / 60000, false },
        { "for i = 1, 8 do runEffect('forever', '', manyObjects, {}) end", "Lua effects: effects running: ", 2,
            LuaManager::kMaxRunningEffectBytes / objectsBytes, false },
        { "runEffect('waits', '', 'a', {count = 20100, objects = 'a'})", "Lua effects: primitives running: ",
            EffectPrimitive::kMaxLive, EffectPrimitive::kMaxLive, true },
        { "runEffect('waits', '', 'a', {count = 8, objects = manyObjects})", "Lua effects: primitives running: ", 2,
            EffectPrimitive::kMaxLiveBytes / objectsBytes, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        ASSERT_TRUE(Run(c.chunk));
        const size_t kept = c.primitives ? EffectPrimitive::LiveCount() : running();
        EXPECT_GE(kept, c.fewest);
        EXPECT_LE(kept, c.most);
        EXPECT_LE(EffectPrimitive::LiveBytes(), EffectPrimitive::kMaxLiveBytes);
        bool warned = false;
        // Compares just the beginning of the line, because the message goes on after the colon.
        for (const std::string& line : Warnings())
            warned = warned || line.rfind(c.warning, 0) == 0;
        EXPECT_TRUE(warned);
        // Everything is stopped before the next case, which counts from zero. The checks after it
        // show that stopping gives the counts back, so earlier effects do not use up the bound for
        // later ones.
        host->StopGameRoutines();
        EXPECT_EQ(running(), 0u);
        EXPECT_EQ(EffectPrimitive::LiveCount(), 0u);
    }
}

TEST_F(RoutineTest, AMissingObjectKeepsTheRoutineFromStarting)
{
    Write("scripts/fx.lua", "calls = 0 function fx(id, args, stage) calls = calls + 1 return 0 end");
    Start();
    // The first name is found and the second is not. One missing object is enough to refuse the
    // whole routine, before stage 1 is called.
    EXPECT_FALSE(LuaManager::Instance()->RunRoutine("x", true, Effect("fx", "a,nowhere")));
    // The leading comma makes an empty first name. It counts as an object that is not found, so
    // its warning ends after the word "object".
    EXPECT_FALSE(LuaManager::Instance()->RunRoutine("x", true, Effect("fx", ",a")));
    EXPECT_EQ(CountWarnings("Lua effects: can not find object nowhere"), 1);
    EXPECT_EQ(CountWarnings("Lua effects: can not find object "), 1);
    EXPECT_EQ(Global("calls"), "0");
}

// setSkipStage(id, 1) grants one skip. Both stages scale from 100 to 200 over 10 s, so a skipped
// stage and a running one are easy to tell apart by the scale.
TEST_F(RoutineTest, ASkipEndsTheStageWhileTheCountAllows)
{
    Write("scripts/fx.lua", "stages = '' function fx(id, args, stage) stages = stages .. stage "
                            "  if stage == 1 then setSkipStage(id, 1) end "
                            "  if stage > 0 and stage < 3 then eScale(id, {start = 100, finish = 200, time = 10000}) return stage + 1 end "
                            "  return 0 end");
    Start();
    auto routine = Effect("fx", "c");
    ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, routine));
    // The skip takes the first scale to its finish, uses up the count and calls stage 2 in the
    // same frame. The new scale has not been applied yet, so the node still shows 2.0.
    Frames(1, 0.01, true);
    EXPECT_EQ(Global("stages"), "12");
    EXPECT_FLOAT_EQ(N("c").GetScaleX(), 2.0f) << "skipped to the finish";
    EXPECT_EQ(routine->GetSkipCount(), 0);
    Frames(1, 0.01, true);
    EXPECT_EQ(Global("stages"), "12") << "no skip left";
    // The flag is set again but ignored, so stage 2 just advances by 0.01 s of 10 s: 0.1 of 100
    // percent, a factor of 1.001.
    EXPECT_NEAR(N("c").GetScaleX(), 1.001f, 1e-5);
    LuaManager::Instance()->StopRoutine(routine);
    // Stopping from outside calls stage 0 too, so a script can clean up however its routine ends.
    EXPECT_EQ(Global("stages"), "120");
}

TEST_F(RoutineTest, AStageThatStopsItsOwnRoutineIsSafe)
{
    // After stopAll() the rest of stage 1 still runs, with an id that no longer names a running
    // effect. Its eWait must be refused and its return value must not start stage 2.
    Write("scripts/fx.lua", "function fx(id, args, stage) "
                            "  if stage == 1 then eFade(id, {time = 50}) stopAll() eWait(id, {time = 1}) return 2 end "
                            "  if stage == 2 then stopAll() return 3 end return 0 end");
    Start();
    auto stopper = std::make_unique<luatest::TestCommand>("stopAll", std::vector<int> {});
    stopper->action = [](const LuaCommandCall&) {
        LuaManager::Instance()->StopGameRoutines();
        return 0;
    };
    LuaManager::Instance()->RegisterCommand(std::move(stopper));
    {
        auto routine = Effect("fx", "a");
        // The id is read before the run, since the routine is already over when RunRoutine
        // returns.
        int id = LuaManager::NextEffectId();
        LuaManager::Instance()->RunRoutine("x", true, routine);
        EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(id));
        EXPECT_EQ(CountWarnings("Lua effects: wrong effect id. Effect:eWait"), 1) << "stopped within its stage";
    }
    // The second stage stops it from inside the host's update.
    Write("scripts/fx.lua", "");
    ASSERT_TRUE(Run("function fx(id, args, stage) if stage == 1 then return 2 end "
                    "if stage == 2 then stopAll() return 3 end return 0 end"));
    int id = LuaManager::NextEffectId();
    // No variable of the test holds these two routines, so stopping them from within a stage may
    // drop the last reference while that stage is still on the call stack.
    LuaManager::Instance()->RunRoutine("x", true, Effect("fx", "a"));
    LuaManager::Instance()->RunRoutine("x", true, Effect("fx", "b"));
    // Stage 1 starts no primitives, so the first frame calls stage 2 of a routine, and its
    // stopAll() takes both out of the list that is being stepped.
    Frames(2, 0.1);
    EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(id));
    EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(id + 1));
}

TEST_F(RoutineTest, ARoutinesReportsLeaveTheCallersStackAlone)
{
    // A command called with a text starts a routine that answers a table:
    // the report must not take the caller's text for Lua's message.
    Write("scripts/fx.lua", "function fx(id, args, stage) return {} end");
    Start();
    auto starter = std::make_unique<luatest::TestCommand>("start", std::vector<int> { LuaCommand::kText });
    starter->action = [this](const LuaCommandCall&) {
        // Two different reports are provoked: this run fails at the object lookup, the next one at
        // the table that stage 1 returns.
        LuaManager::Instance()->RunRoutine("x", true, Effect("fx", "a, nowhere"));
        LuaManager::Instance()->RunRoutine("x", true, Effect("fx", "a"));
        return 0;
    };
    LuaManager::Instance()->RegisterCommand(std::move(starter));
    ASSERT_TRUE(Run("start('caller text') after = 1"));
    EXPECT_EQ(CountWarnings("Lua effects: can not find object nowhere"), 1);
    EXPECT_EQ(CountWarnings("Lua effects: effect script function returns wrong (non-numeric) value. fx"), 1);
    EXPECT_EQ(CountWarnings("caller text"), 0);
    // The caller's chunk went on after the command, so neither failure turned into a Lua error.
    EXPECT_EQ(Global("after"), "1");
}

TEST_F(RoutineTest, AWindowPutsItsRoutinesObjectsBackAndTheLevelEndsThoseOnLevelNodes)
{
    Write("scripts/fx.lua", "function fx(id, args, stage) if stage > 0 then "
                            "  eScale(id, {start = 100, finish = 50, time = 100}) eMove(id, {shift_x = 5, time = 100}) "
                            "  eFade(id, {start = 255, finish = 10, time = 100}) eRotate(id, {finish = 33.7, time = 100}) "
                            "  return 1 end return 0 end");
    Start();
    WidgetBaseMap& deco = Window("Deco", 100, 50, { "spark" });
    Node& spark = *deco.nodeMap->GetNode("spark");
    // Set before the routine starts, since this is the state that must come back. Scale,
    // transparency and angle keep their defaults.
    spark.SetPosition(7, 8, 2);
    // 0.8 differs from both ends of the script's scale, so a node left at 0.5 can be told from one
    // that was restored.
    N("a").SetScale(0.8f, 0.8f);

    // Both routines belong to the window, but spark is a node of the window's own map while "a" is
    // found in the level.
    auto own = Effect("fx", "spark", "Deco");
    auto reaching = Effect("fx", "a", "Deco");
    ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, own));
    ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, reaching));
    // The third frame passes the 100 ms, so the finishes are applied: scale 0.5 and x 7 + 5 = 12.
    // Stage 1 returns 1, so the same primitives start again and the routine goes on.
    Frames(3, 0.05);
    EXPECT_FLOAT_EQ(N("a").GetScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(spark.GetPosX(), 12.0f);

    // The level changes: the routine on a level node ends, unrestored; the
    // window's own routine goes on.
    LuaManager::Instance()->StopGameRoutines();
    EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(reaching->GetEffectId()));
    EXPECT_TRUE(LuaManager::Instance()->IsEffectRunning(own->GetEffectId()));
    EXPECT_FLOAT_EQ(N("a").GetScaleX(), 0.5f);
    // With the level's nodes gone, the frames below step just the routine on the window's node.
    map.reset();
    QUItemManager::Instance()->gameMap = nullptr;
    Frames(3, 0.05);

    // Hiding the window puts its node back.
    deco.OnHide();
    EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(own->GetEffectId()));
    // Back to the 7 from before the routine, although the repeated stage has shifted the node by 5
    // more than once.
    EXPECT_FLOAT_EQ(spark.GetPosX(), 7.0f);
    EXPECT_FLOAT_EQ(spark.GetPosY(), 8.0f);
    EXPECT_EQ(spark.GetZ(), 2);
    EXPECT_FLOAT_EQ(spark.GetScaleX(), 1.0f);
    EXPECT_EQ(spark.entity.transparency, 255);
    EXPECT_FLOAT_EQ(spark.GetAngleZ(), 0.0f);
}

TEST_F(RoutineTest, AWindowsRoutineOnALevelNodeEndsCleanlyWhenTheLevelGoes)
{
    // The object attribute gives this primitive a target other than the routine's own spark, and b
    // exists in the level only.
    Write("scripts/fx.lua", "function fx(id, args, stage) if stage > 0 then "
                            "  eMove(id, {object = 'b', shift_x = 5, time = 1000}) return 1 end return 0 end");
    Start();
    Window("Deco", 0, 0, { "spark" });
    auto routine = Effect("fx", "spark", "Deco");
    ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, routine));
    // The routine started with a window node alone, so the mark must be set when a primitive finds
    // its object, not just when the routine starts.
    EXPECT_TRUE(routine->TouchesLevel()) << "its primitive found b in the level";
    Frames(1, 0.1);
    // Being owned by a window does not keep the routine alive here: it touches the level, so it
    // has to end before the map is destroyed.
    LuaManager::Instance()->StopGameRoutines();
    EXPECT_FALSE(LuaManager::Instance()->IsEffectRunning(routine->GetEffectId()));
    map.reset();
    Frames(2, 0.1);
    // Hiding the window after its routine has ended must not try to restore b, which no longer
    // exists.
    windows.front()->OnHide();
}

TEST_F(RoutineTest, AStepThatStopsARoutineEndsThePassAndTheFinishedOnesStopLater)
{
    // "first" ends in the pass; "second" then stops the window's routine,
    // which cuts the pass short.
    Write("scripts/fx.lua", "function first(id, args, stage) if stage == 1 then return 2 end return 0 end "
                            "function second(id, args, stage) if stage == 1 then return 2 end "
                            "  if stage == 2 then stopDeco() return 3 end return 0 end "
                            "function deco(id, args, stage) decoStages = (decoStages or '') .. stage return 1 end");
    Start();
    auto command = std::make_unique<luatest::TestCommand>("stopDeco", std::vector<int> {});
    command->action = [](const LuaCommandCall&) {
        LuaManager::Instance()->StopWidgetRoutines("Deco");
        return 0;
    };
    LuaManager::Instance()->RegisterCommand(std::move(command));
    auto first = Effect("first", "");
    auto second = Effect("second", "");
    auto deco = Effect("deco", "", "Deco");
    // Routines are stepped in the order in which they were started, which this test relies on:
    // second has to come after first and before deco.
    for (auto& routine : { first, second, deco })
        ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, routine));
    LuaManager* host = LuaManager::Instance();

    Frames(1, 0.1);
    EXPECT_FALSE(host->IsEffectRunning(deco->GetEffectId()));
    // The 1 comes from RunRoutine and the 0 from the stop. A step in between would have added
    // another 1.
    EXPECT_EQ(Global("decoStages"), "10") << "started and stopped, never stepped";
    EXPECT_TRUE(host->IsEffectRunning(first->GetEffectId())) << "ended, but its stop waits for a later pass";
    EXPECT_TRUE(host->IsEffectRunning(second->GetEffectId()));
    // The next pass stops first and calls stage 3 of second, which returns 0 and ends that one as
    // well.
    Frames(1, 0.1);
    EXPECT_FALSE(host->IsEffectRunning(first->GetEffectId()));
    EXPECT_FALSE(host->IsEffectRunning(second->GetEffectId()));
}

TEST_F(RoutineTest, WhileTheGameIsHeldOnlyMenuWindowsRoutinesGoOn)
{
    // Counts the stage calls per routine under args.n. Without primitives a stage lasts one frame,
    // so the count rises by one for each frame in which the routine is stepped.
    Write("scripts/fx.lua", "count = {} function fx(id, args, stage) count[args.n] = (count[args.n] or 0) + 1 "
                            "return stage == 0 and 0 or 1 end");
    Start();
    WidgetBaseMap& pause = Window("Pause", 0, 0, {});
    // This flag is what sets the window apart from Deco, whose routine has to wait along with the
    // game's.
    pause.menuFlag = true;
    Window("Deco", 0, 0, {});
    auto game = LuaManager::Instance()->CreateRoutine("fx", "", { { "n", "game" } });
    auto menu = LuaManager::Instance()->CreateRoutine("fx", "", { { "n", "menu" } });
    auto deco = LuaManager::Instance()->CreateRoutine("fx", "", { { "n", "deco" } });
    menu->SetOwnerWindow("Pause");
    deco->SetOwnerWindow("Deco");
    for (auto& routine : { game, menu, deco })
        ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, routine));
    LuaManager::Instance()->Step(0.1, false, true);
    LuaManager::Instance()->Step(0.1, false, true);
    EXPECT_TRUE(Run("summary = count.game .. count.menu .. count.deco"));
    // Each count is 1 from the start. The two held frames add 2 for the menu window alone, which
    // makes 1, 3 and 1; the free frame below adds 1 to each.
    EXPECT_EQ(Global("summary"), "131");
    LuaManager::Instance()->Step(0.1, false, false);
    EXPECT_TRUE(Run("summary = count.game .. count.menu .. count.deco"));
    EXPECT_EQ(Global("summary"), "242");
    // StopGameRoutines leaves routines of windows running when they touch no level node, so the
    // other two need the second call.
    LuaManager::Instance()->StopGameRoutines();
    LuaManager::Instance()->StopAllWidgetRoutines();
}

} // namespace
