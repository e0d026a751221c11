/*
 * Turns a parsed XML letter table into the fixed-size array of character rectangles a bitmap font
 * draws from, or gives the reason why it cannot.
 */
#include "engine/Font.h"

#include <tinyxml2.h>

namespace {

// False when the attribute is absent or not a number; value then keeps what it had.
bool ReadInt(const tinyxml2::XMLElement* element, const char* name, int& value)
{
    return element->QueryIntAttribute(name, &value) == tinyxml2::XML_SUCCESS;
}

} // namespace

bool ParseBitmapFont(const tinyxml2::XMLDocument& document, std::vector<ENG_FontChar>& letters, std::string& error)
{
    letters.clear();
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::string(root->Name()) != "font") {
        error = "Invalid name for document root, should be <font>";
        return false;
    }
    int count = 0;
    if (!ReadInt(root, "num_characters", count)) {
        error = "The font doesn't have a \"num_characters\" attribute";
        return false;
    }
    // Must precede the conversion to size_t below, where -1 would become a huge size.
    if (count < 0 || count > kMaxBitmapFontLetters) {
        error = "The font has an invalid \"num_characters\" attribute";
        return false;
    }
    const tinyxml2::XMLElement* element = root->FirstChildElement("char");
    // A table without a char element is refused even when num_characters is 0.
    if (!element) {
        error = "There are no chars to parse";
        return false;
    }
    letters.assign(size_t(count), ENG_FontChar {});
    // Stops at whichever ends first. With num_characters 3 and two char elements the third record
    // stays zero; with five elements the last two are ignored.
    for (size_t i = 0; element && i < letters.size(); ++i, element = element->NextSiblingElement("char")) {
        int id = 0;
        ENG_FontChar& letter = letters[i];
        if (!ReadInt(element, "id", id)) {
            error = "The char doesn't have a \"id\" attribute";
        } else if (!ReadInt(element, "x", letter.x)) {
            error = "The char doesn't have a \"x\" attribute";
        } else if (!ReadInt(element, "y", letter.y)) {
            error = "The char doesn't have a \"y\" attribute";
        } else if (!ReadInt(element, "width", letter.width)) {
            error = "The char doesn't have a \"width\" attribute";
        } else if (!ReadInt(element, "height", letter.height)) {
            error = "The char doesn't have a \"height\" attribute";
        } else {
            // Only the low byte counts: id 65 and id 321 (256 + 65) both give character 65.
            letter.character = static_cast<unsigned char>(id & 0xff);
            continue;
        }
        // One bad char drops the whole table, so a failure never leaves half-filled letters.
        letters.clear();
        return false;
    }
    return true;
}
