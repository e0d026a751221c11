#pragma once

#include <cstdint>

// Tells the main loop, frame by frame, whether the game frame has to be
// drawn at all: a frame that would look like the one on screen is neither
// drawn nor shown, so a game where nothing moves (a menu waiting for a
// click) costs next to nothing. Frames are compared by their signatures
// (GLState: everything a frame draws, hashed). While frames keep changing
// they are drawn at once, signed as they are drawn; once one comes out like
// the one before it, the next ones are first signed in a dry pass, which
// draws nothing, and drawn only when they differ from the one shown; so
// are the frames after one that changed only a small part of the window
// (the dry pass tells which part, and only that part is drawn).
class StillFrames {
public:
    // Whether the next frame is signed dry before it is drawn.
    bool SignDryFirst() const { return still_; }
    // After a dry pass: whether the frame must be drawn (it differs from
    // the one shown, or a redraw was asked for).
    bool MustDraw(uint64_t drySignature, bool redrawAsked) const
    {
        return redrawAsked || !shownKnown_ || drySignature != shown_;
    }
    // A frame with this signature was drawn and shown. smallChange: it
    // changed a small part of the one before (the next is likely to change
    // as little, and is signed dry first to find out where).
    void Shown(uint64_t signature, bool smallChange = false)
    {
        still_ = (shownKnown_ && signature == shown_) || smallChange;
        shown_ = signature;
        shownKnown_ = true;
    }
    // A frame signed dry differs from the one shown in its signature but in
    // none of its pixels (a texture nobody draws changed): it counts as
    // shown, and frames stand still.
    void Unchanged(uint64_t signature)
    {
        shown_ = signature;
        shownKnown_ = true;
        still_ = true;
    }
    // What is on screen is not known any more.
    void Forget()
    {
        shownKnown_ = false;
        still_ = false;
    }

private:
    uint64_t shown_ = 0;
    bool shownKnown_ = false;
    bool still_ = false;
};
