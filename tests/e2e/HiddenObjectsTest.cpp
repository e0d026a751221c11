// The attic, a hidden-object scene of the demo, played to its end by
// clicks: each object found turns its name in the bar to the found colour
// with its one-shot particle once its flight lands; the last find opens the
// found-items popup, which waits for the player, and closing it runs
// "allFindExit", which leads back to the valley. The last of the two
// candles flies to the candles' entry in the bar.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "quest/FlyItemManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/Inventory.h"
#include "engine/gui/GUIButton.h"
#include "widgets/WidgetHOItems.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;

struct Object {
    const char* name;
    int x, y;
};
// The attic's objects where its map places them.
const std::vector<Object> kObjects = {
    { "AtticLantern", 330, 190 }, { "AtticBook", 520, 170 }, { "AtticMoon", 720, 150 },
    { "AtticAmulet", 890, 200 }, { "AtticFlame", 140, 360 }, { "AtticChest", 330, 400 },
    { "AtticLid", 560, 380 }, { "AtticDoor", 760, 420 }, { "AtticSign", 550, 475 },
    { "AtticCandle_1", 250, 580 }, { "AtticCandle_2", 800, 580 }, { "AtticKey", 150, 160 },
};

// The bar's entries marked found, and the particles played over them.
e2e::Action ReportBar(const std::string& when)
{
    return [when](e2e::Pass&) {
        auto* bar = dynamic_cast<WidgetHOItems*>(WidgetManager::Instance()->FindWidget("HOG"));
        QUItemManager* quest = QUItemManager::Instance();
        int marked = 0, fires = 0;
        if (bar)
            for (size_t i = 0; i < bar->states.size(); ++i) {
                marked += bar->states[i] == "!" ? 1 : 0;
                fires += quest->gameMap && quest->gameMap->GetNode("InventoryFire" + std::to_string(i)) ? 1 : 0;
            }
        LogLine("probe: " + when + " bar " + (bar && bar->shown ? "shown" : "hidden") + " entries "
            + std::to_string(quest->hoList.size()) + " marked " + std::to_string(marked) + " fires "
            + std::to_string(fires));
    };
}

e2e::Action ReportPopup()
{
    return [](e2e::Pass&) {
        WidgetBase* popup = WidgetManager::Instance()->FindWidget("WindowHOFindedItem");
        LogLine(std::string("probe: popup ") + (popup && popup->shown ? "shown" : "hidden"));
    };
}

TEST(HiddenObjects, TheAtticIsSearchedToItsEndAndThePopupLeadsBack)
{
    e2e::Game game;
    game.frameMs = 50;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = "attic";
        QUItemManager::Instance()->RunEffectTask(task, false);
    });
    const int attic = kSceneShown + 40;
    game.At(e2e::GameFrame(attic + 20), ReportBar("start"));
    game.At(e2e::GameFrame(attic + 20), e2e::Capture("start"));
    int frame = attic + 30;
    for (const Object& object : kObjects) {
        game.At(e2e::GameFrame(frame), e2e::ClickDesign(object.x, object.y));
        frame += 40;
    }
    // Before the last find: the others marked, each with its particle.
    game.At(e2e::GameFrame(frame - 41), ReportBar("before the last"));
    game.At(e2e::GameFrame(frame - 41), e2e::Capture("searching"));
    const int popupUp = frame + 40;
    game.At(e2e::GameFrame(popupUp), ReportPopup());
    game.At(e2e::GameFrame(popupUp), e2e::Capture("found"));
    // A player who takes ten seconds to read it still finds it there.
    const int read = popupUp + 200;
    game.At(e2e::GameFrame(read), ReportPopup());
    game.At(e2e::GameFrame(read + 1), e2e::ClickDesign(332 + 180, 304 + 130));
    game.At(e2e::GameFrame(read + 80), ReportPopup());
    game.CloseAtGameFrame(read + 82);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map attic", "probe: start bar shown entries 11 marked 0 fires 0",
                                      "Game: Click item: AtticLantern", "Game: Click item: AtticCandle_2",
                                      "probe: before the last bar shown entries 11 marked 10 fires 10",
                                      "Game: Click item: AtticKey", "attic: everything found", "probe: popup shown",
                                      "probe: popup shown", "attic: the search is over", "Load Level Map scene1", "probe: popup hidden" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "attic: the search is over"), 1);
    // The bar's map (and every window's) names its alignments by known words.
    EXPECT_EQ(e2e::CountLines(log, "Map: Used center because of unknown"), 0);
    for (const std::string& line : log)
        if (line.find("!Warning") != std::string::npos && line.find("scripts/demo.lua") == std::string::npos)
            ADD_FAILURE() << line;
    for (const char* name : { "start", "searching", "found" }) {
        e2e::Image image = run.Frame(name);
        ASSERT_FALSE(image.Empty()) << name;
        image.KeepAsPng(std::string("attic_") + name);
    }
}

// Where the candle's flight goes, and where the candles' entry of the bar
// stands (the middle of its button).
e2e::Action ReportCandleFlight()
{
    return [](e2e::Pass&) {
        const FlyItem* flight = FlyItemManager::Instance()->FindFlight("AtticCandle_2");
        auto* bar = dynamic_cast<WidgetHOItems*>(WidgetManager::Instance()->FindWidget("HOG"));
        QUItemManager* quest = QUItemManager::Instance();
        std::string entry = "none";
        if (bar)
            for (size_t i = 0; i < quest->hoList.size() && i < bar->buttons.size(); ++i)
                if (quest->hoList[i].id == "AtticCandle") {
                    const KTGUI::GUIButtonEx* button = bar->buttons[i];
                    entry = std::to_string(bar->x + button->left) + ".." + std::to_string(bar->x + button->right) + " "
                        + std::to_string(bar->y + button->top) + ".." + std::to_string(bar->y + button->bottom);
                }
        LogLine("probe: candle flight " + (flight ? flight->arguments.at("dest_x") + " " + flight->arguments.at("dest_y") : std::string("none"))
            + " entry " + entry);
    };
}

TEST(HiddenObjects, TheLastCandleFliesToTheCandlesEntry)
{
    // Found last, the second candle closes its counted entry ("Candles
    // (1)" becomes "Candles"): its picture still flies to that entry.
    e2e::Game game;
    game.frameMs = 50;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = "attic";
        QUItemManager::Instance()->RunEffectTask(task, false);
    });
    const int attic = kSceneShown + 40;
    game.At(e2e::GameFrame(attic + 30), e2e::ClickDesign(250, 580)); // AtticCandle_1
    game.At(e2e::GameFrame(attic + 70), e2e::ClickDesign(800, 580)); // AtticCandle_2
    game.At(e2e::GameFrame(attic + 71), ReportCandleFlight());
    game.CloseAtGameFrame(attic + 72);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    const int line = e2e::FindLine(log, "probe: candle flight ");
    ASSERT_NE(line, -1) << run.GameLogText();
    int x = -1, y = -1, left = 0, right = 0, top = 0, bottom = 0;
    const std::string& text = log[size_t(line)];
    ASSERT_EQ(std::sscanf(text.substr(text.find("probe: candle flight ")).c_str(),
                  "probe: candle flight %d %d entry %d..%d %d..%d", &x, &y, &left, &right, &top, &bottom),
        6)
        << text;
    EXPECT_TRUE(x >= left && x <= right && y >= top && y <= bottom) << text;
}

} // namespace
