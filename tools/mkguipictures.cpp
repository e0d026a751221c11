// Draws the pictures of the demo's interface windows (images/gui/): the
// window panels, the buttons with their over, pressed and disabled
// pictures, the options' on/off buttons, the round hint, guide, notepad and menu buttons, the item slot frame with
// the inventory bar's arrows and lock, the
// tooltip border, the minigame frame, the players window's panel, list
// rows and the name field, the open book of the guide and the notepad's
// page with a sketch for the pages and the sketch's full-size view, the
// volume sliders of the options, the medals of the score pages, the
// tutorial's arrow and panel, and the main menu's backdrop and logo. The
// window maps that place them (maps/GUI/) are written by hand.
// Usage: mkguipictures <resources folder>

#include "tools/PictureCanvas.h"

#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace pictures;

// The one palette of the interface.
const Colour kPanel = Rgb(36, 44, 68);
const Colour kPanelLight = Rgb(52, 64, 96);
const Colour kGold = Rgb(214, 170, 84);
const Colour kButton = Rgb(70, 90, 140);
const Colour kButtonOver = Rgb(98, 124, 184);
const Colour kButtonPressed = Rgb(46, 58, 94);
const Colour kDisabled = Rgb(96, 96, 104);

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

// A panel: a gold rim around a dark body with a lighter band at the top.
Canvas Panel(int width, int height, float radius)
{
    Canvas c(width, height);
    c.RoundRect(0, 0, float(width), float(height), radius, kGold);
    c.RoundRect(3, 3, float(width) - 3, float(height) - 3, radius - 2, kPanel);
    c.RoundRect(6, 6, float(width) - 6, 6 + float(height) / 4, radius - 4, Mix(kPanel, kPanelLight, 0.7f));
    return c;
}

// A plain plate: a gold rim round the panel's colour, without the band.
Canvas Plate(int width, int height, float radius)
{
    Canvas c(width, height);
    c.RoundRect(0, 0, float(width), float(height), radius, kGold);
    c.RoundRect(3, 3, float(width) - 3, float(height) - 3, radius - 2, kPanel);
    return c;
}

// A frame only: a gold rim with a transparent middle.
Canvas Frame(int width, int height, float thickness)
{
    Canvas c(width, height);
    c.Fill(
        [=](float x, float y) {
            return x < thickness || y < thickness || x >= width - thickness || y >= height - thickness;
        },
        kGold);
    c.Fill(
        [=](float x, float y) {
            float inner = thickness / 2;
            return (x >= inner && x < thickness - 1) || (y >= inner && y < thickness - 1)
                || (x >= width - thickness + 1 && x < width - inner) || (y >= height - thickness + 1 && y < height - inner);
        },
        Mix(kGold, kPanel, 0.5f));
    return c;
}

Canvas Button(int width, int height, Colour body)
{
    Canvas c(width, height);
    c.RoundRect(0, 0, float(width), float(height), 10, kGold);
    c.RoundRect(2, 2, float(width) - 2, float(height) - 2, 8, body);
    c.RoundRect(5, 4, float(width) - 5, float(height) / 2, 6, Mix(body, Rgb(255, 255, 255), 0.18f));
    return c;
}

// A button that is switched on or off (the options): a box at its left,
// empty while it is off, with a tick while it is on (its pressed picture,
// which the button keeps while it is on).
Canvas Toggle(int width, int height, Colour body, bool on)
{
    Canvas c = Button(width, height, body);
    const float size = float(height) - 20.0f, left = 10.0f, top = 10.0f;
    c.RoundRect(left, top, left + size, top + size, 4, kGold);
    c.RoundRect(left + 2, top + 2, left + size - 2, top + size - 2, 3, kPanel);
    if (on)
        c.Polygon({ { left + 4, top + size * 0.50f }, { left + size * 0.40f, top + size - 4 },
                      { left + size - 3, top + 3 }, { left + size * 0.40f, top + size - 10 } },
            kGold);
    return c;
}

// A round button with a sign: a question mark's dot and hook for the
// hint, the lines of a page for the notepad.
Canvas RoundButton(Colour body, bool hint)
{
    Canvas c(72, 72);
    c.Circle(36, 36, 35, kGold);
    c.Circle(36, 36, 32, body);
    const Colour ink = Rgb(246, 236, 206);
    if (hint) {
        c.Circle(36, 26, 12, ink);
        c.Circle(36, 26, 6, body);
        c.Rect(24, 26, 36, 40, body);
        c.Rect(33, 32, 39, 46, ink);
        c.Circle(36, 54, 4, ink);
    } else {
        c.Rect(22, 16, 50, 56, ink);
        for (int line = 0; line < 4; ++line)
            c.Rect(26, 23 + line * 8, 46, 25 + line * 8, body);
    }
    return c;
}

// The round guide button: an open book.
Canvas GuideButton(Colour body)
{
    Canvas c(72, 72);
    c.Circle(36, 36, 35, kGold);
    c.Circle(36, 36, 32, body);
    const Colour ink = Rgb(246, 236, 206);
    c.Polygon({ { 14, 22 }, { 35, 26 }, { 35, 54 }, { 14, 50 } }, ink);
    c.Polygon({ { 37, 26 }, { 58, 22 }, { 58, 50 }, { 37, 54 } }, ink);
    for (int line = 0; line < 3; ++line) {
        c.Rect(18, 31 + line * 7, 31, 33 + line * 7, body);
        c.Rect(41, 31 + line * 7, 54, 33 + line * 7, body);
    }
    return c;
}

// The round menu button: three bars, the sign of a menu.
Canvas MenuButton(Colour body)
{
    Canvas c(72, 72);
    c.Circle(36, 36, 35, kGold);
    c.Circle(36, 36, 32, body);
    const Colour ink = Rgb(246, 236, 206);
    for (int bar = 0; bar < 3; ++bar)
        c.RoundRect(18, float(22 + bar * 12), 54, float(28 + bar * 12), 3, ink);
    return c;
}

// The slot of an item: a dark well with a gold rim.
Canvas Slot()
{
    Canvas c(72, 72);
    c.RoundRect(0, 0, 72, 72, 10, kGold);
    c.RoundRect(3, 3, 69, 69, 8, Mix(kPanel, Rgb(0, 0, 0), 0.4f));
    return c;
}

// The name field of the name dialog: a dark well with a thin gold rim.
Canvas Field(int width, int height)
{
    Canvas c(width, height);
    c.RoundRect(0, 0, float(width), float(height), 6, kGold);
    c.RoundRect(2, 2, float(width) - 2, float(height) - 2, 5, Mix(kPanel, Rgb(0, 0, 0), 0.5f));
    return c;
}

// A row of the players list: a soft band of the body colour, lighter when
// hovered and gold-edged when selected.
Canvas Row(int width, int height, Colour body, bool edged)
{
    Canvas c(width, height);
    if (edged)
        c.RoundRect(0, 0, float(width), float(height), 5, kGold);
    Colour band = body;
    band.a = 0.85f;
    c.RoundRect(edged ? 2 : 0, edged ? 2 : 0, float(width) - (edged ? 2 : 0), float(height) - (edged ? 2 : 0), 4, band);
    return c;
}

// An arrow of the inventory bar: a gold triangle on a button body,
// pointing left or right.
Canvas Arrow(Colour body, bool left)
{
    Canvas c(28, 56);
    c.RoundRect(0, 0, 28, 56, 8, kGold);
    c.RoundRect(2, 2, 26, 54, 6, body);
    const float tip = left ? 7.0f : 21.0f, back = left ? 20.0f : 8.0f;
    c.Polygon({ { tip, 28 }, { back, 16 }, { back, 40 } }, Rgb(246, 236, 206));
    return c;
}

// The picture of an item that has none: a padlock in a slot's size.
Canvas Lock()
{
    Canvas c(72, 72);
    // The shackle: a half ring with two legs.
    c.Fill(
        [](float x, float y) {
            const float dx = x - 36, dy = y - 28;
            const float d = std::sqrt(dx * dx + dy * dy);
            const bool ring = y <= 28 && d >= 8 && d <= 13;
            const bool legs = y > 28 && y < 36 && std::fabs(std::fabs(dx) - 10.5f) <= 2.5f;
            return ring || legs;
        },
        kGold);
    c.RoundRect(16, 34, 56, 62, 5, kGold);
    c.Circle(36, 46, 4, kPanel);
    c.Rect(35, 46, 37, 55, kPanel);
    return c;
}

// A small ornament for the decoration window.
Canvas Ornament()
{
    Canvas c(240, 36);
    c.Polygon({ { 0, 18 }, { 120, 4 }, { 240, 18 }, { 120, 32 } }, kGold);
    c.Polygon({ { 20, 18 }, { 120, 9 }, { 220, 18 }, { 120, 27 } }, kPanel);
    c.Circle(120, 18, 7, kGold);
    return c;
}

// An open book: a leather cover with two parchment pages and a fold.
// The pages begin `top` pixels down: the leather above them carries the
// window's header.
// An open book: two parchment pages between a leather band at the top
// (`top` high, for the header) and one at the foot (`bottom` high, for the
// window's buttons).
Canvas Book(int width, int height, int top, int bottom)
{
    Canvas c(width, height);
    const Colour leather = Rgb(92, 52, 34);
    const Colour parchment = Rgb(236, 222, 186);
    c.RoundRect(0, 0, float(width), float(height), 18, kGold);
    c.RoundRect(3, 3, float(width) - 3, float(height) - 3, 16, leather);
    const float mid = width / 2.0f, foot = float(height - bottom);
    c.RoundRect(20, float(top), mid - 4, foot, 6, parchment);
    c.RoundRect(mid + 4, float(top), float(width) - 20, foot, 6, parchment);
    c.Rect(mid - 4, float(top), mid + 4, foot, Mix(leather, Rgb(0, 0, 0), 0.3f));
    return c;
}

// A notepad page: parchment in a gold rim with the rings of its binding
// along the top. The diary's pages use it as their backdrop ("MainFrame"),
// so a page looks the same in the notepad and shown on its own.
Canvas Paper(int width, int height)
{
    Canvas c(width, height);
    c.RoundRect(0, 0, float(width), float(height), 12, kGold);
    c.RoundRect(3, 3, float(width) - 3, float(height) - 3, 10, Rgb(236, 222, 186));
    for (int ring = 0; ring < 6; ++ring) {
        const float x = 60.0f + ring * (width - 120.0f) / 5.0f;
        c.Circle(x, 20, 8, kGold);
        c.Circle(x, 20, 4, Rgb(92, 52, 34));
    }
    return c;
}

// The notepad: its page over a leather band that carries the page number,
// the arrows, the title and the window's two buttons.
Canvas Notepad(int width, int height, int paperHeight)
{
    Canvas c(width, height);
    c.RoundRect(0, 0, float(width), float(height), 12, kGold);
    c.RoundRect(3, 3, float(width) - 3, float(height) - 3, 10, Rgb(92, 52, 34));
    const Canvas paper = Paper(width, paperHeight);
    c.Paint([&](float x, float y) {
        const int px = int(x), py = int(y);
        return py < paperHeight ? paper.At(px, py) : Colour { 0, 0, 0, 0 };
    });
    return c;
}

// A pencil sketch of a lantern on parchment (scale 1: the page's small
// picture; larger: its full-size view).
Canvas Sketch(int width, int height)
{
    Canvas c(width, height);
    const float s = width / 160.0f;
    const Colour ink = Rgb(70, 52, 36);
    c.Rect(0, 0, float(width), float(height), Rgb(244, 234, 204));
    c.Rect(2 * s, 2 * s, float(width) - 2 * s, float(height) - 2 * s, Rgb(228, 212, 172));
    c.Rect(4 * s, 4 * s, float(width) - 4 * s, float(height) - 4 * s, Rgb(244, 234, 204));
    // The lantern: a hook, a cap, the glass with its flame and a base.
    c.Circle(80 * s, 20 * s, 7 * s, ink);
    c.Circle(80 * s, 20 * s, 4 * s, Rgb(244, 234, 204));
    c.Polygon({ { 62 * s, 38 * s }, { 80 * s, 26 * s }, { 98 * s, 38 * s } }, ink);
    c.Rect(64 * s, 38 * s, 96 * s, 92 * s, ink);
    c.Rect(68 * s, 42 * s, 92 * s, 88 * s, Rgb(250, 226, 150));
    c.Glow(80 * s, 68 * s, 14 * s, Rgb(240, 150, 40));
    c.Polygon({ { 80 * s, 52 * s }, { 86 * s, 70 * s }, { 80 * s, 78 * s }, { 74 * s, 70 * s } }, Rgb(226, 104, 30));
    c.Rect(58 * s, 92 * s, 102 * s, 100 * s, ink);
    return c;
}

// A slider's track (fill false) or the part of it left of the thumb.
Canvas SliderTrack(bool fill)
{
    Canvas c(240, 20);
    c.RoundRect(0, 0, 240, 20, 9, kGold);
    c.RoundRect(2, 2, 238, 18, 7, fill ? kButtonOver : Mix(kPanel, Rgb(0, 0, 0), 0.4f));
    return c;
}

// The slider's thumb: a gold knob.
Canvas SliderThumb()
{
    Canvas c(24, 32);
    c.RoundRect(0, 0, 24, 32, 8, kGold);
    c.RoundRect(4, 4, 20, 28, 5, Mix(kGold, Rgb(255, 255, 255), 0.35f));
    return c;
}

// A medal of a rank, or (no ribbon) the emblem of a ranking: bright, so a
// dark tint over it shows. 64 x 80 at scale 1.
Canvas Medal(Colour metal, bool ribbon, float scale = 1.0f)
{
    const float s = scale;
    Canvas c(int(64 * s), int(80 * s));
    if (ribbon) {
        c.Polygon({ { 16 * s, 0 }, { 30 * s, 0 }, { 36 * s, 40 * s }, { 24 * s, 40 * s } }, Rgb(196, 60, 60));
        c.Polygon({ { 34 * s, 0 }, { 48 * s, 0 }, { 40 * s, 40 * s }, { 28 * s, 40 * s } }, Rgb(60, 96, 196));
    }
    c.Circle(32 * s, 52 * s, 26 * s, kGold);
    c.Circle(32 * s, 52 * s, 22 * s, metal);
    c.Circle(32 * s, 52 * s, 12 * s, Mix(metal, Rgb(255, 255, 255), 0.4f));
    return c;
}

// The tutorial's arrow, pointing down at what it shows (the window turns
// it): a gold shaft and head with a dark outline.
Canvas TutorialArrow()
{
    Canvas c(40, 64);
    c.Rect(13, 0, 27, 40, kPanel);
    c.Polygon({ { 0, 34 }, { 40, 34 }, { 20, 64 } }, kPanel);
    c.Rect(16, 2, 24, 40, kGold);
    c.Polygon({ { 5, 37 }, { 35, 37 }, { 20, 59 } }, kGold);
    return c;
}

// The main menu's backdrop: the valley at dusk under a darkening sky, two
// rows of hills, a few stars and the interface's gold rim; the middle is
// left calm for the greeting and the buttons.
Canvas MenuBack()
{
    Canvas c(1024, 768);
    const Colour skyTop = Rgb(14, 18, 40), skyLow = Rgb(72, 64, 110);
    c.Paint([=](float, float y) { return Mix(skyTop, skyLow, y / 560.0f); });
    const std::pair<float, float> stars[] = { { 90, 60 }, { 180, 140 }, { 300, 48 }, { 760, 70 }, { 870, 150 },
        { 950, 40 }, { 640, 30 }, { 40, 200 }, { 990, 230 }, { 400, 110 } };
    for (auto [x, y] : stars)
        c.Glow(x, y, 5, Rgb(246, 236, 206));
    c.Glow(860, 110, 90, Rgb(246, 226, 170, 0.35f));
    c.Circle(860, 110, 34, Rgb(246, 236, 206));
    c.Fill([](float x, float y) { return y > 560 - 60 * std::sin(x / 170.0f) - 30 * std::sin(x / 61.0f + 1.0f); },
        Rgb(40, 52, 76));
    c.Fill([](float x, float y) { return y > 640 - 40 * std::sin(x / 120.0f + 2.0f) - 18 * std::sin(x / 43.0f); },
        Rgb(24, 32, 50));
    // The river in the valley's floor.
    c.Fill([](float x, float y) { return std::fabs(y - (700 + 20 * std::sin(x / 90.0f))) < 6; },
        Rgb(98, 124, 184, 0.6f));
    c.Fill([](float x, float y) { return x < 8 || y < 8 || x >= 1016 || y >= 760; }, kGold);
    c.Fill([](float x, float y) { return (x >= 11 && x < 13) || (y >= 11 && y < 13) || (x >= 1011 && x < 1013)
                                      || (y >= 755 && y < 757); },
        Mix(kGold, kPanel, 0.5f));
    return c;
}

// The game's logo for the main menu: a flame over three hills on a gold
// rimmed banner.
Canvas MenuLogo()
{
    Canvas c(520, 170);
    c.RoundRect(0, 20, 520, 150, 24, kGold);
    c.RoundRect(4, 24, 516, 146, 21, kPanel);
    c.RoundRect(10, 30, 510, 80, 16, Mix(kPanel, kPanelLight, 0.7f));
    c.Polygon({ { 150, 140 }, { 230, 92 }, { 300, 140 } }, Rgb(52, 64, 96));
    c.Polygon({ { 220, 140 }, { 300, 80 }, { 380, 140 } }, Rgb(70, 90, 140));
    c.Polygon({ { 290, 140 }, { 340, 104 }, { 400, 140 } }, Rgb(52, 64, 96));
    // The flame: a drop of gold with a light core, rising above the banner.
    c.Fill([](float x, float y) {
        const float dx = (x - 260) / 34.0f, dy = (y - 74) / 58.0f;
        return (dy >= 0 && dx * dx + dy * dy <= 1) || (dy < 0 && std::fabs(dx) <= 1 + dy * 1.05f && dy > -1.05f);
    }, Rgb(232, 150, 60));
    c.Fill([](float x, float y) {
        const float dx = (x - 260) / 16.0f, dy = (y - 92) / 30.0f;
        return (dy >= 0 && dx * dx + dy * dy <= 1) || (dy < 0 && std::fabs(dx) <= 1 + dy && dy > -1.0f);
    }, Rgb(250, 226, 150));
    for (float x : { 60.0f, 460.0f })
        c.Polygon({ { x - 30, 85 }, { x, 70 }, { x + 30, 85 }, { x, 100 } }, kGold);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkguipictures <resources folder>\n");
        return 2;
    }
    const std::string gui = std::string(argv[1]) + "/images/gui";
    FreeImage_Initialise();
    bool ok = true;
    ok &= Write(Panel(640, 96, 16), gui, "panel_bar.png");
    ok &= Write(Panel(320, 96, 16), gui, "panel_inventory.png");
    ok &= Write(Panel(480, 320, 20), gui, "panel_dialog.png");
    // The difficulty choice: three buttons, each with a line under it,
    // below the band.
    ok &= Write(Panel(480, 360, 20), gui, "panel_choice.png");
    ok &= Write(Panel(360, 160, 16), gui, "panel_popup.png");
    // The rank notice: a slim strip that fits the top corner of every scene,
    // above the doors and things a player clicks.
    ok &= Write(Panel(306, 76, 12), gui, "panel_notice.png");
    ok &= Write(Panel(640, 400, 20), gui, "panel_players.png");
    // Beside a diary page shown on its own: the close button at its top,
    // the window's header under it.
    ok &= Write(Plate(180, 88, 12), gui, "plate_header.png");
    ok &= Write(Field(240, 40), gui, "field.png");
    ok &= Write(Row(270, 28, Mix(kPanel, kPanelLight, 0.5f), false), gui, "list_row.png");
    ok &= Write(Row(270, 28, kButtonOver, false), gui, "list_row_over.png");
    ok &= Write(Row(270, 28, kButton, true), gui, "list_row_pressed.png");
    ok &= Write(Panel(220, 360, 16), gui, "panel_side.png");
    ok &= Write(Panel(640, 72, 14), gui, "panel_speech.png");
    // The minigame frame runs round the whole screen: the puzzles lay out
    // their boards and pieces inside its rim.
    ok &= Write(Frame(1024, 768, 12), gui, "frame_minigame.png");
    // Cut into four corners around the text: as large as the largest box.
    ok &= Write(Panel(560, 120, 10), gui, "tooltip_border.png");
    ok &= Write(Slot(), gui, "slot.png");
    ok &= Write(Lock(), gui, "lock.png");
    for (bool left : { true, false }) {
        const std::string name = left ? "arrow_left" : "arrow_right";
        ok &= Write(Arrow(kButton, left), gui, name + ".png");
        ok &= Write(Arrow(kButtonOver, left), gui, name + "_over.png");
        ok &= Write(Arrow(kButtonPressed, left), gui, name + "_pressed.png");
        ok &= Write(Arrow(kDisabled, left), gui, name + "_disable.png");
    }
    ok &= Write(Ornament(), gui, "ornament.png");
    ok &= Write(TutorialArrow(), gui, "tutorial_arrow.png");
    ok &= Write(Panel(400, 200, 16), gui, "panel_tutorial.png");
    ok &= Write(Button(180, 44, kButton), gui, "button.png");
    ok &= Write(Button(180, 44, kButtonOver), gui, "button_over.png");
    ok &= Write(Button(180, 44, kButtonPressed), gui, "button_pressed.png");
    ok &= Write(Button(180, 44, kDisabled), gui, "button_disable.png");
    ok &= Write(Toggle(210, 44, kButton, false), gui, "toggle.png");
    ok &= Write(Toggle(210, 44, kButtonOver, false), gui, "toggle_over.png");
    ok &= Write(Toggle(210, 44, kButtonPressed, true), gui, "toggle_pressed.png");
    ok &= Write(Toggle(210, 44, kDisabled, false), gui, "toggle_disable.png");
    // A small button for the notice's band.
    ok &= Write(Button(64, 20, kButton), gui, "button_small.png");
    ok &= Write(Button(64, 20, kButtonOver), gui, "button_small_over.png");
    ok &= Write(Button(64, 20, kButtonPressed), gui, "button_small_pressed.png");
    ok &= Write(Button(64, 20, kDisabled), gui, "button_small_disable.png");
    for (bool hint : { true, false }) {
        const std::string name = hint ? "hint" : "notes";
        ok &= Write(RoundButton(kButton, hint), gui, name + ".png");
        ok &= Write(RoundButton(kButtonOver, hint), gui, name + "_over.png");
        ok &= Write(RoundButton(kButtonPressed, hint), gui, name + "_pressed.png");
        ok &= Write(RoundButton(kDisabled, hint), gui, name + "_disable.png");
    }
    ok &= Write(GuideButton(kButton), gui, "guide.png");
    ok &= Write(GuideButton(kButtonOver), gui, "guide_over.png");
    ok &= Write(GuideButton(kButtonPressed), gui, "guide_pressed.png");
    ok &= Write(GuideButton(kDisabled), gui, "guide_disable.png");
    ok &= Write(MenuButton(kButton), gui, "menu.png");
    ok &= Write(MenuButton(kButtonOver), gui, "menu_over.png");
    ok &= Write(MenuButton(kButtonPressed), gui, "menu_pressed.png");
    ok &= Write(MenuButton(kDisabled), gui, "menu_disable.png");
    ok &= Write(Book(800, 610, 50, 76), gui, "book.png");
    ok &= Write(Sketch(160, 110), gui, "page_sketch.png");
    ok &= Write(Sketch(400, 275), gui, "page_sketch_full.png");
    ok &= Write(Notepad(440, 650, 520), gui, "notepad.png");
    ok &= Write(Paper(440, 520), gui, "page_paper.png");
    ok &= Write(SliderTrack(false), gui, "slider.png");
    ok &= Write(SliderTrack(true), gui, "slider_fill.png");
    ok &= Write(SliderThumb(), gui, "slider_thumb.png");
    ok &= Write(Medal(Rgb(205, 127, 50), true), gui, "medal_bronze.png");
    ok &= Write(Medal(Rgb(200, 204, 214), true), gui, "medal_silver.png");
    ok &= Write(Medal(Rgb(250, 210, 70), true), gui, "medal_gold.png");
    ok &= Write(Medal(Rgb(90, 200, 120), false), gui, "emblem_puzzles.png");
    ok &= Write(Medal(Rgb(110, 170, 240), false), gui, "emblem_thrifty.png");
    ok &= Write(Medal(Rgb(236, 150, 60), false), gui, "emblem_keeper.png");
    // Half size, for the rank notice's strip.
    ok &= Write(Medal(Rgb(250, 210, 70), true, 0.5f), gui, "medal_gold_small.png");
    ok &= Write(Medal(Rgb(90, 200, 120), false, 0.5f), gui, "emblem_puzzles_small.png");
    ok &= Write(Medal(Rgb(110, 170, 240), false, 0.5f), gui, "emblem_thrifty_small.png");
    ok &= Write(MenuBack(), gui, "menu_back.png");
    ok &= Write(MenuLogo(), gui, "menu_logo_en.png");
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
