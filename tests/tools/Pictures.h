#pragma once
// A PNG (or any picture FreeImage reads) as RGBA rows from the top, for the
// tests that look at what the tools wrote.
#include <FreeImage.h>

#include <array>
#include <string>
#include <vector>

namespace test {

struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<std::array<int, 4>> pixels;
    const std::array<int, 4>& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool Empty() const { return pixels.empty(); }
};

// Empty when the file does not load.
inline RgbaPicture LoadRgba(const std::string& path)
{
    RgbaPicture picture;
    FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str());
    if (!loaded)
        return picture;
    FIBITMAP* rgba = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    picture.width = int(FreeImage_GetWidth(rgba));
    picture.height = int(FreeImage_GetHeight(rgba));
    for (int y = 0; y < picture.height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(rgba, picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back({ row[x * 4 + FI_RGBA_RED], row[x * 4 + FI_RGBA_GREEN], row[x * 4 + FI_RGBA_BLUE],
                row[x * 4 + FI_RGBA_ALPHA] });
    }
    FreeImage_Unload(rgba);
    return picture;
}

} // namespace test
