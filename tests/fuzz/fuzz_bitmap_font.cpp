// Feeds arbitrary bytes to the bitmap-font letter-table reader and checks
// that a table it accepts holds exactly its declared number of records.

#include "engine/Font.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tinyxml2::XMLDocument document;
    document.Parse(reinterpret_cast<const char*>(data), size);
    std::vector<ENG_FontChar> letters;
    std::string error;
    const bool parsed = ParseBitmapFont(document, letters, error);
    const tinyxml2::XMLElement* root = document.RootElement();
    if (parsed && (!root || letters.size() != size_t(root->IntAttribute("num_characters", -1))))
        std::abort();
    if (!parsed && (error.empty() || !letters.empty()))
        std::abort();
    return 0;
}
