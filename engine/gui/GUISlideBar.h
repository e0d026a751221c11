#pragma once

#include "engine/gui/GUIElement.h"

namespace KTGUI {

// A horizontal slider: a value between a minimum and a maximum growing to
// the right, shown by a fill picture (the part left of the thumb) and a
// thumb picture over the skin. A press on the track jumps the value there;
// a press on the thumb grabs it; the value follows the pointer until the
// release, also outside the slider. Changes are announced through
// OnValueChanged (slider, 0, 0, 0).
class GUISlideBar : public GUIElement {
public:
    GUISlideBar(const std::string& fontName, const std::wstring& text, int left, int top, int right, int bottom);

    static GUISlideBar* Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
        int bottom);

    void Render() override;
    // On the thumb, or else the base hit test.
    bool IsInside(int x, int y) override;
    void OnMouseOver(GUIElement* element, int x, int y, int over) override;
    void OnMouseDown(GUIElement* element, int x, int y) override;
    void OnMouseUp(GUIElement* element, int x, int y, int inside) override;

    // A range with minimum > maximum becomes 0..1; then the value is kept
    // inside the range. Owners that set the value call it afterwards.
    void ClampValue();
    // Pixels from the left edge to the thumb's centre column (0 when the
    // slider has no width or no range).
    int ThumbOffset() const;
    // The value the point x stands for; false when the slider has no width.
    bool ValueAt(int x, double& out) const;
    // The point lies on the thumb picture where its hit mask is set.
    bool ThumbHit(int x, int y) const;

    double value = 0.0;
    double maximum = 1.0;
    double minimum = 0.0;
    ENG_Surface* thumb = nullptr; // not owned
    ENG_Surface* fill = nullptr;  // not owned
    bool dragging = false;
    bool grabbed = false; // the press hit the thumb
    int grabOffset = 0;   // pointer to thumb centre, pixels

private:
    // Takes the value of x; announces it when the clamped value changed.
    void MoveTo(int x);
};

} // namespace KTGUI
