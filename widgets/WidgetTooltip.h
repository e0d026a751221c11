#pragma once

#include "widgets/BaseGUI.h"
#include "widgets/WidgetBaseMap.h"

#include <array>
#include <string>

class TextNode;

// The window "Tooltip": a box sized to its text, drawn from one border
// picture (the map's node "t_Border" and three copies of it, each showing
// one corner of the picture), with the text in the map's node whose name
// contains "Tooltip". Centred over the point it belongs to and kept inside
// the bounds horizontally; it never takes the mouse. The GUI gives it every
// tooltip request and hides it in the first frame without one.
//
// A map without "t_Border" or without a "Tooltip" node leaves the window
// inactive, with one warning.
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

    // The picture region one border piece shows: x, y, width, height.
    struct Region {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // The four corners of a W x H border picture for half sizes a x h (h =
    // b + 4): top left, top right, bottom left, bottom right; clamped to the
    // picture when the box is larger than it.
    static std::array<Region, 4> BorderRegions(int pictureWidth, int pictureHeight, int halfWidth, int halfHeight);

    // Finds the border and makes its three copies, finds the text node and
    // creates the measuring text "TooltipText" in the text node's font.
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    bool HitTest(int /*mouseX*/, int /*mouseY*/) override { return false; }
    void ReleaseControls() override;

    // The text of the key ("Any": a random id of the table) in the text
    // node; the box measured on the key's own text, its border pieces cut
    // and the window moved to its place for (x, y).
    void ShowText(const std::string& textKey, int x, int y, const TooltipBounds& bounds, int table);

    // The map holds what the window needs.
    bool Ready() const { return border_ && textNode_; }

    std::wstring text;
    Box box;
    int borderWidth = 0;
    int borderHeight = 0;

private:
    Node* border_ = nullptr;
    std::array<Node*, 3> clones_ {};
    TextNode* textNode_ = nullptr;
    KTGUI::GUIText* measure_ = nullptr;
    bool warned_ = false;
};
