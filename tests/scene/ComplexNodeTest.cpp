// Zoom zones: loading from a scene map (items, size, background, trigger,
// refused names), the flight geometry and duration, opening and closing on
// game frames with their level calls, the pending zone hand-over, node
// visibility wishes, the listener's clicks around an open zone, the zone
// drawn over its backdrop, zones of maps the board does not show, and maps
// with zones loaded and cleared on another thread while the board steps
// the zones.
#include "app/SystemDebug.h"
#include "scene/ComplexNode.h"

#include "app/TimerManager.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "game/GameBoardListener.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "tests/scene/BoardTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

using scenetest::Rgba;

// Must match the layer="5" that ChestZone() writes into its element.
constexpr int kZoneLayer = 5;

// Runs the zone manager without a full game: the level calls go into a list of strings instead of
// a quest, and time moves only through Frames. A board exists only in tests that call Show.
class ZoneTest : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        WriteSolid("images/floor.png", 1024, 768, Rgba(200, 200, 200));
        WriteSolid("images/chest.png", 100, 80, Rgba(140, 90, 50));
        WriteSolid("images/lantern.png", 60, 90, Rgba(250, 210, 110));
        WriteSolid("images/zoneback.png", 400, 300, Rgba(30, 60, 160));
        WriteSolid("images/gem.png", 40, 40, Rgba(40, 220, 90));
        Write("fx/sparkle.xml", test::ReadFile(test::ResourcesPath("particles/sparkle.xml")));
        // The 400 x 300 background is centred on (200, 150), so its top left corner is the zone's
        // (0, 0). The gem names layer 2 to show that the zone's own layer wins.
        WriteMap("chest_zone.xml",
            "<node item_id=\"t_ZoneBackground\" file=\"resources/images/zoneback.png\" x=\"200\" y=\"150\" z=\"0\"/>"
            "<node item_id=\"Gem\" file=\"resources/images/gem.png\" x=\"100\" y=\"100\" z=\"1\" layer=\"2\"/>"
            "<partnode item_id=\"Sparks\" file=\"resources/fx/sparkle.xml\" x=\"300\" y=\"200\" z=\"2\"/>");
        WriteMap("small_zone.xml",
            "<node item_id=\"t_SmallBackground\" file=\"resources/images/gem.png\" x=\"20\" y=\"20\" z=\"0\"/>");

        zones = &objects.MakeZones();
        // Each call is noted as a word and the level's name, so one list shows both which calls
        // came and in what order.
        zones->port.enterOrQuitLevel = [this](const std::string& level, bool enter) {
            calls.push_back((enter ? "enter " : "leave ") + level);
        };
        zones->port.quitLevel = [this](const std::string& level) { calls.push_back("quit " + level); };
        zones->port.activateLevel = [this](const std::string& level) { calls.push_back("active " + level); };
        zones->port.isItemChanged = [](const std::string&) { return false; };
        render = Engine()->render.get();
        savedDelta = render->frameDelta;
        // At 20 ms a frame the shortest flight, 500 ms, takes 25 frames. Tests step 24 to be still
        // in flight and 27 or 30 to be past the end. The renderer is shared, so TearDown puts the
        // old value back.
        render->frameDelta = 20.0f;
    }
    void TearDown() override
    {
        render->frameDelta = savedDelta;
        // The map goes first, while the zone manager still exists, because clearing a map also
        // takes its zones out of the manager.
        map.SetActive(false);
        map.Clear();
        board.Reset();
        SceneTest::TearDown();
    }

    static CEngineLib* Engine() { return scenetest::Engine(); }

    // The scene: floor, chest and lantern, then the zones' elements.
    bool LoadScene(const std::string& zoneElements, const std::string& name = "scene.xml")
    {
        // The chest at (650, 650) and the lantern at (150, 150) serve as triggers; the base
        // positions expected in the tests come from these numbers.
        return map.Load(WriteMap(name,
                            "<node item_id=\"t_Floor\" file=\"resources/images/floor.png\" x=\"512\" y=\"384\" z=\"0\" "
                            "layer=\"0\"/>"
                            "<node item_id=\"Chest\" file=\"resources/images/chest.png\" x=\"650\" y=\"650\" z=\"1\" "
                            "layer=\"1\"/>"
                            "<node item_id=\"Lantern\" file=\"resources/images/lantern.png\" x=\"150\" y=\"150\" "
                            "z=\"2\" layer=\"1\"/>"
                            + zoneElements),
            nullptr, true);
    }
    // Without extra attributes the zone has no place of its own and takes the trigger's. Zones
    // made here under different names share one map file, so their nodes have equal names.
    static std::string ChestZone(const std::string& name = "ChestZone", const std::string& extra = "")
    {
        return "<zoomnode item_id=\"" + name
            + "\" trigger=\"Chest\" file_map=\"resources/maps/chest_zone.xml\" layer=\"5\" " + extra + "/>";
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            zones->Update();
    }
    // Throws instead of returning null, so a missing zone fails the test here and not in a later
    // use of the reference.
    ComplexNode& Zone(const std::string& name)
    {
        ComplexNode* zone = zones->FindZone(name);
        if (!zone)
            throw std::runtime_error("no zone " + name);
        return *zone;
    }

    ComplexNodeManager* zones = nullptr;
    ENG_Render* render = nullptr;
    float savedDelta = 0.0f;
    // The board made to show a map of that file (its own map, empty: the
    // zones ask only for its file).
    void Show(const std::string& file)
    {
        // The board is made on the first call and reused, so a test can switch the shown map by
        // calling Show again.
        if (!board)
            board.Make();
        if (!board->gameMap)
            board->gameMap = std::make_unique<LMap>();
        board->gameMap->SetFileName(file);
    }

    std::vector<std::string> calls;
    Owned<GameBoard> board;
    LMap map;
};

TEST_F(ZoneTest, AZoneLoadsItsSubMapIntoTheSceneOnItsOwnLayer)
{
    // Three ways to place a zone: by its trigger alone, by both coordinates, and with no map,
    // where nothing is loaded.
    ASSERT_TRUE(LoadScene(ChestZone() + ChestZone("PlacedZone", "x=\"300\" y=\"200\" destX=\"500\"")
        + "<zoomnode item_id=\"NoMap\" layer=\"6\"/>"));
    // The names come back in alphabetical order, not in the order of the elements, where NoMap is
    // last.
    EXPECT_EQ(zones->ZoneNames(), (std::vector<std::string> { "ChestZone", "NoMap", "PlacedZone" }));

    ComplexNode& zone = Zone("ChestZone");
    EXPECT_TRUE(zone.IsParsed());
    EXPECT_EQ(zone.trigger, "Chest");
    // Centred on the trigger node; as big as its largest picture.
    EXPECT_EQ(zone.baseX, 650);
    EXPECT_EQ(zone.baseY, 650);
    EXPECT_EQ(zone.width, 400);
    EXPECT_EQ(zone.height, 300);
    EXPECT_EQ(zone.backgroundName, "t_ZoneBackground");
    ASSERT_EQ(zone.items.size(), 3u);
    // Each node takes the zone's layer (whatever its own says) and sits at
    // its base plus the zone's corner.
    Node* gem = zone.FindNode("Gem");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->layer, kZoneLayer);
    // PlacedZone loads a gem of the same name later, but a lookup by name still gives the first
    // zone's node.
    EXPECT_EQ(map.GetNode("Gem"), gem);
    EXPECT_EQ(zone.FindItem("Gem")->baseX, 100);
    // 650 + 100: before its first opening the zone counts from its base point, without taking off
    // half its size. Once it has flown open its corner is at 450 and the gem stands at 550.
    EXPECT_FLOAT_EQ(gem->GetPosX(), 750.0f);
    // Three nodes from each of the two zones with a map; NoMap is on layer 6 and brings none.
    EXPECT_EQ(map.GetLayer(kZoneLayer).size(), 6u);

    // "x" and "y" both given: the trigger does not move the zone.
    ComplexNode& placed = Zone("PlacedZone");
    EXPECT_EQ(placed.baseX, 300);
    EXPECT_EQ(placed.baseY, 200);
    EXPECT_EQ(placed.destX, 500);
    // A destination that is not given stays -1, each coordinate for itself.
    EXPECT_EQ(placed.destY, -1);
    // The new trigger is accepted, although it has no say over the zone's position.
    EXPECT_TRUE(placed.SetTrigger("Lantern"));
    EXPECT_EQ(placed.baseX, 300);

    // Without "file_map" the zone is registered but has nothing.
    EXPECT_FALSE(Zone("NoMap").IsParsed());
    EXPECT_TRUE(Zone("NoMap").items.empty());
    EXPECT_EQ(CountLog("Game: Load map error: Invalid attribute file_map"), 1);

    // Levels become active on the main thread's next step.
    EXPECT_TRUE(calls.empty());
    Frames(1);
    // NoMap gets no call, as it has loaded nothing.
    EXPECT_EQ(calls, (std::vector<std::string> { "active ChestZone", "active PlacedZone" }));
}

TEST_F(ZoneTest, TriggersMoveAZoneOnlyToNodesThatExist)
{
    ASSERT_TRUE(LoadScene(ChestZone() + ChestZone("XOnly", "x=\"100\"")));
    ComplexNode& zone = Zone("ChestZone");
    // A refused trigger leaves both the old name and the old position. The warning about the
    // change is logged all the same, as the counts below show.
    EXPECT_FALSE(zone.SetTrigger("NoSuchNode"));
    EXPECT_EQ(zone.trigger, "Chest");
    EXPECT_EQ(zone.baseX, 650);
    EXPECT_TRUE(zone.SetTrigger("Lantern"));
    EXPECT_EQ(zone.baseX, 150);
    EXPECT_EQ(zone.baseY, 150);
    EXPECT_EQ(CountLog("Game: Load map warning: Trigger changed from Chest to NoSuchNode"), 1);
    EXPECT_EQ(CountLog("Game: Load map warning: Trigger changed from Chest to Lantern"), 1);

    // With only "x" given the trigger decides y alone.
    ComplexNode& xOnly = Zone("XOnly");
    EXPECT_EQ(xOnly.baseX, 100);
    EXPECT_EQ(xOnly.baseY, 650);
}

TEST_F(ZoneTest, EmptyAndDuplicateNamesAreRefusedAndTheirNodesLeaveTheMap)
{
    ASSERT_TRUE(LoadScene(ChestZone() + ChestZone() + ChestZone("")));
    EXPECT_EQ(zones->ZoneNames(), std::vector<std::string> { "ChestZone" });
    // Only the first zone's three nodes are in the map.
    EXPECT_EQ(map.GetLayer(kZoneLayer).size(), 3u);
    EXPECT_EQ(CountLog("Duplicate zoom zone: ChestZone"), 1);
    EXPECT_EQ(CountLog("Zoom zone without a name"), 1);

    // A second map with the same zone is refused too; clearing it leaves
    // the first map's zone alone.
    LMap other;
    // The same scene file holds the zone twice, and the first map already owns the name, so both
    // are refused this time.
    ASSERT_TRUE(other.Load(folder + "maps/scene.xml", nullptr, false));
    // Given twice more within a second: counted.
    SystemDebug::Instance()->FlushRepeats();
    // The first load logged the message once in full. The two refusals of the second load are held
    // back as repeats until the flush writes their number.
    EXPECT_EQ(CountLog("Duplicate zoom zone: ChestZone in " + folder + "maps/scene.xml ... repeated 2 times"), 1);
    EXPECT_TRUE(other.GetLayer(kZoneLayer).empty());
    // A zone belongs to the map that registered it, so clearing a map that was refused the name
    // must not remove it.
    other.Clear();
    EXPECT_NE(zones->FindZone("ChestZone"), nullptr);
    map.Clear();
    EXPECT_TRUE(zones->ZoneNames().empty());
}

TEST_F(ZoneTest, FlightGeometry)
{
    ASSERT_TRUE(LoadScene(ChestZone()));
    ComplexNode& zone = Zone("ChestZone");
    struct Case {
        const char* what;
        int width, height, baseX, baseY, cameraX, cameraY, destX, destY;
        int startX, startY, targetX, targetY;
        uint32_t ms;
    };
    // The start is the base less half the size, shifted by how far the camera is from (512, 384):
    // 600 - 100 - 100 = 400 for the moved camera. The target keeps the zone 50 pixels inside a
    // 1024 x 768 screen, so a width of 900 ends at 1024 - 50 - 900 = 74. A given destination is
    // the zone's centre: 800 - 100 = 700.
    const Case cases[] = {
        { "wide zone at the right edge", 900, 100, 560, 400, 512, 384, -1, -1, 110, 350, 74, 350, 500 },
        { "near the top left corner", 200, 100, 60, 60, 512, 384, -1, -1, -40, 10, 50, 50, 500 },
        { "corner 51 stays, 50 is the least", 100, 100, 101, 100, 512, 384, -1, -1, 51, 50, 51, 50, 500 },
        { "bottom edge", 100, 300, 400, 700, 512, 384, -1, -1, 350, 550, 350, 418, 500 },
        { "right edge reached exactly", 100, 100, 924, 300, 512, 384, -1, -1, 874, 250, 874, 250, 500 },
        { "one pixel further", 100, 100, 925, 300, 512, 384, -1, -1, 875, 250, 874, 250, 500 },
        { "moved layer camera", 200, 100, 600, 400, 612, 284, -1, -1, 400, 450, 400, 450, 500 },
        { "destination given", 200, 100, 300, 300, 512, 384, 800, 200, 200, 250, 700, 150, 637 },
        { "a long flight", 100, 100, 1500, 300, 512, 384, -1, -1, 1450, 250, 874, 250, 720 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One loaded zone is given new numbers for each case; the geometry reads only these fields
        // and the camera.
        zone.width = c.width;
        zone.height = c.height;
        zone.baseX = c.baseX;
        zone.baseY = c.baseY;
        zone.destX = c.destX;
        zone.destY = c.destY;
        int startX = 0, startY = 0, targetX = 0, targetY = 0;
        zone.StartPosition(c.cameraX, c.cameraY, startX, startY);
        EXPECT_EQ(startX, c.startX);
        EXPECT_EQ(startY, c.startY);
        // The target is worked out from the start found above, so the two calls must come in this
        // order.
        zone.TargetPosition(startX, startY, targetX, targetY);
        EXPECT_EQ(targetX, c.targetX);
        EXPECT_EQ(targetY, c.targetY);
        // The time follows the straight distance: 500 across and 100 up is about 510 pixels, which
        // at 800 a second gives 637 ms. From 1450 to 874 is 576 pixels, or 720 ms.
        EXPECT_EQ(ComplexNode::FlightDuration(startX, startY, targetX, targetY), c.ms);
    }
    // 800 pixels a second, never under half a second.
    EXPECT_EQ(ComplexNode::FlightDuration(0, 0, 399, 0), 500u);
    EXPECT_EQ(ComplexNode::FlightDuration(0, 0, 0, 800), 1000u);
    EXPECT_EQ(ComplexNode::FlightDuration(0, 0, 0, 0), 500u);
}

TEST_F(ZoneTest, OpeningFliesFromTheTriggerAndEntersTheLevelOnlyWhenTheZoomHasEnded)
{
    ASSERT_TRUE(LoadScene(ChestZone()));
    // A freshly loaded zone still shows its nodes; this hides them. The frame after it lets the
    // waiting "active" call through, so that clearing the list leaves only what opening brings.
    zones->CloseAll(false);
    Frames(1);
    calls.clear();
    ComplexNode& zone = Zone("ChestZone");
    Node* gem = zone.FindNode("Gem");
    Node* sparks = zone.FindNode("Sparks");
    ASSERT_TRUE(gem && sparks);
    EXPECT_FALSE(gem->visible) << "closed zones hide their nodes";
    EXPECT_FALSE(zones->IsOpenZoneOnLayer(kZoneLayer));
    EXPECT_TRUE(zones->IsZoneLayer(kZoneLayer, false));

    // An unknown name is reported by the result, and nothing opens.
    EXPECT_FALSE(zones->SetZoneOpen("NoSuchZone", true, "empty trigger"));
    ASSERT_TRUE(zones->SetZoneOpen("ChestZone", true, "Chest"));
    EXPECT_TRUE(zone.opening);
    EXPECT_TRUE(zones->IsAnyZoneMoving());
    EXPECT_TRUE(zones->IsOpenZoneOnLayer(kZoneLayer));
    EXPECT_EQ(zones->GetOpenZoneName(), "ChestZone");
    EXPECT_TRUE(gem->visible) << "remembered nodes show again";
    EXPECT_FALSE(sparks->enabled) << "particles wait for the end of the flight";
    // From the chest's place (650 - 200, 650 - 150) to 50 pixels off the
    // bottom edge; 82 pixels take the shortest flight.
    EXPECT_EQ(zone.x, 450);
    EXPECT_EQ(zone.y, 500);
    // The zoom starts at a hundredth and grows to 1 over the flight.
    EXPECT_NEAR(zone.zoomX, 0.01f, 1e-6f);
    EXPECT_EQ(zone.LastFlightMs(), 500u);
    // Opening again while it is open changes nothing.
    EXPECT_TRUE(zones->SetZoneOpen("ChestZone", true, "empty trigger"));
    EXPECT_TRUE(zone.pendingZone.empty());

    Frames(24); // 480 ms
    EXPECT_TRUE(zone.opening);
    EXPECT_TRUE(calls.empty());
    EXPECT_LT(zone.zoomX, 1.0f);
    // Three more frames make 540 ms, past the 500 of the flight, and only now is the level
    // entered.
    Frames(3);
    EXPECT_FALSE(zone.opening);
    EXPECT_FALSE(zones->IsAnyZoneMoving());
    EXPECT_EQ(calls, std::vector<std::string> { "enter ChestZone" });
    EXPECT_EQ(zone.x, 450);
    // 768 - 50 - 300 = 418, the lowest place that leaves 50 pixels under the zone. The gem follows
    // at 450 + 100 and 418 + 100.
    EXPECT_EQ(zone.y, 418);
    EXPECT_FLOAT_EQ(zone.zoomX, 1.0f);
    EXPECT_TRUE(sparks->enabled);
    EXPECT_FLOAT_EQ(gem->GetPosX(), 550.0f);
    EXPECT_FLOAT_EQ(gem->GetPosY(), 518.0f);

    // Closing leaves the level at once and flies back.
    calls.clear();
    // Closing is not the mirror of opening: the level is left before the flight, whereas it was
    // entered after it.
    ASSERT_TRUE(zones->SetZoneOpen("ChestZone", false, "empty trigger"));
    EXPECT_EQ(calls, std::vector<std::string> { "leave ChestZone" });
    EXPECT_TRUE(zone.closing);
    EXPECT_TRUE(zones->IsAnyZoneMoving());
    // A closing zone still counts as the open one until it has landed.
    EXPECT_EQ(zones->GetOpenZoneName(), "ChestZone");
    Frames(27);
    EXPECT_FALSE(zone.closing);
    EXPECT_FALSE(zone.isVisible);
    EXPECT_FALSE(zone.itemsVisible);
    EXPECT_EQ(zones->GetOpenZoneName(), "");
    EXPECT_FALSE(gem->visible);
    // The gem is hidden because its zone closed, not because anyone asked for it. The wish to be
    // visible is kept, and the next opening shows it again.
    EXPECT_TRUE(zone.FindItem("Gem")->deferredVisible);
    EXPECT_EQ(calls, std::vector<std::string> { "leave ChestZone" }) << "no enter while closing";
    // Closing a closed zone does nothing.
    EXPECT_TRUE(zones->SetZoneOpen("ChestZone", false, "empty trigger"));
    EXPECT_FALSE(zone.closing);
    EXPECT_FALSE(zones->IsAnyZoneMoving());
}

// A zone whose map is a map already being loaded (the scene itself, its own
// map, two zones' maps naming each other) would load it again without end:
// that load is refused with a warning naming the file, and the rest loads.
TEST_F(ZoneTest, AZoneMapLeadingBackToAMapBeingLoadedIsRefusedNamingIt)
{
    WriteMap("self_zone.xml",
        "<node item_id=\"t_SelfBackground\" file=\"resources/images/gem.png\" x=\"20\" y=\"20\" z=\"0\"/>"
        "<zoomnode item_id=\"Inner\" file_map=\"resources/maps/self_zone.xml\" layer=\"7\" x=\"1\" y=\"1\"/>");
    // These two lead to each other: PingZone loads ping.xml, its zone Pong loads pong.xml, and the
    // zone Ping in that one asks for ping.xml again.
    WriteMap("ping.xml", "<zoomnode item_id=\"Pong\" file_map=\"resources/maps/pong.xml\" layer=\"8\" x=\"1\" y=\"1\"/>");
    WriteMap("pong.xml", "<zoomnode item_id=\"Ping\" file_map=\"resources/maps/ping.xml\" layer=\"9\" x=\"1\" y=\"1\"/>");
    ASSERT_TRUE(LoadScene("<zoomnode item_id=\"Self\" file_map=\"resources/maps/scene.xml\" layer=\"6\" x=\"1\" y=\"1\"/>"
                          "<zoomnode item_id=\"SelfZone\" file_map=\"resources/maps/self_zone.xml\" layer=\"7\" x=\"1\" "
                          "y=\"1\"/>"
                          "<zoomnode item_id=\"PingZone\" file_map=\"resources/maps/ping.xml\" layer=\"8\" x=\"1\" "
                          "y=\"1\"/>"));
    const std::string refused = "Game: Load map error: the map ";
    const std::string tail = " is already being loaded (a zoom zone leads back to it); not loaded again";
    // Each file is refused once, at the point where the circle closes. The file pong.xml is not
    // listed, as it is asked for only once.
    for (const char* file : { "scene.xml", "self_zone.xml", "ping.xml" })
        EXPECT_EQ(CountLog(refused + folder + "maps/" + file + tail), 1) << file;
    // The scene and the zones' own nodes are there once.
    EXPECT_NE(map.GetNode("Chest"), nullptr);
    EXPECT_NE(map.GetNode("t_SelfBackground"), nullptr);
    // The background from the first load of self_zone.xml; the inner zone on the same layer added
    // nothing.
    EXPECT_EQ(map.GetLayer(7).size(), 1u);
}

TEST_F(ZoneTest, OpeningAnotherZoneClosesTheOpenOneFirst)
{
    ASSERT_TRUE(LoadScene(ChestZone("A") + "<zoomnode item_id=\"B\" file_map=\"resources/maps/small_zone.xml\" "
                                           "layer=\"6\"/>"));
    zones->CloseAll(false);
    ASSERT_TRUE(zones->SetZoneOpen("A", true, "empty trigger"));
    // 600 ms, enough for the flight to end and the level to be entered.
    Frames(30);
    ComplexNode& a = Zone("A");
    ComplexNode& b = Zone("B");
    ASSERT_TRUE(a.itemsVisible);
    calls.clear();

    // The trigger given is not used on this path: B opens with none.
    ASSERT_TRUE(zones->SetZoneOpen("B", true, "Chest"));
    EXPECT_TRUE(a.closing);
    // Only the name is remembered; the next zone stays hidden until this one has landed.
    EXPECT_EQ(a.pendingZone, "B");
    EXPECT_FALSE(b.isVisible);
    EXPECT_EQ(calls, std::vector<std::string> { "leave A" });
    // The first zone lands after about 25 frames and the waiting one starts by itself, so after 27
    // it is still flying.
    Frames(27);
    EXPECT_FALSE(a.isVisible);
    EXPECT_TRUE(a.pendingZone.empty());
    EXPECT_TRUE(b.opening);
    EXPECT_TRUE(b.itemsVisible);
    EXPECT_EQ(b.trigger, "empty trigger");
    EXPECT_EQ(zones->GetOpenZoneName(), "B");
    Frames(30);
    // The new level is entered only when the second flight has ended, so the two levels are never
    // active together.
    EXPECT_EQ(calls, (std::vector<std::string> { "leave A", "enter B" }));

    // Closing everything at shutdown quits every zone's level.
    calls.clear();
    // Takes effect without any frames, and also quits the level of the zone that was closed
    // already.
    zones->CloseAll(true);
    EXPECT_FALSE(b.itemsVisible);
    EXPECT_EQ(calls, (std::vector<std::string> { "quit A", "quit B" }));
}

TEST_F(ZoneTest, NodeVisibilityWishesWaitForTheZoneToOpen)
{
    ASSERT_TRUE(LoadScene(ChestZone()));
    zones->CloseAll(false);
    ComplexNode& zone = Zone("ChestZone");
    Node* gem = zone.FindNode("Gem");
    EXPECT_FALSE(zones->SetNodeVisible("Chest", false)) << "not a zone's node";
    EXPECT_EQ(zones->FindNodeItem("Chest"), nullptr);
    EXPECT_EQ(zones->FindNodeItem("Gem"), zone.FindItem("Gem"));

    // The zone is closed, so the node is hidden either way; the wish itself is stored in
    // deferredVisible.
    ASSERT_TRUE(zones->SetNodeVisible("Gem", false));
    EXPECT_FALSE(gem->visible);
    EXPECT_FALSE(zone.FindItem("Gem")->deferredVisible);
    // Opening follows the stored wish, so the gem stays hidden while the zone is open.
    zones->SetZoneOpen("ChestZone", true, "empty trigger");
    EXPECT_FALSE(gem->visible);
    Frames(30);
    ASSERT_TRUE(zones->SetNodeVisible("Gem", true));
    EXPECT_TRUE(gem->visible) << "an open zone shows it at once";
    // Closes whichever zone is open on that layer, without naming it.
    zones->CloseOpenZoneOnLayer(kZoneLayer);
    Frames(30);
    // The call succeeds, but the node stays hidden until the zone opens again. Showing it now
    // would put it on the board without its zone.
    ASSERT_TRUE(zones->SetNodeVisible("Gem", true));
    EXPECT_FALSE(gem->visible);
    zones->SetZoneOpen("ChestZone", true, "empty trigger");
    EXPECT_TRUE(gem->visible);

    // A node moved by a script keeps its place in the zone's frame.
    gem->SetPosition(gem->GetPosX() + 10, gem->GetPosY());
    // Takes the node's new place as its base, so it no longer counts as moved. The zone has only
    // begun to fly here, so this works in flight too.
    EXPECT_TRUE(zones->RefreshNodeBase(gem));
    EXPECT_FALSE(zone.FindItem("Gem")->IsMoved());
}

TEST_F(ZoneTest, OnlyTheZonesOfTheShownMapTakePartInTheBoard)
{
    ASSERT_TRUE(LoadScene(ChestZone()));
    LMap cached;
    WriteMap("other_zone.xml", "<node item_id=\"t_OtherBackground\" file=\"resources/images/zoneback.png\" x=\"200\" "
                               "y=\"150\" z=\"0\"/>");
    // A second map loaded beside the scene, as a level kept ready would be. Its zone is registered
    // in the same manager, on layer 1, where the scene has ordinary nodes.
    ASSERT_TRUE(cached.Load(WriteMap("cached.xml",
                                "<node item_id=\"Door\" file=\"resources/images/chest.png\" x=\"100\" y=\"600\" "
                                "z=\"1\" layer=\"3\"/>"
                                "<zoomnode item_id=\"OtherZone\" trigger=\"Door\" file_map=\"resources/maps/"
                                "other_zone.xml\" layer=\"1\"/>"),
        nullptr, false));
    zones->SetZoneOpen("ChestZone", true, "empty trigger");
    EXPECT_TRUE(zones->IsZoneLayer(1, false)) << "without a shown map every zone takes part";

    // From here on a zone takes part only if its map's file is the one the board shows. If the
    // other zone counted, layer 1 would be treated as a zone layer and the scene's chest and
    // lantern with it.
    Show(map.GetFileName());
    EXPECT_FALSE(zones->IsZoneLayer(1, false)) << "the cached map's zone hides nothing";
    EXPECT_TRUE(zones->IsZoneLayer(kZoneLayer, false));
    EXPECT_TRUE(zones->IsOpenZoneOnLayer(kZoneLayer));
    EXPECT_EQ(zones->GetOpenZoneName(), "ChestZone");

    // The cached map shown: its zone opens although the other one is open.
    Show(cached.GetFileName());
    EXPECT_TRUE(zones->IsZoneLayer(1, false));
    EXPECT_FALSE(zones->IsZoneLayer(kZoneLayer, false));
    EXPECT_FALSE(zones->IsAnyZoneMoving());
    EXPECT_EQ(zones->GetOpenZoneName(), "");
    // The open zone of the other map is not asked to close first, so no hand-over is left waiting
    // in it.
    ASSERT_TRUE(zones->SetZoneOpen("OtherZone", true, "empty trigger"));
    EXPECT_TRUE(Zone("OtherZone").opening);
    EXPECT_TRUE(Zone("ChestZone").pendingZone.empty());
    EXPECT_EQ(zones->GetOpenZoneName(), "OtherZone");
    // The point lies outside ChestZone's rectangle, but that zone's map is not shown, so it must
    // not catch the click.
    EXPECT_FALSE(zones->IsOutsideOpenZone(kZoneLayer, 5, 5));
    // Clearing the map removes its zone even while the board still names its file.
    cached.Clear();
    EXPECT_EQ(zones->FindZone("OtherZone"), nullptr);
    EXPECT_FALSE(zones->IsZoneLayer(1, false));
}

TEST_F(ZoneTest, TheOpenZoneIsDrawnInItsRectangleOverADarkenedBoard)
{
    ASSERT_TRUE(LoadScene(ChestZone()));
    zones->CloseAll(false);
    zones->SetZoneOpen("ChestZone", true, "empty trigger");
    Frames(30);
    ComplexNode& zone = Zone("ChestZone");
    ASSERT_TRUE(zone.onScreen);
    EXPECT_EQ(zone.screenX, 450);
    EXPECT_EQ(zone.screenY, 418);
    EXPECT_EQ(zone.screenWidth, 400);

    // Layers 0 and 1, then the zone's layer through the registry, as the
    // board draws them.
    ENG_Textures::RunPosted();
    scenetest::Frame frame = scenetest::DrawLayers({ 0, 1 });
    // The floor in its own colour, read before the zone and its backdrop are drawn.
    EXPECT_EQ(frame.At(100, 100)[0], 200);
    // With true the call also draws the layer, backdrop first, so it must come after layers 0 and
    // 1 and before the pixels are read.
    ASSERT_TRUE(zones->IsZoneLayer(kZoneLayer, true));
    OpenGLRender& gl = *Engine()->render->backEnd;
    std::vector<uint8_t> pixels(4);
    // OpenGL counts rows from the bottom, so the screen's y is turned over: y = 0 reads row
    // windowHeight - 1.
    auto pixelAt = [&](int x, int y) {
        glReadPixels(x, gl.windowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return std::array<int, 3> { pixels[0], pixels[1], pixels[2] };
    };
    // Floor under the backdrop: 200 x (255 - 150) / 255.
    std::array<int, 3> floor = pixelAt(100, 100);
    EXPECT_NEAR(floor[0], 82, 3);
    EXPECT_NEAR(floor[2], 82, 3);
    // The zone's background and its gem, undimmed.
    EXPECT_EQ(pixelAt(800, 700), (std::array<int, 3> { 30, 60, 160 }));
    EXPECT_EQ(pixelAt(550, 518), (std::array<int, 3> { 40, 220, 90 }));
    // Its nodes are not drawn outside the rectangle.
    EXPECT_NEAR(pixelAt(440, 600)[0], 82, 3);
}

// The listener around an open zone: quest items for the scene's lantern and
// the zone's gem.
class ZoneListenerTest : public ZoneTest {
protected:
    // Builds the quest items on top of the zone scene. The scene is loaded before the quest's
    // items are, and the zones are closed last, so each test starts with the zone's nodes hidden.
    void SetUp() override
    {
        ZoneTest::SetUp();
        std::string items;
        // Chest and lantern belong to the scene and the gem to the zone, so clicks on either side
        // of the zone's edge have an item to find.
        for (const char* name : { "Lantern", "Gem", "Chest" })
            items += std::string("<") + name + "><MouseOver IsOver=\"watch\"><OverState ID=\"watch\" text=\"t\"/>"
                + "</MouseOver><MouseClick IsClick=\"none\"/></" + name + ">";
        Write("quitem/items.xml", "<ItemList>" + items + "</ItemList>");
        Write("quitem/LevelList.xml", "<LevelList><Level id=\"L\" itemFile=\"resources/quitem/items.xml\"/></LevelList>");
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->Init(folder + "quitem/LevelList.xml");
        quest->gameMode = 0;
        ASSERT_TRUE(LoadScene(ChestZone()));
        quest->InitQItemLoad(false, -1);
        QULevelManager::Instance()->SetActiveLevel("L");
        objects.MakeTimers().ResumeAll();
        listener.Init(&gui, &map, nullptr);
        input = Engine()->input.get();
        zones->CloseAll(false);
    }
    void TearDown() override
    {
        input->ResetFrameFlags();
        // The listener was given a pointer to the map, so it is released before the base class
        // clears that map.
        listener.Release();
        ZoneTest::TearDown();
    }
    // The button counts as pressed for a single update. Without the reset the next update would
    // see a second click.
    void Click(int x, int y)
    {
        input->mouseX = x;
        input->mouseY = y;
        input->mouse[EngineMouse::Left].pressed = 1;
        listener.Update(false);
        input->mouse[EngineMouse::Left].pressed = 0;
    }

    boardtest::RecordingGUI gui;
    BoardView view;
    GameBoardListener listener { view };
    QUItemManager* quest = nullptr;
    ENG_Input* input = nullptr;
};

TEST_F(ZoneListenerTest, AClickOutsideTheOpenZoneClosesItAndHitsNothing)
{
    // Closed: the zone's layer is passed over, its nodes unreachable.
    zones->SetNodeVisible("Gem", true);
    // The place where the gem stands once the zone is open.
    Click(550, 518);
    EXPECT_EQ(CountLog("Game: Click item: Gem"), 0);

    zones->SetZoneOpen("ChestZone", true, "empty trigger");
    // While it flies nothing is hit, not even the lantern.
    Click(150, 150);
    EXPECT_FALSE(listener.nodeFound);
    EXPECT_TRUE(Zone("ChestZone").opening);
    Frames(30);

    Click(550, 518);
    EXPECT_EQ(CountLog("Game: Click item: Gem"), 1) << "the zone's own node";
    // On the zone's background nothing is hit and the zone stays.
    Click(800, 700);
    EXPECT_FALSE(listener.nodeFound);
    EXPECT_FALSE(Zone("ChestZone").closing);

    // The lantern is right under this click, but the click is used up by closing the zone.
    Click(150, 150);
    EXPECT_TRUE(Zone("ChestZone").closing);
    EXPECT_FALSE(listener.nodeFound);
    EXPECT_EQ(CountLog("Game: Click item: Lantern"), 0);
    Frames(30);
    // The same click with the zone gone reaches the lantern. The count of one also shows that
    // neither earlier click here was recorded.
    Click(150, 150);
    EXPECT_EQ(CountLog("Game: Click item: Lantern"), 1);
}

// Loads and clears maps on a worker thread while this thread opens, closes and queries zones. The
// manager's list changes during those calls, so they must stand up to zones appearing and
// vanishing between and during them.
TEST_F(ZoneTest, MapsWithZonesComeAndGoOnAnotherThreadWhileTheBoardStepsTheZones)
{
    ASSERT_TRUE(LoadScene(ChestZone()));
    Show(map.GetFileName());
    // Four files with differently named zones, used in turn, so that the registered names keep
    // changing.
    for (int i = 0; i < 4; ++i)
        WriteMap("worker" + std::to_string(i) + ".xml",
            "<node item_id=\"Door\" file=\"resources/images/chest.png\" x=\"100\" y=\"600\" z=\"1\" layer=\"3\"/>"
            "<zoomnode item_id=\"WorkerZone" + std::to_string(i)
                + "\" trigger=\"Door\" file_map=\"resources/maps/small_zone.xml\" layer=\"3\"/>");
    std::atomic<bool> done { false };
    std::thread worker([&] {
        for (int round = 0; round < 120; ++round) {
            // Each round has its own map, cleared before it is destroyed, so no zone outlives its
            // round.
            LMap cached;
            cached.Load(folder + "maps/worker" + std::to_string(round % 4) + ".xml", nullptr, false);
            cached.Clear();
        }
        done = true;
    });
    int frames = 0;
    while (!done) {
        // Opens at frame 0, closes at 40, opens at 80 and so on. Forty frames are 800 ms, longer
        // than a shortest flight of 500.
        if (frames % 40 == 0)
            zones->SetZoneOpen("ChestZone", (frames / 40) % 2 == 0, "empty trigger");
        zones->Update();
        // Layer 3 is used only by the worker's zones. Their maps are not shown, so the answer is
        // false whether or not one is registered at this moment.
        EXPECT_FALSE(zones->IsZoneLayer(3, false));
        // The answers of this call and the next do not matter; they are made to read the zones
        // while the worker changes them.
        zones->IsOutsideOpenZone(kZoneLayer, 10, 10);
        zones->GetOpenZoneName();
        ENG_Textures::RunPosted();
        ++frames;
    }
    // The names are read only after the worker has ended; by then it has cleared its last map, and
    // the scene's zone alone must be left.
    worker.join();
    EXPECT_EQ(zones->ZoneNames(), std::vector<std::string> { "ChestZone" });
}

} // namespace
