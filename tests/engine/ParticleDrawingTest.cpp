// Particle systems drawn on the offscreen window through their entities.

#include "engine/Entity2d.h"
#include "engine/render/GLState.h"
#include "engine/render/ParticleAtlas.h"
#include "engine/render/Textures.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/ParticleTestSupport.h"

#include <tinyxml2.h>

#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

using gltest::Rgba;

// Draws particle effects into a real OpenGL window and checks the pixels that come out. A test
// writes an effect file, loads it into an ENG_Particle, hangs that on an ENG_Entity2d, lets time
// pass with Step, clears the window with ResetView, renders the entity and reads pixels back. The
// fixture owns what the steps share: the hand-driven clock, the seeded random source and the
// particle manager. The manager has to be running before an effect is loaded, and Step has to come
// before Render, since particles are born in the update.
class ParticleDrawingTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the manager and its textures live
        // and die inside it.
        EngineFixture::SetUp();
        InstallRandom(&random);
        particles.Make();
        // Without recorders the manager makes the atlases that really draw, MP_Atlas_WRAP, instead
        // of ones that just note their calls.
        ptest::StartManager(nullptr, nullptr);
        particles->SetImageManager(&images);
        // The update step is the clock's difference since the last update, so this one sets the
        // start from which the first Step is measured.
        ENG_Particle::UpdateAll();
    }

    void TearDown() override
    {
        ptest::StopManager();
        particles.Reset();
        // The installed pointer leads to a member of this fixture, so it is taken back before the
        // fixture is destroyed.
        InstallRandom(nullptr);
        EngineFixture::TearDown();
    }

    // Loads an effect of one layer showing the picture at the entity's place.
    bool LoadEffect(ENG_Particle& system, const std::string& layerAttrs, const std::string& frame,
        const std::string& keys = "", const std::string& name = "effect.xml")
    {
        std::string path = ptest::WriteEffect(dir, name,
            fx::File(fx::Emitter("e", "duration=\"1000\" loop=\"1\"", fx::Layer(layerAttrs, keys + frame))));
        return ptest::Load(system, path);
    }

    // Longer spans are made of several steps, because a large jump such as 10000 ms counts as a
    // stall and moves the particles on by just 0.01 ms.
    void Step(uint32_t ms)
    {
        clock.clock.Advance(ms);
        ENG_Particle::UpdateAll();
    }

    // Pixels of the window that are not black.
    static int LitPixels()
    {
        std::vector<unsigned char> rgba(size_t(kWidth) * kHeight * 4);
        glFinish();
        // The frame is read from the back buffer, where it was drawn, without a swap.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int lit = 0;
        // Alpha is left out of the test, since a black background pixel may well be opaque.
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0 ? 1 : 0;
        return lit;
    }

    test::TempDir dir;
    test::ScopedClock clock;
    // A fixed seed, and a new fixture for each test, give the same births on each run.
    Random random { 99 };
    Owned<MP_Manager> particles;
};

std::vector<uint32_t> Solid(int w, int h, uint32_t rgba) { return std::vector<uint32_t>(size_t(w) * h, rgba); }

// The particles show at the emitter's place in the colours of their picture
// (red, green and blue stay where they are on the way to the texture).
TEST_F(ParticleDrawingTest, EmitterLightsPixelsAroundItsPosition)
{
    struct Case {
        uint32_t frame;
        int r, g, b;
    };
    for (Case c : { Case { Rgba(255, 0, 0, 255), 255, 0, 0 }, Case { Rgba(0, 255, 0, 255), 0, 255, 0 },
             Case { Rgba(0, 0, 255, 255), 0, 0, 255 }, Case { Rgba(255, 200, 40, 255), 255, 200, 40 } }) {
        SCOPED_TRACE(c.frame);
        ENG_Particle system;
        // 100 births a second over the 100 ms step give 10 particles. They have no speed and lie
        // on one another, so a size of 16 covers 8 pixels either way from 100,80: 94,74 is inside
        // and 112,80 outside.
        ASSERT_TRUE(LoadEffect(system, "rate=\"100\" life=\"100000\" size=\"16\"",
            ptest::PngFrame(8, 8, Solid(8, 8, c.frame))));
        ENG_Entity2d entity;
        entity.particle = &system;
        entity.type = ENG_ALPHA;
        entity.SetPosition(100, 80);
        Step(100);
        ResetView();
        entity.Render();
        EXPECT_PIXEL_NEAR(ReadPixel(100, 80), c.r, c.g, c.b, 3);
        EXPECT_PIXEL_NEAR(ReadPixel(94, 74), c.r, c.g, c.b, 3);
        EXPECT_PIXEL_NEAR(ReadPixel(100 + 12, 80), 0, 0, 0, 0);
        EXPECT_PIXEL_NEAR(ReadPixel(20, 200), 0, 0, 0, 0);
        // The cases all write to the same path, and a path the manager still has a record of is
        // copied instead of read. The record has to go, or the next case would draw this picture
        // again.
        system.Clear();
    }
}

// A picture with three coloured parts, given at a quarter of its declared
// size: it is enlarged to fill its atlas area and shows upright.
TEST_F(ParticleDrawingTest, FramesShowUprightAndScaledToTheirArea)
{
    const uint32_t red = Rgba(255, 0, 0, 255), green = Rgba(0, 255, 0, 255), blue = Rgba(0, 0, 255, 255);
    // Red is the top left quarter, green the top right, and blue the whole lower half. Upside
    // down, blue would come out on top; mirrored, red and green would change places.
    std::vector<uint32_t> picture = { red, red, green, green, red, red, green, green, blue, blue, blue, blue,
        blue, blue, blue, blue };
    ENG_Particle system;
    ASSERT_TRUE(LoadEffect(system, "rate=\"10\" life=\"100000\" size=\"64\"", ptest::PngFrame(4, 4, picture, 16, 16)));
    ENG_Entity2d entity;
    entity.particle = &system;
    entity.type = ENG_ALPHA;
    entity.SetPosition(160, 120);
    Step(100);
    ResetView();
    entity.Render();
    // One particle of size 64 reaches 32 pixels from its centre, so 16 pixels out is the middle of
    // a quarter, well away from the blurred borders between colours.
    EXPECT_PIXEL_NEAR(ReadPixel(160 - 16, 120 - 16), 255, 0, 0, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(160 + 16, 120 - 16), 0, 255, 0, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(160 - 16, 120 + 16), 0, 0, 255, 3);
    EXPECT_PIXEL_NEAR(ReadPixel(160 + 16, 120 + 16), 0, 0, 255, 3);
}

// One grey particle over a dark grey background: blended it replaces the
// background, additive it adds to it.
TEST_F(ParticleDrawingTest, AdditiveBlendingBrightens)
{
    struct Case {
        const char* additive;
        int expected;
    };
    // The white picture times the colour 808080 gives 128. Blended, the opaque particle leaves
    // 128; added to the background of 64 it makes 192.
    for (Case c : { Case { "0", 128 }, Case { "1", 64 + 128 } }) {
        SCOPED_TRACE(c.additive);
        ENG_Particle system;
        // A rate of 10 over 100 ms is exactly one particle; a second one on top would push the
        // additive sum to the limit of 255.
        ASSERT_TRUE(LoadEffect(system, std::string("rate=\"10\" life=\"100000\" size=\"16\" additive=\"") + c.additive + "\"",
            ptest::PngFrame(8, 8, Solid(8, 8, Rgba(255, 255, 255, 255))), "<colour at=\"0\" rgb=\"808080\"/>"));
        ENG_Entity2d entity;
        entity.particle = &system;
        entity.type = ENG_ALPHA;
        entity.SetPosition(60, 60);
        Step(100);
        ResetView(64 / 255.0f, 64 / 255.0f, 64 / 255.0f);
        entity.Render();
        EXPECT_PIXEL_NEAR(ReadPixel(60, 60), c.expected, c.expected, c.expected, 3);
        EXPECT_PIXEL_NEAR(ReadPixel(200, 200), 64, 64, 64, 1);
        system.Clear();
    }
}

// Face culling stays on for particles: every quad faces the viewer, turned
// or mirrored, so the same pixels light with culling off.
TEST_F(ParticleDrawingTest, CullingKeepsEveryQuad)
{
    ENG_Particle system;
    ASSERT_TRUE(LoadEffect(system,
        "rate=\"200\" life=\"100000\" speed=\"60\" spread=\"360\" size=\"10\" rotation_var=\"180\" spin=\"90\"",
        ptest::PngFrame(8, 8, Solid(8, 8, Rgba(255, 255, 255, 255)))));
    ENG_Entity2d entity;
    entity.particle = &system;
    entity.type = ENG_ALPHA;
    entity.SetPosition(160, 120);
    // Five steps of 100 ms at 200 births a second make about 100 particles, the oldest of them up
    // to 30 pixels from the centre.
    for (int i = 0; i < 5; ++i)
        Step(100);
    struct Case {
        float angle;
        bool mirrorX, mirrorY;
    };
    // Mirroring one axis reverses the corner order of a quad, which is what culling goes by;
    // turning keeps it, and mirroring both axes cancels out.
    for (Case c : { Case { 0, false, false }, Case { 90, false, false }, Case { 0, true, false },
             Case { 0, false, true }, Case { 30, true, true } }) {
        SCOPED_TRACE(c.angle);
        entity.SetAngleXYZ(0, 0, c.angle);
        entity.SetMirror(c.mirrorX, c.mirrorY);
        // The drawing without culling gives the count to compare with. No Step comes between the
        // two, so both show the same particles.
        entity.culling = 0;
        ResetView();
        entity.Render();
        int withoutCulling = LitPixels();
        entity.culling = 1;
        ResetView();
        entity.Render();
        // Two empty frames would be equal too, so the first must have lit a fair number of pixels.
        EXPECT_GT(withoutCulling, 1000);
        EXPECT_EQ(LitPixels(), withoutCulling);
    }
}

// A destroyed atlas's texture waits among the freed textures, where the
// next atlas of its size takes it (cleared); releasing them deletes it.
TEST_F(ParticleDrawingTest, DestroyFreesTheAtlasTexturesForTheNextAtlas)
{
    ENG_Particle system;
    ASSERT_TRUE(LoadEffect(system, "rate=\"10\" life=\"1000\"", ptest::PngFrame(8, 8, Solid(8, 8, Rgba(1, 2, 3, 4)))));
    MP_Manager& manager = *MP_Manager::Instance();
    ASSERT_EQ(manager.AtlasCount(), 1u);
    auto* atlas = dynamic_cast<MP_Atlas_WRAP*>(manager.GetAtlas(0));
    ASSERT_NE(atlas, nullptr);
    // The name is kept apart because Destroy takes the atlas object away with it.
    GLuint texture = atlas->texture;
    EXPECT_EQ(atlas->width, 1024);
    EXPECT_TRUE(glIsTexture(texture));
    const size_t live = ENG_Textures::LiveCount();
    manager.Destroy();
    // A texture among the freed ones still counts as live, so the number stays the same across
    // Destroy.
    EXPECT_EQ(ENG_Textures::LiveCount(), live);
    EXPECT_GE(ENG_Textures::GetPoolStats().textures, 1u);
    {
        MP_Atlas_WRAP next(1024, 1024, &images);
        EXPECT_EQ(next.texture, texture);
        // Nothing of the last atlas's pixels is left.
        std::vector<uint8_t> pixels(size_t(1024) * 1024 * 4, 0xff);
        GLState::Get().BindTexture(next.texture);
        // The buffer was filled with 0xff, so the zeros found in it must have been read from the
        // texture.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t byte) { return byte == 0; }));
        // ReleasePool deletes the freed textures, so this one has to be given back first.
        next.DeleteTexture();
    }
    ENG_Textures::ReleasePool();
    EXPECT_FALSE(glIsTexture(texture));
}

// Every demo effect and every service particle of the board's particle map
// loads and draws; the frame is saved to look at.
TEST_F(ParticleDrawingTest, DemoEffectsDraw)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(test::ResourcesPath("particles")))
        files.push_back(entry.path().string());
    // The directory gives its entries in no fixed order; sorting keeps each demo effect at the
    // same place in the saved picture.
    std::sort(files.begin(), files.end());
    tinyxml2::XMLDocument map;
    ASSERT_EQ(map.LoadFile(test::ResourcesPath("maps/servicePart.xml").c_str()), tinyxml2::XML_SUCCESS);
    int serviceNodes = 0;
    for (const char* group : { "nodes", "nodes_HO" }) {
        const tinyxml2::XMLElement* nodes = map.RootElement()->FirstChildElement(group);
        ASSERT_NE(nodes, nullptr);
        for (auto* node = nodes->FirstChildElement("partnode"); node; node = node->NextSiblingElement("partnode")) {
            std::string file = node->Attribute("file");
            // The prefix is 10 characters long, so substr(10) turns resources/particles/a.xml into
            // particles/a.xml, which ResourcesPath then completes.
            ASSERT_EQ(file.rfind("resources/", 0), 0u);
            files.push_back(test::ResourcesPath(file.substr(10)));
            ++serviceNodes;
        }
    }
    // A fixed count over both groups keeps the test from passing on a map whose nodes were not
    // found.
    EXPECT_EQ(serviceNodes, 7);

    // The entities point at the systems, so the systems are declared first and outlive them; held
    // by unique_ptr, they keep their addresses as the vector grows.
    std::vector<std::unique_ptr<ENG_Particle>> systems;
    std::vector<std::unique_ptr<ENG_Entity2d>> entities;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        auto system = std::make_unique<ENG_Particle>();
        ASSERT_TRUE(ptest::Load(*system, files[i]));
        EXPECT_GT(system->EmitterCount(), 0u);
        auto entity = std::make_unique<ENG_Entity2d>();
        entity->particle = system.get();
        entity->type = ENG_ALPHA;
        // Five to a row, 60 pixels apart, with 70 between rows: number 7 goes to 160,120.
        entity->SetPosition(float(40 + (i % 5) * 60), float(50 + (i / 5) * 70));
        systems.push_back(std::move(system));
        entities.push_back(std::move(entity));
    }
    for (int i = 0; i < 3; ++i)
        Step(100);
    for (size_t i = 0; i < entities.size(); ++i) {
        SCOPED_TRACE(files[i]);
        // Each effect is drawn alone in a cleared window, so one that shows nothing can't hide
        // behind its neighbours.
        ResetView();
        entities[i]->Render();
        EXPECT_GT(LitPixels(), 0);
    }
    ResetView();
    for (auto& entity : entities)
        entity->Render();
    std::string path = std::string(TV_BINARY_DIR) + "/test-output/particles.png";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(SavePng(path));
}

} // namespace
