// The tutorial's chapter file, and the placement of the hole, the arrow and
// the panel over whatever rectangle a page's target gives.
#include "quest/TutorialRules.h"

#include <tinyxml2.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

int Take(const uint8_t*& data, size_t& size)
{
    int value = 0;
    const size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) == tinyxml2::XML_SUCCESS) {
        TutorialChapters chapters;
        ParseTutorialChapters(document.FirstChildElement("contents"), chapters);
        TutorialQueue queue;
        for (const auto& [id, chapter] : chapters)
            queue.Add(chapter.delayMs, id);
        while (!queue.Empty())
            queue.Tick(250.0f);
    }
    // The rest of the input as numbers: a target rectangle from data, the
    // arrow's and the panel's sizes.
    TutorialRect target { Take(data, size), Take(data, size), Take(data, size), Take(data, size) };
    const TutorialHole hole = HoleOverTarget(target, 20);
    TutorialPlacementSizes sizes;
    sizes.hasArrow = Take(data, size) % 2 != 0;
    sizes.arrowWidth = Take(data, size);
    sizes.arrowHeight = Take(data, size);
    sizes.panelWidth = Take(data, size);
    sizes.panelHeight = Take(data, size);
    PlaceArrowAndPanel(hole.centreX, hole.centreY, hole.rect, sizes);
    InsideRect(hole.rect, Take(data, size), Take(data, size));
    return 0;
}
