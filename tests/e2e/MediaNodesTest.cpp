// The first scene's animation and particle nodes in the running demo, and a
// video node added to its sky in a copy (the clip of the video tests):
// drawn with the video's subtitles, and the video's end running the level
// task named after its node. A level loaded under the main menu keeps its
// video still until the menu goes.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "quest/QUItemManager.h"
#include "quest/UserPlayersManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "scene/VideoNode.h"
#include "widgets/WidgetBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>

namespace {

// Logs whether the game map's video node is playing.
e2e::Action LogVideoState(const std::string& label)
{
    return [label](e2e::Pass&) {
        LMap* map = GameBoard::Instance()->gameMap.get();
        auto* video = map ? dynamic_cast<VideoNode*>(map->GetNode("Clip")) : nullptr;
        LogLine("Probe " + label + ": " + (!video ? "no video node" : video->video.IsPlaying() ? "playing" : "not playing"));
    };
}

// The level-change cover has faded out by then, and the first subtitle is up.
constexpr int kSceneShown = 40;

TEST(MediaNodes, TheFirstSceneShowsTheGemTheVideoWithSubtitlesAndTheParticles)
{
    e2e::Game game;
    e2e::AddClipToTheValley(game.Box());
    game.At(e2e::GameFrame(kSceneShown), e2e::Capture("media"));
    game.At(e2e::GameFrame(kSceneShown), LogVideoState("shown"));
    game.CloseAtGameFrame(kSceneShown + 1);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(run.GameLog(), { " Load Level Map scene1", "Probe shown: playing" })) << run.Describe();
    e2e::Image frame = run.Frame("media");
    ASSERT_FALSE(frame.Empty());
    frame.KeepAsPng("media_scene1");
    // The gem's resting frame, in the grass.
    std::array<int, 4> gem = frame.AtDesign(505, 600);
    EXPECT_GT(gem[1], 120) << gem[0] << "," << gem[1] << "," << gem[2];
    // Subtitle letters (light yellow) in their box under the video.
    int lit = 0;
    for (int y = 412; y < 440; ++y)
        for (int x = 330; x < 730; ++x) {
            std::array<int, 4> p = frame.AtDesign(x, y);
            lit += (p[0] > 180 && p[1] > 160 && p[2] > 100) ? 1 : 0;
        }
    EXPECT_GT(lit, 40);
    // Sparks (white-hot, added up) over the lantern's top.
    int brightest = 0;
    for (int y = 580; y < 620; ++y)
        for (int x = 340; x < 380; ++x) {
            std::array<int, 4> p = frame.AtDesign(x, y);
            brightest = std::max(brightest, p[0] + p[1] + p[2]);
        }
    EXPECT_GT(brightest, 600);
    // The video's picture differs from the night sky around it.
    std::array<int, 4> video = frame.AtDesign(530, 330);
    EXPECT_GT(std::abs(video[0] - 37) + std::abs(video[1] - 30) + std::abs(video[2] - 67), 60)
        << video[0] << "," << video[1] << "," << video[2];
}

TEST(MediaNodes, TheVideosEndRunsTheLevelTaskNamedAfterItsNode)
{
    e2e::Game game;
    // In this copy the valley has the clip, and its level a task list for
    // the video's end: it leads into the second scene.
    e2e::AddClipToTheValley(game.Box());
    game.Box().WriteResource("quitem/LevelList.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LevelList>\n"
        "  <Level id=\"scene1\" nodeMapFile=\"resources/maps/scene1.xml\" "
        "itemFile=\"resources/quitem/scene1_item.xml\" GameModeT=\"quest\">\n"
        "    <Tasks ID=\"Clip_Complete\"><task taskID=\"loadLevel\" text=\"scene2\"/></Tasks>\n"
        "  </Level>\n"
        "  <Level id=\"scene2\" nodeMapFile=\"resources/maps/scene2.xml\" "
        "itemFile=\"resources/quitem/scene2_item.xml\" GameModeT=\"quest\" levelBackID=\"scene1\"/>\n"
        "</LevelList>\n");
    // The video lasts 4 s: 200 frames of 20 ms.
    game.At(e2e::GameFrame(150), LogVideoState("before the end"));
    game.CloseAtGameFrame(300);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { " Load Level Map scene1", "Probe before the end: playing",
                                      "Game: QUItemManager: Load level: scene1", " Load Level Map scene2" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Game: Click item: "), 0);
}

TEST(MediaNodes, WithTheMapCacheOnTheDoorsMapIsLoadedInTheBackgroundAndDrawnWhenTaken)
{
    e2e::Game game;
    game.Box().WriteResource("cfg/gameplay.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SettingList><InitVars>"
        "<var varID=\"PenaltyEnable\" varVal=\"0\"/><var varID=\"CashEnabled\" varVal=\"1\"/>"
        "</InitVars></SettingList>\n");
    game.At(e2e::GameFrame(1), e2e::UnlockTheValleysDoor());
    // The click waits for the worker, which may have other maps of the
    // valley to load before the door's on a busy machine.
    game.At(e2e::GameFrame(kSceneShown - 1), [](e2e::Pass&) {
        if (MapPreloader* preloader = MapPreloader::Peek())
            preloader->WaitIdle();
    });
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(180, 520)); // the door
    game.At(e2e::GameFrame(kSceneShown + 50), e2e::Capture("scene2"));
    game.CloseAtGameFrame(kSceneShown + 51);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // The worker loaded the door's map while the valley was shown; the
    // level change only took it.
    EXPECT_TRUE(e2e::InOrder(log, { " Load Level Map scene1", "maps/scene2.xml", "Game: Click item: Door",
                                      " Load Level Map scene2" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "maps/scene2.xml"), 1) << run.Describe();
    const int door = e2e::FindLine(log, "maps/scene2.xml");
    ASSERT_GE(door, 0);
    EXPECT_NE(log[size_t(door)].find("Game: Loading map file: "), std::string::npos) << log[size_t(door)];
    e2e::Image scene2 = run.Frame("scene2");
    ASSERT_FALSE(scene2.Empty());
    std::array<int, 4> book = scene2.AtDesign(240, 400);
    EXPECT_LT(std::abs(book[0] - 210) + std::abs(book[1] - 180) + std::abs(book[2] - 80), 40)
        << book[0] << "," << book[1] << "," << book[2];
}

// A quit request (SIGTERM) while the video plays ends the loop in the pass
// that receives it, and the game shuts down in order.
TEST(MediaNodes, AQuitWhileTheVideoPlaysEndsTheLoopAtOnce)
{
    e2e::Game game;
    e2e::AddClipToTheValley(game.Box());
    game.At(e2e::GameFrame(kSceneShown), LogVideoState("at the quit"));
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) { raise(SIGTERM); });
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose);
    EXPECT_EQ(run.gameFrames, kSceneShown);
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Probe at the quit: playing", "Finalizing: GameBoard...", "Finalizing: Close application." }))
        << run.Describe();
    EXPECT_NE(run.SaveFile("users.xml").find("cPManager"), std::string::npos);
}

// The video's picture and whether the menu's pause holds it.
e2e::Action LogVideoPicture(const std::string& label)
{
    return [label](e2e::Pass&) {
        LMap* map = GameBoard::Instance()->gameMap.get();
        auto* video = map ? dynamic_cast<VideoNode*>(map->GetNode("Clip")) : nullptr;
        if (!video) {
            LogLine("Probe " + label + ": no video node");
            return;
        }
        LogLine("Probe " + label + ": picture " + std::to_string(video->video.PictureNumber()) + " held "
            + (video->video.IsPausedByManager() ? "yes" : "no"));
    };
}

int PictureOf(const std::vector<std::string>& log, const std::string& label)
{
    const int line = e2e::FindLine(log, "Probe " + label + ": picture ");
    if (line < 0)
        return -100;
    const std::string& text = log[size_t(line)];
    return std::stoi(text.substr(text.find(": picture ") + 10));
}

// The game is restarted under the main menu, as a switch of player there
// restarts it (here by code): the valley is loaded again under the menu.
// Its new video waits, picture and sound, until the player's Play (and
// choice of difficulty) takes the menu away.
TEST(MediaNodes, AVideoLoadedUnderTheMainMenuWaitsForTheMenuToGo)
{
    e2e::Game game;
    game.mainMenu = e2e::Game::Menu::Stays;
    e2e::AddClipToTheValley(game.Box());
    const std::string save = game.Box().SaveFolder();
    std::filesystem::create_directories(save);
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Ann\" mId=\"Ann\" "
                                         "mActivePlayer=\"1\" mFullScreen=\"0\"/></mPlayers></cPManager>\n";
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        if (UserPlayersManager::PlayerPtr player = UserPlayersManager::Instance()->GetCurrentPlayer())
            QUItemManager::Instance()->RestartGame("new", player->mName);
    });
    game.At(e2e::GameFrame(kSceneShown + 20), LogVideoPicture("under the menu"));
    game.At(e2e::GameFrame(kSceneShown + 60), LogVideoPicture("later under the menu"));
    e2e::ClickAt(game, kSceneShown + 61, 512, 330); // Play
    e2e::ClickAt(game, kSceneShown + 81, 512, 334); // Easy
    game.At(e2e::GameFrame(kSceneShown + 130), LogVideoPicture("after the menu"));
    game.CloseAtGameFrame(kSceneShown + 131);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, " Load Level Map scene1"), 2) << run.GameLogText();
    EXPECT_NE(e2e::FindLine(log, "Probe under the menu: picture "), -1) << run.GameLogText();
    EXPECT_NE(e2e::FindLine(log, "Probe under the menu: picture 0 held yes"), -1) << run.GameLogText();
    EXPECT_NE(e2e::FindLine(log, "Probe later under the menu: picture 0 held yes"), -1) << "the video stands still";
    EXPECT_GT(PictureOf(log, "after the menu"), 0) << run.GameLogText();
    EXPECT_NE(e2e::FindLine(log, "Probe after the menu: picture "), -1);
    EXPECT_NE(e2e::FindLine(log, " held no", e2e::FindLine(log, "Probe after the menu")), -1);
}

} // namespace
