#include "engine/PictureDecoders.h"

namespace {

constexpr size_t kHeaderSize = 128;

int Read16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Pulls run-length encoded (or plain) bytes from the data after the header.
// Runs may cross line ends, as some writers let them; missing bytes at
// the end of a truncated file read as zero.
class ByteSource {
public:
    ByteSource(const uint8_t* begin, const uint8_t* end, bool encoded) : at_(begin), end_(end), encoded_(encoded) {}

    uint8_t Next()
    {
        if (run_ > 0) {
            --run_;
            return value_;
        }
        while (at_ < end_) {
            uint8_t byte = *at_++;
            if (!encoded_ || byte < 0xc0)
                return byte;
            value_ = at_ < end_ ? *at_++ : 0;
            int count = byte & 0x3f;
            if (count > 0) { // an empty run stands for nothing
                run_ = count - 1;
                return value_;
            }
        }
        return 0;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
    bool encoded_;
    int run_ = 0;
    uint8_t value_ = 0;
};

struct Rgb {
    uint8_t r, g, b;
};

} // namespace

bool PcxSize(const uint8_t* data, size_t size, int& width, int& height)
{
    static_assert(kPcxHeaderBytes == kHeaderSize);
    if (!data || size < kHeaderSize || data[0] != 0x0a || data[2] > 1)
        return false;
    const int xMin = Read16(data + 4), yMin = Read16(data + 6);
    const int xMax = Read16(data + 8), yMax = Read16(data + 10);
    if (xMax < xMin || yMax < yMin)
        return false;
    width = xMax - xMin + 1;
    height = yMax - yMin + 1;
    return true;
}

bool DecodePcx(const uint8_t* data, size_t size, uint64_t maxPixels, DecodedPicture& picture)
{
    picture = DecodedPicture();
    if (!data || size < kHeaderSize || data[0] != 0x0a || data[2] > 1)
        return false;
    const int bits = data[3];
    const int planes = data[65];
    const int xMin = Read16(data + 4), yMin = Read16(data + 6);
    const int xMax = Read16(data + 8), yMax = Read16(data + 10);
    const int bytesPerLine = Read16(data + 66);
    if (xMax < xMin || yMax < yMin)
        return false;
    const int width = xMax - xMin + 1, height = yMax - yMin + 1;
    if (uint64_t(width) * uint64_t(height) > maxPixels)
        return false;

    enum class Layout { Mono, Planar16, Packed, Indexed256, Rgb, Rgba } layout;
    if (bits == 1 && planes == 1)
        layout = Layout::Mono;
    else if (bits == 1 && planes >= 2 && planes <= 4)
        layout = Layout::Planar16;
    else if ((bits == 2 || bits == 4) && planes == 1)
        layout = Layout::Packed;
    else if (bits == 8 && planes == 1)
        layout = Layout::Indexed256;
    else if (bits == 8 && planes == 3)
        layout = Layout::Rgb;
    else if (bits == 8 && planes == 4)
        layout = Layout::Rgba;
    else
        return false;
    // Each plane of a line holds at least the bits of every pixel.
    if (bytesPerLine <= 0 || uint64_t(bytesPerLine) * 8 < uint64_t(width) * uint64_t(bits))
        return false;

    const uint8_t* end = data + size;
    Rgb palette[256] {};
    if (layout == Layout::Planar16 || layout == Layout::Packed) {
        for (int i = 0; i < 16; ++i)
            palette[i] = { data[16 + i * 3], data[17 + i * 3], data[18 + i * 3] };
    } else if (layout == Layout::Mono) {
        palette[1] = { 255, 255, 255 };
    } else if (layout == Layout::Indexed256) {
        // The 256-colour palette follows a 12 marker at the very end; without
        // it the indices read as grey levels.
        if (size >= kHeaderSize + 769 && end[-769] == 0x0c) {
            const uint8_t* p = end - 768;
            for (int i = 0; i < 256; ++i)
                palette[i] = { p[i * 3], p[i * 3 + 1], p[i * 3 + 2] };
            end -= 769;
        } else {
            for (int i = 0; i < 256; ++i)
                palette[i] = { uint8_t(i), uint8_t(i), uint8_t(i) };
        }
    }

    // A file far too short for the lines its header promises is not a
    // picture (a run of two bytes stands for at most 63).
    const uint64_t lineBytes = uint64_t(bytesPerLine) * uint64_t(planes);
    const uint64_t available = uint64_t(end - (data + kHeaderSize));
    if ((data[2] == 1 ? available * 63 / 2 : available) < lineBytes * uint64_t(height) / 2)
        return false;

    picture.width = width;
    picture.height = height;
    picture.channels = layout == Layout::Rgba ? 4 : 3;
    picture.pixels.assign(size_t(width) * size_t(height) * size_t(picture.channels), 0);

    ByteSource source(data + kHeaderSize, end, data[2] == 1);
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (int y = 0; y < height; ++y) {
        for (uint8_t& byte : line)
            byte = source.Next();
        uint8_t* out = picture.pixels.data() + size_t(y) * size_t(width) * size_t(picture.channels);
        for (int x = 0; x < width; ++x, out += picture.channels) {
            if (layout == Layout::Rgb || layout == Layout::Rgba) {
                for (int c = 0; c < planes; ++c)
                    out[c] = line[size_t(c) * size_t(bytesPerLine) + size_t(x)];
                continue;
            }
            int index = 0;
            if (layout == Layout::Planar16) {
                for (int plane = 0; plane < planes; ++plane) {
                    int bit = (line[size_t(plane) * size_t(bytesPerLine) + size_t(x / 8)] >> (7 - x % 8)) & 1;
                    index |= bit << plane;
                }
            } else if (layout == Layout::Indexed256) {
                index = line[size_t(x)];
            } else {
                // Mono and packed pixels: the first pixel in the high bits.
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (x % perByte + 1);
                index = (line[size_t(x / perByte)] >> shift) & ((1 << bits) - 1);
            }
            out[0] = palette[index].r;
            out[1] = palette[index].g;
            out[2] = palette[index].b;
        }
    }
    return true;
}
