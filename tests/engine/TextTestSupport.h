#pragma once

#include "engine/ImageManager.h"
#include "engine/TTFFontManager.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

class ENG_Image;

namespace texttest {

// The demo's DejaVu fonts.
std::string SansPath();
std::string SerifPath();

// The TrueType manager started without a screen (fonts, glyphs, wrapping
// and images work; surfaces need the GL fixture) with "sans" at 20 pixels.
class FontFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    test::EngineObjects engineObjects;
    ENG_ImageManager images;
    TTF_FontManager* fonts = nullptr;
    TTF_Font* sans = nullptr;
};

// Red, green, blue and alpha of an image pixel (y from the top).
std::array<int, 4> PixelAt(const ENG_Image& image, int x, int y);
// Whether any pixel of the rectangle has alpha above the threshold.
bool AnyInk(const ENG_Image& image, int x0, int y0, int x1, int y1, int threshold = 64);
// Bounding box of the inked pixels (alpha above the threshold); false when
// there are none.
bool InkBounds(const ENG_Image& image, int& x0, int& y0, int& x1, int& y1, int threshold = 64);

} // namespace texttest
