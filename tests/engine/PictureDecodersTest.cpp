#include "engine/PictureDecoders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint64_t kLimit = 8192ull * 8192ull;

// A PCX header for a picture of the given size and layout; the 16-colour
// palette holds colour i as (i*16, 255-i*16, i).
std::vector<uint8_t> Header(int width, int height, int bits, int planes, int bytesPerLine, bool encoded = true)
{
    std::vector<uint8_t> h(128, 0);
    h[0] = 0x0a;
    h[1] = 5;
    h[2] = encoded ? 1 : 0;
    h[3] = uint8_t(bits);
    h[8] = uint8_t((width - 1) & 0xff);
    h[9] = uint8_t((width - 1) >> 8);
    h[10] = uint8_t((height - 1) & 0xff);
    h[11] = uint8_t((height - 1) >> 8);
    for (int i = 0; i < 16; ++i) {
        h[16 + i * 3] = uint8_t(i * 16);
        h[17 + i * 3] = uint8_t(255 - i * 16);
        h[18 + i * 3] = uint8_t(i);
    }
    h[65] = uint8_t(planes);
    h[66] = uint8_t(bytesPerLine & 0xff);
    h[67] = uint8_t(bytesPerLine >> 8);
    return h;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int> Pixel(const DecodedPicture& p, int x, int y)
{
    const uint8_t* at = p.pixels.data() + (size_t(y) * p.width + x) * p.channels;
    return std::vector<int>(at, at + p.channels);
}

TEST(PcxDecoder, EachLayoutDecodesToItsColours)
{
    // 256 colours: indices 0..3 in one run-length line per row, palette at the end.
    std::vector<uint8_t> palette(769, 0);
    palette[0] = 0x0c;
    for (int i = 0; i < 256; ++i) {
        palette[1 + i * 3] = uint8_t(i);
        palette[2 + i * 3] = uint8_t(i * 2);
        palette[3 + i * 3] = uint8_t(255 - i);
    }
    // Row 0: 0,1,2,3 ; row 1: a run of four 200s (200 needs the run marker).
    auto indexed = Cat(Cat(Header(4, 2, 8, 1, 4), { 0, 1, 2, 3, 0xc4, 200 }), palette);

    // RGBA planes, not encoded: one pixel per row.
    auto rgba = Cat(Header(1, 2, 8, 4, 1, false), { 10, 20, 30, 40, 50, 60, 70, 80 });

    // Black and white: 1010 0000 (bytes per line padded to two).
    auto mono = Cat(Header(4, 1, 1, 1, 2), { 0xa0, 0 });

    // 16 colours in four bit planes: pixel 0 has bits from planes 0 and 2 (index 5).
    auto planar = Cat(Header(2, 1, 1, 4, 2), { 0x80, 0, 0x40, 0, 0x80, 0, 0, 0 });

    // Packed 4-bit pixels: 0x3c -> indices 3 and 12.
    auto packed = Cat(Header(2, 1, 4, 1, 2), { 0x3c, 0 });

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int width, height, channels;
        std::vector<std::vector<int>> expected; // pixels in reading order
    };
    const Case cases[] = {
        { "indexed", indexed, 4, 2, 3,
            { { 0, 0, 255 }, { 1, 2, 254 }, { 2, 4, 253 }, { 3, 6, 252 }, { 200, 144, 55 }, { 200, 144, 55 },
                { 200, 144, 55 }, { 200, 144, 55 } } },
        { "rgba", rgba, 1, 2, 4, { { 10, 20, 30, 40 }, { 50, 60, 70, 80 } } },
        { "mono", mono, 4, 1, 3, { { 255, 255, 255 }, { 0, 0, 0 }, { 255, 255, 255 }, { 0, 0, 0 } } },
        { "planar", planar, 2, 1, 3, { { 80, 175, 5 }, { 32, 223, 2 } } },
        { "packed", packed, 2, 1, 3, { { 48, 207, 3 }, { 192, 63, 12 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        ASSERT_TRUE(DecodePcx(c.file.data(), c.file.size(), kLimit, picture));
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.channels, c.channels);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Pixel(picture, int(i) % c.width, int(i) / c.width), c.expected[i]) << "pixel " << i;
    }
}

TEST(PcxDecoder, RunsMayCrossLinesAndAShortTailReadsAsBlack)
{
    // One run of 5 covers row 0 (3 pixels) and the start of row 1; the
    // file then ends one byte short of row 1.
    auto file = Cat(Header(3, 2, 8, 1, 3), { 0xc5, 7 });
    DecodedPicture picture;
    ASSERT_TRUE(DecodePcx(file.data(), file.size(), kLimit, picture));
    EXPECT_EQ(Pixel(picture, 2, 0), (std::vector<int> { 7, 7, 7 })); // no palette: grey levels
    EXPECT_EQ(Pixel(picture, 1, 1), (std::vector<int> { 7, 7, 7 }));
    EXPECT_EQ(Pixel(picture, 2, 1), (std::vector<int> { 0, 0, 0 }));
}

TEST(PcxDecoder, RefusesHeadersThatDoNotMatchTheData)
{
    auto good = Cat(Header(4, 1, 8, 3, 4), std::vector<uint8_t>(12, 1));
    auto lineTooShort = Header(60417, 32, 8, 3, 32); // line length below the width
    lineTooShort.resize(400, 0xd0);
    auto notPcx = good;
    notPcx[0] = 0x0b;
    auto badEncoding = good;
    badEncoding[2] = 2;
    auto badLayout = Cat(Header(4, 1, 8, 2, 4), std::vector<uint8_t>(8, 1));
    auto inverted = good;
    inverted[4] = 9; // x min beyond x max
    auto tooLarge = Cat(Header(8192, 8192, 8, 1, 8192), std::vector<uint8_t>(4096, 0xff));
    auto farTooShort = Header(1000, 1000, 8, 3, 1000); // no pixel data at all
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        uint64_t limit;
    };
    const Case cases[] = {
        { "line too short", lineTooShort, kLimit },
        { "not a pcx", notPcx, kLimit },
        { "unknown encoding", badEncoding, kLimit },
        { "two 8-bit planes", badLayout, kLimit },
        { "inverted bounds", inverted, kLimit },
        { "over the pixel limit", good, 3 },
        { "promises far more than it holds", tooLarge, kLimit },
        { "no pixel data", farTooShort, kLimit },
        { "header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100), kLimit },
    };
    DecodedPicture picture;
    ASSERT_TRUE(DecodePcx(good.data(), good.size(), kLimit, picture));
    for (const Case& c : cases) {
        EXPECT_FALSE(DecodePcx(c.file.data(), c.file.size(), c.limit, picture)) << c.name;
        EXPECT_TRUE(picture.pixels.empty()) << c.name;
    }
}

} // namespace

namespace {

// A TGA header; the descriptor holds the row and column order bits.
std::vector<uint8_t> TgaHeader(int type, int width, int height, int bits, int descriptor = 0, int mapLength = 0,
    int mapBits = 0, int mapFirst = 0)
{
    std::vector<uint8_t> h(18, 0);
    h[1] = mapLength > 0 ? 1 : 0;
    h[2] = uint8_t(type);
    h[3] = uint8_t(mapFirst);
    h[5] = uint8_t(mapLength);
    h[7] = uint8_t(mapBits);
    h[12] = uint8_t(width);
    h[14] = uint8_t(height);
    h[16] = uint8_t(bits);
    h[17] = uint8_t(descriptor);
    return h;
}

TEST(TgaDecoder, EachLayoutAndOrderDecodesToItsColours)
{
    // True colour, bottom-up rows (the default): the first stored row is the bottom one.
    auto bottomUp = Cat(TgaHeader(2, 2, 2, 24), { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    // 32 bits, top-down, run-length encoded: a run of two, then a raw packet of two.
    auto rle32 = Cat(TgaHeader(10, 2, 2, 32, 0x28),
        { 0x81, 10, 20, 30, 40, 0x01, 50, 60, 70, 80, 90, 100, 110, 120 });
    // 16 bits 5-5-5: pure red then pure blue; right to left, top-down.
    auto rgb16 = Cat(TgaHeader(2, 2, 1, 16, 0x30), { 0x00, 0x7c, 0x1f, 0x00 });
    // Grey, with an 3-byte identification field to skip.
    auto grey = Cat(TgaHeader(3, 2, 1, 8, 0x20), { 9, 9, 9, 77, 200 });
    grey[0] = 3;
    // Colour-mapped: three 24-bit colours starting at index 5; index 9 is outside the map.
    auto mapped = Cat(TgaHeader(1, 4, 1, 8, 0x20, 3, 24, 5), { 0, 0, 255, 0, 255, 0, 255, 0, 0, 5, 6, 7, 9 });

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int width, height, channels;
        std::vector<std::vector<int>> expected; // pixels in reading order, top row first
    };
    const Case cases[] = {
        { "bottom-up", bottomUp, 2, 2, 3, { { 9, 8, 7 }, { 12, 11, 10 }, { 3, 2, 1 }, { 6, 5, 4 } } },
        { "rle 32", rle32, 2, 2, 4, { { 30, 20, 10, 40 }, { 30, 20, 10, 40 }, { 70, 60, 50, 80 }, { 110, 100, 90, 120 } } },
        { "16-bit right to left", rgb16, 2, 1, 3, { { 0, 0, 255 }, { 255, 0, 0 } } },
        { "grey", grey, 2, 1, 3, { { 77, 77, 77 }, { 200, 200, 200 } } },
        { "mapped", mapped, 4, 1, 3, { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 0, 0, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        ASSERT_TRUE(DecodeTga(c.file.data(), c.file.size(), kLimit, picture));
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.channels, c.channels);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Pixel(picture, int(i) % c.width, int(i) / c.width), c.expected[i]) << "pixel " << i;
    }
}

TEST(TgaDecoder, RefusesHeadersThatDoNotMatchTheData)
{
    auto good = Cat(TgaHeader(2, 2, 1, 24), std::vector<uint8_t>(6, 1));
    // Found by the fuzzer: an identification field longer than the file,
    // with run-length true colour; the library's reader gave back a bad pointer.
    std::vector<uint8_t> idPastEnd { 0xf3, 0, 0x0a, 'B', 'M', '6', 1, 3, 0, 0xc3, 0, 0, 'L', 0, 'k', 0, 0x18, 0, 0xf0 };
    auto mapPastEnd = Cat(TgaHeader(1, 2, 1, 8, 0, 200, 24), std::vector<uint8_t>(10, 0));
    auto mappedWithoutMap = Cat(TgaHeader(1, 2, 1, 8), std::vector<uint8_t>(2, 0));
    auto badDepth = Cat(TgaHeader(2, 2, 1, 12), std::vector<uint8_t>(6, 0));
    auto unknownType = Cat(TgaHeader(4, 2, 1, 24), std::vector<uint8_t>(6, 0));
    auto zeroWidth = Cat(TgaHeader(2, 0, 1, 24), std::vector<uint8_t>(6, 0));
    auto farTooShort = Cat(TgaHeader(2, 200, 200, 24), std::vector<uint8_t>(100, 0));
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        uint64_t limit;
    };
    const Case cases[] = {
        { "identification past the end", idPastEnd, kLimit },
        { "colour map past the end", mapPastEnd, kLimit },
        { "mapped without a map", mappedWithoutMap, kLimit },
        { "12-bit pixels", badDepth, kLimit },
        { "unknown image type", unknownType, kLimit },
        { "zero width", zeroWidth, kLimit },
        { "promises far more than it holds", farTooShort, kLimit },
        { "over the pixel limit", good, 1 },
        { "header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 12), kLimit },
    };
    DecodedPicture picture;
    ASSERT_TRUE(DecodeTga(good.data(), good.size(), kLimit, picture));
    for (const Case& c : cases) {
        EXPECT_FALSE(DecodeTga(c.file.data(), c.file.size(), c.limit, picture)) << c.name;
        EXPECT_TRUE(picture.pixels.empty()) << c.name;
    }
}

} // namespace
