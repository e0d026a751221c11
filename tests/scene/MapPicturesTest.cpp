// What a map's pictures will take, told before the map loads: the picture
// files of the map and of its zoom zones' maps, and their bytes from the
// pictures' headers.
#include "engine/EngineLib.h"
#include "engine/ImageManager.h"
#include "scene/MapPictures.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scenetest::Rgba;
using Strings = std::vector<std::string>;

struct MapPicturesTest : scenetest::SceneTest {
    ENG_ImageManager& Images() { return *scenetest::Engine()->imageManager; }
};

TEST_F(MapPicturesTest, PicturesOfTheMapAndItsZonesOnceEach)
{
    const std::string bg = WriteSolid("pics/bg.png", 64, 32, Rgba(10, 20, 30));
    const std::string lid = WriteSolid("pics/lid.png", 8, 8, Rgba(1, 2, 3));
    const std::string inner = WriteSolid("pics/inner.png", 16, 4, Rgba(5, 6, 7));
    // The zone's map opens a zone back onto itself and one onto the scene:
    // each map is read once.
    WriteMap("zone.xml",
        "<node item_id=\"Inner\" file=\"" + Res("pics/inner.png") + "\"/>"
        "<node item_id=\"Again\" file=\"" + Res("pics/bg.png") + "\"/>"
        "<zoomnode item_id=\"Self\" file_map=\"" + Res("maps/zone.xml") + "\" layer=\"7\"/>"
        "<zoomnode item_id=\"Back\" file_map=\"" + Res("maps/scene.xml") + "\" layer=\"7\"/>");
    const std::string scene = WriteMap("scene.xml",
        "<node item_id=\"t_Bg\" file=\"" + Res("pics/bg.png") + "\"/>"
        "<zoomnode item_id=\"Zone\" file_map=\"" + Res("maps/zone.xml") + "\" layer=\"8\"/>"
        "<node item_id=\"Lid\" file_surface=\"" + Res("pics/lid.png") + "\" file=\"" + Res("pics/bg.png") + "\"/>"
        "<textnode item_id=\"t_Title\" text=\"x\" font=\"sans\"/>"
        "<node item_id=\"Missing\" file=\"" + Res("pics/none.png") + "\"/>"
        "<node item_id=\"NoFile\"/>");

    const Strings files = MapPictureFiles(scene);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0], bg);
    EXPECT_EQ(files[1], lid);
    EXPECT_EQ(files[3], inner);
    // Four bytes a pixel each (the missing picture counts nothing), and
    // four times the largest for its working copies; without them, the
    // storage alone.
    const size_t bgBytes = 64 * 32 * 4;
    const size_t storage = bgBytes + 8 * 8 * 4 + 16 * 4 * 4;
    EXPECT_EQ(PictureBytes(files, Images()), storage);
    EXPECT_EQ(PictureLoadBytes(files, Images()), storage + 3 * bgBytes);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(MapPicturesTest, AMapThatDoesNotReadHasNone)
{
    const Strings broken = { WriteMap("broken.xml", "<node item_id=\"A\" file=\"x.png\"") };
    for (const std::string& map : { std::string(), folder + "maps/none.xml", broken[0],
             Write("maps/other.xml", "<level><nodes><node file=\"a.png\"/></nodes></level>") })
        EXPECT_TRUE(MapPictureFiles(map).empty()) << map;
    EXPECT_EQ(PictureLoadBytes({}, Images()), 0u);
    EXPECT_EQ(PictureLoadBytes({ folder + "maps/other.xml" }, Images()), 0u);
    EXPECT_TRUE(Warnings().empty());
}

} // namespace
