#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The rules of player names as the name dialog and the players window apply
// them, apart from any window.
namespace playernames {

// The longest name the name dialog takes.
constexpr size_t kMaxLength = 9;

// A pasted text as a name: the characters of IsDroppedFromNames are
// dropped; white space is trimmed from both ends; then
// the name is cut to at most maxLength characters (and trimmed again at its
// new end). Anything else stays: a pasted name may hold spaces and signs.
std::wstring CleanPastedName(const std::wstring& text, size_t maxLength = kMaxLength);

// The characters a name never holds, wherever it comes from: control
// characters (line breaks and tabs too), 0x7F, the C1 controls, the bidi
// controls (which turn the text's direction, U+202E and its like),
// non-characters, lone surrogates and code points beyond U+10FFFF.
bool IsDroppedFromNames(wchar_t c);
// The name without those characters (nothing else changes).
std::wstring WithoutDroppedCharacters(const std::wstring& name);

// Whether the name has nothing but white space (or nothing at all).
bool IsBlankName(const std::wstring& name);

// The name proposed for a new profile: base followed by the smallest
// n >= 1 for which no profile is named exactly so ("Player" when base is
// empty).
std::wstring ProposeNewName(const std::wstring& base, const std::function<bool(const std::wstring&)>& exists);

// Whether the key pastes the clipboard: Ctrl with V, or Insert with Shift
// (engine key codes; ctrl and shift as the toolkit reports them).
bool IsPasteKey(int key, int ctrl, int shift);

// Whether the first key after a show keeps the proposed name in the field
// (moving the caret or confirming); every other key replaces it.
bool KeyKeepsProposal(int key);

} // namespace playernames
