#pragma once

#include <cstdint>

// The sprite scene that the engine's benchmark and the LOVE program under
// bench/love/sprite_scene draw alike (the Lua side repeats these formulas):
// a full-screen opaque background, then N alpha-blended 64 x 64 sprites
// spread over 13 layers, each rotated about its centre and with its own
// transparency.
namespace spritescene {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kLayers = 13;
constexpr int kSprite = 64;

// A small generator that Lua reproduces exactly (values stay below 2^31).
struct Lcg {
    uint32_t state = 12345;
    uint32_t Next()
    {
        state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
        return state >> 8;
    }
};

struct Sprite {
    int layer = 0;
    float x = 0, y = 0;
    float angle = 0; // degrees
    int alpha = 255;
};

inline Sprite MakeSprite(Lcg& lcg, int index)
{
    Sprite s;
    s.layer = 1 + index % (kLayers - 1);
    s.x = float(lcg.Next() % kWidth);
    s.y = float(lcg.Next() % kHeight);
    s.angle = float(lcg.Next() % 360);
    s.alpha = 128 + int(lcg.Next() % 128);
    return s;
}

// Background pixel (RGBA, opaque).
inline void Background(int x, int y, uint8_t* rgba)
{
    rgba[0] = uint8_t(x * 255 / (kWidth - 1));
    rgba[1] = uint8_t(y * 255 / (kHeight - 1));
    rgba[2] = 96;
    rgba[3] = 255;
}

// Sprite pixel (RGBA): a soft disc.
inline void SpritePixel(int x, int y, uint8_t* rgba)
{
    int dx = 2 * x - 63, dy = 2 * y - 63;
    int d2 = dx * dx + dy * dy; // up to 2 * 63^2
    int a = d2 >= 64 * 64 ? 0 : 255 - d2 * 255 / (64 * 64);
    rgba[0] = uint8_t(255 - x * 2);
    rgba[1] = uint8_t(128 + y);
    rgba[2] = uint8_t(64 + x + y);
    rgba[3] = uint8_t(a);
}

} // namespace spritescene
