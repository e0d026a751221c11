#pragma once

#include "app/SeenTexts.h"
#include "engine/Rendering.h"
#include "engine/TextShadow.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class ENG_Surface;
class OpenGLRender;
class TTF_FontManager;

// The retained-mode GUI toolkit: controls placed by their four edges on the
// logical screen, registered by name in a layer of the GUI manager, drawn by
// the render layers and fed with input by the manager. Controls take no
// decisions of their own: owners learn of every event through callbacks.
namespace KTGUI {

class GUIElement;

// (element, x, y, flag): the element the event concerns and three values
// whose meaning depends on the event (see the On... operations).
using Callback = std::function<void(GUIElement*, int, int, int)>;

// Where a window shows the tooltip of a control (0 by the window's own rule).
constexpr int kTooltipDefault = 0;
constexpr int kTooltipTop = 1;
constexpr int kTooltipBottom = 2;

// The base of every control: a box with a font, a text, colours, an
// optional skin (drawn over the box minus the margins and used as the hit
// mask), sounds, a text shadow and eleven callbacks.
class GUIElement : public ENG_RenderingObject {
public:
    static constexpr int kDefaultZ = 10000;

    GUIElement(const std::string& fontName, const std::wstring& text, int left, int top, int right, int bottom,
        int formatFlags, int lineSpacing);
    virtual ~GUIElement();
    GUIElement(const GUIElement&) = delete;
    GUIElement& operator=(const GUIElement&) = delete;

    // Draws the skin.
    void Render() override;
    virtual void SetFocus(bool on);
    virtual void SetFont(const std::string& name);
    // The box (edges included), rotated about the pivot by the angle; with a
    // skin, only where the skin's hit mask is set.
    virtual bool IsInside(int x, int y);

    // over = 1 when the pointer is on the element, 0 otherwise.
    virtual void OnMouseOver(GUIElement* element, int x, int y, int over);
    virtual void OnMouseDown(GUIElement* element, int x, int y);
    // inside = 1 when released over the element itself.
    virtual void OnMouseUp(GUIElement* element, int x, int y, int inside);
    virtual void OnRightMouseDown(GUIElement* element, int x, int y);
    virtual void OnRightMouseUp(GUIElement* element, int x, int y);
    virtual void OnMiddleMouseDown(GUIElement* element, int x, int y);
    virtual void OnMiddleMouseUp(GUIElement* element, int x, int y);
    // direction +1 up, -1 down.
    virtual void OnMouseWheel(GUIElement* element, int x, int y, int direction);
    // Engine key codes; ctrl and alt 1 left, 2 right; shift 1 left, 2 right,
    // plus 4 with Caps Lock down. The callback receives (element, key, ctrl,
    // shift).
    virtual void OnKeyDown(GUIElement* element, int key, int ctrl, int shift, int alt);
    virtual void OnKeyUp(GUIElement* element, int key, int ctrl, int shift, int alt);
    virtual void OnValueChanged(GUIElement* element, int a, int b, int c);
    // Text-bearing controls mark their text image for rebuilding.
    virtual void OnTextChanged() {}
    // Owners call these after changing the colour or the alpha.
    virtual void OnColorChanged() {}
    virtual void OnAlphaChanged() {}

    // Stores a different text and calls OnTextChanged; an equal text
    // changes nothing.
    void SetText(const std::wstring& newText);
    const std::wstring& GetText() const { return text; }
    void SetShadow(const TextShadow& newShadow) { shadow = newShadow; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsBoxEmpty() const { return right <= left || bottom <= top; }

    bool enabled = true;
    bool focused = false;
    std::string fontName;
    uint32_t textColor = 0xffffff;       // 0x00BBGGRR
    uint32_t backgroundColor = 0xff8000; // fills the text box only with flag 0x400
    uint8_t alpha = 255;
    std::wstring text; // change through SetText (or call OnTextChanged)
    int left = 0, top = 0, right = 0, bottom = 0;
    bool hovered = false;
    int formatFlags = 0; // text flags of the TrueType fonts
    int lineSpacing = 0;
    float angle = 0.0f; // degrees about the pivot
    // From the pivot to the box's top-left corner; worked out once at
    // construction and not followed when the box changes later.
    float pivotOffsetX = 0.0f, pivotOffsetY = 0.0f;
    float pivotX = 0.5f, pivotY = 0.5f; // fractions of the box
    int paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0; // skin area to text
    int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;     // box to skin area
    ENG_Surface* skin = nullptr; // not owned
    TTF_FontManager* fontManager = nullptr; // given on registration

    // The callbacks: each runs only when set; assigning one replaces it.
    Callback mouseOverCallback;       // (element, x, y, over 1 / 0)
    Callback mouseDownCallback;       // the click: (element, x, y, 0), before a list changes its selection
    Callback mouseUpCallback;         // (element, x, y, inside); buttons and sliders pass releases inside only
    Callback rightMouseDownCallback;  // (element, x, y, 0)
    Callback rightMouseUpCallback;    // (element, x, y, 0)
    Callback middleMouseDownCallback; // (element, x, y, 0)
    Callback middleMouseUpCallback;   // (element, x, y, 0)
    Callback mouseWheelCallback;      // (element, x, y, +1 up / -1 down)
    Callback keyDownCallback;         // (element, key, ctrl, shift), after an edit box applied the key
    Callback keyUpCallback;           // (element, key, ctrl, shift)
    Callback valueChangedCallback;    // a slider sends (slider, 0, 0, 0)

    std::string name; // the owner's name for the element (named in warnings)
    std::string clickSound;
    std::string hoverSound;
    TextShadow shadow;
    int tooltipPosition = kTooltipDefault;
    // A text of the element as last rendered left part of itself out (see
    // NoteTextFit; a list box: one of its items).
    bool textCut = false;

protected:
    // After a text image was rendered: a text with lines not drawn whole
    // sets textCut (the renderer clears it first) and is warned of once ("GUI text " + name + ":
    // the text does not fit its box of W x H pixels; ...").
    void NoteTextFit(const std::wstring& shown, int linesCut, int lines, int boxWidth, int boxHeight);
    // The font manager to render with: the one given on registration, else
    // the process-wide one.
    TTF_FontManager* Fonts() const;
    // Plays a sound of the "GUI" channel; an empty name plays nothing.
    static void PlayGuiSound(const std::string& sound);
    static void Call(const Callback& callback, GUIElement* element, int a, int b, int c);
    // The rectangle the skin covers: the box minus the margins.
    virtual void SetSkinArea(int& x0, int& y0, int& x1, int& y1) const;
    // Draws a skin stretched over the rectangle, rotated by the element's
    // angle about the rectangle's pivot, at the element's alpha.
    void DrawSkin(const ENG_Surface* surface, int x0, int y0, int x1, int y1) const;
    // The start of a control's Render: draws the skin (GUIElement::Render),
    // then answers the renderer for the control's own drawing; null when the
    // control is hidden, its box is empty or there is no renderer.
    OpenGLRender* RenderSkin();

private:
    // The texts whose cut lines were warned about.
    SeenTexts warnedTexts_;
};

// A static text: rendered once into an image (white, tinted when drawn) and
// rendered again only at the first draw after a change.
class GUIText : public GUIElement {
public:
    GUIText(const std::string& fontName, const std::wstring& text, int left, int top, int right, int bottom,
        int zOrder, int formatFlags, int lineSpacing);
    ~GUIText() override;

    static GUIText* Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
        int bottom, int zOrder, int formatFlags, int lineSpacing);

    void Render() override;
    // A new font renders the text again at the next draw.
    void SetFont(const std::string& name) override;
    void OnTextChanged() override { textDirty = true; }

    // The width of the widest line of the text in the element's font,
    // measured now (0 for an unknown font); kept as the cached width.
    int MeasureTextWidth();

    ENG_Surface* textImage = nullptr; // owned
    bool textDirty = true;
    int textWidth = 0; // refreshed by every rebuild

private:
    void Rebuild();
};

} // namespace KTGUI
