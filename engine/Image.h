#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct FIBITMAP;

// Pixel-format codes of an image (the OpenGL codes of the same names).
constexpr uint32_t ENG_COLOUR_INDEX = 6400;
constexpr uint32_t ENG_RGB = 6407;
constexpr uint32_t ENG_RGBA = 6408;
constexpr uint32_t ENG_LUMINANCE = 6409;
constexpr uint32_t ENG_BGR = 32992;
constexpr uint32_t ENG_BGRA = 32993;
constexpr uint32_t ENG_FORMAT_NOT_IDENTIFIED = 0;

// A decoded image: pixels in memory, bottom row first (as the decoder keeps
// them), rows `pitch` bytes apart (rows of 8- and 24-bit images are padded
// to four bytes). Owned by whoever created it; registered with the image
// manager while its pixels exist.
//
// Byte order: ENG_RGB and ENG_RGBA images hold their channels blue first
// (the decoder's order) unless redFirst is set; ENG_BGR and ENG_BGRA are
// always blue first. The pixel operations and the texture builder follow the
// same rule, so a colour written with SetPixel or FillColor shows as that
// colour on screen.
class ENG_Image {
public:
    ENG_Image() = default;
    ENG_Image(const ENG_Image&) = delete;
    ENG_Image& operator=(const ENG_Image&) = delete;
    ~ENG_Image();

    // Deletes a heap record; its pixels must have been released through
    // ENG_ImageManager::Free.
    void DestroyAndFree() { delete this; }

    // Every pixel set to the colour; false without pixels.
    bool FillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // y counts from the top. False, outputs untouched, outside the image or
    // for a format without readable channels.
    bool GetPixel(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const;
    bool SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // 8, 16 (5-5-5), 24 or 32 bits; any other value gives 4 bits. Needs a
    // bitmap; false when the conversion fails (the image is unchanged).
    bool ConvertBpp(int bits);
    // To 32 bits unless already RGBA; nothing without a bitmap.
    void ConvertTo32();
    // Colour bytes of each 32-bit pixel scaled by its alpha.
    void PremultiplyAlpha();
    // Colour bytes of each fully transparent 32-bit pixel set to 0.
    void ClearTransparent();

    static const char* GetFormatName(uint32_t format);
    // The format code of a decoded bitmap.
    static uint32_t FormatOf(FIBITMAP* bitmap);

    bool HasPixels() const { return pixels != nullptr; }
    int BytesPerPixel() const { return int(bitsPerPixel / 8); }
    // Start of row y counted from the top.
    uint8_t* RowFromTop(int y) const
    {
        return pixels + size_t(flipVertical ? y : height - 1 - y) * pitch;
    }

    // Takes the fields of a bitmap (width, height, bits, format, pixels,
    // pitch); the image owns it afterwards.
    void AdoptBitmap(FIBITMAP* newBitmap);
    // Releases the bitmap or the own pixel array and clears the pixel fields.
    void ReleasePixels();
    // Hands the pixels over whole: the image is left without any (its size,
    // format and pitch stay, and so does its record with the manager), and
    // the pixels are freed when the last holder lets go of them. Null when
    // the image has no pixels of its own.
    std::shared_ptr<uint8_t> TakePixels();

    int32_t width = 0;
    int32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t format = 0;
    std::string extension;
    uint8_t* pixels = nullptr;
    uint32_t pitch = 0; // bytes from one row to the next
    std::string name;
    FIBITMAP* bitmap = nullptr;
    // Plain pixel array of an image without a bitmap (pitch bytes a row).
    uint8_t* ownPixels = nullptr;
    uint8_t redFirst = 0;
    uint8_t flipVertical = 0; // rows stored top row first
    // Set by the maker of an image whose every pixel without alpha is 0 in
    // every byte already: the next surface built from it skips that pass
    // (and clears the mark).
    uint8_t transparentIsZero = 0;
    // Set by the owner of an image it frees once a surface is built from
    // it: a build on a thread without a GL context may then take the pixels
    // for the upload instead of copying them (the image is left without
    // pixels).
    uint8_t disposable = 0;

private:
    // Byte offsets of red, green, blue and alpha in one pixel; false for a
    // format whose pixels have no such channels at this depth.
    bool ChannelOffsets(int& red, int& green, int& blue, int& alpha) const;
};
