// Modal windows over the running game, the attic entered by code and the
// rest by a player's clicks and keys: what the game draws over its interface (the burst that greets a found object at
// the item bar) stays under the pause menu, the main menu and the question
// whether to quit, dimmed with the rest of the game.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "quest/QUItemManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using e2e::ProbeLine;

constexpr int kSceneShown = 30;

bool Shown(const std::string& window)
{
    auto* found = dynamic_cast<WidgetBaseMap*>(WidgetManager::Instance()->FindWidget(window));
    return found && found->shown && !found->IsAnimating();
}

// The brightest pixel (red + green + blue) of a square of the design.
int Brightest(const e2e::Image& image, int x, int y, int half)
{
    int best = 0;
    for (int dy = -half; dy <= half; dy += 2)
        for (int dx = -half; dx <= half; dx += 2)
            best = std::max(best, e2e::Brightness(image.AtDesign(x + dx, y + dy)));
    return best;
}

// A player of the demo who has chosen a difficulty and answered the
// tutorial's question.
std::shared_ptr<e2e::Sandbox> WithAPlayer()
{
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string save = box->SaveFolder();
    std::filesystem::create_directories(save);
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" "
                                         "mId=\"Anna\" mActivePlayer=\"1\" mFullScreen=\"0\" "
                                         "mDifficultyLevel=\"resources/difficulties/easy.xml\" "
                                         "mTutorialEnable=\"0\" mTutorialEnableAsked=\"1\"/></mPlayers></cPManager>\n";
    return box;
}

TEST(ModalWindows, TheFoundBurstAtTheItemBarStaysUnderThePauseMenuTheMainMenuAndTheQuitQuestion)
{
    e2e::Game game(WithAPlayer());
    game.frameMs = 50;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = "attic";
        QUItemManager::Instance()->RunEffectTask(task, false);
    });
    // The lantern where the attic's map puts it: found, it flies to the bar,
    // where its entry bursts into sparks once it lands.
    const int found = kSceneShown + 70;
    game.At(e2e::GameFrame(found), e2e::ClickDesign(330, 190));
    // Once the burst shines, the player pauses the game (Escape).
    auto paused = std::make_shared<bool>(false);
    auto seen = std::make_shared<int>(0);
    game.At(e2e::EveryGameFrame(), [paused, seen](e2e::Pass& pass) {
        if (*paused || pass.Frame() <= found)
            return;
        // The burst of the lantern's entry: a copy of "InventoryFire" named
        // after the entry.
        QUItemManager* quest = QUItemManager::Instance();
        Node* fire = nullptr;
        for (Node* node : quest->gameMap ? quest->gameMap->AllNodes() : std::vector<Node*>())
            if (node->name.rfind("InventoryFire", 0) == 0 && node->name != "InventoryFire" && node->visible)
                fire = node;
        if (!fire)
            return;
        // A few frames for the sparks to fly out.
        if (++*seen < 4)
            return;
        *paused = true;
        char where[64];
        std::snprintf(where, sizeof where, "%d %d", int(fire->GetPosX()), int(fire->GetPosY()));
        LogLine(std::string("probe: burst at ") + where + " |");
        pass.Capture("burst");
        pass.KeyDown(SDLK_ESCAPE);
        pass.KeyUp(SDLK_ESCAPE);
    });
    // The pause menu, then its "Main menu", then Escape in the main menu:
    // each captured once it stands.
    auto step = std::make_shared<int>(0);
    game.At(e2e::EveryGameFrame(), [paused, step](e2e::Pass& pass) {
        if (!*paused)
            return;
        // A player's click: to the button, press, hold, release.
        const int menuX = 272 + 240, menuY = 224 + 262; // the pause menu's "Main menu"
        switch (*step) {
        case 0:
            if (!Shown("WindowPauseMenu"))
                return;
            pass.Capture("pause");
            e2e::MoveDesign(menuX, menuY)(pass);
            break;
        case 1:
            e2e::PressDesign(menuX, menuY)(pass);
            break;
        case 2:
            e2e::ReleaseDesign(menuX, menuY)(pass);
            break;
        case 3:
            if (!Shown("MainMenu"))
                return;
            pass.Capture("menu");
            pass.KeyDown(SDLK_ESCAPE);
            pass.KeyUp(SDLK_ESCAPE);
            break;
        case 4:
            if (!Shown("WindowExit"))
                return;
            pass.Capture("quit");
            LogLine("probe: all seen |");
            break;
        case 5:
            break;
        default:
            return;
        }
        ++*step;
    });
    game.maxGameFrames = found + 900;
    game.At(e2e::EveryGameFrame(), [step](e2e::Pass& pass) {
        if (*step == 6)
            pass.Close();
    });
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    ASSERT_NE(ProbeLine(log, "all seen"), "") << run.Describe();
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(ProbeLine(log, "burst at").c_str(), "probe: burst at %d %d", &x, &y), 2) << run.Describe();

    const e2e::Image burst = run.Frame("burst");
    burst.KeepAsPng("modal_burst");
    const int bright = Brightest(burst, x, y, 24);
    EXPECT_GT(bright, 720) << "the burst shines at the bar";
    for (const char* name : { "pause", "menu", "quit" }) {
        const e2e::Image frame = run.Frame(name);
        frame.KeepAsPng(std::string("modal_burst_under_") + name);
        // Dimmed by half under the pause menu and the quit question, hidden
        // under the main menu: nowhere near the burst's own light.
        EXPECT_LT(Brightest(frame, x, y, 24), bright * 6 / 10) << name;
    }
}

} // namespace
