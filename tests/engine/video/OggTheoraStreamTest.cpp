/*
 * Runs the Theora decoder over small clips held in memory and checks the pictures, frame numbers,
 * end and error results it gives. A clip's bytes pass through a memory source into Open,
 * DecodeFrame then advances by one picture, and the tests read luma straight from the decoded
 * plane or convert the picture to packed pixels first. Damaged input is made by patching the
 * identification header, rewriting packets or cutting the byte string short. Order matters: there
 * is no picture before the first DecodeFrame, and after End only Rewind makes pictures available
 * again.
 */
#include "engine/video/OggTheoraStream.h"

#include "tests/engine/video/VideoTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using Result = OggTheoraStream::Result;

// Ownership of the source passes to the stream in Open, so opening the same clip again takes a
// second call.
std::unique_ptr<VideoByteSource> Bytes(const std::string& bytes)
{
    return std::make_unique<MemoryVideoSource>(bytes);
}

// Luma at the centre of the picture.
int CentreLuma(const OggTheoraStream& stream)
{
    // The plane holds the whole coded frame, so the picture offset is added before stepping to the
    // middle. For a 32x32 picture with no offset this reads column 16 of row 16.
    const VideoPicture& p = stream.Picture();
    return p.planes[0].data[ptrdiff_t(p.planes[0].stride) * (p.picY + p.height / 2) + p.picX + p.width / 2];
}

std::vector<uint32_t> Convert(const OggTheoraStream& stream)
{
    // ConvertVideoPicture is given no buffer size, so the buffer must hold Width * Height pixels
    // before the call.
    std::vector<uint32_t> out(size_t(stream.Width() * stream.Height()));
    ConvertVideoPicture(stream.Picture(), nullptr, {}, out.data());
    return out;
}

// A pixel of a converted picture, y counted from the top.
uint32_t At(const std::vector<uint32_t>& pixels, int width, int height, int x, int y)
{
    // Converted rows are stored bottom first, so y is flipped: (10, 6) in a 40x24 picture lies in
    // row 17, at index 17 * 40 + 10 = 690.
    return pixels[size_t((height - 1 - y) * width + x)];
}

} // namespace

TEST(OggTheoraStream, DecodesEveryPictureInOrderAndRewinds)
{
    OggTheoraStream stream;
    ASSERT_TRUE(stream.Open(Bytes(vt::Fixture("count.ogv")))) << stream.Error();
    EXPECT_EQ(stream.Width(), 32);
    EXPECT_EQ(stream.Height(), 32);
    EXPECT_DOUBLE_EQ(stream.FrameRate(), 25.0);
    // 1,000,000 microseconds divided by 25 frames.
    EXPECT_EQ(stream.FrameDurationUs(), 40000);
    EXPECT_FALSE(stream.HasPicture());

    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(stream.DecodeFrame(), Result::Frame);
        // The clip brightens by 24 per picture, from 16 to 184, so a skipped or swapped picture
        // misses by far more than the 3 allowed for lossy coding.
        EXPECT_NEAR(CentreLuma(stream), 16 + 24 * i, 3);
    }
    EXPECT_EQ(stream.DecodeFrame(), Result::End);
    // End repeats on further calls and leaves the error text empty, which tells a normal finish
    // from a failure.
    EXPECT_EQ(stream.DecodeFrame(), Result::End);
    EXPECT_TRUE(stream.Error().empty());

    ASSERT_TRUE(stream.Rewind());
    ASSERT_EQ(stream.DecodeFrame(), Result::Frame);
    EXPECT_NEAR(CentreLuma(stream), 16, 3);
}

TEST(OggTheoraStream, FrameNumbersComeFromTheGranulePositions)
{
    // Made by tools/ogvremux from count.ogv and mask.ogv (see
    // tests/data/video/make-fixtures.sh): repeated pictures as empty packets,
    // and the same with the empty packets left out, so that only the granule
    // positions tell where the repeats were. mask_gaps.ogv packs several
    // pictures on a page, numbered back from the page's granule position.
    struct Case {
        const char* file;
        std::vector<int64_t> frames;
    };
    for (const Case& c : {
             Case { "count.ogv", { 0, 1, 2, 3, 4, 5, 6, 7 } },
             Case { "count_dup.ogv", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
             Case { "count_gaps.ogv", { 0, 1, 2, 5, 6, 7, 9, 10 } },
             Case { "mask_gaps.ogv", { 0, 2, 3, 4, 5, 7, 8, 9 } },
         }) {
        SCOPED_TRACE(c.file);
        OggTheoraStream stream;
        ASSERT_TRUE(stream.Open(Bytes(vt::Fixture(c.file)))) << stream.Error();
        EXPECT_EQ(stream.FrameNumber(), -1);
        // The second pass shows that Rewind resets the numbering along with the data, back to -1
        // for no picture yet.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int64_t> numbers;
            // NextFrameNumber looks ahead without decoding and turns negative at the end, so the
            // loop stops before DecodeFrame would return End.
            for (int64_t next; (next = stream.NextFrameNumber()) >= 0;) {
                ASSERT_EQ(stream.DecodeFrame(), Result::Frame);
                EXPECT_EQ(stream.FrameNumber(), next);
                numbers.push_back(next);
            }
            EXPECT_EQ(numbers, c.frames);
            EXPECT_EQ(stream.DecodeFrame(), Result::End);
            EXPECT_TRUE(stream.Error().empty());
            ASSERT_TRUE(stream.Rewind());
            EXPECT_EQ(stream.FrameNumber(), -1);
        }
    }

    // The pictures themselves are the same; an empty packet repeats the one
    // before it.
    OggTheoraStream dup;
    OggTheoraStream gaps;
    ASSERT_TRUE(dup.Open(Bytes(vt::Fixture("count_dup.ogv"))));
    ASSERT_TRUE(gaps.Open(Bytes(vt::Fixture("count_gaps.ogv"))));
    while (gaps.DecodeFrame() == Result::Frame) {
        SCOPED_TRACE(gaps.FrameNumber());
        // Steps the full stream up to the number of the gapped one: when that jumps from 2 to 5,
        // this decodes 3, 4 and 5. ASSERT_EQ leaves the test if the full stream runs out, so the
        // loop cannot spin.
        while (dup.FrameNumber() < gaps.FrameNumber())
            ASSERT_EQ(dup.DecodeFrame(), Result::Frame);
        EXPECT_EQ(CentreLuma(dup), CentreLuma(gaps));
    }
}

TEST(OggTheoraStream, CropsTheFrameToThePicture)
{
    OggTheoraStream stream;
    ASSERT_TRUE(stream.Open(Bytes(vt::Fixture("quad.ogv"))));
    ASSERT_EQ(stream.DecodeFrame(), Result::Frame);
    EXPECT_EQ(stream.Width(), 40);
    EXPECT_EQ(stream.Height(), 24);
    EXPECT_EQ(stream.Picture().planes[0].width, 48); // the coded frame is padded to whole blocks
    EXPECT_EQ(stream.Picture().planes[0].height, 32);

    // Quadrant centres: red, green on top; blue, white below.
    std::vector<uint32_t> pixels = Convert(stream);
    // The 40x24 picture splits into quadrants of 20x12. Sampling their centres keeps clear of the
    // edges, where lossy coding and shared chroma mix the colours.
    struct Case {
        int x, y, r, g, b;
    } cases[] = { { 10, 6, 255, 0, 0 }, { 30, 6, 0, 255, 0 }, { 10, 18, 0, 0, 255 }, { 30, 18, 255, 255, 255 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        uint32_t p = At(pixels, 40, 24, c.x, c.y);
        EXPECT_NEAR(vt::Red(p), c.r, 8);
        EXPECT_NEAR(vt::Green(p), c.g, 8);
        EXPECT_NEAR(vt::Blue(p), c.b, 8);
        EXPECT_EQ(vt::Alpha(p), 255);
    }
    EXPECT_EQ(stream.DecodeFrame(), Result::End);
}

TEST(OggTheoraStream, PictureOffsetsComeFromTheHeader)
{
    // The stored y offset counts from the bottom; the picture's from the top.
    std::string shifted = vt::PatchIdentHeader(vt::Fixture("quad.ogv"), 20, 1, 8);
    // With 24 picture rows in a 32-row coded frame, 0 rows below the picture leave 32 - 24 - 0 = 8
    // above it, the picY expected further down.
    shifted = vt::PatchIdentHeader(shifted, 21, 1, 0);
    OggTheoraStream stream;
    ASSERT_TRUE(stream.Open(Bytes(shifted))) << stream.Error();
    ASSERT_EQ(stream.DecodeFrame(), Result::Frame);
    EXPECT_EQ(stream.Picture().picX, 8);
    EXPECT_EQ(stream.Picture().picY, 8);
    EXPECT_EQ(stream.Width(), 40);
    // The same as converting the frame seen from (8, 8) with no offset.
    VideoPicture moved = stream.Picture();
    moved.picX = moved.picY = 0;
    // Only the copied plane pointers move; the pixels are still those the stream decoded, so no
    // DecodeFrame may come before the conversion.
    moved.planes[0].data += ptrdiff_t(moved.planes[0].stride) * 8 + 8;
    // The chroma planes are half size in both directions, so 8 luma steps are 4 here.
    for (int p = 1; p < 3; ++p)
        moved.planes[p].data += ptrdiff_t(moved.planes[p].stride) * 4 + 4;
    std::vector<uint32_t> expected(40 * 24);
    ConvertVideoPicture(moved, nullptr, {}, expected.data());
    EXPECT_EQ(Convert(stream), expected);
}

TEST(OggTheoraStream, RefusesUnusableHeaders)
{
    const std::string count = vt::Fixture("count.ogv");
    struct Case {
        const char* name;
        std::string bytes;
        // Null where it is enough that some error text is set.
        const char* error;
    } cases[] = {
        { "empty", "", "eof searched, terminate..." },
        { "not ogg", std::string(20000, 'x'), "eof searched, terminate..." },
        { "another codec", test::ReadFile(std::string(TV_SOURCE_DIR) + "/tests/fuzz/corpus/audio_stream/tiny.ogg"),
            "eof searched, terminate..." },
        { "cut inside the headers", count.substr(0, 200), "eof searched. terminate..." },
        { "frame rate 0", vt::PatchIdentHeader(count, 22, 4, 0), nullptr },
        { "rate denominator 0", vt::PatchIdentHeader(count, 26, 4, 0), nullptr },
        { "rate above a frame per microsecond", vt::PatchIdentHeader(count, 22, 4, 2000001), "frame rate too high" },
        { "broken setup header", vt::RewritePackets(count, [](int i, std::string& p) {
              // A Theora stream starts with the identification, comment and setup headers, so
              // index 2 cuts the setup header and leaves the two before it readable.
              if (i == 2)
                  p.resize(20);
          }),
            "error during theora_decode_header (corrupt stream)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OggTheoraStream stream;
        EXPECT_FALSE(stream.Open(Bytes(c.bytes)));
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_FALSE(stream.Error().empty());
        if (c.error)
            EXPECT_EQ(stream.Error(), c.error);
        // A refused stream answers End, not Error, so a plain decode loop stops at once.
        EXPECT_EQ(stream.DecodeFrame(), Result::End);
    }
}

TEST(OggTheoraStream, CorruptPictureIsAnErrorNotACrash)
{
    // A data packet that claims to be a header.
    std::string bad = vt::RewritePackets(vt::Fixture("count.ogv"), [](int i, std::string& p) {
        // Three header packets come first, so index 5 is the third picture, hence two good frames
        // before the error. The top bit of the first byte marks a header packet; an empty packet
        // has no byte to change.
        if (i == 5 && !p.empty())
            p[0] = char(p[0] | 0x80);
    });
    OggTheoraStream stream;
    ASSERT_TRUE(stream.Open(Bytes(bad)));
    EXPECT_EQ(stream.DecodeFrame(), Result::Frame);
    EXPECT_EQ(stream.DecodeFrame(), Result::Frame);
    EXPECT_EQ(stream.DecodeFrame(), Result::Error);
    EXPECT_EQ(stream.Error(), "error during theora_decode_packetin...");
    // The error is returned once and closes the stream; later calls give End.
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.DecodeFrame(), Result::End);
}

TEST(OggTheoraStream, TruncatedFileEndsEarly)
{
    std::string count = vt::Fixture("count.ogv");
    OggTheoraStream full;
    ASSERT_TRUE(full.Open(Bytes(count)));
    int all = 0;
    while (full.DecodeFrame() == Result::Frame)
        ++all;
    EXPECT_EQ(all, 8);

    OggTheoraStream cut;
    // A missing tail counts as an early end rather than corrupt data, so the clip just yields
    // fewer pictures.
    ASSERT_TRUE(cut.Open(Bytes(count.substr(0, count.size() - 200))));
    int some = 0;
    Result r;
    // The result is kept outside the loop so that End and Error can be told apart afterwards.
    while ((r = cut.DecodeFrame()) == Result::Frame)
        ++some;
    EXPECT_EQ(r, Result::End);
    EXPECT_LT(some, all);
}

TEST(OggTheoraStream, RealFileWithACroppedOddSizedPicture)
{
    const std::string path = "/usr/share/help/C/lightsoff/figures/lightsoff.ogv";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "the lightsoff package is not installed";
    auto source = OpenVideoFileSource(path);
    ASSERT_TRUE(source);
    OggTheoraStream stream;
    ASSERT_TRUE(stream.Open(std::move(source))) << stream.Error();
    // Neither 378 nor 382 is a multiple of 16, so the coded frame is larger and the decoder has to
    // crop it.
    EXPECT_EQ(stream.Width(), 378);
    EXPECT_EQ(stream.Height(), 382);
    EXPECT_DOUBLE_EQ(stream.FrameRate(), 15.0);
    std::vector<uint32_t> pixels(size_t(378 * 382));
    int frames = 0;
    while (stream.DecodeFrame() == Result::Frame) {
        // Each plane row must reach the picture's right edge, or the conversion would read beyond
        // the row.
        EXPECT_GE(stream.Picture().planes[0].width, 378 + stream.Picture().picX);
        ConvertVideoPicture(stream.Picture(), nullptr, {}, pixels.data());
        ++frames;
    }
    EXPECT_TRUE(stream.Error().empty());
    EXPECT_GE(frames, 218);
}
