/*
 * Turns a parsed animation document into the frames, sequences and timers of an ENG_Animation.
 * ReadAnimationDocument checks the root and takes the fade settings, then runs ReadFrames before
 * ReadSequences, because steps refer to frames by index and take their sizes from the frame
 * images. Pictures and collision areas come through the caller's loader. Errors found here go
 * through Fail, which logs them and keeps the text for the calling thread, and whatever was built
 * before the error stays in the animation.
 */
#include "engine/AnimationReader.h"

#include "app/TimerManager.h"
#include "engine/Animation.h"
#include "engine/DebugLog.h"
#include "engine/Image.h"

#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace {

// One text per thread, so animations read at the same time on different threads do not overwrite
// each other's reason.
thread_local std::string t_problem;

// The result is false in every case, so a caller can log, record the reason and leave in a single
// return statement.
bool Fail(const char* text)
{
    EngineLog(text, DebugLog::ERROR);
    t_problem = text;
    return false;
}

const char* SkipSpace(const char* text)
{
    // The cast is needed because isspace is undefined for negative values other than EOF, which
    // bytes above 127 become where char is signed.
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

// Atomic because several threads may name timers at once; the increment comes before the use, so
// the first number appended is 1.
std::atomic<unsigned> g_timerCounter { 0 };

bool ReadFrames(const tinyxml2::XMLElement* first, ENG_Animation& animation, ENG_AnimationFrameLoader& loader)
{
    for (const tinyxml2::XMLElement* e = first; e; e = e->NextSiblingElement("frame")) {
        const char* name = e->Attribute("name");
        if (!name)
            return Fail("The frame doesn't have a \"name\" attribute");
        const char* file = e->Attribute("file");
        if (!file)
            return Fail("The frame doesn't have a \"file\" attribute");
        // Listed before its parts are loaded, so a failure releases them.
        ENG_AnimationFrame& frame = animation.frames.emplace_back();
        frame.name = name;
        // No Fail here: the reason reported is the text ReadAnimationDocument stored before it
        // began.
        if (!loader.LoadFrameImage(frame, file))
            return false;
        frame.offsetX = ReadLeadingInt(e->Attribute("offset_x"));
        frame.offsetY = ReadLeadingInt(e->Attribute("offset_y"));
        if (const char* collision = e->Attribute("collision")) {
            EngineLog("Parsing collision file", DebugLog::BEGIN);
            EngineInfo("File name:", collision);
            if (!loader.LoadFrameCollision(frame, collision))
                return Fail("Fatal error, cannot load the collision xml file");
            EngineLog("Collision file loaded", DebugLog::END);
        }
    }
    return true;
}

bool ReadSequences(const tinyxml2::XMLElement* first, const std::string& fileName, ENG_Animation& animation)
{
    // Sequences name frames; the first frame of a name wins.
    std::unordered_map<std::string, int> frameIndex;
    for (size_t i = 0; i < animation.frames.size(); ++i)
        frameIndex.emplace(animation.frames[i].name, int(i));

    TimerManager* timers = TimerManager::Instance();
    for (const tinyxml2::XMLElement* e = first; e; e = e->NextSiblingElement("sequence")) {
        const char* name = e->Attribute("name");
        if (!name)
            return Fail("The sequence doesn't have a \"name\" attribute");
        ENG_AnimationSequence& sequence = animation.sequences.emplace_back();
        sequence.name = name;
        // The loader thread and the map preloader read animations at the
        // same time: a name found free may be taken before it is added.
        // Every sequence has a timer of its own (another's would go with
        // the other animation), so the next free name is looked for then.
        // The sequence's steps tell the main loop when they are due
        // (ENG_Animation::Step), not its timer.
        do
            sequence.timerName = MakeAnimationTimerName(fileName, name);
        while (!timers->AddTimer(sequence.timerName, true, TimerSpace::Animation, Timer::kNoLimit));
        // Set only once AddTimer has accepted the name, so the flag never covers a timer that
        // belongs to another sequence.
        sequence.ownsTimer = true;

        const tinyxml2::XMLElement* step = e->FirstChildElement("frame");
        if (!step)
            return Fail("There are no frames in the sequence to parse");
        if (!step->Attribute("name"))
            return Fail("The frame sequence doesn't have a \"name\" attribute");
        for (; step; step = step->NextSiblingElement("frame")) {
            const char* frameName = step->Attribute("name");
            // Only the first step gets the message about a missing name; a later step without one
            // ends as an unknown frame.
            auto found = frameName ? frameIndex.find(frameName) : frameIndex.end();
            if (found == frameIndex.end())
                return Fail("Unknown frame in sequences");
            ENG_SequenceStep& added = sequence.steps.emplace_back();
            added.frameIndex = found->second;
            // A missing time keeps the step's default, while one that is present but has no
            // leading number becomes 0.
            if (const char* time = step->Attribute("time"))
                added.time = ReadLeadingInt(time);
            if (const char* command = step->Attribute("command"))
                added.command = command;
            if (const char* params = step->Attribute("params"))
                added.params = params;
            // Width and height grow separately: frames of 40 x 10 and 20 x 30 give a sequence of
            // 40 x 30.
            if (const ENG_Image* image = animation.frames[size_t(found->second)].image) {
                sequence.width = std::max(sequence.width, int(image->width));
                sequence.height = std::max(sequence.height, int(image->height));
            }
        }
        // The counts are set after the last step, so a sequence that fails halfway is in the list
        // but not in sequenceCount.
        sequence.stepCount = int(sequence.steps.size());
        ++animation.sequenceCount;
    }
    return true;
}

} // namespace

int ReadLeadingInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping at one above INT_MAX keeps the next multiplication within long long and still
        // lets a negative number reach INT_MIN: "-99999999999" gives -2147483648, the same digits
        // without the sign 2147483647.
        if (value > 1LL + INT_MAX)
            value = 1LL + INT_MAX;
    }
    if (negative)
        value = -value;
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : int(value));
}

float ReadLeadingFloat(const char* text)
{
    if (!text)
        return 0.0f;
    const char* p = SkipSpace(text);
    // from_chars accepts no leading plus, so it is skipped here. "+-5" keeps its plus and
    // therefore reads as 0 instead of -5.
    if (*p == '+' && p[1] != '-')
        ++p;
    float value = 0.0f;
    // from_chars ignores the locale, so "0.25" reads the same where the decimal sign is a comma.
    // It stops at the first character that does not fit ("0.5x" gives 0.5); a number out of range
    // gives 0.
    auto result = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0f;
}

std::string MakeAnimationTimerName(const std::string& fileName, const std::string& sequenceName)
{
    size_t cut = fileName.rfind('\\');
    if (cut == std::string::npos)
        cut = fileName.rfind('/');
    const std::string base = (cut == std::string::npos ? fileName : fileName.substr(cut + 1)) + sequenceName;
    TimerManager* timers = TimerManager::Instance();
    std::string name = base;
    // The number is appended to base, not to the last attempt: "anims/door.xml" with "open" gives
    // "door.xmlopen", then "door.xmlopen1" if the counter was 0. A free name is not reserved by
    // this check, so the caller must still look at what AddTimer answers.
    while (timers->HasTimer(name, TimerSpace::Animation))
        name = base + std::to_string(++g_timerCounter);
    return name;
}

bool ReadAnimationDocument(const tinyxml2::XMLDocument& document, const std::string& fileName,
    ENG_Animation& animation, ENG_AnimationFrameLoader& loader)
{
    // Covers the one failure that does not pass through Fail. It also stays after a successful
    // read, so the text means something only after a false result.
    t_problem = "a frame's picture did not load";
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::strcmp(root->Name(), "animation") != 0)
        return Fail("Invalid name for document root, should be <animation>");

    // Without the attribute the animation keeps the fade type it came with, whereas missing fade
    // factors are set to 0.
    if (const char* type = root->Attribute("fade_type"))
        animation.fadeType = std::strcmp(type, "solid") == 0 ? ENG_ANIMATION_FADE_SOLID : ENG_ANIMATION_FADE_SOFT;
    animation.SetFadeFactors(ReadLeadingFloat(root->Attribute("begin_fade_factor")),
        ReadLeadingFloat(root->Attribute("end_fade_factor")));

    const tinyxml2::XMLElement* frames = root->FirstChildElement("frames");
    if (!frames)
        return Fail("Invalid name for frames child, should be <frames>");
    const tinyxml2::XMLElement* frame = frames->FirstChildElement("frame");
    if (!frame)
        return Fail("There are no frames to parse");
    if (!ReadFrames(frame, animation, loader))
        return false;

    // The search starts after <frames>, so a <sequences> element placed before it is not found.
    const tinyxml2::XMLElement* sequences = frames->NextSiblingElement("sequences");
    if (!sequences)
        return Fail("Invalid name for sequences child, should be <sequences>");
    const tinyxml2::XMLElement* sequence = sequences->FirstChildElement("sequence");
    if (!sequence)
        return Fail("There are no sequences to parse");
    return ReadSequences(sequence, fileName, animation);
}

// The reference is to the thread's own string, which its next read overwrites; copy it to keep it
// longer.
const std::string& LastAnimationReadProblem() { return t_problem; }
