#include "platform/particles/ParticleRuntime.h"
#include "tests/platform/particles/EffectText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using particles::EmitterHandle;
using particles::ParticleRuntime;

// 100 particles a second living 500 ms: with 10 ms steps one particle is born
// per step, 5 ms old at the step's end, so exactly 50 are alive at once.
const std::string kSteady = fx::Layer("rate=\"100\" life=\"500\"");

// Runs `steps` updates of 10 ms; answers the last result.
bool Steps(ParticleRuntime& rt, EmitterHandle e, int steps)
{
    bool alive = true;
    for (int i = 0; i < steps; ++i)
        alive = rt.Update(e, 10.0);
    return alive;
}

TEST(ParticleSimulationTest, CountsFollowRateLifeAndDuration)
{
    ParticleRuntime rt(3);
    EmitterHandle e = fx::LoadOne(rt, "duration=\"1000\"", kSteady);
    ASSERT_NE(e, 0) << rt.LastError();
    EXPECT_FALSE(rt.IsLoop(e));
    EXPECT_TRUE(rt.Update(e, 0.0)) << "not started is not finished";

    struct Point {
        int step;
        int count;
        bool alive;
    };
    const Point timeline[] = {
        {10, 10, true}, {50, 50, true}, {100, 50, true}, // emission ends at 1000 ms
        {120, 30, true}, {149, 1, true}, {150, 0, false},
    };
    int done = 0;
    for (const Point& p : timeline) {
        bool alive = Steps(rt, e, p.step - done);
        done = p.step;
        EXPECT_EQ(rt.ParticleCount(e), p.count) << "step " << p.step;
        EXPECT_EQ(alive, p.alive) << "step " << p.step;
    }
    EXPECT_FALSE(rt.Update(e, 10.0));
}

TEST(ParticleSimulationTest, LoopKeepsEmittingUntilSwitchedOff)
{
    ParticleRuntime rt(3);
    EmitterHandle e = fx::LoadOne(rt, "duration=\"200\" loop=\"1\"", kSteady);
    ASSERT_NE(e, 0);
    EXPECT_TRUE(rt.IsLoop(e));
    EXPECT_TRUE(Steps(rt, e, 200));
    EXPECT_EQ(rt.ParticleCount(e), 50);

    // Off at a cycle's start: one more cycle of 200 ms, then the last
    // particles live out their 500 ms.
    rt.SetLoop(e, false);
    EXPECT_FALSE(rt.IsLoop(e));
    EXPECT_TRUE(Steps(rt, e, 20));
    EXPECT_EQ(rt.ParticleCount(e), 50);
    EXPECT_TRUE(Steps(rt, e, 49));
    EXPECT_EQ(rt.ParticleCount(e), 1);
    EXPECT_FALSE(Steps(rt, e, 1));
}

TEST(ParticleSimulationTest, InterruptLetsParticlesFinishAndReleaseResumes)
{
    ParticleRuntime rt(3);
    EmitterHandle e = fx::LoadOne(rt, "duration=\"1000\"", kSteady);
    ASSERT_NE(e, 0);
    Steps(rt, e, 30);
    EXPECT_EQ(rt.ParticleCount(e), 30);

    rt.SetInterrupt(e, true);
    EXPECT_TRUE(rt.IsInterrupted(e));
    EXPECT_TRUE(Steps(rt, e, 20));
    EXPECT_EQ(rt.ParticleCount(e), 30) << "no new particles, none cut short";
    EXPECT_TRUE(Steps(rt, e, 29));
    EXPECT_EQ(rt.ParticleCount(e), 1);
    EXPECT_FALSE(Steps(rt, e, 1)) << "wound down";

    // Released, it goes on from 300 ms: 700 ms more of emission, then 495 ms
    // until the last particle dies (a rewind would emit for 1000 ms).
    rt.SetInterrupt(e, false);
    EXPECT_FALSE(rt.IsInterrupted(e));
    EXPECT_TRUE(Steps(rt, e, 70));
    EXPECT_EQ(rt.ParticleCount(e), 50);
    EXPECT_TRUE(Steps(rt, e, 49));
    EXPECT_FALSE(Steps(rt, e, 1));
}

TEST(ParticleSimulationTest, StopAndRestartClearAndRewind)
{
    ParticleRuntime rt(3);
    EmitterHandle e = fx::LoadOne(rt, "duration=\"1000\"", kSteady);
    ASSERT_NE(e, 0);
    EXPECT_FALSE(Steps(rt, e, 150));

    rt.Stop(e);
    EXPECT_EQ(rt.ParticleCount(e), 0);
    EXPECT_TRUE(Steps(rt, e, 10)) << "a finished effect plays again after a stop";
    EXPECT_EQ(rt.ParticleCount(e), 10);

    rt.SetInterrupt(e, true);
    rt.Restart(e);
    EXPECT_FALSE(rt.IsInterrupted(e));
    EXPECT_EQ(rt.ParticleCount(e), 0);
    EXPECT_TRUE(Steps(rt, e, 100));
    EXPECT_EQ(rt.ParticleCount(e), 50);
    EXPECT_FALSE(Steps(rt, e, 50)) << "a full run again after the restart";
}

TEST(ParticleSimulationTest, InterpolationOffAdvancesInWholeSteps)
{
    // One particle per 20 ms step, flying right at 1000 px/s.
    const std::string layer = fx::Layer("rate=\"50\" life=\"1000\" speed=\"1000\"");
    ParticleRuntime rt(3);
    EmitterHandle e = fx::LoadOne(rt, "duration=\"1000\" interpolation=\"0\" step=\"20\"", layer);
    ASSERT_NE(e, 0);
    EXPECT_FALSE(rt.IsInterpolation(e));
    EXPECT_DOUBLE_EQ(rt.UpdateStep(e), 20.0);

    for (int i = 0; i < 3; ++i)
        rt.Update(e, 5.0);
    EXPECT_EQ(rt.ParticleCount(e), 0) << "15 ms is no whole step";
    rt.Update(e, 5.0);
    ASSERT_EQ(rt.ParticleCount(e), 1);
    float x = fx::CentreOf(fx::Quads(rt, e)[0]).x;
    EXPECT_NEAR(x, 10.0f, 1e-3f) << "born mid-step, 10 ms old";
    rt.Update(e, 5.0);
    EXPECT_NEAR(fx::CentreOf(fx::Quads(rt, e)[0]).x, x, 1e-4f);

    rt.SetInterpolation(e, true);
    EXPECT_TRUE(rt.IsInterpolation(e));
    rt.Update(e, 5.0);
    EXPECT_NEAR(fx::CentreOf(fx::Quads(rt, e)[0]).x, x + 5.0f, 1e-3f);
}

TEST(ParticleSimulationTest, HugeAndInvalidStepsStayBounded)
{
    ParticleRuntime rt(3);
    EmitterHandle e = fx::LoadOne(rt, "duration=\"7\" loop=\"1\"", fx::Layer("rate=\"1000\" life=\"1000\""));
    ASSERT_NE(e, 0);
    EXPECT_TRUE(rt.Update(e, 1e12));
    EXPECT_NEAR(rt.ParticleCount(e), 1000, 1);
    int before = rt.ParticleCount(e);
    for (double bad : {-5.0, 0.0, std::nan(""), -double(INFINITY)})
        rt.Update(e, bad);
    EXPECT_EQ(rt.ParticleCount(e), before);

    // "max" caps a layer; extra births are dropped.
    EmitterHandle capped = fx::LoadOne(rt, "duration=\"1000\"", fx::Layer("rate=\"1000\" life=\"1000\" max=\"25\""));
    ASSERT_NE(capped, 0);
    Steps(rt, capped, 50);
    EXPECT_EQ(rt.ParticleCount(capped), 25);
}

TEST(ParticleSimulationTest, MovingTheEmitterWithAndWithoutItsParticles)
{
    ParticleRuntime rt(3);
    EmitterHandle e = fx::LoadOne(rt, "duration=\"1000\" loop=\"1\"", fx::Layer("rate=\"100\" life=\"1000\""));
    ASSERT_NE(e, 0);
    rt.SetPosition(e, 100, 100);
    Steps(rt, e, 10);
    rt.SetPosition(e, 200, 100); // position mode off (the file's default): the old ones stay
    Steps(rt, e, 10);
    float x = 0, y = 0;
    ASSERT_TRUE(rt.GetPosition(e, x, y));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);

    auto count = [&](float cx, float cy) {
        int n = 0;
        for (const auto& q : fx::Quads(rt, e)) {
            fx::Centre c = fx::CentreOf(q);
            n += std::fabs(c.x - cx) < 1e-3f && std::fabs(c.y - cy) < 1e-3f;
        }
        return n;
    };
    EXPECT_EQ(count(100, 100), 10);
    EXPECT_EQ(count(200, 100), 10);

    rt.SetPositionMode(e, true);
    rt.SetPosition(e, 200, 150);
    EXPECT_EQ(count(100, 150), 10);
    EXPECT_EQ(count(200, 150), 10);

    rt.SetPosition(e, NAN, 0);
    ASSERT_TRUE(rt.GetPosition(e, x, y));
    EXPECT_EQ(y, 150) << "a position that is not a number is ignored";
    EXPECT_FALSE(rt.GetPosition(12345, x, y));
}

TEST(ParticleSimulationTest, TurningTheEmitterWithAndWithoutItsParticles)
{
    // 100 px/s along the emitter's direction; angle 0 is to the right and
    // 90 degrees is down the screen.
    ParticleRuntime rt(3);
    EmitterHandle e = fx::LoadOne(rt, "duration=\"1000\" loop=\"1\"",
                                  fx::Layer("rate=\"100\" life=\"2000\" speed=\"100\""));
    ASSERT_NE(e, 0);
    rt.SetPosition(e, 0, 0);
    Steps(rt, e, 1); // one particle, 5 ms old: (0.5, 0)
    rt.SetDirection(e, 90);
    EXPECT_EQ(rt.GetDirection(e), 90);
    Steps(rt, e, 1); // the first at (1.5, 0); a second at (0, 0.5)
    auto quads = fx::Quads(rt, e);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(fx::CentreOf(quads[0]).x, 1.5f, 1e-4f);
    EXPECT_NEAR(fx::CentreOf(quads[0]).y, 0.0f, 1e-4f);
    EXPECT_NEAR(fx::CentreOf(quads[1]).x, 0.0f, 1e-4f);
    EXPECT_NEAR(fx::CentreOf(quads[1]).y, 0.5f, 1e-4f);

    // With direction mode on, a quarter turn carries the live ones round.
    rt.SetDirectionMode(e, true);
    rt.SetDirection(e, 180);
    quads = fx::Quads(rt, e);
    EXPECT_NEAR(fx::CentreOf(quads[0]).x, 0.0f, 1e-4f);
    EXPECT_NEAR(fx::CentreOf(quads[0]).y, 1.5f, 1e-4f);
    EXPECT_NEAR(fx::CentreOf(quads[1]).x, -0.5f, 1e-4f);
    EXPECT_NEAR(fx::CentreOf(quads[1]).y, 0.0f, 1e-4f);
    Steps(rt, e, 1); // and they keep flying their turned way
    quads = fx::Quads(rt, e);
    EXPECT_NEAR(fx::CentreOf(quads[0]).y, 2.5f, 1e-4f);
    EXPECT_NEAR(fx::CentreOf(quads[1]).x, -1.5f, 1e-4f);
}

TEST(ParticleSimulationTest, SeedsDecideAndDuplicatesRunOnTheirOwn)
{
    const std::string layer =
        fx::Layer("rate=\"200\" life=\"400\" life_var=\"100\" speed=\"80\" speed_var=\"40\" spread=\"360\" "
                  "size_var=\"0.5\" spin=\"90\" spin_var=\"90\" rotation_var=\"180\" gravity_y=\"50\"");
    auto run = [&](uint32_t seed) {
        ParticleRuntime rt(seed);
        EmitterHandle e = fx::LoadOne(rt, "duration=\"1000\" loop=\"1\"", layer);
        Steps(rt, e, 40);
        std::vector<float> out;
        for (const auto& q : fx::Quads(rt, e))
            out.insert(out.end(), q.f, q.f + 16);
        return out;
    };
    EXPECT_EQ(run(11), run(11));
    EXPECT_NE(run(11), run(12));

    ParticleRuntime rt(11);
    EmitterHandle a = fx::LoadOne(rt, "duration=\"1000\" loop=\"1\"", layer);
    Steps(rt, a, 40);
    EmitterHandle b = rt.Duplicate(a);
    ASSERT_NE(b, 0);
    ASSERT_NE(b, a);
    EXPECT_EQ(rt.ParticleCount(b), rt.ParticleCount(a));
    auto qa = fx::Quads(rt, a);
    auto qb = fx::Quads(rt, b);
    ASSERT_EQ(qa.size(), qb.size());
    EXPECT_EQ(std::vector<float>(qa[0].f, qa[0].f + 16), std::vector<float>(qb[0].f, qb[0].f + 16));

    rt.SetPosition(b, 500, 500);
    rt.SetLoop(b, false);
    EXPECT_TRUE(rt.IsLoop(a));
    float x = 0, y = 0;
    rt.GetPosition(a, x, y);
    EXPECT_EQ(x, 0);
    rt.Unload(a);
    EXPECT_FALSE(rt.Exists(a));
    EXPECT_TRUE(rt.Update(b, 10));
    EXPECT_EQ(rt.Duplicate(a), 0);
    EXPECT_FALSE(rt.Update(a, 10));
}

// A keyed stream is the same whatever emitters were made before, and only
// the runtime's seed and the key decide it.
TEST(ParticleSimulationTest, AKeyedStreamDependsOnTheSeedAndTheKeyAlone)
{
    const std::string layer = fx::Layer("rate=\"200\" life=\"400\" life_var=\"100\" speed=\"80\" "
                                        "speed_var=\"40\" spread=\"360\" size_var=\"0.5\"");
    // The runtime's seed, the emitters made (and run) before, the key.
    auto run = [&](uint32_t seed, int before, uint64_t key) {
        ParticleRuntime rt(seed);
        for (int i = 0; i < before; ++i)
            Steps(rt, fx::LoadOne(rt, "duration=\"1000\"", layer), 3);
        EmitterHandle e = fx::LoadOne(rt, "duration=\"1000\" loop=\"1\"", layer);
        rt.SeedEmitter(e, key);
        Steps(rt, e, 20);
        std::vector<float> out;
        for (const auto& q : fx::Quads(rt, e))
            out.insert(out.end(), q.f, q.f + 16);
        return out;
    };
    const std::vector<float> first = run(11, 0, 5);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(11, 3, 5), first);
    EXPECT_NE(run(11, 0, 6), first);
    EXPECT_NE(run(12, 0, 5), first);

    // A copy keyed again runs on its own from where it was copied.
    ParticleRuntime rt(11);
    EmitterHandle a = fx::LoadOne(rt, "duration=\"1000\" loop=\"1\"", layer);
    rt.SeedEmitter(a, 5);
    Steps(rt, a, 10);
    EmitterHandle b = rt.Duplicate(a);
    rt.SeedEmitter(b, 6);
    Steps(rt, a, 10);
    Steps(rt, b, 10);
    EXPECT_EQ(fx::Quads(rt, a).size(), fx::Quads(rt, b).size());
    EXPECT_NE(fx::CentreOf(fx::Quads(rt, a).back()).x, fx::CentreOf(fx::Quads(rt, b).back()).x);
    rt.SeedEmitter(0, 5); // an unknown handle is ignored
}

} // namespace
