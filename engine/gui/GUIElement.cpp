/*
 * Provides what the toolkit's controls share (box, skin, hit test, callbacks and sounds) and a
 * static text control built on it. Input methods update the element's state where needed and then
 * go through Call, which ignores an unset callback. DrawSkin and IsInside both work on the area
 * from SetSkinArea, so an override of it moves the drawn skin and its clickable shape together.
 * SetText announces a change through OnTextChanged, and GUIText draws from an image that it
 * rebuilds when its dirty flag is set.
 */
#include "engine/gui/GUIElement.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/Surface.h"
#include "engine/TTFFontManager.h"
#include "engine/gui/GUIDraw.h"
#include "engine/sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace KTGUI {

GUIElement::GUIElement(const std::string& fontName_, const std::wstring& text_, int left_, int top_, int right_,
    int bottom_, int formatFlags_, int lineSpacing_)
    : fontName(fontName_)
    , text(text_)
    , left(left_)
    , top(top_)
    , right(right_)
    , bottom(bottom_)
    , formatFlags(formatFlags_)
    , lineSpacing(lineSpacing_)
{
    zOrder = kDefaultZ;
    show = 1;
    // Minus the pivot's share of the box, so that drawing at the pivot point with this offset
    // lands on the top-left corner: width 80 and pivot 0.5 give -40. The values come from the size
    // at construction, so a later change of size or pivot needs them set anew.
    pivotOffsetX = -float(right - left) * pivotX;
    pivotOffsetY = -float(bottom - top) * pivotY;
}

GUIElement::~GUIElement() = default;

// A manager set on the element goes before the shared one.
TTF_FontManager* GUIElement::Fonts() const { return fontManager ? fontManager : TTF_FontManager::Peek(); }

void GUIElement::PlayGuiSound(const std::string& sound)
{
    if (sound.empty())
        return;
    if (SoundManager* sounds = SoundManager::Peek())
        sounds->PlaySound("GUI", sound);
}

void GUIElement::Call(const Callback& callback, GUIElement* element, int a, int b, int c)
{
    if (!callback)
        return;
    // A copy runs, so a callback may rebind (or clear) itself safely.
    Callback run = callback;
    run(element, a, b, c);
}

void GUIElement::SetSkinArea(int& x0, int& y0, int& x1, int& y1) const
{
    x0 = left + marginLeft;
    y0 = top + marginTop;
    x1 = right - marginRight;
    y1 = bottom - marginBottom;
}

void GUIElement::DrawSkin(const ENG_Surface* surface, int x0, int y0, int x1, int y1) const
{
    OpenGLRender* gl = draw::Backend();
    if (!gl || !surface || !surface->IsBuilt() || x1 <= x0 || y1 <= y0)
        return;
    const float w = float(x1 - x0), h = float(y1 - y0);
    const float sw = float(surface->Width()), sh = float(surface->Height());
    // The skin covers the rectangle exactly: it turns about the rectangle's
    // pivot, which is the same fraction of the skin's own size.
    draw::Surface(*gl, surface, float(x0) + w * pivotX, float(y0) + h * pivotY, angle, w / sw, h / sh,
        -sw * pivotX, -sh * pivotY, 0xffffff, alpha);
}

void GUIElement::Render()
{
    if (!show || IsBoxEmpty() || !skin)
        return;
    int x0, y0, x1, y1;
    SetSkinArea(x0, y0, x1, y1);
    DrawSkin(skin, x0, y0, x1, y1);
}

OpenGLRender* GUIElement::RenderSkin()
{
    // The qualified call draws the skin alone. A virtual call would enter the derived Render,
    // which calls this method, and would not end.
    GUIElement::Render();
    // A missing skin is no reason to return null here: a control without one still has its text to
    // draw.
    if (!show || IsBoxEmpty())
        return nullptr;
    return draw::Backend();
}

void GUIElement::NoteTextFit(const std::wstring& shown, int linesCut, int lines, int boxWidth, int boxHeight)
{
    // Returns without clearing the flag, so callers set textCut to false before they render the
    // text.
    if (linesCut <= 0)
        return;
    textCut = true;
    // The flag is set above this test, so a text that was warned about before still counts as cut.
    if (!warnedTexts_.FirstTime(shown))
        return;
    // Shortened while still wide, because a cut through the UTF-8 bytes could split a character.
    // Line breaks then become spaces to keep the warning on one line.
    std::string excerpt = Platform::Utf8FromWide(shown.substr(0, 40));
    std::replace(excerpt.begin(), excerpt.end(), '\n', ' ');
    LogWarning("GUI text " + name + ": the text does not fit its box of " + std::to_string(boxWidth) + " x "
        + std::to_string(boxHeight) + " pixels; " + std::to_string(linesCut) + " of its " + std::to_string(lines)
        + " lines are not drawn whole: \"" + excerpt + (shown.size() > 40 ? "...\"" : "\""));
}

void GUIElement::SetFocus(bool on) { focused = on; }

void GUIElement::SetFont(const std::string& newName) { fontName = newName; }

bool GUIElement::IsInside(int x, int y)
{
    const float cx = float(left) + float(right - left) * pivotX;
    const float cy = float(top) + float(bottom - top) * pivotY;
    int px = x, py = y;
    if (angle != 0.0f) {
        // Turns the point back by the element's angle about the pivot, so the plain box can be
        // tested. With the pivot at (100, 100) and an angle of 90, the point (100, 130) becomes
        // (130, 100).
        const double radians = -double(angle) * M_PI / 180.0;
        const double c = std::cos(radians), s = std::sin(radians);
        const double dx = double(x) - cx, dy = double(y) - cy;
        px = int(cx + dx * c - dy * s);
        py = int(cy + dx * s + dy * c);
    }
    // The edges belong to the box on all four sides: with left 10 and right 20, both 10 and 20 are
    // inside.
    if (px < left || px > right || py < top || py > bottom)
        return false;
    if (!skin)
        return true;
    // The mask is read where the point lies on the drawn skin: in the
    // element's own (unrotated) frame, scaled to the skin's pixels.
    int x0, y0, x1, y1;
    SetSkinArea(x0, y0, x1, y1);
    // The margins can leave the skin no area, and the divisions below need a width and height
    // above zero.
    if (x1 <= x0 || y1 <= y0 || px < x0 || py < y0)
        return false;
    // Multiplied in 64 bits so the product cannot overflow: 30 pixels into an area 120 wide, on a
    // skin 64 wide, reads column 16.
    const int sx = int(int64_t(px - x0) * skin->Width() / (x1 - x0));
    const int sy = int(int64_t(py - y0) * skin->Height() / (y1 - y0));
    return !skin->IsTransparentAt(sx, sy);
}

void GUIElement::OnMouseOver(GUIElement* element, int x, int y, int over)
{
    if (over) {
        // The flag still holds the previous state here, so the sound plays on entering and not on
        // each further move; a disabled element stays silent.
        if (!hovered && enabled)
            PlayGuiSound(hoverSound);
        hovered = true;
    } else {
        hovered = false;
    }
    Call(mouseOverCallback, element, x, y, over);
}

void GUIElement::OnMouseDown(GUIElement* element, int x, int y)
{
    focused = true;
    if (!mouseDownCallback)
        return;
    const std::string sound = clickSound; // the callback may close the owner
    Call(mouseDownCallback, element, x, y, 0);
    PlayGuiSound(sound);
}

void GUIElement::OnMouseUp(GUIElement* element, int x, int y, int inside)
{
    if (!mouseUpCallback)
        return;
    // The click sound belongs to the press when a mouse-down callback is set, and to the release
    // otherwise, so one click does not sound twice. It is chosen and copied before the callback
    // runs, because the callback may close the owner.
    const std::string sound = mouseDownCallback ? std::string() : clickSound;
    Call(mouseUpCallback, element, x, y, inside);
    PlayGuiSound(sound);
}

void GUIElement::OnRightMouseDown(GUIElement* element, int x, int y) { Call(rightMouseDownCallback, element, x, y, 0); }

void GUIElement::OnRightMouseUp(GUIElement* element, int x, int y) { Call(rightMouseUpCallback, element, x, y, 0); }

void GUIElement::OnMiddleMouseDown(GUIElement* element, int x, int y)
{
    Call(middleMouseDownCallback, element, x, y, 0);
}

void GUIElement::OnMiddleMouseUp(GUIElement* element, int x, int y) { Call(middleMouseUpCallback, element, x, y, 0); }

void GUIElement::OnMouseWheel(GUIElement* element, int x, int y, int direction)
{
    Call(mouseWheelCallback, element, x, y, direction);
}

void GUIElement::OnKeyDown(GUIElement* element, int key, int ctrl, int shift, int /*alt*/)
{
    // A callback carries three numbers, so Alt is dropped here; an override of this method still
    // receives it.
    Call(keyDownCallback, element, key, ctrl, shift);
}

void GUIElement::OnKeyUp(GUIElement* element, int key, int ctrl, int shift, int /*alt*/)
{
    Call(keyUpCallback, element, key, ctrl, shift);
}

void GUIElement::OnValueChanged(GUIElement* element, int a, int b, int c) { Call(valueChangedCallback, element, a, b, c); }

void GUIElement::SetText(const std::wstring& newText)
{
    // An equal text returns early, so OnTextChanged does not run: an edit keeps its caret and a
    // button its rendered caption.
    if (newText == text)
        return;
    text = newText;
    OnTextChanged();
}

// ---------------------------------------------------------------------------

GUIText::GUIText(const std::string& fontName_, const std::wstring& text_, int left_, int top_, int right_,
    int bottom_, int zOrder_, int formatFlags_, int lineSpacing_)
    : GUIElement(fontName_, text_, left_, top_, right_, bottom_, formatFlags_, lineSpacing_)
{
    zOrder = zOrder_;
}

GUIText::~GUIText() { draw::FreeImage(textImage); }

GUIText* GUIText::Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
    int bottom, int zOrder, int formatFlags, int lineSpacing)
{
    return new (std::nothrow) GUIText(fontName, text, left, top, right, bottom, zOrder, formatFlags, lineSpacing);
}

void GUIText::SetFont(const std::string& newName)
{
    if (newName == fontName)
        return;
    GUIElement::SetFont(newName);
    textDirty = true;
}

int GUIText::MeasureTextWidth()
{
    TTF_Font* font = Fonts()->GetFont(fontName);
    if (!font) {
        // An unknown font sets the width to 0, so the width of an earlier font does not linger.
        textWidth = 0;
        return 0;
    }
    font->LoadGlyphs(text);
    textWidth = font->GetTextWidth(text, 0.0f, false);
    return textWidth;
}

void GUIText::Rebuild()
{
    draw::FreeImage(textImage);
    std::pair<int, int> cut;
    // Reset before rendering, since NoteTextFit writes the flag only when lines were cut.
    textCut = false;
    textImage = draw::RenderText(Fonts(), fontName, text, Width(), Height(), formatFlags, lineSpacing, &cut);
    NoteTextFit(text, cut.first, cut.second, Width(), Height());
    // Measured with each rebuild, so the stored width follows the text and font of the image.
    MeasureTextWidth();
    textDirty = false;
}

void GUIText::Render()
{
    GUIElement::Render();
    // Comes before the visibility test, so a hidden text, or one with an empty box, still gets its
    // width measured even if no image results.
    if (textDirty)
        Rebuild();
    if (!show || IsBoxEmpty() || !textImage)
        return;
    OpenGLRender* gl = draw::Backend();
    if (!gl)
        return;
    if (shadow.enabled) {
        // The shadow is placed through the pivot and the text from its corner, and without
        // rotation or scaling both meet: left 100, width 80 and pivot 0.5 give 140, and the offset
        // of -40 returns to 100. Only dx and dy then separate them.
        const float px = float(left) + float(Width()) * pivotX;
        const float py = float(top) + float(Height()) * pivotY;
        draw::Surface(*gl, textImage, px + float(shadow.dx), py + float(shadow.dy), 0.0f, 1.0f, 1.0f, pivotOffsetX,
            pivotOffsetY, shadow.color, shadow.alpha * alpha / 255);
    }
    draw::Surface(*gl, textImage, float(left), float(top), 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, textColor, alpha);
}

} // namespace KTGUI
