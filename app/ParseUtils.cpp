/*
 * Converts text and numbers with plain ASCII rules, so the locale plays no part. Both colour
 * parsers read digits through HexDigit, whose -1 makes one stop and the other reject the text. The
 * file-name conversion replaces characters first, then deals with names made only of dots, and
 * last with reserved device names, which it compares through MatchesIgnoreCase.
 */
#include "app/ParseUtils.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cwctype>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

wchar_t UpperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }

} // namespace

uint32_t ParseHexColor(const std::string& text)
{
    // Unsigned wrap-around keeps the low bytes of any length of digits.
    uint32_t n = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0)
            break;
        n = (n << 4) | uint32_t(d);
    }
    uint32_t red = (n >> 16) & 0xFF, green = (n >> 8) & 0xFF, blue = n & 0xFF;
    // The byte order is swapped here: "ff8000" gives n = 0xFF8000, so red 0xFF, green 0x80, blue
    // 0, and the result is 0x000080FF.
    return red | (green << 8) | (blue << 16);
}

bool ParseHexColorBytes(const std::string& text, uint8_t& first, uint8_t& second, uint8_t& third, uint8_t& fourth)
{
    if (text.size() != 8)
        return false;
    // Collected locally first, so a bad digit in the last pair still leaves the outputs untouched.
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = uint8_t(hi * 16 + lo);
    }
    first = bytes[0];
    second = bytes[1];
    third = bytes[2];
    fourth = bytes[3];
    return true;
}

std::string ToLowerCopy(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool MatchesIgnoreCase(const wchar_t* begin, const wchar_t* end, const wchar_t* name)
{
    for (const wchar_t* p = begin; p != end; ++p, ++name) {
        // The terminator test comes first, so a name shorter than the range ends the loop before
        // anything past it is read. An empty range matches any name.
        if (*name == L'\0' || UpperAscii(*p) != UpperAscii(*name))
            return false;
    }
    return true;
}

std::wstring SanitizeFileName(const std::wstring& name)
{
    static const std::wstring allowed = L"$%-_@~!(){}^#&+=[]";
    std::wstring result;
    for (wchar_t c : name) {
        bool keep = uint32_t(c) >= 128 || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')
            || (c >= L'0' && c <= L'9') || c == L'.' || allowed.find(c) != std::wstring::npos;
        if (keep)
            result.push_back(c);
        else
            result += std::to_wstring(uint32_t(c));
    }

    // "", "." and ".." would name the save folder or its parent: spell the
    // dots as their codes too, and give an empty name a visible id.
    if (result.empty())
        return L"_";
    if (result.find_first_not_of(L'.') == std::wstring::npos) {
        std::wstring dots;
        for (size_t i = 0; i < result.size(); ++i)
            dots += L"46";
        return dots;
    }

    // The device check looks only at the part before the first dot, and the mark goes in front of
    // that dot: "con.txt" becomes "con!.txt".
    size_t dot = result.find(L'.');
    std::wstring base = dot == std::wstring::npos ? result : result.substr(0, dot);
    std::wstring rest = dot == std::wstring::npos ? std::wstring() : result.substr(dot);
    const wchar_t* b = base.c_str();
    // The length test must precede the comparison, which reads exactly three characters from b.
    if (base.size() == 3) {
        for (const wchar_t* reserved : { L"aux", L"con", L"prn", L"nul" })
            if (MatchesIgnoreCase(b, b + 3, reserved))
                return base + L"!" + rest;
    }
    if (base.size() == 4 && (MatchesIgnoreCase(b, b + 3, L"lpt") || MatchesIgnoreCase(b, b + 3, L"com"))
        && base[3] >= L'0' && base[3] <= L'9')
        return base + L"!" + rest;
    return result;
}

int TruncateToInt(double value)
{
    // Converting NaN or an out-of-range double to int is undefined behaviour, so these cases are
    // settled before the cast.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

uint64_t Fnv1a(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    // Read as unsigned char, so bytes from 0x80 up are not sign-extended into the high bits of the
    // hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}
