#pragma once

#include "app/ParseUtils.h"

#include <string>

namespace tinyxml2 {
class XMLElement;
}

// Attribute readers of the map files.
//
// Decimal attributes are read strictly: the whole text must be one number of
// the type (an optional sign, no spaces, nothing after it); floats must be
// finite. A text that is not gives the default and a warning naming the
// attribute, never an exception. Flag-like attributes take a leading
// integer, anything else reading as 0.

// The attribute's text; null when it is absent, with the warning
// "Game: Load map error: Invalid attribute " + name unless it is optional.
const char* GetMapAttribute(const std::string& name, const tinyxml2::XMLElement* element, bool optional);

// The whole text as one number; false (value untouched) otherwise.
bool ParseWholeInt(const char* text, int& value);
bool ParseWholeFloat(const char* text, float& value);
// The optional sign and digits at the start of the text, after any blanks;
// 0 when there are none; saturated at the limits of int.
int ParseLeadingInt(const char* text);
// Like ParseLeadingInt, but false when the text does not start with a
// number.
bool ParseLeadingIntStrict(const char* text, int& value);

// Reads the attributes of one node element. Warnings name the node (set it
// once its "item_id" is known):
//   absent required: "Game: Load map error: Required attribute missing: x for node = door"
//   malformed:       "Game: Load map error: Invalid value of attribute x: \"1O\" for node = door"
// Each reader answers whether the attribute was present; a malformed value
// leaves the default in place.
class NodeAttributeReader {
public:
    explicit NodeAttributeReader(const tinyxml2::XMLElement& element) : element_(element) {}

    void SetNodeName(const std::string& name) { nodeName_ = name; }
    const tinyxml2::XMLElement& Element() const { return element_; }

    bool Has(const char* name) const;
    // The text; null when absent.
    const char* Text(const char* name) const;
    // The text; an absent required attribute warns.
    bool ReadText(const char* name, std::string& value, bool required = false);
    bool ReadInt(const char* name, int& value, bool required = false);
    bool ReadFloat(const char* name, float& value, bool required = false);
    // Exactly "0" or "1".
    bool ReadBool01(const char* name, bool& value);
    // A leading integer, non-zero being true.
    bool ReadFlag(const char* name, bool& value);
    // A leading integer.
    bool ReadLeadingInt(const char* name, int& value, bool required = false);

    void WarnMissing(const char* name) const;
    void WarnMalformed(const char* name, const char* text) const;

private:
    // The text; null when absent, after a warning when required.
    const char* Present(const char* name, bool required) const;

    const tinyxml2::XMLElement& element_;
    std::string nodeName_;
};
