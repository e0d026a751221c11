#include "engine/Surface.h"
#include "engine/render/Textures.h"
#include "tests/engine/ParticleTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

using ptest::ParticleCount;
using ptest::Emitter;

// Particles that stay where they are born and live long.
std::string Steady(const std::string& attrs = "duration=\"1000\" loop=\"1\"", int rate = 100, int life = 100000)
{
    return fx::File(fx::Emitter("steady", attrs,
        fx::Layer("rate=\"" + std::to_string(rate) + "\" life=\"" + std::to_string(life) + "\" size=\"8\"")));
}

class ParticleManagerTest : public ptest::ParticleTest {
protected:
    bool Load(ENG_Particle& system, const std::string& path) { return ptest::Load(system, path); }

    size_t RecordsOf(const std::string& path) const
    {
        size_t n = 0;
        for (const ParticleFileRecord& record : manager.GetFileCache())
            n += record.fileName == path ? 1 : 0;
        return n;
    }
};

TEST_F(ParticleManagerTest, LoadsTheEmittersOfEveryFolderAndSkipsBrokenOnes)
{
    std::string layer = fx::Layer("rate=\"10\" life=\"100\"");
    std::string path = WriteEffect("folders.xml",
        fx::File(fx::Emitter("a", "duration=\"100\"", layer) + "<folder name=\"f\">"
            + fx::Emitter("b", "duration=\"100\"", layer) + fx::Emitter("broken", "duration=\"100\"", fx::Layer("rate=\"10\""))
            + "<folder name=\"g\">" + fx::Emitter("c", "duration=\"100\"", layer) + "</folder></folder>"
            + fx::Emitter("d", "duration=\"100\"", layer)));
    ENG_Particle system;
    ASSERT_TRUE(Load(system, path));
    ASSERT_EQ(system.EmitterCount(), 4u);
    EXPECT_EQ(manager.EmitterCount(), 4u);
    ASSERT_EQ(RecordsOf(path), 1u);
    const ParticleFileRecord& record = manager.GetFileCache().back();
    EXPECT_GE(record.fileId, 1);
    EXPECT_EQ(std::vector<particles::EmitterHandle>(record.emitters.begin(), record.emitters.end()),
        system.GetEmitters());
    // Emitters start running, restart pending; the load planned their atlas.
    for (particles::EmitterHandle handle : system.GetEmitters()) {
        EXPECT_EQ(Emitter(handle)->state, MP_RUNNING);
        EXPECT_TRUE(Emitter(handle)->restartPending);
        EXPECT_TRUE(Emitter(handle)->atlasPlaced);
    }
    EXPECT_EQ(atlases.size(), 1u);
    EXPECT_FALSE(manager.NeedsAtlases());
}

// A second load of a path duplicates the emitters of the first without
// reading the file; the copies have their own run state and both draw.
TEST_F(ParticleManagerTest, SecondLoadOfAPathDuplicatesTheFirst)
{
    std::string path = WriteEffect("steady.xml", Steady());
    ENG_Particle first, second;
    ASSERT_TRUE(Load(first, path));
    std::filesystem::remove(path);
    ASSERT_TRUE(Load(second, path));
    ASSERT_EQ(second.EmitterCount(), 1u);
    EXPECT_NE(second.GetEmitters()[0], first.GetEmitters()[0]);
    EXPECT_EQ(RecordsOf(path), 2u);
    EXPECT_EQ(manager.GetFileCache().front().fileId, manager.GetFileCache().back().fileId);
    EXPECT_EQ(atlases.size(), 1u) << "the copies use the atlas of the first load";

    first.Stop();
    Step(100);
    EXPECT_EQ(Emitter(first.GetEmitters()[0])->state, MP_STOPPED);
    EXPECT_EQ(ParticleCount(first), 0);
    EXPECT_EQ(ParticleCount(second), 10);

    first.Start();
    Step(100);
    first.Render();
    second.Render();
    EXPECT_EQ(atlases[0]->flushedQuads, ParticleCount(first) + ParticleCount(second));
    EXPECT_GT(ParticleCount(first), 0);
}

TEST_F(ParticleManagerTest, DeletingASystemDropsItsRecordAndLaterLoadsCopyTheRest)
{
    std::string path = WriteEffect("steady.xml", Steady());
    ENG_Particle first, second, third;
    ASSERT_TRUE(Load(first, path));
    ASSERT_TRUE(Load(second, path));
    second.SetPosition(50, 60);
    first.Clear();
    EXPECT_EQ(first.EmitterCount(), 0u);
    EXPECT_EQ(RecordsOf(path), 1u);
    EXPECT_EQ(manager.EmitterCount(), 1u);

    std::filesystem::remove(path);
    ASSERT_TRUE(Load(third, path));
    float x = 0, y = 0;
    third.GetPosition(x, y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(manager.DeleteEmitter(third.GetEmitters()[0]), -1);
    EXPECT_EQ(manager.DeleteEmitter(third.GetEmitters()[0]), -2);
}

// A file that does not load leaves nothing behind: loading the path again
// fails again, and once a good file is there it loads.
TEST_F(ParticleManagerTest, FailedLoadLeavesNoCacheRecord)
{
    struct Case {
        const char* name;
        std::optional<std::string> content;
    };
    for (const Case& c : { Case { "missing.xml", std::nullopt }, Case { "empty.xml", "" },
             Case { "text.xml", "not a particle file" }, Case { "root.xml", "<effects/>" },
             Case { "version.xml", "<particles version=\"2\"/>" } }) {
        SCOPED_TRACE(c.name);
        std::string path = dir.str() + "/" + c.name;
        if (c.content)
            WriteEffect(c.name, *c.content);
        ENG_Particle system;
        EXPECT_FALSE(Load(system, path));
        EXPECT_FALSE(Load(system, path));
        EXPECT_EQ(system.EmitterCount(), 0u);
        EXPECT_EQ(RecordsOf(path), 0u);
        float x = 7, y = 8;
        system.GetPosition(x, y);
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);

        WriteEffect(c.name, Steady());
        EXPECT_TRUE(Load(system, path));
        EXPECT_EQ(system.EmitterCount(), 1u);
    }
}

// The game's settings (loop 0, interpolation on, position modes off) and
// the loop flag of this layer.
TEST_F(ParticleManagerTest, LoadSettingsAndLoopFlag)
{
    std::string looping = WriteEffect("looping.xml", Steady("duration=\"1000\" loop=\"1\" interpolation=\"0\""));
    std::string once = WriteEffect("once.xml", Steady("duration=\"1000\" position_mode=\"1\""));
    ENG_Particle system;
    ASSERT_TRUE(Load(system, looping));
    ASSERT_TRUE(Load(system, once));
    ASSERT_EQ(system.EmitterCount(), 2u);
    particles::EmitterHandle a = system.GetEmitters()[0], b = system.GetEmitters()[1];
    particles::ParticleRuntime& runtime = manager.Runtime();
    EXPECT_TRUE(runtime.IsInterpolation(a));
    EXPECT_TRUE(runtime.IsLoop(a)) << "the file's loop mode stays";
    EXPECT_FALSE(runtime.IsLoop(b));

    system.SetLoop(true);
    EXPECT_TRUE(runtime.IsLoop(a));
    EXPECT_TRUE(runtime.IsLoop(b));
    system.SetLoop(false);
    EXPECT_FALSE(runtime.IsLoop(a));
    EXPECT_FALSE(runtime.IsLoop(b));

    // Position mode off: live particles stay where they were born.
    Step(100);
    system.SetPosition(500, 500);
    particles::ParticleList list;
    particles::ParticleQuad quad;
    ASSERT_TRUE(runtime.FirstList(b, list));
    ASSERT_TRUE(runtime.NextQuad(list, quad));
    EXPECT_NEAR(fx::CentreOf(quad).x, 0, 1);

    // Loop setting 1 turns looping on at load.
    manager.SetLoopSetting(1);
    std::string once2 = WriteEffect("once2.xml", Steady("duration=\"1000\""));
    ENG_Particle other;
    ASSERT_TRUE(Load(other, once2));
    EXPECT_TRUE(runtime.IsLoop(other.GetEmitters()[0]));
    EXPECT_TRUE(Emitter(other.GetEmitters()[0])->loop);
}

TEST_F(ParticleManagerTest, RunStates)
{
    std::string path = WriteEffect("short.xml", Steady("duration=\"1000\"", 100, 300));
    ENG_Particle system;
    ASSERT_TRUE(Load(system, path));
    particles::EmitterHandle handle = system.GetEmitters()[0];
    MP_Emitter* emitter = Emitter(handle);

    // Smooth stop: no more births, the last particles finish, then stopped.
    Step(300);
    Step(300);
    int alive = ParticleCount(system);
    EXPECT_GT(alive, 0);
    system.StopSmoothly();
    EXPECT_EQ(emitter->state, MP_DYING);
    Step(100);
    EXPECT_GT(ParticleCount(system), 0);
    EXPECT_LT(ParticleCount(system), alive);
    Step(400);
    EXPECT_EQ(emitter->state, MP_STOPPED);
    EXPECT_EQ(ParticleCount(system), 0);

    // Start releases it where it was (600 ms into its 1000): 400 ms more of
    // emission, then the last particles die and it stops by itself.
    system.Start();
    EXPECT_EQ(emitter->state, MP_RUNNING);
    EXPECT_FALSE(manager.Runtime().IsInterrupted(handle));
    Step(400);
    EXPECT_EQ(emitter->state, MP_RUNNING);
    EXPECT_GT(ParticleCount(system), 0);
    Step(400);
    EXPECT_EQ(emitter->state, MP_STOPPED);

    // Stop on a dying emitter keeps its particles: it is only no longer
    // updated or drawn.
    system.Restart();
    system.Start();
    Step(200);
    system.StopSmoothly();
    Step(50);
    int dying = ParticleCount(system);
    ASSERT_GT(dying, 0);
    system.Stop();
    EXPECT_EQ(emitter->state, MP_STOPPED);
    EXPECT_EQ(ParticleCount(system), dying);
    atlasCalls.clear();
    Step(50);
    system.Render();
    EXPECT_EQ(ParticleCount(system), dying);
    EXPECT_TRUE(atlasCalls.empty());

    // Stop on a running emitter clears it.
    system.Start();
    Step(50);
    system.Stop();
    EXPECT_EQ(ParticleCount(system), 0);
}

// The frame step: the clock's difference, 0.01 ms after a stall, nothing
// while the global pause flag is set (and no time piles up meanwhile).
TEST_F(ParticleManagerTest, UpdateStepAndPause)
{
    std::string path = WriteEffect("steady.xml", Steady("duration=\"1000\" loop=\"1\"", 1000));
    ENG_Particle system;
    ASSERT_TRUE(Load(system, path));
    Step(100);
    EXPECT_EQ(ParticleCount(system), 100);
    Step(10000);
    EXPECT_EQ(ParticleCount(system), 100) << "a stall counts as 0.01 ms";
    Step(0);
    EXPECT_EQ(ParticleCount(system), 100);
    Step(500);
    EXPECT_EQ(ParticleCount(system), 600);

    SetGlobalPauseFlag(true);
    EXPECT_TRUE(GetGlobalPauseFlag());
    Step(100);
    Step(100);
    EXPECT_EQ(ParticleCount(system), 600);
    SetGlobalPauseFlag(false);
    Step(50);
    EXPECT_EQ(ParticleCount(system), 650);
}

TEST_F(ParticleManagerTest, RandomPlacementPicksOnlyWhenItMoves)
{
    std::string path = WriteEffect("steady.xml", Steady());
    ENG_Particle system;
    ASSERT_TRUE(Load(system, path));
    ENG_Surface mask;
    mask.blocks.imageWidth = 8;
    mask.blocks.imageHeight = 4;
    mask.ClearHitMask();
    mask.SetHitAt(3, 2); // the only opaque pixel

    auto position = [&] {
        float x = -1, y = -1;
        system.GetPosition(x, y);
        return std::pair<float, float>(x, y);
    };
    // The first draw places the system, even in the millisecond the
    // placement was set (the board's draw moves a system to its node's
    // place first), so the next update starts the particles there, not at
    // the system's old place.
    system.SetPosition(900, 700);
    system.Start();
    system.SetRandomPlacement(&mask, 100, 200, 108, 204, 100);
    system.Render();
    EXPECT_EQ(position(), std::make_pair(103.0f, 202.0f));
    Step(20);
    ASSERT_GT(ParticleCount(system), 0);
    particles::ParticleList list;
    particles::ParticleQuad quad;
    ASSERT_TRUE(manager.Runtime().FirstList(system.GetEmitters()[0], list));
    ASSERT_TRUE(manager.Runtime().NextQuad(list, quad));
    EXPECT_NEAR(fx::CentreOf(quad).x, 103.0f, 1.0f);
    system.SetRandomPlacement(&mask, 100, 200, 108, 204, 100);
    clock.clock.Advance(1);
    system.Render();
    EXPECT_EQ(position(), std::make_pair(103.0f, 202.0f));

    // Before the interval has passed no point is drawn at all.
    Random twin = random;
    clock.clock.Advance(100);
    system.Render();
    EXPECT_EQ(random.Next(), twin.Next());
    twin = random;

    // A mask without an opaque pixel: the 10 002nd point is used.
    mask.ClearHitMask();
    clock.clock.Advance(1);
    system.Render();
    float r = 0, r2 = 0;
    for (int i = 0; i < ENG_Particle::kPlacementTries; ++i) {
        r = float(twin.Below(32768)) / 32767.0f;
        r2 = float(twin.Below(32768)) / 32767.0f;
    }
    EXPECT_EQ(position(), std::make_pair(float(100 + int(r * 8)), float(200 + int(r2 * 4))));
    EXPECT_EQ(random.Next(), twin.Next());

    // A mask without a hit grid takes the first point; a null mask stops it.
    ENG_Surface plain;
    plain.blocks.imageWidth = 8;
    plain.blocks.imageHeight = 4;
    system.SetRandomPlacement(&plain, 0, 0, 8, 4, 0);
    twin = random;
    clock.clock.Advance(1);
    system.Render();
    r = float(twin.Below(32768)) / 32767.0f;
    r2 = float(twin.Below(32768)) / 32767.0f;
    EXPECT_EQ(position(), std::make_pair(float(int(r * 8)), float(int(r2 * 4))));
    system.SetRandomPlacement(nullptr, 0, 0, 0, 0, 0);
    system.SetPosition(1, 2);
    clock.clock.Advance(10);
    system.Render();
    EXPECT_EQ(position(), std::make_pair(1.0f, 2.0f));
}

TEST_F(ParticleManagerTest, CopyToDuplicatesIntoANewRecord)
{
    std::string path = WriteEffect("steady.xml", Steady());
    ENG_Particle source, copy, later;
    ASSERT_TRUE(Load(source, path));
    source.SetPosition(5, 6);
    source.Stop();
    source.CopyTo(copy);
    ASSERT_EQ(copy.EmitterCount(), 1u);
    EXPECT_NE(copy.GetEmitters()[0], source.GetEmitters()[0]);
    EXPECT_EQ(Emitter(copy.GetEmitters()[0])->state, MP_STOPPED);
    EXPECT_EQ(RecordsOf(path), 2u);

    // The copy's record serves later loads once the source is gone.
    source.Clear();
    std::filesystem::remove(path);
    ASSERT_TRUE(Load(later, path));
    float x = 0, y = 0;
    later.GetPosition(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);

    // Copying a system into itself doubles it.
    later.CopyTo(later);
    EXPECT_EQ(later.EmitterCount(), 2u);
}

// A named system's particles depend on its name, not on the systems loaded
// before it, whether its emitters were read or copied from an earlier load,
// or an update that ran them before the owner stopped and named them (a
// load on another thread runs alongside the frames).
TEST_F(ParticleManagerTest, ANamedSystemShowsTheSameParticlesWhateverCameBefore)
{
    const std::string path = WriteEffect("sparks.xml",
        fx::File(fx::Emitter("sparks", "duration=\"1000\" loop=\"1\"",
            fx::Layer("rate=\"100\" life=\"2000\" speed=\"50\" speed_var=\"40\" spread=\"360\""))));
    const std::string other = WriteEffect("other.xml", Steady());
    struct Order {
        const char* what;
        bool otherFirst;  // another file's system is loaded before
        bool copyOfEarlier; // an earlier load of the path is still there
        bool runBeforeNaming;
    };
    const Order orders[] = {
        { "alone", false, false, false },
        { "after another system", true, false, false },
        { "copied from an earlier load", false, true, false },
        { "run before it was named", true, true, true },
    };
    std::optional<std::vector<float>> first;
    for (const Order& order : orders) {
        ENG_Particle before, earlier, system;
        if (order.otherFirst)
            ASSERT_TRUE(Load(before, other));
        if (order.copyOfEarlier) {
            ASSERT_TRUE(Load(earlier, path));
            earlier.SetStreamName("earlier");
            earlier.Start();
            Step(50);
        }
        ASSERT_TRUE(Load(system, path));
        if (order.runBeforeNaming)
            Step(30);
        system.Stop();
        system.SetStreamName("sparks|node");
        system.Start();
        for (int i = 0; i < 10; ++i)
            Step(20);
        std::vector<float> centres;
        particles::ParticleList list;
        particles::ParticleQuad quad;
        ASSERT_TRUE(manager.Runtime().FirstList(system.GetEmitters()[0], list)) << order.what;
        while (manager.Runtime().NextQuad(list, quad)) {
            centres.push_back(fx::CentreOf(quad).x);
            centres.push_back(fx::CentreOf(quad).y);
        }
        ASSERT_EQ(centres.size(), 40u) << order.what;
        if (!first)
            first = centres;
        else
            EXPECT_EQ(centres, *first) << order.what;
        // A copy draws a stream of its own.
        ENG_Particle copy;
        system.CopyTo(copy);
        EXPECT_EQ(copy.StreamName(), "sparks|node/copy 0");
    }
}

// A copy keeps the loop mode set through the system it copies, so that
// switching it off later takes effect: a second load of a path that another
// node set looping behaves like a first load of it.
TEST_F(ParticleManagerTest, ACopyOfALoopingSystemStopsLoopingWhenToldTo)
{
    const std::string path = WriteEffect("once.xml", Steady("duration=\"100\""));
    ENG_Particle looping, once;
    ASSERT_TRUE(Load(looping, path));
    looping.SetLoop(true);
    ASSERT_TRUE(Load(once, path));
    once.SetLoop(false);
    EXPECT_TRUE(manager.Runtime().IsLoop(looping.GetEmitters()[0]));
    EXPECT_FALSE(manager.Runtime().IsLoop(once.GetEmitters()[0]));
}

// After the board's shutdown the systems that still exist find no emitters,
// and a later load reads the file again.
TEST_F(ParticleManagerTest, DestroyLeavesNoStaleEmitters)
{
    std::string path = WriteEffect("steady.xml", Steady());
    ENG_Particle system;
    ASSERT_TRUE(Load(system, path));
    Step(100);
    manager.Destroy();
    EXPECT_EQ(manager.EmitterCount(), 0u);
    EXPECT_EQ(manager.AtlasCount(), 0u);
    EXPECT_EQ(RecordsOf(path), 0u);
    ASSERT_FALSE(atlasCalls.empty());
    EXPECT_EQ(atlasCalls.back().what, "delete");

    atlasCalls.clear();
    system.SetPosition(1, 1);
    system.Start();
    Step(100);
    system.Render();
    EXPECT_TRUE(atlasCalls.empty());
    system.Clear();

    std::filesystem::remove(path);
    ENG_Particle again;
    EXPECT_FALSE(Load(again, path));
}

// One atlas per emitter; each list binds it, sets its blending, draws its
// quads with one flush.
TEST_F(ParticleManagerTest, RenderDrawsEachListWithItsBlending)
{
    std::string path = WriteEffect("two.xml",
        fx::File(fx::Emitter("two", "duration=\"1000\" loop=\"1\"",
            fx::Layer("rate=\"100\" life=\"5000\"") + fx::Layer("rate=\"50\" life=\"5000\" additive=\"1\""))));
    ENG_Particle system;
    ASSERT_TRUE(Load(system, path));
    Step(200);
    atlasCalls.clear();
    system.Render();
    std::vector<std::string> calls;
    for (const ptest::AtlasCall& call : atlasCalls) {
        EXPECT_EQ(call.atlas, 0);
        calls.push_back(call.what);
    }
    EXPECT_EQ(calls,
        (std::vector<std::string> { "begin", "bind", "normal", "flush", "bind", "additive", "flush", "end" }));
    EXPECT_EQ(atlases[0]->flushedQuads, 30);
    EXPECT_EQ(OpenGLBuffer::Global().Count(), 0);
}

// Small atlases, one per effect: deleting the first effect's last emitter
// deletes its atlas, and the others move down one index and still draw.
TEST_F(ParticleManagerTest, AtlasIndicesFollowADelete)
{
    manager.SetAtlasSize(64, 64);
    auto effect = [](const char* name) {
        return fx::File(fx::Emitter(name, "duration=\"1000\" loop=\"1\"", fx::Layer("rate=\"100\" life=\"5000\"", fx::Frame(40, 40))));
    };
    ENG_Particle a, b, c;
    ASSERT_TRUE(Load(a, WriteEffect("a.xml", effect("a"))));
    ASSERT_TRUE(Load(b, WriteEffect("b.xml", effect("b"))));
    ASSERT_EQ(atlases.size(), 2u);
    a.Clear();
    manager.RefreshAtlases();
    ASSERT_EQ(manager.AtlasCount(), 1u);
    EXPECT_EQ(manager.GetAtlas(0), atlases[1]);
    ASSERT_TRUE(Load(c, WriteEffect("c.xml", effect("c"))));
    ASSERT_EQ(manager.AtlasCount(), 2u);

    Step(100);
    for (auto [system, serial] : { std::pair { &b, 1 }, std::pair { &c, 2 } }) {
        atlasCalls.clear();
        system->Render();
        ASSERT_FALSE(atlasCalls.empty());
        for (const ptest::AtlasCall& call : atlasCalls)
            EXPECT_EQ(call.atlas, serial);
    }
    EXPECT_EQ(atlases[1]->flushedQuads, 10);
    EXPECT_EQ(atlases[2]->flushedQuads, 10);
}

// Files loaded on another thread: the emitters reach that thread's listener
// only, and their atlases are made when the main thread's frame runs.
TEST_F(ParticleManagerTest, LoadsOnOtherThreads)
{
    std::string one = WriteEffect("one.xml", Steady());
    std::string three = WriteEffect("three.xml",
        fx::File(fx::Emitter("x", "duration=\"100\"", fx::Layer("rate=\"10\" life=\"100\""))
            + fx::Emitter("y", "duration=\"100\"", fx::Layer("rate=\"10\" life=\"100\""))
            + fx::Emitter("z", "duration=\"100\"", fx::Layer("rate=\"10\" life=\"100\""))));
    ENG_Particle worker;
    std::thread([&] { EXPECT_TRUE(ptest::Load(worker, one)); }).join();
    ASSERT_EQ(worker.EmitterCount(), 1u);
    EXPECT_TRUE(atlases.empty()) << "no atlas work off the main thread";
    Step(100);
    atlasCalls.clear();
    worker.Render();
    EXPECT_TRUE(atlasCalls.empty());
    ENG_Textures::RunPosted();
    ASSERT_EQ(atlases.size(), 1u);
    worker.Render();
    EXPECT_EQ(atlases[0]->flushedQuads, 10);

    std::vector<std::unique_ptr<ENG_Particle>> systems;
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!go) {
            }
            for (int i = 0; i < 10; ++i) {
                auto system = std::make_unique<ENG_Particle>();
                size_t expected = t % 2 ? 3 : 1;
                EXPECT_TRUE(ptest::Load(*system, t % 2 ? three : one));
                EXPECT_EQ(system->EmitterCount(), expected);
                system->Clear();
            }
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    ENG_Textures::RunPosted();
}

// A load on another thread leaves its atlas work to jobs the main thread's
// frames run: each job takes its share of time (a particle picture is
// decoded per frame put in) and leaves the rest to a job of the next frame,
// so that the work spreads over frames and is all done.
TEST_F(ParticleManagerTest, AtlasWorkOfALoadElsewhereSpreadsOverFrames)
{
    struct SlowAtlas : ptest::RecordingAtlas {
        using RecordingAtlas::RecordingAtlas;
        void LoadFrame(const particles::AtlasChange& change) override
        {
            RecordingAtlas::LoadFrame(change);
            clock->Advance(15);
        }
        ManualClock* clock = nullptr;
    };
    manager.SetAtlasFactory([this](int width, int height) -> std::unique_ptr<MP_Atlas> {
        auto atlas = std::make_unique<SlowAtlas>(int(atlases.size()), width, height, &atlasCalls);
        atlas->clock = &clock.clock;
        atlases.push_back(atlas.get());
        return atlas;
    });
    std::string emitters;
    for (char name : std::string("abcdef"))
        emitters += fx::Emitter(std::string(1, name), "duration=\"100\"", fx::Layer("rate=\"10\" life=\"100\""));
    const std::string here = WriteEffect("here.xml", fx::File(emitters));
    const std::string there = WriteEffect("there.xml", fx::File(emitters));
    auto framesPut = [this] {
        return std::count_if(atlasCalls.begin(), atlasCalls.end(),
            [](const ptest::AtlasCall& call) { return call.what == "frame"; });
    };

    // Loaded on the main thread, the atlas work is done at once.
    ENG_Particle mainSystem;
    ASSERT_TRUE(Load(mainSystem, here));
    const auto all = framesPut();
    ASSERT_GE(all, 6);
    atlasCalls.clear();

    ENG_Particle worker;
    std::thread([&] { EXPECT_TRUE(ptest::Load(worker, there)); }).join();
    std::vector<long> perFrame;
    for (int frame = 0; frame < 20 && ENG_Textures::PostedCount() > 0; ++frame) {
        const auto before = framesPut();
        ENG_Textures::RunPosted(ENG_Textures::kFrameUploadBytes, ENG_Textures::kFrameUploadMs);
        perFrame.push_back(long(framesPut() - before));
    }
    EXPECT_EQ(ENG_Textures::PostedCount(), 0u);
    EXPECT_EQ(framesPut(), all);
    EXPECT_GE(perFrame.size(), size_t(all / 2));
    for (long count : perFrame)
        EXPECT_LE(count, 2) << "20 ms a job, 15 ms a picture";
}

// An atlas made ahead (during the start-up's idle moments) is the one the
// first load's atlas work fills, on the main thread or through the frames'
// jobs of a load elsewhere: no second atlas is made, and nothing is left
// for it to take from.
TEST_F(ParticleManagerTest, TheAtlasMadeAheadIsTheOneALoadFills)
{
    const std::string effect = WriteEffect("ahead.xml", Steady());
    for (const bool elsewhere : { false, true }) {
        SCOPED_TRACE(elsewhere ? "loaded on another thread" : "loaded on the main thread");
        ptest::StartManager(&atlasCalls, &atlases);
        atlases.clear();
        atlasCalls.clear();
        manager.MakeAtlasAhead();
        ASSERT_EQ(atlases.size(), 1u);
        EXPECT_EQ(manager.AtlasCount(), 0u);
        EXPECT_TRUE(manager.HasAtlasAhead());

        ENG_Particle system;
        if (elsewhere) {
            std::thread([&] { EXPECT_TRUE(ptest::Load(system, effect)); }).join();
            EXPECT_EQ(manager.AtlasCount(), 0u);
            for (int frame = 0; frame < 20 && ENG_Textures::PostedCount() > 0; ++frame)
                ENG_Textures::RunPosted(ENG_Textures::kFrameUploadBytes, ENG_Textures::kFrameUploadMs);
        } else {
            ASSERT_TRUE(Load(system, effect));
        }
        EXPECT_EQ(atlases.size(), 1u) << "a second atlas was made";
        ASSERT_EQ(manager.AtlasCount(), 1u);
        EXPECT_EQ(manager.GetAtlas(0), atlases[0]);
        EXPECT_FALSE(manager.HasAtlasAhead());
        const auto framesPut = std::count_if(atlasCalls.begin(), atlasCalls.end(),
            [](const ptest::AtlasCall& call) { return call.what == "frame" && call.atlas == 0; });
        EXPECT_GT(framesPut, 0);
        // Releasing after the load has taken it deletes nothing.
        manager.ReleaseAtlasAhead();
        EXPECT_EQ(std::count_if(atlasCalls.begin(), atlasCalls.end(),
                      [](const ptest::AtlasCall& call) { return call.what == "delete"; }),
            0);
        system.Clear();
    }
}

// Made ahead and not taken (a first level without particles, or atlases of
// another size): released, or destroyed with the manager, it is deleted
// once, and a load in between makes its own atlas of the size it needs.
TEST_F(ParticleManagerTest, AnAtlasMadeAheadAndNotTakenIsDeletedOnce)
{
    auto deletes = [this](int serial) {
        return std::count_if(atlasCalls.begin(), atlasCalls.end(),
            [serial](const ptest::AtlasCall& call) { return call.what == "delete" && call.atlas == serial; });
    };
    manager.MakeAtlasAhead();
    ASSERT_EQ(atlases.size(), 1u);
    manager.ReleaseAtlasAhead();
    manager.ReleaseAtlasAhead();
    EXPECT_EQ(deletes(0), 1);
    EXPECT_FALSE(manager.HasAtlasAhead());
    EXPECT_EQ(ENG_Textures::PostedCount(), 0u);

    // Made again, it replaces nothing but itself.
    manager.MakeAtlasAhead();
    manager.MakeAtlasAhead();
    ASSERT_EQ(atlases.size(), 3u);
    EXPECT_EQ(deletes(1), 1);

    manager.SetAtlasSize(64, 64);
    ENG_Particle system;
    ASSERT_TRUE(Load(system, WriteEffect("small.xml",
        fx::File(fx::Emitter("small", "duration=\"1000\"", fx::Layer("rate=\"10\" life=\"100\"", fx::Frame(40, 40)))))));
    ASSERT_EQ(atlases.size(), 4u);
    EXPECT_EQ(atlases[3]->width, 64);
    EXPECT_EQ(manager.GetAtlas(0), atlases[3]);
    EXPECT_TRUE(manager.HasAtlasAhead());
    system.Clear();
    manager.Destroy();
    EXPECT_EQ(deletes(2), 1);
    EXPECT_FALSE(manager.HasAtlasAhead());
}

TEST(OpenGLBufferTest, GrowsByAQuarterAndKeepsItsQuads)
{
    OpenGLBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 10);
    std::vector<int> capacities;
    for (int i = 0; i < 27; ++i) {
        particles::QuadVertex* quad = buffer.NextQuad();
        ASSERT_NE(quad, nullptr);
        quad[0].x = float(i);
        quad[3].v = float(-i);
        if (capacities.empty() || capacities.back() != buffer.Capacity())
            capacities.push_back(buffer.Capacity());
        if (i == 10) {
            // A list of 11 particles: 12 quads of room, 44 vertices drawn.
            EXPECT_EQ(buffer.Capacity(), 12);
            EXPECT_EQ(buffer.Count() * 4, 44);
        }
    }
    EXPECT_EQ(capacities, (std::vector<int> { 10, 12, 15, 18, 22, 27 }));
    for (int i = 0; i < 27; ++i) {
        EXPECT_EQ(buffer.Vertices()[i * 4].x, float(i));
        EXPECT_EQ(buffer.Vertices()[i * 4 + 3].v, float(-i));
    }
    buffer.Clear();
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_EQ(buffer.Capacity(), 27);
}

TEST(ScaleFrameBoxTest, AveragesShrinksAndRepeatsGrowths)
{
    auto px = [](uint8_t v) { return std::vector<uint8_t> { v, uint8_t(v / 2), 0, 255 }; };
    // 4 x 2, rows padded to 20 bytes: each target pixel of 2 x 1 averages a
    // 2 x 2 block.
    std::vector<uint8_t> src(40, 0);
    const uint8_t values[2][4] = { { 0, 40, 100, 100 }, { 80, 120, 200, 0 } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(&src[size_t(y) * 20 + size_t(x) * 4], px(values[y][x]).data(), 4);
    std::vector<uint8_t> out(8, 1);
    ScaleFrameBox(src.data(), 4, 2, 20, out.data(), 2, 1);
    EXPECT_EQ(out[0], 60);
    EXPECT_EQ(out[1], 30);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[6], 0);

    // 2 x 1 to 4 x 2: every source pixel is repeated.
    std::vector<uint8_t> grown(32, 1);
    ScaleFrameBox(out.data(), 2, 1, 8, grown.data(), 4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(grown[size_t(y * 4 + x) * 4], x < 2 ? 60 : 100) << x << "," << y;

    // The same size only packs the rows.
    std::vector<uint8_t> packed(32, 1);
    ScaleFrameBox(src.data(), 4, 2, 20, packed.data(), 4, 2);
    EXPECT_EQ(packed[5 * 4], 120);
}

} // namespace
