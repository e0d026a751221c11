/*
 * Converts between UTF-8 bytes and wide text, one code point per wchar_t. DecodeUtf8 and
 * EncodeUtf8 stop at the first invalid input and return false, leaving in the output what was
 * converted so far. The two Platform functions build on them and give a result for any input, by
 * substituting characters after a failed strict pass.
 */
#include "app/Platform.h"

#include <atomic>

// UTF-8 <-> wide text (UTF-32 on this system), strict: overlong forms,
// surrogates and values above U+10FFFF are invalid.

bool DecodeUtf8(const std::string& text, std::wstring& out)
{
    out.clear();
    out.reserve(text.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        uint32_t c = *p++;
        if (c < 0x80) {
            out.push_back(wchar_t(c));
            continue;
        }
        int extra;
        // Smallest value that needs this sequence length; a lower result is an overlong form. The
        // bytes C0 80 decode to 0, below 0x80, and are refused.
        uint32_t min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            c &= 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            c &= 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            c &= 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // Checked before the loop reads p[i], so a sequence cut off at the end of the text is
        // refused.
        if (end - p < extra)
            return false;
        for (int i = 0; i < extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        p += extra;
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out.push_back(wchar_t(c));
    }
    return true;
}

bool EncodeUtf8(const std::wstring& text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (wchar_t wc : text) {
        uint32_t c = uint32_t(wc);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c <= 0xDFFF)
                return false;
            // U+20AC takes this branch and becomes E2 82 AC.
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            return false;
        }
    }
    return true;
}

std::string Platform::Utf8FromWide(const std::wstring& text)
{
    std::string out;
    if (!EncodeUtf8(text, out)) {
        // Keep what can be kept: replace invalid code points.
        std::wstring cleaned;
        for (wchar_t c : text) {
            uint32_t v = uint32_t(c);
            cleaned.push_back((v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) ? L'?' : c);
        }
        // Cannot fail now, as the loop above replaced every value EncodeUtf8 refuses.
        EncodeUtf8(cleaned, out);
    }
    return out;
}

std::wstring Platform::WideFromUtf8(const std::string& text)
{
    std::wstring out;
    if (!DecodeUtf8(text, out)) {
        // Drops the part decoded before the error. The fallback goes byte by byte, so valid
        // multi-byte characters are lost too: C3 A9 FF gives three U+FFFD.
        out.clear();
        for (unsigned char c : text)
            out.push_back(c < 0x80 ? wchar_t(c) : L'\xFFFD');
    }
    return out;
}

