// The way back: every puzzle and the puzzle gallery can be left at any time
// by the back button ("ButtonBack") that the minigame frame and the quest
// scenes draw, for the level's back level. Leaving keeps the puzzle
// unsolved and its door unticked, and a game saved inside a puzzle or the
// gallery gets out again after a restart. The runs are put in the keeper's
// room by code; from there they click where the shipped data draws the
// buttons and doors, as a player sees them.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/Playthrough.h"
#include "tests/e2e/PuzzleKit.h"

#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <array>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Point = std::array<int, 2>;

std::string ResourceFile(std::string path)
{
    const std::string prefix = "resources/";
    if (path.compare(0, prefix.size(), prefix) == 0)
        path.erase(0, prefix.size());
    return test::ResourcesPath(path);
}

// The element of the file whose attribute holds the value (depth first).
const tinyxml2::XMLElement* FindElement(const tinyxml2::XMLElement* from, const char* attribute, const std::string& value)
{
    for (const tinyxml2::XMLElement* e = from; e; e = e->NextSiblingElement()) {
        if (const char* text = e->Attribute(attribute); text && value == text)
            return e;
        if (const tinyxml2::XMLElement* inner = FindElement(e->FirstChildElement(), attribute, value))
            return inner;
    }
    return nullptr;
}

// Where a node of a scene map is drawn (its centre).
Point NodeAt(const std::string& map, const std::string& node)
{
    tinyxml2::XMLDocument document;
    document.LoadFile(ResourceFile("maps/" + map).c_str());
    const tinyxml2::XMLElement* found = FindElement(document.RootElement(), "item_id", node);
    EXPECT_NE(found, nullptr) << node << " in " << map;
    return found ? Point { found->IntAttribute("x"), found->IntAttribute("y") } : Point {};
}

// The centre of a window's control on the screen: the window's place in the
// layout map plus the control's place in the window's own map.
Point ControlAt(const std::string& window, const std::string& control)
{
    tinyxml2::XMLDocument layout;
    layout.LoadFile(ResourceFile("maps/GUI/Inventory.xml").c_str());
    const tinyxml2::XMLElement* entry = FindElement(layout.RootElement(), "id", window);
    EXPECT_NE(entry, nullptr) << window;
    if (!entry)
        return {};
    tinyxml2::XMLDocument map;
    map.LoadFile(ResourceFile(entry->Attribute("map_file")).c_str());
    const tinyxml2::XMLElement* found = FindElement(map.RootElement(), "item_id", control);
    EXPECT_NE(found, nullptr) << control << " in " << window;
    if (!found)
        return {};
    return { entry->IntAttribute("x") + found->IntAttribute("x"), entry->IntAttribute("y") + found->IntAttribute("y") };
}

// The puzzles behind the gallery's doors, in the map's order.
std::vector<std::string> GalleryPuzzles()
{
    tinyxml2::XMLDocument document;
    document.LoadFile(ResourceFile("maps/PuzzleGallery.xml").c_str());
    std::vector<std::string> names;
    const std::string door = "Door_";
    for (const tinyxml2::XMLElement* node = document.RootElement()->FirstChildElement("nodes")->FirstChildElement();
         node; node = node->NextSiblingElement())
        if (const char* id = node->Attribute("item_id"); id && std::string(id).compare(0, door.size(), door) == 0)
            names.push_back(std::string(id).substr(door.size()));
    return names;
}

bool LevelTakesInput(const std::string& level)
{
    QULevelManager* levels = QULevelManager::Peek();
    GameBoard* board = GameBoard::Peek();
    return levels && board && levels->currentLevelId == level && !board->IsEnteringLevel() && !board->fadeInputBlock;
}

std::string Click(Point at) { return "click " + std::to_string(at[0]) + " " + std::to_string(at[1]) + "\n"; }

// Plays the script text in the game (written to a file of the sandbox).
void Play(e2e::Game& game, const std::string& name, const std::string& script)
{
    const std::string path = game.Box().Root() + "/" + name + ".play";
    std::ofstream(path) << script;
    std::string error;
    e2e::Playthrough play = e2e::Playthrough::Read(path, error);
    ASSERT_TRUE(error.empty()) << error;
    play.Install(game);
}

void ExpectNotStuck(const e2e::Result& run)
{
    EXPECT_EQ(e2e::CountLines(run.GameLog(), "playthrough: stuck"), 0) << run.Describe();
    EXPECT_EQ(e2e::CountLines(run.GameLog(), "playthrough: end"), 1) << run.Describe();
}

// The tick's green ring at a door's top right corner (see the gallery's
// own test).
bool Ticked(const e2e::Image& gallery, Point door)
{
    return e2e::Near(gallery.AtDesign(door[0] + 30, door[1] - 48), { 70, 170, 80 }, 30);
}

// The back button's face (the button picture's dark middle, under the
// caption's line).
bool BackButtonDrawn(const e2e::Image& frame, Point back)
{
    return e2e::Near(frame.AtDesign(back[0] - 48, back[1] + 12), { 72, 88, 128 }, 40);
}

TEST(BackControl, EveryPuzzleAndTheGalleryAreLeftByTheirBackButtonUnsolved)
{
    const std::vector<std::string> puzzles = GalleryPuzzles();
    ASSERT_EQ(puzzles.size(), 19u);
    const Point puzzleBack = ControlAt("Minigame", "ButtonBack");
    const Point sceneBack = ControlAt("static", "ButtonBack");

    std::string script = "level scene1\nframes 10\ncapture valley\n"
                         "level scene2\nframes 10\ncapture room\n"
        + Click(NodeAt("scene2.xml", "GalleryDoor")) + "level PuzzleGallery\nframes 10\n";
    for (const std::string& name : puzzles) {
        script += Click(NodeAt("PuzzleGallery.xml", "Door_" + name)) + "level " + name + "\npuzzle " + name + "\nframes 10\n";
        if (name == puzzles.front())
            script += "capture puzzle\n";
        script += Click(puzzleBack) + "level PuzzleGallery\npuzzle none\nframes 10\n";
    }
    script += "capture gallery\n" + Click(sceneBack) + "level scene2\nframes 5\nclose\n";

    e2e::Game game;
    game.maxGameFrames = 9000;
    game.timeoutSeconds = 900;
    game.At(e2e::GameFrame(60), e2e::EnterLevel("scene2"));
    Play(game, "back", script);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ExpectNotStuck(run);
    std::vector<std::string> log = run.GameLog();
    std::vector<std::string> expected = { "Load Level Map scene2", "Load Level Map PuzzleGallery" };
    for (const std::string& name : puzzles)
        for (const std::string& line : { "Load Level Map " + name, std::string("Load Level Map PuzzleGallery") })
            expected.push_back(line);
    expected.push_back("Load Level Map scene2");
    EXPECT_TRUE(e2e::InOrder(log, expected)) << run.Describe();
    // No puzzle was completed: none ran its completion tasks.
    EXPECT_EQ(e2e::CountLines(log, "_Complete"), 0) << run.Describe();
    e2e::ExpectNoWarnings(log);

    e2e::Image valley = run.Frame("valley");
    e2e::Image room = run.Frame("room");
    e2e::Image puzzle = run.Frame("puzzle");
    e2e::Image gallery = run.Frame("gallery");
    ASSERT_FALSE(valley.Empty() || room.Empty() || puzzle.Empty() || gallery.Empty());
    valley.KeepAsPng("back_valley");
    room.KeepAsPng("back_room");
    puzzle.KeepAsPng("back_puzzle");
    gallery.KeepAsPng("back_gallery");
    EXPECT_FALSE(BackButtonDrawn(valley, sceneBack)) << "the valley has no back level";
    EXPECT_TRUE(BackButtonDrawn(room, sceneBack));
    EXPECT_TRUE(BackButtonDrawn(puzzle, puzzleBack));
    for (const std::string& name : puzzles)
        EXPECT_FALSE(Ticked(gallery, NodeAt("PuzzleGallery.xml", "Door_" + name))) << name;
}

TEST(BackControl, AGameSavedInsideAPuzzleOrTheGalleryGetsOutAfterARestart)
{
    const std::string puzzle = GalleryPuzzles().front();
    const Point door = NodeAt("PuzzleGallery.xml", "Door_" + puzzle);

    // A player of her own (the saved game is hers): the name dialog of the
    // first start, then Play and the easy difficulty.
    e2e::Game first;
    first.mainMenu = e2e::Game::Menu::Stays;
    first.frameMs = 50;
    first.At(e2e::EveryGameFrame(), [entered = false](e2e::Pass& pass) mutable {
        if (!entered && LevelTakesInput("scene1") && !e2e::MainMenuShown()) {
            entered = true;
            e2e::EnterLevel("scene2")(pass);
        }
    });
    Play(first, "into",
        "shown WindowPlayers\nframes 10\ntype Anna\nkey Return\nhidden WindowPlayers\nframes 20\n"
            + Click(ControlAt("MainMenu", "ButtonPlay")) + "shown WindowDifficulties\nframes 10\n"
            + Click(ControlAt("WindowDifficulties", "Level_EASY")) + "hidden MainMenu\n"
            + "level scene2\nframes 10\n" + Click(NodeAt("scene2.xml", "GalleryDoor"))
            + "level PuzzleGallery\nframes 10\n" + Click(door) + "puzzle " + puzzle + "\nframes 10\nclose\n");
    e2e::Result into = first.Run();
    ASSERT_EQ(into.exitCode, 0) << into.Describe();
    ExpectNotStuck(into);

    // Started again inside the puzzle: its back button leads to the gallery.
    e2e::Game second(first.SharedBox());
    Play(second, "out_of_puzzle",
        "level " + puzzle + "\npuzzle " + puzzle + "\nframes 10\n" + Click(ControlAt("Minigame", "ButtonBack"))
            + "level PuzzleGallery\nframes 10\nclose\n");

    e2e::Result outOfPuzzle = second.Run();
    ASSERT_EQ(outOfPuzzle.exitCode, 0) << outOfPuzzle.Describe();
    ExpectNotStuck(outOfPuzzle);
    EXPECT_TRUE(e2e::InOrder(outOfPuzzle.GameLog(), { "Load Level Map " + puzzle, std::string("Load Level Map PuzzleGallery") }))
        << outOfPuzzle.Describe();

    // Started again inside the gallery: its back button leads to the room.
    e2e::Game third(first.SharedBox());
    Play(third, "out_of_gallery",
        "level PuzzleGallery\nframes 10\n" + Click(ControlAt("static", "ButtonBack")) + "level scene2\nframes 5\nclose\n");
    e2e::Result outOfGallery = third.Run();
    ASSERT_EQ(outOfGallery.exitCode, 0) << outOfGallery.Describe();
    ExpectNotStuck(outOfGallery);
    EXPECT_TRUE(e2e::InOrder(outOfGallery.GameLog(), { std::string("Load Level Map PuzzleGallery"), std::string("Load Level Map scene2") }))
        << outOfGallery.Describe();
}

} // namespace
