// The board in the running demo: the first scene drawn once the level-change
// cover has faded out, clicks on named nodes reaching quest logic, and the
// door leading through a fade into the second scene.
#include "tests/e2e/GameHarness.h"

#include "engine/EngineLib.h"
#include "engine/window/Window.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The design is fitted into the window keeping its proportions.
struct Fit {
    double scale = 1.0;
    int offsetX = 0;
    int offsetY = 0;
};

Fit FitOf(int width, int height)
{
    Fit fit;
    fit.scale = std::min(width / 1024.0, height / 768.0);
    fit.offsetX = int((width - fit.scale * 1024.0) * 0.5);
    fit.offsetY = int((height - fit.scale * 768.0) * 0.5);
    return fit;
}

std::array<int, 4> DesignPixel(const e2e::Image& image, int x, int y)
{
    Fit fit = FitOf(image.width, image.height);
    return image.At(fit.offsetX + int(x * fit.scale), fit.offsetY + int(y * fit.scale));
}

// A left click on a design point of the game's window, whatever its size.
e2e::Action ClickDesign(int x, int y)
{
    return [=](e2e::Pass& pass) {
        ENG_Window* window = CEngineLib::Peek()->window;
        Fit fit = FitOf(window->width, window->height);
        int wx = fit.offsetX + int(x * fit.scale + 0.5);
        int wy = fit.offsetY + int(y * fit.scale + 0.5);
        pass.MouseMove(wx, wy);
        pass.MouseButton(SDL_BUTTON_LEFT, true, wx, wy);
        pass.MouseButton(SDL_BUTTON_LEFT, false, wx, wy);
    };
}

::testing::AssertionResult Near(const std::array<int, 4>& p, std::array<int, 3> expected, int tolerance = 16)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[size_t(i)] - expected[size_t(i)]) > tolerance)
            return ::testing::AssertionFailure() << "pixel " << p[0] << "," << p[1] << "," << p[2] << " expected "
                                                 << expected[0] << "," << expected[1] << "," << expected[2];
    return ::testing::AssertionSuccess();
}

int Brightness(const std::array<int, 4>& p) { return p[0] + p[1] + p[2]; }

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

// The cover that hides the first level's entry has faded out by then.
constexpr int kSceneShown = 30;

TEST(Board, FirstSceneIsDrawnInTheWindow)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), e2e::Capture("scene1"));
    game.CloseAtGameFrame(kSceneShown + 1);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(run.GameLog(),
        { "Game: StartGame", "Game: QUItemManager: Load level: ", " Load Level Map scene1", "Finalizing: GameBoard..." }))
        << run.Describe();
    e2e::Image frame = run.Frame("scene1");
    ASSERT_FALSE(frame.Empty());
    KeepFrame(frame, "board_scene1");
    EXPECT_TRUE(Near(DesignPixel(frame, 820, 150), { 250, 244, 214 })) << "moon";
    EXPECT_TRUE(Near(DesignPixel(frame, 180, 520), { 70, 42, 24 })) << "door";
    EXPECT_TRUE(Near(DesignPixel(frame, 512, 250), { 37, 30, 67 })) << "night sky";
    EXPECT_TRUE(Near(DesignPixel(frame, 512, 720), { 36, 80, 46 })) << "grass";
}

TEST(Board, ClicksOnNamedNodesReachQuestLogic)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), ClickDesign(360, 640)); // the lantern
    game.At(e2e::GameFrame(kSceneShown + 2), ClickDesign(512, 250)); // sky: scenery only
    game.At(e2e::GameFrame(kSceneShown + 4), ClickDesign(880, 705)); // the key
    game.CloseAtGameFrame(kSceneShown + 6);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Lantern", "Game: Click item: Key" })) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Game: Click item: "), 2) << run.Describe();
}

TEST(Board, DoorLeadsThroughTheCoverIntoTheSecondScene)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), ClickDesign(180, 520));
    // While the cover fades in, the scene takes no clicks.
    game.At(e2e::GameFrame(kSceneShown + 4), ClickDesign(360, 640));
    game.At(e2e::GameFrame(kSceneShown + 6), e2e::Capture("covering"));
    game.At(e2e::GameFrame(kSceneShown + 14), e2e::Capture("covered"));
    game.At(e2e::GameFrame(kSceneShown + 50), e2e::Capture("scene2"));
    game.At(e2e::GameFrame(kSceneShown + 51), ClickDesign(240, 400)); // the book
    game.CloseAtGameFrame(kSceneShown + 52);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Door", "Game: QUItemManager: Load level: scene1",
                                      " Load Level Map scene2", "Game: Click item: Book" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Game: Click item: Lantern"), 0);

    e2e::Image covering = run.Frame("covering");
    e2e::Image covered = run.Frame("covered");
    e2e::Image scene2 = run.Frame("scene2");
    ASSERT_FALSE(covering.Empty() || covered.Empty() || scene2.Empty());
    KeepFrame(scene2, "board_scene2");
    // The moon darkens as the cover grows, then the board is black.
    int moonCovering = Brightness(DesignPixel(covering, 820, 150));
    EXPECT_LT(moonCovering, 650);
    EXPECT_GT(moonCovering, 100);
    EXPECT_LT(Brightness(DesignPixel(covered, 820, 150)), 40);
    EXPECT_TRUE(Near(DesignPixel(scene2, 400, 366), { 240, 232, 214 })) << "candle";
    EXPECT_TRUE(Near(DesignPixel(scene2, 240, 400), { 210, 180, 80 })) << "book";
    EXPECT_TRUE(Near(DesignPixel(scene2, 512, 250), { 107, 70, 49 })) << "wall";
}

} // namespace
