/*
 * Turns a decoded planar picture into packed 32-bit pixels, one for each luma sample of the
 * visible rectangle. The row loop finds the source rows, and the column loop does the colour
 * arithmetic and picks the opacity. No state is kept between calls, and the caller provides room
 * for width times height pixels.
 */
#include "engine/video/VideoConvert.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline const uint8_t* Row(const VideoPlane& plane, int row)
{
    return plane.data + ptrdiff_t(plane.stride) * row;
}

// The red channel of the alpha picture is the opacity.
inline int AlphaFrom(int y, int cr)
{
    // The red formula of the main loop with its offsets folded in: 298 * 16 + 409 * 128 - 128 =
    // 56992. With cr at 128, y 16 gives 0 and y 235 gives 255.
    return Clamp255((298 * y + 409 * cr - 56992) >> 8);
}

inline uint32_t KeyedPixel(int r, int g, int b, const VideoColourKey& key)
{
    if (g > key.second)
        return 0x00ffffffu;
    int a = 255;
    int m = std::max(r, b);
    if (g > m) {
        // Green spill: fade it by how much green rises above the other two,
        // and take the excess green out of the colour.
        if (std::abs(g - r) >= key.first && std::abs(g - b) >= key.third)
            a = 255 - (g - m);
        // Also done when the thresholds are not met, so opaque pixels lose their excess green too.
        // With both thresholds at 10 and second at 200, (100, 140, 90) becomes (100, 100, 90) with
        // alpha 215.
        g = m;
    }
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

} // namespace

void ConvertVideoPicture(const VideoPicture& colour, const VideoPicture* alpha, const VideoColourKey& key,
    uint32_t* out)
{
    const int width = colour.width;
    const int height = colour.height;
    const int sx = colour.chromaShiftX;
    const int sy = colour.chromaShiftY;
    const bool keyed = !alpha && key.on;

    for (int row = 0; row < height; ++row) {
        const int fy = colour.picY + row;
        const uint8_t* yRow = Row(colour.planes[0], fy) + colour.picX;
        const uint8_t* cbRow = Row(colour.planes[1], fy >> sy);
        const uint8_t* crRow = Row(colour.planes[2], fy >> sy);
        const uint8_t* aY = nullptr;
        const uint8_t* aCr = nullptr;
        if (alpha) {
            const int ay = alpha->picY + row;
            aY = Row(alpha->planes[0], ay) + alpha->picX;
            aCr = Row(alpha->planes[2], ay >> alpha->chromaShiftY);
        }
        uint32_t* dst = out + size_t(height - 1 - row) * size_t(width);

        for (int col = 0; col < width; ++col) {
            // The shift applies to the sum, so the chroma rows carry no picX offset: with picX 3
            // and shift 1, column 1 reads sample 2, not 1.
            const int fx = (colour.picX + col) >> sx;
            const int c = 298 * (yRow[col] - 16);
            const int d = cbRow[fx] - 128;
            const int e = crRow[fx] - 128;
            // Adding 128 rounds before the division by 256. Luma 255 with neutral chroma gives
            // 278, hence the clamp.
            const int r = Clamp255((c + 409 * e + 128) >> 8);
            const int g = Clamp255((c - 100 * d - 208 * e + 128) >> 8);
            const int b = Clamp255((c + 516 * d + 128) >> 8);
            if (keyed) {
                dst[col] = KeyedPixel(r, g, b, key);
                continue;
            }
            int a = 255;
            if (alpha)
                a = AlphaFrom(aY[col], aCr[(alpha->picX + col) >> alpha->chromaShiftX]);
            dst[col] = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
}
