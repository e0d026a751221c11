#pragma once

#include <cstdint>
#include <vector>

// A rectangle of window pixels in OpenGL's bottom-left convention: x0 <= x
// < x1, y0 <= y < y1. Empty when it holds no pixel.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    int64_t Area() const { return Empty() ? 0 : int64_t(x1 - x0) * int64_t(y1 - y0); }
    bool Intersects(const PixelBox& other) const;
    // The smallest box holding both (an empty box adds nothing).
    PixelBox Union(const PixelBox& other) const;
    PixelBox Intersection(const PixelBox& other) const;
    bool Contains(const PixelBox& other) const;
    bool operator==(const PixelBox&) const = default;
};

// One draw of a frame as frames are compared: a hash of everything that
// decides its pixels (vertices, texture and the texture's pixels, states,
// matrices, viewport, clipping) and the box of window pixels it may change.
struct DrawRecord {
    uint64_t hash = 0;
    PixelBox box;
    bool operator==(const DrawRecord&) const = default;
};

// Where two frames, each given as the draws that made it in order, may have
// different pixels. The draws of both are matched up in order (equal draws
// pair off, a draw added, removed or changed is left over); a pixel that no
// left-over draw of either frame touches is made by the same draws in the
// same order in both frames, so it is the same (each frame draws over what
// the one before left only where its draws reach: the frames are expected to
// begin with a clear of the whole window). The damage is the boxes of the
// left-over draws, merged into a few boxes; the whole window when they
// cover much of it.
struct FrameDamage {
    bool whole = false;
    std::vector<PixelBox> boxes;

    bool None() const { return !whole && boxes.empty(); }
    int64_t Area() const;

    static FrameDamage Whole()
    {
        FrameDamage damage;
        damage.whole = true;
        return damage;
    }
};

// At most this many boxes: each draw that reaches several is drawn once per
// box it reaches.
constexpr int kMaxDamageBoxes = 4;
// Beyond this share of the window's pixels the whole window is drawn.
constexpr double kWholeDamageShare = 0.5;

// The damage between the frame shown and the next one, in a window of that
// size.
FrameDamage CompareFrames(const std::vector<DrawRecord>& shown, const std::vector<DrawRecord>& next, int width,
    int height);

// Merges the boxes (clipped to the window) into at most kMaxDamageBoxes,
// joining overlapping ones first and then those whose joining adds the
// fewest pixels; whole when they cover more than kWholeDamageShare.
FrameDamage MergeDamage(std::vector<PixelBox> boxes, int width, int height);

// The boxes a frame of that damage is copied to the window in. Each copy
// costs the window system a round trip, about as much as copying
// kCopyJoinSlack pixels more: two boxes whose smallest box round them holds
// fewer pixels than that besides their own are copied as that one box.
// Whatever it joins, every pixel of the boxes given lies in a box answered.
constexpr int64_t kCopyJoinSlack = 65536;
std::vector<PixelBox> JoinForCopy(std::vector<PixelBox> boxes, int64_t slack = kCopyJoinSlack);

// Strip `index` of `count` bands of whole rows a window of that size is cut
// into, from the top (rows counted from the bottom, as OpenGL does); the
// strips hold every row once. Empty for an index out of range.
PixelBox WindowStrip(int index, int count, int width, int height);

// What the window's back buffer holds: the draws of the frame shown last,
// while they are known (a back buffer the swap keeps, a frame whose pixels
// were all drawn).
class ShownFrame {
public:
    bool Known() const { return known_; }
    // Where a frame of these draws, in a window of that size, differs from
    // the one shown; the whole window while that is not known.
    FrameDamage DamageTo(const std::vector<DrawRecord>& next, int width, int height) const
    {
        if (!known_ || width != width_ || height != height_)
            return FrameDamage::Whole();
        return CompareFrames(records_, next, width, height);
    }
    void Shown(std::vector<DrawRecord> records, int width, int height)
    {
        records_ = std::move(records);
        width_ = width;
        height_ = height;
        known_ = true;
    }
    void Forget()
    {
        records_.clear();
        known_ = false;
    }

private:
    std::vector<DrawRecord> records_;
    int width_ = 0;
    int height_ = 0;
    bool known_ = false;
};

// Whether a quad fills every pixel of the box: its corners, in window
// pixels, given in the order of a triangle strip (the triangles (0, 1, 2)
// and (2, 1, 3)), lie on a rectangle along the window's axes that holds the
// box, with corners 1 and 2 opposite, so that the two triangles meet on a
// diagonal and together cover the rectangle. A pixel is filled when its
// centre lies inside.
bool QuadFillsBox(const double (*corners)[2], const PixelBox& box);
