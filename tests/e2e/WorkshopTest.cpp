// The workshop, the demo's find-the-pieces scene, entered from the keeper's
// room and played by clicks: each thing's three pieces fill its cell of the
// bar and turn into shadows once their flights land; the last piece
// assembles the thing into the inventory with its sound, particle and level
// task, once; everything found, the game goes on to the keeper's letter.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "engine/sound/SoundManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetFROItems.h"
#include "widgets/WidgetMainInventory.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;

struct Piece {
    const char* name;
    // A point of the piece's own (opaque) pixels where its map places it.
    int x, y;
};
// The rim of the compass and the case of the clock are open in the middle.
const std::vector<Piece> kPieces = {
    { "Compass_1", 200, 116 - 25 }, { "Clock_2", 340 + 8, 266 + 8 }, { "Compass_3", 880, 156 - 6 },
    { "Clock_1", 700 - 26, 306 }, { "Compass_2", 300 + 8, 486 + 8 }, { "Clock_3", 620, 486 - 8 },
};

WidgetFROItems* Bar() { return dynamic_cast<WidgetFROItems*>(WidgetManager::Instance()->FindWidget("FROG")); }

// Each cell's id with its pictures: "+" full colour, "-" shadowed.
e2e::Action ReportBar(const std::string& when)
{
    return [when](e2e::Pass&) {
        std::string text;
        WidgetFROItems* bar = Bar();
        for (size_t i = 0; bar && i < bar->cells.size(); ++i) {
            const InventorySlot& cell = *bar->cells[i];
            if (cell.currentId.empty() || cell.currentId == "Lock")
                continue;
            text += " " + cell.currentId + ":";
            for (const auto& [id, picture] : cell.pictures)
                text += cell.IsPictureShadowed(id) ? "-" : "+";
        }
        QUItemManager* quest = QUItemManager::Instance();
        for (const char* thing : { "Compass", "Clock" })
            if (!quest->FindInventoryItem(thing).itemID.empty())
                text += std::string(" inventory:") + thing;
        LogLine("probe: " + when + (bar && bar->shown ? " bar shown" : " bar hidden") + text);
    };
}

// The frame a thing is assembled in its cell: the sound and the particle
// over the cell.
e2e::Action WatchAssembly()
{
    return [](e2e::Pass& pass) {
        static std::set<std::string> seen;
        WidgetFROItems* bar = Bar();
        for (size_t i = 0; bar && i < bar->cells.size(); ++i) {
            const InventorySlot& cell = *bar->cells[i];
            if (cell.currentId == "Lock" || cell.pictures.size() != 1 || !cell.pictures.count(cell.currentId)
                || seen.count(cell.currentId))
                continue;
            seen.insert(cell.currentId);
            SoundManager* sound = SoundManager::Peek();
            const bool playing = sound && sound->IsSoundPlaying("Sound", "encitem_complete");
            LMap* map = QUItemManager::Instance()->gameMap;
            Node* particle = map ? map->GetNode("FROGComplete") : nullptr;
            LogLine("probe: " + cell.currentId + " assembled, sound " + (playing ? "playing" : "silent") + ", particle "
                + (particle && particle->visible ? "shown" : "hidden"));
            pass.Capture("assembled_" + cell.currentId);
        }
    };
}

TEST(Workshop, ThreePiecesAssembleIntoTheInventoryAndTheLetterFollows)
{
    e2e::Game game;
    game.frameMs = 50;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = "scene2";
        QUItemManager::Instance()->RunEffectTask(task, false);
        // The workshop's door opens as if the attic's key had turned in it.
        if (QUItem* door = QUItemManager::Instance()->GetItem("WorkshopDoor"))
            door->SetClickState("open");
    });
    const int room = kSceneShown + 40;
    game.At(e2e::GameFrame(room - 2), e2e::MoveDesign(60, 330));
    game.At(e2e::GameFrame(room), e2e::ClickDesign(60, 330)); // the workshop's door
    const int workshop = room + 40;
    game.At(e2e::GameFrame(workshop), ReportBar("start"));
    game.At(e2e::GameFrame(workshop), e2e::Capture("start"));
    int frame = workshop + 10;
    for (const Piece& piece : kPieces) {
        game.At(e2e::GameFrame(frame - 2), e2e::MoveDesign(piece.x, piece.y));
        game.At(e2e::GameFrame(frame), e2e::ClickDesign(piece.x, piece.y));
        if (std::string(piece.name) == "Compass_3")
            game.At(e2e::GameFrame(frame + 1), ReportBar("flying"));
        frame += 40;
    }
    for (int f = workshop; f < frame + 60; ++f)
        game.At(e2e::GameFrame(f), WatchAssembly());
    game.At(e2e::GameFrame(frame - 41), ReportBar("before the last"));
    game.At(e2e::GameFrame(frame + 60), ReportBar("in the letter"));
    game.CloseAtGameFrame(frame + 62);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: WorkshopDoor", "Load Level Map workshop",
                                      "probe: start bar shown Clock:+++ Compass:+++",
                                      // The third piece still flies: in full colour.
                                      "Game: Click item: Compass_3", "probe: flying bar shown Clock:+-+ Compass:-++",
                                      "workshop: the compass is whole",
                                      "probe: Compass assembled, sound playing, particle shown",
                                      "probe: before the last bar shown Clock:--+ Compass:+ inventory:Compass",
                                      "Game: Click item: Clock_3", "workshop: every piece found",
                                      "workshop: the clock is whole", "workshop: a letter lies under the clock",
                                      "probe: Clock assembled, sound playing, particle shown",
                                      "Load Level Map letter",
                                      "probe: in the letter bar hidden inventory:Compass inventory:Clock" }))
        << run.Describe();
    for (const char* line : { "workshop: the compass is whole", "workshop: the clock is whole",
             "workshop: a letter lies under the clock" })
        EXPECT_EQ(e2e::CountLines(log, line), 1) << line;
    for (const std::string& line : log)
        if (line.find("!Warning") != std::string::npos && line.find("scripts/demo.lua") == std::string::npos)
            ADD_FAILURE() << line;
    for (const char* name : { "start", "assembled_Compass", "assembled_Clock" }) {
        e2e::Image image = run.Frame(name);
        ASSERT_FALSE(image.Empty()) << name;
        image.KeepAsPng(std::string("workshop_") + name);
    }
}

} // namespace
