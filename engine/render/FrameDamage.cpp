#include "engine/render/FrameDamage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

bool PixelBox::Intersects(const PixelBox& other) const
{
    return !Empty() && !other.Empty() && x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
}

PixelBox PixelBox::Union(const PixelBox& other) const
{
    if (Empty())
        return other;
    if (other.Empty())
        return *this;
    return PixelBox { std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1) };
}

PixelBox PixelBox::Intersection(const PixelBox& other) const
{
    PixelBox box { std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1) };
    return box.Empty() ? PixelBox {} : box;
}

bool PixelBox::Contains(const PixelBox& other) const
{
    return other.Empty() || (x0 <= other.x0 && y0 <= other.y0 && other.x1 <= x1 && other.y1 <= y1);
}

int64_t FrameDamage::Area() const
{
    int64_t area = 0;
    for (const PixelBox& box : boxes)
        area += box.Area();
    return area;
}

namespace {

// How far ahead a mismatch looks for the draws to pair off again.
constexpr size_t kLookAhead = 24;

// Joins the two boxes (of two or more) whose joint box adds the fewest
// pixels to their own, when it adds fewer than the limit; answers whether
// it did.
bool JoinCheapest(std::vector<PixelBox>& boxes, int64_t limit)
{
    size_t bestA = 0, bestB = 1;
    int64_t bestAdded = -1;
    for (size_t a = 0; a < boxes.size(); ++a)
        for (size_t b = a + 1; b < boxes.size(); ++b) {
            const int64_t added = boxes[a].Union(boxes[b]).Area() - boxes[a].Area() - boxes[b].Area();
            if (bestAdded < 0 || added < bestAdded) {
                bestAdded = added;
                bestA = a;
                bestB = b;
            }
        }
    if (boxes.size() < 2 || bestAdded >= limit)
        return false;
    boxes[bestA] = boxes[bestA].Union(boxes[bestB]);
    boxes.erase(boxes.begin() + std::ptrdiff_t(bestB));
    return true;
}

} // namespace

FrameDamage MergeDamage(std::vector<PixelBox> boxes, int width, int height)
{
    const PixelBox window { 0, 0, width, height };
    if (window.Empty())
        return {};
    std::vector<PixelBox> kept;
    for (const PixelBox& box : boxes) {
        PixelBox inside = box.Intersection(window);
        if (!inside.Empty())
            kept.push_back(inside);
    }
    // Overlapping boxes become one (a pixel must be in one box only: each
    // box is drawn on its own, and blending twice would change it); then,
    // while there are too many, the two whose joining adds the fewest
    // pixels, which may overlap others again.
    for (;;) {
        bool joined = false;
        for (size_t a = 0; a < kept.size() && !joined; ++a)
            for (size_t b = a + 1; b < kept.size() && !joined; ++b)
                if (kept[a].Intersects(kept[b])) {
                    kept[a] = kept[a].Union(kept[b]);
                    kept.erase(kept.begin() + std::ptrdiff_t(b));
                    joined = true;
                }
        if (joined)
            continue;
        if (kept.size() <= size_t(kMaxDamageBoxes))
            break;
        JoinCheapest(kept, std::numeric_limits<int64_t>::max());
    }
    FrameDamage damage;
    damage.boxes = std::move(kept);
    if (double(damage.Area()) > kWholeDamageShare * double(window.Area()))
        return FrameDamage::Whole();
    return damage;
}

FrameDamage CompareFrames(const std::vector<DrawRecord>& shown, const std::vector<DrawRecord>& next, int width,
    int height)
{
    std::vector<PixelBox> changed;
    size_t i = 0, j = 0;
    while (i < shown.size() && j < next.size()) {
        if (shown[i] == next[j]) {
            ++i;
            ++j;
            continue;
        }
        // The nearest place where the two run on alike: the fewest draws
        // left over from either side (a draw changed in place leaves one of
        // each; one added or removed, one of one side).
        size_t skipShown = 1, skipNext = 1;
        bool found = false;
        for (size_t total = 1; total <= 2 * kLookAhead && !found; ++total)
            for (size_t a = 0; a <= total && !found; ++a) {
                const size_t b = total - a;
                if (a > kLookAhead || b > kLookAhead || i + a >= shown.size() || j + b >= next.size())
                    continue;
                if (shown[i + a] == next[j + b]) {
                    skipShown = a;
                    skipNext = b;
                    found = true;
                }
            }
        for (size_t k = 0; k < skipShown && i < shown.size(); ++k)
            changed.push_back(shown[i++].box);
        for (size_t k = 0; k < skipNext && j < next.size(); ++k)
            changed.push_back(next[j++].box);
    }
    for (; i < shown.size(); ++i)
        changed.push_back(shown[i].box);
    for (; j < next.size(); ++j)
        changed.push_back(next[j].box);
    return MergeDamage(std::move(changed), width, height);
}

std::vector<PixelBox> JoinForCopy(std::vector<PixelBox> boxes, int64_t slack)
{
    std::erase_if(boxes, [](const PixelBox& box) { return box.Empty(); });
    while (boxes.size() > 1 && JoinCheapest(boxes, slack)) {
    }
    return boxes;
}

bool QuadFillsBox(const double (*corners)[2], const PixelBox& box)
{
    if (box.Empty())
        return true;
    constexpr double kTolerance = 1e-3; // of a pixel
    auto same = [](double a, double b) { return std::abs(a - b) <= kTolerance; };
    for (int c = 0; c < 4; ++c)
        if (!std::isfinite(corners[c][0]) || !std::isfinite(corners[c][1]))
            return false;
    // Corner 0 shares one coordinate with corner 1 and the other with
    // corner 2; corner 3 is across from corner 0, level with corner 2 one
    // way and with corner 1 the other.
    const bool alongX = same(corners[0][1], corners[1][1]) && same(corners[0][0], corners[2][0])
        && same(corners[3][0], corners[1][0]) && same(corners[3][1], corners[2][1]);
    const bool alongY = same(corners[0][0], corners[1][0]) && same(corners[0][1], corners[2][1])
        && same(corners[3][1], corners[1][1]) && same(corners[3][0], corners[2][0]);
    if (!alongX && !alongY)
        return false;
    const double left = std::min(corners[0][0], corners[3][0]), right = std::max(corners[0][0], corners[3][0]);
    const double low = std::min(corners[0][1], corners[3][1]), high = std::max(corners[0][1], corners[3][1]);
    return left <= box.x0 + kTolerance && right >= box.x1 - kTolerance && low <= box.y0 + kTolerance
        && high >= box.y1 - kTolerance;
}

PixelBox WindowStrip(int index, int count, int width, int height)
{
    if (count <= 0 || index < 0 || index >= count || width <= 0 || height <= 0)
        return {};
    const int rows = (height + count - 1) / count;
    const int top = height - std::min(height, index * rows);
    return PixelBox { 0, std::max(0, top - rows), width, top };
}
