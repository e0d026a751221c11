#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <fstream>

#include <string>
#include <vector>

extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc)(const volatile void*, size_t), void (*free)(const volatile void*)) __attribute__((weak));

namespace {

struct Rgba {
    int r, g, b, a;
};

struct ImageTest : ::testing::Test {
    ENG_ImageManager images;
    void SetUp() override { ASSERT_TRUE(images.Init()); }
    void TearDown() override { images.End(); }

    static std::string Fixture(const std::string& name) { return test::DataPath("images/" + name); }

    static Rgba Pixel(const ENG_Image& image, int x, int y)
    {
        uint8_t r = 1, g = 2, b = 3, a = 4;
        EXPECT_TRUE(image.GetPixel(x, y, r, g, b, a)) << x << "," << y;
        return { r, g, b, a };
    }

    // Encodes a bitmap in memory (BMP keeps 8- and 24-bit rows as they are).
    static std::vector<uint8_t> Encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format)
    {
        FIMEMORY* memory = FreeImage_OpenMemory();
        FreeImage_SaveToMemory(format, bitmap, memory, 0);
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        std::vector<uint8_t> bytes(data, data + size);
        FreeImage_CloseMemory(memory);
        return bytes;
    }
};

// The same picture in every supported format decodes to the same pixels:
// top-left red, top-right green, bottom-left blue, bottom-right white.
TEST_F(ImageTest, OnePictureInEveryFormatGivesTheSamePixels)
{
    struct Case {
        const char* file;
        int tolerance;
    };
    for (Case c : { Case { "picture.png", 0 }, Case { "picture.bmp", 0 }, Case { "picture.tga", 0 },
             Case { "picture.jpg", 12 }, Case { "picture.pcx", 0 } }) {
        SCOPED_TRACE(c.file);
        ENG_Image image;
        ASSERT_TRUE(images.Load(Fixture(c.file), &image));
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 32);
        EXPECT_EQ(image.name, Fixture(c.file));
        image.ConvertTo32();
        const Rgba expected[4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 255, 255 } };
        const int points[4][2] = { { 4, 4 }, { 27, 4 }, { 4, 27 }, { 27, 27 } };
        for (int i = 0; i < 4; ++i) {
            Rgba p = Pixel(image, points[i][0], points[i][1]);
            EXPECT_NEAR(p.r, expected[i].r, c.tolerance) << "point " << i;
            EXPECT_NEAR(p.g, expected[i].g, c.tolerance) << "point " << i;
            EXPECT_NEAR(p.b, expected[i].b, c.tolerance) << "point " << i;
            EXPECT_EQ(p.a, 255);
        }
        EXPECT_TRUE(images.Free(&image));
    }
}

TEST_F(ImageTest, RefusedAndBrokenFilesLogTheirReason)
{
    struct Case {
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        { Fixture("picture"), "Unknown extension" },
        { Fixture("picture.PNG"), "Unknown extension" },
        { Fixture("missing.png"), "Image File not found" },
        { Fixture("text.png"), "Image not found" },
        { Fixture("truncated.png"), "Image could not be loaded" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        enginetest::EngineLogCapture log;
        ENG_Image image;
        EXPECT_FALSE(images.Load(c.file, &image));
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(images.GetImageCount(), 0u);
        std::string text = log.Text();
        EXPECT_NE(text.find(std::string("[ ERROR ]    ") + c.reason), std::string::npos) << text;
    }
    // Damaged data after a valid header fails one way or the other, safely.
    ENG_Image damaged;
    EXPECT_FALSE(images.Load(Fixture("damaged.png"), &damaged));
}

// Only the game's formats are decoded, and a header asking for a giant
// picture is refused before any pixel memory is taken.
TEST_F(ImageTest, ForeignFormatsAndGiantHeadersAreRefused)
{
    FIBITMAP* small = FreeImage_Allocate(4, 4, 24);
    std::vector<uint8_t> tiff = Encode(small, FIF_TIFF);
    FreeImage_Unload(small);
    ENG_Image foreign;
    enginetest::EngineLogCapture log;
    EXPECT_FALSE(images.LoadFromMemory("foreign.png", tiff.data(), tiff.size(), &foreign));

    std::string png = test::ReadFile(Fixture("picture.png"));
    // IHDR: width and height at bytes 16..23, its CRC over bytes 12..28.
    const uint8_t giant[8] = { 0, 1, 0, 0, 0, 1, 0, 0 }; // 65536 x 65536
    std::copy(giant, giant + 8, png.begin() + 16);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[size_t(29 + i)] = char(crc >> (24 - 8 * i));
    ENG_Image huge;
    EXPECT_FALSE(images.LoadFromMemory("huge.png", png.data(), png.size(), &huge));
    std::string text = log.Text();
    EXPECT_NE(text.find("[ ERROR ]    Image not found"), std::string::npos) << text;
    EXPECT_NE(text.find("[ ERROR ]    Image could not be loaded"), std::string::npos) << text;
    EXPECT_EQ(images.GetImageCount(), 0u);
}

// A picture is refused before it is decoded when a side of it is larger than
// the renderer's largest texture, or when it would take the pictures of the
// data file being loaded past that file's budget; each refusal names the
// picture (and the file), the load goes on, and outside a budget nothing
// counts.
TEST_F(ImageTest, PicturesPastTheLargestTextureOrTheirMapsBudgetAreRefused)
{
    auto encoded = [](int width, int height, FREE_IMAGE_FORMAT format) {
        FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
        std::vector<uint8_t> bytes = Encode(bitmap, format);
        FreeImage_Unload(bitmap);
        return bytes;
    };
    const std::vector<uint8_t> square = encoded(64, 64, FIF_PNG);
    const std::vector<uint8_t> wide = encoded(300, 8, FIF_PNG);
    const std::vector<uint8_t> wideTga = encoded(300, 8, FIF_TARGA);
    const int savedLimit = PictureSideLimit();
    SetPictureSideLimit(256);
    auto load = [this](const std::string& name, const std::vector<uint8_t>& bytes) {
        ENG_Image image;
        const bool loaded = images.LoadFromMemory(name, bytes.data(), bytes.size(), &image);
        if (loaded)
            images.Free(&image);
        return loaded;
    };
    testing::internal::CaptureStderr();
    EXPECT_TRUE(load("square.png", square));
    EXPECT_FALSE(load("wide.png", wide));
    EXPECT_FALSE(load("wide.tga", wideTga));
    {
        // Room for two squares, the second with its working copies.
        PictureBudget budget((2 + PictureBudget::kWorkingCopies) * 64 * 64 * 4, "maps/level.xml");
        EXPECT_TRUE(load("one.png", square));
        {
            // A zone's map inside the level's counts against the level's.
            PictureBudget inner(1u << 30, "maps/zone.xml");
            EXPECT_TRUE(load("two.png", square));
        }
        EXPECT_FALSE(load("three.png", square));
        EXPECT_EQ(PictureBudget::Spent(), uint64_t(2 * 64 * 64 * 4));
    }
    EXPECT_TRUE(load("after.png", square));
    const std::string err = testing::internal::GetCapturedStderr();
    SetPictureSideLimit(savedLimit);
    for (const char* expected : { "Image wide.png: larger (300x8) than the renderer's largest texture (256x256)",
             "Image wide.tga: larger (300x8) than the renderer's largest texture (256x256)",
             "Image three.png: the pictures of maps/level.xml would take more than its budget of 1 MB; not loaded" })
        EXPECT_NE(err.find(expected), std::string::npos) << expected << "\n" << err;
    EXPECT_EQ(images.GetImageCount(), 0u);
}

// The largest block asked of the allocator while it is watched (the
// sanitizers' allocator tells; without them nothing is watched).
std::atomic<bool> g_watchingBlocks { false };
std::atomic<size_t> g_largestBlock { 0 };
bool WatchLargestBlock()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks
        && __sanitizer_install_malloc_and_free_hooks(
            [](const volatile void*, size_t size) {
                if (g_watchingBlocks.load(std::memory_order_relaxed) && size > g_largestBlock.load())
                    g_largestBlock = size;
            },
            [](const volatile void*) {});
    g_largestBlock = 0;
    g_watchingBlocks = installed;
    return installed;
}

// Every picture is weighed from its header with what its load takes on the
// way (our own decoders' formats used to be decoded whole first, and a
// picture that filled the budget alone took three times it while it
// loaded): one past its map's budget is refused before its pixels are
// decoded, and its size is known beforehand.
TEST_F(ImageTest, AHugePictureIsRefusedFromItsHeaderBeforeItIsDecoded)
{
    constexpr int kSide = 8192;
    auto little16 = [](std::vector<uint8_t>& out, size_t at, int value) {
        out[at] = uint8_t(value & 0xFF);
        out[at + 1] = uint8_t(value >> 8);
    };
    // Grey, run-length encoded: 128 pixels a packet of two bytes.
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 11;
    little16(tga, 12, kSide);
    little16(tga, 14, kSide);
    tga[16] = 8;
    tga[17] = 0x20;
    for (size_t packet = 0; packet < size_t(kSide) * kSide / 128; ++packet)
        tga.insert(tga.end(), { 0xFF, 0x40 });
    // 256 colours, run-length encoded: runs of 63, the palette at the end.
    std::vector<uint8_t> pcx(128, 0);
    pcx[0] = 0x0a;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    little16(pcx, 8, kSide - 1);
    little16(pcx, 10, kSide - 1);
    pcx[65] = 1;
    little16(pcx, 66, kSide);
    for (int row = 0; row < kSide; ++row) {
        for (int run = 0; run < kSide / 63; ++run)
            pcx.insert(pcx.end(), { 0xFF, 0x40 });
        pcx.insert(pcx.end(), { uint8_t(0xC0 | (kSide % 63)), 0x40 });
    }
    pcx.push_back(0x0C);
    pcx.insert(pcx.end(), 768, 0x80);
    // The library's formats: a header that says so before a short rest.
    const std::string fixture = test::ReadFile(Fixture("picture.png"));
    std::vector<uint8_t> png(fixture.begin(), fixture.end());
    const uint8_t side[8] = { 0, 0, kSide >> 8, 0, 0, 0, kSide >> 8, 0 };
    std::copy(side, side + 8, png.begin() + 16);
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
    const struct {
        const char* name;
        const std::vector<uint8_t>& bytes;
    } cases[] = { { "huge.tga", tga }, { "huge.pcx", pcx }, { "huge.png", png } };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.str() + "/" + c.name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        int width = 0, height = 0;
        EXPECT_TRUE(images.ReadSize(path, width, height));
        EXPECT_EQ(width, kSide);
        EXPECT_EQ(height, kSide);
        testing::internal::CaptureStderr();
        const bool watched = WatchLargestBlock();
        bool loaded = false;
        {
            // The picture alone would fill it; with what its load takes on
            // the way it would be far past it.
            PictureBudget budget(uint64_t(kSide) * kSide * 4, "maps/level.xml");
            ENG_Image image;
            loaded = images.Load(path, &image);
            if (loaded)
                images.Free(&image);
        }
        g_watchingBlocks = false;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded);
        EXPECT_NE(err.find("the pictures of maps/level.xml would take more than its budget of 256 MB"), std::string::npos)
            << err;
        if (watched)
            EXPECT_LT(g_largestBlock.load(), size_t(16) << 20) << "the pixels were decoded";
    }
}

TEST_F(ImageTest, ContentDecidesTheFormatNotTheExtension)
{
    ENG_Image image;
    ASSERT_TRUE(images.Load(Fixture("jpeg_inside.png"), &image));
    EXPECT_EQ(image.extension, "png");
    EXPECT_EQ(image.width, 32);
    images.Free(&image);
}

TEST_F(ImageTest, LoadingFromMemoryMatchesTheFile)
{
    std::string bytes = test::ReadFile(Fixture("picture.tga"));
    ENG_Image image;
    ASSERT_TRUE(images.LoadFromMemory("a/b.tga", bytes.data(), bytes.size(), &image));
    EXPECT_EQ(image.extension, "tga");
    Rgba p = Pixel(image, 27, 4);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.r, 0);
    images.Free(&image);
    ENG_Image empty;
    EXPECT_FALSE(images.LoadFromMemory("x.png", nullptr, 0, &empty));
}

TEST_F(ImageTest, UninitialisedManagerAndDoubleFreeAreRefused)
{
    ENG_ImageManager idle;
    ENG_Image image;
    EXPECT_FALSE(idle.Load(Fixture("picture.png"), &image));
    EXPECT_FALSE(idle.Create(&image, 4, 4));

    ASSERT_TRUE(images.Create(&image, 4, 4));
    EXPECT_EQ(image.name, "Image Procedural");
    EXPECT_EQ(image.format, ENG_RGBA);
    EXPECT_TRUE(images.Free(&image));
    enginetest::EngineLogCapture log;
    EXPECT_FALSE(images.Free(&image));
    EXPECT_NE(log.Text().find("Invalid Id or ENG_ImageManager not correctly initialized"), std::string::npos);
}

// Rows of 8- and 24-bit images are padded to four bytes: every pixel of an
// odd-width image reads back as written.
TEST_F(ImageTest, PaddedRowsReadBackPixelExact)
{
    const int w = 30, h = 7;
    for (int bits : { 24, 8 }) {
        SCOPED_TRACE(bits);
        FIBITMAP* source = FreeImage_Allocate(w, h, bits);
        if (bits == 8) {
            RGBQUAD* palette = FreeImage_GetPalette(source);
            for (int i = 0; i < 256; ++i)
                palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
        }
        ASSERT_NE(FreeImage_GetPitch(source), unsigned(w * bits / 8));
        for (int y = 0; y < h; ++y) {
            BYTE* row = FreeImage_GetScanLine(source, h - 1 - y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < bits / 8; ++c)
                    row[x * bits / 8 + c] = BYTE(x * 8 + y + c);
        }
        std::vector<uint8_t> bytes = Encode(source, FIF_BMP);
        FreeImage_Unload(source);

        ENG_Image image;
        ASSERT_TRUE(images.LoadFromMemory("odd.bmp", bytes.data(), bytes.size(), &image));
        ASSERT_EQ(int(image.bitsPerPixel), bits);
        EXPECT_EQ(image.format, bits == 8 ? ENG_LUMINANCE : ENG_RGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba p = Pixel(image, x, y);
                if (bits == 8) {
                    ASSERT_EQ(p.a, x * 8 + y) << x << "," << y;
                } else {
                    // Blue is the first byte in memory.
                    ASSERT_EQ(p.b, x * 8 + y) << x << "," << y;
                    ASSERT_EQ(p.r, x * 8 + y + 2) << x << "," << y;
                }
            }
        images.Free(&image);
    }
}

TEST_F(ImageTest, PixelAccessCountsRowsFromTheTopAndStaysInside)
{
    ENG_Image image;
    ASSERT_TRUE(images.Create(&image, 3, 2));
    ASSERT_TRUE(image.FillColor(0, 0, 0, 0));
    ASSERT_TRUE(image.SetPixel(0, 0, 10, 20, 30, 40));
    // The top-left pixel is the first of the last row in memory.
    const uint8_t* lastRow = image.pixels + size_t(image.pitch) * 1;
    EXPECT_EQ(lastRow[FI_RGBA_RED], 10);
    EXPECT_EQ(lastRow[FI_RGBA_BLUE], 30);
    EXPECT_EQ(lastRow[FI_RGBA_ALPHA], 40);
    Rgba p = Pixel(image, 0, 0);
    EXPECT_EQ(p.r, 10);
    EXPECT_EQ(p.g, 20);
    EXPECT_EQ(p.b, 30);
    EXPECT_EQ(p.a, 40);

    for (auto [x, y] : { std::pair { 3, 0 }, { 0, 2 }, { -1, 0 }, { 0, -1 } }) {
        uint8_t r = 7, g = 7, b = 7, a = 7;
        EXPECT_FALSE(image.GetPixel(x, y, r, g, b, a)) << x << "," << y;
        EXPECT_EQ(r + g + b + a, 28);
        EXPECT_FALSE(image.SetPixel(x, y, 1, 1, 1, 1));
    }
    images.Free(&image);
}

TEST_F(ImageTest, PremultiplyAndClearTransparent)
{
    ENG_Image image;
    ASSERT_TRUE(images.Create(&image, 64, 64));
    image.FillColor(10, 20, 30, 40);
    image.PremultiplyAlpha();
    Rgba p = Pixel(image, 63, 17);
    EXPECT_EQ(p.r, 1);
    EXPECT_EQ(p.g, 3);
    EXPECT_EQ(p.b, 4);
    EXPECT_EQ(p.a, 40);

    image.FillColor(200, 100, 50, 255);
    image.SetPixel(5, 5, 200, 100, 50, 0);
    image.ClearTransparent();
    p = Pixel(image, 5, 5);
    EXPECT_EQ(p.r + p.g + p.b, 0);
    EXPECT_EQ(Pixel(image, 6, 5).r, 200);
    images.Free(&image);
}

TEST_F(ImageTest, CloneCopiesPixelsIntoANewRegisteredImage)
{
    ENG_Image source, copy;
    ASSERT_TRUE(images.Load(Fixture("picture.png"), &source));
    ASSERT_TRUE(images.Clone(&source, &copy));
    EXPECT_EQ(copy.name, "Image cloned");
    EXPECT_EQ(copy.extension, "png");
    EXPECT_EQ(copy.width, 32);
    EXPECT_NE(copy.pixels, source.pixels);
    EXPECT_EQ(Pixel(copy, 27, 27).g, Pixel(source, 27, 27).g);
    EXPECT_EQ(images.GetImageCount(), 2u);
    images.Free(&source);
    ENG_Image none;
    EXPECT_FALSE(images.Clone(&none, &source)); // no bitmap
    EXPECT_EQ(images.GetImageCount(), 1u);
    // Ending the manager releases the pixels of the images still registered.
    images.End();
    EXPECT_EQ(copy.pixels, nullptr);
    EXPECT_EQ(copy.bitmap, nullptr);
}

TEST_F(ImageTest, BitDepthConversions)
{
    struct Case {
        int bits;
        unsigned bpp;
        uint32_t format;
    };
    for (Case c : { Case { 8, 8, ENG_LUMINANCE }, Case { 16, 16, ENG_RGB }, Case { 24, 24, ENG_RGB },
             Case { 32, 32, ENG_RGBA }, Case { 5, 4, 0 } }) {
        SCOPED_TRACE(c.bits);
        ENG_Image image;
        ASSERT_TRUE(images.Load(Fixture("picture.bmp"), &image));
        ASSERT_TRUE(image.ConvertBpp(c.bits));
        EXPECT_EQ(image.bitsPerPixel, c.bpp);
        if (c.format)
            EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.pitch, FreeImage_GetPitch(image.bitmap));
        images.Free(&image);
    }
    EXPECT_STREQ(ENG_Image::GetFormatName(12345), "FORMAT_NOT_IDENTIFIED");
    EXPECT_STREQ(ENG_Image::GetFormatName(ENG_BGRA), "ENG_BGRA");
}

} // namespace
