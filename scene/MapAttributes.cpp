/*
 * Turns attribute text from map files into ints, floats, flags and strings, logging a warning
 * where the text is missing or malformed. Free functions do the parsing and report success without
 * logging; the NodeAttributeReader methods fetch the text from the element, call them and add the
 * node's name to warnings. Strict parsers write their output only on success, which is how a
 * caller's default survives a bad value.
 */
#include "scene/MapAttributes.h"

#include "app/SystemDebug.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr const char* kLoadError = "Game: Load map error: ";
// Longest value quoted in a warning.
constexpr size_t kQuotedLength = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number's characters after an optional "+": false for an empty text
// and for a sign following the "+".
bool NumberSpan(const char* text, const char*& begin, const char*& end)
{
    // std::from_chars takes no leading "+", so it is skipped here. That would let "+-5" through as
    // -5, hence the check on the sign that follows; a lone "+" fails as empty.
    if (!text || !*text)
        return false;
    begin = text;
    if (*begin == '+')
        ++begin;
    end = text + std::strlen(text);
    return begin != end && !(*begin == '-' && begin != text);
}

} // namespace

// A null element counts as an absent attribute, so the result of a failed element lookup can be
// passed straight in.
const char* GetMapAttribute(const std::string& name, const tinyxml2::XMLElement* element, bool optional)
{
    const char* text = element ? element->Attribute(name.c_str()) : nullptr;
    if (!text && !optional)
        LogWarning(std::string(kLoadError) + "Invalid attribute " + name);
    return text;
}

bool ParseWholeInt(const char* text, int& value)
{
    const char *begin, *end;
    if (!NumberSpan(text, begin, end))
        return false;
    int parsed = 0;
    auto [stop, error] = std::from_chars(begin, end, parsed);
    // Comparing stop with end refuses trailing text: "12" passes, "12px" and "12 " do not. A
    // number too large for int comes back as an error.
    if (error != std::errc() || stop != end)
        return false;
    value = parsed;
    return true;
}

bool ParseWholeFloat(const char* text, float& value)
{
    const char *begin, *end;
    if (!NumberSpan(text, begin, end))
        return false;
    // Digits, an optional point and an optional exponent; words such as
    // "nan" or "inf" are not numbers of a map.
    if (!IsDigit(*begin) && *begin != '.' && *begin != '-')
        return false;
    double parsed = 0.0;
    auto [stop, error] = std::from_chars(begin, end, parsed);
    if (error != std::errc() || stop != end || !std::isfinite(parsed))
        return false;
    // Checked as a double before narrowing, so "1e39" is refused instead of being converted out of
    // float's range.
    if (std::fabs(parsed) > double(std::numeric_limits<float>::max()))
        return false;
    value = float(parsed);
    return true;
}

// Blanks are not skipped here, so " 5" fails; a sign without a digit fails too. Text after the
// digits is ignored: "12px" gives 12.
bool ParseLeadingIntStrict(const char* text, int& value)
{
    if (!text)
        return false;
    const char* at = text;
    bool negative = false;
    if (*at == '+' || *at == '-') {
        negative = *at == '-';
        ++at;
    }
    if (!IsDigit(*at))
        return false;
    long long parsed = 0;
    for (; IsDigit(*at); ++at) {
        parsed = parsed * 10 + (*at - '0');
        // Clamped at each digit, so no length of text can overflow the long long. The limit is one
        // above INT_MAX so that a negated value can reach INT_MIN: "-99999999999" gives
        // -2147483648, and the positive form is cut to 2147483647 below.
        if (parsed > (long long)INT_MAX + 1)
            parsed = (long long)INT_MAX + 1;
    }
    if (negative)
        parsed = -parsed;
    if (parsed > INT_MAX)
        parsed = INT_MAX;
    value = int(parsed);
    return true;
}

int ParseLeadingInt(const char* text)
{
    // A null text skips the loop and ends as 0 through the strict parser's own null test.
    while (text && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f'))
        ++text;
    int value = 0;
    return ParseLeadingIntStrict(text, value) ? value : 0;
}

bool NodeAttributeReader::Has(const char* name) const { return element_.Attribute(name) != nullptr; }

// The text belongs to the XML document; copy it if it must outlive that.
const char* NodeAttributeReader::Text(const char* name) const { return element_.Attribute(name); }

void NodeAttributeReader::WarnMissing(const char* name) const
{
    std::string line = std::string(kLoadError) + "Required attribute missing: " + name;
    // The node's name comes from "item_id", so when that one is missing there is no name to quote.
    if (std::strcmp(name, "item_id") != 0)
        line += " for node = " + nodeName_;
    LogWarning(line);
}

void NodeAttributeReader::WarnMalformed(const char* name, const char* text) const
{
    // Long values are cut and line breaks become spaces, keeping the warning to one short line.
    std::string shown(text, std::min(std::strlen(text), kQuotedLength));
    for (char& c : shown)
        if (c == '\n' || c == '\r')
            c = ' ';
    LogWarning(std::string(kLoadError) + "Invalid value of attribute " + name + ": \"" + shown + "\" for node = "
        + nodeName_);
}

const char* NodeAttributeReader::Present(const char* name, bool required) const
{
    const char* text = Text(name);
    if (!text && required)
        WarnMissing(name);
    return text;
}

bool NodeAttributeReader::ReadText(const char* name, std::string& value, bool required)
{
    const char* text = Present(name, required);
    if (!text)
        return false;
    // An empty attribute counts as present and empties the value.
    value = text;
    return true;
}

bool NodeAttributeReader::ReadInt(const char* name, int& value, bool required)
{
    const char* text = Present(name, required);
    if (!text)
        return false;
    // A malformed number still returns true with the default in place; the result tells presence,
    // not validity.
    if (!ParseWholeInt(text, value))
        WarnMalformed(name, text);
    return true;
}

bool NodeAttributeReader::ReadFloat(const char* name, float& value, bool required)
{
    const char* text = Present(name, required);
    if (!text)
        return false;
    if (!ParseWholeFloat(text, value))
        WarnMalformed(name, text);
    return true;
}

bool NodeAttributeReader::ReadBool01(const char* name, bool& value)
{
    const char* text = Text(name);
    if (!text)
        return false;
    // Compared as whole text, so "01" or "true" warns and leaves the value as it was.
    if (std::strcmp(text, "0") == 0)
        value = false;
    else if (std::strcmp(text, "1") == 0)
        value = true;
    else
        WarnMalformed(name, text);
    return true;
}

bool NodeAttributeReader::ReadFlag(const char* name, bool& value)
{
    const char* text = Text(name);
    if (!text)
        return false;
    // No warning here: "2" and "-1" are true, "yes" reads as 0 and so false.
    value = ParseLeadingInt(text) != 0;
    return true;
}

bool NodeAttributeReader::ReadLeadingInt(const char* name, int& value, bool required)
{
    const char* text = Present(name, required);
    if (!text)
        return false;
    // Unlike ReadInt, text without a number overwrites the default with 0.
    value = ParseLeadingInt(text);
    return true;
}
