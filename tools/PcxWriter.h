#pragma once

// Writes 24-bit PCX files (version 5, three 8-bit planes, run-length
// encoded), the layout paint programs use for true-colour pictures.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace pictures {

// colourAt(x, y) gives the RGB of a pixel, y from the top.
inline std::vector<uint8_t> EncodePcx24(int width, int height, const std::function<std::array<uint8_t, 3>(int, int)>& colourAt)
{
    auto put16 = [](std::vector<uint8_t>& out, int value) {
        out.push_back(uint8_t(value & 0xff));
        out.push_back(uint8_t(value >> 8));
    };
    const int bytesPerLine = width + (width & 1); // lines are an even number of bytes
    std::vector<uint8_t> out;
    out.push_back(0x0a); // manufacturer
    out.push_back(5);    // version
    out.push_back(1);    // run-length encoding
    out.push_back(8);    // bits per pixel and plane
    put16(out, 0);
    put16(out, 0);
    put16(out, width - 1);
    put16(out, height - 1);
    put16(out, 72);
    put16(out, 72);
    out.resize(out.size() + 48, 0); // 16-colour palette, unused
    out.push_back(0);               // reserved
    out.push_back(3);               // planes
    put16(out, bytesPerLine);
    put16(out, 1); // colour palette
    put16(out, 0);
    put16(out, 0);
    out.resize(128, 0);
    std::vector<uint8_t> line(size_t(bytesPerLine), 0);
    for (int y = 0; y < height; ++y)
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < width; ++x)
                line[size_t(x)] = colourAt(x, y)[size_t(plane)];
            for (size_t i = 0; i < line.size();) {
                size_t run = 1;
                while (i + run < line.size() && line[i + run] == line[i] && run < 63)
                    ++run;
                if (run > 1 || line[i] >= 0xc0)
                    out.push_back(uint8_t(0xc0 | run));
                out.push_back(line[i]);
                i += run;
            }
        }
    return out;
}

} // namespace pictures
