// Writes the image test fixtures: one 32 x 32 picture (four coloured
// quadrants) as png, bmp, tga, jpg and pcx, a picture with transparency,
// and a few broken files.
// Usage: mkimagefixtures <folder>

#include "tools/PcxWriter.h"

#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;

struct Rgb {
    uint8_t r, g, b;
};

// Top-left red, top-right green, bottom-left blue, bottom-right white.
Rgb PixelAt(int x, int yFromTop)
{
    bool right = x >= kSize / 2, bottom = yFromTop >= kSize / 2;
    if (!right && !bottom)
        return { 255, 0, 0 };
    if (right && !bottom)
        return { 0, 255, 0 };
    if (!right && bottom)
        return { 0, 0, 255 };
    return { 255, 255, 255 };
}

FIBITMAP* MakePicture()
{
    FIBITMAP* bitmap = FreeImage_Allocate(kSize, kSize, 24);
    for (int y = 0; y < kSize; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, kSize - 1 - y); // scan lines run bottom-up
        for (int x = 0; x < kSize; ++x) {
            Rgb c = PixelAt(x, y);
            row[x * 3 + FI_RGBA_RED] = c.r;
            row[x * 3 + FI_RGBA_GREEN] = c.g;
            row[x * 3 + FI_RGBA_BLUE] = c.b;
        }
    }
    return bitmap;
}

// 32 x 32 with alpha: the left half opaque red, the right half fully
// transparent.
FIBITMAP* MakeAlphaPicture()
{
    FIBITMAP* bitmap = FreeImage_Allocate(kSize, kSize, 32);
    for (int y = 0; y < kSize; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < kSize; ++x) {
            bool left = x < kSize / 2;
            row[x * 4 + FI_RGBA_RED] = left ? 255 : 0;
            row[x * 4 + FI_RGBA_GREEN] = 0;
            row[x * 4 + FI_RGBA_BLUE] = 0;
            row[x * 4 + FI_RGBA_ALPHA] = left ? 255 : 0;
        }
    }
    return bitmap;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/";
    FIBITMAP* picture = MakePicture();
    bool ok = FreeImage_Save(FIF_PNG, picture, (folder + "picture.png").c_str(), PNG_Z_BEST_COMPRESSION)
        && FreeImage_Save(FIF_BMP, picture, (folder + "picture.bmp").c_str(), 0)
        && FreeImage_Save(FIF_TARGA, picture, (folder + "picture.tga").c_str(), 0)
        && FreeImage_Save(FIF_JPEG, picture, (folder + "picture.jpg").c_str(), JPEG_QUALITYSUPERB);
    FreeImage_Unload(picture);
    ok = ok && WriteAll(folder + "picture.pcx", pictures::EncodePcx24(kSize, kSize, [](int x, int y) {
        Rgb c = PixelAt(x, y);
        return std::array<uint8_t, 3> { c.r, c.g, c.b };
    }));
    FIBITMAP* alpha = MakeAlphaPicture();
    ok = ok && FreeImage_Save(FIF_PNG, alpha, (folder + "alpha.png").c_str(), PNG_Z_BEST_COMPRESSION);
    FreeImage_Unload(alpha);

    // Broken files: a truncated PNG, a PNG whose data is damaged after the
    // header, a text file named like an image, and a JPEG named ".png".
    std::vector<uint8_t> png = ReadAll(folder + "picture.png");
    std::vector<uint8_t> jpg = ReadAll(folder + "picture.jpg");
    ok = ok && png.size() > 60 && jpg.size() > 60;
    if (ok) {
        ok = WriteAll(folder + "truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + 60));
        std::vector<uint8_t> damaged = png;
        for (size_t i = 41; i < damaged.size(); i += 3)
            damaged[i] ^= 0x5a;
        ok = ok && WriteAll(folder + "damaged.png", damaged);
        std::string text = "this is not a picture\n";
        ok = ok && WriteAll(folder + "text.png", std::vector<uint8_t>(text.begin(), text.end()));
        ok = ok && WriteAll(folder + "jpeg_inside.png", jpg);
    }
    if (!ok) {
        std::fprintf(stderr, "could not write the fixtures into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
