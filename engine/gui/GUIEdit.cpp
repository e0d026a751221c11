/*
 * Handles typing, pasting, the caret and the drawing of a text entry. A key goes through OnKeyDown
 * to KeyCharacter and on to InsertAtCaret; pasted characters pass Accepts instead and share the
 * same insertion and length limit. The caret index names the character to its left, so the
 * insertion point is one higher. Both ways in clamp the index before they use it, because the text
 * can be replaced without OnTextChanged. Render takes the caret's position from the text layout
 * and runs the blink.
 */
#include "engine/gui/GUIEdit.h"

#include "app/NextChange.h"
#include "app/Platform.h"
#include "engine/Input.h"
#include "engine/TTFFontManager.h"
#include "engine/gui/GUIDraw.h"
#include "engine/render/OpenGLRender.h"

#include <algorithm>
#include <new>

namespace KTGUI {

namespace {

constexpr uint32_t kBlinkMs = 500;

bool IsAsciiLetterOrDigit(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Punctuation keys: engine key code, unshifted and shifted character.
struct PunctuationKey {
    int key;
    wchar_t plain;
    wchar_t shifted;
};
constexpr PunctuationKey kPunctuation[] = {
    { 42, L' ', L' ' }, { 48, L'\'', L'"' }, { 53, L',', L'<' }, { 54, L'-', L'_' }, { 55, L'.', L'>' },
    { 56, L'/', L'?' }, { 58, L';', L':' }, { 60, L'=', L'+' }, { 64, L'[', L'{' }, { 65, L'\\', L'|' },
    { 66, L']', L'}' }, { 69, L'`', L'~' },
};
// Indexed by the digit itself, with 0 first: Shift and 2 give '@'.
constexpr wchar_t kShiftedDigits[] = L")!@#$%^&*(";

} // namespace

GUIEdit::GUIEdit(const std::string& fontName_, const std::wstring& text_, int left_, int top_, int right_,
    int bottom_, int formatFlags_)
    : GUIElement(fontName_, text_, left_, top_, right_, bottom_, formatFlags_, 0)
{
}

GUIEdit* GUIEdit::Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
    int bottom, int formatFlags)
{
    return new (std::nothrow) GUIEdit(fontName, text, left, top, right, bottom, formatFlags);
}

void GUIEdit::SetFocus(bool on)
{
    focused = on;
    if (on)
        blinkTimer.Start();
    else
        blinkTimer.Stop();
}

// For "abc" the range is -1 to 2. An empty text makes both bounds -1, which is still a valid range
// for clamp.
void GUIEdit::SetCursorPos(int index) { caretIndex = std::clamp(index, -1, int(text.size()) - 1); }

void GUIEdit::OnTextChanged()
{
    // Edits the text in place, since a SetText from here would call this method again.
    if (restricted)
        text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return !IsAsciiLetterOrDigit(c); }),
            text.end());
    caretIndex = int(text.size()) - 1;
}

wchar_t GUIEdit::KeyCharacter(int key, int shift) const
{
    const bool shiftDown = (shift & 3) != 0;
    const bool capsLock = (shift & 4) != 0;
    if (key >= EngineKey::A && key < EngineKey::A + 26) {
        // Shift and Caps Lock cancel each other: a shift value of 5 (Shift 1 plus Caps Lock 4)
        // gives a lower-case letter.
        const bool upper = capsLock != shiftDown;
        return wchar_t((upper ? L'A' : L'a') + (key - EngineKey::A));
    }
    if (key >= EngineKey::Digit0 && key < EngineKey::Digit0 + 10) {
        const int digit = key - EngineKey::Digit0;
        if (!shiftDown)
            return wchar_t(L'0' + digit);
        return restricted ? 0 : kShiftedDigits[digit];
    }
    if (key == EngineKey::Enter)
        return multiLine ? L'\n' : 0;
    // Only Tab and punctuation are left at this point, and the restricted mode takes neither.
    // Enter was handled above, so a restricted multi-line edit still gets its line breaks.
    if (restricted)
        return 0;
    if (key == EngineKey::Tab)
        return L'\t';
    for (const PunctuationKey& p : kPunctuation)
        if (p.key == key)
            return shiftDown ? p.shifted : p.plain;
    return 0;
}

bool GUIEdit::Accepts(wchar_t c) const
{
    // Tested before the control characters, because a line break is one of them and would be
    // refused.
    if (c == L'\n')
        return multiLine;
    if (IsControl(c))
        return false;
    return !restricted || IsAsciiLetterOrDigit(c);
}

bool GUIEdit::InsertAtCaret(wchar_t c)
{
    if (int(text.size()) >= maxLength)
        return false;
    // With the caret at 1 in "abcd" the index becomes 2, the new character goes between b and c,
    // and the caret then names it. A full text returns above with the caret unmoved.
    ++caretIndex;
    text.insert(size_t(caretIndex), 1, c);
    return true;
}

void GUIEdit::OnKeyDown(GUIElement* element, int key, int ctrl, int shift, int alt)
{
    if (enabled && ctrl == 0 && alt == 0) {
        SetCursorPos(caretIndex); // a text replaced directly may be shorter now
        const int length = int(text.size());
        switch (key) {
        case EngineKey::Backspace:
            if (caretIndex >= 0) {
                // Backspace removes the character the caret names and steps back; Delete below
                // removes the one after it and leaves the caret where it is.
                text.erase(size_t(caretIndex), 1);
                --caretIndex;
            }
            break;
        case EngineKey::Delete:
            if (caretIndex < length - 1)
                text.erase(size_t(caretIndex + 1), 1);
            break;
        case EngineKey::Left:
            if (caretIndex >= 0)
                --caretIndex;
            break;
        case EngineKey::Right:
            if (caretIndex < length - 1)
                ++caretIndex;
            break;
        case EngineKey::Home:
            caretIndex = -1;
            break;
        case EngineKey::End:
            caretIndex = length - 1;
            break;
        default:
            if (wchar_t c = KeyCharacter(key, shift))
                InsertAtCaret(c);
            break;
        }
    }
    GUIElement::OnKeyDown(element, key, ctrl, shift, alt);
}

int GUIEdit::Paste(const std::wstring& pasted)
{
    SetCursorPos(caretIndex);
    int inserted = 0;
    for (wchar_t c : pasted) {
        if (!Accepts(c))
            continue;
        // A full text ends the paste, while a refused character is only skipped: in restricted
        // mode with room for two, "a-bc" inserts "ab" and returns 2.
        if (!InsertAtCaret(c))
            break;
        ++inserted;
    }
    return inserted;
}

int GUIEdit::PasteFromClipboard()
{
    Platform* platform = Platform::Instance();
    return platform ? Paste(platform->GetClipboardText()) : 0;
}

void GUIEdit::Render()
{
    OpenGLRender* gl = RenderSkin();
    if (!gl)
        return;
    TTF_DrawRequest request;
    request.left = float(left + marginLeft + paddingLeft);
    request.top = float(top + marginTop + paddingTop);
    request.right = float(right - marginRight - paddingRight);
    request.bottom = float(bottom - marginBottom - paddingBottom);
    request.flags = formatFlags;
    request.textColor = textColor;
    request.backgroundColor = backgroundColor;
    request.backgroundAlpha = alpha;
    request.angle = 0.0f;
    request.alpha = alpha;
    request.underline = false;
    TTF_Caret caret;
    caret.mode = 1;
    caret.index = caretIndex;
    caret.x = float(caretX);
    caret.y = float(caretY);
    // The request points at this local caret; the text calls fill in its position, which is read
    // back below.
    request.caret = &caret;
    if (text.empty()) {
        // With no characters to follow, x comes from the alignment: centred in a box with left 100
        // and width 200, without margins or padding, it is 200. Without an alignment flag the last
        // x stays.
        if (formatFlags & TTF_ALIGN_LEFT)
            caretX = left + marginLeft + paddingLeft;
        else if (formatFlags & TTF_ALIGN_HCENTER)
            caretX = left + marginLeft + paddingLeft + (Width() - marginLeft - marginRight) / 2;
        else if (formatFlags & TTF_ALIGN_RIGHT)
            caretX = right - marginRight - paddingRight;
        // The line an empty text would take gives the caret's top, so a
        // fresh edit does not show its caret at the top of the screen.
        if (TTF_Font* font = Fonts()->GetFont(fontName)) {
            caret.index = -1;
            if (font->PlanDrawText(L"", request).result == TTF_DRAWN)
                caretY = int(caret.y);
        }
    } else {
        Fonts()->DrawText(text, fontName, request, layout_);
        caretX = int(caret.x);
        // A y of 0 or less is not taken over, so the caret keeps its last line.
        if (caret.y > 0.0f)
            caretY = int(caret.y);
    }
    // One flip at most per Render, and the count restarts from now: after a late frame at 620 ms
    // the caret changes once and the extra 120 ms are dropped.
    if (blinkTimer.Elapsed() >= kBlinkMs) {
        blinkTimer.Stop();
        caretVisible = !caretVisible;
        blinkTimer.Start();
    }
    // Passes on the time left until the next flip: 180 ms gone leaves 320. Both values are made
    // signed first, because the timer is read again here and a result below zero would wrap to a
    // huge wait in unsigned arithmetic.
    if (blinkTimer.started)
        PassChanges().Within(int64_t(kBlinkMs) - int64_t(blinkTimer.Elapsed()));
    // Drawn after the text, as a bar one pixel wide; a caret at or beyond the right or bottom edge
    // of the box is left out.
    if (focused && caretVisible && caretX < right && caretY < bottom)
        gl->FillRectangle(draw::Red(caretColor), draw::Green(caretColor), draw::Blue(caretColor), caretX,
            caretY + caretYOffset, caretX + 1, caretY + caretYOffset + caretHeight, 255);
}

} // namespace KTGUI
