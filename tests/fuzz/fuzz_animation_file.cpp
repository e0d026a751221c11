// Feeds arbitrary bytes to the animation file reader (frames are accepted
// without pictures), then selects, steps, jumps and weighs whatever it read
// and releases it.

#include "app/TimerManager.h"
#include "engine/Animation.h"
#include "engine/AnimationCommands.h"
#include "engine/AnimationReader.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>

namespace {

// Stands in for the picture and collision loaders without touching the disk. The file name
// "missing" makes both calls fail, so an input can reach the reader's failure paths by naming it.
class NoPictures : public ENG_AnimationFrameLoader {
public:
    bool LoadFrameImage(ENG_AnimationFrame&, const std::string& file) override { return file != "missing"; }
    bool LoadFrameCollision(ENG_AnimationFrame& frame, const std::string& file) override
    {
        // The rectangle is added before the result is decided, so a failed load also leaves an
        // area in the frame.
        CollisionParser::AddRectangle(frame.boundingAreas, file, 0, 0, 4, 4);
        return file != "missing";
    }
};

// The commands are function statics because Register gets their addresses, which must stay valid
// for every later input in the process.
void RegisterCommands()
{
    static ENG_AC_Start start;
    static ENG_AC_Pause pause;
    static ENG_AC_Stop stop;
    static ENG_AC_GotoFrame gotoFrame;
    static ENG_AC_Hide hide;
    static ENG_AC_Replace replace;
    static ENG_AC_RunTasks runTasks;
    ENG_AnimationCommand::Register("Start", &start);
    ENG_AnimationCommand::Register("Pause", &pause);
    ENG_AnimationCommand::Register("Stop", &stop);
    ENG_AnimationCommand::Register("GotoFrame", &gotoFrame);
    ENG_AnimationCommand::Register("Hide", &hide);
    ENG_AnimationCommand::Register("Replace", &replace);
    ENG_AnimationCommand::Register("RunTasks", &runTasks);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression does the registration and resumes the timers on the first input only;
    // later inputs skip it.
    static bool once = (RegisterCommands(), TimerManager::Instance()->ResumeAll(), true);
    (void)once;
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    ENG_Animation animation;
    NoPictures loader;
    const bool read = ReadAnimationDocument(document, "fuzz/anim.xml", animation, loader);
    uint8_t p = 0, c = 0, n = 0;
    if (read) {
        // The last input byte picks the sequence, from -128 to 127, so negative and too large
        // indexes are tried as well. A byte of 5 gives -123.
        const int pick = size ? int(data[size - 1]) - 128 : 0;
        animation.SetSequence(pick);
        animation.playing = true;
        // The remainder keeps the sign, so this ranges from -2 to 2.
        animation.loopsLeft = pick % 3;
        for (int frame = 0; frame < 64; ++frame) {
            // Uneven times below 200: 0, 37, 74, 111, 148, 185, then 222 % 200 = 22.
            TimerManager::Instance()->Update(uint32_t(frame * 37 % 200));
            animation.Step();
            animation.GetDrawWeights(p, c, n);
            animation.GetCurrentFrame();
        }
        animation.SetSequence(pick * 7);
        // A positive pick gives a reversed range, for example 5 to -5, and stepping has to cope
        // with it.
        animation.rangeStart = pick;
        animation.rangeEnd = -pick;
        for (int frame = 0; frame < 8; ++frame) {
            TimerManager::Instance()->Update(500);
            animation.Step();
        }
        animation.AddFrameBoundingRectangles("editor");
    }
    // Reached even when the reader refused the document, so the weights are also asked of whatever
    // a failed read left; -1 and 7.5 lie outside 0 to 1.
    for (float x : { -1.0f, 0.0f, 0.3f, 0.99f, 1.0f, 7.5f })
        animation.GetFrameWeights(x, p, c, n);
    animation.ReleaseContents(nullptr, nullptr);
    return 0;
}
