/*
 * Builds a two-level game in the test's folder and runs a game board on it. SetUp writes pictures,
 * maps, level list and items, names the list in VarDB, and makes the sound, the window manager and
 * the inventory. StartBoard hands the inventory to the board's frame, so SetUp must have run.
 * TearDown closes the owned objects first, while the inventory they were given still exists, and
 * then puts back the engine state shared with other tests.
 */
#include "tests/scene/BoardTestSupport.h"

#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Particle.h"
#include "engine/window/Window.h"
#include "scene/MapPreloader.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"

namespace boardtest {

void BoardTest::SetUp()
{
    SceneTest::SetUp();
    WriteSolid("images/back.png", 1024, 768, scenetest::Rgba(20, 30, 60));
    WriteSolid("images/door.png", 100, 200, scenetest::Rgba(120, 70, 30));
    Write("maps/l1.xml",
        "<map><nodes>"
        "<node item_id=\"t_Back\" file=\"resources/images/back.png\" x=\"512\" y=\"384\" z=\"0\" layer=\"0\"/>"
        "<node item_id=\"Door\" file=\"resources/images/door.png\" x=\"200\" y=\"300\" z=\"1\" layer=\"1\"/>"
        "</nodes></map>");
    Write("maps/l2.xml",
        "<map><nodes>"
        "<node item_id=\"Book\" file=\"resources/images/door.png\" x=\"600\" y=\"300\" z=\"1\" layer=\"1\"/>"
        "</nodes></map>");
    Write("quitem/LevelList.xml",
        "<LevelList>"
        "<Level id=\"L1\" nodeMapFile=\"resources/maps/l1.xml\" itemFile=\"resources/quitem/l1_item.xml\"/>"
        "<Level id=\"L2\" nodeMapFile=\"resources/maps/l2.xml\" GameModeT=\"hog\"/>"
        "</LevelList>");
    Write("quitem/l1_item.xml",
        "<ItemList><Door>"
        "<MouseOver IsOver=\"exit\"><OverState ID=\"exit\" text=\"door\"/></MouseOver>"
        "<MouseClick IsClick=\"open\"><Tasks ID=\"open\"><task taskID=\"loadLevel\" text=\"L2\"/></Tasks>"
        "</MouseClick></Door></ItemList>");
    VarDB::Instance()->SetString("LevelListFile", "quitem\\LevelList.xml");
    VarDB::Instance()->SetInt("FPSRated_on", 0);
    objects.MakeSound();
    objects.MakeWindowManager();
    // The fixture owns this inventory; TearDown deletes it after the board has gone.
    inventory = new Inventory(&gui);
    Inventory::SetInstance(inventory);
}

GameBoard* BoardTest::StartBoard()
{
    frame = &objects.MakeBoard(resources.get(), &gui, inventory);
    board = &frame->Board();
    // As the game's first level build does, before the game starts.
    MapPreloader::Peek()->Start();
    return board;
}

void BoardTest::TearDown()
{
    CEngineLib* engine = scenetest::Engine();
    objects.Close();
    // Both pointed at objects that the close has just ended.
    frame = nullptr;
    board = nullptr;
    // The board let go of the window's events; the other tests need them.
    engine->window->SetListener(engine);
    engine->appActive = 1;
    // The shared pointer is cleared before the delete, so it never refers to a freed inventory.
    Inventory::SetInstance(nullptr);
    delete inventory;
    inventory = nullptr;
    SetGlobalPauseFlag(false);
    SceneTest::TearDown();
}

} // namespace boardtest
