#include "engine/Surface.h"
#include "engine/render/GLState.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Textures.h"
#include "tests/engine/GLTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using gltest::Rgba;

struct GLStateTest : gltest::RenderFixture {
    static GLState& State() { return GLState::Get(); }

    void Draw(const ENG_Surface* surface, float x, float y, ENG_BlendState blend = {}, TransformParams t = {})
    {
        t.x = x;
        t.y = y;
        render->ApplyTransform(t);
        blend.type = surface->Type();
        render->SetBlending(blend);
        render->DrawSurface(surface);
    }

    // A 24 x 24 picture whose colour and alpha change across it.
    static std::unique_ptr<ENG_Surface> Sprite()
    {
        std::vector<uint32_t> p(24 * 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                p[size_t(y) * 24 + x] = Rgba(x * 10, y * 10, 120, 90 + x * 6);
        return gltest::MakeSurface(24, 24, p);
    }

    static std::vector<uint8_t> ReadAll()
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

TEST_F(GLStateTest, BindsOnlyWhenTheTextureChangesAndAgainAfterAContextSwitch)
{
    auto red = gltest::MakeSolidSurface(16, 16, Rgba(255, 0, 0, 255));
    auto green = gltest::MakeSolidSurface(16, 16, Rgba(0, 255, 0, 255));
    Draw(red.get(), 0, 0);
    uint64_t binds = State().counters.binds;
    for (int i = 0; i < 4; ++i)
        Draw(red.get(), float(20 * i), 0);
    EXPECT_EQ(State().counters.binds, binds);
    Draw(green.get(), 0, 20);
    Draw(red.get(), 20, 20);
    Draw(green.get(), 40, 20);
    EXPECT_EQ(State().counters.binds, binds + 3);
    // The context may have changed: what was bound is not trusted.
    ASSERT_TRUE(render->window->MakeMainContextCurrent());
    Draw(green.get(), 60, 20);
    EXPECT_EQ(State().counters.binds, binds + 4);
    EXPECT_PIXEL_NEAR(ReadPixel(68, 28), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(28, 28), 255, 0, 0, 1);
}

TEST_F(GLStateTest, ANameDeletedOnTheLoaderContextAndMadeAgainIsBoundAgain)
{
    auto surface = gltest::MakeSolidSurface(16, 16, Rgba(255, 0, 0, 255));
    Draw(surface.get(), 10, 10);
    EXPECT_PIXEL_NEAR(ReadPixel(18, 18), 255, 0, 0, 1);
    const uint32_t name = surface->blocks.textures[0];

    // The loader deletes the texture and makes a new one under the same
    // name on its own context (a driver may hand a freed name out again).
    std::thread loader([&] {
        ASSERT_TRUE(render->window->MakeSecondContextCurrent());
        ENG_Textures::Delete(1, &name);
        std::vector<uint32_t> blue(16 * 16, Rgba(0, 0, 255, 255));
        EXPECT_TRUE(ENG_Textures::Upload(name, 16, 16, ENG_Textures::Format::RGBA,
            ENG_Textures::PixelType::UnsignedByte, blue.data()));
        ENG_Textures::Finish();
        render->window->ReleaseCurrentContext();
    });
    loader.join();
    // No context switch on this thread: only the deletion tells the main
    // context's record that its bound name now means another texture.
    Draw(surface.get(), 40, 10);
    EXPECT_PIXEL_NEAR(ReadPixel(48, 18), 0, 0, 255, 1);
}

TEST_F(GLStateTest, BatchedDrawingGivesTheSamePixelsWithFewerDraws)
{
    auto sprite = Sprite();
    auto other = gltest::MakeSolidSurface(20, 12, Rgba(250, 200, 40, 200));
    auto opaque = gltest::MakeSolidSurface(30, 30, Rgba(40, 90, 200, 255), ENG_OPAQUE);

    // A scene that mixes runs that batch with everything that breaks them.
    std::vector<std::function<void()>> scene;
    for (int i = 0; i < 12; ++i) {
        scene.push_back([&, i] {
            ENG_BlendState blend;
            blend.transparency = uint8_t(120 + i * 10);
            blend.tintG = uint8_t(255 - i * 8);
            TransformParams t;
            t.angleZ = float(i * 29);
            t.scaleX = 1.0f + float(i % 3) * 0.3f;
            t.mirrorX = blend.mirrorX = i % 4 == 1;
            t.hotSpotX = t.hotSpotY = -12;
            Draw(sprite.get(), float(30 + i * 21), float(40 + (i % 5) * 13), blend, t);
        });
    }
    scene.push_back([&] { Draw(opaque.get(), 100, 100); });
    scene.push_back([&] {
        ENG_BlendState additive;
        additive.blendMode = 1;
        Draw(sprite.get(), 110, 110, additive);
    });
    scene.push_back([&] { Draw(other.get(), 120, 105); });
    scene.push_back([&] { render->FillRectangle(200, 30, 30, 150, 90, 190, 130, 160); });
    scene.push_back([&] { Draw(sprite.get(), 160, 100); });
    scene.push_back([&] {
        render->PushModelView();
        render->BlitRegion(sprite.get(), 4, 4, 10, 10);
    });
    scene.push_back([&] { Draw(sprite.get(), 170, 120); });
    scene.push_back([&] { Draw(other.get(), 200, 150); });
    scene.push_back([&] { Draw(other.get(), 215, 160); });

    auto drawScene = [&](bool batched) {
        ResetView(0.2f, 0.1f, 0.3f);
        uint64_t draws = State().counters.draws;
        if (batched)
            render->BeginBatch();
        for (auto& step : scene)
            step();
        if (batched)
            render->EndBatch();
        return State().counters.draws - draws;
    };
    uint64_t directDraws = drawScene(false);
    std::vector<uint8_t> direct = ReadAll();
    uint64_t batchedDraws = drawScene(true);
    std::vector<uint8_t> batched = ReadAll();

    // Vertices placed on the CPU round differently from the driver's own
    // transform in the last bit: a rotated or scaled edge may sample its
    // texture a hair apart. Nothing else may change.
    size_t differing = 0;
    int worst = 0;
    for (size_t i = 0; i < direct.size(); ++i) {
        int d = std::abs(int(direct[i]) - int(batched[i]));
        worst = std::max(worst, d);
        differing += d != 0 ? 1 : 0;
    }
    EXPECT_LE(worst, 1);
    EXPECT_LT(differing, 20u);
    EXPECT_EQ(directDraws, scene.size());
    // The sprites go out in seven runs, broken where a mirrored one turns
    // the front face; then one draw for each piece in between, and the last
    // two pictures share one.
    EXPECT_EQ(batchedDraws, 7u + 8u);
}

TEST_F(GLStateTest, BlendedPicturesBatchedGiveTheDirectDrawsPixels)
{
    // Every texel differs from its neighbours, in alpha too, so that a
    // sample taken a hair off its place or a colour interpolated wrong
    // shows.
    std::vector<uint32_t> pattern(40 * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            pattern[size_t(y) * 40 + x]
                = Rgba((x * 53 + y * 7) % 256, (x * 11 + y * 71) % 256, (x * y * 13) % 256, 40 + (x * 37 + y * 17) % 200);
    auto picture = gltest::MakeSurface(40, 30, pattern);

    struct Case {
        const char* name;
        float x, y;
        TransformParams t;
        ENG_BlendState blend;
        bool oddView; // a view one pixel narrower: whole units fall on half pixels
    };
    const Case cases[] = {
        { "at whole pixels", 20, 30, {}, {}, false },
        { "faded and tinted", 20, 30, {}, { .tintR = 90, .tintB = 200, .transparency = 170 }, false },
        { "half a pixel across", 20.5f, 30.5f, {}, {}, false },
        { "half a pixel view", 20, 30, {}, {}, true },
        { "mirrored", 60, 30, { .mirrorX = true }, { .mirrorX = true }, false },
        { "enlarged", 20, 30, { .scaleX = 1.5f, .scaleY = 2 }, { .transparency = 200 }, false },
        { "shrunk", 20, 30, { .scaleX = 0.5f, .scaleY = 0.75f }, {}, false },
        { "additive", 20, 30, {}, { .blendMode = 1 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool batched) {
            ResetView(0.2f, 0.4f, 0.6f);
            if (c.oddView) {
                render->SetViewport(0, 0, kWidth - 1, kHeight);
                render->ApplyCamera(ENG_Camera2d((kWidth - 1) / 2, kHeight / 2));
            }
            if (batched)
                render->BeginBatch();
            // Twice, the second over the first: what the first leaves is
            // blended again.
            Draw(picture.get(), c.x, c.y, c.blend, c.t);
            Draw(picture.get(), c.x + 7, c.y + 5, c.blend, c.t);
            if (batched)
                render->EndBatch();
        };
        draw(true);
        const std::vector<uint8_t> batched = ReadAll();
        draw(false);
        const std::vector<uint8_t> direct = ReadAll();
        size_t differing = 0;
        for (size_t i = 0; i < direct.size(); ++i)
            differing += direct[i] != batched[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

// Batches of different pictures drawn by one program bind it once; a draw
// of the fixed pipeline after them (a filled rectangle, shaded by its
// colour alone) gives it back, and the frame is the one drawn directly.
TEST_F(GLStateTest, BatchesOfOneProgramBindItOnceAndTheFixedPipelineDrawsAfterThem)
{
    auto sprite = Sprite();
    auto other = gltest::MakeSolidSurface(20, 12, Rgba(250, 200, 40, 200));
    auto drawScene = [&](bool batched) {
        ResetView(0.2f, 0.1f, 0.3f);
        const GLState::Counters before = State().counters;
        if (batched)
            render->BeginBatch();
        Draw(sprite.get(), 30, 40);
        Draw(other.get(), 40, 50);
        Draw(sprite.get(), 60, 45);
        render->FillRectangle(200, 30, 30, 50, 35, 120, 90, 160);
        Draw(other.get(), 150, 60);
        if (batched)
            render->EndBatch();
        return std::pair { State().counters.draws - before.draws, State().counters.programs - before.programs };
    };
    drawScene(false);
    const std::vector<uint8_t> direct = ReadAll();
    // Twice: the second scene starts with the last one's program bound.
    drawScene(true);
    const auto [draws, programs] = drawScene(true);
    EXPECT_EQ(draws, 5u);
    // The batches' program is still bound from the scene before: the fixed
    // pipeline for the rectangle, then the batches' program again.
    EXPECT_EQ(programs, 2u);
    EXPECT_TRUE(ReadAll() == direct);
}

TEST_F(GLStateTest, OpaquePicturesLandingTexelForPixelAreCopiedWithTheSamePixels)
{
    // Neighbouring texels differ in every channel, so that a sample taken
    // anywhere but at a texel's centre shows.
    std::vector<uint32_t> pattern(40 * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            pattern[size_t(y) * 40 + x] = Rgba((x * 53 + y * 7) % 256, (x * 11 + y * 71) % 256, (x * y * 13) % 256, 255);
    auto picture = gltest::MakeSurface(40, 30, pattern);
    picture->opaque = 1;
    auto replacing = gltest::MakeSurface(40, 30, pattern, ENG_OPAQUE);

    struct Case {
        const char* name;
        ENG_Surface* surface;
        float x, y;
        TransformParams t;
        ENG_BlendState blend;
        bool oddView; // a view one pixel narrower: whole units fall on half pixels
        bool copied;
    };
    const Case cases[] = {
        { "at whole pixels", picture.get(), 20, 30, {}, {}, false, true },
        { "replacing blend", replacing.get(), 21, 31, {}, {}, false, true },
        { "mirrored", picture.get(), 20, 30, { .mirrorX = true }, { .mirrorX = true }, false, true },
        // The window cuts a copy: what shows is still the texels under it.
        { "over the top-left corner", picture.get(), -13, -9, {}, {}, false, true },
        { "over the bottom-right corner", picture.get(), float(kWidth - 17), float(kHeight - 11), {}, {}, false, true },
        { "half a pixel across", picture.get(), 20.5f, 30, {}, {}, false, false },
        { "half a pixel view", picture.get(), 20, 30, {}, {}, true, false },
        { "scaled", picture.get(), 20, 30, { .scaleX = 2 }, {}, false, false },
        { "turned", picture.get(), 20, 30, { .angleZ = 30 }, {}, false, false },
        { "tinted", picture.get(), 20, 30, {}, { .tintG = 200 }, false, false },
        { "faded", picture.get(), 20, 30, {}, { .transparency = 200 }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool batched) {
            ResetView(0.2f, 0.4f, 0.6f);
            if (c.oddView) {
                render->SetViewport(0, 0, kWidth - 1, kHeight);
                render->ApplyCamera(ENG_Camera2d((kWidth - 1) / 2, kHeight / 2));
            }
            uint64_t copies = State().counters.copies;
            if (batched)
                render->BeginBatch();
            Draw(c.surface, c.x, c.y, c.blend, c.t);
            if (batched)
                render->EndBatch();
            return State().counters.copies - copies;
        };
        const uint64_t copies = draw(true);
        const std::vector<uint8_t> batched = ReadAll();
        EXPECT_EQ(copies, c.copied ? 1u : 0u);
        draw(false);
        const std::vector<uint8_t> direct = ReadAll();
        if (c.copied)
            EXPECT_TRUE(batched == direct) << "a copy changed pixels";
    }
    // And those pixels are the picture's own.
    ResetView();
    render->BeginBatch();
    Draw(picture.get(), 20, 30);
    render->EndBatch();
    for (auto [x, y] : { std::pair { 0, 0 }, { 39, 0 }, { 17, 13 }, { 0, 29 }, { 39, 29 } }) {
        uint32_t texel = pattern[size_t(y) * 40 + x];
        SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
        EXPECT_PIXEL_NEAR(ReadPixel(20 + x, 30 + y), int(texel & 0xFF), int(texel >> 8 & 0xFF), int(texel >> 16 & 0xFF), 0);
    }
}

TEST_F(GLStateTest, QuadsWaitingInTheBatchKeepThePixelsTheirTextureHadWhenDrawn)
{
    auto surface = gltest::MakeSolidSurface(16, 16, Rgba(255, 0, 0, 255), ENG_OPAQUE);
    render->BeginBatch();
    Draw(surface.get(), 10, 10);
    std::vector<uint32_t> blue(16 * 16, Rgba(0, 0, 255, 255));
    ASSERT_TRUE(ENG_Textures::UpdateRegion(surface->blocks.textures[0], 0, 0, 16, 16, ENG_Textures::Format::RGBA,
        ENG_Textures::PixelType::UnsignedByte, blue.data()));
    Draw(surface.get(), 40, 10);
    render->EndBatch();
    EXPECT_PIXEL_NEAR(ReadPixel(18, 18), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(48, 18), 0, 0, 255, 1);
}

// The driver is flushed once the frame's quads cover half the viewport
// (320 x 240 here), then the whole, twice and so on; a long run is cut
// there, and a new frame starts from half the viewport again.
TEST_F(GLStateTest, TheDriverIsFlushedEachTimeTheFramesDrawnAreaDoubles)
{
    auto square = gltest::MakeSolidSurface(64, 64, Rgba(200, 40, 40, 160));
    for (int frame = 0; frame < 2; ++frame) {
        ResetView();
        const uint64_t flushes = State().counters.driverFlushes;
        const uint64_t draws = State().counters.draws;
        render->BeginBatch();
        // 4,096 pixels each: half the viewport (38,400) is passed by the
        // 10th quad, the whole by the 19th and twice by the 38th.
        const struct {
            int quads; // drawn so far
            uint64_t flushes;
        } steps[] = { { 9, 0 }, { 11, 1 }, { 19, 1 }, { 20, 2 }, { 38, 2 }, { 39, 3 }, { 40, 3 } };
        int drawn = 0;
        for (const auto& step : steps) {
            for (; drawn < step.quads; ++drawn)
                Draw(square.get(), float(drawn % 5 * 60), float(drawn / 5 % 4 * 60));
            EXPECT_EQ(State().counters.driverFlushes - flushes, step.flushes) << "after " << drawn << " quads";
        }
        render->EndBatch();
        EXPECT_EQ(State().counters.draws - draws, 4u);
    }
}

// What only fills a small part of the window does not flush the driver
// early: quads drawn under a small viewport (a button's) after the frame
// set the whole window's, and quads of a pass drawn into boxes, which count
// only with the share of them that lies in the boxes. Each flush wakes
// every drawing thread of the driver.
TEST_F(GLStateTest, SmallViewportsAndPassesDrawnIntoBoxesDoNotFlushTheDriverEarly)
{
    auto square = gltest::MakeSolidSurface(64, 64, Rgba(200, 40, 40, 160));
    // 20 quads of 4,096 pixels: twice the whole window (76,800) is passed
    // by the 19th, which flushes twice by the whole window's measure.
    auto drawQuads = [&] {
        render->BeginBatch();
        for (int i = 0; i < 20; ++i)
            Draw(square.get(), float(i % 5 * 60), float(i / 5 % 4 * 60));
        render->EndBatch();
    };
    {
        SCOPED_TRACE("a small viewport");
        ResetView();
        Draw(square.get(), 0, 0);
        const uint64_t flushes = State().counters.driverFlushes;
        render->SetViewport(0, 0, 64, 64);
        render->BeginBatch();
        for (int i = 0; i < 8; ++i)
            Draw(square.get(), 0, 0);
        render->EndBatch();
        EXPECT_EQ(State().counters.driverFlushes - flushes, 0u);
    }
    {
        SCOPED_TRACE("a pass drawn into a box");
        const std::vector<PixelBox> boxes { { 0, 0, 70, 70 } };
        State().BeginSignature(false, &boxes);
        ResetView();
        const uint64_t flushes = State().counters.driverFlushes;
        drawQuads();
        State().EndSignature();
        EXPECT_EQ(State().counters.driverFlushes - flushes, 0u);
    }
    {
        SCOPED_TRACE("the same pass drawn whole");
        State().BeginSignature(false);
        ResetView();
        const uint64_t flushes = State().counters.driverFlushes;
        drawQuads();
        State().EndSignature();
        EXPECT_EQ(State().counters.driverFlushes - flushes, 2u);
    }
}

// A frame's signature: a dry pass gives the signature a drawn pass gives,
// makes no GL call (nothing drawn, nothing bound), and leaves nothing
// known; every change that shows on screen changes the signature.
TEST_F(GLStateTest, AFramesSignatureTellsFramesThatLookAlikeWithoutDrawingThem)
{
    auto sprite = gltest::MakeSurface(24, 24, [] {
        std::vector<uint32_t> p(24 * 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                p[size_t(y) * 24 + x] = Rgba(x * 10, y * 10, 120, 90 + x * 6);
        return p;
    }());
    auto opaque = gltest::MakeSolidSurface(30, 30, Rgba(40, 90, 200, 255), ENG_OPAQUE);
    struct Scene {
        float x = 30; // the first sprite's place
        uint8_t tint = 255;
        int clip = 10;
        int rectangleAlpha = 160;
    };
    auto pass = [&](bool dry, const Scene& scene) {
        GLState& gl = State();
        gl.BeginSignature(dry);
        render->SetDefaultState();
        render->SetViewport(0, 0, kWidth, kHeight);
        render->ApplyCamera(ENG_Camera2d(kWidth / 2, kHeight / 2));
        gl.Clear(GL_COLOR_BUFFER_BIT);
        render->BeginBatch();
        ENG_BlendState tinted;
        tinted.tintG = scene.tint;
        Draw(sprite.get(), scene.x, 40, tinted);
        TransformParams turned;
        turned.angleZ = 33.0f;
        Draw(sprite.get(), 90, 60, {}, turned);
        Draw(opaque.get(), 100, 100);
        render->FillRectangle(200, 30, 30, 150, 90, 190, 130, scene.rectangleAlpha);
        render->PushModelView();
        render->BlitRegion(sprite.get(), 4, 4, scene.clip, 10);
        Draw(sprite.get(), 170, 120);
        render->EndBatch();
        return gl.EndSignature();
    };
    const Scene base;
    ResetView(0.5f, 0.5f, 0.5f);
    const uint64_t drawn = pass(false, base);
    const std::vector<uint8_t> frame = ReadAll();

    ResetView(0.5f, 0.5f, 0.5f);
    const std::vector<uint8_t> cleared = ReadAll();
    const auto before = State().counters;
    const uint64_t dry = pass(true, base);
    EXPECT_EQ(dry, drawn);
    EXPECT_EQ(State().counters.draws, before.draws);
    EXPECT_EQ(State().counters.binds, before.binds);
    EXPECT_EQ(ReadAll(), cleared);
    // Drawn again after the dry pass: the same frame to the byte.
    EXPECT_EQ(pass(false, base), drawn);
    EXPECT_EQ(ReadAll(), frame);

    struct Change {
        const char* what;
        Scene scene;
    };
    Scene moved = base, tinted = base, clipped = base, faded = base;
    moved.x += 1;
    tinted.tint = 254;
    clipped.clip = 11;
    faded.rectangleAlpha = 161;
    for (const Change& change : { Change { "moved", moved }, Change { "tinted", tinted },
             Change { "clipped", clipped }, Change { "faded", faded } })
        EXPECT_NE(pass(true, change.scene), drawn) << change.what;
    // The same draws over pixels of a texture that changed.
    std::vector<uint32_t> blue(30 * 30, Rgba(0, 0, 255, 255));
    ASSERT_TRUE(ENG_Textures::UpdateRegion(opaque->blocks.textures[0], 0, 0, 30, 30, ENG_Textures::Format::RGBA,
        ENG_Textures::PixelType::UnsignedByte, blue.data()));
    const uint64_t repainted = pass(true, base);
    EXPECT_NE(repainted, drawn);
    EXPECT_EQ(pass(true, base), repainted);
}

// A frame drawn only into the boxes where it differs from the frame in the
// back buffer gives the pixels of the same frame drawn whole, for each kind
// of change a draw can have; and a change damages only around itself.
TEST_F(GLStateTest, AFrameDrawnOnlyWhereItDiffersGivesTheWholeFramesPixels)
{
    auto sprite = gltest::MakeSurface(24, 24, [] {
        std::vector<uint32_t> p(24 * 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                p[size_t(y) * 24 + x] = Rgba(x * 10, y * 10, 120, 90 + x * 6);
        return p;
    }());
    auto background = gltest::MakeSolidSurface(kWidth, kHeight, Rgba(70, 60, 50, 255), ENG_OPAQUE);
    auto opaque = gltest::MakeSolidSurface(30, 30, Rgba(40, 90, 200, 255), ENG_OPAQUE);
    struct Scene {
        float x = 30;
        uint8_t tint = 255;
        int clip = 10;
        int rectangleAlpha = 160;
        float angle = 33.0f;
        bool extra = false;
    };
    auto pass = [&](bool dry, const Scene& scene, const std::vector<PixelBox>* boxes = nullptr) {
        GLState& gl = State();
        gl.BeginSignature(dry, boxes);
        render->SetDefaultState();
        render->SetViewport(0, 0, kWidth, kHeight);
        render->ApplyCamera(ENG_Camera2d(kWidth / 2, kHeight / 2));
        gl.Clear(GL_COLOR_BUFFER_BIT);
        render->BeginBatch();
        Draw(background.get(), 0, 0);
        ENG_BlendState tinted;
        tinted.tintG = scene.tint;
        Draw(sprite.get(), scene.x, 40, tinted);
        TransformParams turned;
        turned.angleZ = scene.angle;
        Draw(sprite.get(), 90, 60, {}, turned);
        Draw(opaque.get(), 100, 100);
        render->FillRectangle(200, 30, 30, 150, 90, 190, 130, scene.rectangleAlpha);
        if (scene.extra)
            Draw(sprite.get(), 250, 180);
        render->PushModelView();
        render->BlitRegion(sprite.get(), 4, 4, scene.clip, 10);
        Draw(sprite.get(), 170, 120);
        render->EndBatch();
        gl.EndSignature();
        return gl.TakeRecords();
    };
    const Scene base;
    std::vector<uint32_t> blue(30 * 30, Rgba(0, 0, 255, 255));
    struct Change {
        const char* what;
        Scene scene;
        std::function<void()> before = [] {};
    };
    Scene moved = base, tinted = base, clipped = base, faded = base, turned = base, added = base;
    moved.x += 7;
    tinted.tint = 100;
    clipped.clip = 14;
    faded.rectangleAlpha = 40;
    turned.angle = 50.0f;
    added.extra = true;
    const Change changes[] = {
        { "moved", moved },
        { "tinted", tinted },
        { "clipped", clipped },
        { "faded", faded },
        { "turned", turned },
        { "added", added },
        { "its texture repainted", base,
            [&] {
                ASSERT_TRUE(ENG_Textures::UpdateRegion(opaque->blocks.textures[0], 0, 0, 30, 30,
                    ENG_Textures::Format::RGBA, ENG_Textures::PixelType::UnsignedByte, blue.data()));
            } },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ResetView();
        const std::vector<DrawRecord> shown = pass(false, base);
        change.before();
        const std::vector<DrawRecord> next = pass(true, change.scene);
        const FrameDamage damage = CompareFrames(shown, next, kWidth, kHeight);
        ASSERT_FALSE(damage.whole);
        ASSERT_FALSE(damage.None());
        EXPECT_LT(damage.Area(), int64_t(kWidth) * kHeight / 8);
        const uint64_t drawsBefore = State().counters.draws;
        EXPECT_EQ(pass(false, change.scene, &damage.boxes), next);
        EXPECT_GT(State().counters.draws, drawsBefore);
        const std::vector<uint8_t> inBoxes = ReadAll();
        ResetView();
        pass(false, change.scene);
        EXPECT_EQ(inBoxes, ReadAll());
    }
    // Nothing changed: nothing damaged.
    EXPECT_TRUE(CompareFrames(pass(true, base), pass(true, base), kWidth, kHeight).None());
}

// In a pass drawn into boxes, a box that an opaque picture fills, drawn
// without blending, is not cleared first (nothing of the clear could show);
// every other box is, and either way the pixels are the whole frame's.
TEST_F(GLStateTest, ABoxAnOpaquePictureFillsIsNotClearedFirst)
{
    // Two textures: each sprite is a draw of its own.
    auto sprite = gltest::MakeSolidSurface(12, 12, Rgba(250, 40, 20, 140));
    auto other = gltest::MakeSolidSurface(12, 12, Rgba(20, 40, 250, 140));
    // Full alpha everywhere: drawn without blending unless made translucent.
    auto cover = gltest::MakeSolidSurface(100, 100, Rgba(30, 90, 60, 255));
    cover->opaque = 1;
    struct Case {
        const char* what;
        uint8_t coverAlpha;
        float coverAngle;
        uint64_t clears; // boxes cleared: the one outside the cover, and that under it unless filled
    };
    auto pass = [&](bool dry, const Case& c, float x, const std::vector<PixelBox>* boxes = nullptr) {
        GLState& gl = State();
        gl.BeginSignature(dry, boxes);
        render->SetDefaultState();
        render->SetViewport(0, 0, kWidth, kHeight);
        render->ApplyCamera(ENG_Camera2d(kWidth / 2, kHeight / 2));
        gl.Clear(GL_COLOR_BUFFER_BIT);
        render->BeginBatch();
        ENG_BlendState blend;
        blend.transparency = c.coverAlpha;
        TransformParams turned;
        turned.angleZ = c.coverAngle;
        Draw(cover.get(), 20, 20, blend, turned);
        Draw(sprite.get(), 40 + x, 50); // over the cover
        Draw(other.get(), 200 + x, 150); // over nothing
        render->EndBatch();
        gl.EndSignature();
        return gl.TakeRecords();
    };
    for (const Case& c : { Case { "opaque", 255, 0.0f, 1 }, Case { "translucent", 200, 0.0f, 2 },
             Case { "turned", 255, 3.0f, 2 } }) {
        SCOPED_TRACE(c.what);
        ResetView(0.5f, 0.5f, 0.5f, 1.0f);
        pass(false, c, 0);
        const FrameDamage damage = CompareFrames(pass(true, c, 0), pass(true, c, 5), kWidth, kHeight);
        ASSERT_EQ(damage.boxes.size(), 2u);
        const uint64_t clearsBefore = State().counters.clears;
        pass(false, c, 5, &damage.boxes);
        EXPECT_EQ(State().counters.clears - clearsBefore, c.clears);
        const std::vector<uint8_t> inBoxes = ReadAll();
        ResetView();
        pass(false, c, 5);
        EXPECT_EQ(inBoxes, ReadAll());
    }
}

// A blinking caret among blended pictures: an opaque line a pixel wide that
// comes and goes damages its own place only, not every draw after it (it
// sets states of its own that the draws after it leave as they are).
TEST_F(GLStateTest, ABlinkingCaretDamagesOnlyItsOwnPlace)
{
    // Pictures of their own textures, each drawn on its own.
    auto picture = [](int blue) {
        std::vector<uint32_t> p(24 * 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                p[size_t(y) * 24 + x] = Rgba(x * 10, y * 10, blue, x < 4 ? 0 : 90 + x * 6);
        return gltest::MakeSurface(24, 24, p);
    };
    auto first = picture(120), second = picture(60), third = picture(200);
    auto pass = [&](bool dry, bool caret, const std::vector<PixelBox>* boxes = nullptr) {
        GLState& gl = State();
        gl.BeginSignature(dry, boxes);
        render->SetDefaultState();
        render->SetViewport(0, 0, kWidth, kHeight);
        render->ApplyCamera(ENG_Camera2d(kWidth / 2, kHeight / 2));
        gl.Clear(GL_COLOR_BUFFER_BIT);
        render->BeginBatch();
        Draw(first.get(), 30, 40);
        if (caret)
            render->FillRectangle(255, 255, 255, 60, 50, 61, 70, 255);
        Draw(second.get(), 90, 60);
        Draw(third.get(), 170, 120);
        render->EndBatch();
        gl.EndSignature();
        return gl.TakeRecords();
    };
    for (const bool shown : { false, true }) {
        SCOPED_TRACE(shown ? "caret hidden" : "caret shown");
        ResetView();
        const std::vector<DrawRecord> before = pass(false, shown);
        const std::vector<DrawRecord> after = pass(true, !shown);
        const FrameDamage damage = CompareFrames(before, after, kWidth, kHeight);
        ASSERT_FALSE(damage.whole);
        ASSERT_EQ(damage.boxes.size(), 1u);
        // The caret's place and a pixel or so around it: far less than any
        // of the pictures after it.
        EXPECT_LT(damage.Area(), 24 * 24 / 4);
        EXPECT_EQ(pass(false, !shown, &damage.boxes), after);
        const std::vector<uint8_t> inBoxes = ReadAll();
        ResetView();
        pass(false, !shown);
        EXPECT_EQ(inBoxes, ReadAll());
    }
}

} // namespace

// An unblended picture over the whole viewport hides what the frame drew
// before it: frames that differ only there sign alike. A cover that leaves a
// pixel out, or lets what is under it through, hides nothing.
TEST_F(GLStateTest, WhatAnOpaquePictureOverTheWholeViewportHidesDoesNotCount)
{
    auto sprite = gltest::MakeSolidSurface(16, 16, Rgba(255, 0, 0, 128));
    // Full alpha everywhere: drawn without blending unless made translucent.
    auto cover = gltest::MakeSolidSurface(kWidth, kHeight, Rgba(10, 20, 30, 255));
    cover->opaque = 1;
    auto narrow = gltest::MakeSolidSurface(kWidth - 1, kHeight, Rgba(10, 20, 30, 255), ENG_OPAQUE);
    struct Frame {
        float under; // the hidden sprite's place
        const ENG_Surface* top;
        float topX;
        uint8_t topAlpha;
    };
    auto pass = [&](bool dry, const Frame& frame) {
        GLState& gl = State();
        gl.BeginSignature(dry);
        render->SetDefaultState();
        render->SetViewport(0, 0, kWidth, kHeight);
        render->ApplyCamera(ENG_Camera2d(kWidth / 2, kHeight / 2));
        gl.Clear(GL_COLOR_BUFFER_BIT);
        render->BeginBatch();
        Draw(sprite.get(), frame.under, 20);
        ENG_BlendState blend;
        blend.transparency = frame.topAlpha;
        Draw(frame.top, frame.topX, 0, blend);
        Draw(sprite.get(), 50, 50);
        render->EndBatch();
        return gl.EndSignature();
    };
    ResetView();
    const uint64_t covered = pass(false, { 10, cover.get(), 0, 255 });
    const std::vector<uint8_t> pixels = ReadAll();
    EXPECT_EQ(pass(false, { 40, cover.get(), 0, 255 }), covered);
    EXPECT_EQ(ReadAll(), pixels);
    EXPECT_EQ(pass(true, { 70, cover.get(), 0, 255 }), covered);

    struct Case {
        const char* what;
        Frame frame;
    };
    for (const Case& c : { Case { "a column left out", { 10, narrow.get(), 0, 255 } },
             Case { "moved off by a pixel", { 10, cover.get(), 1, 255 } },
             Case { "translucent", { 10, cover.get(), 0, 200 } } }) {
        Frame moved = c.frame;
        moved.under = 40;
        EXPECT_NE(pass(true, c.frame), pass(true, moved)) << c.what;
    }
}
