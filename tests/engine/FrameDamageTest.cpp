#include "engine/render/FrameDamage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = 200, kH = 100;

DrawRecord Draw(uint64_t hash, int x0, int y0, int x1, int y1) { return DrawRecord { hash, PixelBox { x0, y0, x1, y1 } }; }

// A frame: a clear of the window, then the draws.
std::vector<DrawRecord> Frame(std::vector<DrawRecord> draws)
{
    draws.insert(draws.begin(), Draw(1, -1000, -1000, 1000, 1000));
    return draws;
}

bool Disjoint(const FrameDamage& damage)
{
    for (size_t a = 0; a < damage.boxes.size(); ++a)
        for (size_t b = a + 1; b < damage.boxes.size(); ++b)
            if (damage.boxes[a].Intersects(damage.boxes[b]))
                return false;
    return true;
}

TEST(FrameDamageTest, OnlyWhatChangedIsDamaged)
{
    const std::vector<DrawRecord> base = Frame({
        Draw(10, 0, 0, 200, 100), // background
        Draw(11, 20, 20, 40, 40), // a picture
        Draw(12, 150, 60, 170, 80), // another
        Draw(13, 100, 10, 110, 20), // the cursor
    });
    struct Case {
        const char* what;
        std::vector<DrawRecord> next;
        std::vector<PixelBox> expected; // empty with whole false: none
        bool whole = false;
    };
    const Case cases[] = {
        { "the same frame", base, {} },
        { "the cursor moved a little: its old and new boxes, joined",
            Frame({ Draw(10, 0, 0, 200, 100), Draw(11, 20, 20, 40, 40), Draw(12, 150, 60, 170, 80),
                Draw(14, 104, 12, 114, 22) }),
            { PixelBox { 100, 10, 114, 22 } } },
        { "a picture changed in place",
            Frame({ Draw(10, 0, 0, 200, 100), Draw(21, 20, 20, 40, 40), Draw(12, 150, 60, 170, 80),
                Draw(13, 100, 10, 110, 20) }),
            { PixelBox { 20, 20, 40, 40 } } },
        { "a picture added between two others",
            Frame({ Draw(10, 0, 0, 200, 100), Draw(11, 20, 20, 40, 40), Draw(30, 60, 60, 70, 70),
                Draw(12, 150, 60, 170, 80), Draw(13, 100, 10, 110, 20) }),
            { PixelBox { 60, 60, 70, 70 } } },
        { "a picture taken away",
            Frame({ Draw(10, 0, 0, 200, 100), Draw(12, 150, 60, 170, 80), Draw(13, 100, 10, 110, 20) }),
            { PixelBox { 20, 20, 40, 40 } } },
        { "the background changed", Frame({ Draw(40, 0, 0, 200, 100), Draw(11, 20, 20, 40, 40),
                                        Draw(12, 150, 60, 170, 80), Draw(13, 100, 10, 110, 20) }),
            {}, true },
        { "a draw that reaches everywhere changed", Frame({ Draw(10, 0, 0, 200, 100), Draw(11, 20, 20, 40, 40),
                                                       Draw(12, 150, 60, 170, 80), Draw(13, 100, 10, 110, 20),
                                                       Draw(50, -(1 << 28), -(1 << 28), 1 << 28, 1 << 28) }),
            {}, true },
        { "a change outside the window damages nothing",
            Frame({ Draw(10, 0, 0, 200, 100), Draw(11, 20, 20, 40, 40), Draw(12, 150, 60, 170, 80),
                Draw(13, 100, 10, 110, 20), Draw(60, 300, 300, 320, 320) }),
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameDamage damage = CompareFrames(base, c.next, kW, kH);
        EXPECT_EQ(damage.whole, c.whole);
        if (!c.whole)
            EXPECT_EQ(damage.boxes, c.expected);
    }
    // Both ways round: the boxes of the frame shown count too.
    const FrameDamage moved = CompareFrames(base,
        Frame({ Draw(10, 0, 0, 200, 100), Draw(11, 20, 20, 40, 40), Draw(12, 150, 60, 170, 80),
            Draw(14, 180, 80, 190, 90) }),
        kW, kH);
    ASSERT_EQ(moved.boxes.size(), 2u);
    EXPECT_TRUE(Disjoint(moved));
}

TEST(FrameDamageTest, ManyBoxesMergeIntoAFewThatDoNotOverlap)
{
    // Ten small boxes in a row, two of them overlapping: four at most, none
    // overlapping another (a pixel drawn in two boxes would be blended
    // twice), and every damaged pixel still inside one.
    std::vector<PixelBox> boxes;
    for (int i = 0; i < 10; ++i)
        boxes.push_back(PixelBox { i * 18, 5, i * 18 + 6, 11 });
    boxes.push_back(PixelBox { 3, 8, 25, 14 });
    const FrameDamage damage = MergeDamage(boxes, kW, kH);
    ASSERT_FALSE(damage.whole);
    EXPECT_LE(damage.boxes.size(), size_t(kMaxDamageBoxes));
    EXPECT_TRUE(Disjoint(damage));
    for (const PixelBox& box : boxes) {
        bool held = false;
        for (const PixelBox& merged : damage.boxes)
            held = held || merged.Contains(box);
        EXPECT_TRUE(held) << box.x0 << "," << box.y0;
    }
    // Over half the window: all of it.
    EXPECT_TRUE(MergeDamage({ PixelBox { 0, 0, 150, 80 } }, kW, kH).whole);
    EXPECT_TRUE(MergeDamage({}, kW, kH).None());
}

TEST(FrameDamageTest, BoxesCopiedToTheWindowAreJoinedWhereJoiningAddsLittle)
{
    // Slack 100 pixels: boxes whose joint box adds fewer are copied as one;
    // every pixel given stays inside a box answered.
    struct Case {
        const char* what;
        std::vector<PixelBox> boxes;
        std::vector<PixelBox> expected;
    };
    const Case cases[] = {
        { "two side by side with a gap of 2 x 10 pixels", { { 0, 0, 10, 10 }, { 12, 0, 20, 10 } },
            { { 0, 0, 20, 10 } } },
        { "two far apart", { { 0, 0, 10, 10 }, { 180, 80, 190, 90 } }, { { 0, 0, 10, 10 }, { 180, 80, 190, 90 } } },
        { "two near each other and one far: the near ones joined",
            { { 0, 0, 10, 10 }, { 180, 80, 190, 90 }, { 0, 12, 10, 20 } }, { { 0, 0, 10, 20 }, { 180, 80, 190, 90 } } },
        { "one mostly over another", { { 0, 0, 30, 30 }, { 5, 0, 35, 30 } }, { { 0, 0, 35, 30 } } },
        { "an empty box goes", { { 5, 5, 5, 9 }, { 0, 0, 10, 10 } }, { { 0, 0, 10, 10 } } },
        { "none", {}, {} },
    };
    for (const Case& c : cases) {
        const std::vector<PixelBox> copied = JoinForCopy(c.boxes, 100);
        EXPECT_EQ(copied, c.expected) << c.what;
        for (const PixelBox& box : c.boxes) {
            bool held = box.Empty();
            for (const PixelBox& joined : copied)
                held = held || joined.Contains(box);
            EXPECT_TRUE(held) << c.what << ": " << box.x0 << "," << box.y0;
        }
    }
}

// Frames painted on a grid of pixels: every draw mixes its hash into the
// pixels of its box (an order-dependent blend). A frame drawn only into the
// damage boxes, over the frame shown, must come out as the same frame drawn
// whole, whatever the edits between the two frames.
using Grid = std::vector<uint64_t>;

void Paint(Grid& grid, const std::vector<DrawRecord>& frame, const PixelBox& within)
{
    for (const DrawRecord& draw : frame) {
        const PixelBox box = draw.box.Intersection(within);
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) {
                uint64_t& p = grid[size_t(y) * kW + size_t(x)];
                // The clear (hash 1) replaces what is there.
                p = draw.hash == 1 ? 1 : (p ^ draw.hash) * 0x9E3779B185EBCA87ull + 7;
            }
    }
}

TEST(FrameDamageTest, DrawingOnlyTheDamageGivesTheWholeFrame)
{
    std::mt19937 random(67);
    auto randomDraw = [&] {
        const int x = int(random() % kW), y = int(random() % kH);
        const int w = 1 + int(random() % 40), h = 1 + int(random() % 30);
        return Draw(random() % 50 + 2, x, y, x + w, y + h);
    };
    const PixelBox window { 0, 0, kW, kH };
    int partial = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<DrawRecord> draws;
        for (int i = 0, n = 5 + int(random() % 40); i < n; ++i)
            draws.push_back(randomDraw());
        const std::vector<DrawRecord> shown = Frame(draws);
        // A few edits: changed, added, removed or moved draws.
        for (int edit = 0, n = 1 + int(random() % 4); edit < n && !draws.empty(); ++edit) {
            const size_t at = random() % draws.size();
            switch (random() % 4) {
            case 0: draws[at].hash ^= 0x100; break;
            case 1: draws.insert(draws.begin() + std::ptrdiff_t(at), randomDraw()); break;
            case 2: draws.erase(draws.begin() + std::ptrdiff_t(at)); break;
            default: draws[at].box = randomDraw().box; break;
            }
        }
        const std::vector<DrawRecord> next = Frame(draws);
        Grid whole(size_t(kW) * kH, 0), inBoxes(size_t(kW) * kH, 0);
        Paint(whole, next, window);
        Paint(inBoxes, shown, window);
        const FrameDamage damage = CompareFrames(shown, next, kW, kH);
        ASSERT_TRUE(Disjoint(damage));
        if (damage.whole) {
            Paint(inBoxes, next, window);
        } else {
            ++partial;
            for (const PixelBox& box : damage.boxes)
                Paint(inBoxes, next, box);
        }
        ASSERT_EQ(inBoxes, whole);
    }
    // Most rounds really were drawn in boxes.
    EXPECT_GT(partial, 150);
}

// A quad fills a box when it lies along the axes over the whole box and its
// two triangles meet on a diagonal, whichever way round its corners go.
TEST(FrameDamageTest, AQuadFillsABoxOnlyWhenItsRectangleHoldsTheBox)
{
    const PixelBox box { 10, 20, 30, 40 };
    struct Case {
        const char* what;
        double corners[4][2];
        bool fills;
    };
    const Case cases[] = {
        { "exactly the box", { { 10, 20 }, { 30, 20 }, { 10, 40 }, { 30, 40 } }, true },
        { "larger, mirrored", { { 50, 0 }, { 0, 0 }, { 50, 60 }, { 0, 60 } }, true },
        { "corners going up first", { { 0, 0 }, { 0, 60 }, { 50, 0 }, { 50, 60 } }, true },
        { "a column short", { { 11, 20 }, { 30, 20 }, { 11, 40 }, { 30, 40 } }, false },
        { "a row short", { { 10, 20 }, { 30, 20 }, { 10, 39 }, { 30, 39 } }, false },
        { "turned a little", { { 0, 0 }, { 50, 0.5 }, { -0.5, 60 }, { 49.5, 60.5 } }, false },
        { "triangles folded over one side", { { 0, 0 }, { 50, 60 }, { 50, 0 }, { 0, 60 } }, false },
        { "off the window's numbers", { { 0, 0 }, { 1e300 * 1e300, 0 }, { 0, 60 }, { 50, 60 } }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuadFillsBox(c.corners, box), c.fills) << c.what;
    const double nothing[4][2] = {};
    EXPECT_TRUE(QuadFillsBox(nothing, PixelBox {})) << "an empty box";
}

} // namespace

// A window's first frame goes out in strips: together they must show every
// row once, whatever the height, the top strip first.
TEST(FrameDamageTest, WindowStripsHoldEveryRowOnceFromTheTop)
{
    struct Case {
        int count, width, height;
    };
    for (const Case& c : { Case { 8, 1024, 768 }, Case { 8, 640, 481 }, Case { 8, 30, 5 }, Case { 3, 7, 10 },
             Case { 1, 5, 5 } }) {
        SCOPED_TRACE(std::to_string(c.count) + " strips of " + std::to_string(c.height) + " rows");
        std::vector<int> shown(size_t(c.height), 0);
        int lastTop = c.height + 1;
        for (int i = 0; i < c.count; ++i) {
            const PixelBox strip = WindowStrip(i, c.count, c.width, c.height);
            if (strip.Empty())
                continue;
            EXPECT_EQ(strip.x0, 0);
            EXPECT_EQ(strip.x1, c.width);
            EXPECT_LT(strip.y1, lastTop);
            lastTop = strip.y1;
            for (int row = strip.y0; row < strip.y1; ++row)
                ++shown[size_t(row)];
        }
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 1), c.height);
        EXPECT_EQ(WindowStrip(0, c.count, c.width, c.height).y1, c.height);
    }
    EXPECT_TRUE(WindowStrip(8, 8, 100, 100).Empty());
    EXPECT_TRUE(WindowStrip(-1, 8, 100, 100).Empty());
    EXPECT_TRUE(WindowStrip(0, 0, 100, 100).Empty());
}
