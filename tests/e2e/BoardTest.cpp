// The board in the running demo: the first scene drawn once the level-change
// cover has faded out, clicks on named nodes reaching quest logic, and the
// door leading through a fade into the second scene.
#include "tests/e2e/GameHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace {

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
    frame.KeepAsPng("board_scene1");
    EXPECT_TRUE(e2e::Near(frame.AtDesign(820, 150), { 250, 244, 214 })) << "moon";
    EXPECT_TRUE(e2e::Near(frame.AtDesign(180, 520), { 70, 42, 24 })) << "door";
    EXPECT_TRUE(e2e::Near(frame.AtDesign(512, 250), { 37, 30, 67 })) << "night sky";
    EXPECT_TRUE(e2e::Near(frame.AtDesign(250, 720), { 36, 80, 46 })) << "grass";
    // The interface came back when the main menu closed: the inventory bar.
    EXPECT_TRUE(e2e::Near(frame.AtDesign(512, 762), { 36, 44, 68 })) << "inventory bar";
}

TEST(Board, ClicksOnNamedNodesReachQuestLogic)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(360, 640)); // the lantern
    game.At(e2e::GameFrame(kSceneShown + 2), e2e::ClickDesign(512, 250)); // sky: scenery only
    game.At(e2e::GameFrame(kSceneShown + 4), e2e::ClickDesign(880, 705)); // the stone over the key
    game.CloseAtGameFrame(kSceneShown + 6);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Lantern", "Game: Click item: Stone" })) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Game: Click item: "), 2) << run.Describe();
}

TEST(Board, DoorLeadsThroughTheCoverIntoTheSecondScene)
{
    e2e::Game game;
    game.At(e2e::GameFrame(1), e2e::UnlockTheValleysDoor());
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(180, 520));
    // While the cover fades in, the scene takes no clicks.
    game.At(e2e::GameFrame(kSceneShown + 4), e2e::ClickDesign(360, 640));
    game.At(e2e::GameFrame(kSceneShown + 6), e2e::Capture("covering"));
    game.At(e2e::GameFrame(kSceneShown + 14), e2e::Capture("covered"));
    game.At(e2e::GameFrame(kSceneShown + 50), e2e::Capture("scene2"));
    game.At(e2e::GameFrame(kSceneShown + 51), e2e::ClickDesign(240, 400)); // the book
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
    scene2.KeepAsPng("board_scene2");
    // The moon darkens as the cover grows, then the board is black.
    int moonCovering = e2e::Brightness(covering.AtDesign(820, 150));
    EXPECT_LT(moonCovering, 650);
    EXPECT_GT(moonCovering, 100);
    EXPECT_LT(e2e::Brightness(covered.AtDesign(820, 150)), 40);
    EXPECT_TRUE(e2e::Near(scene2.AtDesign(400, 366), { 240, 232, 214 })) << "candle";
    EXPECT_TRUE(e2e::Near(scene2.AtDesign(240, 400), { 210, 180, 80 })) << "book";
    EXPECT_TRUE(e2e::Near(scene2.AtDesign(512, 250), { 107, 70, 49 })) << "wall (jpg)";
    // The room holds one picture of each format the game reads.
    EXPECT_TRUE(e2e::Near(scene2.AtDesign(700, 200), { 250, 244, 214 })) << "moon in the window (bmp)";
    EXPECT_TRUE(e2e::Near(scene2.AtDesign(660, 320), { 30, 40, 90 })) << "window glass (bmp)";
    EXPECT_TRUE(e2e::Near(scene2.AtDesign(615, 646), { 176, 128, 52 })) << "rug stripe (pcx)";
    EXPECT_TRUE(e2e::Near(scene2.AtDesign(600, 641), { 120, 30, 36 })) << "rug (pcx)";
    // The candle's picture is clear beside its body: the wall shows through.
    std::array<int, 4> wall = scene2.AtDesign(520, 371);
    EXPECT_TRUE(e2e::Near(scene2.AtDesign(381, 371), { wall[0], wall[1], wall[2] }, 6)) << "beside the candle (tga alpha)";
    EXPECT_TRUE(e2e::Near(scene2.AtDesign(400, 380), { 240, 232, 214 })) << "candle body (tga)";
    std::string engineLog = run.SaveFile("debug.log");
    ASSERT_NE(engineLog.find("scene2/rug.pcx"), std::string::npos) << "the engine log is written";
    EXPECT_EQ(engineLog.find("Image could not be loaded"), std::string::npos);
    EXPECT_EQ(engineLog.find("Image not found"), std::string::npos);
}

} // namespace
