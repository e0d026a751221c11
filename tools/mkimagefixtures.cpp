// Writes the image test fixtures: one 32 x 32 picture (four coloured
// quadrants) as png, bmp, tga, jpg and pcx, a picture with transparency,
// and a few broken files.
// Usage: mkimagefixtures <folder>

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

void Put16(std::vector<uint8_t>& out, int value)
{
    out.push_back(uint8_t(value & 0xff));
    out.push_back(uint8_t(value >> 8));
}

// A 24-bit PCX file: version 5, three 8-bit planes, run-length encoded.
std::vector<uint8_t> EncodePcx()
{
    std::vector<uint8_t> out;
    out.push_back(0x0a); // manufacturer
    out.push_back(5);    // version
    out.push_back(1);    // run-length encoding
    out.push_back(8);    // bits per pixel and plane
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, kSize - 1);
    Put16(out, kSize - 1);
    Put16(out, 72);
    Put16(out, 72);
    out.resize(out.size() + 48, 0); // 16-colour palette, unused
    out.push_back(0);               // reserved
    out.push_back(3);               // planes
    Put16(out, kSize);              // bytes per line and plane
    Put16(out, 1);                  // colour palette
    Put16(out, 0);
    Put16(out, 0);
    out.resize(128, 0);
    for (int y = 0; y < kSize; ++y)
        for (int plane = 0; plane < 3; ++plane) {
            std::vector<uint8_t> line;
            for (int x = 0; x < kSize; ++x) {
                Rgb c = PixelAt(x, y);
                line.push_back(plane == 0 ? c.r : plane == 1 ? c.g : c.b);
            }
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
    ok = ok && WriteAll(folder + "picture.pcx", EncodePcx());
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
