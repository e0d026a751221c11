// Things that move over time in the demo: the candle clock's flame swaying
// along its curve on the wick, a taken key flying into its slot, and a
// flight dropped by a level change.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "quest/FlyItemManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/Inventory.h"
#include "quest/LevelChangePort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kSceneShown = 30;
constexpr int kSecondSceneShown = kSceneShown + 50;
// The key lies under a stone: clicked at kSceneShown, the stone has slid
// aside (0.8 s) by then.
constexpr int kKeyShown = kSceneShown + 45;

// Logs the node's place: "probe: <tag> <x> <y>" (or "gone").
e2e::Action ReportNode(const std::string& node, const std::string& tag)
{
    return [node, tag](e2e::Pass&) {
        QUItemManager* quest = QUItemManager::Peek();
        Node* found = quest && quest->gameMap ? quest->gameMap->GetNode(node) : nullptr;
        if (!found) {
            LogLine("probe: " + tag + " gone");
            return;
        }
        LogLine("probe: " + tag + " " + std::to_string(int(found->GetPosX())) + " "
            + std::to_string(int(found->GetPosY())));
    };
}

// Parses "probe: <tag> x y" from the log; false when absent.
bool Probe(const std::vector<std::string>& log, const std::string& tag, int& x, int& y)
{
    const std::string head = "probe: " + tag + " ";
    for (const std::string& line : log)
        if (line.rfind(head, 0) == 0)
            return std::sscanf(line.c_str() + head.size(), "%d %d", &x, &y) == 2;
    return false;
}

// Each frame while the key flies: its phase and picture, and three
// captures (the first flying frame, half its time, the frame it landed).
e2e::Action WatchKeyFlight()
{
    return [](e2e::Pass& pass) {
        static int startFrame = -1;
        static int halfFrames = 0;
        static bool landed = false;
        FlyItemManager* flights = FlyItemManager::Peek();
        const FlyItem* flight = flights ? flights->FindFlight("Key") : nullptr;
        if (flight && flight->phase == 2 && startFrame < 0) {
            startFrame = pass.Frame();
            halfFrames = int(flight->duration * 1000.0f / 20.0f / 2.0f);
            // "<frames of its time> <length>"
            LogLine("probe: flight frames " + std::to_string(int(flight->duration * 1000.0f / 20.0f)) + " "
                + std::to_string(int(flight->trajectory->GetLength())));
            pass.Capture("flight_start");
        } else if (flight && startFrame >= 0 && pass.Frame() == startFrame + halfFrames) {
            pass.Capture("flight_middle");
        } else if (!flight && startFrame >= 0 && !landed) {
            landed = true;
            LogLine("probe: landed after " + std::to_string(pass.Frame() - startFrame) + " frames");
            pass.Capture("flight_end");
        }
    };
}

} // namespace

TEST(Motion, TheCandleFlameSwaysOnTheWickAndBurnsOnRoundAfterRound)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        LevelChangePort::Installed()->RequestLevelLoad("", "scene2", "currentPlayer", false);
    });
    game.At(e2e::GameFrame(kSecondSceneShown), ReportNode("t_CandleFlame", "entered"));
    // Past the first round's eight seconds and well into the second.
    for (int frame = kSecondSceneShown + 10; frame <= kSecondSceneShown + 690; frame += 10)
        game.At(e2e::GameFrame(frame), ReportNode("t_CandleFlame", "burning"));
    game.At(e2e::GameFrame(kSecondSceneShown + 200), e2e::Capture("candle_half"));
    game.At(e2e::GameFrame(kSecondSceneShown + 560), e2e::Capture("candle_later"));
    game.CloseAtGameFrame(kSecondSceneShown + 700);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { " Load Level Map scene2", "CandleClock: the flame burns high",
                                      "CandleClock: the flame burns low", "CandleClock: a new round",
                                      "CandleClock: the flame burns high", "CandleClock: the flame burns low" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "CandleClock: a new round"), 1);
    EXPECT_EQ(e2e::CountLines(log, "CandleClock: done"), 0) << "the clock never stops";
    EXPECT_EQ(e2e::CountLines(log, "bad cTaskID"), 0);

    // The flame stands on the wick (its foot at the wick's top, y 341) all
    // through the clock's rounds, swaying a few pixels from side to side.
    int x = 0, y = 0;
    ASSERT_TRUE(Probe(log, "entered", x, y)) << run.Describe();
    EXPECT_NEAR(x, 400, 5);
    EXPECT_NEAR(y, 328, 3);
    int samples = 0, left = 400, right = 400;
    const std::string head = "probe: burning ";
    for (const std::string& line : log) {
        if (line.rfind(head, 0) != 0 || std::sscanf(line.c_str() + head.size(), "%d %d", &x, &y) != 2)
            continue;
        ++samples;
        EXPECT_NEAR(x, 400, 5) << line;
        EXPECT_NEAR(y, 328, 3) << line;
        left = std::min(left, x);
        right = std::max(right, x);
    }
    EXPECT_EQ(samples, 69) << run.Describe();
    EXPECT_GE(right - left, 3) << "the flame sways";

    // Burning, in the first round and in the second: one flame, on the
    // wick; nothing bright above it where the flame used to drift to.
    for (const char* name : { "candle_half", "candle_later" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("motion_") + name);
        EXPECT_GT(e2e::Brightness(frame.AtDesign(400, 330)), 500) << name << ": the flame on the wick";
        EXPECT_LT(e2e::Brightness(frame.AtDesign(400, 280)), 500) << name << ": nothing above the flame";
    }
}

TEST(Motion, ATakenKeyFliesIntoItsSlotInItsLengthOverThreeHundredSeconds)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(880, 705)); // the stone over the key
    game.At(e2e::GameFrame(kKeyShown), e2e::ClickDesign(880, 705)); // the key
    for (int frame = kKeyShown; frame < kKeyShown + 200; ++frame)
        game.At(e2e::GameFrame(frame), WatchKeyFlight());
    game.CloseAtGameFrame(kKeyShown + 200);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Key", "Demo script: an item takes off for",
                                      "Demo script: the flight takes", "probe: flight frames",
                                      "Demo script: an item has landed", "probe: landed after" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Demo script: an item has landed"), 1);
    int frames = 0, length = 0;
    ASSERT_TRUE(Probe(log, "flight frames", frames, length)) << run.Describe();
    int landedAfter = 0;
    for (const std::string& line : log)
        if (line.rfind("probe: landed after ", 0) == 0)
            landedAfter = std::stoi(line.substr(20));
    // length / 300 seconds of 20 ms frames; the arrival takes a frame more.
    EXPECT_NEAR(frames, length * 1000 / 300 / 20, 1);
    EXPECT_GE(landedAfter, frames);
    EXPECT_LE(landedAfter, frames + 3);

    e2e::Image start = run.Frame("flight_start");
    e2e::Image middle = run.Frame("flight_middle");
    e2e::Image end = run.Frame("flight_end");
    ASSERT_FALSE(start.Empty() || middle.Empty() || end.Empty()) << run.Describe();
    start.KeepAsPng("motion_key_start");
    middle.KeepAsPng("motion_key_middle");
    end.KeepAsPng("motion_key_end");
    // Landed: the key's gold in the bar's first slot (the bar of 320 x 96
    // is anchored at the bottom at x 352; the slot's centre at (112, 48)).
    bool gold = false;
    for (int dy = -30; dy <= 30 && !gold; dy += 2)
        for (int dx = -30; dx <= 30 && !gold; dx += 2) {
            auto p = end.AtDesign(352 + 112 + dx, 672 + 48 + dy);
            gold = p[0] > 150 && p[1] > 110 && p[2] < 110;
        }
    EXPECT_TRUE(gold) << "no key picture in the bar's first slot";
}

TEST(Motion, ALevelChangeDropsAFlightAndTheNextFliesNormally)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(880, 705)); // the stone over the key
    game.At(e2e::GameFrame(kKeyShown), e2e::ClickDesign(880, 705)); // the key
    game.At(e2e::GameFrame(kKeyShown + 3), [](e2e::Pass&) {
        LevelChangePort::Installed()->RequestLevelLoad("", "scene2", "currentPlayer", false);
    });
    constexpr int kRoomShown = kKeyShown + kSecondSceneShown - kSceneShown;
    game.At(e2e::GameFrame(kRoomShown), [](e2e::Pass&) {
        FlyItemManager* flights = FlyItemManager::Peek();
        LogLine("probe: flights after the change " + std::to_string(flights ? flights->FlightCount() : 0));
        QUItemManager::Instance()->FlyItemToInventory("Book", 0);
    });
    game.At(e2e::GameFrame(kRoomShown + 1), ReportNode("Book_fly", "book"));
    game.At(e2e::GameFrame(kRoomShown + 150), ReportNode("Book_fly", "book later"));
    game.CloseAtGameFrame(kRoomShown + 151);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Key", "Demo script: an item takes off for",
                                      " Load Level Map scene2", "probe: flights after the change 0",
                                      "Demo script: an item takes off for", "Demo script: an item has landed" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Demo script: an item has landed"), 1) << "the dropped flight never lands";
    int x = 0, y = 0;
    EXPECT_TRUE(Probe(log, "book", x, y)) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: book later gone" })) << run.Describe();
}
