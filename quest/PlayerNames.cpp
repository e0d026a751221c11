/*
 * Filters, trims and proposes player names, and sorts out which keys paste into or keep a name.
 * Two character tests carry the rest: one for characters that are removed wherever they stand, one
 * for white space that is trimmed only at the ends. Pasted text passes through both and is then
 * cut to length. The functions keep no state, and whether a name is taken is asked through the
 * caller's function.
 */
#include "quest/PlayerNames.h"

#include "engine/Input.h"

namespace playernames {

namespace {

bool IsDropped(wchar_t c)
{
    const uint32_t code = uint32_t(c);
    if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
        return true; // C0, DEL and C1 controls
    if (code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e)
        || (code >= 0x2066 && code <= 0x2069))
        return true; // the bidi marks, embeddings, overrides and isolates
    if (code >= 0xd800 && code <= 0xdfff)
        return true; // a surrogate is no character of its own
    if (code >= 0xfdd0 && code <= 0xfdef)
        return true;
    // The mask ignores the plane and the lowest bit, so 0x1FFFE and 0x1FFFF both reduce to 0xFFFE.
    if ((code & 0xfffe) == 0xfffe)
        return true; // U+FFFE, U+FFFF and their like in every plane
    return code > 0x10ffff;
}

// Tabs and line breaks are not listed, since IsDropped covers them. Trimmed therefore stops at a
// tab unless the dropped characters were removed first.
bool IsSpace(wchar_t c)
{
    switch (uint32_t(c)) {
    case 0x20:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
    case 0xfeff:
        return true;
    default:
        return uint32_t(c) >= 0x2000 && uint32_t(c) <= 0x200b;
    }
}

// For text of nothing but white space the first loop runs to the end, the second does not start,
// and the result is empty; IsBlankName builds on that.
std::wstring Trimmed(const std::wstring& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsSpace(text[first]))
        ++first;
    while (last > first && IsSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

std::wstring CleanPastedName(const std::wstring& text, size_t maxLength)
{
    std::wstring kept;
    kept.reserve(text.size());
    for (wchar_t c : text)
        if (!IsDropped(c))
            kept += c;
    // Trimming follows the dropping because a line break at the end would shield the spaces before
    // it. It precedes the cut so that leading spaces use up none of the length.
    kept = Trimmed(kept);
    if (kept.size() > maxLength)
        kept = Trimmed(kept.substr(0, maxLength));
    return kept;
}

bool IsDroppedFromNames(wchar_t c) { return IsDropped(c); }

std::wstring WithoutDroppedCharacters(const std::wstring& name)
{
    std::wstring kept;
    kept.reserve(name.size());
    for (wchar_t c : name)
        if (!IsDropped(c))
            kept += c;
    return kept;
}

bool IsBlankName(const std::wstring& name) { return Trimmed(name).empty(); }

std::wstring ProposeNewName(const std::wstring& base, const std::function<bool(const std::wstring&)>& exists)
{
    const std::wstring stem = base.empty() ? std::wstring(L"Player") : base;
    int n = 1;
    // Counts up from 1 until a name is free, so gaps are filled: with Player1 and Player3 taken it
    // gives Player2. An empty function counts as nothing taken. The loop ends only when exists
    // answers false, and the result is not held to kMaxLength.
    while (exists && exists(stem + std::to_wstring(n)))
        ++n;
    return stem + std::to_wstring(n);
}

bool IsPasteKey(int key, int ctrl, int shift)
{
    // V is reached by its offset from A, which relies on the engine's letter codes being
    // consecutive. For ctrl any non-zero value counts, for shift only the two lowest bits.
    return (ctrl != 0 && key == EngineKey::A + ('V' - 'A')) || (key == EngineKey::Insert && (shift & 3) != 0);
}

bool KeyKeepsProposal(int key)
{
    return key == EngineKey::Enter || key == EngineKey::Right || key == EngineKey::Left || key == EngineKey::Home
        || key == EngineKey::End;
}

} // namespace playernames
