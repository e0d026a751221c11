// The demo's loading screen as the player sees it: the two logos one after
// the other, then the progress picture with the load indicator, in frames
// captured from the running game.
#include "game/MainLoader.h"
#include "app/SystemDebug.h"
#include "engine/render/Textures.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/UserPlayersManager.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/XServer.h"
#include "scene/GameBoard.h"
#include "widgets/BaseGUI.h"
#include "menus/WidgetInputDialogBox.h"
#include "menus/WidgetPlayers.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int kLogoLeft = 512 - 240;
constexpr int kLogoTop = 384 - 120;

std::string Describe(const std::array<int, 4>& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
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
    // 5 s (20 ms a pass, three start-up passes), left to run their course.
    game.loadingFrameMs = 20;
    game.clickThroughLogos = false;
    game.At(e2e::LoadingFrame(80), e2e::Capture("logo1"));
    game.At(e2e::LoadingFrame(230), e2e::Capture("logo2"));
    for (int pass = 2; pass < 500; ++pass)
        game.At(e2e::LoadingFrame(pass), CaptureFirstProgressFrame());
    game.CloseAtGameFrame(2);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_GT(run.loadingPasses, 290) << run.Describe();

    for (const char* name : { "logo1", "logo2", "progress" })
        run.Frame(name).KeepAsPng(std::string("loading-") + name);

    e2e::Image logo1 = run.Frame("logo1");
    ASSERT_FALSE(logo1.Empty()) << run.Describe();
    // The studio logo's top bar, its flame, and the black screen around it.
    EXPECT_TRUE(e2e::Near(logo1.AtDesign(kLogoLeft + 300, kLogoTop + 90), { 232, 232, 240 }, 12));
    EXPECT_TRUE(e2e::Near(logo1.AtDesign(kLogoLeft + 120, kLogoTop + 120), { 250, 196, 60 }, 12));
    EXPECT_TRUE(e2e::Near(logo1.AtDesign(100, 100), { 0, 0, 0 }, 12));

    e2e::Image logo2 = run.Frame("logo2");
    ASSERT_FALSE(logo2.Empty()) << run.Describe();
    // The engine logo's hexagon: the first logo is gone.
    EXPECT_TRUE(e2e::Near(logo2.AtDesign(kLogoLeft + 360, kLogoTop + 118), { 40, 110, 170 }, 12));
    EXPECT_TRUE(e2e::Near(logo2.AtDesign(kLogoLeft + 40, kLogoTop + 40), { 236, 240, 244 }, 12));

    e2e::Image progress = run.Frame("progress");
    ASSERT_FALSE(progress.Empty()) << run.Describe();
    // The dim valley fills the screen (the lit one has barely started to
    // show): sky at the top, hills below.
    EXPECT_TRUE(e2e::Near(progress.AtDesign(512, 4), { 14, 16, 30 }, 16));
    EXPECT_TRUE(e2e::Near(progress.AtDesign(100, 700), { 40, 44, 58 }, 16));
    // The indicator: five stripes 40 pixels apart on the dark bar, all lit.
    for (int i = 0; i < 5; ++i) {
        std::array<int, 4> stripe = progress.AtDesign(432 + 40 * i, 670);
        EXPECT_GT(stripe[0], 150) << "stripe " << i << ": " << Describe(stripe);
    }
    EXPECT_TRUE(e2e::Near(progress.AtDesign(432 + 20, 670), { 20, 22, 32 }, 16));
    // The loading text over the bar.
    int lit = 0;
    for (int x = 312; x < 712; ++x)
        lit += progress.AtDesign(x, 600)[0] > 150 ? 1 : 0;
    EXPECT_GT(lit, 20);
}

TEST(LoadingScreen, IsDrawnAtTheDisplayRateNotAsFastAsTheMachineCan)
{
    // The game's clock hardly moves and nothing else waits between passes:
    // only the loading screen's own pacing (60 a second offscreen) spaces
    // the frames.
    e2e::Game game;
    game.frameMs = 1;
    game.loadingFrameMs = 1;
    game.passSleepMs = 0;
    static std::chrono::steady_clock::time_point first;
    game.At(e2e::LoadingFrame(10), [](e2e::Pass&) { first = std::chrono::steady_clock::now(); });
    game.At(e2e::LoadingFrame(70), [](e2e::Pass& pass) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - first);
        LogLine("Test: 60 loading passes took " + std::to_string(ms.count()) + " ms");
        pass.Close();
    });
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    int line = e2e::FindLine(log, "Test: 60 loading passes took ");
    ASSERT_GE(line, 0) << run.Describe();
    long ms = std::atol(log[size_t(line)].substr(log[size_t(line)].find("took ") + 5).c_str());
    // 60 frames at 60 a second take a second (less some slack for the
    // clock's whole milliseconds); unpaced they take a few milliseconds each.
    EXPECT_GE(ms, 60 * 15) << log[size_t(line)];
}

// The level the game starts in is built while the loading screen shows, off
// the main thread: the map the level's entry takes is the one built then,
// and its pictures are in the driver before the game's first frame, so that
// entering it builds nothing more.
TEST(LoadingScreen, TheFirstLevelIsBuiltDuringItAndEnteredAsBuilt)
{
    e2e::Game game;
    static std::string map;
    static const LMap* builtDuringLoading = nullptr;
    game.At(e2e::EveryLoadingPass(), [](e2e::Pass&) {
        QUItemManager* questLogic = QUItemManager::Peek();
        if (questLogic && map.empty())
            map = QULevelManager::Instance()->GetLevel(questLogic->StartLevelId()).mapFile;
        MapPreloader* preloader = MapPreloader::Peek();
        if (!preloader || map.empty())
            return;
        if (const LMap* cached = preloader->FindCached(map))
            builtDuringLoading = cached;
    });
    game.At(e2e::GameFrame(1), [](e2e::Pass& pass) {
        MapPreloader* preloader = MapPreloader::Peek();
        const LMap* entered = preloader ? preloader->FindCached(map) : nullptr;
        LogLine("Test: first level's map " + map + (builtDuringLoading ? " built during loading" : " not built")
            + (entered && entered == builtDuringLoading ? ", entered as built" : ", entered another")
            + ", uploads waiting " + std::to_string(ENG_Textures::PostedCount()) + ", current "
            + QULevelManager::Instance()->currentLevelId);
        pass.Close();
    });
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    const int line = e2e::FindLine(log, "Test: first level's map ");
    ASSERT_GE(line, 0) << run.Describe();
    EXPECT_NE(log[size_t(line)].find(" built during loading, entered as built, uploads waiting 0, current "),
        std::string::npos) << log[size_t(line)];
    // The game did enter a level with a map.
    EXPECT_EQ(log[size_t(line)].find("map  "), std::string::npos) << log[size_t(line)];
    EXPECT_GE(e2e::FindLine(log, " Load Level Map "), 0) << run.Describe();
}

// The windows the game opens as it starts (the main menu, and on a first
// start the players window over it) have their pictures made and in the
// driver while the loading screen shows, so that the game's first frame
// makes none of them.
TEST(LoadingScreen, TheWindowsTheStartOpensHaveTheirPicturesBeforeItsFirstFrame)
{
    e2e::Game game;
    game.At(e2e::GameFrame(1), [](e2e::Pass& pass) {
        std::string line = "Test: pictures to make:";
        for (const char* name : { "MainMenu", "WindowPlayers" }) {
            auto* window = dynamic_cast<WidgetBaseMap*>(WidgetManager::Instance()->FindWidget(name));
            line += std::string(" ") + name + " " + (window ? std::to_string(window->UnbuiltPictures().size()) : "none");
        }
        line += ", uploads waiting " + std::to_string(ENG_Textures::PostedCount()) + ", profiles "
            + std::to_string(UserPlayersManager::Instance()->GetPlayers().size());
        LogLine(line);
        pass.Close();
    });
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    const int line = e2e::FindLine(log, "Test: pictures to make:");
    ASSERT_GE(line, 0) << run.Describe();
    EXPECT_NE(log[size_t(line)].find("pictures to make: MainMenu 0 WindowPlayers 0, uploads waiting 0, profiles 0"),
        std::string::npos) << log[size_t(line)];
}

// What the game's first frame would make otherwise is made during the
// loading screen: on a first start (no profile yet) the players window's
// name dialog, and on a display that takes pictures the cursor's first
// picture, which the first frame then shows from the window's keeping
// instead of drawing it again.
TEST(LoadingScreen, TheFirstStartsDialogAndTheCursorsFirstPictureAreMadeDuringIt)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::Game game;
    game.PlayOn(x);
    static const WidgetBase* madeDuringLoading = nullptr;
    static int drawnDuringLoading = -1;
    game.At(e2e::EveryLoadingPass(), [](e2e::Pass&) {
        if (WidgetManager* windows = WidgetManager::Peek())
            madeDuringLoading = windows->FindWidget("WindowAddPlayerName");
        if (BaseGUI* gui = BaseGUI::Current())
            drawnDuringLoading = gui->CursorPicturesDrawn();
    });
    game.At(e2e::GameFrame(3), [](e2e::Pass& pass) {
        const BaseGUI* gui = BaseGUI::Current();
        LogLine("Test: cursor pictures drawn during loading " + std::to_string(drawnDuringLoading) + ", drawn "
            + std::to_string(gui->CursorPicturesDrawn()) + ", shown again " + std::to_string(gui->CursorPicturesShownAgain())
            + (gui->CursorIsPicture() ? ", a picture" : ", drawn in the frames"));
        // The players window opens the dialog it holds (on Play, with no
        // profile yet).
        auto* players = dynamic_cast<WidgetPlayers*>(WidgetManager::Instance()->FindWidget("WindowPlayers"));
        const WidgetBase* dialog = players ? players->nameDialog.get() : nullptr;
        LogLine(std::string("Test: the players window's name dialog was ")
            + (dialog && dialog == madeDuringLoading ? "made during loading" : "made later"));
        pass.Close();
    });
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_GE(e2e::FindLine(log, "Test: the players window's name dialog was made during loading"), 0) << run.Describe();
    EXPECT_GE(e2e::FindLine(log, "Test: cursor pictures drawn during loading 1, drawn 1, shown again 1, a picture"), 0)
        << run.Describe();
}

} // namespace
