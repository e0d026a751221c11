#pragma once

#include <cstdint>

// Finds out, over the frames a window shows, whether its back buffer still
// holds a frame after the frame's swap (a swap that copies the buffer out)
// or holds something else (an older frame the swap exchanged it for, or
// nothing). The caller reads a patch of the frame before and after its swap
// and gives both here, each as a hash of the patch's red, green and blue
// (0 for a patch all black).
class BackBufferProbe {
public:
    enum class Answer { Unknown, Kept, NotKept };

    // One frame's patch before and after its swap. A buffer that differs
    // from the frame after the swap is not kept. The same pixel shows the
    // buffer kept only when the buffer could not hold it otherwise: it is
    // not black (a buffer the swap cleared) nor the patch of either frame
    // before (a buffer exchanged for an older one); three such frames
    // decide. After kGiveUp frames that tell nothing (nothing in the patch
    // changes) the buffer is taken as not kept.
    Answer Saw(uint64_t drawn, uint64_t after)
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

    static constexpr int kGiveUp = 600;

private:
    Answer answer_ = Answer::Unknown;
    int frames_ = 0;
    int kept_ = 0;
    uint64_t before_[2] = {};
};
