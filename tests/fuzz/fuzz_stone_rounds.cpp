// The "mg" section of a stone memory map: the grid, the rounds and their
// rows read, and each round's sequence drawn.
#include "app/Random.h"
#include "minigames/StoneSequence.h"

#include <tinyxml2.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tinyxml2::XMLDocument document;
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
        return 0;
    stones::Layout layout;
    std::vector<std::string> warnings;
    if (!stones::ReadLayout(document.FirstChildElement("mg"), layout, warnings))
        return 0;
    Random random { uint32_t(size) };
    for (const stones::Round& round : layout.rounds) {
        (void)stones::DrawSequence(round.enabledCount, round.length, random);
        (void)stones::ReleasePoint(round.pressTime, layout.releasePercent);
    }
    return 0;
}
