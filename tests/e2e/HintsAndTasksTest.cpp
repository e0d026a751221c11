// Hints and tasks in the running demo: the valley lists its first task with
// a hint (the stone that hides the key); the hint button arms
// ("hint_activate"), the quest hint shows that hint, and closing it starts
// the button's discharge and recharge, seen in captured frames of the
// charge indicator; the tasks and the hint follow the quest.
//
// The first level entry leaves the in-game interface hidden for the main
// menu; until the menus play the game, an action shows it as their play
// button will.
#include "tests/e2e/GameHarness.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/sound/SoundManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/TextNode.h"
#include "widgets/BaseGUI.h"
#include "widgets/ButtonHint.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using e2e::ProbeLine;

constexpr int kSceneShown = 30;
// Design points: the hint button's centre, the quest hint's close button,
// the task list's collapse strip, the key.
constexpr int kHintX = 56, kHintY = 720;
constexpr int kCloseX = 512, kCloseY = 434;
constexpr int kTaskStripX = 1012, kTaskStripY = 300;
constexpr int kKeyX = 880, kKeyY = 705;

std::string Join(const std::vector<std::string>& ids)
{
    std::string text;
    for (const std::string& id : ids)
        text += (text.empty() ? "" : ",") + id;
    return text;
}

// Logs the hint button's state with its indicator level, the task list and
// the quest hint, and whether a sound of the "Sound" channel was heard.
e2e::Action Report(const std::string& tag, const std::string& sound = "")
{
    return [=](e2e::Pass&) {
        WidgetManager* windows = WidgetManager::Instance();
        std::string line = "probe: " + tag;
        if (auto* hint = dynamic_cast<ButtonHint*>(windows->FindWidget("Hint")))
            line += std::string(hint->shown ? " shown" : " hidden") + (hint->IsArmed() ? " armed" : " idle")
                + (hint->IsCharging() ? (hint->discharging ? " emptying" : " filling") : " ready") + " level "
                + std::to_string(hint->IndicatorLevel()) + " at " + std::to_string(hint->x) + ","
                + std::to_string(hint->y);
        if (auto* tasks = dynamic_cast<WidgetTasks*>(windows->FindWidget("TasksList")))
            line += " tasks [" + Join(tasks->TaskIds()) + "] hints [" + Join(tasks->HintIds()) + "]"
                + (tasks->collapsed ? " collapsed" : " open");
        if (WidgetBase* popup = windows->FindWidget("WindowQuestHint")) {
            line += std::string(" popup ") + (popup->shown ? "shown" : "hidden");
            auto* window = dynamic_cast<WidgetBaseMap*>(popup);
            Node* text = window ? window->FindNode("TextQuestHint") : nullptr;
            if (auto* textNode = dynamic_cast<TextNode*>(text); textNode && popup->shown)
                line += " [" + Platform::Utf8FromWide(textNode->text) + "]";
        }
        if (!sound.empty()) {
            SoundManager* sounds = SoundManager::Instance();
            int error = 0;
            const bool heard = audio::GetActivity(sounds->GetSoundHandle("Sound", sound)) == audio::kPlaying
                || sounds->GetSoundTime("Sound", sound, &error, true) > 0.0;
            line += " " + sound + (heard ? " heard" : " silent");
        }
        LogLine(line + " |");
    };
}

int LevelOf(const std::string& line)
{
    size_t at = line.find(" level ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7);
}

// Blue pixels (the ready button's picture) in a square of the frame.
int BluePixels(const e2e::Image& image, int designX, int designY, int half)
{
    auto a = e2e::DesignToWindow(image.width, image.height, designX - half, designY - half);
    auto b = e2e::DesignToWindow(image.width, image.height, designX + half, designY + half);
    int count = 0;
    for (int y = std::max(a[1], 0); y < std::min(b[1], image.height); ++y)
        for (int x = std::max(a[0], 0); x < std::min(b[0], image.width); ++x) {
            auto p = image.At(x, y);
            if (p[2] > p[0] + 40 && p[2] > 120)
                ++count;
        }
    return count;
}

TEST(HintsAndTasks, TheHintButtonArmsShowsTheHintAndRechargesWithItsIndicator)
{
    e2e::Game game;
    // 50 ms a frame: the 3 s discharge is 60 frames, the 10 s recharge 200.
    game.frameMs = 50;
    const int shown = kSceneShown, armedAt = shown + 20, closeAt = armedAt + 10;
    game.At(e2e::GameFrame(shown + 18), Report("ready"));
    game.At(e2e::GameFrame(shown + 18), e2e::Capture("ready"));
    // A button acts on the release, the pass after the press.
    game.At(e2e::GameFrame(armedAt), e2e::ClickDesign(kHintX, kHintY));
    game.At(e2e::GameFrame(armedAt + 2), Report("armed", "hint_activate"));
    game.At(e2e::GameFrame(armedAt + 8), e2e::Capture("popup"));
    game.At(e2e::GameFrame(armedAt + 8), Report("popup"));
    game.At(e2e::GameFrame(closeAt), e2e::ClickDesign(kCloseX, kCloseY));
    game.At(e2e::GameFrame(closeAt + 2), Report("used"));
    // Half way through the discharge, at its end, half way and at the end
    // of the recharge (frames counted from the close).
    game.At(e2e::GameFrame(closeAt + 30), Report("emptying"));
    game.At(e2e::GameFrame(closeAt + 30), e2e::Capture("emptying"));
    game.At(e2e::GameFrame(closeAt + 65), Report("empty"));
    game.At(e2e::GameFrame(closeAt + 65), e2e::Capture("empty"));
    game.At(e2e::GameFrame(closeAt + 161), Report("filling"));
    game.At(e2e::GameFrame(closeAt + 161), e2e::Capture("filling"));
    // A press on the charging button says so on the speech line.
    game.At(e2e::GameFrame(closeAt + 170), e2e::ClickDesign(kHintX, kHintY));
    game.At(e2e::GameFrame(closeAt + 172), [](e2e::Pass&) {
        LogLine("probe: say [" + BaseGUI::Current()->sayTextId + "] |");
    });
    game.At(e2e::GameFrame(closeAt + 258), Report("almost"));
    game.At(e2e::GameFrame(closeAt + 265), Report("full"));
    game.At(e2e::GameFrame(closeAt + 265), e2e::Capture("full"));
    game.CloseAtGameFrame(closeAt + 266);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();

    std::string ready = ProbeLine(log, "ready");
    EXPECT_NE(ready.find(" shown idle ready "), std::string::npos) << ready;
    // The key lies hidden under the stone: the hint points at the stone.
    EXPECT_NE(ready.find("tasks [task_find_key,task_open_door] hints [hint_move_stone]"), std::string::npos) << ready;
    std::string armed = ProbeLine(log, "armed");
    EXPECT_NE(armed.find(" armed ready "), std::string::npos) << armed;
    EXPECT_NE(armed.find("hint_activate heard"), std::string::npos) << armed;
    EXPECT_NE(ProbeLine(log, "popup").find("popup shown [The flat stone by the path looks as if someone has moved it.]"),
        std::string::npos)
        << ProbeLine(log, "popup");
    std::string used = ProbeLine(log, "used");
    EXPECT_NE(used.find(" idle emptying "), std::string::npos) << used;
    EXPECT_NE(ProbeLine(log, "emptying").find(" emptying "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "empty").find(" filling "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "filling").find(" filling "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "almost").find(" filling "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "full").find(" idle ready "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "say").find("[ChargingButtonHint]"), std::string::npos) << run.Describe();
    // The indicator (72 rows): half after 1.5 s of emptying, a little after
    // the discharge, half after 5 s of filling.
    EXPECT_NEAR(LevelOf(ProbeLine(log, "emptying")), 36, 4);
    EXPECT_LE(LevelOf(ProbeLine(log, "empty")), 6);
    EXPECT_NEAR(LevelOf(ProbeLine(log, "filling")), 36, 4);

    e2e::Image readyFrame = run.Frame("ready");
    e2e::Image popup = run.Frame("popup");
    e2e::Image emptying = run.Frame("emptying");
    e2e::Image empty = run.Frame("empty");
    e2e::Image filling = run.Frame("filling");
    e2e::Image full = run.Frame("full");
    ASSERT_FALSE(readyFrame.Empty() || popup.Empty() || emptying.Empty() || empty.Empty() || filling.Empty()
        || full.Empty());
    readyFrame.KeepAsPng("hint_ready");
    popup.KeepAsPng("hint_popup");
    emptying.KeepAsPng("hint_emptying");
    empty.KeepAsPng("hint_empty");
    filling.KeepAsPng("hint_filling");
    full.KeepAsPng("hint_full");
    // The button's blue disc: whole when ready, none when empty, about
    // half of it while emptying and while filling.
    const int whole = BluePixels(readyFrame, kHintX, kHintY, 34);
    EXPECT_GT(whole, 1500);
    EXPECT_LT(BluePixels(empty, kHintX, kHintY, 34), whole / 10);
    EXPECT_NEAR(BluePixels(emptying, kHintX, kHintY, 34), whole / 2, whole / 6);
    EXPECT_NEAR(BluePixels(filling, kHintX, kHintY, 34), whole / 2, whole / 6);
    EXPECT_GT(BluePixels(full, kHintX, kHintY, 34), whole * 9 / 10);
    // Filling reveals the picture from its bottom edge up.
    EXPECT_GT(BluePixels(filling, kHintX, kHintY + 17, 17), BluePixels(filling, kHintX, kHintY - 17, 17) * 3);
}

// Pixels of the rectangle (design units) that are light text on the
// task list's dark panel.
int LightPixels(const e2e::Image& image, int left, int top, int right, int bottom)
{
    auto a = e2e::DesignToWindow(image.width, image.height, left, top);
    auto b = e2e::DesignToWindow(image.width, image.height, right, bottom);
    int count = 0;
    for (int y = std::max(a[1], 0); y < std::min(b[1], image.height); ++y)
        for (int x = std::max(a[0], 0); x < std::min(b[0], image.width); ++x)
            if (e2e::Brightness(image.At(x, y)) > 500)
                ++count;
    return count;
}

TEST(HintsAndTasks, TheTaskListFollowsTheQuestAndOpensUnderTheMouse)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown + 10), e2e::Capture("folded"));
    game.At(e2e::GameFrame(kSceneShown + 20), e2e::MoveDesign(kTaskStripX, kTaskStripY));
    game.At(e2e::GameFrame(kSceneShown + 60), Report("first"));
    game.At(e2e::GameFrame(kSceneShown + 60), e2e::Capture("first"));
    // The stone over the key is pushed aside (it slides for 0.8 s), then
    // the key is taken.
    game.At(e2e::GameFrame(kSceneShown + 61), e2e::ClickDesign(kKeyX, kKeyY));
    game.At(e2e::GameFrame(kSceneShown + 63), Report("stone moved"));
    game.At(e2e::GameFrame(kSceneShown + 106), e2e::ClickDesign(kKeyX, kKeyY));
    game.At(e2e::GameFrame(kSceneShown + 108), Report("key taken"));
    game.At(e2e::GameFrame(kSceneShown + 109), e2e::MoveDesign(kTaskStripX, kTaskStripY));
    game.At(e2e::GameFrame(kSceneShown + 145), Report("second"));
    game.At(e2e::GameFrame(kSceneShown + 145), e2e::Capture("second"));
    game.CloseAtGameFrame(kSceneShown + 146);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();

    std::string first = ProbeLine(log, "first");
    EXPECT_NE(first.find("tasks [task_find_key,task_open_door] hints [hint_move_stone] open"), std::string::npos)
        << first;
    std::string moved = ProbeLine(log, "stone moved");
    EXPECT_NE(moved.find("tasks [task_find_key,task_open_door] hints [hint_find_key]"), std::string::npos) << moved;
    std::string taken = ProbeLine(log, "key taken");
    EXPECT_NE(taken.find("tasks [task_open_door] hints [hint_open_door]"), std::string::npos) << taken;
    EXPECT_EQ(e2e::CountLines(log, "Empty task: "), 0) << run.Describe();

    e2e::Image firstFrame = run.Frame("first");
    e2e::Image second = run.Frame("second");
    ASSERT_FALSE(firstFrame.Empty() || second.Empty());
    firstFrame.KeepAsPng("tasks_first");
    second.KeepAsPng("tasks_second");
    // The open panel (x 804 to 1024) shows its header in its band and the
    // line of the first task below it.
    EXPECT_GT(LightPixels(firstFrame, 870, 150, 950, 190), 40);
    EXPECT_GT(LightPixels(firstFrame, 830, 240, 1010, 275), 40);
    EXPECT_GT(LightPixels(second, 830, 240, 1010, 275), 40);
    // The tab's arrow points the way a click moves the panel: into the
    // screen while folded away at the edge (its broad end at the right),
    // back out while open (its broad end at the left).
    e2e::Image folded = run.Frame("folded");
    ASSERT_FALSE(folded.Empty());
    folded.KeepAsPng("tasks_folded");
    EXPECT_GT(LightPixels(folded, 1010, 272, 1024, 328), LightPixels(folded, 996, 272, 1010, 328) + 20);
    EXPECT_GT(LightPixels(firstFrame, 776, 272, 790, 328), LightPixels(firstFrame, 790, 272, 804, 328) + 20);
}

} // namespace
