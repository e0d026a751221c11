#pragma once

#include <string>

namespace tinyxml2 {
class XMLDocument;
}

class ENG_Animation;
struct ENG_AnimationFrame;

// Animation file (XML):
//   <animation fade_type="soft|solid" begin_fade_factor="0.25" end_fade_factor="0">
//     <frames>
//       <frame name="a" file="a.png" offset_x="0" offset_y="0" collision="a_areas.xml"/> ...
//     </frames>
//     <sequences>
//       <sequence name="idle">
//         <frame name="a" time="150" command="Sound" params="click"/> ...
//       </sequence> ...
//     </sequences>
//   </animation>
// Numbers are read as their leading decimal part (a malformed one reads as
// 0); the fade factors are clamped to 0..1; a fade type other than "solid"
// is soft; a step lasts 150 ms unless it says otherwise.

// What reading a document asks of its caller for each frame.
class ENG_AnimationFrameLoader {
public:
    virtual ~ENG_AnimationFrameLoader() = default;
    // Loads the frame's picture named as the document writes it into
    // frame.image; false fails the read. A loader may leave the image null
    // (its size then counts as 0).
    virtual bool LoadFrameImage(ENG_AnimationFrame& frame, const std::string& file) = 0;
    // Adds the areas of the named collision file to the frame's list.
    virtual bool LoadFrameCollision(ENG_AnimationFrame& frame, const std::string& file) = 0;
};

// Reads a parsed document into an empty animation: fade settings, frames
// (through the loader), sequences and one started timer per sequence in
// TimerManager. A failure is logged in the engine log and gives false;
// whatever was made stays in the animation for the caller to release
// (ENG_Animation::ReleaseContents).
bool ReadAnimationDocument(const tinyxml2::XMLDocument& document, const std::string& fileName,
    ENG_Animation& animation, ENG_AnimationFrameLoader& loader);
// Why the calling thread's last ReadAnimationDocument gave false.
const std::string& LastAnimationReadProblem();

// A sequence's timer name: the file name of the animation path (after the
// last backslash, else after the last slash) followed by the sequence name;
// a name the animations' timers (TimerSpace::Animation) have already gets
// the next value of a process-wide counter appended.
std::string MakeAnimationTimerName(const std::string& fileName, const std::string& sequenceName);

// The leading decimal integer of a text (sign allowed, saturated to the int
// range); 0 when there is none.
int ReadLeadingInt(const char* text);
// The leading decimal number of a text; 0 when there is none.
float ReadLeadingFloat(const char* text);
