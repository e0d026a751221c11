// Draws the pictures of the demo's interface windows (images/gui/): the
// window panels, the buttons with their over, pressed and disabled
// pictures, the round hint and notepad buttons, the item slot frame with
// the inventory bar's arrows and lock, the
// tooltip border, the minigame frame, the players window's panel, list
// rows and the name field. The window maps that place them
// (maps/GUI/) are written by hand.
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
    ok &= Write(Panel(360, 160, 16), gui, "panel_popup.png");
    ok &= Write(Panel(640, 400, 20), gui, "panel_players.png");
    ok &= Write(Field(240, 40), gui, "field.png");
    ok &= Write(Row(270, 28, Mix(kPanel, kPanelLight, 0.5f), false), gui, "list_row.png");
    ok &= Write(Row(270, 28, kButtonOver, false), gui, "list_row_over.png");
    ok &= Write(Row(270, 28, kButton, true), gui, "list_row_pressed.png");
    ok &= Write(Panel(220, 360, 16), gui, "panel_side.png");
    ok &= Write(Panel(640, 72, 14), gui, "panel_speech.png");
    ok &= Write(Frame(800, 600, 12), gui, "frame_minigame.png");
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
    ok &= Write(Button(180, 44, kButton), gui, "button.png");
    ok &= Write(Button(180, 44, kButtonOver), gui, "button_over.png");
    ok &= Write(Button(180, 44, kButtonPressed), gui, "button_pressed.png");
    ok &= Write(Button(180, 44, kDisabled), gui, "button_disable.png");
    for (bool hint : { true, false }) {
        const std::string name = hint ? "hint" : "notes";
        ok &= Write(RoundButton(kButton, hint), gui, name + ".png");
        ok &= Write(RoundButton(kButtonOver, hint), gui, name + "_over.png");
        ok &= Write(RoundButton(kButtonPressed, hint), gui, name + "_pressed.png");
        ok &= Write(RoundButton(kDisabled, hint), gui, name + "_disable.png");
    }
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
