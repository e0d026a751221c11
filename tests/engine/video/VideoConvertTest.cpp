/*
 * Checks the conversion of planar YCbCr pictures to packed 32-bit pixels, including cropping,
 * chroma lookup, alpha from a second picture and colour keying. Test frames are filled from
 * functions of position, converted into a buffer sized by the picture, and compared with pixels
 * worked out by hand. Most cases use a frame of one flat colour, for which a single output pixel
 * is enough. The output has its bottom row first, which matters wherever a test looks at
 * positions.
 */
#include "engine/video/VideoConvert.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A frame of planes filled from functions of the luma / chroma position.
struct TestFrame {
    // These own the samples and the picture only points into them, so the frame must outlive its
    // use, and a copy's picture would still point at the original's samples.
    std::vector<uint8_t> planes[3];
    VideoPicture picture;

    TestFrame(int frameWidth, int frameHeight, int shiftX, int shiftY, const std::function<int(int, int)>& y,
        const std::function<int(int, int)>& cb, const std::function<int(int, int)>& cr)
    {
        picture.chromaShiftX = shiftX;
        picture.chromaShiftY = shiftY;
        const std::function<int(int, int)>* fill[3] = { &y, &cb, &cr };
        for (int p = 0; p < 3; ++p) {
            // The shifts apply to chroma only: an 8x6 frame with shifts of 1 has chroma planes of
            // 4x3.
            int w = p ? frameWidth >> shiftX : frameWidth;
            int h = p ? frameHeight >> shiftY : frameHeight;
            planes[p].resize(size_t(w * h));
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col)
                    planes[p][size_t(row * w + col)] = uint8_t((*fill[p])(col, row));
            // Rows are packed without padding, so the stride equals the plane width.
            picture.planes[p] = { planes[p].data(), w, w, h };
        }
        // The picture starts out as the whole frame; the cropping tests narrow it afterwards.
        picture.width = frameWidth;
        picture.height = frameHeight;
    }
};

// With chroma halved, a size of 2 is the smallest that works: it gives one chroma sample, while 1
// >> 1 would give none.
TestFrame Flat(int y, int cb, int cr, int size = 2)
{
    return TestFrame(size, size, 1, 1, [y](int, int) { return y; }, [cb](int, int) { return cb; },
        [cr](int, int) { return cr; });
}

uint32_t Pixel(int a, int r, int g, int b)
{
    // Alpha is the top byte. The casts come before the shifts because 255 << 24 does not fit a
    // signed int.
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Without an alpha frame and with the default key, the pixel comes out opaque.
uint32_t ConvertOne(const TestFrame& frame, const VideoColourKey& key = {}, const TestFrame* alpha = nullptr)
{
    std::vector<uint32_t> out(size_t(frame.picture.width * frame.picture.height));
    ConvertVideoPicture(frame.picture, alpha ? &alpha->picture : nullptr, key, out.data());
    return out[0];
}

} // namespace

TEST(VideoConvert, Bt601KnownColours)
{
    // Luma 16 maps to 0 and 235 to 255. Grey is (298 * (126 - 16) + 128) >> 8 = 128, while luma
    // 255 would give 278 and is clamped.
    struct Case {
        const char* name;
        int y, cb, cr;
        uint32_t rgb;
    } cases[] = {
        { "black", 16, 128, 128, Pixel(255, 0, 0, 0) },
        { "white", 235, 128, 128, Pixel(255, 255, 255, 255) },
        { "grey", 126, 128, 128, Pixel(255, 128, 128, 128) },
        { "red", 81, 90, 240, Pixel(255, 255, 0, 0) },
        { "green", 145, 54, 34, Pixel(255, 0, 255, 1) },
        { "blue", 41, 240, 110, Pixel(255, 0, 0, 255) },
        { "below black clamps", 0, 128, 128, Pixel(255, 0, 0, 0) },
        { "above white clamps", 255, 128, 255, Pixel(255, 255, 175, 255) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertOne(Flat(c.y, c.cb, c.cr)), c.rgb);
    }
}

TEST(VideoConvert, CropsToThePictureAndWritesBottomRowFirst)
{
    // A 8x6 frame whose luma tells its position; the picture is 4x2 at (2, 2).
    TestFrame frame(8, 6, 1, 1, [](int x, int y) { return 16 + 4 * x + 30 * y; }, [](int, int) { return 128; },
        [](int, int) { return 128; });
    frame.picture.picX = 2;
    frame.picture.picY = 2;
    frame.picture.width = 4;
    frame.picture.height = 2;
    // The filler is not opaque, so a pixel left unwritten cannot match an expected grey.
    std::vector<uint32_t> out(8, 0xdeadbeef);
    ConvertVideoPicture(frame.picture, nullptr, {}, out.data());
    auto grey = [](int y) {
        // With neutral chroma only the luma term is left, so red, green and blue are equal.
        int v = std::clamp((298 * (y - 16) + 128) >> 8, 0, 255);
        return Pixel(255, v, v, v);
    };
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 4; ++col) {
            SCOPED_TRACE(testing::Message() << "row " << row << " col " << col);
            // The picture's top left is luma 16 + 8 + 60 = 84 and is expected at index 4, the
            // start of the second stored row.
            EXPECT_EQ(out[size_t((1 - row) * 4 + col)], grey(16 + 4 * (2 + col) + 30 * (2 + row)));
        }
    }
}

TEST(VideoConvert, ChromaSampleFollowsThePictureOffset)
{
    // Red difference 128 in chroma column 0 and 240 in column 1. With the
    // picture at x = 1, picture column 0 is luma column 1 (chroma 0) and
    // picture column 1 is luma column 2 (chroma 1).
    auto cr = [](int x, int) { return x == 0 ? 128 : 240; };
    // The frame is 4 luma columns wide, so it has two chroma columns. Working out the chroma
    // column from the picture column alone would give both output pixels the first sample.
    TestFrame half(4, 2, 1, 1, [](int, int) { return 126; }, [](int, int) { return 128; }, cr);
    half.picture.picX = 1;
    half.picture.width = 2;
    half.picture.height = 2;
    std::vector<uint32_t> out(4);
    ConvertVideoPicture(half.picture, nullptr, {}, out.data());
    EXPECT_EQ(out[0], Pixel(255, 128, 128, 128));
    // Only red is compared, since it is enough to show that the raised sample was used.
    EXPECT_EQ((out[1] >> 16) & 0xff, 255u);

    // Full-resolution chroma: every column has its own sample.
    TestFrame full(2, 1, 0, 0, [](int, int) { return 126; }, [](int, int) { return 128; }, cr);
    ConvertVideoPicture(full.picture, nullptr, {}, out.data());
    EXPECT_EQ(out[0], Pixel(255, 128, 128, 128));
    EXPECT_EQ((out[1] >> 16) & 0xff, 255u);
}

TEST(VideoConvert, AlphaComesFromTheRedOfTheAlphaPicture)
{
    struct Case {
        int y, cr;
        // The case with luma 81 and red difference 240 gives 255, which shows that the converted
        // red is used and not the luma.
        uint32_t alpha;
    } cases[] = { { 16, 128, 0 }, { 235, 128, 255 }, { 126, 128, 128 }, { 81, 240, 255 }, { 0, 0, 0 } };
    TestFrame colour = Flat(81, 90, 240);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "/" << c.cr);
        TestFrame alpha = Flat(c.y, 128, c.cr);
        EXPECT_EQ(ConvertOne(colour, {}, &alpha), Pixel(0, 255, 0, 0) | c.alpha << 24);
    }
    // The alpha video wins over a colour key.
    TestFrame white = Flat(235, 128, 128);
    TestFrame green = Flat(145, 54, 34);
    // On its own this key would clear the green pixel, as its second value is 0; the white alpha
    // picture keeps it opaque.
    EXPECT_EQ(ConvertOne(green, { true, 0, 0, 0 }, &white), Pixel(255, 0, 255, 1));
}

TEST(VideoConvert, ColourKey)
{
    const TestFrame red = Flat(81, 90, 240), green = Flat(145, 54, 34), blue = Flat(41, 240, 110),
                    white = Flat(235, 128, 128), black = Flat(16, 128, 128),
                    spill = Flat(100, 110, 100); // converts to (53, 128, 62)
    // A cleared pixel loses its colour too: it turns white with alpha 0.
    const uint32_t clear = 0x00ffffffu;
    struct Case {
        const char* name;
        // Held by reference so that the frames declared above are used in place and their plane
        // pointers stay valid.
        const TestFrame& frame;
        // A pixel is cleared when its green exceeds the second value: 128 is over 127 but not over
        // 150. Otherwise green is lowered to the larger of red and blue, so 128 becomes 62 even
        // where the alpha stays at 255.
        VideoColourKey key;
        // For the fading spill, green is 75 above red and 66 above blue, both at least 60, so
        // alpha drops by the smaller excess: 255 - 66 = 189. Asking for 80 over red or 70 over
        // blue leaves the alpha alone.
        uint32_t out;
    } cases[] = {
        // A second value of 0: any green at all is transparent.
        { "ff0000 green", green, { true, 255, 0, 0 }, clear },
        { "ff0000 white", white, { true, 255, 0, 0 }, clear },
        { "ff0000 red stays", red, { true, 255, 0, 0 }, Pixel(255, 255, 0, 0) },
        { "ff0000 blue stays", blue, { true, 255, 0, 0 }, Pixel(255, 0, 0, 255) },
        { "ff0000 black stays", black, { true, 255, 0, 0 }, Pixel(255, 0, 0, 0) },
        // A second value of 255 never clears a pixel; green spill still fades.
        { "00ff00 white", white, { true, 0, 255, 0 }, Pixel(255, 255, 255, 255) },
        { "00ff00 red", red, { true, 0, 255, 0 }, Pixel(255, 255, 0, 0) },
        { "00ff00 green", green, { true, 0, 255, 0 }, Pixel(1, 0, 1, 1) },
        // Spill: greener than both by at least the first and third values.
        { "spill fades", spill, { true, 60, 150, 60 }, Pixel(189, 53, 62, 62) },
        { "too little above red", spill, { true, 80, 150, 60 }, Pixel(255, 53, 62, 62) },
        { "too little above blue", spill, { true, 60, 150, 70 }, Pixel(255, 53, 62, 62) },
        { "over the limit", spill, { true, 60, 127, 60 }, clear },
        { "key off", spill, { false, 60, 0, 60 }, Pixel(255, 53, 128, 62) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertOne(c.frame, c.key), c.out);
    }
}
