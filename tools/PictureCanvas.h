#pragma once

// The drawing canvas the picture tools share: straight-alpha RGBA colours,
// shapes filled with 4 x 4 samples a pixel, saved as PNG, TGA, BMP, JPEG
// or PCX.

#include "tools/PcxWriter.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pictures {

constexpr float kPi = 3.14159265f;

struct Colour {
    float r, g, b, a;
};

inline Colour Rgb(int r, int g, int b, float a = 1.0f) { return Colour { r / 255.0f, g / 255.0f, b / 255.0f, a }; }

inline Colour Mix(Colour p, Colour q, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return Colour { p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t };
}

// The clear pixels of a width x height picture (row by row from the top)
// that no path of clear pixels joins to its edge: the holes inside what is
// drawn.
inline std::vector<char> EnclosedClear(int width, int height, const std::function<bool(int, int)>& clear)
{
    std::vector<char> enclosed(size_t(width) * size_t(height), 0), reached(enclosed.size(), 0);
    std::vector<std::pair<int, int>> open;
    auto reach = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        const size_t at = size_t(y) * size_t(width) + size_t(x);
        if (!reached[at] && clear(x, y)) {
            reached[at] = 1;
            open.emplace_back(x, y);
        }
    };
    for (int x = 0; x < width; ++x) {
        reach(x, 0);
        reach(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        reach(0, y);
        reach(width - 1, y);
    }
    while (!open.empty()) {
        const auto [x, y] = open.back();
        open.pop_back();
        reach(x + 1, y);
        reach(x - 1, y);
        reach(x, y + 1);
        reach(x, y - 1);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            enclosed[at] = !reached[at] && clear(x, y);
        }
    return enclosed;
}

// A straight-alpha RGBA canvas, y from the top.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height, Colour { 0, 0, 0, 0 }) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    const Colour& At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

    // Gives the see-through holes inside the picture (see EnclosedClear: a
    // key's ring) a breath of alpha, too faint to see, which a click's alpha
    // test counts: a player who clicks a thing through its hole takes the
    // thing.
    void FillHolesForClicks()
    {
        const std::vector<char> holes
            = EnclosedClear(width_, height_, [this](int x, int y) { return At(x, y).a <= 0.0f; });
        for (size_t at = 0; at < pixels_.size(); ++at)
            if (holes[at])
                pixels_[at] = Colour { 0, 0, 0, 2.0f / 255.0f };
    }

    // Paints every pixel with the colour the function gives for its centre.
    void Paint(const std::function<Colour(float, float)>& colourAt)
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                Colour c = colourAt(x + 0.5f, y + 0.5f);
                Blend(x, y, c, c.a);
            }
    }

    // Paints the colour over every pixel by the share of it that the shape
    // covers (4 x 4 samples a pixel), within the bounding box given (the
    // whole canvas by default). The shape's test is called sixteen times a
    // pixel: taken as it is, not behind a std::function, it is inlined.
    template <class Inside>
    void Fill(const Inside& inside, Colour colour, int x0 = 0, int y0 = 0, int x1 = -1,
        int y1 = -1)
    {
        if (x1 < 0)
            x1 = width_;
        if (y1 < 0)
            y1 = height_;
        x0 = std::max(0, x0);
        y0 = std::max(0, y0);
        x1 = std::min(width_, x1);
        y1 = std::min(height_, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f) ? 1 : 0;
                if (hits)
                    Blend(x, y, colour, colour.a * float(hits) / 16.0f);
            }
    }

    void Circle(float cx, float cy, float radius, Colour colour)
    {
        Fill([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; }, colour,
            int(cx - radius) - 1, int(cy - radius) - 1, int(cx + radius) + 2, int(cy + radius) + 2);
    }

    void Rect(float left, float top, float right, float bottom, Colour colour)
    {
        Fill([=](float x, float y) { return x >= left && x < right && y >= top && y < bottom; }, colour, int(left) - 1,
            int(top) - 1, int(right) + 2, int(bottom) + 2);
    }

    void RoundRect(float left, float top, float right, float bottom, float radius, Colour colour)
    {
        Fill(
            [=](float x, float y) {
                float cx = std::clamp(x, left + radius, right - radius);
                float cy = std::clamp(y, top + radius, bottom - radius);
                return x >= left && x < right && y >= top && y < bottom
                    && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
            },
            colour, int(left) - 1, int(top) - 1, int(right) + 2, int(bottom) + 2);
    }

    // A convex or concave polygon (even-odd rule).
    void Polygon(const std::vector<std::pair<float, float>>& points, Colour colour)
    {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (auto [px, py] : points) {
            x0 = std::min(x0, px);
            y0 = std::min(y0, py);
            x1 = std::max(x1, px);
            y1 = std::max(y1, py);
        }
        Fill(
            [&](float x, float y) {
                bool in = false;
                for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    auto [xi, yi] = points[i];
                    auto [xj, yj] = points[j];
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                        in = !in;
                }
                return in;
            },
            colour, int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2);
    }

    // A soft round glow: alpha falls from the centre to the radius.
    void Glow(float cx, float cy, float radius, Colour colour)
    {
        for (int y = std::max(0, int(cy - radius)); y < std::min(height_, int(cy + radius) + 1); ++y)
            for (int x = std::max(0, int(cx - radius)); x < std::min(width_, int(cx + radius) + 1); ++x) {
                float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy)) / radius;
                if (d < 1.0f)
                    Blend(x, y, colour, colour.a * (1.0f - d) * (1.0f - d));
            }
    }

    // A copy scaled down by an integer factor (box filter, alpha-weighted).
    Canvas Shrunk(int factor) const
    {
        Canvas out(width_ / factor, height_ / factor);
        for (int y = 0; y < out.height_; ++y)
            for (int x = 0; x < out.width_; ++x) {
                Colour sum { 0, 0, 0, 0 };
                for (int sy = 0; sy < factor; ++sy)
                    for (int sx = 0; sx < factor; ++sx) {
                        const Colour& c = pixels_[size_t(y * factor + sy) * width_ + x * factor + sx];
                        sum.r += c.r * c.a;
                        sum.g += c.g * c.a;
                        sum.b += c.b * c.a;
                        sum.a += c.a;
                    }
                Colour& d = out.pixels_[size_t(y) * out.width_ + x];
                if (sum.a > 0.0f)
                    d = Colour { sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / float(factor * factor) };
            }
        return out;
    }

    // Every colour lifted towards white (a hover picture).
    Canvas Brightened(float amount) const
    {
        Canvas out = *this;
        for (Colour& c : out.pixels_) {
            c.r += (1.0f - c.r) * amount;
            c.g += (1.0f - c.g) * amount;
            c.b += (1.0f - c.b) * amount;
        }
        return out;
    }

    // Saved in the format of the file's extension: PNG and TGA (run-length
    // encoded) keep the alpha; BMP, JPEG and PCX are opaque.
    bool Save(const std::string& path) const
    {
        const std::string extension = path.substr(path.rfind('.') + 1);
        if (extension == "pcx") {
            std::vector<uint8_t> bytes = EncodePcx24(width_, height_, [this](int x, int y) {
                const Colour& c = pixels_[size_t(y) * width_ + x];
                return std::array<uint8_t, 3> { Byte(c.r), Byte(c.g), Byte(c.b) };
            });
            FILE* file = std::fopen(path.c_str(), "wb");
            bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            return file && std::fclose(file) == 0 && written;
        }
        FIBITMAP* bitmap = FreeImage_Allocate(width_, height_, 32);
        if (!bitmap)
            return false;
        for (int y = 0; y < height_; ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap, height_ - 1 - y); // scan lines run bottom-up
            for (int x = 0; x < width_; ++x) {
                const Colour& c = pixels_[size_t(y) * width_ + x];
                row[x * 4 + FI_RGBA_RED] = Byte(c.r);
                row[x * 4 + FI_RGBA_GREEN] = Byte(c.g);
                row[x * 4 + FI_RGBA_BLUE] = Byte(c.b);
                row[x * 4 + FI_RGBA_ALPHA] = Byte(c.a);
            }
        }
        bool saved = false;
        if (extension == "tga") {
            saved = FreeImage_Save(FIF_TARGA, bitmap, path.c_str(), TARGA_SAVE_RLE) != 0;
        } else if (extension == "bmp" || extension == "jpg") {
            FIBITMAP* opaque = FreeImage_ConvertTo24Bits(bitmap);
            saved = opaque
                && (extension == "bmp" ? FreeImage_Save(FIF_BMP, opaque, path.c_str(), 0)
                                       : FreeImage_Save(FIF_JPEG, opaque, path.c_str(), JPEG_QUALITYSUPERB));
            if (opaque)
                FreeImage_Unload(opaque);
        } else {
            saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_Z_BEST_COMPRESSION) != 0;
        }
        FreeImage_Unload(bitmap);
        return saved;
    }

private:
    static BYTE Byte(float v) { return BYTE(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

    void Blend(int x, int y, Colour c, float alpha)
    {
        Colour& d = pixels_[size_t(y) * width_ + x];
        float outA = alpha + d.a * (1.0f - alpha);
        if (outA <= 0.0f)
            return;
        d.r = (c.r * alpha + d.r * d.a * (1.0f - alpha)) / outA;
        d.g = (c.g * alpha + d.g * d.a * (1.0f - alpha)) / outA;
        d.b = (c.b * alpha + d.b * d.a * (1.0f - alpha)) / outA;
        d.a = outA;
    }

    int width_, height_;
    std::vector<Colour> pixels_;
};

} // namespace pictures
