// Draws the frame pictures of the demo's animations: the animated cursor set
// (images/gui/cursor/) and the gem animation (animations/gem/). The
// animation files themselves are written by hand next to the pictures.
// Usage: mkanimframes <resources folder>

#include "tools/PictureCanvas.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace pictures;

// Draws the demo's cursor and gem animation frames as small pictures and saves them as numbered
// PNG files. Shapes are plain tests of a point, built by helpers such as Polygon, Disc and Segment
// and handed to the canvas with a colour; a later fill lies over an earlier one, so outlines are
// drawn first and bodies after them. The cursor badges take a phase that runs over one cycle,
// which makes their frames loop. The main function creates the folders, then writes the cursors
// and the gem, stopping at the first picture that fails to save.
struct Point {
    float x, y;
};

// Even-odd test: counts the edges crossed by a ray going right from the point, and an odd count
// means inside. The points may run either way round, and the last one joins the first.
bool InPolygon(const std::vector<Point>& p, float x, float y)
{
    bool inside = false;
    // For an empty list the size minus one wraps round, but the loop body never runs, so the
    // result is false. Comparing both ends with "> y" skips horizontal edges, which keeps the
    // division below from being by zero, and counts a corner shared by two edges consistently.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            inside = !inside;
    return inside;
}

// The returned test owns its points, so it stays valid after the caller's list is gone.
std::function<bool(float, float)> Polygon(std::vector<Point> points)
{
    return [points = std::move(points)](float x, float y) { return InPolygon(points, x, y); };
}

std::function<bool(float, float)> Disc(float cx, float cy, float r)
{
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// The width is measured inwards from the outer radius r: radius 7.5 and width 4 cover distances
// 3.5 to 7.5.
std::function<bool(float, float)> Ring(float cx, float cy, float r, float width)
{
    return [=](float x, float y) {
        float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return d <= r && d >= r - width;
    };
}

// A thick segment with round ends.
std::function<bool(float, float)> Segment(Point a, Point b, float width)
{
    return [=](float x, float y) {
        float dx = b.x - a.x, dy = b.y - a.y;
        // Projects the point on the line and clamps it to the segment, so beyond an end the
        // distance is taken to that end, which rounds it. The two ends must differ, since their
        // squared distance is the divisor.
        float t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        float px = a.x + t * dx - x, py = a.y + t * dy - y;
        // The width is the full thickness, so the squared distance is compared with the square of
        // half of it.
        return px * px + py * py <= width * width / 4.0f;
    };
}

// Turns a copy of the points about the centre. With y growing downwards, positive degrees turn
// clockwise on the screen: a shape pointing right points down at 90.
std::vector<Point> Turned(std::vector<Point> points, Point centre, float degrees)
{
    float c = std::cos(degrees * kPi / 180.0f), s = std::sin(degrees * kPi / 180.0f);
    for (Point& p : points) {
        float x = p.x - centre.x, y = p.y - centre.y;
        p = { centre.x + x * c - y * s, centre.y + x * s + y * c };
    }
    return points;
}

const Colour kOutline { 0.08f, 0.06f, 0.05f, 1.0f };
const Colour kWhite { 1.0f, 0.98f, 0.92f, 1.0f };
const Colour kGold { 0.98f, 0.78f, 0.25f, 1.0f };

// The pointer arrow with its tip at the top-left corner (the hot spot).
void DrawPointer(Canvas& c, Colour body)
{
    std::vector<Point> outer { { 0.5f, 0.5f }, { 0.5f, 20.0f }, { 5.5f, 15.5f }, { 9.0f, 23.0f }, { 12.5f, 21.5f },
        { 9.0f, 14.0f }, { 15.5f, 14.0f } };
    std::vector<Point> inner { { 2.0f, 3.5f }, { 2.0f, 16.5f }, { 5.8f, 13.0f }, { 9.6f, 20.8f }, { 10.8f, 20.3f },
        { 7.0f, 12.5f }, { 12.0f, 12.5f } };
    c.Fill(Polygon(outer), kOutline);
    c.Fill(Polygon(inner), body);
}

// The badge of a cursor kind, drawn at the lower right; phase 0..1 moves it.
using Badge = std::function<void(Canvas&, float phase)>;

void Arrow(Canvas& c, float degrees, float phase, Colour colour)
{
    // An arrow pointing right from the badge centre, turned, nudged by phase.
    Point centre { 23.0f, 23.0f };
    // The nudge is added before the turn, so the arrow moves along its own direction. Phases 0,
    // 0.25, 0.5 and 0.75 give 0, 2, 0 and -2 pixels.
    float push = 2.0f * std::sin(phase * 2.0f * kPi);
    std::vector<Point> shape { { 16.0f + push, 21.0f }, { 23.0f + push, 21.0f }, { 23.0f + push, 17.5f },
        { 30.5f + push, 23.0f }, { 23.0f + push, 28.5f }, { 23.0f + push, 25.0f }, { 16.0f + push, 25.0f } };
    std::vector<Point> turned = Turned(shape, centre, degrees);
    c.Fill(Polygon(turned), kOutline);
    // The same arrow a little smaller inside its outline.
    for (Point& p : shape)
        p = { centre.x + (p.x - centre.x) * 0.72f, centre.y + (p.y - centre.y) * 0.72f };
    // Shrinking and turning share one centre, which keeps the body aligned with its outline at
    // every angle.
    c.Fill(Polygon(Turned(shape, centre, degrees)), colour);
}

Badge DirectionBadge(float degrees)
{
    return [degrees](Canvas& c, float phase) { Arrow(c, degrees, phase, kGold); };
}

void WatchBadge(Canvas& c, float phase)
{
    // The lens radius runs 5.5, 6.3, 5.5, 4.7 over the four frames. The handle is drawn first so
    // that the lens covers its upper end.
    float r = 5.5f + 0.8f * std::sin(phase * 2.0f * kPi);
    c.Fill(Segment({ 24.0f, 24.0f }, { 30.0f, 30.0f }, 3.5f), kOutline);
    c.Fill(Disc(21.0f, 21.0f, r + 1.5f), kOutline);
    c.Fill(Disc(21.0f, 21.0f, r), Colour { 0.65f, 0.85f, 1.0f, 0.85f });
    c.Fill(Disc(19.5f, 19.5f, r * 0.3f), kWhite);
}

void TakeBadge(Canvas& c, float phase)
{
    float lift = 1.5f * std::sin(phase * 2.0f * kPi);
    c.Fill(Disc(23.0f, 24.0f - lift, 6.5f), kOutline);
    c.Fill(Disc(23.0f, 24.0f - lift, 5.0f), Colour { 0.95f, 0.75f, 0.6f, 1.0f });
    for (int i = 0; i < 4; ++i) {
        float x = 18.5f + 3.0f * float(i);
        // The two middle fingers reach 1.5 pixels higher. Fingers stand 3 pixels apart, so this
        // outline, 1.6 to each side, stays clear of the previous finger's body, which is 0.8 to
        // each side.
        c.Fill(Segment({ x, 22.0f - lift }, { x, 16.0f - lift - (i == 1 || i == 2 ? 1.5f : 0.0f) }, 3.2f), kOutline);
        c.Fill(Segment({ x, 22.0f - lift }, { x, 16.5f - lift - (i == 1 || i == 2 ? 1.5f : 0.0f) }, 1.6f),
            Colour { 0.95f, 0.75f, 0.6f, 1.0f });
    }
}

void UseBadge(Canvas& c, float phase)
{
    // A cog that turns by one tooth over the sequence.
    float turn = phase * 45.0f;
    std::vector<Point> teeth;
    // Sixteen points with alternating radii make eight teeth, 45 degrees apart. The four frames
    // turn by 0, 11.25, 22.5 and 33.75 degrees; the next step would be 45, which looks like the
    // first frame again.
    for (int i = 0; i < 16; ++i) {
        float a = (turn + float(i) * 22.5f) * kPi / 180.0f;
        float r = (i % 2) ? 5.0f : 7.5f;
        teeth.push_back({ 23.0f + r * std::cos(a), 23.0f + r * std::sin(a) });
    }
    c.Fill(Polygon(teeth), kOutline);
    c.Fill(Disc(23.0f, 23.0f, 4.5f), kGold);
    c.Fill(Disc(23.0f, 23.0f, 1.8f), kOutline);
}

void ExitBadge(Canvas& c, float phase)
{
    c.Fill(Polygon({ { 16.0f, 15.0f }, { 26.0f, 15.0f }, { 26.0f, 31.0f }, { 16.0f, 31.0f } }), kOutline);
    // The door leaf's width goes 4, 5.5, 7, 5.5 pixels, so it opens and closes within one loop.
    float open = 4.0f + 3.0f * (0.5f - 0.5f * std::cos(phase * 2.0f * kPi));
    c.Fill(Polygon({ { 17.5f, 16.5f }, { 17.5f + open, 18.0f }, { 17.5f + open, 29.0f }, { 17.5f, 29.5f } }),
        Colour { 0.55f, 0.35f, 0.2f, 1.0f });
    c.Fill(Segment({ 24.0f, 23.0f }, { 31.0f, 23.0f }, 2.5f), kGold);
}

void AheadBadge(Canvas& c, float phase)
{
    // The same direction as the "top" badge; the white body tells the two apart.
    Arrow(c, -90.0f, phase, kWhite);
}

void BackBadge(Canvas& c, float phase)
{
    float lean = 3.0f * std::sin(phase * 2.0f * kPi);
    c.Fill(Ring(23.0f, 23.0f, 7.5f, 4.0f), kOutline);
    c.Fill(Ring(23.0f, 23.0f, 6.5f, 2.0f), kGold);
    // The lean shifts just the arrowhead's left corner, by at most 0.9 pixels either way.
    c.Fill(Polygon({ { 13.5f + lean * 0.3f, 20.0f }, { 19.5f, 20.0f }, { 16.5f, 25.5f } }), kOutline);
}

// The wait cursor: a ring of dots with one bright dot going round.
void WaitFrame(Canvas& c, int frame, int frames)
{
    for (int i = 0; i < frames; ++i) {
        // The quarter turn taken off puts dot 0 at the top; the others follow clockwise.
        float a = (float(i) / float(frames)) * 2.0f * kPi - kPi / 2.0f;
        float x = 16.0f + 10.0f * std::cos(a), y = 16.0f + 10.0f * std::sin(a);
        // How many steps ago the bright dot stood here. Adding the frame count keeps the remainder
        // from going negative: frame 0, dot 7 of 8 gives 1, a shade of 0.875, while dot 0 has age
        // 0 and full brightness.
        int age = (frame - i + frames) % frames;
        float shade = 1.0f - float(age) / float(frames);
        c.Fill(Disc(x, y, 3.6f), kOutline);
        c.Fill(Disc(x, y, 2.6f), Colour { 0.45f + 0.55f * shade, 0.45f + 0.35f * shade, 0.3f, 1.0f });
    }
}

bool SaveFrame(const Canvas& canvas, const std::filesystem::path& path)
{
    if (!canvas.Save(path.string())) {
        std::fprintf(stderr, "mkanimframes: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool WriteCursors(const std::filesystem::path& folder)
{
    // The plain pointer the GUI shows when no kind is animated.
    Canvas main(32, 32);
    DrawPointer(main, kWhite);
    if (!SaveFrame(main, folder / "cursor_main.png"))
        return false;

    // Kind 0: the pointer breathing in a warm light.
    for (int i = 0; i < 4; ++i) {
        Canvas c(32, 32);
        // The glow runs 0, 0.5, 1, 0.5. At 0 the body equals kWhite, so the first frame matches
        // the plain pointer.
        float glow = 0.5f - 0.5f * std::cos(float(i) / 4.0f * 2.0f * kPi);
        DrawPointer(c, Colour { 1.0f, 0.98f - 0.15f * glow, 0.92f - 0.5f * glow, 1.0f });
        if (!SaveFrame(c, folder / ("default_" + std::to_string(i) + ".png")))
            return false;
    }

    // The name becomes the file name's prefix, as in "watch_0.png" to "watch_3.png", so changing
    // it changes the files written.
    struct Kind {
        const char* name;
        Badge badge;
    };
    const Kind kinds[] = {
        { "watch", WatchBadge },
        { "take", TakeBadge },
        { "use", UseBadge },
        { "exit", ExitBadge },
        { "left", DirectionBadge(180.0f) },
        { "right", DirectionBadge(0.0f) },
        { "top", DirectionBadge(-90.0f) },
        { "bottom", DirectionBadge(90.0f) },
        { "top_left", DirectionBadge(-135.0f) },
        { "top_right", DirectionBadge(-45.0f) },
        { "bottom_left", DirectionBadge(135.0f) },
        { "bottom_right", DirectionBadge(45.0f) },
        { "ahead", AheadBadge },
        { "back", BackBadge },
    };
    for (const Kind& kind : kinds)
        for (int i = 0; i < 4; ++i) {
            Canvas c(32, 32);
            DrawPointer(c, kWhite);
            // The phase stops at 0.75, because phase 1 would repeat the first frame and make the
            // loop pause.
            kind.badge(c, float(i) / 4.0f);
            if (!SaveFrame(c, folder / (std::string(kind.name) + "_" + std::to_string(i) + ".png")))
                return false;
        }

    for (int i = 0; i < 8; ++i) {
        Canvas c(32, 32);
        WaitFrame(c, i, 8);
        if (!SaveFrame(c, folder / ("wait_" + std::to_string(i) + ".png")))
            return false;
    }
    return true;
}

// A cut gem whose glint sweeps across it.
bool WriteGem(const std::filesystem::path& folder)
{
    const std::vector<Point> outline { { 32.0f, 60.0f }, { 4.0f, 24.0f }, { 16.0f, 8.0f }, { 48.0f, 8.0f },
        { 60.0f, 24.0f } };
    const Colour facets[] = { { 0.15f, 0.55f, 0.45f, 1.0f }, { 0.2f, 0.7f, 0.55f, 1.0f }, { 0.35f, 0.85f, 0.7f, 1.0f },
        { 0.1f, 0.45f, 0.38f, 1.0f } };
    for (int i = 0; i < 6; ++i) {
        Canvas c(64, 64);
        c.Fill(Polygon({ { 32.0f, 62.0f }, { 1.5f, 24.0f }, { 15.0f, 6.0f }, { 49.0f, 6.0f }, { 62.5f, 24.0f } }),
            kOutline);
        // The whole gem gets the base colour first; the facets painted over it leave this colour
        // visible at the lower left and lower right.
        c.Fill(Polygon(outline), facets[0]);
        c.Fill(Polygon({ { 16.0f, 8.0f }, { 48.0f, 8.0f }, { 40.0f, 24.0f }, { 24.0f, 24.0f } }), facets[2]);
        c.Fill(Polygon({ { 4.0f, 24.0f }, { 16.0f, 8.0f }, { 24.0f, 24.0f } }), facets[1]);
        c.Fill(Polygon({ { 60.0f, 24.0f }, { 48.0f, 8.0f }, { 40.0f, 24.0f } }), facets[3]);
        c.Fill(Polygon({ { 24.0f, 24.0f }, { 40.0f, 24.0f }, { 32.0f, 60.0f } }), facets[1]);
        // The glint: a slanted band of light moving left to right.
        float at = -8.0f + 16.0f * float(i);
        // The band is 8 pixels wide across and shifts right by half a pixel for each pixel down;
        // the polygon test cuts it to the gem. Its centre at mid-height goes from -8 to 72 in
        // steps of 16, so it misses the gem in frames 0 and 5, and the loop restarts without a
        // visible jump.
        c.Fill(
            [&](float x, float y) { return InPolygon(outline, x, y) && std::fabs((x - at) - (y - 32.0f) * 0.5f) < 4.0f; },
            Colour { 1.0f, 1.0f, 1.0f, 0.7f });
        if (i == 2)
            c.Fill(Disc(44.0f, 14.0f, 2.5f), kWhite);
        if (!SaveFrame(c, folder / ("gem_" + std::to_string(i) + ".png")))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkanimframes <resources folder>\n");
        return 2;
    }
    FreeImage_Initialise(FALSE);
    const std::filesystem::path root = argv[1];
    std::error_code error;
    // This overload reports through the error code instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(root / "images/gui/cursor", error);
    std::filesystem::create_directories(root / "animations/gem", error);
    // The gem is written only once all cursors are saved. The result is kept rather than returned
    // at once, so that FreeImage is shut down after a failure too.
    bool ok = WriteCursors(root / "images/gui/cursor") && WriteGem(root / "animations/gem");
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
