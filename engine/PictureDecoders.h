#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Our own readers for the picture formats whose library readers trust
// their headers. Every size and count in a header is checked against
// the data before a byte is read, so a broken file is refused rather
// than read beyond its end. A file cut short a little reads as black
// where its data ends; one far too short for what its header promises
// is refused.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    int channels = 0;            // 3 (RGB) or 4 (RGBA)
    std::vector<uint8_t> pixels; // rows top-down, width * channels bytes each
};

// PCX in the layouts paint programs write: 1-bit black and white,
// 16 colours (bit planes or packed 2 and 4-bit pixels), 256 colours with
// the palette at the end of the file, and 8-bit planes for RGB and RGBA.
// False when the data is not such a picture, or when it has more than
// maxPixels pixels.
bool DecodePcx(const uint8_t* data, size_t size, uint64_t maxPixels, DecodedPicture& picture);
// The size a PCX header gives (its first kPcxHeaderBytes bytes), before
// anything is decoded: false when the data is too short for a header or the
// header is not a PCX one. A picture DecodePcx reads has this size.
constexpr size_t kPcxHeaderBytes = 128;
bool PcxSize(const uint8_t* data, size_t size, int& width, int& height);

// Truevision TGA: colour-mapped (8 or 16-bit indices into 15, 16, 24
// or 32-bit colours), true colour (15, 16, 24 or 32 bits) and grey
// (8 bits, or 16 with alpha), plain or run-length encoded, in any of
// the four row and column orders. 32-bit pixels keep their alpha.
bool DecodeTga(const uint8_t* data, size_t size, uint64_t maxPixels, DecodedPicture& picture);
// The size a TGA header gives, as PcxSize.
constexpr size_t kTgaHeaderBytes = 18;
bool TgaSize(const uint8_t* data, size_t size, int& width, int& height);
