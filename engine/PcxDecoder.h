#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes a PCX picture in the layouts paint programs write: 1-bit
// black and white, 16 colours (bit planes or packed 2 and 4-bit pixels),
// 256 colours with the palette at the end of the file, and 8-bit
// planes for RGB and RGBA. Every size and count in the header is checked
// against the data before a byte is read, so a broken file is refused
// rather than read beyond its end.
struct PcxPicture {
    int width = 0;
    int height = 0;
    int channels = 0;            // 3 (RGB) or 4 (RGBA)
    std::vector<uint8_t> pixels; // rows top-down, width * channels bytes each
};

// False when the data is not a PCX picture this reader understands, or
// when the picture has more than maxPixels pixels.
bool DecodePcx(const uint8_t* data, size_t size, uint64_t maxPixels, PcxPicture& picture);
