/*
 * Turns the bytes of a TGA file into rows of 8-bit RGB or RGBA pixels, top row first and left to
 * right. TgaSize reads just the dimensions, while DecodeTga checks the header, finds the colour
 * map and the pixel data behind it, and then pulls stored pixels one by one from a PixelSource.
 * The source hides run-length encoding and truncated data, so the decoding loop handles plain and
 * encoded files alike. Colour translates both direct pixels and colour map entries.
 */
#include "engine/PictureDecoders.h"

namespace {

constexpr size_t kHeaderSize = 18;

int Read16(const uint8_t* p) { return p[0] | (p[1] << 8); }

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// One stored pixel or colour of the given bit depth (little-endian, blue
// first), as the file keeps it.
Rgba Colour(const uint8_t* p, int bits)
{
    Rgba c;
    switch (bits) {
    case 15:
    case 16: {
        const int v = Read16(p);
        // Scales five bits to the full byte range: 31 gives 255 and 16 gives 131. The top bit of
        // the 16 is ignored, so alpha stays 255.
        c.r = uint8_t(((v >> 10) & 0x1f) * 255 / 31);
        c.g = uint8_t(((v >> 5) & 0x1f) * 255 / 31);
        c.b = uint8_t((v & 0x1f) * 255 / 31);
        break;
    }
    case 24:
    case 32:
        c.b = p[0];
        c.g = p[1];
        c.r = p[2];
        if (bits == 32)
            c.a = p[3];
        break;
    default: break;
    }
    return c;
}

// Hands out the stored pixels one at a time, plain or run-length encoded;
// runs may cross line ends. Past the end of the data every pixel is zero.
class PixelSource {
public:
    PixelSource(const uint8_t* begin, const uint8_t* end, int bytesPerPixel, bool encoded)
        : at_(begin), end_(end), size_(size_t(bytesPerPixel)), encoded_(encoded)
    {
    }

    // The bytes of the next pixel (size_ of them).
    const uint8_t* Next()
    {
        if (encoded_ && left_ == 0) {
            // left_ stays 0 here, so every later call ends here too and yields zeros.
            if (at_ >= end_)
                return zero_;
            const uint8_t header = *at_++;
            // The low seven bits hold the count less one: 0x83 repeats one stored pixel 4 times,
            // 0x02 announces 3 plain pixels.
            left_ = (header & 0x7f) + 1;
            repeat_ = (header & 0x80) != 0;
            if (repeat_)
                current_ = Take();
        }
        if (encoded_) {
            --left_;
            return repeat_ ? current_ : Take();
        }
        return Take();
    }

private:
    const uint8_t* Take()
    {
        // Compares the bytes left, so no pointer is formed beyond the end. A partial last pixel is
        // dropped by moving to the end.
        if (size_t(end_ - at_) < size_) {
            at_ = end_;
            return zero_;
        }
        const uint8_t* pixel = at_;
        at_ += size_;
        return pixel;
    }

    const uint8_t* at_;
    const uint8_t* end_;
    size_t size_;
    bool encoded_;
    int left_ = 0;
    bool repeat_ = false;
    // Points into the input or at zero_, so the file data must outlive the source.
    const uint8_t* current_ = zero_;
    // Four bytes cover the widest stored pixel, 32 bits.
    static constexpr uint8_t zero_[4] = { 0, 0, 0, 0 };
};

} // namespace

// Checks neither image type nor depth, so DecodeTga may still refuse a file that passes here. With
// a zero dimension the outputs are written although the answer is false.
bool TgaSize(const uint8_t* data, size_t size, int& width, int& height)
{
    static_assert(kTgaHeaderBytes == kHeaderSize);
    if (!data || size < kHeaderSize)
        return false;
    width = Read16(data + 12);
    height = Read16(data + 14);
    return width > 0 && height > 0;
}

bool DecodeTga(const uint8_t* data, size_t size, uint64_t maxPixels, DecodedPicture& picture)
{
    // Cleared first, so a refused file leaves an empty picture.
    picture = DecodedPicture();
    if (!data || size < kHeaderSize)
        return false;
    const int idLength = data[0];
    const int mapType = data[1];
    const int imageType = data[2];
    const int mapFirst = Read16(data + 3), mapLength = Read16(data + 5), mapBits = data[7];
    const int width = Read16(data + 12), height = Read16(data + 14);
    const int bits = data[16];
    const bool rightToLeft = (data[17] & 0x10) != 0;
    const bool topDown = (data[17] & 0x20) != 0;
    const bool encoded = imageType >= 9;
    // Encoded types 9 to 11 map to 1 to 3; any other result is refused below.
    const int kind = encoded ? imageType - 8 : imageType; // 1 mapped, 2 true colour, 3 grey

    // Multiplied in 64 bits because two 16-bit sides can exceed an int.
    if (width == 0 || height == 0 || uint64_t(width) * uint64_t(height) > maxPixels || mapType > 1)
        return false;
    bool mapped = kind == 1;
    if (kind == 1) {
        if (mapType != 1 || (bits != 8 && bits != 16) || mapLength == 0)
            return false;
    } else if (kind == 2) {
        if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
            return false;
    } else if (kind == 3) {
        if (bits != 8 && bits != 16)
            return false;
    } else {
        return false;
    }
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return false;

    // The image identification, then the colour map, then the pixels.
    size_t at = kHeaderSize + size_t(idLength);
    // A map may also precede true colour or grey pixels; it is then skipped by its size.
    const size_t mapEntryBytes = mapType == 1 ? size_t(mapBits + 7) / 8 : 0;
    const size_t mapBytes = mapEntryBytes * size_t(mapLength);
    if (at + mapBytes > size)
        return false;
    const uint8_t* map = data + at;
    at += mapBytes;

    const int bytesPerPixel = (bits + 7) / 8;
    const uint64_t pixelCount = uint64_t(width) * uint64_t(height);
    const uint64_t available = size - at;
    // A run packet of 1 + bytesPerPixel bytes stands for at most 128 pixels.
    const uint64_t mostPixels = encoded ? available / uint64_t(1 + bytesPerPixel) * 128 : available / uint64_t(bytesPerPixel);
    // Tolerates truncation down to about half the pixels: a plain 100 x 100 picture at 24 bits
    // needs 15000 of its 30000 bytes. Refusing before the allocation keeps a tiny file from
    // claiming a huge picture.
    if (mostPixels < pixelCount / 2)
        return false;

    const bool alpha = (kind == 2 && bits == 32) || (kind == 3 && bits == 16) || (mapped && mapBits == 32);
    picture.width = width;
    picture.height = height;
    picture.channels = alpha ? 4 : 3;
    picture.pixels.assign(size_t(pixelCount) * size_t(picture.channels), 0);

    PixelSource source(data + at, data + size, bytesPerPixel, encoded);
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        for (int column = 0; column < width; ++column) {
            const int x = rightToLeft ? width - 1 - column : column;
            const uint8_t* stored = source.Next();
            Rgba c;
            if (mapped) {
                // Stored indices count from mapFirst: with mapFirst 16, a stored 18 picks entry 2.
                const int index = (bits == 8 ? stored[0] : Read16(stored)) - mapFirst;
                if (index >= 0 && index < mapLength)
                    c = Colour(map + size_t(index) * mapEntryBytes, mapBits);
                else
                    c.r = c.g = c.b = 0; // outside the map: black
            } else if (kind == 3) {
                c.r = c.g = c.b = stored[0];
                if (bits == 16)
                    c.a = stored[1];
            } else {
                c = Colour(stored, bits);
            }
            // x and y are already turned to top-left order, so a bottom-up file of 4 rows writes
            // its first stored row to y = 3.
            uint8_t* out = picture.pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(picture.channels);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            if (alpha)
                out[3] = c.a;
        }
    }
    return true;
}
