// The game's interface in the running demo: the animated cursor drawn at the
// mouse and switching its sequence over a clickable node (the key, once the
// stone over it is pushed aside), the tooltip of the node under the mouse,
// the debug overlay's text in debug mode, the music started by the first
// level and the sounds of clicks.
#include "tests/e2e/GameHarness.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "scene/GameBoard.h"
#include "widgets/BaseGUI.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTooltip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using e2e::ProbeLine;

// The cover that hides the first level's entry has faded out by then.
constexpr int kSceneShown = 30;
// The key lies under a stone: clicked at the key's place at kSceneShown,
// the stone has slid aside (0.8 s) by then.
constexpr int kKeyShown = kSceneShown + 45;

// Design points of the first scene.
constexpr int kSkyX = 512, kSkyY = 250;
constexpr int kKeyX = 880, kKeyY = 705;
constexpr int kLanternX = 360, kLanternY = 640;

// Logs the GUI's cursor kind with the animated cursor's sequence and step,
// and the tooltip window's state, text and box.
e2e::Action ReportInterface(const std::string& tag)
{
    return [=](e2e::Pass&) {
        BaseGUI* gui = BaseGUI::Current();
        std::string line = "probe: " + tag + " kind " + std::to_string(gui->cursorKind);
        if (gui->cursorAnimation)
            line += " sequence " + std::to_string(gui->cursorAnimation->currentSequence) + " step "
                + std::to_string(gui->cursorAnimation->GetPosition(gui->cursorAnimation->currentSequence));
        if (auto* tooltip = dynamic_cast<WidgetTooltip*>(WidgetManager::Instance()->FindWidget("Tooltip")))
            line += std::string(" tooltip ") + (tooltip->shown ? "shown [" : "hidden [")
                + Platform::Utf8FromWide(tooltip->text) + "] box " + std::to_string(tooltip->box.left) + ","
                + std::to_string(tooltip->box.top) + "," + std::to_string(tooltip->box.width) + ","
                + std::to_string(tooltip->box.height);
        LogLine(line);
    };
}

// Logs the playlist "game" (whether it plays, and its state) and whether a
// sound's stream plays or has played (its position moved).
e2e::Action ReportSound(const std::string& tag, const std::string& channel, const std::string& sound)
{
    return [=](e2e::Pass&) {
        std::string line = "probe: " + tag;
        if (Playlist* game = PlaylistManager::Instance()->Find("game")) {
            PlaylistState state = game->ReadActualState();
            line += std::string(" playlist ") + (state.play && state.active ? "plays " : "waits ")
                + PlaylistStateName(state);
        }
        SoundManager* sounds = SoundManager::Instance();
        audio::Handle stream = sounds->GetSoundHandle(channel, sound);
        int error = 0;
        double position = sounds->GetSoundTime(channel, sound, &error, true);
        bool heard = audio::GetActivity(stream) == audio::kPlaying || position > 0.0;
        line += " " + channel + "/" + sound + (heard ? " heard" : " silent");
        LogLine(line);
    };
}

// The animated cursor's step in a probe line, -1 when none.
int StepOf(const std::string& line)
{
    size_t at = line.find(" step ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 6);
}

// Pixels of the rectangle (window pixels) that pass the test.
template <class Test>
int CountPixels(const e2e::Image& image, int left, int top, int right, int bottom, Test test)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x)
            if (test(image.At(x, y)))
                ++count;
    return count;
}

// Pushes the stone off the key at kSceneShown; the mouse then waits over
// the sky.
void PushTheStone(e2e::Game& game)
{
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(kKeyX, kKeyY));
    game.At(e2e::GameFrame(kSceneShown + 1), e2e::MoveDesign(kSkyX, kSkyY));
}

TEST(GameInterface, TheCursorFollowsTheMouseAndShowsTheKindOfTheNodeUnderIt)
{
    e2e::Game game;
    PushTheStone(game);
    game.At(e2e::GameFrame(kKeyShown), e2e::MoveDesign(kSkyX, kSkyY));
    game.At(e2e::GameFrame(kKeyShown + 2), ReportInterface("sky"));
    game.At(e2e::GameFrame(kKeyShown + 2), e2e::Capture("sky"));
    game.At(e2e::GameFrame(kKeyShown + 3), e2e::MoveDesign(kKeyX, kKeyY));
    game.At(e2e::GameFrame(kKeyShown + 12), ReportInterface("key"));
    game.At(e2e::GameFrame(kKeyShown + 12), e2e::Capture("key"));
    game.At(e2e::GameFrame(kKeyShown + 24), ReportInterface("later"));
    game.At(e2e::GameFrame(kKeyShown + 25), e2e::MoveDesign(kSkyX, kSkyY));
    game.At(e2e::GameFrame(kKeyShown + 27), ReportInterface("away"));
    game.At(e2e::GameFrame(kKeyShown + 27), e2e::Capture("away"));
    game.CloseAtGameFrame(kKeyShown + 28);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // The key's mouse-over state "take" is kind 2, which shows sequence 2
    // with the tooltip of the key's text above the cursor.
    EXPECT_NE(ProbeLine(log, "sky").find("kind 0 sequence 0 step "), std::string::npos) << run.Describe();
    std::string key = ProbeLine(log, "key");
    EXPECT_NE(key.find("kind 2 sequence 2 step "), std::string::npos) << run.Describe();
    EXPECT_NE(key.find("tooltip shown [A rusty key]"), std::string::npos) << run.Describe();
    // The sequence plays on while the mouse stays over the key (180 ms a
    // step, 20 ms a frame).
    std::string later = ProbeLine(log, "later");
    EXPECT_NE(later.find("kind 2 sequence 2 step "), std::string::npos) << run.Describe();
    EXPECT_NE(StepOf(key), StepOf(later)) << key << "\n" << later;
    EXPECT_NE(ProbeLine(log, "away").find("kind 0 sequence 0 step 0 tooltip hidden"), std::string::npos)
        << run.Describe();

    e2e::Image sky = run.Frame("sky");
    e2e::Image over = run.Frame("key");
    e2e::Image away = run.Frame("away");
    ASSERT_FALSE(sky.Empty() || over.Empty() || away.Empty());
    sky.KeepAsPng("interface_cursor_sky");
    over.KeepAsPng("interface_cursor_key");

    // The pointer's light body just below its tip, which is the mouse
    // point; the dark night sky a little further off.
    auto skyPoint = e2e::DesignToWindow(sky.width, sky.height, kSkyX, kSkyY);
    EXPECT_GT(e2e::Brightness(sky.At(skyPoint[0] + 3, skyPoint[1] + 9)), 550) << "pointer body";
    EXPECT_LT(e2e::Brightness(sky.At(skyPoint[0] + 3, skyPoint[1] + 40)), 200) << "sky below the pointer";
    EXPECT_LT(e2e::Brightness(sky.At(skyPoint[0] - 6, skyPoint[1] + 9)), 200) << "sky left of the pointer";

    // Over the key the "take" sequence adds a hand at the pointer's lower
    // right; the default pointer has none there.
    auto keyPoint = e2e::DesignToWindow(over.width, over.height, kKeyX, kKeyY);
    auto skin = [](const std::array<int, 4>& p) {
        return std::abs(p[0] - 242) < 30 && std::abs(p[1] - 191) < 30 && std::abs(p[2] - 153) < 30;
    };
    EXPECT_GT(CountPixels(over, keyPoint[0] + 19, keyPoint[1] + 20, keyPoint[0] + 28, keyPoint[1] + 28, skin), 20);
    EXPECT_GT(e2e::Brightness(over.At(keyPoint[0] + 3, keyPoint[1] + 9)), 550) << "pointer body over the key";
    auto awayPoint = e2e::DesignToWindow(away.width, away.height, kSkyX, kSkyY);
    EXPECT_EQ(CountPixels(away, awayPoint[0] + 19, awayPoint[1] + 20, awayPoint[0] + 28, awayPoint[1] + 28, skin), 0);
}

TEST(GameInterface, TheTooltipOfTheNodeUnderTheMouseIsDrawnAboveIt)
{
    e2e::Game game;
    PushTheStone(game);
    game.At(e2e::GameFrame(kKeyShown), e2e::MoveDesign(kKeyX, kKeyY));
    game.At(e2e::GameFrame(kKeyShown + 2), ReportInterface("key"));
    game.At(e2e::GameFrame(kKeyShown + 2), e2e::Capture("tooltip"));
    game.At(e2e::GameFrame(kKeyShown + 3), e2e::MoveDesign(kSkyX, kSkyY));
    game.At(e2e::GameFrame(kKeyShown + 4), e2e::Capture("gone"));
    game.CloseAtGameFrame(kKeyShown + 5);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::string key = ProbeLine(run.GameLog(), "key");
    ASSERT_NE(key.find("tooltip shown [A rusty key] box "), std::string::npos) << run.Describe();
    // The box as the window placed it (design units): centred half a
    // cursor to the right of the mouse, its text line 30 above it.
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(key.c_str() + key.find(" box ") + 5, "%d,%d,%d,%d", &left, &top, &width, &height), 4);
    // (The mouse point is truncated to whole design units.)
    EXPECT_NEAR(left + width / 2, kKeyX + 16, 1);
    EXPECT_NEAR(top + height / 2, kKeyY - 30 + 4, 1);
    EXPECT_GT(width, 40);

    e2e::Image shown = run.Frame("tooltip");
    e2e::Image gone = run.Frame("gone");
    ASSERT_FALSE(shown.Empty() || gone.Empty());
    shown.KeepAsPng("interface_tooltip");
    auto a = e2e::DesignToWindow(shown.width, shown.height, left, top);
    auto b = e2e::DesignToWindow(shown.width, shown.height, left + width, top + height);
    auto light = [](const std::array<int, 4>& p) { return p[2] > 180 && e2e::Brightness(p) > 550; };
    int area = (b[0] - a[0] - 4) * (b[1] - a[1] - 4);
    // The bordered box over the scene with light letters on it; gone in the
    // next frame without a node under the mouse.
    int covered = 0;
    for (int y = a[1] + 2; y < b[1] - 2; ++y)
        for (int x = a[0] + 2; x < b[0] - 2; ++x)
            if (e2e::Brightness(shown.At(x, y)) + 60 < e2e::Brightness(gone.At(x, y))
                || e2e::Brightness(gone.At(x, y)) + 60 < e2e::Brightness(shown.At(x, y)))
                ++covered;
    // (Where the panel is as bright as the scene behind it, it does not count.)
    EXPECT_GT(covered, area / 3) << "the border picture covers the box";
    EXPECT_GT(CountPixels(shown, a[0] + 2, a[1] + 2, b[0] - 2, b[1] - 2, light), 20);
    EXPECT_EQ(CountPixels(gone, a[0] + 2, a[1] + 2, b[0] - 2, b[1] - 2, light), 0);
}

TEST(GameInterface, DebugModeDrawsTheOverlayText)
{
    auto textColour = [](const std::array<int, 4>& p) { return p[0] > 200 && p[1] > 200 && p[2] < 190; };
    int counts[2] = {};
    for (int debug = 0; debug < 2; ++debug) {
        e2e::Game game;
        if (debug)
            game.Box().WriteResource("cfg/debug.xml",
                "<SettingList><InitVars><var varID=\"DebugModeEnabled\" varVal=\"1\"/>"
                "<var varID=\"CheatsOn\" varVal=\"1\"/></InitVars></SettingList>");
        game.At(e2e::GameFrame(kSceneShown), e2e::MoveDesign(kSkyX, kSkyY));
        game.At(e2e::GameFrame(kSceneShown + 1), e2e::Capture("overlay"));
        game.CloseAtGameFrame(kSceneShown + 2);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        e2e::Image frame = run.Frame("overlay");
        ASSERT_FALSE(frame.Empty());
        if (debug)
            frame.KeepAsPng("interface_overlay");
        // The lines "In game mode", "Fps: ..." and "Cash: off" in the top
        // left corner, over the night sky.
        auto a = e2e::DesignToWindow(frame.width, frame.height, 8, 8);
        auto b = e2e::DesignToWindow(frame.width, frame.height, 200, 100);
        counts[debug] = CountPixels(frame, a[0], a[1], b[0], b[1], textColour);
    }
    EXPECT_EQ(counts[0], 0);
    EXPECT_GT(counts[1], 100);
}

TEST(GameInterface, TheFirstLevelStartsTheMusicAndClicksOnTheLanternTheStoneTheKeyAndTheDoorPlaySounds)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), ReportSound("entered", "Music", "theme1"));
    game.At(e2e::GameFrame(kSceneShown), ReportSound("before", "Sound", "item_found"));
    game.At(e2e::GameFrame(kSceneShown + 1), e2e::ClickDesign(kLanternX, kLanternY));
    game.At(e2e::GameFrame(kSceneShown + 2), ReportSound("lantern", "Sound", "Select"));
    // The stone over the key scrapes as it is pushed aside.
    game.At(e2e::GameFrame(kSceneShown + 3), e2e::ClickDesign(kKeyX, kKeyY));
    game.At(e2e::GameFrame(kSceneShown + 4), ReportSound("stone", "Sound", "stone_move"));
    game.At(e2e::GameFrame(kKeyShown + 3), e2e::ClickDesign(kKeyX, kKeyY));
    game.At(e2e::GameFrame(kKeyShown + 4), ReportSound("key", "Sound", "item_found"));
    // The door to the room (unlocked as the key would) sounds as it opens.
    game.At(e2e::GameFrame(kKeyShown + 5), e2e::UnlockTheValleysDoor());
    game.At(e2e::GameFrame(kKeyShown + 5), e2e::MoveDesign(180, 520));
    game.At(e2e::GameFrame(kKeyShown + 7), e2e::ClickDesign(180, 520));
    game.At(e2e::GameFrame(kKeyShown + 8), ReportSound("door", "Sound", "door_open"));
    game.CloseAtGameFrame(kKeyShown + 9);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "entered").find("Music/theme1 heard"), std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "before").find("Sound/item_found silent"), std::string::npos) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Lantern", "probe: lantern", "Game: Click item: Stone",
                                      "probe: stone", "Game: Click item: Key", "probe: key" }))
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "lantern").find("Sound/Select heard"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "stone").find("Sound/stone_move heard"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "key").find("Sound/item_found heard"), std::string::npos) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Door", "probe: door" })) << run.Describe();
    EXPECT_NE(ProbeLine(log, "door").find("Sound/door_open heard"), std::string::npos) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "bad qTaskID"), 0) << run.Describe();
}

} // namespace
