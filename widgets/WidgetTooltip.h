#pragma once

#include "widgets/BaseGUI.h"
#include "widgets/WidgetBaseMap.h"

#include <string>

// The window "Tooltip": a box with one text, centred over the point the
// tooltip belongs to and kept inside the bounds horizontally. It never
// takes the mouse. The GUI gives it the text of every tooltip request and
// hides it in the first frame without one.
class WidgetTooltip : public WidgetBaseMap {
public:
    // Where the box goes for a text of that width (pixels), line height and
    // line count asked for at (x, y): half width a = width / 2 + 6, half
    // height b = line height / 2 x lines; centred at x unless that brings
    // it within 5 of the bounds' left or right edge; its top at y - b, its
    // size 2a x 2(b + 4).
    struct Box {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };
    static Box PlaceBox(int textWidth, int lineHeight, int lines, int x, int y, const TooltipBounds& bounds);


    // Measures the text in the window's font and moves the box to its
    // place for (x, y).
    void ShowText(const std::wstring& newText, int x, int y, const TooltipBounds& bounds);

    bool HitTest(int /*mouseX*/, int /*mouseY*/) override { return false; }
    // The box and its text over the board, at the window's fade alpha.
    void Render() override;

    // Font name or alias of the fonts list.
    std::string fontName = "Tooltip";
    std::wstring text;
    Box box;
};
