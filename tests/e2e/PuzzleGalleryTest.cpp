// The puzzle gallery in the running demo: the small door of the keeper's
// room leads to it, a door of it leads to its puzzle, and the completed
// puzzle leads back to the gallery, where its door is ticked from then on.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "minigames/MGTag.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;

// The gallery's doors: five to a row in the order of the puzzle table.
int DoorX(int index) { return 152 + 180 * (index % 5); }
int DoorY(int index) { return 150 + 148 * (index / 5); }
int DoorIndex(const std::string& name)
{
    const auto& table = MiniGameTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (name == table[i].name)
            return int(i);
    return -1;
}

// A door still shut: the first puzzle the game does not play yet (-1 once
// it plays them all).
int ShutDoorIndex()
{
    const auto& table = MiniGameTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i].make)
            return int(i);
    return -1;
}

e2e::Action ReportVisible(const std::string& node)
{
    return [node](e2e::Pass&) {
        LMap* map = GameBoard::Instance()->gameMap.get();
        Node* found = map ? map->GetNode(node) : nullptr;
        LogLine("probe: " + node + " [" + (found ? (found->visible ? "shown" : "hidden") : "none") + "]");
    };
}

// The fifteen puzzle's player as an action of one frame.
e2e::Action SolveTagStep()
{
    auto solver = e2e::PlayerFor("MGTag");
    return [solver](e2e::Pass& pass) { solver->Step(pass); };
}

TEST(PuzzleGallery, ADoorLeadsToItsPuzzleWhichLeadsBackAndTicksTheDoor)
{
    const int tag = DoorIndex("MGTag");
    const int shut = ShutDoorIndex();
    ASSERT_GE(tag, 0);
    constexpr int kRoom = kSceneShown + 2;
    constexpr int kGallery = kRoom + 60;
    constexpr int kPuzzle = kGallery + 60;
    constexpr int kSolverEnd = kPuzzle + 600;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) {
        VarDB::Instance()->SetInt("MGRandomSeed", 7);
        VarDB::Instance()->SetInt("MGTag_Mix_Turns", 10);
    });
    game.At(e2e::GameFrame(kSceneShown), e2e::EnterLevel("scene2"));
    game.At(e2e::GameFrame(kRoom + 40), e2e::ClickDesign(940, 440)); // the small door
    game.At(e2e::GameFrame(kGallery), ReportVisible("t_Tick_MGTag"));
    game.At(e2e::GameFrame(kGallery), e2e::Capture("gallery"));
    if (shut >= 0)
        game.At(e2e::GameFrame(kGallery + 20), e2e::ClickDesign(DoorX(shut), DoorY(shut)));
    game.At(e2e::GameFrame(kGallery + 40), e2e::ClickDesign(DoorX(tag), DoorY(tag)));
    const e2e::Action solve = SolveTagStep();
    for (int f = kPuzzle; f < kSolverEnd; ++f)
        game.At(e2e::GameFrame(f), solve);
    game.At(e2e::GameFrame(kSolverEnd), ReportVisible("t_Tick_MGTag"));
    game.At(e2e::GameFrame(kSolverEnd), e2e::Capture("ticked"));
    // Back in the room and into the gallery again: the tick stays.
    game.At(e2e::GameFrame(kSolverEnd + 1), e2e::EnterLevel("scene2"));
    game.At(e2e::GameFrame(kSolverEnd + 60), e2e::ClickDesign(940, 440));
    game.At(e2e::GameFrame(kSolverEnd + 120), ReportVisible("t_Tick_MGTag"));
    game.CloseAtGameFrame(kSolverEnd + 122);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // (A shut door, while some puzzle is not played yet, says so when
    // clicked and leads nowhere.)
    std::vector<std::string> expected = { "Load Level Map scene2", "Game: Click item: GalleryDoor",
        "Load Level Map PuzzleGallery", "gallery: entered", "probe: t_Tick_MGTag [hidden]" };
    if (shut >= 0)
        expected.push_back(std::string("Game: Click item: Door_") + MiniGameTable()[size_t(shut)].name);
    for (const char* line : { "Game: Click item: Door_MGTag", "Load Level Map MGTag", "The chest's lock is open.",
             "Load Level Map PuzzleGallery", "probe: t_Tick_MGTag [shown]", "Load Level Map scene2",
             "Load Level Map PuzzleGallery", "probe: t_Tick_MGTag [shown]" })
        expected.push_back(line);
    EXPECT_TRUE(e2e::InOrder(log, expected))
        << run.Describe();
    for (const std::string& line : log)
        if (line.find("!Warning") != std::string::npos && line.find("scripts/demo.lua") == std::string::npos
            && line.find("WindowMiniGameDialog") == std::string::npos)
            ADD_FAILURE() << line;

    e2e::Image gallery = run.Frame("gallery");
    e2e::Image ticked = run.Frame("ticked");
    ASSERT_FALSE(gallery.Empty() || ticked.Empty());
    gallery.KeepAsPng("gallery");
    ticked.KeepAsPng("gallery_ticked");
    // The tick's green ring stands at the door's top right corner only once
    // the puzzle is completed (the tick's centre is 44 and 48 units from the
    // door's).
    const int tx = DoorX(tag) + 44 - 14, ty = DoorY(tag) - 48;
    EXPECT_FALSE(e2e::Near(gallery.AtDesign(tx, ty), { 70, 170, 80 }, 30));
    EXPECT_TRUE(e2e::Near(ticked.AtDesign(tx, ty), { 70, 170, 80 }, 30));
}

} // namespace
