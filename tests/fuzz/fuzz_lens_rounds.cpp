// The "mg" section of a rays and lenses map: the border, the rounds'
// coordinates, the scatter inside the border and the lit test on them.
#include "app/Random.h"
#include "minigames/LensRays.h"

#include <tinyxml2.h>

#include <string>

// Takes each round through two passes, build and light: first with the coordinates as given, then
// after shuffling them. There are no checks on the results; the run looks for crashes and hangs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tinyxml2::XMLDocument document;
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
        return 0;
    const tinyxml2::XMLElement* mg = document.FirstChildElement("mg");
    if (!mg)
        return 0;
    LensMargins margins;
    // Without a border attribute the margins keep their initial values.
    if (const char* border = mg->Attribute("border"))
        lensrays::ParseBorder(border, margins);
    const float radius = float(mg->IntAttribute("lensRadius", 20));
    // Limits k to between -99999 and 99999 whatever the map says; 250000 becomes 50000.
    const int k = mg->IntAttribute("k", 24) % 100000;
    // Seeded from the input's size, so replaying an input repeats the same scatter.
    Random random { uint32_t(size) };
    int rounds = 0;
    // Skipped rounds count towards the 16 too, since continue still runs the increment.
    for (const tinyxml2::XMLElement* round = mg->FirstChildElement("round"); round && rounds < 16;
         round = round->NextSiblingElement("round"), ++rounds) {
        std::vector<LensPoint> rays, lenses;
        const tinyxml2::XMLElement* raysElement = round->FirstChildElement("rays");
        const tinyxml2::XMLElement* lensesElement = round->FirstChildElement("lenses");
        if (!raysElement || !lensesElement)
            continue;
        const char* rayText = raysElement->Attribute("coordinates");
        const char* lensText = lensesElement->Attribute("coordinates");
        if (!rayText || !lensText || !lensrays::ParseCoordinates(rayText, rays)
            || !lensrays::ParseCoordinates(lensText, lenses))
            continue;
        // Caps the points of one round, so that a huge list does not slow the run.
        if (rays.size() > 64 || lenses.size() > 64)
            continue;
        LensRound board;
        board.Build(rays, lenses);
        board.UpdateLit(radius);
        lensrays::ShuffleRound(rays, lenses, radius, margins, k, random);
        // The shuffle is given the vectors and not the board, so the board must be built again
        // before the lit test sees the new places.
        board.Build(rays, lenses);
        board.UpdateLit(radius);
    }
    return 0;
}
