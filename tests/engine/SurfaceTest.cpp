#include "engine/Image.h"
#include "engine/Surface.h"
#include "engine/TextureBuilder.h"
#include "engine/render/GLState.h"
#include "engine/render/Textures.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TestSupport.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

using enginetest::EngineFixture;
using enginetest::MakeImage;
using gltest::Rgba;

TEST(BlockLayoutTest, PowerOfTwoBlocksSparesAndSplits)
{
    struct Case {
        int w, h, max;
        int bw, bh, across, down, spareRight, spareDown, lastColumn, lastRow;
    };
    const Case cases[] = {
        { 1024, 768, 4096, 1024, 1024, 1, 1, 0, 256, 1024, 768 },
        { 300, 20, 4096, 512, 32, 1, 1, 212, 12, 300, 20 },
        { 1, 1, 4096, 1, 1, 1, 1, 0, 0, 1, 1 },
        { 256, 256, 4096, 256, 256, 1, 1, 0, 0, 256, 256 },
        { 257, 10, 4096, 512, 16, 1, 1, 255, 6, 257, 10 },
        // Larger than the maximum: split into several blocks.
        { 40, 20, 16, 16, 16, 3, 2, 8, 12, 8, 4 },
        { 2000, 10, 1024, 1024, 16, 2, 1, 48, 6, 976, 10 },
        // A maximum that is not a power of two is lowered to one.
        { 40, 20, 24, 16, 16, 3, 2, 8, 12, 8, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " max " + std::to_string(c.max));
        ENG_BlockLayout l = ComputeBlockLayout(c.w, c.h, c.max);
        EXPECT_EQ(l.blockWidth, c.bw);
        EXPECT_EQ(l.blockHeight, c.bh);
        EXPECT_EQ(l.blocksAcross, c.across);
        EXPECT_EQ(l.blocksDown, c.down);
        EXPECT_EQ(l.spareRight, c.spareRight);
        EXPECT_EQ(l.spareDown, c.spareDown);
        EXPECT_EQ(l.lastColumnWidth, c.lastColumn);
        EXPECT_EQ(l.lastRowHeight, c.lastRow);
    }
}

TEST(BlockLayoutTest, BlocksOfTheImagesOwnSizeWhereTheDriverTakesAnySize)
{
    struct Case {
        int w, h, max;
        int bw, bh, across, down, lastColumn, lastRow;
    };
    const Case cases[] = {
        { 1024, 768, 4096, 1024, 768, 1, 1, 1024, 768 },
        { 300, 20, 4096, 300, 20, 1, 1, 300, 20 },
        { 1, 1, 4096, 1, 1, 1, 1, 1, 1 },
        // Larger than the maximum: blocks of the maximum, the rest in the
        // last column or row.
        { 2000, 10, 1024, 1024, 10, 2, 1, 976, 10 },
        { 40, 20, 24, 16, 16, 3, 2, 8, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " max " + std::to_string(c.max));
        ENG_BlockLayout l = ComputeBlockLayout(c.w, c.h, c.max, 0, 0, true);
        EXPECT_EQ(l.blockWidth, c.bw);
        EXPECT_EQ(l.blockHeight, c.bh);
        EXPECT_EQ(l.blocksAcross, c.across);
        EXPECT_EQ(l.blocksDown, c.down);
        EXPECT_EQ(l.lastColumnWidth, c.lastColumn);
        EXPECT_EQ(l.lastRowHeight, c.lastRow);
        EXPECT_EQ(l.spareRight, c.bw * c.across - c.w);
        EXPECT_EQ(l.spareDown, c.bh * c.down - c.h);
    }
}

TEST(SurfaceNamesTest, TypeAndQualityNames)
{
    EXPECT_STREQ(ENG_Surface::GetTypeName(200), "ENG_OPAQUE");
    EXPECT_STREQ(ENG_Surface::GetTypeName(202), "ENG_ALPHA");
    EXPECT_STREQ(ENG_Surface::GetTypeName(201), "TYPE_NOT_IDENTIFIED");
    EXPECT_STREQ(ENG_Surface::GetQualityName(100), "ENG_GREY_8");
    EXPECT_STREQ(ENG_Surface::GetQualityName(103), "ENG_32");
    EXPECT_STREQ(ENG_Surface::GetQualityName(7), "QUALITY_NOT_IDENTIFIED");
}

// The image edge is repeated once into the spare texture area: the last
// column to its right, the last row (with that extra pixel) above it.
TEST(BlockPixelsTest, EdgeDuplication)
{
    ENG_ImageManager images;
    ASSERT_TRUE(images.Init());
    ENG_Image image;
    // 3 x 2, top row first: values 1..6 in the red byte.
    ASSERT_TRUE(MakeImage(image, images, 3, 2,
        { Rgba(1, 0, 0, 255), Rgba(2, 0, 0, 255), Rgba(3, 0, 0, 255), Rgba(4, 0, 0, 255), Rgba(5, 0, 0, 255),
            Rgba(6, 0, 0, 255) }));
    ENG_BlockLayout layout = ComputeBlockLayout(3, 2, 4096, 4, 4);
    std::vector<uint8_t> block = BuildBlockPixels(image, layout, 0, 0, 4, nullptr);
    ASSERT_EQ(block.size(), 4u * 4 * 4);
    auto red = [&](int x, int k) { return int(block[(size_t(k) * 4 + x) * 4 + FI_RGBA_RED]); };
    // Buffer row 0 is the image's bottom row.
    const int expected[4][4] = {
        { 4, 5, 6, 6 },
        { 1, 2, 3, 3 },
        { 1, 2, 3, 3 },
        { 0, 0, 0, 0 },
    };
    for (int k = 0; k < 4; ++k)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(red(x, k), int(expected[k][x])) << x << "," << k;
    images.Free(&image);
}

struct SurfaceTest : EngineFixture {
    // Draws the surface with its top-left corner at (x, y).
    void Draw(const ENG_Surface* surface, float x, float y)
    {
        TransformParams p;
        p.x = x;
        p.y = y;
        ENG_BlendState state;
        state.type = surface->Type();
        render->ApplyTransform(p);
        render->SetBlending(state);
        render->DrawSurface(surface);
    }
};

TEST_F(SurfaceTest, LoadedPictureDrawsWithItsQuadrantsInPlace)
{
    auto surface = LoadSurface("picture.png");
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->Width(), 32);
    EXPECT_EQ(surface->blocks.blockWidth, 32);
    EXPECT_TRUE(surface->HasTextures());
    EXPECT_TRUE(surfaces.IsListed(surface.get()));
    Draw(surface.get(), 10, 20);
    EXPECT_PIXEL_NEAR(ReadPixel(14, 24), 255, 0, 0, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(37, 24), 0, 255, 0, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(14, 47), 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(37, 47), 255, 255, 255, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(43, 24), 0, 0, 0, 0); // right of the picture
}

TEST_F(SurfaceTest, QualitiesAndTypes)
{
    struct Case {
        int type, quality;
        int blockType, bytesPerPixel;
        int r, g, b; // the red quadrant as drawn
        bool mask;
    };
    const Case cases[] = {
        // A picture without alpha needs no hit mask: it is opaque everywhere
        // (widened to 32 bits, its alpha is full everywhere).
        { ENG_ALPHA, ENG_32, ENG_ALPHA, 4, 255, 0, 0, false },
        { ENG_OPAQUE, ENG_32, ENG_OPAQUE, 3, 255, 0, 0, false },
        { ENG_ALPHA, ENG_16, ENG_ALPHA, 2, 255, 0, 0, false },
        { ENG_OPAQUE, ENG_16, ENG_OPAQUE, 2, 255, 0, 0, false },
        { ENG_ALPHA, ENG_GREY_8, ENG_OPAQUE, 1, 54, 54, 54, false }, // the decoder's grey of red
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.quality));
        ResetView();
        auto surface = LoadSurface("picture.bmp", c.type, c.quality);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->blocks.type, c.blockType);
        EXPECT_EQ(surface->blocks.quality, c.quality);
        EXPECT_EQ(surface->blocks.bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(surface->HasHitMask(), c.mask);
        Draw(surface.get(), 0, 0);
        EXPECT_PIXEL_NEAR(ReadPixel(5, 5), c.r, c.g, c.b, 3);
    }
    // An unknown quality builds nothing.
    auto none = LoadSurface("picture.bmp", ENG_ALPHA, 104);
    EXPECT_FALSE(none);
}

// 24-bit rows of an odd width are padded in memory; an opaque surface is
// uploaded from them at 24 bits.
TEST_F(SurfaceTest, OpaqueSurfaceFromPaddedRows)
{
    ENG_Image image;
    ASSERT_TRUE(images.Create(&image, 30, 5));
    image.FillColor(0, 0, 255, 255);
    for (int y = 0; y < 5; ++y)
        image.SetPixel(29, y, 255, 255, 0, 255);
    ASSERT_TRUE(image.ConvertBpp(24));
    ASSERT_NE(image.pitch, 90u);
    ENG_Surface surface;
    ASSERT_TRUE(surfaces.CreateFromImage(&surface, &image, ENG_OPAQUE, ENG_32, false));
    images.Free(&image);
    Draw(&surface, 0, 0);
    for (int y : { 0, 2, 4 }) {
        EXPECT_PIXEL_NEAR(ReadPixel(1, y), 0, 0, 255, 2);
        EXPECT_PIXEL_NEAR(ReadPixel(28, y), 0, 0, 255, 2);
        EXPECT_PIXEL_NEAR(ReadPixel(29, y), 255, 255, 0, 2);
    }
}

TEST_F(SurfaceTest, HitMaskComesFromAlpha)
{
    ENG_Image image;
    ASSERT_TRUE(MakeImage(image, images, 3, 2,
        { Rgba(1, 1, 1, 0), Rgba(1, 1, 1, 128), Rgba(1, 1, 1, 255), Rgba(1, 1, 1, 255), Rgba(1, 1, 1, 0),
            Rgba(1, 1, 1, 7) }));
    ENG_Surface surface;
    ASSERT_TRUE(surfaces.CreateAlphaFromImage(&surface, &image));
    images.Free(&image);
    ASSERT_TRUE(surface.HasHitMask());
    // Only whether the alpha is 0 counts: a faint pixel is hit like a solid one.
    EXPECT_EQ(surface.HitMaskAt(1, 0), 255);
    EXPECT_EQ(surface.HitMaskAt(2, 1), 255);
    EXPECT_EQ(surface.HitMaskAt(1, 1), 0);
    struct Case {
        int x, y;
        bool transparent;
    };
    for (Case c : { Case { 0, 0, true }, Case { 1, 0, false }, Case { 0, 1, false }, Case { 1, 1, true },
             Case { 2, 1, false }, Case { -1, 0, true }, Case { 3, 0, true }, Case { 0, 2, true } })
        EXPECT_EQ(surface.IsTransparentAt(c.x, c.y), c.transparent) << c.x << "," << c.y;
    // Without consulting the mask the picture is solid inside.
    EXPECT_FALSE(surface.IsTransparentAt(0, 0, false));
    EXPECT_TRUE(surface.IsTransparentAt(3, 0, false));

    // A surface asked for no mask is opaque everywhere inside.
    ENG_Image again;
    ASSERT_TRUE(MakeImage(again, images, 1, 1, { Rgba(0, 0, 0, 0) }));
    ENG_Surface noMask;
    noMask.buildHitMask = 0;
    ASSERT_TRUE(surfaces.CreateAlphaFromImage(&noMask, &again));
    images.Free(&again);
    EXPECT_FALSE(noMask.HasHitMask());
    EXPECT_FALSE(noMask.IsTransparentAt(0, 0));
}

// The mask answers for every pixel of pictures whose rows do not fill whole
// bytes of it, and keeps an eighth of a byte a pixel.
TEST_F(SurfaceTest, HitMaskFollowsAlphaAtEveryPixelOfAnyWidth)
{
    for (int w : { 1, 7, 8, 9, 17 }) {
        SCOPED_TRACE(w);
        const int h = 3;
        auto clear = [](int x, int y) { return (x * 5 + y * 3) % 4 == 0; };
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = Rgba(1, 2, 3, clear(x, y) ? 0 : 1 + x);
        ENG_Image image;
        ASSERT_TRUE(MakeImage(image, images, w, h, pixels));
        ENG_Surface surface;
        ASSERT_TRUE(surfaces.CreateAlphaFromImage(&surface, &image));
        images.Free(&image);
        EXPECT_EQ(surface.hitMask.size(), size_t((w + 7) / 8) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(surface.IsTransparentAt(x, y), clear(x, y)) << x << "," << y;
    }
}

// A picture whose alpha is full everywhere keeps no mask: without one the
// surface is opaque everywhere, which is what the mask said.
TEST_F(SurfaceTest, OpaquePictureKeepsNoHitMask)
{
    ENG_Image image;
    ASSERT_TRUE(MakeImage(image, images, 40, 30, std::vector<uint32_t>(40 * 30, Rgba(9, 8, 7, 255))));
    ENG_Surface surface;
    ASSERT_TRUE(surfaces.CreateAlphaFromImage(&surface, &image));
    images.Free(&image);
    EXPECT_FALSE(surface.HasHitMask());
    EXPECT_TRUE(surface.opaque);
    EXPECT_FALSE(surface.IsTransparentAt(0, 0));
    EXPECT_FALSE(surface.IsTransparentAt(39, 29));
    EXPECT_EQ(surface.HitMaskAt(5, 5), 255);
    EXPECT_TRUE(surface.IsTransparentAt(40, 0));
}

// Where the driver takes textures of any size, a picture's block is its own
// size (a 1024 x 768 picture no longer takes a 1024 x 1024 texture); it
// draws the same pixels as in a power-of-two block, edges included.
TEST_F(SurfaceTest, BlocksOfThePicturesOwnSizeDrawTheSamePixels)
{
    std::vector<uint32_t> pixels(size_t(21) * 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x)
            pixels[size_t(y) * 21 + x] = Rgba(x * 12, y * 19, (x * y) % 256, x < 3 ? 0 : 255 - y * 9);
    const bool anySize = ENG_Textures::AnyTextureSize();
    auto drawn = [&](bool own, float scale) {
        ENG_Textures::SetAnyTextureSize(own);
        ENG_Image image;
        EXPECT_TRUE(MakeImage(image, images, 21, 13, pixels));
        ENG_Surface surface;
        EXPECT_TRUE(surfaces.CreateAlphaFromImage(&surface, &image));
        images.Free(&image);
        EXPECT_EQ(surface.blocks.blockWidth, own ? 21 : 32);
        EXPECT_EQ(surface.blocks.blockHeight, own ? 13 : 16);
        ResetView(0.1f, 0.3f, 0.2f);
        TransformParams t;
        t.x = 7.0f;
        t.y = 9.0f;
        t.scaleX = scale;
        t.scaleY = scale;
        render->ApplyTransform(t);
        ENG_BlendState state;
        state.type = surface.Type();
        render->SetBlending(state);
        render->DrawSurface(&surface);
        std::vector<gltest::Pixel> frame;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x)
                frame.push_back(ReadPixel(x, y));
        return frame;
    };
    for (float scale : { 1.0f, 3.5f }) {
        SCOPED_TRACE(scale);
        const std::vector<gltest::Pixel> own = drawn(true, scale), padded = drawn(false, scale);
        ASSERT_EQ(own.size(), padded.size());
        // Texture coordinates of another scale may round a hair apart.
        int worst = 0;
        for (size_t i = 0; i < own.size(); ++i)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(own[i][size_t(c)] - padded[i][size_t(c)]));
        EXPECT_LE(worst, scale == 1.0f ? 0 : 1);
    }
    ENG_Textures::SetAnyTextureSize(anySize);
}

// A deferred picture knows its size from the file's header; the first draw
// makes it, and it draws as a picture loaded at once does.
TEST_F(SurfaceTest, DeferredPictureIsMadeByItsFirstDraw)
{
    ENG_Surface surface;
    surface.buildHitMask = 0;
    ASSERT_TRUE(surfaces.CreateDeferredFromFile(&surface, test::DataPath("images/picture.png"), ENG_ALPHA, ENG_32,
        false));
    EXPECT_TRUE(surface.IsDeferred());
    EXPECT_TRUE(surface.IsBuilt());
    EXPECT_EQ(surface.Width(), 32);
    EXPECT_EQ(surface.Height(), 32);
    EXPECT_FALSE(surface.HasTextures());
    EXPECT_FALSE(surfaces.IsListed(&surface));
    Draw(&surface, 10, 20);
    EXPECT_FALSE(surface.IsDeferred());
    EXPECT_TRUE(surface.HasTextures());
    EXPECT_TRUE(surfaces.IsListed(&surface));
    EXPECT_PIXEL_NEAR(ReadPixel(14, 24), 255, 0, 0, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(37, 47), 255, 255, 255, 2);

    // A file whose header does not tell the size is left to a load.
    ENG_Surface refused;
    EXPECT_FALSE(surfaces.CreateDeferredFromFile(&refused, test::DataPath("images/none.png"), ENG_ALPHA, ENG_32,
        false));
    EXPECT_FALSE(refused.IsDeferred());
}

// With an injected maximum, a larger image is split into several blocks
// that draw the whole picture seamlessly in place.
TEST_F(SurfaceTest, ImageLargerThanTheMaximumIsSplitIntoBlocks)
{
    surfaces.GetTextureBuilder()->SetMaxTextureSize(16);
    const int w = 40, h = 20;
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = Rgba(x * 6, y * 12, x < 20 ? 255 : 0, 255);
    pixels[size_t(1) * w + 1] = Rgba(6, 12, 255, 254); // not opaque everywhere: a mask is kept
    ENG_Image image;
    ASSERT_TRUE(MakeImage(image, images, w, h, pixels));
    ENG_Surface surface;
    ASSERT_TRUE(surfaces.CreateAlphaFromImage(&surface, &image));
    images.Free(&image);
    EXPECT_EQ(surface.blocks.blockCount, 6);
    EXPECT_EQ(surface.blocks.textureCount, 6);
    EXPECT_EQ(surface.blocks.blockWidth, 16);
    EXPECT_EQ(surface.blocks.textures.size(), 6u);
    EXPECT_EQ(surface.hitMask.size(), ENG_Surface::HitMaskRowBytes(w) * h);

    Draw(&surface, 50, 60);
    for (int y : { 0, 3, 4, 15, 16, 19 })
        for (int x : { 0, 15, 16, 31, 32, 39 }) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_PIXEL_NEAR(ReadPixel(50 + x, 60 + y), x * 6, y * 12, x < 20 ? 255 : 0, 3);
        }
    EXPECT_PIXEL_NEAR(ReadPixel(90, 60), 0, 0, 0, 0);
    EXPECT_PIXEL_NEAR(ReadPixel(50, 80), 0, 0, 0, 0);
}

TEST_F(SurfaceTest, RebuildingFreesTheOldTexturesAndFreeUnlists)
{
    auto surface = LoadSurface("picture.png");
    ASSERT_TRUE(surface);
    std::vector<uint32_t> old = surface->blocks.textures;
    ASSERT_EQ(old.size(), 1u);
    ENG_Image image;
    ASSERT_TRUE(images.Load(test::DataPath("images/picture.bmp"), &image));
    ASSERT_TRUE(surfaces.CreateFromImage(surface.get(), &image, ENG_ALPHA, ENG_32, false));
    images.Free(&image);
    EXPECT_EQ(surfaces.GetSurfaceCount(), 1u); // listed once
    glFinish();
    EXPECT_FALSE(glIsTexture(old[0]) && old[0] != surface->blocks.textures[0]);

    std::vector<uint32_t> current = surface->blocks.textures;
    EXPECT_TRUE(surfaces.Free(surface.get()));
    EXPECT_FALSE(surface->HasTextures());
    EXPECT_FALSE(surface->HasHitMask());
    EXPECT_EQ(surface->uploaded, 0);
    EXPECT_EQ(surface->Width(), 32); // the record keeps its size
    ENG_Textures::ReleasePool(); // a freed texture may wait there for reuse
    EXPECT_FALSE(glIsTexture(current[0]));
    EXPECT_FALSE(surfaces.Free(surface.get()));
    EXPECT_EQ(surfaces.GetSurfaceCount(), 0u);

    // A listed surface destroyed without Free leaves the list.
    auto dropped = LoadSurface("picture.png");
    EXPECT_EQ(surfaces.GetSurfaceCount(), 1u);
    dropped.reset();
    EXPECT_EQ(surfaces.GetSurfaceCount(), 0u);
}

// A freed texture serves the next picture with blocks of the same size; a
// texture freed by another context only once that one has finished its
// draws; the pool keeps to its limit and lets old textures go.
TEST_F(SurfaceTest, FreedTexturesServeTheNextPictureOfTheSameSize)
{
    // Power-of-two blocks, which pictures of different sizes share.
    const bool anySize = ENG_Textures::AnyTextureSize();
    ENG_Textures::SetAnyTextureSize(false);
    ENG_Textures::ReleasePool();
    auto build = [this](int width, int height, uint32_t rgba) {
        ENG_Image image;
        auto surface = std::make_unique<ENG_Surface>();
        EXPECT_TRUE(MakeImage(image, images, width, height, std::vector<uint32_t>(size_t(width) * height, rgba)));
        EXPECT_TRUE(surfaces.CreateFromImage(surface.get(), &image, ENG_ALPHA, ENG_32, false));
        images.Free(&image);
        return surface;
    };
    auto pooled = [] { return ENG_Textures::GetPoolStats().textures; };

    auto red = build(20, 20, Rgba(255, 0, 0, 255)); // a 32 x 32 block
    const uint32_t name = red->blocks.textures[0];
    Draw(red.get(), 0, 0); // drawn, then freed within the frame
    red.reset();
    EXPECT_EQ(pooled(), 1u);
    EXPECT_EQ(ENG_Textures::GetPoolStats().bytes, 32u * 32u * 4u);
    EXPECT_TRUE(glIsTexture(name));
    auto large = build(40, 40, Rgba(0, 0, 255, 255)); // 64 x 64: a new texture
    EXPECT_NE(large->blocks.textures[0], name);
    auto green = build(18, 30, Rgba(0, 255, 0, 255));
    EXPECT_EQ(green->blocks.textures[0], name);
    EXPECT_EQ(pooled(), 0u);
    Draw(green.get(), 40, 0);
    EXPECT_PIXEL_NEAR(ReadPixel(3, 3), 255, 0, 0, 2); // drawn before the new pixels
    EXPECT_PIXEL_NEAR(ReadPixel(43, 3), 0, 255, 0, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(59, 3), 0, 0, 0, 0); // right of the 18 columns

    // Freed by the main context, asked for by the loader's.
    green.reset();
    auto onLoader = [&] {
        std::unique_ptr<ENG_Surface> made;
        std::thread loader([&] {
            if (!render->window->MakeSecondContextCurrent())
                return;
            made = build(20, 20, Rgba(0, 0, 255, 255));
            render->window->ReleaseCurrentContext();
        });
        loader.join();
        EXPECT_TRUE(render->window->MakeMainContextCurrent());
        return made;
    };
    auto early = onLoader();
    ASSERT_TRUE(early);
    EXPECT_NE(early->blocks.textures[0], name); // the main context may still draw with it
    ENG_Textures::Finish();
    auto late = onLoader();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->blocks.textures[0], name);
    Draw(late.get(), 80, 0);
    EXPECT_PIXEL_NEAR(ReadPixel(83, 3), 0, 0, 255, 2);

    // Within its limit, oldest out first; and not kept for ever.
    ENG_Textures::SetPoolLimit(32 * 32 * 4);
    const uint32_t first = early->blocks.textures[0], second = late->blocks.textures[0];
    early.reset();
    late.reset();
    EXPECT_EQ(pooled(), 1u);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(second));
    ENG_Textures::SetPoolLimit(ENG_Textures::kDefaultPoolBytes);
    for (uint64_t frame = 0; frame < ENG_Textures::kPoolFrames; ++frame)
        ENG_Textures::NextFrame();
    EXPECT_EQ(pooled(), 1u);
    ENG_Textures::NextFrame();
    EXPECT_EQ(pooled(), 0u);
    EXPECT_FALSE(glIsTexture(second));
    ENG_Textures::SetAnyTextureSize(anySize);
}

// What a level change frees waits, however many frames the next level
// stays, until a second level has been entered: a return to the level left
// finds its textures; the pool's other textures age by frames as before.
TEST_F(SurfaceTest, TheLeftLevelsTexturesWaitForTheLevelAfterTheNext)
{
    const bool anySize = ENG_Textures::AnyTextureSize();
    ENG_Textures::SetAnyTextureSize(false);
    ENG_Textures::ReleasePool();
    auto build = [this](int width, int height) {
        ENG_Image image;
        auto surface = std::make_unique<ENG_Surface>();
        EXPECT_TRUE(MakeImage(image, images, width, height, std::vector<uint32_t>(size_t(width) * height, 0xff0000ffu)));
        EXPECT_TRUE(surfaces.CreateFromImage(surface.get(), &image, ENG_ALPHA, ENG_32, false));
        images.Free(&image);
        return surface;
    };
    auto pooled = [] { return ENG_Textures::GetPoolStats().textures; };
    auto stay = [] {
        for (uint64_t frame = 0; frame <= ENG_Textures::kPoolFrames; ++frame)
            ENG_Textures::NextFrame();
    };

    auto left = build(20, 20); // a 32 x 32 block
    auto window = build(40, 40); // 64 x 64
    const uint32_t leftName = left->blocks.textures[0], windowName = window->blocks.textures[0];
    ENG_Textures::BeginLevelChange();
    left.reset();
    ENG_Textures::LevelEntered();
    window.reset(); // freed during the stay
    EXPECT_EQ(pooled(), 2u);
    stay();
    EXPECT_EQ(pooled(), 1u);
    EXPECT_FALSE(glIsTexture(windowName));

    // The return takes it; what this change frees waits in turn.
    ENG_Textures::BeginLevelChange();
    auto back = build(18, 30);
    EXPECT_EQ(back->blocks.textures[0], leftName);
    auto next = build(40, 40);
    const uint32_t nextName = next->blocks.textures[0];
    next.reset();
    ENG_Textures::LevelEntered();
    stay();
    EXPECT_EQ(pooled(), 1u);

    // Not taken by the level after, it goes when that one is in.
    ENG_Textures::BeginLevelChange();
    ENG_Textures::LevelEntered();
    EXPECT_EQ(pooled(), 0u);
    EXPECT_FALSE(glIsTexture(nextName));
    ENG_Textures::SetAnyTextureSize(anySize);
}

// A picture with full alpha everywhere is drawn without blending where
// blending would keep it as it is; the frame is the same to the byte, and
// blending is on again after the draw.
TEST_F(SurfaceTest, OpaquePictureDrawsTheSameWithoutBlending)
{
    auto build = [this](std::vector<uint32_t> rgba) {
        ENG_Image image;
        auto surface = std::make_unique<ENG_Surface>();
        EXPECT_TRUE(MakeImage(image, images, 24, 20, rgba));
        EXPECT_TRUE(surfaces.CreateFromImage(surface.get(), &image, ENG_ALPHA, ENG_32, false));
        images.Free(&image);
        return surface;
    };
    std::vector<uint32_t> pixels(24 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
            pixels[size_t(y) * 24 + x] = Rgba(x * 10, y * 12, 255 - x * 5, 255);
    auto opaque = build(pixels);
    EXPECT_EQ(opaque->opaque, 1);
    pixels[5] = Rgba(1, 2, 3, 254);
    EXPECT_EQ(build(pixels)->opaque, 0);

    struct Case {
        const char* name;
        int type;
        uint8_t transparency;
        int blendMode;
    };
    const Case cases[] = {
        { "alpha", ENG_ALPHA, 255, 0 },
        { "see-through", ENG_ALPHA, 200, 0 },
        { "additive", ENG_ALPHA, 255, 1 },
        { "opaque type", ENG_OPAQUE, 160, 0 },
    };
    auto read = [] {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    ResetView(0.2f, 0.4f, 0.6f, 0.5f);
    const std::vector<uint8_t> empty = read();
    auto frame = [&](const Case& c, bool flagged) {
        ResetView(0.2f, 0.4f, 0.6f, 0.5f);
        opaque->opaque = flagged;
        TransformParams t;
        t.x = 30;
        t.y = 20;
        t.angleZ = 30;
        t.scaleX = 1.7f;
        ENG_BlendState blend;
        blend.type = c.type;
        blend.transparency = c.transparency;
        blend.blendMode = c.blendMode;
        render->ApplyTransform(t);
        render->SetBlending(blend);
        render->DrawSurface(opaque.get());
        render->Flush();
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        return read();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> blended = frame(c, false);
        EXPECT_TRUE(blended != empty); // the picture is there
        EXPECT_TRUE(frame(c, true) == blended);
    }
}

TEST_F(SurfaceTest, UpdateFirstTextureReplacesThePicture)
{
    auto surface = LoadSurface("picture.png");
    ASSERT_TRUE(surface);
    std::vector<uint32_t> green(32 * 32, 0xff00ff00u); // BGRA bytes: blue 0, green 255, red 0, alpha 255
    ASSERT_TRUE(surfaces.GetTextureBuilder()->UpdateFirstTexture(surface.get(), 32, 32, green.data()));
    Draw(surface.get(), 0, 0);
    EXPECT_PIXEL_NEAR(ReadPixel(3, 3), 0, 255, 0, 2);
    ENG_Surface empty;
    EXPECT_FALSE(surfaces.GetTextureBuilder()->UpdateFirstTexture(&empty, 1, 1, green.data()));
}

TEST_F(SurfaceTest, BuiltOnTheLoaderContextIsCompleteForTheMainContext)
{
    ENG_Surface surface;
    bool built = false;
    std::thread loader([&] {
        if (!render->window->MakeSecondContextCurrent())
            return;
        built = surfaces.CreateFromFile(&surface, test::DataPath("images/picture.tga"), ENG_ALPHA, ENG_32, false);
        render->window->ReleaseCurrentContext();
    });
    loader.join();
    ASSERT_TRUE(built);
    ASSERT_TRUE(render->window->MakeMainContextCurrent());
    EXPECT_TRUE(surface.HasTextures());
    Draw(&surface, 0, 0);
    EXPECT_PIXEL_NEAR(ReadPixel(28, 3), 0, 255, 0, 2);
}

// A thread without a GL context decodes and prepares the blocks; the upload
// waits for the main loop.
TEST_F(SurfaceTest, ThreadWithoutContextDefersTheUpload)
{
    ENG_Surface surface;
    bool built = false;
    std::thread worker([&] {
        built = surfaces.CreateFromFile(&surface, test::DataPath("images/alpha.png"), ENG_ALPHA, ENG_32, false);
    });
    worker.join();
    ASSERT_TRUE(built);
    EXPECT_EQ(surface.Width(), 32);
    EXPECT_TRUE(surface.HasHitMask());
    EXPECT_TRUE(surface.IsTransparentAt(20, 3));
    EXPECT_FALSE(surface.IsTransparentAt(3, 3));
    EXPECT_FALSE(surface.HasTextures());
    Draw(&surface, 0, 0); // draws nothing yet
    EXPECT_PIXEL_NEAR(ReadPixel(3, 3), 0, 0, 0, 0);

    ENG_Textures::RunPosted();
    EXPECT_TRUE(surface.HasTextures());
    Draw(&surface, 0, 0);
    EXPECT_PIXEL_NEAR(ReadPixel(3, 3), 255, 0, 0, 2);

    // A surface gone before the upload leaves nothing behind.
    auto early = std::make_unique<ENG_Surface>();
    std::thread second([&] {
        surfaces.CreateFromFile(early.get(), test::DataPath("images/picture.png"), ENG_ALPHA, ENG_32, false);
    });
    second.join();
    early.reset();
    ENG_Textures::RunPosted();
    EXPECT_EQ(surfaces.GetSurfaceCount(), 1u);
}

// A picture built on a thread without a context gets the texture one built
// with a context gets, whether its pixels wait for the upload as the image
// holds them (one block with nothing spare: handed over, not copied, and
// packed by the upload a band of rows at a time where needed) or as a copy
// (a spare area, pixels packed to 16 bits). The owner frees its image right
// after the build, as a load from a file does; the upload frees the
// waiting pixels.
TEST_F(SurfaceTest, PictureBuiltWithoutContextUploadsTheSamePixels)
{
    struct Case {
        const char* name;
        int width, height, bits;
        int type, quality;
        bool anySize;
        bool handedOver;
    };
    const Case cases[] = {
        { "32 bits", 21, 13, 32, ENG_ALPHA, ENG_32, true, true },
        { "24 bits widened", 20, 13, 24, ENG_ALPHA, ENG_32, true, true },
        { "24 bits widened, padded rows, several bands", 33, 2100, 24, ENG_ALPHA, ENG_32, true, true },
        { "24 bits opaque", 20, 13, 24, ENG_OPAQUE, ENG_32, true, true },
        { "24 bits opaque, padded rows", 21, 13, 24, ENG_OPAQUE, ENG_32, true, true },
        { "power-of-two picture", 16, 8, 32, ENG_ALPHA, ENG_32, false, true },
        { "power-of-two block with a spare area", 21, 13, 32, ENG_ALPHA, ENG_32, false, false },
        { "packed to 16 bits", 20, 13, 32, ENG_ALPHA, ENG_16, true, false },
    };
    auto texture = [](const ENG_Surface& surface) {
        std::vector<uint8_t> pixels(size_t(surface.blocks.blockWidth) * size_t(surface.blocks.blockHeight) * 4);
        GLState::Get().BindTexture(surface.blocks.textures.at(0));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const bool anySize = ENG_Textures::AnyTextureSize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ENG_Textures::SetAnyTextureSize(c.anySize);
        auto make = [&](ENG_Image& image) {
            std::vector<uint32_t> pixels(size_t(c.width) * size_t(c.height));
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    pixels[size_t(y) * size_t(c.width) + size_t(x)] =
                        Rgba(x * 12, y * 19, (x * y * 7) % 256, x < 3 ? 0 : 255 - (y * 9) % 256);
            ASSERT_TRUE(MakeImage(image, images, c.width, c.height, pixels));
            if (c.bits == 24)
                ASSERT_TRUE(image.ConvertBpp(24));
            image.disposable = 1;
        };

        ENG_Image direct;
        make(direct);
        ENG_Surface withContext;
        ASSERT_TRUE(surfaces.CreateFromImage(&withContext, &direct, c.type, c.quality, false));
        EXPECT_TRUE(direct.HasPixels()); // copied on the way
        images.Free(&direct);

        ENG_Image image;
        make(image);
        ENG_Surface surface;
        bool built = false;
        std::thread worker([&] { built = surfaces.CreateFromImage(&surface, &image, c.type, c.quality, false); });
        worker.join();
        ASSERT_TRUE(built);
        EXPECT_EQ(image.HasPixels(), !c.handedOver);
        images.Free(&image);
        ASSERT_TRUE(surface.pending);
        EXPECT_GT(surface.pending->Bytes(), 0u);
        EXPECT_FALSE(surface.HasTextures());

        ENG_Textures::RunPosted();
        ASSERT_TRUE(surface.HasTextures());
        EXPECT_EQ(surface.pending->Bytes(), 0u);
        EXPECT_EQ(surface.glFormat, withContext.glFormat);
        EXPECT_EQ(surface.glType, withContext.glType);
        ASSERT_EQ(surface.blocks.blockWidth, withContext.blocks.blockWidth);
        ASSERT_EQ(surface.blocks.blockHeight, withContext.blocks.blockHeight);
        EXPECT_TRUE(texture(surface) == texture(withContext));
    }
    ENG_Textures::SetAnyTextureSize(anySize);

    // Filled a band at a time, a widened picture still takes a freed
    // texture of its size.
    auto posted = [&](ENG_Surface& surface) {
        ENG_Image image;
        ASSERT_TRUE(MakeImage(image, images, 20, 10, std::vector<uint32_t>(200, Rgba(9, 8, 7, 255))));
        ASSERT_TRUE(image.ConvertBpp(24));
        image.disposable = 1;
        std::thread worker([&] { surfaces.CreateFromImage(&surface, &image, ENG_ALPHA, ENG_32, false); });
        worker.join();
        images.Free(&image);
        ENG_Textures::RunPosted();
        ASSERT_TRUE(surface.HasTextures());
    };
    ENG_Surface first, second;
    posted(first);
    const uint32_t freed = first.blocks.textures.at(0);
    first.DeleteTextures();
    posted(second);
    EXPECT_EQ(second.blocks.textures.at(0), freed);

    // An image its owner keeps (an animation's frame) keeps its pixels.
    ENG_Image kept;
    ASSERT_TRUE(MakeImage(kept, images, 8, 8, std::vector<uint32_t>(64, Rgba(1, 2, 3, 255))));
    ENG_Surface surface;
    std::thread worker([&] { surfaces.CreateFromImage(&surface, &kept, ENG_ALPHA, ENG_32, false); });
    worker.join();
    EXPECT_TRUE(kept.HasPixels());
    ENG_Textures::RunPosted();
    EXPECT_TRUE(surface.HasTextures());
    images.Free(&kept);
}

// Work posted for the main thread is run by the frames in order, each
// frame within its bytes and its time however much waits; a job longer than
// the whole budget still runs (alone), and one posted meanwhile waits for
// the next frame.
TEST(PostedJobsTest, EachFrameKeepsToItsBytesAndItsTime)
{
    test::ScopedClock clock;
    std::vector<int> ran;
    auto post = [&](int id, size_t bytes, uint32_t ms) {
        ENG_Textures::Post([&, id, ms] {
            ran.push_back(id);
            clock.clock.Advance(ms);
        }, bytes);
    };
    for (int id = 0; id < 20; ++id)
        post(id, size_t(1) << 20, 10);
    const struct {
        size_t bytes;
        uint32_t ms;
        std::vector<int> runs;
    } frames[] = {
        { size_t(3) << 20, 0, { 0, 1, 2 } },
        { 0, 25, { 3, 4, 5 } },
        { size_t(8) << 20, 25, { 6, 7, 8 } },
        { size_t(2) << 20, 25, { 9, 10 } },
        { 0, 5, { 11 } },
    };
    for (const auto& frame : frames) {
        ran.clear();
        ENG_Textures::RunPosted(frame.bytes, frame.ms);
        EXPECT_EQ(ran, frame.runs) << frame.bytes << " bytes, " << frame.ms << " ms";
    }

    // A job that posts again waits behind those waiting when the frame began.
    ENG_Textures::Post([&] {
        ran.push_back(100);
        post(101, 0, 0);
    });
    ran.clear();
    ENG_Textures::RunPosted();
    EXPECT_EQ(ran, (std::vector<int> { 12, 13, 14, 15, 16, 17, 18, 19, 100 }));
    EXPECT_EQ(ENG_Textures::PostedCount(), 1u);
    ENG_Textures::RunPosted();
    EXPECT_EQ(ran.back(), 101);
    EXPECT_EQ(ENG_Textures::PostedCount(), 0u);
}

TEST_F(SurfaceTest, ManagerRefusesWhatItCannotDo)
{
    enginetest::EngineLogCapture log;
    ENG_SurfaceManager idle;
    ENG_Surface surface;
    ENG_Image image;
    EXPECT_FALSE(idle.CreateFromImage(&surface, &image, ENG_ALPHA, ENG_32, false));
    EXPECT_FALSE(surfaces.CreateFromImage(&surface, nullptr, ENG_ALPHA, ENG_32, false));
    EXPECT_FALSE(surfaces.CreateFromFile(&surface, test::DataPath("images/missing.png"), ENG_ALPHA, ENG_32, false));
    EXPECT_FALSE(surfaces.Free(&surface));
    EXPECT_NE(log.Text().find("Invalid Id or SurfaceManager not correctly initialized"), std::string::npos);
    EXPECT_EQ(images.GetImageCount(), 0u);
}

} // namespace
