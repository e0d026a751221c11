// When little changes on screen, the game draws only where its frame
// differs from the one before (the back buffer keeps the rest). Here a
// player's first minutes are played with every frame drawn: the question
// for the name with its blinking caret, the main menu with the pointer over
// its buttons, the choice of difficulty, the valley with the pointer going
// over its things (hover pictures, tooltips, the video, the particles) and
// the diary with its clock. Every frame drawn in boxes is also drawn whole
// and the two compared: they must be the same to the byte. The cursor is
// drawn in the frames, so its moves are part of it.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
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
    return levels && levels->currentLevelId == "scene1" && !Shown("MainMenu") && board && board->fadeWindow
        && !board->fadeWindow->isVisible;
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

} // namespace
