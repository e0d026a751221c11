#pragma once

#include "engine/Surface.h"
#include "engine/render/OpenGLRender.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gltest {

using Pixel = std::array<int, 4>;

// One offscreen window and renderer shared by the tests of a suite.
class RenderFixture : public ::testing::Test {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // The back buffer at (x, y), y from the top.
    static Pixel ReadPixel(int x, int y);
    // Saves the back buffer as a PNG file.
    static bool SavePng(const std::string& path);
    // Clears the whole window and shows the logical 1:1 view (camera at the
    // window centre).
    static void ResetView(float r = 0, float g = 0, float b = 0, float a = 1);

    static OpenGLRender* render;
};

// A one-block surface from top-down RGBA pixels, built the way the texture
// builder lays blocks out (image in the lower-left of a power-of-two texture,
// rows bottom-up). Needs a current context.
std::unique_ptr<ENG_Surface> MakeSurface(int width, int height, const std::vector<uint32_t>& rgba, int type = ENG_ALPHA);
std::unique_ptr<ENG_Surface> MakeSolidSurface(int width, int height, uint32_t rgba, int type = ENG_ALPHA);
// 0xAABBGGRR helper.
constexpr uint32_t Rgba(int r, int g, int b, int a) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }

} // namespace gltest

// Compares two pixels channel by channel with a tolerance.
#define EXPECT_PIXEL_NEAR(actual, r, g, b, tolerance)                                                  \
    do {                                                                                               \
        gltest::Pixel p_ = (actual);                                                                   \
        EXPECT_NEAR(p_[0], (r), (tolerance)) << "red of " #actual;                                     \
        EXPECT_NEAR(p_[1], (g), (tolerance)) << "green of " #actual;                                   \
        EXPECT_NEAR(p_[2], (b), (tolerance)) << "blue of " #actual;                                    \
    } while (0)
