/*
 * Sizes and places a tooltip box around a text and cuts one border picture into four corner pieces
 * that together frame it. Init has to find the border and the text node before ShowText does
 * anything; until then, and after ReleaseControls, Ready is false and requests are dropped.
 * ShowText looks the text up, measures it with a hidden toolkit text, passes the numbers through
 * PlaceBox and BorderRegions, then moves the pieces, the text and finally the window itself.
 */
#include "widgets/WidgetTooltip.h"

#include "app/DesignSize.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "engine/GUIManager.h"
#include "engine/Surface.h"
#include "engine/TTFFontManager.h"
#include "engine/gui/GUIElement.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/TextNode.h"

#include <algorithm>

namespace {

constexpr const char* kMeasure = "TooltipText";

} // namespace

// For a text 100 wide in two lines of height 20, a is 50 + 12 = 62 and b is 10 x 2 = 20, so the
// box is 124 x 56 with its top at y - 24. Asked for at x = 30 with the left bound at 0, it would
// start at -32, so cx becomes 72 and the box starts at 10. The left edge is tested first: a box
// too wide for the bounds keeps its left margin and runs over on the right.
WidgetTooltip::Box WidgetTooltip::PlaceBox(int textWidth, int lineHeight, int lines, int x, int y,
    const TooltipBounds& bounds)
{
    // The text keeps a margin inside the border (kPadX at its sides, kPadY
    // above and below), and the box keeps kEdge from the bounds.
    constexpr int kPadX = 12, kPadY = 8, kEdge = 10;
    const int a = int(unsigned(std::max(textWidth, 0)) / 2u) + kPadX;
    int cx = x;
    if (x - a <= bounds.left + kEdge)
        cx = bounds.left + a + kEdge;
    else if (x + a >= bounds.right - kEdge)
        cx = bounds.right - a - kEdge;
    // The halving comes before the multiplication, so an odd line height loses its half pixel in
    // each line: height 21 with three lines gives 30, not 31. A line count below one counts as
    // one.
    const int b = lineHeight / 2 * std::max(lines, 1);
    // Centred on the point 4 below the one asked for, as before.
    return Box { cx - a, y - b - (kPadY - 4), 2 * a, 2 * (b + kPadY) };
}

// With a 200 x 80 picture and half sizes 62 x 28, the right pieces start at 200 - 62 = 138 and the
// lower ones at 80 - 28 = 52. With a half width of 250 the pieces are 200 wide and both columns
// start at 0.
std::array<WidgetTooltip::Region, 4> WidgetTooltip::BorderRegions(int w, int h, int a, int hh)
{
    // A box larger than the picture shows the picture's whole half (the
    // corners stay in place; nothing is read outside the picture).
    const int rw = std::clamp(a, 0, std::max(w, 0));
    const int rh = std::clamp(hh, 0, std::max(h, 0));
    const int right = std::max(w - a, 0);
    const int bottom = std::max(h - hh, 0);
    return { Region { 0, 0, rw, rh }, Region { right, 0, rw, rh }, Region { 0, bottom, rw, rh },
        Region { right, bottom, rw, rh } };
}

void WidgetTooltip::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    // Shown and hidden at once: it follows the mouse frame by frame.
    fadeEnabled = false;
    SetAlpha(255);
    border_ = nodeMap->GetNode("t_Border");
    clones_ = {};
    textNode_ = nullptr;
    // The name alone is not enough, since a match that is no TextNode is passed over. With several
    // matches the last one wins.
    for (Node* node : nodeMap->AllNodes())
        if (node->name.find("Tooltip") != std::string::npos)
            if (auto* textNode = dynamic_cast<TextNode*>(node))
                textNode_ = textNode;
    if (!Ready()) {
        border_ = nullptr;
        textNode_ = nullptr;
        if (!warned_)
            LogWarning("Game: Tooltip: the map of widget " + windowName
                + " needs the node t_Border and a text node named with Tooltip; the tooltip stays off");
        warned_ = true;
        return;
    }
    if (ENG_Surface* picture = border_->GetSurface()) {
        borderWidth = picture->Width();
        borderHeight = picture->Height();
    }
    // A copy that could not be made stays null, and ShowText skips it.
    for (Node*& clone : clones_)
        clone = CloneNode(border_, *nodeMap);
    measure_ = KTGUI::GUIText::Create(textNode_->font, L"", 0, 0, kDesignWidth, kDesignHeight, 0, 0, 0);
    GUIManager* toolkit = GUIManager::Peek();
    // The toolkit owns the measuring text only once Add has accepted it; until then it must be
    // deleted here.
    if (measure_ && (!toolkit || !toolkit->Add(kMeasure, layer, measure_))) {
        delete measure_;
        measure_ = nullptr;
    }
    if (measure_)
        measure_->show = 0;
}

void WidgetTooltip::ReleaseControls()
{
    // The text is removed under the name and layer it was added with and not deleted here, because
    // it belongs to the toolkit. The node pointers are dropped before the base releases its
    // controls, so none is left behind to be used by a later ShowText.
    if (measure_)
        if (GUIManager* toolkit = GUIManager::Peek())
            toolkit->Remove(kMeasure, layer);
    measure_ = nullptr;
    border_ = nullptr;
    clones_ = {};
    textNode_ = nullptr;
    WidgetBaseMap::ReleaseControls();
}

void WidgetTooltip::ShowText(const std::string& textKey, int pointX, int pointY, const TooltipBounds& bounds, int table)
{
    if (!Ready())
        return;
    // Only the displayed text uses the random id. The measured text below still looks up "Any"
    // itself, so the box keeps one size whichever text is drawn.
    std::string key = textKey;
    if (textKey == "Any")
        if (UTFTextMap* texts = UTFTextMap::Peek())
            key = texts->GetRandomId(table);
    text = TextNode::LookUpText(table, key);
    textNode_->SetText(text);

    // The box is measured on the key's own text.
    const std::wstring measured = TextNode::LookUpText(table, textKey);
    // Lines are counted by their breaks, so an empty text still counts as one line. Without a
    // measuring text or a font the width or line height stays 0, and PlaceBox then leaves just the
    // padding.
    const int lines = 1 + int(std::count(measured.begin(), measured.end(), L'\n'));
    int textWidth = 0;
    int lineHeight = 0;
    if (measure_) {
        measure_->SetText(measured);
        textWidth = measure_->MeasureTextWidth();
        measure_->SetText(L"");
    }
    TTF_FontManager* fonts = TTF_FontManager::Peek();
    if (TTF_Font* font = fonts ? fonts->GetFont(textNode_->font) : nullptr)
        lineHeight = font->GetPixelSize();
    box = PlaceBox(textWidth, lineHeight, lines, pointX, pointY, bounds);
    const int a = box.width / 2;
    const int half = box.height / 2; // b + 4

    // The border node is the fixed origin: it keeps its own position and the copies are set
    // relative to it, so repeated calls do not make the frame drift. With a = 62 and half = 28 the
    // last copy sits 62 right of and 28 below it.
    const float x0 = border_->x;
    const float y0 = border_->y;
    const int z = border_->z;
    const std::array<Region, 4> regions = BorderRegions(borderWidth, borderHeight, a, half);
    const std::array<Node*, 4> pieces = { border_, clones_[0], clones_[1], clones_[2] };
    const float offsets[4][2] = { { 0, 0 }, { float(a), 0 }, { 0, float(half) }, { float(a), float(half) } };
    for (size_t i = 0; i < pieces.size(); ++i) {
        Node* piece = pieces[i];
        if (!piece)
            continue;
        if (i > 0)
            piece->SetPosition(x0 + offsets[i][0], y0 + offsets[i][1], z);
        // An empty region is not written; the piece then keeps the region it had.
        if (piece->GetSurface() && regions[i].width > 0 && regions[i].height > 0) {
            piece->entity.regionX = regions[i].x;
            piece->entity.regionY = regions[i].y;
            piece->entity.regionWidth = regions[i].width;
            piece->entity.regionHeight = regions[i].height;
        }
    }
    textNode_->SetPosition(float(a), float(half), textNode_->z);

    // The window covers the whole box, at its place at once.
    if (x != box.left || y != box.top || width != box.width || height != box.height) {
        x = box.left;
        y = box.top;
        width = box.width;
        height = box.height;
        // The geometry is updated after all four values are in place, and only when one of them
        // differs, so repeating the same tooltip at the same spot skips it.
        UpdateGeometry();
    }
}
