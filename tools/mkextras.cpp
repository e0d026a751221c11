// Draws the demo's extras: the concept art (a pencil concept and its
// finished picture per slide), the wallpapers, the pictures of the extras
// window (images/extras/) and the two levels of the bonus game
// (images/bonus/). The files a player can copy lie in extras/concepts and
// extras/wallpapers under the files prefix "Tindervale_". The maps that
// place the pictures are written by hand (maps/GUI/WindowExtras.xml,
// maps/bonus1.xml, maps/bonus2.xml).
// Usage: mkextras <resources folder>

#include "tools/PictureCanvas.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace pictures;

constexpr int kConcepts = 10;

bool Write(const Canvas& canvas, const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    std::string path = folder + "/" + name;
    if (!canvas.Save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s %dx%d\n", path.c_str(), canvas.Width(), canvas.Height());
    return true;
}

// The look of one picture: finished colours or a pencil sketch on paper.
struct Style {
    bool sketch = false;
    Colour Of(Colour finished) const
    {
        if (!sketch)
            return finished;
        const float grey = 0.3f * finished.r + 0.59f * finished.g + 0.11f * finished.b;
        const float tone = 0.35f + 0.5f * grey;
        return Colour { tone * 0.92f, tone * 0.9f, tone * 0.86f, finished.a };
    }
};

// A valley picture of the series, one per concept number: its own sky,
// hills, building and light, and n marks along the bottom, drawn into a
// box of any size (all positions are fractions of it).
Canvas Valley(int n, int width, int height, bool sketch)
{
    const Style style { sketch };
    Canvas c(width, height);
    const float w = float(width), h = float(height);
    static const Colour skies[kConcepts] = { Rgb(40, 52, 98), Rgb(250, 180, 120), Rgb(96, 150, 210),
        Rgb(30, 30, 60), Rgb(140, 110, 170), Rgb(200, 120, 90), Rgb(60, 120, 120), Rgb(110, 160, 200),
        Rgb(70, 60, 110), Rgb(230, 200, 150) };
    const Colour sky = skies[(n - 1) % kConcepts];
    if (sketch)
        c.Rect(0, 0, w, h, Rgb(238, 230, 208));
    else
        c.Rect(0, 0, w, h, sky);
    // Bands of sky toward the horizon.
    for (int band = 1; band <= 3; ++band)
        c.Rect(0, h * (0.2f + 0.1f * band), w, h, style.Of(Mix(sky, Rgb(255, 230, 190), 0.12f * band)));
    // Sun or moon.
    const float lightX = w * (0.15f + 0.07f * float(n % 10)), lightY = h * (0.18f + 0.02f * float(n % 4));
    c.Circle(lightX, lightY, h * 0.07f, style.Of(n % 2 ? Rgb(250, 244, 214) : Rgb(255, 214, 120)));
    // Two rows of hills.
    const float phase = 0.7f * float(n);
    auto hill = [&](float x, float base, float amp) {
        return h * base - h * amp * std::sin(x / w * kPi * 2.0f + phase) - h * amp * 0.5f * std::sin(x / w * kPi * 5.0f);
    };
    c.Fill([&](float x, float y) { return y > hill(x, 0.62f, 0.07f); }, style.Of(Rgb(90, 80, 120)));
    c.Fill([&](float x, float y) { return y > hill(x, 0.74f, 0.05f) + h * 0.02f; }, style.Of(Rgb(70, 112, 72)));
    // A building on the near hill: a tower, taller for higher numbers.
    const float bx = w * (0.55f + 0.03f * float(n % 5)), ground = hill(bx, 0.74f, 0.05f) + h * 0.03f;
    const float bw = w * 0.08f, bh = h * (0.16f + 0.015f * float(n));
    c.Rect(bx - bw / 2, ground - bh, bx + bw / 2, ground, style.Of(Rgb(150, 120, 96)));
    c.Polygon({ { bx - bw * 0.7f, ground - bh }, { bx + bw * 0.7f, ground - bh }, { bx, ground - bh - h * 0.09f } },
        style.Of(Rgb(160, 60, 50)));
    c.Rect(bx - bw * 0.15f, ground - bh * 0.6f, bx + bw * 0.15f, ground - bh * 0.4f, style.Of(Rgb(255, 220, 120)));
    // Pencil hatching over the sketch's hills.
    if (sketch)
        for (float x = -h; x < w; x += w / 40.0f)
            c.Polygon({ { x, h }, { x + h * 0.3f, h * 0.7f }, { x + h * 0.3f + 2.0f, h * 0.7f }, { x + 2.0f, h } },
                Rgb(90, 90, 100, 0.35f));
    // n marks tell the pictures apart.
    for (int i = 0; i < n; ++i)
        c.Circle(w * (0.5f + 0.04f * (float(i) - float(n - 1) / 2.0f)), h * 0.93f, h * 0.012f,
            style.Of(Rgb(250, 240, 210)));
    // A pencil frame around the sketch.
    if (sketch) {
        const float edge = std::max(2.0f, w / 160.0f);
        c.Rect(0, 0, w, edge, Rgb(60, 60, 70));
        c.Rect(0, h - edge, w, h, Rgb(60, 60, 70));
        c.Rect(0, 0, edge, h, Rgb(60, 60, 70));
        c.Rect(w - edge, 0, w, h, Rgb(60, 60, 70));
    }
    return c;
}

// The wallpaper: the valley under lanterns, laid out for its width.
Canvas Wallpaper(int width, int height)
{
    Canvas c(width, height);
    const float w = float(width), h = float(height);
    c.Rect(0, 0, w, h, Rgb(26, 32, 70));
    c.Rect(0, h * 0.35f, w, h, Rgb(40, 48, 96));
    c.Rect(0, h * 0.5f, w, h, Rgb(60, 62, 110));
    for (int i = 0; i < 40; ++i) {
        const float x = std::fmod(137.0f * float(i) * 7.3f, w), y = std::fmod(91.0f * float(i) * 3.1f, h * 0.45f);
        c.Circle(x, y, 1.5f, Rgb(240, 240, 255, 0.8f));
    }
    c.Circle(w * 0.8f, h * 0.2f, h * 0.06f, Rgb(250, 244, 214));
    c.Fill([&](float x, float y) { return y > h * 0.66f - h * 0.06f * std::sin(x / w * kPi * 3.0f); }, Rgb(44, 76, 60));
    c.Fill([&](float x, float y) { return y > h * 0.8f - h * 0.03f * std::sin(x / w * kPi * 7.0f + 1.0f); },
        Rgb(58, 98, 70));
    // Lanterns along the path, as many as fit the width.
    for (float x = w * 0.08f; x < w; x += h * 0.22f) {
        const float y = h * 0.78f;
        c.Rect(x - 2, y - h * 0.12f, x + 2, y, Rgb(40, 30, 24));
        c.Glow(x, y - h * 0.13f, h * 0.05f, Rgb(255, 210, 120, 0.8f));
        c.RoundRect(x - h * 0.015f, y - h * 0.15f, x + h * 0.015f, y - h * 0.11f, 3, Rgb(255, 226, 150));
    }
    return c;
}

// The bonus game's orchard: night (level 1) or dawn (level 2).
Canvas Orchard(int width, int height, bool dawn)
{
    Canvas c(width, height);
    const float w = float(width), h = float(height);
    c.Rect(0, 0, w, h, dawn ? Rgb(240, 180, 130) : Rgb(22, 30, 60));
    c.Rect(0, h * 0.4f, w, h, dawn ? Rgb(250, 210, 160) : Rgb(34, 44, 80));
    // At dawn the sun rises between two trees, behind them and the hill.
    if (dawn)
        c.Circle(w * 0.595f, h * 0.36f, h * 0.08f, Rgb(255, 236, 180));
    c.Fill([&](float x, float y) { return y > h * 0.7f - h * 0.04f * std::sin(x / w * kPi * 4.0f); },
        dawn ? Rgb(96, 140, 80) : Rgb(30, 60, 44));
    for (int i = 0; i < 5; ++i) {
        const float x = w * (0.12f + 0.19f * float(i)), ground = h * 0.72f;
        c.Rect(x - w * 0.012f, ground - h * 0.2f, x + w * 0.012f, ground, dawn ? Rgb(110, 80, 60) : Rgb(50, 36, 30));
        c.Circle(x, ground - h * 0.26f, h * 0.11f, dawn ? Rgb(70, 130, 70) : Rgb(26, 70, 40));
        for (int f = 0; f < 3; ++f)
            c.Circle(x + h * 0.05f * float(f - 1), ground - h * (0.24f + 0.03f * float(f % 2)), h * 0.015f,
                Rgb(220, 60, 50));
    }
    if (!dawn)
        for (int i = 0; i < 24; ++i) {
            const float x = std::fmod(97.0f * float(i) * 5.7f, w), y = h * 0.3f + std::fmod(53.0f * float(i) * 2.9f, h * 0.5f);
            c.Glow(x, y, h * 0.02f, Rgb(230, 255, 140, 0.9f));
        }
    return c;
}

// The window's back: a dark panel over the whole screen with a gold rim.
Canvas Back()
{
    Canvas c(1024, 768);
    c.RoundRect(8, 8, 1016, 760, 24, Rgb(214, 170, 84));
    c.RoundRect(14, 14, 1010, 754, 20, Rgb(34, 28, 44));
    c.RoundRect(40, 150, 984, 700, 16, Rgb(24, 20, 32));
    return c;
}

// A small hand mirror in a gold frame, a decoration of the window's corner
// (clicks on it stay with it).
Canvas Mirror()
{
    Canvas c(120, 170);
    c.Rect(54, 110, 66, 168, Rgb(150, 110, 50));
    c.Fill([](float x, float y) { return (x - 60) * (x - 60) / 3364.0f + (y - 62) * (y - 62) / 3600.0f <= 1.0f; },
        Rgb(214, 170, 84));
    c.Fill([](float x, float y) { return (x - 60) * (x - 60) / 2304.0f + (y - 62) * (y - 62) / 2500.0f <= 1.0f; },
        Rgb(150, 190, 220));
    c.Polygon({ { 36, 40 }, { 50, 30 }, { 70, 80 }, { 56, 90 } }, Rgb(235, 245, 255, 0.6f));
    return c;
}

// The lock of the locked tab.
Canvas Padlock()
{
    Canvas c(200, 240);
    c.Circle(100, 90, 62, Rgb(190, 190, 200));
    c.Circle(100, 90, 42, Rgb(0, 0, 0, 0));
    c.Fill([](float x, float y) { return std::hypot(x - 100, y - 90) < 42; }, Rgb(34, 28, 44));
    c.RoundRect(28, 100, 172, 230, 14, Rgb(214, 170, 84));
    c.Circle(100, 150, 16, Rgb(60, 40, 20));
    c.Rect(94, 150, 106, 196, Rgb(60, 40, 20));
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkextras <resources folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    FreeImage_Initialise();
    bool ok = true;
    const std::string window = root + "/images/extras", concepts = root + "/extras/concepts",
                      wallpapers = root + "/extras/wallpapers", bonus = root + "/images/bonus";
    for (int n = 1; n <= kConcepts; ++n) {
        const std::string number = std::to_string(n);
        Canvas result = Valley(n, 640, 480, false);
        ok &= Write(result, window, "result" + number + ".png");
        ok &= Write(Valley(n, 640, 480, true), window, "concept" + number + ".png");
        ok &= Write(result.Shrunk(2), window, "thumb_concept" + number + ".png");
        ok &= Write(Valley(n, 1024, 768, false), concepts, "Tindervale_Concept_" + number + ".png");
    }
    ok &= Write(Wallpaper(1024, 768), wallpapers, "Tindervale_Normal_1.png");
    ok &= Write(Wallpaper(1366, 768), wallpapers, "Tindervale_Wide_1.png");
    ok &= Write(Wallpaper(640, 480), window, "wallpaper_preview1.png");
    ok &= Write(Wallpaper(320, 240), window, "thumb_wallpaper1.png");
    ok &= Write(Back(), window, "back.png");
    ok &= Write(Mirror(), window, "mirror_frame.png");
    ok &= Write(Padlock(), window, "padlock.png");
    for (bool dawn : { false, true }) {
        const std::string level = dawn ? "2" : "1";
        ok &= Write(Orchard(1024, 768, dawn), bonus, "orchard" + level + ".png");
        ok &= Write(Orchard(320, 240, dawn), window, "thumb_bonus" + level + ".png");
    }
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
