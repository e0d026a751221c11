// The same program, data, input, clock and seed draw the same frames, run
// after run, whatever the timing of the game's threads: two games play the
// same script side by side at different paces (the map preloader, which
// loads the valley and, with the map cache on, the room behind its door in
// the background, gets more or less of the machine between passes), and
// every frame captured is the same to the byte. The script goes by what is
// shown, so the frames of both runs show the same moments: the valley's
// lantern sparks and mist, the stone pushed aside and the key flown into
// the bag with its trail, the chest's hover sparkles, then the room taken
// from the cache and the book's hover sparkles.
#include "tests/e2e/GameHarness.h"

#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/MapPreloader.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

bool LevelShown(const char* level)
{
    QULevelManager* levels = QULevelManager::Peek();
    GameBoard* board = GameBoard::Peek();
    WidgetManager* windows = WidgetManager::Peek();
    const WidgetBase* menu = windows ? windows->FindWidget("MainMenu") : nullptr;
    const WidgetBase* fade = windows ? windows->FindWidget("Fade") : nullptr;
    return levels && levels->currentLevelId == level && !(menu && menu->shown) && board && board->gameStarted && fade
        && !fade->isVisible;
}

constexpr int kEvery = 10;
constexpr int kValleyPasses = 120;
constexpr int kRoomPasses = 80;

std::vector<std::string> FrameNames()
{
    std::vector<std::string> names;
    for (int v = kEvery; v <= kValleyPasses; v += kEvery)
        names.push_back("valley" + std::to_string(v));
    for (int r = kEvery; r <= kRoomPasses; r += kEvery)
        names.push_back("room" + std::to_string(r));
    return names;
}

// Game frames counted from the one that first showed the level.
struct Shown {
    int valley = -1;
    int room = -1;
};

std::unique_ptr<e2e::Game> SameScript(int passSleepMs)
{
    auto game = std::make_unique<e2e::Game>();
    game->randomSeed = 2718;
    game->frameMs = 50;
    game->passSleepMs = passSleepMs;
    game->levelLoadsAtOnce = false;
    game->Box().WriteResource("cfg/gameplay.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SettingList><InitVars>"
        "<var varID=\"PenaltyEnable\" varVal=\"0\"/><var varID=\"CashEnabled\" varVal=\"1\"/>"
        "</InitVars></SettingList>\n");
    auto shown = std::make_shared<Shown>();
    game->At(e2e::EveryGameFrame(), [shown](e2e::Pass& pass) {
        if (shown->valley < 0) {
            if (LevelShown("scene1")) {
                shown->valley = pass.Frame();
                e2e::UnlockTheValleysDoor()(pass);
            }
            return;
        }
        if (shown->room < 0) {
            const int v = pass.Frame() - shown->valley;
            if (v == 2 || v == 30) // the stone, then the key under it
                e2e::ClickDesign(860, 712)(pass);
            if (v == 31 || v == 100)
                e2e::MoveDesign(600, 300)(pass);
            if (v == 70)
                e2e::MoveDesign(650, 650)(pass); // over the chest
            if (v % kEvery == 0 && v <= kValleyPasses)
                pass.Capture("valley" + std::to_string(v));
            // The door's map is taken from the cache once the worker has it.
            if (v == kValleyPasses)
                if (MapPreloader* preloader = MapPreloader::Peek())
                    preloader->WaitIdle();
            if (v == kValleyPasses + 1)
                e2e::ClickDesign(180, 520)(pass);
            if (v > kValleyPasses + 1 && LevelShown("scene2"))
                shown->room = pass.Frame();
            return;
        }
        const int r = pass.Frame() - shown->room;
        if (r == 5)
            e2e::MoveDesign(240, 400)(pass); // over the book
        if (r % kEvery == 0)
            pass.Capture("room" + std::to_string(r));
        if (r == kRoomPasses)
            pass.Close();
    });
    return game;
}

// The pixels that differ and the box around them.
struct Difference {
    int pixels = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

Difference Compare(const e2e::Image& a, const e2e::Image& b)
{
    Difference d;
    d.x0 = a.width;
    d.y0 = a.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                ++d.pixels;
                d.x0 = std::min(d.x0, x);
                d.y0 = std::min(d.y0, y);
                d.x1 = std::max(d.x1, x);
                d.y1 = std::max(d.y1, y);
            }
    return d;
}

} // namespace

TEST(SameRun, TwoRunsAtDifferentPacesDrawTheSameFrames)
{
    // Side by side: the two share the machine as they go.
    std::unique_ptr<e2e::Game> quick = SameScript(0);
    std::unique_ptr<e2e::Game> slow = SameScript(5);
    e2e::Running runningQuick = quick->Start();
    e2e::Running runningSlow = slow->Start();
    const e2e::Result a = runningQuick.Wait();
    const e2e::Result b = runningSlow.Wait();
    ASSERT_EQ(a.exitCode, 0) << a.Describe();
    ASSERT_EQ(b.exitCode, 0) << b.Describe();
    for (const e2e::Result* run : { &a, &b }) {
        const std::vector<std::string> log = run->GameLog();
        // The room was loaded in the background while the valley was shown.
        EXPECT_TRUE(e2e::InOrder(log, { " Load Level Map scene1", "maps/scene2.xml", "Game: Click item: Door",
                                          " Load Level Map scene2" }))
            << run->Describe();
        EXPECT_NE(e2e::FindLine(log, "Game: Click item: Key"), -1) << run->Describe();
        EXPECT_FALSE(run->forcedClose) << run->Describe();
    }

    for (const std::string& name : FrameNames()) {
        const e2e::Image fa = a.Frame(name);
        const e2e::Image fb = b.Frame(name);
        ASSERT_FALSE(fa.Empty() || fb.Empty()) << name;
        ASSERT_TRUE(fa.width == fb.width && fa.height == fb.height) << name;
        const Difference d = Compare(fa, fb);
        EXPECT_EQ(d.pixels, 0) << name << ": differing pixels within (" << d.x0 << "," << d.y0 << ")-(" << d.x1
                               << "," << d.y1 << "), kept as same_run_{quick,slow}_" << name;
        if (d.pixels) {
            fa.KeepAsPng("same_run_quick_" + name);
            fb.KeepAsPng("same_run_slow_" + name);
        }
    }
    // The particles move: the frames are not merely still.
    EXPECT_GT(Compare(a.Frame("valley10"), a.Frame("valley20")).pixels, 0);
    EXPECT_GT(Compare(a.Frame("room50"), a.Frame("room60")).pixels, 0);
}
