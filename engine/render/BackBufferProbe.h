#pragma once

#include <cstdint>

// Finds out, over the frames a window shows, whether its back buffer still
// holds a frame after the frame's swap (a swap that copies the buffer out)
// or holds something else (an older frame the swap exchanged it for, or
// nothing). Each frame is cleared to a shade of its own before it draws; the
// caller reads the frame's corner pixel (red, green and blue) before and
// after its swap and gives both here.
class BackBufferProbe {
public:
    enum class Answer { Unknown, Kept, NotKept };

    // The red level (1 to 3 of 255) the next frame is cleared to.
    int NextShade() const { return frames_ % 3 + 1; }

    // One frame's corner before and after its swap. A buffer that differs
    // from the frame after the swap is not kept. The same pixel shows the
    // buffer kept only when the buffer could not hold it otherwise: it is
    // not black (a buffer the swap cleared) nor the corner of either frame
    // before (a buffer exchanged for an older one); three such frames
    // decide. After kGiveUp frames that tell nothing (a picture over the
    // corner) the buffer is taken as not kept.
    Answer Saw(uint32_t drawn, uint32_t after)
    {
        if (answer_ != Answer::Unknown)
            return answer_;
        const bool telling = drawn != 0 && frames_ >= 2 && drawn != before_[0] && drawn != before_[1];
        if (after != drawn)
            answer_ = Answer::NotKept;
        else if (telling && ++kept_ == 3)
            answer_ = Answer::Kept;
        before_[1] = before_[0];
        before_[0] = drawn;
        if (++frames_ == kGiveUp && answer_ == Answer::Unknown)
            answer_ = Answer::NotKept;
        return answer_;
    }

    Answer Result() const { return answer_; }

    static constexpr int kGiveUp = 60;

private:
    Answer answer_ = Answer::Unknown;
    int frames_ = 0;
    int kept_ = 0;
    uint32_t before_[2] = {};
};
