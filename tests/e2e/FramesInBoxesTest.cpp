// When little changes on screen, the game draws only where its frame
// differs from the one before (the back buffer keeps the rest). Here a
// player's first minutes are played with every frame drawn: the question
// for the name with its blinking caret, the main menu with the pointer over
// its buttons, the choice of difficulty, the valley with the pointer going
// over its things (hover pictures, tooltips, the video, the particles) and
// the diary with its clock. Every frame drawn in boxes is also drawn whole
// and the two compared: they must be the same to the byte. On the offscreen
// display the cursor is drawn in the frames, so its moves are part of it.
//
// On a real X server the animated cursor goes through the window system as
// a picture: the pointer moving over the still valley draws no frame, and
// the picture the server shows is the game's cursor. A frame drawn in boxes
// reaches the window as those boxes only, and the window shows, pixel for
// pixel, the frame the game drew.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/window/Window.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "widgets/BaseGUI.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Shown(const char* name)
{
    WidgetManager* windows = WidgetManager::Peek();
    const WidgetBase* window = windows ? windows->FindWidget(name) : nullptr;
    return window && window->shown;
}

bool InValley()
{
    QULevelManager* levels = QULevelManager::Peek();
    GameBoard* board = GameBoard::Peek();
    WidgetManager* windows = WidgetManager::Peek();
    const WidgetBase* fade = windows ? windows->FindWidget("Fade") : nullptr;
    return levels && levels->currentLevelId == "scene1" && !Shown("MainMenu") && board && board->gameStarted && fade
        && !fade->isVisible;
}

// The player's first minutes, decided from what is shown.
struct Player {
    enum Step { Name, Menu, Difficulty, Valley, Diary, Done } step = Name;
    int since = 0; // passes in this step

    void Next(Step next)
    {
        step = next;
        since = 0;
    }

    void Play(e2e::Pass& pass)
    {
        ++since;
        switch (step) {
        case Name:
            // The caret blinks for a while, then the offered name is taken.
            if (Shown("WindowAddPlayerName") && since == 150) {
                e2e::Press(SDLK_RETURN)(pass);
                Next(Menu);
            }
            break;
        case Menu:
            if (since < 120) {
                // Over the buttons and off them again.
                const int ys[] = { 330, 384, 438, 492, 200 };
                if (since % 8 == 0)
                    e2e::MoveDesign(512 + since % 3, ys[(since / 8) % 5])(pass);
            } else if (since == 120) {
                e2e::ClickDesign(512, 330)(pass);
            } else if (Shown("WindowDifficulties") && since > 150) {
                e2e::ClickDesign(512, 498)(pass);
                Next(Difficulty);
            }
            break;
        case Difficulty:
            if (InValley())
                Next(Valley);
            break;
        case Valley:
            // Across the sky, the lantern, the chest, the door and the gem,
            // a few points a pass, with rests.
            if (since < 400) {
                const int points[][2] = { { 600, 300 }, { 360, 640 }, { 650, 650 }, { 180, 560 }, { 500, 700 },
                    { 860, 712 }, { 530, 330 } };
                const int leg = (since / 50) % 7, next = (leg + 1) % 7, t = since % 50;
                if (t < 30) {
                    const int x = points[leg][0] + (points[next][0] - points[leg][0]) * t / 30;
                    const int y = points[leg][1] + (points[next][1] - points[leg][1]) * t / 30;
                    e2e::MoveDesign(x, y)(pass);
                }
            } else if (since == 400) {
                e2e::MoveDesign(968, 720)(pass);
            } else if (since == 420) {
                e2e::ClickDesign(968, 720)(pass);
                Next(Diary);
            }
            break;
        case Diary:
            // The diary's clock ticks while the pointer rests on the page.
            if (since == 10)
                e2e::MoveDesign(420, 400)(pass);
            if (since == 200) {
                // The first time, the notes button opens the diary's new
                // page; the notepad afterwards.
                const bool shown = Shown("WindowNotepad") || Shown("WindowInformationMap");
                LogLine(std::string("boxes test: diary ") + (shown ? "shown" : "hidden"));
                Next(Done);
            }
            break;
        case Done:
            pass.Close();
            break;
        }
    }
};

TEST(FramesInBoxes, AFrameDrawnOnlyWhereItChangedIsTheWholeFrame)
{
    e2e::Game game;
    game.mainMenu = e2e::Game::Menu::Stays;
    game.drawEveryFrame = true;
    game.checkFramesInBoxes = true;
    game.passSleepMs = 0;
    game.maxGameFrames = 3000;
    game.timeoutSeconds = 600;
    auto player = std::make_shared<Player>();
    game.At(e2e::EveryGameFrame(), [player](e2e::Pass& pass) { player->Play(pass); });
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << "the player got stuck\n" << run.Describe();
    EXPECT_NE(e2e::FindLine(run.GameLog(), "boxes test: diary shown"), -1) << run.Describe();
    std::printf("%d game frames, %d drawn in boxes\n", run.gameFrames, run.framesInBoxes);
    EXPECT_EQ(run.framesInBoxesDiffering, 0) << run.Describe();
    // The caret, the hover pictures, the cursor and the clock are small
    // changes: most frames are drawn in boxes.
    EXPECT_GT(run.framesInBoxes, run.gameFrames / 4) << run.Describe();
}

// The valley without what moves by itself (its particles, the gem's glint,
// the title's sway, the idle hint), so that only the pointer moves.
void StillValley(e2e::Sandbox& box)
{
    box.CopyResources();
    auto rewrite = [&box](const std::string& file, const std::string& from, const std::string& to) {
        std::string text = test::ReadFile(box.Resources() + "/" + file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        text.replace(at, from.size(), to);
        box.WriteResource(file, text);
    };
    auto dropLines = [&box](const std::string& file, const std::string& holding) {
        std::istringstream in(test::ReadFile(box.Resources() + "/" + file));
        std::string text, line;
        while (std::getline(in, line))
            if (line.find(holding) == std::string::npos)
                text += line + "\n";
        box.WriteResource(file, text);
    };
    dropLines("maps/scene1.xml", "<partnode");
    rewrite("maps/scene1.xml", "<animnode item_id=\"Gem\" file=\"resources/animations/gem/gem.xml\" sequence=\"0\"",
        "<node item_id=\"Gem\" file=\"resources/animations/gem/gem_0.png\"");
    rewrite("scripts/demo.lua", "runEffect(\"swayOrnament\"", "tostring(\"swayOrnament\"");
    rewrite("cfg/gameplay.xml", "varID=\"HintIdleTime\" varVal=\"10000\"", "varID=\"HintIdleTime\" varVal=\"100000000\"");
}

TEST(FramesInBoxes, OnARealDisplayThePointerMovesTheCursorWithoutAFrame)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::Game game;
    StillValley(game.Box());
    game.PlayOn(x);
    game.drawEveryFrame = true;
    game.passSleepMs = 0;
    struct Figures {
        int drawn = 0;
        int valley = -1;
    };
    auto figures = std::make_shared<Figures>();
    constexpr int kRestX = 600, kRestY = 250, kAwayX = 700, kAwayY = 200;
    game.At(e2e::EveryGameFrame(), [figures](e2e::Pass& pass) {
        if (figures->valley < 0) {
            if (InValley() && pass.Frame() > 60)
                figures->valley = pass.Frame();
            return;
        }
        const int since = pass.Frame() - figures->valley;
        // Rest in the sky first: the video ends, the cursor settles.
        if (since == 1)
            e2e::XMoveDesign(kRestX, kRestY)(pass);
        if (since == 600) {
            BaseGUI* gui = BaseGUI::Current();
            LogLine(std::string("boxes test: cursor ")
                + (gui && gui->CursorIsPicture() ? "is a picture" : "is drawn"));
            // The animated cursor has come round many times: most of its
            // pictures come back from the window's keeping, not drawn again.
            if (gui && gui->CursorPicturesShownAgain() > gui->CursorPicturesDrawn())
                LogLine("boxes test: cursor pictures mostly shown again");
            pass.Capture("rest");
        }
        if (since == 601)
            figures->drawn = pass.GameFramesDrawn();
        // Back and forth across the empty sky, then away.
        if (since > 601 && since < 700)
            e2e::XMoveDesign(500 + (since % 20) * 10, 180 + (since % 7) * 10)(pass);
        if (since == 700) {
            e2e::XMoveDesign(kAwayX, kAwayY)(pass);
            LogLine("boxes test: the moves drew " + std::to_string(pass.GameFramesDrawn() - figures->drawn)
                + " frames");
        }
        if (since == 720)
            pass.Capture("away");
        if (since == 722)
            pass.Close();
    });
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    ASSERT_NE(e2e::FindLine(log, "boxes test: cursor is a picture"), -1) << run.Describe();
    EXPECT_NE(e2e::FindLine(log, "boxes test: cursor pictures mostly shown again"), -1) << run.Describe();
    EXPECT_NE(e2e::FindLine(log, "boxes test: the moves drew 0 frames"), -1) << run.Describe();
    // Where the pointer rested, the frame shows what it shows with the
    // pointer away: the cursor is not in the frames.
    const e2e::Image rest = run.Frame("rest"), away = run.Frame("away");
    ASSERT_FALSE(rest.Empty());
    ASSERT_FALSE(away.Empty());
    int differing = 0;
    for (int dy = -4; dy < 40; ++dy)
        for (int dx = -4; dx < 40; ++dx)
            differing += rest.AtDesign(kRestX + dx, kRestY + dy) != away.AtDesign(kRestX + dx, kRestY + dy);
    EXPECT_EQ(differing, 0) << "the cursor is drawn in the frame";
}

// The valley as shipped moves in a few places (its particles, the gem's
// glint, the title's sway) and those frames reach the window as boxes: at
// each look the window holds what the game drew, the last whole frame's
// pixels where nothing moved since, the boxes' where something did.
TEST(FramesInBoxes, OnARealDisplayAFrameShownInBoxesIsTheFrameDrawn)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::XScreen screen(x.Display());
    ASSERT_TRUE(screen.Open());
    e2e::Game game;
    game.env = x.Environment();
    game.drawEveryFrame = true;
    game.passSleepMs = 0;
    constexpr int kFirstLook = 120, kLooks = 3, kApart = 40;
    for (int look = 0; look < kLooks; ++look) {
        const std::string name = "look" + std::to_string(look);
        const int frame = kFirstLook + look * kApart;
        game.At(e2e::GameFrame(frame), e2e::Capture(name));
        // The next pass waits, the frame captured on the screen.
        game.At(e2e::GameFrame(frame + 1), [](e2e::Pass&) {
            LogLine("boxes test: frames shown in boxes "
                + std::to_string(CEngineLib::Instance()->window->framesPresentedInBoxes));
        });
        game.At(e2e::GameFrame(frame + 1), e2e::Signal(name));
        game.At(e2e::GameFrame(frame + 1), e2e::WaitForSignal(name + " seen"));
    }
    game.CloseAtGameFrame(kFirstLook + kLooks * kApart);
    e2e::Running running = game.Start();
    std::vector<e2e::Image> seen;
    std::array<int, 4> window {};
    for (int look = 0; look < kLooks; ++look) {
        const std::string name = "look" + std::to_string(look);
        ASSERT_TRUE(game.Box().WaitForSignal(name, 240000));
        window = screen.GameWindow();
        seen.push_back(screen.Grab(false));
        game.Box().Signal(name + " seen");
    }
    e2e::Result run = running.Wait();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    int inBoxes = 0;
    for (const std::string& line : log)
        if (line.find("boxes test: frames shown in boxes ") != std::string::npos)
            inBoxes = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
    EXPECT_GT(inBoxes, kApart) << "most frames of the valley are shown in boxes";
    for (int look = 0; look < kLooks; ++look) {
        const e2e::Image drawn = run.Frame("look" + std::to_string(look));
        ASSERT_EQ(drawn.width, window[2]);
        ASSERT_EQ(drawn.height, window[3]);
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x) {
                const std::array<int, 4> a = drawn.At(x, y), b = seen[size_t(look)].At(window[0] + x, window[1] + y);
                if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                    if (differing++ == 0)
                        firstX = x, firstY = y;
                }
            }
        EXPECT_EQ(differing, 0) << "look " << look << ": the window differs from the frame drawn, first at "
                                << firstX << "," << firstY;
    }
}

} // namespace
