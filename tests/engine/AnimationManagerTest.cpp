// Loading, listing, stepping and freeing animations through the manager on
// the offscreen renderer, the demo's animation files, and a cross-fade drawn
// by an entity.

#include "app/TimerManager.h"
#include "engine/Animation.h"
#include "engine/AnimationCommands.h"
#include "engine/AnimationManager.h"
#include "engine/Entity2d.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using enginetest::EngineFixture;
using gltest::Rgba;

// Owns the manager under test, while the surface and image managers it works on come from
// EngineFixture. Each test starts with an initialised, empty manager and two pictures in a
// temporary folder.
struct AnimationManagerTest : EngineFixture {
    void SetUp() override
    {
        // The base fixture goes first because Init needs its surface manager ready; an
        // uninitialised one makes Init return false.
        EngineFixture::SetUp();
        TimerManager::Instance()->ResumeAll();
        ASSERT_TRUE(animations.Init(&surfaces, &images));
        // Two pictures of different sizes: 32 x 32 with alpha, 64 x 64.
        std::filesystem::copy_file(test::DataPath("images/alpha.png"), dir.path() / "small.png");
        std::filesystem::copy_file(test::ResourcesPath("animations/gem/gem_0.png"), dir.path() / "large.png");
    }
    void TearDown() override
    {
        // The manager lets go of its animations while the fixture's surface manager still exists,
        // so the base TearDown has to come last. A test that has already called End gets a second
        // call here, so End must tolerate being repeated.
        animations.End();
        test::RenewTimers();
        EngineFixture::TearDown();
    }

    std::string Write(const std::string& name, const std::string& xml) { return dir.Write(name, xml); }

    // A file whose frames are small.png and large.png and whose sequence
    // "s" shows them in turn.
    std::string GoodFile(const std::string& name = "anim.xml")
    {
        // The small picture is named relative to the XML file and the large one by its absolute
        // path, so every load of this file goes through both ways of finding a frame. The sequence
        // name matters too: it becomes part of the timer name the tests look up.
        return Write(name, R"(<animation fade_type="solid" end_fade_factor="0.5">
            <frames>
              <frame name="small" file="small.png" offset_x="2"/>
              <frame name="large" file=")" + (dir.path() / "large.png").string() + R"("/>
            </frames>
            <sequences>
              <sequence name="s"><frame name="small" time="100"/><frame name="large" time="100"/></sequence>
            </sequences>
          </animation>)");
    }

    // Declared before the manager, so it is constructed first and destroyed last, and can take in
    // what the manager logs during its whole life.
    enginetest::EngineLogCapture log;
    test::TempDir dir;
    ENG_AnimationManager animations;
};

TEST_F(AnimationManagerTest, AddBuildsFrameSurfacesAndDeleteFreesEverything)
{
    // Both rounds use the same file name and expect the same counts, so the second passes only if
    // the Delete at the end of the first really gave back its surfaces and its timer.
    for (bool hitMask : { true, false }) {
        SCOPED_TRACE(hitMask);
        ENG_Animation animation;
        const std::string path = GoodFile();
        ASSERT_TRUE(animations.Add(&animation, path, hitMask));
        EXPECT_EQ(animation.name, path);
        EXPECT_TRUE(animations.IsListed(&animation));
        ASSERT_EQ(animation.frames.size(), 2u);
        for (const ENG_AnimationFrame& frame : animation.frames) {
            ASSERT_TRUE(frame.surface);
            EXPECT_TRUE(frame.surface->IsBuilt());
            EXPECT_EQ(frame.surface->Type(), ENG_ALPHA);
            EXPECT_EQ(frame.surface->HasHitMask(), hitMask);
            EXPECT_EQ(frame.image, nullptr);
        }
        EXPECT_EQ(animation.frames[0].offsetX, 2);
        EXPECT_EQ(animation.frames[1].surface->Width(), 64);
        // The sequence is as wide as its widest frame: large.png gives 64, while small.png has 32
        // and reaches only 34 even with its offset of 2.
        EXPECT_EQ(animation.GetSequenceWidth(0), 64);
        EXPECT_EQ(animation.fadeType, ENG_ANIMATION_FADE_SOLID);
        EXPECT_EQ(images.GetImageCount(), 0u) << "frame images are dropped once their surfaces exist";
        EXPECT_EQ(surfaces.GetSurfaceCount(), 2u);
        // The timer's name is the file name without its folder followed by the sequence name, here
        // "anim.xml" + "s". Files of the same name in different folders therefore lead to the same
        // timer name.
        EXPECT_TRUE(TimerManager::Instance()->HasTimer("anim.xmls", TimerSpace::Animation));

        animation.AddFrameBoundingRectangles("editor");
        ASSERT_EQ(animation.frames[1].boundingAreas.size(), 2u); // a rectangle is two triangles
        EXPECT_EQ(animation.frames[1].boundingAreas[0].id, "editor");

        ASSERT_TRUE(animations.Delete(&animation));
        EXPECT_FALSE(animations.IsListed(&animation));
        EXPECT_TRUE(animation.frames.empty());
        EXPECT_TRUE(animation.sequences.empty());
        EXPECT_EQ(surfaces.GetSurfaceCount(), 0u);
        EXPECT_FALSE(TimerManager::Instance()->HasTimer("anim.xmls", TimerSpace::Animation));
        // The animation is no longer listed, so a second Delete is refused instead of freeing
        // twice. This call also produces the error line looked for in the log below.
        EXPECT_FALSE(animations.Delete(&animation));
    }
    const std::string text = log.Text();
    for (const char* line : { "-- Parsing and loading animation --", "[ INFO  ]    File name: ",
             "[  END  ] Animation parsed and loaded", "-- Freeing animation --", "[ INFO  ]    Name: ",
             "[ ERROR ]    Invalid Id or not correctly initialized AnimationManager" })
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(AnimationManagerTest, AFailedLoadLeavesNothingBehind)
{
    const std::string frames = R"(<frames><frame name="a" file="small.png"/><frame name="b" file="large.png"/></frames>)";
    // A valid sequence placed ahead of the faulty one. The load has then got past the frames and
    // one whole sequence before it fails, so there is something to undo.
    const std::string good = R"(<sequence name="s"><frame name="a"/></sequence>)";
    // The cases fail at successively later stages: opening the file, parsing it, loading the
    // second frame's picture or collision file, and building the second sequence. In the frame
    // cases the first frame is good, so a leftover of it would show in the counts.
    struct Case {
        std::string name;
        std::string xml; // empty: no file at all
    } cases[] = {
        { "no file", "" },
        { "not xml", "<animation><frames>" },
        { "missing picture", R"(<animation><frames><frame name="a" file="small.png"/>
                                <frame name="b" file="nowhere.png"/></frames></animation>)" },
        { "missing collision", R"(<animation><frames><frame name="a" file="small.png"/>
                                  <frame name="b" file="large.png" collision="nowhere.xml"/></frames></animation>)" },
        { "unknown frame in a later sequence",
            "<animation>" + frames + "<sequences>" + good
                + R"(<sequence name="t"><frame name="a"/><frame name="c"/></sequence></sequences></animation>)" },
        { "later sequence without a name", "<animation>" + frames + "<sequences>" + good + "<sequence/></sequences></animation>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ENG_Animation animation;
        // Every case with content overwrites the same broken.xml, which keeps the timer names
        // checked below constant. The file none.xml is never written.
        const std::string path = c.xml.empty() ? dir.str() + "/none.xml" : Write("broken.xml", c.xml);
        EXPECT_FALSE(animations.Add(&animation, path, true));
        EXPECT_FALSE(animations.IsListed(&animation));
        EXPECT_TRUE(animation.frames.empty());
        EXPECT_TRUE(animation.sequences.empty());
        EXPECT_EQ(animation.sequenceCount, 0);
        EXPECT_EQ(images.GetImageCount(), 0u);
        EXPECT_EQ(surfaces.GetSurfaceCount(), 0u);
        // Sequence "s" is valid in the last two cases, so its timer could outlive the failure if
        // the load were not rolled back; "t" is the sequence that refers to the unknown frame "c".
        EXPECT_FALSE(TimerManager::Instance()->HasTimer("broken.xmls", TimerSpace::Animation));
        EXPECT_FALSE(TimerManager::Instance()->HasTimer("broken.xmlt", TimerSpace::Animation));
        EXPECT_FALSE(animations.Delete(&animation));
    }
    EXPECT_EQ(animations.GetAnimationCount(), 0u);
    EXPECT_NE(log.Text().find("[ ERROR ] Fatal error, cannot load the animation xml file"), std::string::npos)
        << log.Text();
}

TEST_F(AnimationManagerTest, FrameFilesAreFoundBesideTheAnimationFile)
{
    std::filesystem::create_directories(dir.path() / "sub");
    // The copy has a name that exists only in the subfolder, so looking in the temporary folder
    // itself would not find it.
    std::filesystem::copy_file(dir.path() / "small.png", dir.path() / "sub/beside.png");
    ENG_Animation animation;
    const std::string path = Write("sub/anim.xml", R"(<animation><frames><frame name="a" file="beside.png"/></frames>
        <sequences><sequence name="s"><frame name="a"/></sequence></sequences></animation>)");
    ASSERT_TRUE(animations.Add(&animation, path, false));
    EXPECT_EQ(animation.frames[0].surface->Width(), 32);
    EXPECT_EQ(ENG_AnimationManager::ResolveFramePath(path, "beside.png"), dir.str() + "/sub/beside.png");
    // A backslash counts as a folder separator as well, and the result is joined with a forward
    // slash. With no folder in the animation's path, as in the next line, the frame's name comes
    // back unchanged.
    EXPECT_EQ(ENG_AnimationManager::ResolveFramePath("maps\\a.xml", "x.png"), "maps/x.png");
    EXPECT_EQ(ENG_AnimationManager::ResolveFramePath("a.xml", "x.png"), "x.png");
}

TEST_F(AnimationManagerTest, OnlyAnInitialisedManagerLoads)
{
    // Init is never called with success on this manager. Its Add must be refused before any
    // picture is loaded, which is why the image count stays at zero although the file is valid.
    ENG_AnimationManager idle;
    ENG_Animation animation;
    EXPECT_FALSE(idle.Add(&animation, GoodFile(), false));
    EXPECT_FALSE(idle.Delete(&animation));
    EXPECT_TRUE(animation.frames.empty());
    EXPECT_EQ(images.GetImageCount(), 0u);
    EXPECT_NE(log.Text().find("This operation can not be done"), std::string::npos);

    // This surface manager was never initialised, while the image manager is the fixture's working
    // one, so the refusal can only come from the surfaces.
    ENG_SurfaceManager none;
    EXPECT_FALSE(idle.Init(&none, &images));
    EXPECT_FALSE(idle.IsInitialised());
}

TEST_F(AnimationManagerTest, UpdateStepsListedPlayingAnimationsAndEndFreesThem)
{
    ENG_Animation playing, paused, loadedTwice;
    ASSERT_TRUE(animations.Add(&playing, GoodFile(), false));
    ASSERT_TRUE(animations.Add(&paused, GoodFile(), false));
    ASSERT_TRUE(animations.Add(&loadedTwice, GoodFile(), false));
    ASSERT_TRUE(animations.Add(&loadedTwice, GoodFile("other.xml"), false));
    EXPECT_EQ(animations.GetAnimationCount(), 3u) << "a second load replaces the first";
    EXPECT_EQ(loadedTwice.name, dir.str() + "/other.xml");
    // Three animations with two frames each make 6. Had the second load of loadedTwice kept the
    // surfaces of the first, there would be 8.
    EXPECT_EQ(surfaces.GetSurfaceCount(), 6u);

    playing.SetSequence(0);
    // Both animations get the same sequence and the same elapsed time, so the playing flag is the
    // only difference that can explain their positions afterwards.
    paused.SetSequence(0);
    playing.playing = true;
    for (int frame = 0; frame < 2; ++frame) {
        TimerManager::Instance()->Update(100);
        animations.Update();
    }
    EXPECT_EQ(playing.GetPosition(0), 1);
    EXPECT_EQ(paused.GetPosition(0), 0);

    animations.End();
    EXPECT_EQ(animations.GetAnimationCount(), 0u);
    // End empties the animations themselves as well as the manager's list. The objects belong to
    // the test and stay usable, but without frames.
    EXPECT_TRUE(playing.frames.empty() && paused.frames.empty() && loadedTwice.frames.empty());
    EXPECT_EQ(surfaces.GetSurfaceCount(), 0u);
    EXPECT_NE(log.Text().find("[  END  ]    Animations freed"), std::string::npos);
    EXPECT_FALSE(animations.Delete(&playing));
}

TEST_F(AnimationManagerTest, DeleteWaitsForTheLockAddHolds)
{
    ENG_Animation animation;
    ASSERT_TRUE(animations.Add(&animation, GoodFile(), false));
    std::atomic<bool> done { false };
    // Zero means that the worker has not started yet. The worker stores its id before it calls
    // Delete, so the main thread knows which thread to watch.
    std::atomic<pid_t> workerId { 0 };
    // Declared outside the block so that it outlives the lock. The join must come after the block:
    // joining with the lock still held would wait for a Delete that cannot go on.
    std::thread worker;
    {
        std::lock_guard held(SurfaceBuildMutex()); // as a loader thread in the middle of an Add
        worker = std::thread([&] {
            workerId = test::ThisThreadId();
            animations.Delete(&animation);
            done = true;
        });
        // The delete blocks on the lock until it is let go.
        EXPECT_TRUE(test::WaitUntil([&] { return workerId.load() != 0; }));
        // These checks are EXPECT and not ASSERT on purpose. An ASSERT would return from the test
        // with the thread still joinable, and destroying such a std::thread terminates the
        // process.
        EXPECT_TRUE(test::WaitUntilBlocked(workerId.load(), [&] { return done.load(); }));
        EXPECT_FALSE(done);
        // Asked while this thread holds the build lock, so IsListed has to be able to answer in
        // that situation. The entry is still there because Delete takes the lock before it removes
        // anything.
        EXPECT_TRUE(animations.IsListed(&animation));
    }
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_FALSE(animations.IsListed(&animation));
    ENG_Textures::RunPosted(); // textures freed on the worker are deleted here
}

// Loader threads without a GL context load while the main thread steps; the
// frame textures arrive with the main loop.
TEST_F(AnimationManagerTest, ThreadsLoadWhileTheMainThreadSteps)
{
    ENG_Animation stepped;
    ASSERT_TRUE(animations.Add(&stepped, GoodFile(), false));
    stepped.SetSequence(0);
    stepped.playing = true;
    // Written once before any loader starts, so the threads only read the file.
    const std::string path = GoodFile("threads.xml");
    ENG_Animation loaded[4];
    std::atomic<int> ok { 0 };
    std::vector<std::thread> loaders;
    // The loop variable is a reference, so each lambda captures its own array element, which
    // outlives the thread. A loop variable held by value would be gone while the loader still used
    // it.
    for (ENG_Animation& animation : loaded)
        loaders.emplace_back([&] { ok += animations.Add(&animation, path, true) ? 1 : 0; });
    // The stepping runs without waiting for the loaders, so Update may walk the manager's list
    // while Add is extending it.
    for (int frame = 0; frame < 50; ++frame) {
        TimerManager::Instance()->Update(100);
        animations.Update();
    }
    for (std::thread& loader : loaders)
        loader.join();
    EXPECT_EQ(ok, 4);
    // The stepped animation and the four loaded ones. Loading one file into four objects gives
    // four entries, since the list goes by object and not by path.
    EXPECT_EQ(animations.GetAnimationCount(), 5u);
    // Runs after the joins, when every loader has posted its texture work; run earlier, it could
    // miss some, and the check for textures would fail.
    ENG_Textures::RunPosted();
    for (ENG_Animation& animation : loaded)
        for (const ENG_AnimationFrame& frame : animation.frames)
            EXPECT_TRUE(frame.surface->HasTextures());
}

TEST_F(AnimationManagerTest, TheDemoAnimationsLoadAndPlay)
{
    ENG_Animation cursor;
    ASSERT_TRUE(animations.Add(&cursor, test::ResourcesPath("images/gui/cursor/cursors.xml"), true));
    const char* kinds[] = { "default", "watch", "take", "use", "exit", "left", "right", "top", "bottom", "top_left",
        "top_right", "bottom_left", "bottom_right", "ahead", "back", "wait" };
    // An ASSERT, because the loop below indexes the sequences up to 15.
    ASSERT_EQ(cursor.sequenceCount, 16);
    for (int kind = 0; kind < 16; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(cursor.sequences[size_t(kind)].name, kinds[kind]);
        EXPECT_EQ(cursor.GetSequenceWidth(kind), 32);
        EXPECT_GE(cursor.sequences[size_t(kind)].stepCount, 4);
    }

    // The registry is given this object's address, so it is static and stays valid after the test
    // has ended. It is registered before the gem is loaded and played.
    static ENG_AC_Stop stop;
    ENG_AnimationCommand::Register("Stop", &stop);
    ENG_Animation gem;
    ASSERT_TRUE(animations.Add(&gem, test::ResourcesPath("animations/gem/gem.xml"), false));
    ASSERT_EQ(gem.sequenceCount, 2);
    ENG_Entity2d entity;
    entity.SetAnimation(&gem);
    gem.SetSequence(1); // "shine": once through, then back to rest
    gem.playing = true;
    // Twenty updates of 70 ms make 1400 ms. Nothing in the test clears the playing flag, so
    // finding it false afterwards shows that the sequence stopped by itself.
    for (int frame = 0; frame < 20; ++frame) {
        TimerManager::Instance()->Update(70);
        animations.Update();
    }
    EXPECT_FALSE(gem.playing);
    EXPECT_EQ(gem.GetPosition(1), 0);
    EXPECT_EQ(gem.GetCurrentFrame()->name, "rest");
}

// Two 16 x 16 frames, red then green, in one sequence of 100 ms steps.
struct CrossFadeTest : EngineFixture {
    void SetUp() override
    {
        EngineFixture::SetUp();
        TimerManager::Instance()->ResumeAll();
        animation.frames.resize(2);
        animation.frames[0].surface = gltest::MakeSolidSurface(16, 16, Rgba(255, 0, 0, 255));
        animation.frames[1].surface = gltest::MakeSolidSurface(16, 16, Rgba(0, 255, 0, 255));
        animation.sequences.resize(1);
        animation.sequences[0].steps.resize(2);
        animation.sequences[0].steps[0].time = 100;
        animation.sequences[0].steps[1].time = 100;
        // The first step keeps its default index, which selects the red frame; this one selects
        // the green.
        animation.sequences[0].steps[1].frameIndex = 1;
        animation.sequences[0].stepCount = 2;
        // Must match the name given to AddTimer below and to StartTimer in the test, since the
        // animation finds its elapsed time by this name.
        animation.sequences[0].timerName = "crossfade";
        TimerManager::Instance()->AddTimer("crossfade", true, TimerSpace::Animation);
        entity.SetAnimation(&animation);
        entity.SetPosition(10, 10, 0);
    }
    void TearDown() override
    {
        test::RenewTimers();
        EngineFixture::TearDown();
    }
    ENG_Animation animation;
    // Declared after the animation it points to, so it is destroyed first.
    ENG_Entity2d entity;
};

TEST_F(CrossFadeTest, SoftFadeDrawsTheCurrentAndNextFramesByTheirWeights)
{
    // At 75 ms of a 100 ms step, both frames are drawn at alpha 127. Red over black gives 127,
    // then green on top leaves 127 * (1 - 127/255) = 64 of the red and adds 127 green. With the
    // entity at 128 each alpha halves to 63, which gives 63 * (1 - 63/255) = 47 red and 63 green.
    animation.SetFadeFactors(0.5f, 0.5f);
    struct Case {
        const char* name;
        bool playing;
        uint32_t elapsed;
        int transparency;
        int r, g;
    } cases[] = {
        { "start of the step", true, 0, 255, 255, 0 },
        { "three quarters: both at 127", true, 75, 255, 64, 127 },
        { "and half the entity's alpha", true, 75, 128, 47, 63 },
        { "far past the step while playing: the next frame", true, 900, 255, 0, 255 },
        { "paused past the step: the current frame", false, 900, 255, 255, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarted for each case so that the elapsed times do not add up: the two cases of 75 ms
        // would otherwise reach 150 and leave the step.
        TimerManager::Instance()->StartTimer("crossfade", TimerSpace::Animation);
        TimerManager::Instance()->Update(c.elapsed);
        animation.playing = c.playing;
        entity.transparency = uint8_t(c.transparency);
        // Comes before drawing, since the expected colours are blends over black and a picture
        // left from the previous case would shift them.
        ResetView();
        entity.Render();
        // The entity covers pixels 10 to 25 in both directions, so (17, 17) lies inside it and
        // (30, 30) outside, where nothing may be drawn. The tolerance of 3 absorbs rounding in the
        // blending.
        EXPECT_PIXEL_NEAR(ReadPixel(17, 17), c.r, c.g, 0, 3);
        EXPECT_PIXEL_NEAR(ReadPixel(30, 30), 0, 0, 0, 0);
    }
}

} // namespace
