/*
 * Holds the pixel side of an image: taking over a decoder bitmap, giving its memory back, and
 * reading, writing or converting pixels in place. AdoptBitmap fills the size, depth, format and
 * pitch fields from the bitmap, and the pixel operations work from those fields alone.
 * ChannelOffsets decides where each colour byte lies, so FillColor, GetPixel and SetPixel agree on
 * byte order. Nothing here locks or registers an image; the image manager does both around its
 * calls to AdoptBitmap and ReleasePixels.
 */
#include "engine/Image.h"

#include "app/Platform.h"

#include <FreeImage.h>

#include <cstring>

namespace {
// A decoded picture's pixels are large and short-lived (most are freed
// once they are a texture): their pages go back to the system as they are
// freed, rather than stay resident in a hole of the heap.
void FreeBitmap(FIBITMAP* bitmap)
{
    // The pixels belong to the bitmap, so their pages are handed over before the unload. A bitmap
    // loaded as header only has no bits and is just unloaded.
    if (uint8_t* bits = FreeImage_GetBits(bitmap))
        Platform::ReleasePagesBeforeFree(bits, size_t(FreeImage_GetPitch(bitmap)) * FreeImage_GetHeight(bitmap));
    FreeImage_Unload(bitmap);
}
} // namespace

// Frees neither the bitmap nor ownPixels: they must be gone already, through ReleasePixels or
// TakePixels.
ENG_Image::~ENG_Image() = default;

const char* ENG_Image::GetFormatName(uint32_t format)
{
    switch (format) {
    case ENG_COLOUR_INDEX: return "ENG_COLOUR_INDEX";
    case ENG_RGB: return "ENG_RGB";
    case ENG_RGBA: return "ENG_RGBA";
    case ENG_LUMINANCE: return "ENG_LUMINANCE";
    case ENG_BGR: return "ENG_BGR";
    case ENG_BGRA: return "ENG_BGRA";
    default: return "FORMAT_NOT_IDENTIFIED";
    }
}

uint32_t ENG_Image::FormatOf(FIBITMAP* bitmap)
{
    if (!bitmap || FreeImage_GetImageType(bitmap) != FIT_BITMAP)
        return ENG_FORMAT_NOT_IDENTIFIED;
    switch (FreeImage_GetColorType(bitmap)) {
    case FIC_PALETTE: return ENG_COLOUR_INDEX;
    // The library reports a 32-bit bitmap whose alpha bytes are all 255 as plain RGB, so the depth
    // decides. A 16-bit bitmap also becomes ENG_RGB here, and ChannelOffsets later turns it down
    // by its depth.
    case FIC_RGB: return FreeImage_GetBPP(bitmap) == 32 ? ENG_RGBA : ENG_RGB;
    case FIC_RGBALPHA: return ENG_RGBA;
    case FIC_MINISWHITE:
    case FIC_MINISBLACK: return ENG_LUMINANCE;
    default: return ENG_FORMAT_NOT_IDENTIFIED;
    }
}

// Overwrites the old pointers without freeing them, so the caller releases an earlier bitmap
// first, as ConvertBpp does. redFirst and flipVertical keep their values.
void ENG_Image::AdoptBitmap(FIBITMAP* newBitmap)
{
    bitmap = newBitmap;
    width = int32_t(FreeImage_GetWidth(newBitmap));
    height = int32_t(FreeImage_GetHeight(newBitmap));
    bitsPerPixel = FreeImage_GetBPP(newBitmap);
    format = FormatOf(newBitmap);
    pixels = FreeImage_GetBits(newBitmap);
    pitch = FreeImage_GetPitch(newBitmap);
}

// Both owners are set to null, so a second call does nothing. Size, format and pitch keep their
// last values.
void ENG_Image::ReleasePixels()
{
    if (bitmap)
        FreeBitmap(bitmap);
    bitmap = nullptr;
    delete[] ownPixels;
    ownPixels = nullptr;
    pixels = nullptr;
}

std::shared_ptr<uint8_t> ENG_Image::TakePixels()
{
    // Pixels that neither a bitmap nor ownPixels backs are not the image's to give away.
    if (!pixels || (!bitmap && !ownPixels))
        return nullptr;
    // The fields are cleared first: should the holder fail to be made, it
    // frees the pixels, which the image must then no longer point to.
    uint8_t* taken = pixels;
    FIBITMAP* takenBitmap = bitmap;
    uint8_t* takenOwn = ownPixels;
    pixels = nullptr;
    bitmap = nullptr;
    ownPixels = nullptr;
    std::shared_ptr<uint8_t> owner = takenBitmap
        ? std::shared_ptr<uint8_t>(taken, [takenBitmap](uint8_t*) { FreeBitmap(takenBitmap); })
        : std::shared_ptr<uint8_t>(takenOwn, std::default_delete<uint8_t[]>());
    // Shares the owner's count but points at the first pixel, so the deleter still frees the right
    // block even where the two addresses differ.
    return std::shared_ptr<uint8_t>(owner, taken);
}

bool ENG_Image::ChannelOffsets(int& red, int& green, int& blue, int& alpha) const
{
    // The decoder's byte positions (blue first on little-endian machines).
    const int r = FI_RGBA_RED, g = FI_RGBA_GREEN, b = FI_RGBA_BLUE, a = FI_RGBA_ALPHA;
    alpha = -1;
    switch (format) {
    case ENG_RGB:
    case ENG_BGR:
        if (bitsPerPixel != 24)
            return false;
        break;
    case ENG_RGBA:
    case ENG_BGRA:
        if (bitsPerPixel != 32)
            return false;
        alpha = 3;
        break;
    default: return false;
    }
    // redFirst counts only for ENG_RGB and ENG_RGBA. An ENG_RGBA pixel has red, green, blue at 0,
    // 1, 2 with it set, and at 2, 1, 0 without it on a little-endian machine.
    bool redFirstOrder = redFirst && (format == ENG_RGB || format == ENG_RGBA);
    if (redFirstOrder) {
        red = 0;
        green = 1;
        blue = 2;
    } else {
        red = r;
        green = g;
        blue = b;
        if (alpha >= 0)
            alpha = a;
    }
    return true;
}

bool ENG_Image::FillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (!pixels)
        return false;
    // An 8-bit luminance image stores the alpha argument and drops the colour; GetPixel gives it
    // back as alpha with black.
    if (format == ENG_LUMINANCE && bitsPerPixel == 8) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = pixels + size_t(y) * pitch;
            for (int x = 0; x < width; ++x)
                row[x] = a;
        }
        return true;
    }
    int ro, go, bo, ao;
    if (!ChannelOffsets(ro, go, bo, ao))
        return true; // other formats are left untouched
    int bytes = BytesPerPixel();
    if (bytes == 4) {
        // One pixel's four bytes made once, then copied along every row.
        uint8_t pixel[4] = {};
        pixel[ro] = r;
        pixel[go] = g;
        pixel[bo] = b;
        pixel[ao] = a; // four bytes a pixel: always with alpha
        uint32_t word = 0;
        std::memcpy(&word, pixel, 4);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = pixels + size_t(y) * pitch;
            for (int x = 0; x < width; ++x)
                std::memcpy(row + size_t(x) * 4, &word, 4);
        }
        return true;
    }
    // Only 24-bit pixels get here. Each row starts from the pitch because of the padding: 5 pixels
    // take 15 bytes, but the next row begins at 16.
    for (int y = 0; y < height; ++y) {
        uint8_t* p = pixels + size_t(y) * pitch;
        for (int x = 0; x < width; ++x, p += bytes) {
            p[ro] = r;
            p[go] = g;
            p[bo] = b;
            if (ao >= 0)
                p[ao] = a;
        }
    }
    return true;
}

bool ENG_Image::GetPixel(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return false;
    // With bottom-up rows and a height of 10, y = 0 is the row at index 9 in memory.
    const uint8_t* row = RowFromTop(y);
    if (format == ENG_LUMINANCE && bitsPerPixel == 8) {
        r = g = b = 0;
        a = row[x];
        return true;
    }
    int ro, go, bo, ao;
    if (!ChannelOffsets(ro, go, bo, ao)) {
        // Unlike a point outside the image, an unsupported format sets the outputs to 0.
        r = g = b = a = 0;
        return false;
    }
    const uint8_t* p = row + size_t(x) * BytesPerPixel();
    r = p[ro];
    g = p[go];
    b = p[bo];
    a = ao >= 0 ? p[ao] : 255;
    return true;
}

bool ENG_Image::SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return false;
    uint8_t* row = RowFromTop(y);
    if (format == ENG_LUMINANCE && bitsPerPixel == 8) {
        row[x] = a;
        return true;
    }
    int ro, go, bo, ao;
    if (!ChannelOffsets(ro, go, bo, ao))
        return false;
    uint8_t* p = row + size_t(x) * BytesPerPixel();
    p[ro] = r;
    p[go] = g;
    p[bo] = b;
    // A 24-bit pixel has no alpha byte, so the value is dropped.
    if (ao >= 0)
        p[ao] = a;
    return true;
}

bool ENG_Image::ConvertBpp(int bits)
{
    if (!bitmap)
        return false;
    FIBITMAP* converted = nullptr;
    switch (bits) {
    case 8: converted = FreeImage_ConvertTo8Bits(bitmap); break;
    case 16: converted = FreeImage_ConvertTo16Bits555(bitmap); break;
    case 24: converted = FreeImage_ConvertTo24Bits(bitmap); break;
    case 32: converted = FreeImage_ConvertTo32Bits(bitmap); break;
    default: converted = FreeImage_ConvertTo4Bits(bitmap); break;
    }
    if (!converted)
        return false;
    // The old bitmap goes only once the new one exists, so a failed conversion leaves the image as
    // it was. Row pointers taken before this are invalid afterwards.
    FreeBitmap(bitmap);
    AdoptBitmap(converted);
    return true;
}

void ENG_Image::ConvertTo32()
{
    if (!bitmap || (format == ENG_RGBA && bitsPerPixel == 32))
        return;
    ConvertBpp(32);
}

void ENG_Image::PremultiplyAlpha()
{
    if (!pixels || bitsPerPixel != 32)
        return;
    const int a = FI_RGBA_ALPHA;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = pixels + size_t(y) * pitch;
        for (int x = 0; x < width; ++x, p += 4) {
            float factor = float(p[a]) / 255.0f;
            // The result is cut, not rounded: 200 at alpha 128 becomes 100. A second pass would
            // scale it again, to 50, so run this once per image.
            for (int c = 0; c < 4; ++c)
                if (c != a)
                    p[c] = uint8_t(int(float(p[c]) * factor));
        }
    }
}

void ENG_Image::ClearTransparent()
{
    if (!pixels || bitsPerPixel != 32)
        return;
    // A pixel whose alpha is 0 becomes 0 in every byte; whole pixels are
    // taken at once, so the loop runs on many pixels per instruction.
    uint8_t alphaOnly[4] = {};
    // Building the mask from bytes puts it over the alpha byte whatever the machine's byte order.
    alphaOnly[FI_RGBA_ALPHA] = 0xFF;
    uint32_t alphaMask = 0;
    std::memcpy(&alphaMask, alphaOnly, 4);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(y) * pitch;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + size_t(x) * 4, 4);
            pixel = (pixel & alphaMask) != 0 ? pixel : 0u;
            std::memcpy(row + size_t(x) * 4, &pixel, 4);
        }
    }
}
