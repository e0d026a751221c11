// Animation records, stepping on game time, the fade rule, the file reader
// and the frame commands, without a screen: pictures are stand-ins that
// carry only a size.

#include "app/NextChange.h"
#include "app/TimerManager.h"
#include "engine/Animation.h"
#include "engine/AnimationCommands.h"
#include "engine/AnimationReader.h"
#include "engine/DebugLog.h"
#include "engine/Entity2d.h"
#include "engine/Image.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace {

// Frame pictures named "<width>x<height>.png" get an image record of that
// size (no pixels); "missing.png" fails. Records every call.
class SizedFrames : public ENG_AnimationFrameLoader {
public:
    // The call is noted before the outcome is known, so a refused load shows up in calls as well.
    // A refusal returns before any image is created and leaves frame.image untouched.
    bool LoadFrameImage(ENG_AnimationFrame& frame, const std::string& file) override
    {
        calls.push_back("image " + file);
        if (file == "missing.png")
            return false;
        // The new image is handed over through the frame's raw pointer and the loader keeps no
        // reference to it, so from here on its lifetime is up to the animation that holds the
        // frame.
        frame.image = new ENG_Image();
        // The scan reads the size off the front of the name and stops at the dot: "16x8.png" gives
        // width 16 and height 8. A name in another form would leave one or both fields as the
        // image's constructor set them.
        std::sscanf(file.c_str(), "%dx%d", &frame.image->width, &frame.image->height);
        return true;
    }
    bool LoadFrameCollision(ENG_AnimationFrame& frame, const std::string& file) override
    {
        calls.push_back("collision " + file);
        // The rectangle is added even for "missing.xml", so a failed collision load leaves a frame
        // that already has areas. One call accounts for the two bounding areas that
        // FramesAndSequencesAsWritten expects.
        CollisionParser::AddRectangle(frame.boundingAreas, file, 0, 0, 2, 2);
        return file != "missing.xml";
    }
    // One list for images and collisions, in the order of the calls, so a test can check how the
    // two kinds interleave. It keeps growing over all reads made with the same loader.
    std::vector<std::string> calls;
};

// A sequence "s" of `count` steps on frames f0.. with the given time, and
// optional commands by step.
std::string StepsXml(int count, int time, const std::map<int, std::pair<std::string, std::string>>& commands = {},
    const std::string& rootAttributes = "")
{
    // StepsXml(2, 50, {{1, {"Sound", "ding"}}}) gives frames f0 and f1 and a sequence "s" of two
    // 50 ms steps, the second with command='Sound' params='ding'. Texts go in unescaped between
    // single quotes, so an apostrophe or a '<' in a command, its params or rootAttributes would
    // spoil the XML.
    std::ostringstream xml;
    xml << "<animation " << rootAttributes << "><frames>";
    for (int i = 0; i < count; ++i)
        xml << "<frame name='f" << i << "' file='8x8.png'/>";
    xml << "</frames><sequences><sequence name='s'>";
    for (int i = 0; i < count; ++i) {
        xml << "<frame name='f" << i << "' time='" << time << "'";
        if (auto found = commands.find(i); found != commands.end())
            xml << " command='" << found->second.first << "' params='" << found->second.second << "'";
        xml << "/>";
    }
    // Every document also gets a second sequence "t" at index 1, with a single step that names no
    // time. SwitchCommand and the index clamping test rely on it. It shows f0, so count must be at
    // least 1 for the document to be readable.
    xml << "</sequence><sequence name='t'><frame name='f0'/></sequence></sequences></animation>";
    return xml.str();
}

// Timers live in the process-wide TimerManager and not in the animation, so each test has to leave
// that manager as it found it. The animation and its loader are members and therefore new for each
// test.
struct AnimationFixture : ::testing::Test {
    void SetUp() override { TimerManager::Instance()->ResumeAll(); }
    void TearDown() override
    {
        // The contents go first, while the timers they registered are still there to be removed,
        // and only then are the timers renewed for the next test.
        animation.ReleaseContents(nullptr, nullptr);
        test::RenewTimers();
    }

    // False means either that the text is not well-formed XML or that the reader turned the
    // document down. The file name matters beyond messages: it is the first part of each timer
    // name, so the default gives sequence "s" the timer "anim.xmls".
    bool Read(const std::string& xml, const std::string& fileName = "anim.xml")
    {
        tinyxml2::XMLDocument document;
        if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS)
            return false;
        return ReadAnimationDocument(document, fileName, animation, loader);
    }

    // Per frame: game time moves on by dt, then the animation steps; the
    // positions after each step.
    std::vector<int> Run(int frames, uint32_t dt)
    {
        // Time has to move before the step, because the step compares the timer with the time of
        // the current step. The sequence index is read anew after each step, so once a command has
        // switched sequences the positions are those of the new one.
        std::vector<int> positions;
        for (int i = 0; i < frames; ++i) {
            TimerManager::Instance()->Update(dt);
            animation.Step();
            positions.push_back(animation.GetPosition(animation.currentSequence));
        }
        return positions;
    }

    ENG_Animation animation;
    SizedFrames loader;
};

// Commands that note what they saw when they ran.
struct RecordCommand : ENG_AnimationCommand {
    // The position is taken at the moment of the call, before the step moves on, so params "a" on
    // step 0 is noted as "0a". That is how the tests tell which step a command ran for.
    int Execute(ENG_Animation* animation, const std::string& params) override
    {
        if (animation)
            seen.push_back(std::to_string(animation->GetPosition(animation->currentSequence)) + params);
        return 0;
    }
    // The one instance of this command is global, so the notes outlive a test.
    // AnimationCommandFixture clears them in SetUp.
    std::vector<std::string> seen;
};

struct SwitchCommand : ENG_AnimationCommand {
    int Execute(ENG_Animation* animation, const std::string&) override
    {
        // Index 1 is the one-step sequence "t" that StepsXml adds to every document.
        animation->SetSequence(1);
        return 0;
    }
};

// The board's eight prototypes plus the test ones, registered once for the
// whole program as the board does.
RecordCommand g_record;
SwitchCommand g_switch;
ENG_AC_Replace g_replace;
ENG_AC_RunTasks g_runTasks;
ENG_AC_Hide g_hide;
ENG_AC_Pause g_pause;
ENG_AC_Start g_start;
ENG_AC_Stop g_stop;
ENG_AC_Sound g_sound;
ENG_AC_GotoFrame g_goto;

// The registry keeps the address it is given and hands that same object out again, so the
// prototypes are globals that live as long as the program. Tests that need the commands call this
// first, since the order in which tests run is not theirs to choose.
void RegisterCommands()
{
    // The initializer of a function-local static runs once, however often the function is called.
    // A second registration would be refused anyway, as the registry keeps the first prototype of
    // a name.
    static bool once = [] {
        ENG_AnimationCommand::Register("Replace", &g_replace);
        ENG_AnimationCommand::Register("RunTasks", &g_runTasks);
        ENG_AnimationCommand::Register("Hide", &g_hide);
        ENG_AnimationCommand::Register("Pause", &g_pause);
        ENG_AnimationCommand::Register("Start", &g_start);
        ENG_AnimationCommand::Register("Stop", &g_stop);
        ENG_AnimationCommand::Register("Sound", &g_sound);
        ENG_AnimationCommand::Register("GotoFrame", &g_goto);
        ENG_AnimationCommand::Register("Record", &g_record);
        ENG_AnimationCommand::Register("Switch", &g_switch);
        return true;
    }();
    (void)once;
}

// ---------------------------------------------------------------- stepping

struct StepCase {
    // This becomes the suffix of the generated test's name, so it must be unique in the table and
    // made of letters and digits.
    const char* name;
    int steps;
    int time;
    // The range is inclusive at both ends: 1 to 2 on four steps shows steps 1 and 2 in turn. An
    // end beyond the last step works like the last step, as the case with 9 on three steps shows.
    int rangeStart, rangeEnd; // -1: the whole sequence
    // This counts the passes still to come after the current one: 2 plays three passes in all, 0
    // finishes the current one and rests on its last step. Only -1 repeats without end; -4 rests
    // after one pass and keeps its value.
    int loops;
    bool playing;
    uint32_t dt;
    // The length of this list also decides how many frames are run.
    std::vector<int> positions;
    int loopsAfter;
};

// Found by GoogleTest through argument-dependent lookup. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class AnimationStepTest : public AnimationFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(AnimationStepTest, PositionsFrameByFrame)
{
    const StepCase& c = GetParam();
    ASSERT_TRUE(Read(StepsXml(c.steps, c.time)));
    animation.SetSequence(0);
    // The range is narrowed only after SetSequence, which sets it to the whole sequence and would
    // undo it. The position is moved as well, since the sequence would otherwise begin at step 0,
    // outside the range.
    if (c.rangeStart >= 0) {
        animation.rangeStart = c.rangeStart;
        animation.rangeEnd = c.rangeEnd;
        animation.SetPosition(0, c.rangeStart);
    }
    animation.loopsLeft = c.loops;
    animation.playing = c.playing;
    // Take "overshootDropped", 250 ms steps run at 100 ms a frame. Frame 1 starts the timer,
    // frames 2 and 3 reach 100 and 200, and frame 4 reaches 300 and moves to step 1. The 50 ms too
    // many are lost: step 1 again needs three frames and ends on frame 7, where carrying the rest
    // over would end it on frame 6.
    EXPECT_EQ(Run(int(c.positions.size()), c.dt), c.positions);
    EXPECT_EQ(animation.loopsLeft, c.loopsAfter);
}

// The first step after a load or after a pass restarts the sequence's
// timer, so the range's first step is shown for one frame more.
INSTANTIATE_TEST_SUITE_P(Loops, AnimationStepTest,
    ::testing::Values(
        StepCase { "forever", 3, 100, -1, -1, -1, true, 100, { 0, 1, 2, 0, 0, 1, 2, 0, 0 }, -1 },
        StepCase { "twoMorePasses", 3, 100, -1, -1, 2, true, 100, { 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 2, 2, 2 }, 0 },
        StepCase { "onePass", 3, 100, -1, -1, 0, true, 100, { 0, 1, 2, 2, 2, 2 }, 0 },
        StepCase { "otherNegativeStops", 3, 100, -1, -1, -4, true, 100, { 0, 1, 2, 2, 2 }, -4 },
        StepCase { "range", 4, 100, 1, 2, -1, true, 100, { 1, 2, 1, 1, 2, 1 }, -1 },
        StepCase { "rangeBeyondSteps", 3, 100, 1, 9, 0, true, 100, { 1, 2, 2, 2 }, 0 },
        StepCase { "zeroTimeEveryFrame", 3, 0, -1, -1, -1, true, 16, { 1, 2, 0, 1, 2, 0 }, -1 },
        StepCase { "overshootDropped", 3, 250, -1, -1, -1, true, 100, { 0, 0, 0, 1, 1, 1, 2 }, -1 },
        StepCase { "notPlaying", 3, 100, -1, -1, -1, false, 100, { 0, 0, 0 }, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

// After two frames step 1 has just begun. The three updates made while paused offer 300 ms, enough
// for three steps, yet none of it counts, neither during the pause nor after it: one more frame of
// 100 ms leads to step 2 and no further.
TEST_F(AnimationFixture, ATimerPausedByTheGameHoldsTheAnimation)
{
    ASSERT_TRUE(Read(StepsXml(3, 100)));
    animation.SetSequence(0);
    animation.playing = true;
    EXPECT_EQ(Run(2, 100), (std::vector<int> { 0, 1 }));
    TimerManager::Instance()->PauseAll();
    EXPECT_EQ(Run(3, 100), (std::vector<int> { 1, 1, 1 }));
    TimerManager::Instance()->ResumeAll();
    EXPECT_EQ(Run(1, 100), (std::vector<int> { 2 }));
}

TEST_F(AnimationFixture, SequenceSelectionAndPositionsAreClamped)
{
    ASSERT_TRUE(Read(StepsXml(4, 100)));
    // The position is written before the sequence is selected, to show that selecting sets the
    // range but does not rewind.
    animation.sequences[0].position = 2;
    animation.SetSequence(0);
    EXPECT_EQ(animation.rangeStart, 0);
    EXPECT_EQ(animation.rangeEnd, 3);
    EXPECT_EQ(animation.GetPosition(0), 2) << "the sequence keeps its position";

    // Both ends clamp: 7 selects the last of the two sequences, whose single step makes the range
    // end 0, and -3 selects the first.
    animation.SetSequence(7);
    EXPECT_EQ(animation.currentSequence, 1);
    EXPECT_EQ(animation.rangeEnd, 0);
    animation.SetSequence(-3);
    EXPECT_EQ(animation.currentSequence, 0);

    animation.SetPosition(0, 40);
    EXPECT_EQ(animation.GetPosition(0), 3);
    animation.SetPosition(0, -2);
    EXPECT_EQ(animation.GetPosition(0), 0);

    // Starting from step 2 shows that Stop does two things: it ends playing and takes the position
    // back to the start.
    animation.SetPosition(0, 2);
    animation.playing = true;
    animation.Stop();
    EXPECT_FALSE(animation.playing);
    EXPECT_EQ(animation.GetPosition(0), 0);

    // A position set out of range by hand is brought back before it is used.
    animation.sequences[0].position = 99;
    // The position was written straight into the field, past the clamping in SetPosition, so Step
    // has to bring 99 back into 0..3 before using it as an index. Where in that range it lands is
    // left open.
    animation.playing = true;
    Run(2, 100);
    EXPECT_GE(animation.GetPosition(0), 0);
    EXPECT_LE(animation.GetPosition(0), 3);

    // With no sequences there is no valid index to clamp to. Selecting, stopping and stepping must
    // all cope with that; the index stays 0 and the current frame is null.
    ENG_Animation empty;
    empty.SetSequence(2);
    empty.Stop();
    empty.Step();
    EXPECT_EQ(empty.currentSequence, 0);
    EXPECT_EQ(empty.GetCurrentFrame(), nullptr);
}

// ---------------------------------------------------------------- weights

struct WeightCase {
    int type;
    // begin is the share of the step over which the next frame comes in, end the share for the
    // fade-out. progress is the elapsed time divided by the step's time, so values below 0 or
    // above 1 are possible and are tested too.
    float begin, end, progress;
    // Expected weights, from 0 for not drawn to 255 for fully drawn.
    int previous, current, next;
};

void PrintTo(const WeightCase& c, std::ostream* os)
{
    *os << (c.type == ENG_ANIMATION_FADE_SOLID ? "solid" : "soft") << " b=" << c.begin << " e=" << c.end
        << " x=" << c.progress;
}

class FrameWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(FrameWeightTest, Weights)
{
    const WeightCase& c = GetParam();
    ENG_Animation animation;
    animation.fadeType = c.type;
    animation.SetFadeFactors(c.begin, c.end);
    // The weights start at 1, a value no case expects, so a weight that GetFrameWeights forgets to
    // write fails the test.
    uint8_t p = 1, cur = 1, n = 1;
    // Soft with b 0.5 at progress 0.75: the fade began at 0.5 and is (0.75 - 0.5) / 0.5 = 0.5
    // through, and 0.5 * 255 = 127.5 is cut to 127. Solid with e 0.25 at 0.125: half of the first
    // quarter has gone, which leaves the previous frame 127 while the current one stays at 255.
    animation.GetFrameWeights(c.progress, p, cur, n);
    EXPECT_EQ(int(p), c.previous);
    EXPECT_EQ(int(cur), c.current);
    EXPECT_EQ(int(n), c.next);
}

constexpr int kSoft = ENG_ANIMATION_FADE_SOFT;
constexpr int kSolid = ENG_ANIMATION_FADE_SOLID;

INSTANTIATE_TEST_SUITE_P(SoftAndSolid, FrameWeightTest,
    ::testing::Values(
        // No fading: the current frame alone.
        WeightCase { kSoft, 0, 0, 0.5f, 0, 255, 0 }, WeightCase { kSolid, 0, 0, 3.0f, 0, 255, 0 },
        // Soft: the next frame fades in over the last share b, the current
        // one out over the last share e.
        WeightCase { kSoft, 0.5f, 0, 0.4f, 0, 255, 0 }, WeightCase { kSoft, 0.5f, 0, 0.75f, 0, 255, 127 },
        WeightCase { kSoft, 0.25f, 0.25f, 0.875f, 0, 127, 127 }, WeightCase { kSoft, 0.25f, 0.25f, 0.5f, 0, 255, 0 },
        WeightCase { kSoft, 1, 1, 0, 0, 255, 0 },
        // Solid: the previous frame fades out over the first share e.
        WeightCase { kSolid, 0, 0.25f, 0, 255, 255, 0 }, WeightCase { kSolid, 0, 0.25f, 0.125f, 127, 255, 0 },
        WeightCase { kSolid, 0, 0.25f, 0.25f, 0, 255, 0 }, WeightCase { kSolid, 0, 0.25f, 0.6f, 0, 255, 0 },
        WeightCase { kSolid, 0.5f, 0.25f, 0.75f, 0, 255, 127 },
        // Past the step's time and with one factor 0 the weights rest at the
        // fade's end instead of leaving 0..255 or dividing by zero.
        WeightCase { kSoft, 0.5f, 0, 2.5f, 0, 255, 255 }, WeightCase { kSoft, 0, 0.5f, 2.5f, 0, 0, 0 },
        WeightCase { kSolid, 0.5f, 0, 9.0f, 0, 255, 255 }, WeightCase { kSolid, 0, 0.5f, -1.0f, 255, 255, 0 }));

TEST(FrameWeightTest, FactorsAreClampedAndAPausedAnimationShowsItsCurrentFrame)
{
    ENG_Animation animation;
    animation.SetFadeFactors(2.0f, -1.0f);
    EXPECT_EQ(animation.beginFadeFactor, 1.0f);
    EXPECT_EQ(animation.endFadeFactor, 0.0f);
    // NaN compares false with every bound, so an ordinary clamp could let it through; it has to
    // end up as 0. The end factor 0.5 set here stays in force for the rest of the test and is the
    // fade-out seen below.
    animation.SetFadeFactors(std::nanf(""), 0.5f);
    EXPECT_EQ(animation.beginFadeFactor, 0.0f);

    // A soft fade-out shown while stopped: the timer has run far past the
    // step, yet only the current frame is drawn.
    TimerManager::Instance()->ResumeAll();
    // The sequence is put together by hand, without the reader, so its timer has to be named and
    // added by hand as well. GetDrawWeights finds the elapsed time through timerName.
    animation.sequences.resize(1);
    animation.sequences[0].steps.resize(2);
    animation.sequences[0].timerName = "weights-timer";
    TimerManager::Instance()->AddTimer("weights-timer", true, TimerSpace::Animation);
    TimerManager::Instance()->Update(1000);
    uint8_t p, c, n;
    animation.GetDrawWeights(p, c, n);
    EXPECT_EQ(int(p) + int(n), 0);
    EXPECT_EQ(int(c), 255);
    animation.playing = true;
    // Only the playing flag differs from the call before: the same timer reading now counts, and
    // far past the step the fade-out has brought the current frame to 0.
    animation.GetDrawWeights(p, c, n);
    EXPECT_EQ(int(c), 0) << "playing: the fade-out has ended";
    // This test has no fixture to tidy up after it, and the timer added by hand would otherwise
    // stay in the shared manager.
    test::RenewTimers();
}

// ---------------------------------------------------------------- reader

TEST(AnimationReaderTest, NumbersAreReadByTheirLeadingPart)
{
    // Reading skips leading blanks, takes a sign and stops at the first character that doesn't
    // fit, so " -7x" is -7 and "0.25abc" is 0 as an integer but 0.25 as a float. Text without a
    // number gives 0. Integers out of range rest at INT_MAX or INT_MIN, while floats keep the
    // large value.
    struct Case {
        const char* text;
        int integer;
        float real;
    } cases[] = {
        { "12", 12, 12.0f }, { " -7x", -7, -7.0f }, { "+3", 3, 3.0f }, { "0.25abc", 0, 0.25f }, { "abc", 0, 0.0f },
        { "", 0, 0.0f }, { "99999999999", INT_MAX, 99999999999.0f }, { "-99999999999", INT_MIN, -99999999999.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadLeadingInt(c.text), c.integer);
        EXPECT_FLOAT_EQ(ReadLeadingFloat(c.text), c.real);
    }
    EXPECT_EQ(ReadLeadingInt(nullptr), 0);
}

TEST_F(AnimationFixture, FadeSettingsFromTheRoot)
{
    struct Case {
        const char* attributes;
        int type;
        float begin, end;
    } cases[] = {
        { "", kSoft, 0, 0 },
        { "fade_type='solid' begin_fade_factor='0.25' end_fade_factor='0.5'", kSolid, 0.25f, 0.5f },
        { "fade_type='Solid'", kSoft, 0, 0 },
        { "fade_type='bogus' begin_fade_factor='2' end_fade_factor='-1'", kSoft, 1, 0 },
        { "begin_fade_factor='0.3x' end_fade_factor='nan'", kSoft, 0.3f, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The same animation is read once per case, so the contents of the previous one, with its
        // timer, have to go first.
        animation.ReleaseContents(nullptr, nullptr);
        // The case before may have left the type at solid. Starting from soft makes the result
        // depend on this document alone; 'Solid' with a capital is not recognized and gives soft.
        animation.fadeType = kSoft;
        ASSERT_TRUE(Read(StepsXml(1, 100, {}, c.attributes)));
        EXPECT_EQ(animation.fadeType, c.type);
        EXPECT_FLOAT_EQ(animation.beginFadeFactor, c.begin);
        // The third case names no factors and follows one that set 0.25 and 0.5, yet expects 0 for
        // both, so old factors must not survive into the next document. 'nan' gives 0 as well.
        EXPECT_FLOAT_EQ(animation.endFadeFactor, c.end);
    }
}

TEST_F(AnimationFixture, FramesAndSequencesAsWritten)
{
    ASSERT_TRUE(Read(R"(<animation>
        <frames>
          <frame name="a" file="16x8.png" offset_x="7" offset_y="-3" collision="a.xml"/>
          <frame name="b" file="4x20.png" offset_x="x"/>
          <frame name="a" file="64x64.png"/>
        </frames>
        <!-- anything between the lists -->
        <sequences>
          <sequence name="idle">
            <frame name="a"/>
            <frame name="b" time="12ms" command="Sound" params="click"/>
          </sequence>
          <sequence name="single"><frame name="b" time="0"/></sequence>
        </sequences>
      </animation>)"));
    // Images and collisions are loaded frame by frame in document order. The second frame called
    // "a" is loaded like the others, although steps refer to frames by name and find the first
    // one.
    EXPECT_EQ(loader.calls,
        (std::vector<std::string> { "image 16x8.png", "collision a.xml", "image 4x20.png", "image 64x64.png" }));
    ASSERT_EQ(animation.frames.size(), 3u);
    EXPECT_EQ(animation.frames[0].offsetX, 7);
    EXPECT_EQ(animation.frames[0].offsetY, -3);
    EXPECT_EQ(animation.frames[1].offsetX, 0);
    EXPECT_EQ(animation.frames[0].boundingAreas.size(), 2u);
    ASSERT_EQ(animation.sequenceCount, 2);
    const ENG_AnimationSequence& idle = animation.sequences[0];
    EXPECT_EQ(idle.name, "idle");
    ASSERT_EQ(idle.stepCount, 2);
    EXPECT_EQ(idle.steps[0].frameIndex, 0) << "a frame named twice: the first one";
    // This step has no time attribute and gets the default of 150 ms. That differs from a written
    // time='0', which means a step that moves on every frame.
    EXPECT_EQ(idle.steps[0].time, 150);
    EXPECT_EQ(idle.steps[1].time, 12);
    EXPECT_EQ(idle.steps[1].command, "Sound");
    EXPECT_EQ(idle.steps[1].params, "click");
    // Width and height are each the largest among the sequence's frames and may come from
    // different ones: 16 from the 16x8 frame and 20 from the 4x20 frame. An index without a
    // sequence gives 0.
    EXPECT_EQ(animation.GetSequenceWidth(0), 16);
    EXPECT_EQ(animation.GetSequenceHeight(0), 20);
    EXPECT_EQ(animation.GetSequenceWidth(1), 4);
    EXPECT_EQ(animation.GetSequenceWidth(5), 0);
    // A timer name is the file name followed directly by the sequence name, with no separator.
    EXPECT_EQ(animation.GetTimerName(1), "anim.xmlsingle");
    // The reader has already started the timer; no sequence has been selected and no step taken at
    // this point.
    EXPECT_TRUE(TimerManager::Instance()->IsRunning("anim.xmlidle", TimerSpace::Animation));
    std::string command, params;
    // GetStepCommand answers for the step the sequence currently stands on, so the position has to
    // be moved to the step with the command first.
    animation.SetPosition(0, 1);
    ASSERT_TRUE(animation.GetStepCommand(0, command, params));
    EXPECT_EQ(command + "/" + params, "Sound/click");
}

TEST_F(AnimationFixture, TimerNamesAreUniqueAndFreedWithTheAnimation)
{
    // The folder is dropped from the name. A path with a backslash is cut after the backslash and
    // slashes further on stay, so "maps\mixed/c.xml" keeps "mixed/c.xml"; only without one is it
    // cut at the last slash.
    struct Case {
        const char* path;
        const char* timer;
    } cases[] = {
        { "a.xml", "a.xmls" },
        { "maps/level1/a.xml", "a.xmls" },
        { "maps\\level1\\b.xml", "b.xmls" },
        { "maps\\mixed/c.xml", "mixed/c.xmls" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ENG_Animation one;
        tinyxml2::XMLDocument document;
        document.Parse(StepsXml(1, 100).c_str());
        ASSERT_TRUE(ReadAnimationDocument(document, c.path, one, loader));
        EXPECT_EQ(one.GetTimerName(0), c.timer);

        // A second load of the same file gets a name of its own.
        ENG_Animation two;
        // The first animation is still loaded and holds the plain name. Sharing it would let the
        // two restart each other's timer, so the second load gets the same name with a positive
        // number behind it.
        ASSERT_TRUE(ReadAnimationDocument(document, c.path, two, loader));
        const std::string second = two.GetTimerName(0);
        ASSERT_GT(second.size(), std::string(c.timer).size());
        EXPECT_EQ(second.substr(0, std::strlen(c.timer)), c.timer);
        EXPECT_GT(ReadLeadingInt(second.c_str() + std::strlen(c.timer)), 0);

        // Both animations are locals that the fixture's TearDown doesn't know about, so each one
        // is released here. That has to free the numbered timer name as well as the plain one.
        one.ReleaseContents(nullptr, nullptr);
        two.ReleaseContents(nullptr, nullptr);
        EXPECT_FALSE(TimerManager::Instance()->HasTimer(c.timer, TimerSpace::Animation));
        EXPECT_FALSE(TimerManager::Instance()->HasTimer(second, TimerSpace::Animation));
        EXPECT_TRUE(one.frames.empty() && one.sequences.empty());
    }
}

TEST_F(AnimationFixture, BrokenDocumentsFailWithTheirLine)
{
    const std::string frames = "<frames><frame name='a' file='8x8.png'/></frames>";
    // The line logged depends on where reading stopped. A step without a name gives the missing
    // attribute line when it is the first of its sequence but "Unknown frame" when it comes later.
    // Frame names are matched by case, so 'A' doesn't find 'a'.
    struct Case {
        std::string xml;
        const char* error; // null: the reader adds no line of its own
    } cases[] = {
        { "<anim/>", "Invalid name for document root, should be <animation>" },
        { "<animation><sequences/></animation>", "Invalid name for frames child, should be <frames>" },
        { "<animation><frames><image/></frames></animation>", "There are no frames to parse" },
        { "<animation><frames><frame file='8x8.png'/></frames></animation>",
            "The frame doesn't have a \"name\" attribute" },
        { "<animation><frames><frame name='a'/></frames></animation>", "The frame doesn't have a \"file\" attribute" },
        { "<animation><frames><frame name='a' file='8x8.png'/><frame name='b' file='missing.png'/></frames>"
          "</animation>",
            nullptr },
        { "<animation><frames><frame name='a' file='8x8.png' collision='missing.xml'/></frames></animation>",
            "Fatal error, cannot load the collision xml file" },
        { "<animation>" + frames + "</animation>", "Invalid name for sequences child, should be <sequences>" },
        { "<animation><sequences/>" + frames + "</animation>",
            "Invalid name for sequences child, should be <sequences>" },
        { "<animation>" + frames + "<sequences/></animation>", "There are no sequences to parse" },
        { "<animation>" + frames + "<sequences><sequence/></sequences></animation>",
            "The sequence doesn't have a \"name\" attribute" },
        { "<animation>" + frames + "<sequences><sequence name='s'/></sequences></animation>",
            "There are no frames in the sequence to parse" },
        { "<animation>" + frames + "<sequences><sequence name='s'><frame/></sequence></sequences></animation>",
            "The frame sequence doesn't have a \"name\" attribute" },
        { "<animation>" + frames + "<sequences><sequence name='s'><frame name='A'/></sequence></sequences></animation>",
            "Unknown frame in sequences" },
        { "<animation>" + frames
                + "<sequences><sequence name='s'><frame name='a'/></sequence>"
                  "<sequence name='t'><frame name='a'/><frame time='5'/></sequence></sequences></animation>",
            "Unknown frame in sequences" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        enginetest::EngineLogCapture log;
        EngineLog("Parsing and loading animation", DebugLog::BEGIN);
        // All of these texts are well-formed XML, so the false comes from the reader and not from
        // the parser.
        EXPECT_FALSE(Read(c.xml));
        EngineLog("outer", DebugLog::END);
        if (c.error)
            EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
        else
            EXPECT_EQ(log.Text().find("[ ERROR ]"), std::string::npos) << log.Text();
        // A failed read can leave part of its work behind: frame "a" is loaded before
        // "missing.png" fails, and sequence "s" is complete before "t" turns out bad. Releasing
        // has to cope with such a half-filled animation and free its timer.
        animation.ReleaseContents(nullptr, nullptr);
        EXPECT_TRUE(animation.frames.empty());
        EXPECT_EQ(animation.sequenceCount, 0);
        EXPECT_FALSE(TimerManager::Instance()->HasTimer("anim.xmls", TimerSpace::Animation));
    }
}

// ---------------------------------------------------------------- commands

TEST(AnimationCommandTest, RegistryKeepsTheFirstPrototypeOfAName)
{
    // Static, because the registry stores the pointers and not copies.
    static ENG_AC_Start first;
    static ENG_AC_Stop second;
    EXPECT_TRUE(ENG_AnimationCommand::Register("RegistryProbe", &first));
    EXPECT_FALSE(ENG_AnimationCommand::Register("RegistryProbe", &second));
    EXPECT_EQ(ENG_AnimationCommand::Find("RegistryProbe"), &first);
    // Lookup is by exact name, and an unknown or empty one gives null, which a caller has to check
    // before it calls Execute.
    EXPECT_EQ(ENG_AnimationCommand::Find("registryprobe"), nullptr);
    EXPECT_EQ(ENG_AnimationCommand::Find(""), nullptr);
    // The registry is shared by the whole program. If the probe stayed in it, the first
    // registration would be refused when the tests are repeated in one process.
    ENG_AnimationCommand::Registry().erase("RegistryProbe");
}

struct AnimationCommandFixture : AnimationFixture {
    void SetUp() override
    {
        // This override replaces the base SetUp, so it has to be called by hand or the timers
        // would not be resumed.
        AnimationFixture::SetUp();
        RegisterCommands();
        g_record.seen.clear();
    }
};

TEST_F(AnimationCommandFixture, AStepRunsItsCommandWhenItsTimeIsUpThenMovesOn)
{
    // "Nope" is not a registered command. Step 1 passes as if it had none, and the sequence goes
    // on.
    ASSERT_TRUE(Read(StepsXml(3, 100, { { 0, { "Record", "a" } }, { 1, { "Nope", "b" } }, { 2, { "Record", "c" } } })));
    animation.SetSequence(0);
    animation.playing = true;
    // Frame 1 starts the timer; the commands see the step they belong to.
    EXPECT_EQ(Run(5, 100), (std::vector<int> { 0, 1, 2, 0, 0 }));
    EXPECT_EQ(g_record.seen, (std::vector<std::string> { "0a", "2c" }));

    // With no pass left the last step's command runs again every time its
    // time is up.
    animation.loopsLeft = 0;
    // The sequence stands on step 0 with its timer just restarted. Frame 1 notes "0a", frame 2
    // ends step 1 and frame 3 notes "2c" and ends the pass. Each end of a pass costs one frame for
    // restarting the timer, so "2c" comes again on frames 5 and 7: three times within eight
    // frames.
    g_record.seen.clear();
    Run(8, 100);
    EXPECT_EQ(g_record.seen, (std::vector<std::string> { "0a", "2c", "2c", "2c" }));
}

TEST_F(AnimationCommandFixture, CommandsThatStopPauseOrSwitchHoldThePosition)
{
    // The command sits on step 2, the last one, where moving on and wrapping around would hide a
    // command that failed to hold the position. position and playing are those of sequence 0 and
    // of the animation after the command has run.
    struct Case {
        const char* command;
        int loops;
        int position;
        bool playing;
        int sequence;
    } cases[] = {
        { "Stop", 0, 0, false, 0 },  // on the last step of a single pass: back at the start
        { "Stop", -1, 0, false, 0 },
        { "Pause", -1, 2, false, 0 }, // stays where it is
        { "Start", 0, 2, true, 0 },   // already playing: the step moves on (to the end of the pass)
        { "Switch", -1, 2, true, 1 }, // another sequence chosen: the old one stays put
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        animation.ReleaseContents(nullptr, nullptr);
        ASSERT_TRUE(Read(StepsXml(3, 100, { { 2, { c.command, "" } } })));
        animation.SetSequence(0);
        animation.SetPosition(0, 2);
        animation.loopsLeft = c.loops;
        animation.playing = true;
        // The first frame only starts the timer; the second reaches the step's time and runs the
        // command once.
        Run(2, 100);
        EXPECT_EQ(animation.GetPosition(0), c.position);
        EXPECT_EQ(animation.playing, c.playing);
        EXPECT_EQ(animation.currentSequence, c.sequence);
    }
}

TEST_F(AnimationCommandFixture, GotoFrameJumpsAndTheStepMovesOnFromThere)
{
    // next is where the sequence stands after the jump and the ordinary move that follows it, so
    // it is normally the target plus one: "3" jumps to 3 and shows 4. To show step n next, the
    // params must therefore name n - 1, which is why -1 is a valid target.
    struct Case {
        const char* params;
        int at;
        int rangeEnd;
        int loops;
        int next;
    } cases[] = {
        { "3", 0, 5, -1, 4 },
        { "0", 5, 5, -1, 1 },
        { "x", 2, 5, -1, 1 },  // not a number: step 0
        { "-1", 3, 5, -1, 0 }, // one before the first step
        { "-7", 3, 5, -1, 0 }, // clamped to that
        { "99", 1, 5, -1, 0 }, // clamped to the last step: the pass ends and starts again
        { "99", 1, 5, 0, 5 },  // ... or rests at the end
        { "5", 0, 3, -1, 0 },  // past the range end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.params) + " at " + std::to_string(c.at));
        animation.ReleaseContents(nullptr, nullptr);
        ASSERT_TRUE(Read(StepsXml(6, 100, { { c.at, { "GotoFrame", c.params } } })));
        animation.SetSequence(0);
        // Set after SetSequence, which would put the end back to 5.
        animation.rangeEnd = c.rangeEnd;
        animation.SetPosition(0, c.at);
        animation.loopsLeft = c.loops;
        animation.playing = true;
        // Frame 1 starts the timer, frame 2 runs the jump and the move after it. A third frame
        // could already move on from the position being checked.
        Run(2, 100);
        EXPECT_EQ(animation.GetPosition(0), c.next);
    }
}

// The game side of the scene commands, recording what it is asked.
struct RecordingScenePort : ENG_AnimationScenePort {
    // Only the entity named as owner belongs to a node. For any other, or for null, the answer is
    // false and name stays as it was.
    bool FindNodeByEntity(const ENG_Entity2d* entity, std::string& name) override
    {
        if (!entity || entity != ownerEntity)
            return false;
        name = "self";
        return true;
    }
    bool HasNode(const std::string& name) override { return nodes.count(name) != 0; }
    void SetNodeVisible(const std::string& name, bool visible) override
    {
        calls.push_back((visible ? "show " : "hide ") + name);
    }
    void RunItemClickTasks(const std::string& item, const std::string& state) override
    {
        calls.push_back("tasks " + item + "|" + state);
    }
    const ENG_Entity2d* ownerEntity = nullptr;
    // "ghost" is left out on purpose: Hide asks whether a node exists and does nothing for it,
    // whereas Replace passes the name on to be shown unasked.
    std::set<std::string> nodes { "self", "door", "open" };
    std::vector<std::string> calls;
};

TEST(AnimationCommandTest, SceneCommandsGoThroughTheScenePort)
{
    // A plain test without a fixture, so the commands are registered here. Otherwise Find could
    // return null and the call through it below would crash.
    RegisterCommands();
    struct Case {
        // Hide without params means the owner's own node; without an owner there is none to hide.
        // Replace hides the owner's node first and then shows the named one. RunTasks splits at
        // the first semicolon only, so "chest;a;b" is item "chest" with state "a;b", and without a
        // semicolon it does nothing.
        const char* command;
        const char* params;
        bool owned;
        std::vector<std::string> calls;
    } cases[] = {
        { "Hide", "door", true, { "hide door" } },
        { "Hide", "", true, { "hide self" } },
        { "Hide", "", false, {} },
        { "Hide", "ghost", true, {} },
        { "Replace", "open", true, { "hide self", "show open" } },
        { "Replace", "ghost", true, { "hide self", "show ghost" } },
        { "Replace", "open", false, { "show open" } },
        { "RunTasks", "chest;opened", true, { "tasks chest|opened" } },
        { "RunTasks", "chest;", true, { "tasks chest|" } },
        { "RunTasks", "chest;a;b", true, { "tasks chest|a;b" } },
        { "RunTasks", ";x", true, { "tasks |x" } },
        { "RunTasks", "chest", true, {} },
        { "RunTasks", "", true, {} },
    };
    ENG_Entity2d entity;
    RecordingScenePort port;
    port.ownerEntity = &entity;
    // Install keeps a pointer to this local object, so it has to be taken out again before the
    // test ends.
    ENG_AnimationScenePort::Install(&port);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.params);
        ENG_Animation animation;
        animation.owner = c.owned ? &entity : nullptr;
        port.calls.clear();
        ENG_AnimationCommand::Find(c.command)->Execute(&animation, c.params);
        EXPECT_EQ(port.calls, c.calls);
    }

    // Every command leaves a null animation alone, and without a port the
    // scene commands do nothing.
    port.calls.clear();
    // The params would make sense to RunTasks, so it is the null animation alone that holds the
    // commands back. Each one, Sound included, then returns 0.
    for (const char* name : { "Replace", "RunTasks", "Hide", "Pause", "Start", "Stop", "Sound", "GotoFrame" })
        EXPECT_EQ(ENG_AnimationCommand::Find(name)->Execute(nullptr, "door;x"), 0) << name;
    ENG_AnimationScenePort::Install(nullptr);
    ENG_Animation animation;
    animation.owner = &entity;
    for (const char* name : { "Replace", "RunTasks", "Hide" })
        ENG_AnimationCommand::Find(name)->Execute(&animation, "door;x");
    // One check covers both loops: the first ran with the port installed but no animation, the
    // second with an animation but no port.
    EXPECT_TRUE(port.calls.empty());
}

struct AnimationSoundTest : soundtest::SoundFixture {
    void SetUp() override
    {
        SoundFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
        // sound manager that has started.
        ASSERT_EQ(sounds->InitOffline(), 0);
        RegisterCommands();
        TimerManager::Instance()->ResumeAll();
    }
};

TEST_F(AnimationSoundTest, SoundCommandPlaysOnTheSoundChannel)
{
    // The same name is registered under two channels with a file each, so the checks can tell that
    // the command looked on "Sound" and not on "GUI". Each file holds one second of mono sound,
    // 44100 samples at 44100 Hz.
    ASSERT_EQ(sounds->AddSound("Sound", "ding", test::WriteSound(dir.str() + "/ding.wav", test::SoundFormat::Wav16,
                                                    44100, 1, test::ConstantSamples(44100, 1, 0.2f))),
        0);
    ASSERT_EQ(sounds->AddSound("GUI", "ding", test::WriteSound(dir.str() + "/gui.wav", test::SoundFormat::Wav16,
                                                  44100, 1, test::ConstantSamples(44100, 1, 0.2f))),
        0);
    ENG_Animation animation;
    SizedFrames loader;
    tinyxml2::XMLDocument document;
    document.Parse(StepsXml(2, 50, { { 1, { "Sound", "ding" } } }).c_str());
    ASSERT_TRUE(ReadAnimationDocument(document, "sound.xml", animation, loader));
    animation.SetSequence(0);
    animation.playing = true;
    // With 50 ms steps frame 1 starts the timer, frame 2 ends step 0 and frame 3 ends step 1,
    // whose command plays the sound.
    for (int frame = 0; frame < 3; ++frame) {
        TimerManager::Instance()->Update(50);
        animation.Step();
    }
    EXPECT_EQ(audio::GetActivity(sounds->GetSoundHandle("Sound", "ding")), audio::kPlaying);
    EXPECT_NE(audio::GetActivity(sounds->GetSoundHandle("GUI", "ding")), audio::kPlaying);
    // The command passes on the sound manager's result, so a name that isn't found can be told
    // from success by the return value.
    EXPECT_EQ(g_sound.Execute(&animation, ""), SoundManager::kUnknownSound);
    // The animation is a local here and SoundFixture doesn't know it, so its timer and images are
    // released by hand.
    animation.ReleaseContents(nullptr, nullptr);
}

} // namespace

// When a step's picture next changes by itself: where its cross-fade begins
// (a soft fade moves the current and the next frame's weights over the
// last part of the step, a solid one the previous frame's over the first
// part too), else at the step's end; -1 while it fades.
TEST(AnimationChangeTest, APictureChangesWhereItsFadeBeginsOrAtTheStepsEnd)
{
    struct Case {
        int fadeType;
        float begin, end;
        uint32_t time;
        // elapsed is the time since the step began, ms the wait still ahead from there. An overdue
        // step gives a wait below zero, such as 180 - 200 = -20.
        int64_t elapsed, ms;
    };
    const int soft = ENG_ANIMATION_FADE_SOFT, solid = ENG_ANIMATION_FADE_SOLID;
    const Case cases[] = {
        { soft, 0.4f, 0.4f, 180, 0, 108 },
        { soft, 0.4f, 0.4f, 180, 100, 8 },
        { soft, 0.4f, 0.4f, 180, 110, -1 },
        { soft, 0.0f, 0.25f, 200, 0, 150 },
        { soft, 0.0f, 0.0f, 180, 50, 130 },
        { soft, 0.0f, 0.0f, 180, 200, -20 }, // due: at once
        { soft, 0.0f, 0.0f, 0, 0, 0 },       // a step of no time moves on every frame
        { solid, 0.0f, 0.25f, 200, 10, -1 },
        { solid, 0.0f, 0.25f, 200, 100, 100 },
        { solid, 0.5f, 0.0f, 200, 20, 80 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fadeType << " " << c.begin << "/" << c.end << " " << c.time << " at "
                                          << c.elapsed);
        // Soft with 0.4 at 180 ms: the fade takes the last 72 ms and so begins at 108, which
        // leaves 108 from the start and 8 at 100. Solid with end 0.25 at 200 ms fades during the
        // first 50 ms, so 10 gives -1, while at 100 the next change is the step's end, 100 ms
        // away.
        EXPECT_EQ(ENG_Animation::MsUntilPictureChanges(c.fadeType, c.begin, c.end, c.time, c.elapsed), c.ms);
        // Up to the change the weights stand still.
        if (c.ms > 0 && c.time > 0) {
            ENG_Animation animation;
            animation.fadeType = c.fadeType;
            animation.SetFadeFactors(c.begin, c.end);
            uint8_t a[3], b[3];
            animation.GetFrameWeights(float(c.elapsed) / float(c.time), a[0], a[1], a[2]);
            // The last millisecond before the change is compared with the present one: from 0 with
            // a wait of 108 that is 107 / 180 = 0.594, just short of the fade's start at 0.6.
            animation.GetFrameWeights(float(c.elapsed + c.ms - 1) / float(c.time), b[0], b[1], b[2]);
            EXPECT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]);
        }
    }
}

// A fade moved in steps: within each piece the weights stand still, they
// change exactly where the answer says, never after the step's end, and a
// step shows only a few looks (so that a holder keeping a picture of each
// makes them once).
TEST(AnimationChangeTest, ASteppedFadeShowsAFewLooksAndSaysWhenEachEnds)
{
    struct Case {
        int fadeType;
        float begin, end;
        uint32_t time;
        // The wished length of one piece of the fade. The number of pieces is the fade's length
        // divided by it, rounded down but at least 1: 72 ms by 24 gives three, 72 by 17 gives
        // four, and 50 by 100 gives one.
        int stepMs;
        // The number of different weight sets within one step, the still part included. Solid with
        // 0.5 and 0.25 at 200 ms has two pieces in the first 50 ms, a still part up to 100 and
        // four pieces after it: seven.
        int looks;
        int64_t firstChangeMs;
    };
    const int soft = ENG_ANIMATION_FADE_SOFT, solid = ENG_ANIMATION_FADE_SOLID;
    const Case cases[] = {
        { soft, 0.4f, 0.4f, 180, 24, 4, 108 },   // still, then three pieces of 24 ms
        { soft, 0.4f, 0.4f, 180, 17, 5, 108 },   // four pieces
        { soft, 0.0f, 0.25f, 200, 100, 2, 150 }, // a fade shorter than a piece: one piece
        { solid, 0.5f, 0.25f, 200, 25, 7, 25 },  // two pieces, still, four pieces
        { solid, 0.6f, 0.6f, 100, 25, 4, 25 },   // the two parts meet: one of four pieces
        { soft, 0.0f, 0.0f, 180, 24, 1, 180 },   // no fade: one look to the step's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fadeType << " " << c.begin << "/" << c.end << " " << c.time << " by "
                                          << c.stepMs);
        ENG_Animation animation;
        animation.fadeType = c.fadeType;
        animation.SetFadeFactors(c.begin, c.end);
        // One entry for each millisecond of the step, filled first so that the checks below can
        // look ahead from any moment to the change it promises.
        std::vector<std::array<uint8_t, 3>> weights(c.time);
        std::vector<int64_t> ms(c.time);
        for (uint32_t at = 0; at < c.time; ++at) {
            float progress = -1.0f;
            // SteppedFade returns the wait and writes the progress to draw with. That progress
            // goes into GetFrameWeights in place of at / time, which is what keeps the weights
            // equal throughout a piece.
            ms[at] = ENG_Animation::SteppedFade(c.fadeType, c.begin, c.end, c.time, c.stepMs, at, &progress);
            animation.GetFrameWeights(progress, weights[at][0], weights[at][1], weights[at][2]);
        }
        EXPECT_EQ(ms[0], c.firstChangeMs);
        int looks = 1;
        for (uint32_t at = 0; at < c.time; ++at) {
            // A wait of 0 would have a caller ask again at once and would leave the loop below
            // with nothing to compare.
            ASSERT_GE(ms[at], 1) << "at " << at;
            ASSERT_LE(int64_t(at) + ms[at], int64_t(c.time)) << "at " << at;
            const auto changeAt = uint32_t(int64_t(at) + ms[at]);
            for (uint32_t k = at; k < changeAt; ++k)
                ASSERT_EQ(weights[k], weights[at]) << "from " << at << " to " << k;
            // A change at the step's end belongs to the next step and lies one past the end of the
            // vector, so only changes inside the step are compared.
            if (changeAt < c.time)
                ASSERT_NE(weights[changeAt], weights[at]) << "at " << changeAt;
            if (at > 0 && weights[at] != weights[at - 1])
                ++looks;
        }
        EXPECT_EQ(looks, c.looks);
    }
}

// The pass learns when the animation next changes also from a pass in
// which a step moved on, and, with its fade in steps, while it fades: it
// may wait until then instead of guessing.
TEST_F(AnimationFixture, EveryStepSaysWhenItsPictureNextChanges)
{
    ASSERT_TRUE(Read(StepsXml(3, 100)));
    animation.SetSequence(0);
    animation.playing = true;
    // A first step with no time passing starts the timer, so the 110 ms that follow are counted in
    // full.
    Run(1, 0);
    NextChange& changes = PassChanges();
    // Begin opens a new pass on the shared record. It has to come before the step, which reports
    // to that record when its picture changes next.
    changes.Begin();
    EXPECT_EQ(Run(1, 110), (std::vector<int> { 1 }));
    EXPECT_FALSE(changes.IsUnknown());
    // The step was 10 ms overdue, but the timer restarts at zero when the position moves, so the
    // new step has its full 100 ms ahead and not 90.
    EXPECT_EQ(changes.DueMs(), 100);

    animation.SetFadeFactors(0.4f, 0.4f);
    // With 0.4 on 100 ms steps the fade begins at 60 ms, and its 40 ms are shown in two pieces of
    // 20.
    animation.fadeStepMs = 20;
    int64_t untilChange = 0;
    uint8_t shown[3] = {};
    animation.GetDrawWeights(shown[0], shown[1], shown[2]);
    // 60 passes of 5 ms make 300 ms, enough to go through still parts, fades and moves to another
    // step.
    for (int pass = 0; pass < 60; ++pass) {
        changes.Begin();
        const int position = animation.GetPosition(0);
        Run(1, 5);
        ASSERT_FALSE(changes.IsUnknown()) << "pass " << pass;
        uint8_t now[3] = {};
        animation.GetDrawWeights(now[0], now[1], now[2]);
        // A move to another step counts as a change even if the weights happen to be equal,
        // because they then belong to other frames.
        const bool changed = position != animation.GetPosition(0) || std::memcmp(now, shown, 3) != 0;
        // Nothing changes before the time told in the pass before.
        untilChange -= 5;
        // untilChange is the wait told by the pass before, less the 5 ms since. A picture that
        // changes while some of it is left would have been missed by a holder that slept that
        // long. Being told too early is allowed, as it only costs an extra pass. The first pass
        // has no earlier answer and starts from 0.
        if (changed)
            EXPECT_LE(untilChange, 0) << "pass " << pass;
        std::memcpy(shown, now, 3);
        untilChange = changes.DueMs();
    }
}
