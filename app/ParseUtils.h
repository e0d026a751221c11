#pragma once

#include <cstdint>
#include <string>

// Six hexadecimal digits "rrggbb" to 0x00BBGGRR (red in the low byte).
// Reads as many hex digits as follow; longer texts keep the last six digits,
// shorter ones count from the right ("ff" is blue 255).
uint32_t ParseHexColor(const std::string& text);

// Exactly eight hexadecimal digits to four bytes in written order. False
// (outputs untouched) for any other text.
bool ParseHexColorBytes(const std::string& text, uint8_t& first, uint8_t& second, uint8_t& third, uint8_t& fourth);

// The 64-bit FNV-1a hash of a text: the same text gives the same number on
// every run and machine (names of things that must not change between
// runs, unlike std::hash).
uint64_t Fnv1a(const std::string& text);

// ASCII lower-casing.
std::string ToLowerCopy(const std::string& text);

// True when every character of [begin, end) equals the corresponding
// character of name after both are upper-cased (name may go on).
bool MatchesIgnoreCase(const wchar_t* begin, const wchar_t* end, const wchar_t* name);

// A player's name as a file id the file system accepts: unsafe ASCII
// characters become their decimal codes, reserved device names get "!".
std::wstring SanitizeFileName(const std::wstring& name);

// The one conversion of floating-point values (Lua numbers, task values,
// layout values, node positions) to integers: NaN gives 0, anything else is
// clamped to the range of int and truncated toward zero.
int TruncateToInt(double value);
