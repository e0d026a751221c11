/*
 * Draws push buttons and turns presses and releases into callbacks. The base class draws its
 * caption straight to the screen on each Render, while GUIButtonEx keeps the caption as a white
 * image, rebuilds it only when its dirty flag is set and tints it while drawing. The mouse methods
 * set flags, and Render and CurrentSkin read those flags to choose colours, frame and skin.
 */
#include "engine/gui/GUIButton.h"

#include "engine/TTFFontManager.h"
#include "engine/gui/GUIDraw.h"
#include "engine/render/OpenGLRender.h"

#include <new>

namespace KTGUI {

GUIButton::GUIButton(const std::string& fontName_, const std::wstring& text_, int left_, int top_, int right_,
    int bottom_, int formatFlags_, int lineSpacing_)
    : GUIElement(fontName_, text_, left_, top_, right_, bottom_, formatFlags_, lineSpacing_)
{
    textColor = 0x000000;
    backgroundColor = 0xffffff;
}

void GUIButton::OnMouseDown(GUIElement* element, int x, int y)
{
    if (!enabled)
        return;
    // Set before the base call, because that call runs the owner's callback, which then finds the
    // button already pressed.
    pressed = true;
    GUIElement::OnMouseDown(element, x, y);
}

void GUIButton::OnMouseUp(GUIElement* element, int x, int y, int inside)
{
    if (!enabled)
        return;
    // Cleared for a release outside the button as well, so it does not stay down after the mouse
    // was dragged away.
    pressed = false;
    if (inside == 1)
        GUIElement::OnMouseUp(element, x, y, inside);
}

void GUIButton::Render()
{
    OpenGLRender* gl = RenderSkin();
    if (!gl)
        return;
    TTF_DrawRequest request;
    // 0x200 asks this button for its hover frame, not for the text's box.
    request.flags = formatFlags & ~TTF_BOX_OUTLINE;
    request.backgroundColor = backgroundColor;
    request.backgroundAlpha = 255;
    request.underline = hovered && underlineOnHover;
    // The first pass is the shadow: black, 2 pixels right and down, at half the alpha (255 gives
    // 127). The second pass reuses the same request at the true box, so the caption covers its
    // shadow.
    request.left = float(left + 2);
    request.top = float(top + 2);
    request.right = float(right + 2);
    request.bottom = float(bottom + 2);
    request.textColor = 0x000000;
    request.alpha = alpha / 2;
    Fonts()->DrawText(text, fontName, request);
    request.left = float(left);
    request.top = float(top);
    request.right = float(right);
    request.bottom = float(bottom);
    request.textColor = hovered ? hoverTextColor : textColor;
    request.alpha = alpha;
    Fonts()->DrawText(text, fontName, request);
    if (hovered && (formatFlags & TTF_BOX_OUTLINE)) {
        // The low byte is red, so 0x46d2ff draws red 255, green 210, blue 70.
        const uint32_t frame = pressed ? 0x96aaaa : 0x46d2ff;
        gl->DrawRectangle(draw::Red(frame), draw::Green(frame), draw::Blue(frame), left + 1, top + 1, right - 1,
            bottom - 1, 255);
    }
}

// ---------------------------------------------------------------------------

GUIButtonEx::GUIButtonEx(const std::string& fontName_, const std::wstring& text_, int left_, int top_, int right_,
    int bottom_, int formatFlags_, int lineSpacing_)
    : GUIButton(fontName_, text_, left_, top_, right_, bottom_, formatFlags_, lineSpacing_)
{
    shadow.enabled = true;
    shadow.dx = 1;
    shadow.dy = 1;
    shadow.alpha = 128;
    shadow.color = 0x000000;
}

GUIButtonEx::~GUIButtonEx() { draw::FreeImage(caption); }

GUIButtonEx* GUIButtonEx::Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
    int bottom, int formatFlags, int lineSpacing)
{
    // The nothrow form gives null when memory runs out, so the result needs a check, as in the
    // overload below.
    return new (std::nothrow) GUIButtonEx(fontName, text, left, top, right, bottom, formatFlags, lineSpacing);
}

GUIButtonEx* GUIButtonEx::Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
    int bottom, int formatFlags, ENG_Surface* normalSkin)
{
    GUIButtonEx* button = Create(fontName, text, left, top, right, bottom, formatFlags, 0);
    if (button)
        button->skin = normalSkin;
    return button;
}

void GUIButtonEx::SetFont(const std::string& newName)
{
    // The same name returns early and keeps the rendered caption.
    if (newName == fontName)
        return;
    GUIElement::SetFont(newName);
    captionDirty = true;
}

void GUIButtonEx::SetSkinArea(int& x0, int& y0, int& x1, int& y1) const
{
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
}

ENG_Surface* GUIButtonEx::CurrentSkin() const
{
    if (!enabled)
        return disabledSkin ? disabledSkin : skin;
    if (pressedSkin && (pressed || heldPressed))
        return pressedSkin;
    if (hovered && hoverSkin)
        return hoverSkin;
    return skin;
}

void GUIButtonEx::RebuildCaption()
{
    // The old image goes first, since the pointer is overwritten below and the image would leak.
    draw::FreeImage(caption);
    std::pair<int, int> cut;
    // Reset here because NoteTextFit can set the flag but does not clear it.
    textCut = false;
    caption = draw::RenderText(Fonts(), fontName, text, Width(), Height(), formatFlags, lineSpacing, &cut);
    NoteTextFit(text, cut.first, cut.second, Width(), Height());
    // Cleared even when the caption came back null, so a failed rendering is not repeated on each
    // Render but waits for the next change.
    captionDirty = false;
}

void GUIButtonEx::Render()
{
    if (!show || IsBoxEmpty())
        return;
    if (captionDirty)
        RebuildCaption();
    OpenGLRender* gl = draw::Backend();
    if (!gl)
        return;
    DrawSkin(CurrentSkin(), left, top, right, bottom);
    if (!caption)
        return;
    // This is the pivot point on the screen, and the pivot offset leads back to the corner: left
    // 100, width 80 and pivot 0.5 give 140, and an offset of -40 puts the image at 100 again, plus
    // margin and padding.
    const float x = float(left) + float(Width()) * pivotX + float(marginLeft + paddingLeft);
    const float y = float(top) + float(Height()) * pivotY + float(marginTop + paddingTop);
    const uint32_t color = hovered && enabled ? hoverTextColor : textColor;
    // A disabled button shows its caption at half alpha, 255 becoming 127, and does not take the
    // hover colour.
    const int captionAlpha = enabled ? alpha : alpha >> 1;
    draw::TextImage(*gl, caption, x, y, angle, pivotOffsetX, pivotOffsetY, color, captionAlpha, shadow);
}

} // namespace KTGUI
