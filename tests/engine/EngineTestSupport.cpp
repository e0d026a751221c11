/*
 * Gives engine tests a readable log, images built from pixel arrays, and a fixture that puts fresh
 * managers on top of the offscreen renderer. The front render is static and outlives the suites,
 * while the managers are started and ended around each test. SetUp publishes the front render as
 * current before the managers that receive it are started.
 */
#include "tests/engine/EngineTestSupport.h"

#include "app/Platform.h"
#include "engine/DebugLog.h"
#include "engine/Image.h"

namespace enginetest {

EngineLogCapture::EngineLogCapture() { log_.Make().Open(Platform::WideFromUtf8(dir_.str() + "/"), 0); }

EngineLogCapture::~EngineLogCapture() = default;

std::string EngineLogCapture::Text() const { return test::ReadFile(dir_.str() + "/debug.log"); }

bool MakeImage(ENG_Image& image, ENG_ImageManager& images, int width, int height, const std::vector<uint32_t>& rgba)
{
    if (!images.Create(&image, width, height))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are row-major with red in the low byte: 0xFF0000FF gives red 255, green 0,
            // blue 0, alpha 255. The array must hold width * height values, as nothing checks its
            // size.
            uint32_t c = rgba[size_t(y) * width + x];
            image.SetPixel(x, y, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24));
        }
    return true;
}

ENG_Render* EngineFixture::front = nullptr;

void EngineFixture::SetUpTestSuite()
{
    RenderFixture::SetUpTestSuite();
    if (!front) {
        // The front render and the base fixture share the one back end for
        // the whole run; neither is ever deleted.
        front = new ENG_Render();
        front->backEnd.reset(render);
    }
}

void EngineFixture::TearDownTestSuite()
{
    // The front render stays with the window for the next suite.
    ENG_Render::SetCurrent(nullptr);
    RenderFixture::TearDownTestSuite();
}

void EngineFixture::SetUp()
{
    RenderFixture::SetUp();
    ENG_Render::SetCurrent(front);
    ASSERT_TRUE(images.Init());
    ASSERT_TRUE(surfaces.Init(&images, front));
    ASSERT_TRUE(entities.Init(front));
}

void EngineFixture::TearDown()
{
    // Ends in the reverse order of SetUp, since the surface manager was given the image manager.
    entities.End();
    surfaces.End();
    images.End();
    ENG_Textures::RunPosted();
}

std::unique_ptr<ENG_Surface> EngineFixture::LoadSurface(const std::string& name, int type, int quality)
{
    auto surface = std::make_unique<ENG_Surface>();
    if (!surfaces.CreateFromFile(surface.get(), test::DataPath("images/" + name), type, quality, false))
        return nullptr;
    return surface;
}

} // namespace enginetest
