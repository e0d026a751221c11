#pragma once

#include "app/SingletonTemplate.h"
#include "engine/DebugLog.h"
#include "engine/Entity2dManager.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"
#include "tests/engine/GLTestSupport.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

class ENG_Image;

namespace enginetest {

// The engine log written into a temporary folder while the object lives.
class EngineLogCapture {
public:
    EngineLogCapture();
    ~EngineLogCapture();
    // What reached the file so far (top-level blocks that ended).
    std::string Text() const;

private:
    test::TempDir dir_;
    Owned<DebugLog> log_;
};

// A 32-bit image of the given top-down 0xAABBGGRR pixels (red in the low
// byte), created through the manager.
bool MakeImage(ENG_Image& image, ENG_ImageManager& images, int width, int height, const std::vector<uint32_t>& rgba);

// The offscreen renderer with the engine parts on top of it: a front render
// published as the current one, and fresh image, surface and entity
// managers for every test.
class EngineFixture : public gltest::RenderFixture {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Loads a fixture of tests/data/images/ into a new surface.
    std::unique_ptr<ENG_Surface> LoadSurface(const std::string& name, int type = ENG_ALPHA, int quality = ENG_32);

    static ENG_Render* front;
    test::RenderLayers layers;
    ENG_ImageManager images;
    ENG_SurfaceManager surfaces;
    ENG_Entity2dManager entities;
};

} // namespace enginetest
