// The things a player clicks in the demo's scenes, as shipped in
// resources/: a click hits a thing where its picture is not transparent, so
// each picture of a thing (every picture node of a scene or close-up map
// that is not scenery, "t_...") holds somewhere a solid block a click a
// little off its drawn line still lands in. A part drawn as thin lines only
// (a clock's hands two pixels wide) takes no click that is not exact to the
// pixel, and every miss counts towards the stray-click penalty. Nor does
// a thing hold a see-through hole a click passes through.
#include "tests/support/TestSupport.h"
#include "tests/tools/Pictures.h"
#include "tools/PictureCanvas.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The side of the block, in design pixels.
constexpr int kLeastBlock = 6;

// The side of the largest square of the picture whose pixels are all
// hit (alpha above 0); -1 when the file does not load.
int LargestSolidSquare(const test::RgbaPicture& picture)
{
    if (picture.Empty())
        return -1;
    const int w = picture.width;
    // The square ending at each pixel, row by row.
    std::vector<int> above(size_t(w), 0), here(size_t(w), 0);
    int best = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < w; ++x) {
            if (picture.At(x, y)[3] == 0) {
                here[size_t(x)] = 0;
                continue;
            }
            const int left = x > 0 ? here[size_t(x) - 1] : 0;
            const int up = above[size_t(x)];
            const int diagonal = x > 0 ? above[size_t(x) - 1] : 0;
            here[size_t(x)] = 1 + std::min({ left, up, diagonal });
            best = std::max(best, here[size_t(x)]);
        }
        std::swap(above, here);
    }
    return best;
}

// The transparent pixels of a picture enclosed by what is drawn: holes
// inside the thing (a key's ring), which the player sees as part of it and
// a click passes through.
int EnclosedHolePixels(const test::RgbaPicture& picture)
{
    const std::vector<char> holes = pictures::EnclosedClear(
        picture.width, picture.height, [&picture](int x, int y) { return picture.At(x, y)[3] == 0; });
    return int(std::count(holes.begin(), holes.end(), 1));
}

TEST(ScenePictures, EveryThingAPlayerClicksHasABlockAClickLandsIn)
{
    const std::string source = std::string(TV_SOURCE_DIR) + "/";
    int things = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source + "resources/maps")) {
        const std::string map = entry.path().filename().string();
        // The puzzles take their clicks themselves, by their cells.
        if (entry.path().extension() != ".xml" || map.rfind("MG", 0) == 0)
            continue;
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.LoadFile(entry.path().c_str()), tinyxml2::XML_SUCCESS) << map;
        const tinyxml2::XMLElement* nodes = document.RootElement() ? document.RootElement()->FirstChildElement("nodes")
                                                                   : nullptr;
        for (const tinyxml2::XMLElement* node = nodes ? nodes->FirstChildElement("node") : nullptr; node;
             node = node->NextSiblingElement("node")) {
            const char* name = node->Attribute("item_id");
            const char* file = node->Attribute("file");
            if (!name || !file || std::string(name).rfind("t_", 0) == 0)
                continue;
            ++things;
            const test::RgbaPicture picture = test::LoadRgba(source + file);
            const int block = LargestSolidSquare(picture);
            EXPECT_GE(block, kLeastBlock) << map << ", " << name << " (" << file << "): its largest solid block is "
                                          << block << " pixels wide";
            // A hole drawn inside the thing is the thing's: a click on it
            // takes the thing.
            EXPECT_EQ(EnclosedHolePixels(picture), 0)
                << map << ", " << name << " (" << file << "): a hole inside it takes no click";
        }
    }
    EXPECT_GT(things, 20) << "the scenes' things were not found";
}

} // namespace
