/*
 * Checks drawing order, camera mapping, timers and small maths helpers without reading any pixels.
 * Layer tests register objects with the Rendering singleton and draw a layer; each probe appends
 * its name to a shared list, so the list's order is the drawing order. The clock tests replace the
 * tick source with one they advance by hand, which makes elapsed times and frame counts exact.
 */
#include "engine/Camera2d.h"
#include "engine/EngineMath.h"
#include "engine/Rendering.h"
#include "engine/TickTimer.h"
#include "engine/render/Render.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Probe final : ENG_RenderingObject {
    // The log is kept as a plain pointer, so the vector has to outlive the probe.
    Probe(std::string n, int z, std::vector<std::string>* l) : name(std::move(n)), log(l) { zOrder = z; }
    void Render() override { log->push_back(name); }
    std::string name;
    std::vector<std::string>* log;
};

struct RenderingTest : ::testing::Test {
    test::RenderLayers layers;
    std::vector<std::string> Draw(int layer)
    {
        // Probes append to this same vector, so without clearing it a second draw would return the
        // names of the first one too.
        drawn.clear();
        Rendering::Instance()->RenderLayer(layer);
        return drawn;
    }
    std::vector<std::string> drawn;
};

using Names = std::vector<std::string>;

TEST_F(RenderingTest, EqualZDrawsTheLaterAddedObjectUnderneath)
{
    Probe first("5 first", 5, &drawn), low("3", 3, &drawn), third("5 third", 5, &drawn);
    Rendering* r = Rendering::Instance();
    r->Add(&first, 0);
    r->Add(&low, 0);
    r->Add(&third, 0);
    // The lowest z comes first. Of the two objects at 5, the one added later is drawn earlier and
    // so ends up underneath.
    EXPECT_EQ(Draw(0), (Names { "3", "5 third", "5 first" }));
    // A hit test walks the drawing order backwards: the object on top first.
    auto list = r->DrawingOrder(0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back(), &first);
}

TEST_F(RenderingTest, ChangedZIsSortedAtTheNextDrawKeepingEqualZOrder)
{
    Probe a("a", 1, &drawn), b("b", 4, &drawn), c("c", 7, &drawn), d("d", 7, &drawn);
    Rendering* r = Rendering::Instance();
    for (Probe* p : { &a, &b, &c, &d })
        r->Add(p, 2);
    a.zOrder = 10;
    // The drawing order is known before the draw re-sorts the list.
    auto names = [](const std::vector<ENG_RenderingObject*>& list) {
        Names out;
        for (ENG_RenderingObject* o : list)
            out.push_back(static_cast<Probe*>(o)->name);
        return out;
    };
    EXPECT_EQ(names(r->DrawingOrder(2)), (Names { "b", "d", "c", "a" }));
    EXPECT_EQ(Draw(2), (Names { "b", "d", "c", "a" }));
    b.zOrder = 7; // equal to c and d, but listed before them
    // Adding and re-sorting treat equal z differently: a new object goes below its equals, but a
    // changed one keeps its place in the list. b stood before d and c, so it stays there.
    EXPECT_EQ(Draw(2), (Names { "b", "d", "c", "a" }));
}

TEST_F(RenderingTest, HiddenObjectsKeepTheirPlaceAndUnknownLayersDrawNothing)
{
    Probe a("a", 1, &drawn), b("b", 2, &drawn);
    Rendering* r = Rendering::Instance();
    r->Add(&a, 5);
    r->Add(&b, 5);
    a.show = 0;
    EXPECT_EQ(Draw(5), (Names { "b" }));
    a.show = 1;
    EXPECT_EQ(Draw(5), (Names { "a", "b" }));
    EXPECT_FALSE(r->HasLayer(-7));
    // Drawing an unknown layer also creates it, so the HasLayer check that expects false has to
    // come before this call.
    EXPECT_TRUE(Draw(-7).empty());
    EXPECT_TRUE(r->HasLayer(-7));
    r->Remove(&a, 5);
    r->Remove(&a, 5); // not there any more: nothing
    EXPECT_EQ(Draw(5), (Names { "b" }));
}

TEST_F(RenderingTest, AddingFromAnotherThreadWhileDrawing)
{
    std::vector<std::string> sink;
    struct Counter : ENG_RenderingObject {
        void Render() override { ++count; }
        std::atomic<int> count { 0 };
    } drawnOnce;
    Rendering* r = Rendering::Instance();
    r->Add(&drawnOnce, 1);
    std::vector<std::unique_ptr<Probe>> probes;
    // The z values repeat from 0 to 49, so objects are inserted all over the list while it is
    // being drawn, not just at its end.
    for (int i = 0; i < 2000; ++i)
        probes.push_back(std::make_unique<Probe>("p", i % 50, &sink));
    // The loader only adds and removes; the probes stay owned by the vector until after the join,
    // so one removed in the middle of a draw still exists. Rendering, and with it writing to sink,
    // happens on the main thread alone.
    std::thread loader([&] {
        for (auto& p : probes)
            r->Add(p.get(), 1);
        for (auto& p : probes)
            r->Remove(p.get(), 1);
    });
    for (int i = 0; i < 200; ++i)
        r->RenderLayer(1);
    loader.join();
    EXPECT_EQ(r->Snapshot(1).size(), 1u);
    // One call for each of the 200 draws: changes made meanwhile neither hid the object nor drew
    // it twice.
    EXPECT_EQ(drawnOnce.count.load(), 200);
}

TEST(CameraTest, LogicalPointsInTheViewport)
{
    struct Case {
        ENG_Camera2d camera;
        float lx, ly;
        int w, h;
        float px, py;
    } cases[] = {
        { ENG_Camera2d(160, 120), 0, 0, 320, 240, 0, 0 },
        { ENG_Camera2d(160, 120), 320, 240, 320, 240, 320, 240 },
        { ENG_Camera2d(110, 140), 50, 0, 320, 240, 0, 20 },
        { [] { ENG_Camera2d c(512, 384); c.zoomX = c.zoomY = 0.5f; return c; }(), 0, 0, 512, 384, 0, 0 },
        { [] { ENG_Camera2d c(512, 384); c.zoomX = c.zoomY = 0.5f; return c; }(), 1024, 768, 512, 384, 512, 384 },
        { [] { ENG_Camera2d c(512, 384); c.zoomX = 2; c.zoomY = 1; return c; }(), 100, 100, 2048, 768, 200, 100 },
    };
    for (const Case& c : cases) {
        float px, py;
        // The camera's position is added, not subtracted: with camera (110, 140) in a 320x240
        // viewport, logical (50, 0) gives 50 + 110 - 160 = 0 and 0 + 140 - 120 = 20.
        c.camera.LogicalToViewport(c.lx, c.ly, c.w, c.h, px, py);
        EXPECT_NEAR(px, c.px, 1e-3) << c.lx << "," << c.ly;
        EXPECT_NEAR(py, c.py, 1e-3) << c.lx << "," << c.ly;
    }
}

TEST(CameraTest, ApproachValueStepsAndStopsOnTheTarget)
{
    ApproachValue up { 0.0f, 0.5f, 10.0f };
    // 30 * 0.5 = 15 would overshoot, so the value stops at 10. Step returns true for the move that
    // reaches the target and false once there is nothing left to move.
    EXPECT_TRUE(up.Step(30));
    EXPECT_FLOAT_EQ(up.current, 10.0f);
    EXPECT_FALSE(up.Step(30));
    // The speed is positive in both directions; the target decides the sign: 10 - 2 * 1 = 8.
    ApproachValue down { 10.0f, 1.0f, 4.0f };
    EXPECT_TRUE(down.Step(2));
    EXPECT_FLOAT_EQ(down.current, 8.0f);
    EXPECT_TRUE(down.Step(100));
    EXPECT_FLOAT_EQ(down.current, 4.0f);
}

TEST(EngineMathTest, PowersOfTwo)
{
    struct Case {
        int n;
        bool expected;
    } cases[] = { { 1, true }, { 2, true }, { 1024, true }, { 96, false }, { 0, false }, { -4, false }, { 3, false } };
    // 0 is the row to watch: the usual n & (n - 1) test alone would accept it.
    for (const Case& c : cases)
        EXPECT_EQ(ENG_Math::IsPowerOfTwo(c.n), c.expected) << c.n;
}

TEST(TickTimerTest, ElapsedAcrossTheTickWrapAndWhilePaused)
{
    test::ScopedClock time;
    TickTimer timer;
    EXPECT_EQ(timer.Elapsed(), 0u);
    // Starts 16 ticks before the 32-bit counter wraps. After 0x20 more it reads 0x10, and the
    // unsigned difference is still 0x20.
    time.clock.ticks = 0xFFFFFFF0u;
    timer.Start();
    time.clock.Advance(0x20);
    EXPECT_EQ(timer.Elapsed(), 0x20u);
    timer.Pause();
    time.clock.Advance(500);
    EXPECT_EQ(timer.Elapsed(), 0x20u);
    timer.Resume();
    time.clock.Advance(10);
    // The 500 ticks spent paused are left out: 0x20 + 10 = 0x2A.
    EXPECT_EQ(timer.Elapsed(), 0x2Au);
}

TEST(FrameClockTest, DeltaAndFramesPerSecondSamples)
{
    test::ScopedClock time;
    ENG_Render render;
    render.ResetFrameTimer();
    render.BeginFrame();
    EXPECT_FLOAT_EQ(render.frameDelta, 0.0f);
    EXPECT_EQ(render.framesPerSecond, 0);
    for (int i = 0; i < 9; ++i) {
        time.clock.Advance(100);
        render.BeginFrame();
    }
    time.clock.Advance(100); // exactly 1000 ms: no sample yet
    render.BeginFrame();
    EXPECT_FLOAT_EQ(render.frameDelta, 100.0f);
    EXPECT_EQ(render.framesPerSecond, 0);
    time.clock.Advance(1);
    render.BeginFrame();
    // A sample needs more than 1000 ms. By 1001 ms BeginFrame has run 12 times, counting the first
    // at time 0: 1 + 9 + 1 + 1. The value is that plain count, not scaled to a second.
    EXPECT_EQ(render.framesPerSecond, 12);
    EXPECT_FLOAT_EQ(render.GetCurrentTime(), 1001.0f);
}

} // namespace
