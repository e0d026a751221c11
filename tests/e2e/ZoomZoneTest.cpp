// The chest's close-up in the running demo: a click on the chest opens the
// zoom zone over a darkened board, the zone's own node takes clicks (the
// amulet raises its message box), and a click outside closes it without
// reaching the node under the mouse.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/window/Window.h"
#include "quest/QUItemManager.h"
#include "scene/ComplexNodeManager.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Writes the open zone's name into the game log.
e2e::Action ReportOpenZone()
{
    return [](e2e::Pass&) {
        ComplexNodeManager* zones = ComplexNodeManager::Peek();
        LogLine("probe: open zone [" + (zones ? zones->GetOpenZoneName() : std::string("?")) + "]");
    };
}

// The cover over the first level's entry has faded out by then.
constexpr int kSceneShown = 30;
// The zone flies for half a second: 25 frames of 20 ms, and one more to
// end.
constexpr int kFlight = 40;

TEST(ZoomZone, TheChestOpensItsCloseUpAndAClickOutsideClosesIt)
{
    // The close-up (480 x 360) flies to the centre it names: corner (272,
    // 220).
    constexpr int kVelvetX = 272 + 400, kVelvetY = 220 + 300;
    constexpr int kRimX = 272 + 20, kRimY = 220 + 100;
    constexpr int kAmuletX = 272 + 160, kAmuletY = 220 + 190;
    const int opened = kSceneShown + 1 + kFlight;
    // The amulet's message box is closed with its OK button first.
    const int okAt = opened + 30;
    const int closedAt = okAt + 40;
    e2e::Game game;
    // The chest's lock (the fifteen puzzle) is open and its lid off already.
    game.At(e2e::GameFrame(1), [](e2e::Pass&) {
        if (QUItem* chest = QUItemManager::Instance()->GetItem("Chest"))
            chest->SetClickState("opened");
    });
    game.At(e2e::GameFrame(kSceneShown - 1), e2e::Capture("before"));
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(650, 650)); // the chest
    game.At(e2e::GameFrame(kSceneShown + 8), e2e::Capture("opening"));
    game.At(e2e::GameFrame(opened), e2e::Capture("open"));
    game.At(e2e::GameFrame(opened), ReportOpenZone());
    game.At(e2e::GameFrame(opened + 1), e2e::ClickDesign(kAmuletX, kAmuletY));
    game.At(e2e::GameFrame(okAt), [](e2e::Pass& pass) {
        auto* box = dynamic_cast<WidgetDialogBox*>(WidgetManager::Instance()->FindWidget("WindowMessageBox"));
        WidgetRect rect;
        if (box && box->shown && box->GetItemRect("ButtonOk", rect))
            e2e::ClickDesign((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)(pass);
        else
            LogLine("probe: no message box");
    });
    game.At(e2e::GameFrame(closedAt - 1), e2e::ClickDesign(kVelvetX, kVelvetY)); // the lining: stays open
    game.At(e2e::GameFrame(closedAt), e2e::ClickDesign(360, 640)); // the lantern, outside the zone
    game.At(e2e::GameFrame(closedAt + kFlight), e2e::Capture("closed"));
    game.At(e2e::GameFrame(closedAt + kFlight), ReportOpenZone());
    game.At(e2e::GameFrame(closedAt + kFlight + 1), e2e::ClickDesign(360, 640));
    game.CloseAtGameFrame(closedAt + kFlight + 3);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Chest", "probe: open zone [ChestZone]",
                                      "Game: Click item: Amulet", "probe: open zone []", "Game: Click item: Lantern" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Game: Click item: Lantern"), 1) << "the closing click hits nothing";
    EXPECT_EQ(e2e::CountLines(log, "probe: no message box"), 0) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "!Warning"), 0) << run.Describe();

    e2e::Image before = run.Frame("before");
    e2e::Image opening = run.Frame("opening");
    e2e::Image open = run.Frame("open");
    e2e::Image closed = run.Frame("closed");
    ASSERT_FALSE(before.Empty() || opening.Empty() || open.Empty() || closed.Empty());
    opening.KeepAsPng("zone_opening");
    open.KeepAsPng("zone_open");
    closed.KeepAsPng("zone_closed");

    // Open: the lining and the rim in the zone's rectangle, the board
    // around it under the backdrop (alpha 150 of 255).
    EXPECT_TRUE(e2e::Near(open.AtDesign(kVelvetX, kVelvetY), { 70, 16, 26 })) << "lining";
    EXPECT_TRUE(e2e::Near(open.AtDesign(kRimX, kRimY), { 140, 88, 48 })) << "rim";
    EXPECT_TRUE(e2e::Near(open.AtDesign(kAmuletX, kAmuletY + 14), { 60, 130, 220 })) << "amulet's stone";
    EXPECT_TRUE(e2e::Near(open.AtDesign(820, 150), { 103, 100, 88 })) << "moon under the backdrop";
    // While it grows the backdrop darkens step by step.
    int moonBefore = e2e::Brightness(before.AtDesign(820, 150));
    int moonOpening = e2e::Brightness(opening.AtDesign(820, 150));
    EXPECT_LT(moonOpening, moonBefore - 40);
    EXPECT_GT(moonOpening, e2e::Brightness(open.AtDesign(820, 150)) + 40);
    // Closed: the scene as it was.
    for (auto [x, y] : { std::pair { 820, 150 }, { kVelvetX, kVelvetY }, { kRimX, kRimY }, { 650, 650 } }) {
        std::array<int, 4> was = before.AtDesign(x, y);
        EXPECT_TRUE(e2e::Near(closed.AtDesign(x, y), { was[0], was[1], was[2] }, 24)) << x << "," << y;
    }
}

} // namespace
