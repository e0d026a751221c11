#pragma once

#include "engine/TTFFont.h"
#include "engine/TickTimer.h"
#include "engine/gui/GUIElement.h"

namespace KTGUI {

// A one-line text entry (several lines with multiLine): keys of the engine
// key table insert characters at the caret up to the maximum length, and
// Backspace, Delete, Left, Right, Home and End edit and move it. The caret
// index is the character left of the caret (-1: before the first). The
// restricted mode takes letters and digits only. The caret blinks every
// 500 ms while the edit has the focus.
class GUIEdit : public GUIElement {
public:
    static constexpr int kDefaultMaxLength = 200;

    GUIEdit(const std::string& fontName, const std::wstring& text, int left, int top, int right, int bottom,
        int formatFlags);

    static GUIEdit* Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
        int bottom, int formatFlags);

    void Render() override;
    // Gaining the focus restarts the blink, losing it stops the blink.
    void SetFocus(bool on) override;
    // Edits while enabled and without Ctrl or Alt; the key-down callback
    // runs afterwards in every case.
    void OnKeyDown(GUIElement* element, int key, int ctrl, int shift, int alt) override;
    // A text set from outside: the restricted mode strips what is not a
    // letter or a digit; the caret goes to the end.
    void OnTextChanged() override;

    // The caret index, kept within -1 .. length - 1.
    void SetCursorPos(int index);
    // Inserts at the caret what typing could have produced: control
    // characters never (a line break only in multi-line mode), only letters
    // and digits in the restricted mode, and no more than the maximum
    // length allows. The number of characters inserted.
    int Paste(const std::wstring& pasted);
    // Paste with the clipboard's text.
    int PasteFromClipboard();

    // The character a key produces (0 for none) under the edit's modes.
    // shift: 1 or 2 for a Shift key, plus 4 with Caps Lock down.
    wchar_t KeyCharacter(int key, int shift) const;

    TickTimer blinkTimer;
    bool caretVisible = false;
    int caretHeight = 0;
    int caretIndex = -1;
    int caretX = 0;
    int caretY = 0;
    int maxLength = kDefaultMaxLength;
    uint32_t caretColor = 0xffffff;
    bool multiLine = false;
    bool restricted = false; // letters and digits only
    int caretYOffset = 0;

private:
    bool Accepts(wchar_t c) const;
    bool InsertAtCaret(wchar_t c);

    // The text's place on the screen, drawn again from here while neither
    // the text, its font, the box nor the caret moved.
    TTF_KeptLayout layout_;
};

} // namespace KTGUI
