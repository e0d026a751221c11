// The demo's loading screen as the player sees it: the two logos one after
// the other, then the progress picture with the load indicator, in frames
// captured from the running game.
#include "app/MainLoader.h"
#include "app/SystemDebug.h"
#include "tests/e2e/GameHarness.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kLogoLeft = 512 - 240;
constexpr int kLogoTop = 384 - 120;

// The pixel of a design point (1024 x 768, fitted into the window keeping
// its proportions).
std::array<int, 4> DesignPixel(const e2e::Image& image, int x, int y)
{
    const double scale = std::min(image.width / 1024.0, image.height / 768.0);
    const int offsetX = int((image.width - scale * 1024.0) * 0.5);
    const int offsetY = int((image.height - scale * 768.0) * 0.5);
    return image.At(offsetX + int(x * scale), offsetY + int(y * scale));
}

bool Near(const std::array<int, 4>& pixel, int r, int g, int b, int tolerance = 12)
{
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance
        && std::abs(pixel[2] - b) <= tolerance;
}

std::string Describe(const std::array<int, 4>& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// Keeps a captured frame as a PNG file in the build tree for a look.
void KeepFrame(const e2e::Image& image, const std::string& name)
{
    if (image.Empty())
        return;
    FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, 32);
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            std::array<int, 4> p = image.At(x, y);
            row[x * 4 + FI_RGBA_RED] = BYTE(p[0]);
            row[x * 4 + FI_RGBA_GREEN] = BYTE(p[1]);
            row[x * 4 + FI_RGBA_BLUE] = BYTE(p[2]);
            row[x * 4 + FI_RGBA_ALPHA] = 255;
        }
    }
    std::string path = std::string(TV_BINARY_DIR) + "/test-frames";
    std::filesystem::create_directories(path);
    FreeImage_Save(FIF_PNG, bitmap, (path + "/" + name + ".png").c_str(), 0);
    FreeImage_Unload(bitmap);
}

// Captures the first loading frame drawn after the logos ended.
e2e::Action CaptureFirstProgressFrame()
{
    return [](e2e::Pass& pass) {
        static bool captured = false;
        MainLoader* loader = MainLoader::Instance();
        if (captured || !loader || loader->GetState() == BaseLoader::kLogos)
            return;
        captured = true;
        LogLine("Test: progress picture from loading pass " + std::to_string(pass.Frame()));
        pass.Capture("progress");
    };
}

TEST(LoadingScreen, ShowsBothLogosThenTheProgressPictureWithItsIndicator)
{
    e2e::Game game;
    // Logo 1 is fully shown from about 1 s to 2 s, logo 2 from about 4 s to
    // 5 s (20 ms a pass, three start-up passes).
    game.At(e2e::LoadingFrame(80), e2e::Capture("logo1"));
    game.At(e2e::LoadingFrame(230), e2e::Capture("logo2"));
    for (int pass = 2; pass < 500; ++pass)
        game.At(e2e::LoadingFrame(pass), CaptureFirstProgressFrame());
    game.CloseAtGameFrame(2);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_GT(run.loadingPasses, 290) << run.Describe();

    for (const char* name : { "logo1", "logo2", "progress" })
        KeepFrame(run.Frame(name), std::string("loading-") + name);

    e2e::Image logo1 = run.Frame("logo1");
    ASSERT_FALSE(logo1.Empty()) << run.Describe();
    // The studio logo's top bar, its flame, and the black screen around it.
    EXPECT_TRUE(Near(DesignPixel(logo1, kLogoLeft + 300, kLogoTop + 90), 232, 232, 240))
        << Describe(DesignPixel(logo1, kLogoLeft + 300, kLogoTop + 90));
    EXPECT_TRUE(Near(DesignPixel(logo1, kLogoLeft + 120, kLogoTop + 120), 250, 196, 60))
        << Describe(DesignPixel(logo1, kLogoLeft + 120, kLogoTop + 120));
    EXPECT_TRUE(Near(DesignPixel(logo1, 100, 100), 0, 0, 0)) << Describe(DesignPixel(logo1, 100, 100));

    e2e::Image logo2 = run.Frame("logo2");
    ASSERT_FALSE(logo2.Empty()) << run.Describe();
    // The engine logo's hexagon: the first logo is gone.
    EXPECT_TRUE(Near(DesignPixel(logo2, kLogoLeft + 360, kLogoTop + 118), 40, 110, 170))
        << Describe(DesignPixel(logo2, kLogoLeft + 360, kLogoTop + 118));
    EXPECT_TRUE(Near(DesignPixel(logo2, kLogoLeft + 40, kLogoTop + 40), 236, 240, 244))
        << Describe(DesignPixel(logo2, kLogoLeft + 40, kLogoTop + 40));

    e2e::Image progress = run.Frame("progress");
    ASSERT_FALSE(progress.Empty()) << run.Describe();
    // The dim valley fills the screen (the lit one has barely started to
    // show): sky at the top, hills below.
    EXPECT_TRUE(Near(DesignPixel(progress, 512, 4), 14, 16, 30, 16)) << Describe(DesignPixel(progress, 512, 4));
    EXPECT_TRUE(Near(DesignPixel(progress, 100, 700), 40, 44, 58, 16)) << Describe(DesignPixel(progress, 100, 700));
    // The indicator: five stripes 40 pixels apart on the dark bar, all lit.
    for (int i = 0; i < 5; ++i) {
        std::array<int, 4> stripe = DesignPixel(progress, 432 + 40 * i, 670);
        EXPECT_GT(stripe[0], 150) << "stripe " << i << ": " << Describe(stripe);
    }
    EXPECT_TRUE(Near(DesignPixel(progress, 432 + 20, 670), 20, 22, 32, 16)) << Describe(DesignPixel(progress, 452, 670));
    // The loading text over the bar.
    int lit = 0;
    for (int x = 312; x < 712; ++x)
        lit += DesignPixel(progress, x, 600)[0] > 150 ? 1 : 0;
    EXPECT_GT(lit, 20);
}

} // namespace
