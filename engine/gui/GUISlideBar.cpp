/*
 * Maps a value between minimum and maximum to a thumb position across the box and back, and lets
 * the mouse drag it. OnMouseDown starts the drag, OnMouseOver moves the value through MoveTo while
 * it lasts, and OnMouseUp ends it. The thumb position is derived from the value each time, so
 * drawing and hit-testing follow the value with nothing to keep in step.
 */
#include "engine/gui/GUISlideBar.h"

#include "engine/Surface.h"
#include "engine/TTFFont.h"
#include "engine/gui/GUIDraw.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace KTGUI {

GUISlideBar::GUISlideBar(const std::string& fontName_, const std::wstring& text_, int left_, int top_, int right_,
    int bottom_)
    : GUIElement(fontName_, text_, left_, top_, right_, bottom_, TTF_ALIGN_HCENTER | TTF_ALIGN_VCENTER, 0)
{
}

GUISlideBar* GUISlideBar::Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
    int bottom)
{
    return new (std::nothrow) GUISlideBar(fontName, text, left, top, right, bottom);
}

void GUISlideBar::ClampValue()
{
    // std::clamp needs a lower bound that is not above the upper one, so a reversed range is first
    // replaced by 0 to 1.
    if (minimum > maximum) {
        minimum = 0.0;
        maximum = 1.0;
    }
    value = std::clamp(value, minimum, maximum);
}

int GUISlideBar::ThumbOffset() const
{
    const double range = maximum - minimum;
    const int width = right - left;
    if (width <= 0 || !(range != 0.0) || !std::isfinite(range))
        return 0;
    // In a 200 pixel box, value 2.5 of 0 to 10 gives 50. The result is limited before the cast
    // because converting a double outside int's range is undefined.
    const double offset = (value - minimum) / range * double(width);
    if (!std::isfinite(offset))
        return 0;
    return int(std::clamp(offset, -1e9, 1e9));
}

bool GUISlideBar::ValueAt(int x, double& out) const
{
    const int width = right - left;
    if (width <= 0)
        return false;
    out = minimum + double(x - left) / double(width) * (maximum - minimum);
    return true;
}

bool GUISlideBar::ThumbHit(int x, int y) const
{
    if (!thumb)
        return false;
    // The thumb is centred on its offset: with left 100, offset 50 and a 20 pixel thumb, x = 150
    // gives ox = 10, its middle.
    const int ox = x - left - ThumbOffset() + thumb->Width() / 2;
    const int oy = y - top - (Height() - thumb->Height()) / 2;
    return !thumb->IsTransparentAt(ox, oy);
}

bool GUISlideBar::IsInside(int x, int y) { return ThumbHit(x, y) || GUIElement::IsInside(x, y); }

void GUISlideBar::MoveTo(int x)
{
    double wanted = 0.0;
    if (!ValueAt(x, wanted))
        return;
    const double old = value;
    // The value is stored and clamped before the comparison, so the callback reads the new value
    // and dragging on past an end reports nothing more.
    value = wanted;
    ClampValue();
    if (value != old)
        OnValueChanged(this, 0, 0, 0);
}

void GUISlideBar::OnMouseDown(GUIElement* element, int x, int y)
{
    if (!enabled)
        return;
    // A press on the thumb keeps its distance from the thumb's centre, so the thumb does not jump:
    // with left 100 and offset 50, a press at 153 stores 3, and moving to 173 puts the thumb at
    // 170. A press elsewhere moves the value there at once.
    grabbed = ThumbHit(x, y);
    if (grabbed)
        grabOffset = x - ThumbOffset() - left;
    else
        MoveTo(x);
    dragging = true;
    GUIElement::OnMouseDown(element, x, y);
}

void GUISlideBar::OnMouseOver(GUIElement* element, int x, int y, int over)
{
    if (grabbed)
        x = std::clamp(x - grabOffset, left, std::max(left, right));
    if (dragging)
        MoveTo(x);
    GUIElement::OnMouseOver(element, x, y, over);
}

void GUISlideBar::OnMouseUp(GUIElement* element, int x, int y, int inside)
{
    // A drag always ends with the button, so that a slider disabled during
    // a drag does not keep following the pointer.
    dragging = false;
    grabbed = false;
    if (!enabled)
        return;
    if (inside == 1)
        GUIElement::OnMouseUp(element, x, y, inside);
}

void GUISlideBar::Render()
{
    OpenGLRender* gl = RenderSkin();
    if (!gl)
        return;
    const int offset = ThumbOffset();
    // Offset 50 in a 200 pixel box with an 80 pixel fill gives part 20, drawn 2.5 times as wide.
    // The product is taken in 64 bits because a large offset could overflow int.
    if (fill && fill->IsBuilt()) {
        // The fill is stretched over the box; its part left of the thumb
        // is counted in the fill's own pixels.
        const int part = int(std::clamp<int64_t>(int64_t(offset) * fill->Width() / Width(), 0, fill->Width()));
        draw::SurfaceLeftPart(*gl, fill, float(left), float(top), float(Width()) / float(fill->Width()),
            float(Height()) / float(fill->Height()), part, alpha);
    }
    if (thumb && thumb->IsBuilt()) {
        const float x = float(left + offset - thumb->Width() / 2);
        const float y = float(top) + float(Height() - thumb->Height()) * 0.5f;
        draw::Surface(*gl, thumb, x, y, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0xffffff, alpha);
    }
}

} // namespace KTGUI
