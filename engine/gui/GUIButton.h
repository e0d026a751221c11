#pragma once

#include "engine/gui/GUIElement.h"

namespace KTGUI {

// A push button: pressed between a press and a release; the owner hears of
// a click (mouse-up callback) only when the release is over the button.
// Disabled buttons ignore presses and releases. Built only as the base of
// GUIButtonEx.
class GUIButton : public GUIElement {
public:
    GUIButton(const std::string& fontName, const std::wstring& text, int left, int top, int right, int bottom,
        int formatFlags, int lineSpacing);

    // The caption drawn on the screen with a drop shadow; while hovered, in
    // the hover colour, underlined when asked, and with a frame when the
    // format flags hold 0x200.
    void Render() override;
    void OnMouseDown(GUIElement* element, int x, int y) override;
    void OnMouseUp(GUIElement* element, int x, int y, int inside) override;

    bool pressed = false;
    uint32_t hoverTextColor = 0xff0000;
    bool underlineOnHover = true;
};

// The button of the game's windows: a skin per state (normal, hover,
// pressed, disabled) over the whole box and a caption rendered once into an
// image. `heldPressed` keeps the pressed look (a toggle's checked state).
class GUIButtonEx : public GUIButton {
public:
    GUIButtonEx(const std::string& fontName, const std::wstring& text, int left, int top, int right, int bottom,
        int formatFlags, int lineSpacing);
    ~GUIButtonEx() override;

    static GUIButtonEx* Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
        int bottom, int formatFlags, int lineSpacing);
    // The same with a normal skin and no line spacing.
    static GUIButtonEx* Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
        int bottom, int formatFlags, ENG_Surface* normalSkin);

    void Render() override;
    void SetFont(const std::string& name) override;
    void OnTextChanged() override { captionDirty = true; }

    // Enabled: the pressed skin while pressed or held pressed, else the
    // hover skin while hovered, else the normal skin; disabled: the
    // disabled skin, else the normal one. Missing skins fall through.
    ENG_Surface* CurrentSkin() const;

    ENG_Surface* caption = nullptr; // owned
    ENG_Surface* hoverSkin = nullptr;    // not owned
    ENG_Surface* pressedSkin = nullptr;  // not owned
    ENG_Surface* disabledSkin = nullptr; // not owned
    bool captionDirty = true;
    bool heldPressed = false;

protected:
    // The skins of this button cover the whole box.
    void SetSkinArea(int& x0, int& y0, int& x1, int& y1) const override;

private:
    void RebuildCaption();
};

} // namespace KTGUI
