/*
 * Starts the font manager with images but no surfaces for tests that need no screen, and finds ink
 * in images by its alpha.
 */
#include "tests/engine/TextTestSupport.h"

#include "engine/Image.h"

namespace texttest {

std::string SansPath() { return test::ResourcesPath("fonts/DejaVuSans.ttf"); }
std::string SerifPath() { return test::ResourcesPath("fonts/DejaVuSerif.ttf"); }

void FontFixture::SetUp()
{
    ASSERT_TRUE(images.Init());
    fonts = TTF_FontManager::Instance();
    ASSERT_TRUE(fonts->Start(nullptr, &images, nullptr));
    ASSERT_TRUE(fonts->AddFont(20, "sans", SansPath(), false, false));
    sans = fonts->GetFont("sans");
    ASSERT_NE(sans, nullptr);
}

void FontFixture::TearDown()
{
    // The manager was given a pointer to images, so it ends before they do.
    fonts->End();
    images.End();
}

std::array<int, 4> PixelAt(const ENG_Image& image, int x, int y)
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
    // An unreadable pixel gives -1 in each channel, so the ink functions pass over it for any
    // threshold from 0 up.
    if (!image.GetPixel(x, y, r, g, b, a))
        return { -1, -1, -1, -1 };
    return { r, g, b, a };
}

// x1 and y1 are exclusive here, while InkBounds returns the last inked column and row themselves.
bool AnyInk(const ENG_Image& image, int x0, int y0, int x1, int y1, int threshold)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (PixelAt(image, x, y)[3] > threshold)
                return true;
    return false;
}

bool InkBounds(const ENG_Image& image, int& x0, int& y0, int& x1, int& y1, int threshold)
{
    bool found = false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (PixelAt(image, x, y)[3] <= threshold)
                continue;
            // The first inked pixel starts the box; without one the outputs stay untouched.
            if (!found) {
                x0 = x1 = x;
                y0 = y1 = y;
                found = true;
            }
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    return found;
}

} // namespace texttest
