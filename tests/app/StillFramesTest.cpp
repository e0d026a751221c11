#include "app/StillFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The main loop's decisions over a run of frames: each frame's signature,
// whether a redraw was asked for, and whether the frame is drawn.
TEST(StillFramesTest, AFrameLikeTheOneShownIsNotDrawnUntilSomethingChanges)
{
    struct Frame {
        uint64_t signature;
        bool redrawAsked;
        bool drawn;
    };
    const Frame frames[] = {
        { 1, false, true }, // the first frame
        { 2, false, true }, // changing: drawn at once, no dry pass
        { 2, false, true }, // the first still one is drawn; from here dry passes
        { 2, false, false },
        { 2, false, false },
        { 2, true, true }, // the window asked for its content
        { 2, false, false },
        { 3, false, true }, // the first change is drawn at once
        { 4, false, true },
        { 4, false, true },
        { 4, false, false },
    };
    StillFrames still;
    int index = 0;
    for (const Frame& frame : frames) {
        SCOPED_TRACE("frame " + std::to_string(index++));
        bool drawn = true;
        if (still.SignDryFirst())
            drawn = still.MustDraw(frame.signature, frame.redrawAsked);
        if (drawn)
            still.Shown(frame.signature);
        EXPECT_EQ(drawn, frame.drawn);
    }
    // Forgotten (the window was made anew): drawn again.
    still.Forget();
    EXPECT_FALSE(still.SignDryFirst());
    EXPECT_TRUE(still.MustDraw(4, false));
}

// A frame that changed a small part of the window is followed by dry
// passes (to find the part the next one changes); a dry frame whose pixels
// turn out the same as the ones shown (a texture nobody draws changed)
// counts as shown, and the frames stand still.
TEST(StillFramesTest, SmallChangesAreSignedDryFirstAndAnUnchangedFrameStandsStill)
{
    StillFrames still;
    still.Shown(1);
    still.Shown(2); // changing
    EXPECT_FALSE(still.SignDryFirst());
    still.Shown(3, true); // a small change: the next one is looked at first
    EXPECT_TRUE(still.SignDryFirst());
    EXPECT_TRUE(still.MustDraw(4, false));
    still.Unchanged(4);
    EXPECT_TRUE(still.SignDryFirst());
    EXPECT_FALSE(still.MustDraw(4, false));
    still.Shown(5); // a large change: drawn at once from here
    EXPECT_FALSE(still.SignDryFirst());
}

} // namespace
