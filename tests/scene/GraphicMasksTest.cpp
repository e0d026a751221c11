// The graphic mask: the hole pictures it builds or reads, its sizes, the
// scale step, and the darkened board drawn headless.
#include "scene/GraphicMasks.h"

#include "app/Random.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Rendering.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using scenetest::Rgba;

class GraphicMasksTest : public scenetest::SceneTest {
protected:
    Owned<GraphicMasksManager> masksMade;

    void SetUp() override
    {
        SceneTest::SetUp();
        InstallRandom(&random);
    }
    void TearDown() override
    {
        if (masksMade)
            masksMade->mask.FreeSurfaces();
        masksMade.Reset();
        test::RenewTimers();
        InstallRandom(nullptr);
        SceneTest::TearDown();
    }

    // Draws only the mask through a render layer of its own.
    scenetest::Frame DrawMask(GraphicMask& mask)
    {
        struct MaskObject : ENG_RenderingObject {
            GraphicMask* mask = nullptr;
            void Render() override { mask->Draw(255); }
        } object;
        object.mask = &mask;
        Rendering::Instance()->Add(&object, 40);
        scenetest::Frame frame = scenetest::DrawLayers({ 40 });
        Rendering::Instance()->Remove(&object, 40);
        return frame;
    }

    Random random { 7 };
};

TEST_F(GraphicMasksTest, TheDefaultHoleIsClearInsideThirtyHalfAtFortyAndFullBeyondFifty)
{
    GraphicMasksManager* masks = &masksMade.Make();
    masks->Init();
    GraphicMask& mask = masks->mask;
    EXPECT_EQ(mask.diameter, 100);
    EXPECT_EQ(mask.imageSize, 128);
    EXPECT_EQ(mask.surfaces.size(), 1u);
    // "549beacc": colour 54 9b ea, alpha cc (204).
    EXPECT_EQ(mask.r, 0x54);
    EXPECT_EQ(mask.b, 0xea);
    EXPECT_EQ(mask.maskAlpha, 204);

    ENG_ImageManager& images = *CEngineLib::Peek()->imageManager;
    ENG_Image image;
    ASSERT_TRUE(images.Create(&image, mask.imageSize, mask.imageSize));
    mask.FillHoleImage(image, 1.0f);
    struct Case {
        int x, y;
        int alpha;
    };
    const Case cases[] = {
        { 50, 50, 0 },   // the centre
        { 80, 50, 0 },   // distance 30
        { 50, 90, 102 }, // distance 40: half of 204
        { 99, 50, 193 }, // distance 49
        { 50, 0, 204 },  // distance 50
        { 0, 0, 204 },   // the corner, beyond the gradient
        { 120, 120, 204 }, // outside the hole square
    };
    for (const Case& c : cases) {
        uint8_t r = 0, g = 0, b = 0, a = 0;
        ASSERT_TRUE(image.GetPixel(c.x, c.y, r, g, b, a));
        EXPECT_EQ(a, c.alpha) << c.x << "," << c.y;
        EXPECT_EQ(g, 0x9b) << c.x << "," << c.y;
    }
    images.Free(&image);
}

TEST_F(GraphicMasksTest, SizesAndTheAlphaStayInTheirRanges)
{
    struct SizeCase {
        int clear, gradient;
        int diameter, imageSize;
    };
    for (const SizeCase& c : { SizeCase { 30, 50, 100, 128 }, SizeCase { 30, 20, 60, 64 }, SizeCase { 5, 10, 20, 32 },
             SizeCase { 600, 600, 1200, 1024 } }) {
        GraphicMask mask;
        mask.SetSizes(c.clear, c.gradient);
        EXPECT_EQ(mask.diameter, c.diameter) << c.clear << "/" << c.gradient;
        EXPECT_EQ(mask.imageSize, c.imageSize) << c.clear << "/" << c.gradient;
    }

    struct AlphaCase {
        float d;
        int clear, gradient, scaled, alpha;
        int expected;
    };
    const AlphaCase alphas[] = {
        { 30.0f, 30, 30, 30, 204, 0 },   // a hard edge: clear up to 30...
        { 30.5f, 30, 30, 30, 204, 204 }, // ...then the full mask
        { 30.5f, 30, 31, 15, 204, 255 }, // a scaled narrow edge would leave the byte range upwards
        { 31.0f, 30, 50, 90, 204, 0 },   // and downwards
    };
    for (const AlphaCase& c : alphas)
        EXPECT_EQ(GraphicMask::HoleAlpha(c.d, c.clear, c.gradient, c.scaled, c.alpha), c.expected) << c.d;
}

TEST_F(GraphicMasksTest, ScaledPicturesAndTheScaleStepChooseAmongTheSetOnGameTime)
{
    VarDB::Instance()->SetInt("NumberAutoScaleFrame", 3);
    VarDB::Instance()->SetInt("ScalePercent", 50);
    GraphicMasksManager* masks = &masksMade.Make();
    masks->Init();
    GraphicMask& mask = masks->mask;
    ASSERT_EQ(mask.surfaces.size(), 3u);
    EXPECT_EQ(mask.current, mask.surfaces.front());
    EXPECT_FLOAT_EQ(masks->minScale, 0.5f);

    TimerManager* timers = TimerManager::Instance();
    timers->ResumeAll();
    masks->SetScaling(true);
    std::set<ENG_Surface*> shown;
    for (int i = 0; i < 40; ++i) {
        timers->Update(60);
        mask.UpdateScale();
        shown.insert(mask.current);
    }
    EXPECT_GT(shown.size(), 1u);
    masks->SetScaling(false);
    EXPECT_EQ(mask.current, mask.surfaces.front());
    EXPECT_FALSE(timers->IsRunning("MasksManagerScale"));
}

// The mask's pulse timer removed by name under it: the mask goes on
// pulsing and never touches the timer that takes the removed one's place.
TEST_F(GraphicMasksTest, TheScaleStepOutlivesItsTimerBeingRemovedByName)
{
    VarDB::Instance()->SetInt("NumberAutoScaleFrame", 3);
    GraphicMasksManager* masks = &masksMade.Make();
    masks->Init();
    GraphicMask& mask = masks->mask;
    TimerManager* timers = TimerManager::Instance();
    timers->ResumeAll();
    masks->SetScaling(true);
    timers->RemoveTimer("MasksManagerScale");
    ASSERT_NE(timers->AddTimer("other", true), nullptr);
    timers->Update(500);

    masks->SetScaling(true);
    mask.UpdateScale();
    EXPECT_EQ(timers->GetTime("other"), 500);
    std::set<ENG_Surface*> shown;
    for (int i = 0; i < 40; ++i) {
        timers->Update(60);
        mask.UpdateScale();
        shown.insert(mask.current);
    }
    EXPECT_GT(shown.size(), 1u);
    EXPECT_EQ(timers->GetTime("other"), 500 + 40 * 60);

    timers->RemoveTimer("MasksManagerScale");
    timers->Update(60);
    mask.UpdateScale(); // the step waits for its timer to be made again
    masks->SetScaling(false);
    EXPECT_FALSE(timers->IsRunning("MasksManagerScale"));
    EXPECT_EQ(timers->GetTime("other"), 500 + 41 * 60);
    VarDB::Instance()->Remove("NumberAutoScaleFrame");
}

// Settings that would have the mask walk billions of pixels or build a
// hundred thousand pictures are held to a sane range, with a warning naming
// the setting and its file; the mask is built at once.
TEST_F(GraphicMasksTest, RadiiAndPictureCountsFromSettingsAreHeldInRange)
{
    VarDB* vars = VarDB::Instance();
    for (const auto& [name, value] : { std::pair<const char*, int> { "MaskDefRadiusClear", 1000000000 },
             std::pair<const char*, int> { "MaskDefRadiusGradient", 100000 },
             std::pair<const char*, int> { "NumberAutoScaleFrame", 100000 } }) {
        vars->SetInt(name, value);
        vars->SetSource(name, "cfg/mask.xml");
    }
    GraphicMasksManager* masks = &masksMade.Make();
    masks->Init();
    EXPECT_EQ(masks->mask.clearRadius, 512);
    EXPECT_EQ(masks->mask.gradientRadius, 512);
    EXPECT_EQ(masks->mask.imageSize, 1024);
    EXPECT_EQ(masks->mask.surfaces.size(), 16u);
    for (const char* warning : { "Setting MaskDefRadiusClear = 1000000000 in cfg/mask.xml is outside 0..512; 512 is used",
             "Setting MaskDefRadiusGradient = 100000 in cfg/mask.xml is outside 0..512; 512 is used",
             "Setting NumberAutoScaleFrame = 100000 in cfg/mask.xml is outside 0..16; 16 is used" })
        EXPECT_EQ(CountLog(warning), 1) << warning;
    for (const char* name : { "MaskDefRadiusClear", "MaskDefRadiusGradient", "NumberAutoScaleFrame" })
        vars->Remove(name);
}

TEST_F(GraphicMasksTest, HolePicturesAreReadFromNumberedFilesUntilOneIsMissing)
{
    auto redRamp = [](int x, int) { return Rgba(x * 4, 0, 0); };
    WritePicture("masks/hole.png", 64, 64, redRamp);
    WritePicture("masks/hole1.png", 64, 64, redRamp);
    // Narrower than its height: the rows are read only as far as they go.
    WritePicture("masks/hole2.png", 20, 64, redRamp);
    VarDB::Instance()->SetString("MaskImagePath", folder + "masks/hole.png");
    GraphicMasksManager* masks = &masksMade.Make();
    masks->Init();
    EXPECT_EQ(masks->mask.surfaces.size(), 3u);
    EXPECT_EQ(masks->mask.diameter, 64);

    GraphicMask missing;
    missing.LoadImagesFromFiles(folder + "masks/none.png");
    EXPECT_TRUE(missing.surfaces.empty());
}

TEST_F(GraphicMasksTest, TheBoardIsDarkenedAroundTheHoleWithItsSoftEdge)
{
    GraphicMasksManager* masks = &masksMade.Make();
    masks->Init();
    GraphicMask& mask = masks->mask;
    mask.SetCenter(512, 384);
    scenetest::Frame frame = DrawMask(mask);
    // 204 of 255 of the mask colour over black.
    auto masked = [](int channel) { return channel * 204 / 255; };
    auto near = [](std::array<int, 4> p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
    };
    EXPECT_TRUE(near(frame.At(100, 100), masked(0x54), masked(0x9b), masked(0xea))) << "band";
    EXPECT_TRUE(near(frame.At(512, 384), 0, 0, 0)) << "centre";
    EXPECT_TRUE(near(frame.At(512 + 25, 384), 0, 0, 0)) << "inside the clear radius";
    EXPECT_TRUE(near(frame.At(512, 384 + 40), masked(0x54) / 2, masked(0x9b) / 2, masked(0xea) / 2)) << "edge";
    EXPECT_TRUE(near(frame.At(560, 440), masked(0x54), masked(0x9b), masked(0xea))) << "hole square corner";

    // A hole near the corner: no band left of it or above it.
    mask.SetCenter(10, 10);
    EXPECT_EQ(mask.left, -40);
    frame = DrawMask(mask);
    EXPECT_TRUE(near(frame.At(0, 0), 0, 0, 0));
    EXPECT_TRUE(near(frame.At(200, 5), masked(0x54), masked(0x9b), masked(0xea)));
    EXPECT_TRUE(near(frame.At(5, 200), masked(0x54), masked(0x9b), masked(0xea)));
}

} // namespace
