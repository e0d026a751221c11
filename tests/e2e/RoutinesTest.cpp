// Script routines in the demo: the chest's lid lifted by eMove, eScale,
// eFade and eWait; the "decor" window's swaying ornament, put back upright
// when the window hides; a level change while a window's routine moves a
// node of the level.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "script/LuaManager.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kSceneShown = 30;

// "probe: <tag> <alpha> <y> <angle>" for a node of the level.
e2e::Action ReportLevelNode(const std::string& node, const std::string& tag)
{
    return [node, tag](e2e::Pass&) {
        QUItemManager* quest = QUItemManager::Peek();
        Node* found = quest && quest->gameMap ? quest->gameMap->GetNode(node) : nullptr;
        if (!found) {
            LogLine("probe: " + tag + " gone");
            return;
        }
        LogLine("probe: " + tag + " " + std::to_string(found->entity.transparency) + " "
            + std::to_string(int(found->GetPosY())) + " " + std::to_string(int(found->GetAngleZ())));
    };
}

// "probe: <tag> <angle in tenths>" for the ornament of the "decor" window.
e2e::Action ReportOrnament(const std::string& tag)
{
    return [tag](e2e::Pass&) {
        auto* decor = dynamic_cast<WidgetBaseMap*>(WidgetManager::Instance()->FindWidget("decor"));
        Node* ornament = decor ? decor->nodeMap->GetNode("Ornament") : nullptr;
        LogLine("probe: " + tag + " " + (ornament ? std::to_string(int(ornament->GetAngleZ() * 10)) : "gone"));
    };
}

e2e::Action RunLua(const std::string& chunk)
{
    return [chunk](e2e::Pass&) { LuaManager::Instance()->RunScriptBuffer(chunk, "test", "=test"); };
}

// The numbers after "probe: <tag> " in the log; empty when absent.
std::vector<int> Probe(const std::vector<std::string>& log, const std::string& tag)
{
    const std::string head = "probe: " + tag + " ";
    for (const std::string& line : log)
        if (line.rfind(head, 0) == 0) {
            std::vector<int> values;
            int a = 0, b = 0, c = 0;
            int n = std::sscanf(line.c_str() + head.size(), "%d %d %d", &a, &b, &c);
            for (int value : { a, b, c })
                if (int(values.size()) < n)
                    values.push_back(value);
            return values;
        }
    return {};
}

TEST(Routines, TheOpenedChestLiftsItsLidThenOpensItsCloseUp)
{
    e2e::Game game;
    // 10 ms a frame: the lid's step P + k has run k x 10 ms once the click
    // of pass P started it. A probe at the start of a pass sees the step
    // of the pass before; a capture shows its own pass.
    game.frameMs = 10;
    constexpr int kShown = 2 * kSceneShown;
    constexpr int kClick = kShown + 1;
    // The fifteen puzzle's reward, given at once.
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { QUItemManager::Instance()->GetItem("Chest")->SetClickState("open"); });
    game.At(e2e::GameFrame(kShown), e2e::Capture("closed"));
    game.At(e2e::GameFrame(kShown), ReportLevelNode("t_ChestLid", "closed"));
    game.At(e2e::GameFrame(kClick), e2e::ClickDesign(650, 650));
    game.At(e2e::GameFrame(kClick + 25), e2e::Capture("lid_250ms"));
    game.At(e2e::GameFrame(kClick + 26), ReportLevelNode("t_ChestLid", "250ms"));
    game.At(e2e::GameFrame(kClick + 60), e2e::Capture("lid_600ms"));
    game.At(e2e::GameFrame(kClick + 61), ReportLevelNode("t_ChestLid", "600ms"));
    game.At(e2e::GameFrame(kClick + 140), ReportLevelNode("t_ChestLid", "end"));
    game.At(e2e::GameFrame(kClick + 140), [](e2e::Pass&) {
        LogLine("probe: zone [" + ComplexNodeManager::Instance()->GetOpenZoneName() + "]");
        Node* lid = QUItemManager::Instance()->gameMap->GetNode("t_ChestLid");
        LogLine(std::string("probe: lid ") + (lid && !lid->visible ? "hidden" : "shown"));
    });
    game.CloseAtGameFrame(kClick + 142);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Chest", "Demo script: the chest's lid is off",
                                      "probe: zone [ChestZone]", "probe: lid hidden" }))
        << run.Describe();
    const std::vector<int> closed = Probe(log, "closed");
    const std::vector<int> quarter = Probe(log, "250ms");
    const std::vector<int> late = Probe(log, "600ms");
    const std::vector<int> end = Probe(log, "end");
    ASSERT_EQ(closed.size(), 3u) << run.Describe();
    ASSERT_EQ(quarter.size(), 3u);
    ASSERT_EQ(late.size(), 3u);
    ASSERT_EQ(end.size(), 3u);
    EXPECT_EQ(closed[0], 255);
    EXPECT_EQ(closed[1], 621);
    // Linear over 800 ms: 255 - 255 t / 0.8 and 60 px up.
    EXPECT_EQ(quarter[0], 175);
    EXPECT_EQ(quarter[1], 602);
    EXPECT_EQ(late[0], 63);
    EXPECT_EQ(late[1], 576);
    EXPECT_EQ(end[0], 0);
    EXPECT_EQ(end[1], 561);
    for (const std::string& line : log)
        if (line.find("Lua effects") != std::string::npos || line.find("Effect:") != std::string::npos)
            ADD_FAILURE() << line;

    e2e::Image before = run.Frame("closed");
    e2e::Image early = run.Frame("lid_250ms");
    e2e::Image later = run.Frame("lid_600ms");
    ASSERT_FALSE(before.Empty() || early.Empty() || later.Empty());
    before.KeepAsPng("chest_closed");
    early.KeepAsPng("chest_lid_250ms");
    later.KeepAsPng("chest_lid_600ms");
    // The lid's wood over the box's top, then the box's dark inside there.
    // (Left of the chest's tooltip.) The chest's hover sparkles can pass over
    // any one pixel and only ever lighten it: the darkest pixel around the
    // point is the chest's own.
    auto darkest = [](const e2e::Image& image, int x, int y) {
        std::array<int, 4> best = image.AtDesign(x, y);
        for (int dy = -4; dy <= 4; dy += 2)
            for (int dx = -4; dx <= 4; dx += 2) {
                const std::array<int, 4> p = image.AtDesign(x + dx, y + dy);
                if (e2e::Brightness(p) < e2e::Brightness(best))
                    best = p;
            }
        return best;
    };
    EXPECT_TRUE(e2e::Near(darkest(before, 590, 626), { 140, 88, 48 }, 20));
    EXPECT_TRUE(e2e::Near(darkest(early, 590, 626), { 46, 28, 16 }, 20));
    // The lid where it has risen to: solid at first, then faint.
    const int lidEarly = early.AtDesign(590, 600)[0];
    const int lidLate = later.AtDesign(590, 576)[0];
    const int sky = before.AtDesign(590, 576)[0];
    EXPECT_GT(lidEarly, lidLate + 30);
    EXPECT_GT(lidLate, sky + 10);
}

TEST(Routines, AWindowsRoutinePutsItsNodeBackAndALevelChangeEndsOneOnTheLevel)
{
    e2e::Game game;
    // The demo's scene shows no in-game windows yet: the script shows it.
    game.At(e2e::GameFrame(kSceneShown), RunLua("showWidget('decor')"));
    game.At(e2e::GameFrame(kSceneShown + 20), ReportOrnament("swaying"));
    game.At(e2e::GameFrame(kSceneShown + 20), e2e::Capture("decor"));
    // A routine of the "decor" window on a node of the level: the moon.
    game.At(e2e::GameFrame(kSceneShown + 21),
        RunLua("function moonDrift(id, args, stage) if stage > 0 then eMove(id, {shift_x = -1, shift_y = 0, time = 20}) "
               "return 1 end print('probe: moon drift ends') return 0 end "
               "runEffect('moonDrift', 'decor', 'Moon', {})"));
    game.At(e2e::GameFrame(kSceneShown + 30), ReportLevelNode("Moon", "drifting"));
    game.At(e2e::GameFrame(kSceneShown + 31), [](e2e::Pass&) {
        LuaManager::Instance()->RunScriptBuffer("loadLevel('scene2')", "test", "=test");
    });
    game.At(e2e::GameFrame(kSceneShown + 100), ReportOrnament("scene2"));
    game.At(e2e::GameFrame(kSceneShown + 101), [](e2e::Pass&) {
        WidgetManager::Instance()->FindWidget("decor")->RequestHide(true);
    });
    game.At(e2e::GameFrame(kSceneShown + 101), ReportOrnament("hidden"));
    game.At(e2e::GameFrame(kSceneShown + 130), ReportOrnament("later"));
    game.CloseAtGameFrame(kSceneShown + 132);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    const std::vector<int> swaying = Probe(log, "swaying");
    ASSERT_EQ(swaying.size(), 1u) << run.Describe();
    EXPECT_NE(swaying[0], 0) << "the ornament sways while the window shows" << run.Describe();
    run.Frame("decor").KeepAsPng("decor_swaying");
    const std::vector<int> drifting = Probe(log, "drifting");
    ASSERT_EQ(drifting.size(), 3u);
    EXPECT_EQ(drifting[1], 150) << "the moon drifts sideways";
    EXPECT_TRUE(e2e::InOrder(log, { "probe: drifting", "probe: moon drift ends", "Load Level Map scene2",
                                      "probe: scene2", "probe: hidden 0", "probe: later 0" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "probe: moon drift ends"), 1);
}

} // namespace
