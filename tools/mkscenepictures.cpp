// Draws the pictures of the demo's loading screen (images/logo/,
// images/loader/), of its two scenes (images/scene1/, images/scene2/), of
// the chest's close-up (images/chestzone/), of the workshop
// (images/workshop/), the letter (images/letter/), the ending
// (images/ending/) and the attic's background (images/attic/).
// The maps that place them are written by hand (logo/, maps/).
// Usage: mkscenepictures <resources folder>

#include "tools/PictureCanvas.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace pictures;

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

// Deterministic pseudo-random numbers for the stars.
struct Lcg {
    unsigned state = 12345u;
    float Next()
    {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) & 0xffff) / 65535.0f;
    }
};

// The line of the valley's hills at x (0..1024), y from the top.
float HillLine(float x)
{
    return 520.0f - 60.0f * std::sin(x / 1024.0f * kPi * 2.0f + 0.6f) - 35.0f * std::sin(x / 1024.0f * kPi * 5.0f);
}

// --- loading screen --------------------------------------------------------

Canvas StudioLogo()
{
    Canvas c(480, 240);
    c.RoundRect(0, 0, 480, 240, 36, Rgb(24, 30, 52));
    c.Circle(120, 120, 84, Rgb(232, 120, 40));
    c.Circle(120, 120, 62, Rgb(24, 30, 52));
    // A flame in the ring.
    c.Polygon({ { 120, 58 }, { 150, 118 }, { 138, 160 }, { 120, 172 }, { 102, 160 }, { 90, 118 } }, Rgb(250, 196, 60));
    // Three bars as a word mark.
    c.RoundRect(240, 78, 440, 104, 10, Rgb(232, 232, 240));
    c.RoundRect(240, 118, 400, 138, 8, Rgb(160, 170, 200));
    c.RoundRect(240, 152, 420, 172, 8, Rgb(160, 170, 200));
    return c;
}

Canvas EngineLogo()
{
    Canvas c(480, 240);
    c.RoundRect(0, 0, 480, 240, 36, Rgb(236, 240, 244));
    std::vector<std::pair<float, float>> hexagon;
    for (int i = 0; i < 6; ++i)
        hexagon.push_back({ 360 + 86 * std::cos(kPi / 3 * i), 120 + 86 * std::sin(kPi / 3 * i) });
    c.Polygon(hexagon, Rgb(40, 110, 170));
    for (int i = 0; i < 4; ++i)
        c.Rect(310, 76 + 24.0f * i, 410, 88 + 24.0f * i, Rgb(236, 240, 244));
    c.RoundRect(40, 84, 250, 112, 12, Rgb(40, 110, 170));
    c.RoundRect(40, 128, 210, 152, 10, Rgb(90, 150, 200));
    return c;
}

Canvas LoadingBack()
{
    Canvas c(1024, 768);
    c.Paint([](float, float y) { return Mix(Rgb(14, 16, 30), Rgb(34, 30, 50), y / 768.0f); });
    c.Fill([](float x, float y) { return y > HillLine(x); }, Rgb(40, 44, 58));
    c.RoundRect(312, 640, 712, 700, 14, Rgb(20, 22, 32));
    return c;
}

Canvas LoadingFront()
{
    Canvas c(1024, 768);
    c.Paint([](float, float y) { return Mix(Rgb(60, 90, 160), Rgb(230, 140, 90), y / 560.0f); });
    c.Glow(760, 210, 160, Rgb(255, 240, 200, 0.9f));
    c.Circle(760, 210, 54, Rgb(255, 246, 220));
    c.Fill([](float x, float y) { return y > HillLine(x); }, Rgb(52, 110, 70));
    c.RoundRect(312, 640, 712, 700, 14, Rgb(30, 50, 40));
    return c;
}

Canvas Stripe()
{
    Canvas c(28, 12);
    c.RoundRect(0, 0, 28, 12, 6, Rgb(250, 220, 150));
    return c;
}

// --- scenes ----------------------------------------------------------------

Canvas NightValley()
{
    Canvas c(1024, 768);
    c.Paint([](float, float y) { return Mix(Rgb(10, 14, 40), Rgb(70, 50, 100), y / 560.0f); });
    Lcg random;
    for (int i = 0; i < 90; ++i) {
        float x = random.Next() * 1024, y = random.Next() * 380, r = 0.8f + random.Next() * 1.4f;
        c.Circle(x, y, r, Rgb(255, 255, 235, 0.6f + 0.4f * random.Next()));
    }
    c.Fill([](float x, float y) { return y > HillLine(x) - 40; }, Rgb(30, 40, 60));
    c.Fill([](float x, float y) { return y > HillLine(x) + 30; }, Rgb(28, 64, 40));
    c.Fill([](float x, float y) { return y > 640 + 10 * std::sin(x / 90); }, Rgb(36, 80, 46));
    return c;
}

Canvas Moon()
{
    Canvas c(140, 140);
    c.Glow(70, 70, 70, Rgb(255, 250, 210, 0.7f));
    c.Circle(70, 70, 44, Rgb(250, 244, 214));
    c.Circle(56, 60, 8, Rgb(226, 220, 190));
    c.Circle(84, 82, 6, Rgb(226, 220, 190));
    return c;
}

Canvas Lantern(bool lit)
{
    Canvas c(64, 96);
    c.Rect(28, 0, 36, 10, Rgb(60, 50, 40));
    c.RoundRect(10, 10, 54, 20, 4, Rgb(70, 60, 50));
    c.RoundRect(14, 20, 50, 80, 6, lit ? Rgb(255, 214, 110) : Rgb(220, 160, 70));
    c.Rect(30, 20, 34, 80, Rgb(70, 60, 50));
    c.RoundRect(8, 80, 56, 92, 4, Rgb(70, 60, 50));
    return c;
}

Canvas Key()
{
    Canvas c(96, 40);
    // A ring with a hole: the hole shows the ground through it, yet a click
    // on it takes the key.
    c.Fill([](float x, float y) {
        float d = (x - 20) * (x - 20) + (y - 20) * (y - 20);
        return d <= 18 * 18 && d >= 8 * 8;
    }, Rgb(214, 178, 70));
    c.Rect(34, 16, 92, 24, Rgb(214, 178, 70));
    c.Rect(70, 24, 76, 34, Rgb(214, 178, 70));
    c.Rect(82, 24, 88, 36, Rgb(214, 178, 70));
    c.FillHolesForClicks();
    return c;
}

// The flat stone by the path that hides the key: a grey boulder with a
// darker outline, a lit top and two cracks.
Canvas Stone()
{
    Canvas c(150, 84);
    auto inside = [](float x, float y, float grow) {
        const float dx = (x - 75) / (73.0f + grow), dy = (y - 44) / (38.0f + grow);
        // A little flatter at the bottom, where it rests on the grass.
        return dx * dx + dy * dy * (y > 44 ? 1.6f : 1.0f) <= 1.0f;
    };
    c.Fill([&](float x, float y) { return inside(x, y, 0); }, Rgb(62, 64, 72));
    c.Fill([&](float x, float y) { return inside(x, y, -4); }, Rgb(120, 122, 132));
    c.Paint([&](float x, float y) {
        if (!inside(x, y, -4))
            return Colour { 0, 0, 0, 0 };
        const float light = std::clamp(1.0f - std::hypot((x - 60) / 60.0f, (y - 22) / 30.0f), 0.0f, 1.0f);
        return Rgb(170, 172, 180, 0.8f * light);
    });
    c.Polygon({ { 40, 30 }, { 52, 44 }, { 50, 46 }, { 38, 32 } }, Rgb(70, 72, 80));
    c.Polygon({ { 96, 26 }, { 104, 40 }, { 114, 46 }, { 112, 48 }, { 101, 42 }, { 94, 28 } }, Rgb(70, 72, 80));
    return c;
}

// The chest's box; its lid is a picture of its own (the lid lifts off when
// the chest opens). The box's dark inside shows above the iron band.
Canvas Chest()
{
    Canvas c(160, 110);
    c.RoundRect(4, 30, 156, 108, 6, Rgb(120, 74, 40));
    c.Rect(10, 30, 150, 40, Rgb(46, 28, 16));
    c.Rect(0, 40, 160, 48, Rgb(90, 90, 100));
    c.Rect(72, 40, 88, 70, Rgb(200, 180, 90));
    return c;
}

// The chest once its lock is open: the lock plate hangs from its hinge,
// swung away from the hasp that held it.
Canvas ChestUnlocked()
{
    Canvas c(160, 110);
    c.RoundRect(4, 30, 156, 108, 6, Rgb(120, 74, 40));
    c.Rect(10, 30, 150, 40, Rgb(46, 28, 16));
    c.Rect(0, 40, 160, 48, Rgb(90, 90, 100));
    // Where the plate sat: a darker patch of the wood.
    c.Rect(72, 48, 88, 70, Rgb(96, 58, 32));
    // The plate, swung down and out to the right, with its keyhole.
    c.Polygon({ { 80, 46 }, { 94, 50 }, { 104, 76 }, { 90, 80 } }, Rgb(222, 196, 100));
    c.Circle(92, 64, 3, Rgb(60, 40, 24));
    // The hasp that held it, standing free of the band.
    c.Fill([](float x, float y) {
        const float d = std::hypot(x - 80.0f, y - 52.0f);
        return y > 52 && d <= 7.0f && d >= 4.0f;
    }, Rgb(190, 190, 200));
    return c;
}

// The chest's rounded lid, drawn over the box's top (y 8 to 44 of it).
Canvas ChestLid()
{
    Canvas c(160, 36);
    c.RoundRect(0, 0, 160, 36, 18, Rgb(140, 88, 48));
    c.Rect(0, 32, 160, 36, Rgb(90, 90, 100));
    return c;
}

Canvas Door()
{
    Canvas c(140, 240);
    c.Fill([](float x, float y) { return y >= 70 ? (x >= 0 && x < 140) : (x - 70) * (x - 70) + (y - 70) * (y - 70) <= 70 * 70; },
        Rgb(96, 60, 34));
    for (int i = 1; i < 4; ++i)
        c.Rect(35.0f * i - 2, 20, 35.0f * i + 2, 240, Rgb(70, 42, 24));
    c.Circle(112, 140, 7, Rgb(210, 190, 100));
    return c;
}

Canvas Room()
{
    Canvas c(1024, 768);
    c.Paint([](float, float y) { return y < 560 ? Mix(Rgb(120, 80, 56), Rgb(90, 58, 40), y / 560.0f) : Mix(Rgb(70, 46, 30), Rgb(50, 32, 22), (y - 560) / 208.0f); });
    for (int i = 0; i < 12; ++i)
        c.Rect(0, 560.0f + 18.0f * i, 1024, 561.0f + 18.0f * i, Rgb(40, 26, 18));
    c.Rect(120, 420, 460, 440, Rgb(80, 50, 30));
    c.Rect(140, 440, 156, 560, Rgb(70, 44, 28));
    c.Rect(424, 440, 440, 560, Rgb(70, 44, 28));
    return c;
}

// The night window on the room's wall, with its frame: an opaque square.
Canvas Window()
{
    Canvas c(260, 260);
    c.Rect(0, 0, 260, 260, Rgb(60, 40, 30));
    c.Rect(12, 12, 248, 248, Rgb(30, 40, 90));
    c.Circle(100, 80, 30, Rgb(250, 244, 214));
    c.Rect(126, 12, 134, 248, Rgb(60, 40, 30));
    c.Rect(12, 126, 248, 134, Rgb(60, 40, 30));
    return c;
}

// A striped rug on the floor: an opaque rectangle.
Canvas Rug()
{
    Canvas c(300, 90);
    c.Rect(0, 0, 300, 90, Rgb(120, 30, 36));
    c.Rect(10, 10, 290, 80, Rgb(176, 128, 52));
    c.Rect(20, 20, 280, 70, Rgb(120, 30, 36));
    for (int i = 0; i < 6; ++i)
        c.Rect(40.0f + 40.0f * i, 34, 60.0f + 40.0f * i, 56, Rgb(176, 128, 52));
    return c;
}

Canvas Book()
{
    Canvas c(110, 40);
    c.RoundRect(0, 6, 110, 40, 4, Rgb(150, 30, 40));
    c.Rect(4, 0, 106, 8, Rgb(236, 226, 200));
    c.Rect(0, 18, 110, 22, Rgb(210, 180, 80));
    return c;
}

// A candle, lit (the attic's) or with a bare wick (the keeper's room's: the
// candle clock's own flame burns on that wick, and goes out with the clock).
Canvas Candle(bool lit)
{
    Canvas c(40, 110);
    if (lit) {
        c.Glow(20, 22, 20, Rgb(255, 220, 120, 0.8f));
        c.Polygon({ { 20, 6 }, { 27, 26 }, { 20, 34 }, { 13, 26 } }, Rgb(255, 200, 80));
    }
    c.Rect(19, 30, 21, 40, Rgb(40, 30, 20));
    c.RoundRect(10, 40, 30, 104, 3, Rgb(240, 232, 214));
    c.RoundRect(4, 100, 36, 110, 3, Rgb(160, 150, 140));
    return c;
}

// The candle clock's flame: a small drop of light that sways on the wick
// along the clock's curve.
Canvas Flame()
{
    Canvas c(24, 36);
    c.Glow(12, 20, 12, Rgb(255, 210, 110, 0.9f));
    c.Polygon({ { 12, 2 }, { 19, 22 }, { 12, 33 }, { 5, 22 } }, Rgb(255, 170, 40));
    c.Polygon({ { 12, 12 }, { 15, 24 }, { 12, 30 }, { 9, 24 } }, Rgb(255, 244, 200));
    return c;
}

// A page torn from the keeper's diary, lying on the room's floor: a tilted
// sheet with a ragged left edge and lines of writing.
Canvas DiaryPage()
{
    Canvas c(72, 56);
    // The sheet, tilted a little: its corners.
    const std::vector<std::pair<float, float>> sheet { { 10, 8 }, { 66, 4 }, { 70, 46 }, { 14, 52 } };
    c.Polygon({ { 12, 11 }, { 68, 7 }, { 72, 49 }, { 16, 55 } }, Rgb(30, 20, 14, 0.45f));
    c.Polygon(sheet, Rgb(236, 224, 190));
    // The torn edge: small bites out of the left side.
    for (int i = 0; i < 6; ++i)
        c.Circle(10.0f + 0.8f * float(i), 12.0f + 7.0f * float(i), 2.6f, Rgb(236, 224, 190));
    for (int i = 0; i < 5; ++i) {
        const float y = 16.0f + 7.0f * float(i);
        c.Polygon({ { 20, y }, { 60, y - 3.2f }, { 60.2f, y - 2.0f }, { 20.2f, y + 1.2f } }, Rgb(90, 70, 60));
    }
    return c;
}

// --- the chest's close-up -----------------------------------------------------

// The open chest seen from above: a wooden rim around a velvet lining.
Canvas ChestInside()
{
    Canvas c(480, 360);
    c.RoundRect(0, 0, 480, 360, 22, Rgb(104, 64, 34));
    c.RoundRect(10, 10, 470, 350, 16, Rgb(140, 88, 48));
    for (int i = 1; i < 6; ++i)
        c.Rect(10, 10.0f + 57.0f * i, 470, 12.0f + 57.0f * i, Rgb(116, 72, 38));
    c.Fill([](float x, float y) { return x >= 34 && x < 446 && y >= 34 && y < 326; }, Rgb(70, 16, 26));
    c.Paint([](float x, float y) {
        bool inside = x >= 34 && x < 446 && y >= 34 && y < 326;
        float d = std::hypot((x - 240) / 206.0f, (y - 180) / 146.0f);
        return inside ? Rgb(150, 40, 56, std::clamp(0.55f - 0.5f * d, 0.0f, 0.55f)) : Colour { 0, 0, 0, 0 };
    });
    c.Rect(34, 34, 446, 44, Rgb(40, 8, 14, 0.6f));
    for (auto [x, y] : { std::pair { 22.0f, 22.0f }, { 458.0f, 22.0f }, { 22.0f, 338.0f }, { 458.0f, 338.0f } })
        c.Circle(x, y, 7, Rgb(200, 180, 90));
    return c;
}

// An inventory picture: the small picture in the middle of a slot-sized
// (72 x 72) transparent square, as the bar draws it from the slot's corner.
Canvas InSlot(const Canvas& small)
{
    Canvas c(72, 72);
    const int left = (72 - small.Width()) / 2, top = (72 - small.Height()) / 2;
    c.Paint([&](float x, float y) {
        const int sx = int(x) - left, sy = int(y) - top;
        if (sx < 0 || sy < 0 || sx >= small.Width() || sy >= small.Height())
            return Colour { 0, 0, 0, 0 };
        return small.At(sx, sy);
    });
    return c;
}

Canvas Amulet()
{
    Canvas c(72, 96);
    c.Fill([](float x, float y) {
        float d = (x - 36) * (x - 36) / (22.0f * 22.0f) + (y - 24) * (y - 24) / (20.0f * 20.0f);
        float e = (x - 36) * (x - 36) / (18.0f * 18.0f) + (y - 24) * (y - 24) / (16.0f * 16.0f);
        return d <= 1.0f && e >= 1.0f && y < 40;
    }, Rgb(214, 186, 90));
    c.Circle(36, 62, 30, Rgb(226, 190, 80));
    c.Circle(36, 62, 24, Rgb(180, 146, 56));
    c.Circle(36, 62, 14, Rgb(60, 130, 220));
    c.Circle(31, 57, 4, Rgb(200, 230, 255));
    // The hole of the chain's loop takes a click too.
    c.FillHolesForClicks();
    return c;
}


// --- the workshop ------------------------------------------------------------

// The keeper's workshop: plank walls, shelves and a long workbench.
Canvas Workshop()
{
    Canvas c(1024, 768);
    c.Paint([](float x, float y) {
        const Colour wall = Mix(Rgb(104, 72, 48), Rgb(76, 52, 36), y / 560.0f);
        const Colour floor = Mix(Rgb(64, 44, 30), Rgb(44, 30, 20), (y - 560) / 208.0f);
        Colour plain = y < 560 ? wall : floor;
        // Darker seams between the planks of the wall.
        if (y < 560 && std::fmod(x, 128.0f) < 3.0f)
            plain = Rgb(58, 38, 26);
        return plain;
    });
    for (int shelf = 0; shelf < 2; ++shelf) {
        const float top = 150.0f + 150.0f * shelf;
        c.Rect(60, top, 420, top + 14, Rgb(132, 92, 56));
        c.Rect(604, top + 40, 964, top + 54, Rgb(132, 92, 56));
    }
    c.Rect(40, 520, 984, 548, Rgb(140, 96, 58));
    c.Rect(40, 548, 984, 556, Rgb(90, 60, 36));
    for (float leg : { 70.0f, 940.0f })
        c.Rect(leg, 556, leg + 24, 700, Rgb(96, 64, 40));
    // A vice and a saw on the bench, as decoration.
    c.Rect(480, 488, 560, 520, Rgb(90, 96, 110));
    c.Polygon({ { 700, 500 }, { 860, 500 }, { 860, 518 }, { 700, 512 } }, Rgb(170, 176, 186));
    return c;
}

// The pieces of the two things the workshop assembles. Each piece is drawn
// on its own slot-sized (72 x 72) picture in the place it takes in the whole
// thing, so the pieces laid over each other in the bar's cell make it up.
// The cases have a back (the compass's bowl, the clock's board) where the
// face goes: a piece has no hole, so a click in its middle finds it.
enum class Part { Case, Face, Pointer, Whole };

Canvas Compass(Part part)
{
    Canvas c(72, 72);
    if (part == Part::Case || part == Part::Whole) {
        c.Fill([](float x, float y) {
            const float d = (x - 36) * (x - 36) + (y - 38) * (y - 38);
            return d <= 31 * 31 && d >= 24 * 24;
        }, Rgb(200, 160, 70));
        c.Circle(36, 38, 24, Rgb(112, 84, 40));
        c.Circle(36, 38, 18, Rgb(96, 70, 34));
        c.Fill([](float x, float y) {
            const float d = (x - 36) * (x - 36) + (y - 6) * (y - 6);
            return d <= 6 * 6 && d >= 3 * 3;
        }, Rgb(200, 160, 70));
    }
    if (part == Part::Face || part == Part::Whole) {
        c.Circle(36, 38, 24, Rgb(240, 232, 206));
        for (auto [x0, y0, x1, y1] : { std::array { 35.0f, 16.0f, 37.0f, 22.0f }, { 35.0f, 54.0f, 37.0f, 60.0f },
                 { 14.0f, 37.0f, 20.0f, 39.0f }, { 52.0f, 37.0f, 58.0f, 39.0f } })
            c.Rect(x0, y0, x1, y1, Rgb(70, 60, 50));
    }
    if (part == Part::Pointer || part == Part::Whole) {
        c.Polygon({ { 36, 20 }, { 41, 38 }, { 31, 38 } }, Rgb(200, 40, 40));
        c.Polygon({ { 31, 38 }, { 41, 38 }, { 36, 56 } }, Rgb(80, 86, 100));
        c.Circle(36, 38, 3, Rgb(60, 50, 40));
    }
    // The hole of the ring it hangs by takes a click too.
    c.FillHolesForClicks();
    return c;
}

Canvas Clock(Part part)
{
    Canvas c(72, 72);
    if (part == Part::Case || part == Part::Whole) {
        c.Fill([](float x, float y) {
            const bool outer = x >= 4 && x < 68 && y >= 4 && y < 68;
            const float d = (x - 36) * (x - 36) + (y - 36) * (y - 36);
            return outer && d >= 22 * 22;
        }, Rgb(120, 70, 36));
        c.Circle(36, 36, 22, Rgb(70, 40, 22));
        // The seams of the back's boards.
        c.Fill([](float x, float y) {
            return (x - 36) * (x - 36) + (y - 36) * (y - 36) < 21 * 21 && std::fabs(std::fmod(x + 1.0f, 12.0f) - 1.0f) < 1.0f;
        }, Rgb(56, 32, 18));
        for (auto [x, y] : { std::pair { 10.0f, 10.0f }, { 62.0f, 10.0f }, { 10.0f, 62.0f }, { 62.0f, 62.0f } })
            c.Circle(x, y, 3, Rgb(210, 180, 90));
    }
    if (part == Part::Face || part == Part::Whole) {
        c.Circle(36, 36, 22, Rgb(246, 242, 228));
        for (int i = 0; i < 12; ++i) {
            const float a = float(i) * kPi / 6.0f;
            c.Circle(36 + 18 * std::sin(a), 36 - 18 * std::cos(a), 1.6f, Rgb(60, 50, 40));
        }
    }
    // The hands, broad enough and with a hub big enough that a click on
    // them needs no aim to the pixel.
    if (part == Part::Pointer || part == Part::Whole) {
        c.Polygon({ { 34, 36 }, { 38, 36 }, { 38, 16 }, { 34, 16 } }, Rgb(30, 30, 40));
        c.Polygon({ { 37.1f, 34.3f }, { 34.9f, 37.7f }, { 22.9f, 29.7f }, { 25.1f, 26.3f } }, Rgb(30, 30, 40));
        c.Circle(36, 36, 5, Rgb(30, 30, 40));
    }
    return c;
}

// The door from the keeper's room to the workshop: a low plank door.
Canvas WorkshopDoor()
{
    Canvas c(90, 170);
    c.Fill([](float x, float y) { return y >= 45 ? (x >= 0 && x < 90) : (x - 45) * (x - 45) + (y - 45) * (y - 45) <= 45 * 45; },
        Rgb(84, 96, 104));
    for (int i = 1; i < 3; ++i)
        c.Rect(30.0f * i - 2, 10, 30.0f * i + 2, 170, Rgb(60, 70, 78));
    c.Rect(10, 60, 80, 68, Rgb(44, 44, 50));
    c.Rect(10, 130, 80, 138, Rgb(44, 44, 50));
    c.Circle(74, 100, 5, Rgb(210, 190, 100));
    return c;
}

// --- the letter and the ending ------------------------------------------------

// The keeper's letter, a sheet on the dark table; its words are texts of
// the level's map.
Canvas LetterPage()
{
    Canvas c(1024, 768);
    c.Paint([](float x, float y) { return Mix(Rgb(40, 28, 22), Rgb(24, 16, 12), std::hypot(x - 512, y - 384) / 640.0f); });
    c.Polygon({ { 196, 50 }, { 842, 64 }, { 830, 724 }, { 184, 710 } }, Rgb(20, 12, 8, 0.5f));
    c.Paint([](float x, float y) {
        const bool sheet = x >= 184 && x < 832 && y >= 40 && y < 704;
        if (!sheet)
            return Colour { 0, 0, 0, 0 };
        const float edge = std::min({ x - 184, 832 - x, y - 40, 704 - y });
        return Mix(Rgb(214, 194, 150), Rgb(240, 228, 196), std::min(edge / 60.0f, 1.0f));
    });
    for (int i = 0; i < 12; ++i)
        c.Rect(232, 240.0f + 36.0f * i, 784, 241.0f + 36.0f * i, Rgb(190, 170, 130, 0.6f));
    c.Circle(740, 640, 30, Rgb(160, 30, 36));
    c.Circle(740, 640, 20, Rgb(190, 50, 50));
    return c;
}

// The valley at dawn: the hills of the first scene under a warm sky.
Canvas Dawn()
{
    Canvas c(1024, 768);
    c.Paint([](float, float y) { return Mix(Rgb(70, 90, 150), Rgb(250, 180, 120), y / 520.0f); });
    c.Glow(700, 470, 140, Rgb(255, 230, 160, 0.8f));
    c.Circle(700, 470, 46, Rgb(255, 236, 180));
    c.Fill([](float x, float y) { return y > HillLine(x) - 40; }, Rgb(90, 80, 110));
    c.Fill([](float x, float y) { return y > HillLine(x) + 30; }, Rgb(70, 110, 70));
    c.Fill([](float x, float y) { return y > 640 + 10 * std::sin(x / 90); }, Rgb(84, 128, 78));
    return c;
}

// --- the attic -----------------------------------------------------------------

// The attic under the roof: a grey plank gable wall under the two dark roof
// slopes with their rafters, a collar beam, a round window at the top with
// a faint shaft of light, and a board floor.
Canvas Attic()
{
    Canvas c(1024, 768);
    c.Paint([](float x, float y) {
        if (y >= 620) {
            const Colour floor = Mix(Rgb(72, 58, 48), Rgb(48, 38, 30), (y - 620) / 148.0f);
            return std::fmod(y - 620, 22.0f) < 2.0f ? Rgb(36, 28, 22) : floor;
        }
        const Colour wall = Mix(Rgb(120, 108, 98), Rgb(96, 86, 78), y / 620.0f);
        return std::fmod(x, 64.0f) < 3.0f ? Rgb(78, 68, 62) : wall;
    });
    // The roof slopes, meeting the wall along the lines from (360, 0) and
    // (664, 0) down to the sides at y 470.
    c.Polygon({ { 0, 0 }, { 360, 0 }, { 0, 470 } }, Rgb(56, 46, 42));
    c.Polygon({ { 1024, 0 }, { 664, 0 }, { 1024, 470 } }, Rgb(56, 46, 42));
    for (float offset : { 0.0f, 120.0f, 240.0f }) {
        const float top = 360.0f - offset, side = 470.0f * top / 360.0f;
        c.Polygon({ { top - 14, 0 }, { top + 4, 0 }, { 0, side + 6 }, { 0, side - 18 } }, Rgb(100, 76, 56));
        c.Polygon({ { 1024 - top + 14, 0 }, { 1024 - top - 4, 0 }, { 1024, side + 6 }, { 1024, side - 18 } },
            Rgb(100, 76, 56));
    }
    // The collar beam between the slopes.
    c.Rect(150, 262, 874, 282, Rgb(104, 80, 58));
    c.Rect(150, 282, 874, 286, Rgb(60, 46, 36));
    // The round window and the light it lets in.
    c.Polygon({ { 478, 110 }, { 546, 110 }, { 700, 700 }, { 400, 700 } }, Rgb(255, 240, 200, 0.07f));
    c.Circle(512, 82, 46, Rgb(70, 52, 40));
    c.Circle(512, 82, 36, Rgb(38, 50, 96));
    c.Rect(509, 46, 515, 118, Rgb(70, 52, 40));
    c.Rect(476, 79, 548, 85, Rgb(70, 52, 40));
    // The floor's edge under the wall.
    c.Rect(0, 612, 1024, 620, Rgb(60, 46, 36));
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkscenepictures <resources folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    FreeImage_Initialise();
    bool ok = true;
    const std::string logo = root + "/images/logo", loader = root + "/images/loader";
    ok &= Write(StudioLogo(), logo, "logo_studio.png");
    ok &= Write(EngineLogo(), logo, "logo_engine.png");
    ok &= Write(LoadingBack(), loader, "loading_back.png");
    ok &= Write(LoadingFront(), loader, "loading_front.png");
    ok &= Write(Stripe(), loader, "loading_stripe.png");

    const std::string scene1 = root + "/images/scene1", scene2 = root + "/images/scene2";
    ok &= Write(NightValley(), scene1, "background.png");
    ok &= Write(Moon(), scene1, "moon.png");
    Canvas lantern = Lantern(false);
    ok &= Write(lantern, scene1, "lantern.png");
    ok &= Write(Lantern(true).Brightened(0.25f), scene1, "lantern_over.png");
    ok &= Write(InSlot(lantern.Shrunk(2)), scene1, "lantern_mini.png");
    ok &= Write(lantern.Shrunk(2), scene1, "lantern_fly.png");
    Canvas key = Key();
    ok &= Write(key, scene1, "key.png");
    ok &= Write(key.Brightened(0.35f), scene1, "key_over.png");
    ok &= Write(InSlot(key.Shrunk(2)), scene1, "key_mini.png");
    ok &= Write(key.Shrunk(2), scene1, "key_fly.png");
    ok &= Write(Chest(), scene1, "chest.png");
    ok &= Write(ChestLid(), scene1, "chest_lid.png");
    ok &= Write(ChestUnlocked(), scene1, "chest_unlocked.png");
    ok &= Write(Door(), scene1, "door.png");
    Canvas stone = Stone();
    ok &= Write(stone, scene1, "stone.png");
    ok &= Write(stone.Brightened(0.25f), scene1, "stone_over.png");

    // The room shows one picture in each format the game reads.
    ok &= Write(Room(), scene2, "background.jpg");
    ok &= Write(Window(), scene2, "window.bmp");
    ok &= Write(Rug(), scene2, "rug.pcx");
    Canvas book = Book();
    ok &= Write(book, scene2, "book.png");
    ok &= Write(book.Brightened(0.3f), scene2, "book_over.png");
    ok &= Write(InSlot(book.Shrunk(2)), scene2, "book_mini.png");
    ok &= Write(book.Shrunk(2), scene2, "book_fly.png");
    ok &= Write(Candle(true), scene2, "candle.tga");
    ok &= Write(Candle(false), scene2, "candle_wick.tga");
    ok &= Write(Flame(), scene2, "flame.png");
    Canvas page = DiaryPage();
    ok &= Write(page, scene2, "diary_page.png");
    ok &= Write(page.Brightened(0.3f), scene2, "diary_page_over.png");

    const std::string chestzone = root + "/images/chestzone";
    ok &= Write(ChestInside(), chestzone, "inside.png");
    Canvas amulet = Amulet();
    ok &= Write(amulet, chestzone, "amulet.png");
    ok &= Write(amulet.Brightened(0.3f), chestzone, "amulet_over.png");

    ok &= Write(WorkshopDoor(), scene2, "workshop_door.png");
    const std::string workshop = root + "/images/workshop";
    ok &= Write(Workshop(), workshop, "background.png");
    const std::pair<Part, const char*> parts[] = { { Part::Case, "_1" }, { Part::Face, "_2" }, { Part::Pointer, "_3" },
        { Part::Whole, "" } };
    for (const auto& [part, suffix] : parts) {
        ok &= Write(Compass(part), workshop, std::string("compass") + suffix + ".png");
        ok &= Write(Clock(part), workshop, std::string("clock") + suffix + ".png");
    }
    ok &= Write(LetterPage(), root + "/images/letter", "letter.png");
    ok &= Write(Dawn(), root + "/images/ending", "dawn.png");
    ok &= Write(Attic(), root + "/images/attic", "background.png");
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
