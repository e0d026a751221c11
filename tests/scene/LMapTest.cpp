// Maps: loading, refusals, draw order, lookups, nodes added and removed at
// run time, activation, ownership of borrowed nodes and level changes.
#include "app/ResourcePaths.h"
#include "app/VarDB.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Entity2dManager.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "scene/Node.h"
#include "scene/TextNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using scenetest::Rgba;
using Strings = std::vector<std::string>;

// A node that counts its starts and stops.
struct CountingNode : Node {
    // The entity gets the same z as the node, so the two agree before a map takes the node.
    explicit CountingNode(const std::string& nodeName, int nodeLayer = 0, int nodeZ = 0) : Node(nodeName)
    {
        layer = nodeLayer;
        z = nodeZ;
        entity.SetPosition(0, 0, nodeZ);
    }
    // Neither override calls the base class, so these nodes do nothing but count.
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

// The kind becomes the tag as it is, which lets a test ask for an unknown one. The extra text goes
// in unescaped and must be ready-made attributes.
std::string Element(const std::string& kind, const std::string& name, int z, int layer, const std::string& extra = "")
{
    return "<" + kind + " item_id=\"" + name + "\" x=\"1\" y=\"2\" z=\"" + std::to_string(z) + "\" layer=\""
        + std::to_string(layer) + "\" " + extra + "/>";
}

// Turns a node list into names so that order can be compared in one check. The list must hold no
// null pointers.
Strings Names(const std::vector<Node*>& nodes)
{
    Strings names;
    for (const Node* node : nodes)
        names.push_back(node->name);
    return names;
}

struct LMapTest : scenetest::SceneTest {
    void SetUp() override
    {
        SceneTest::SetUp();
        WriteSolid("pics/a.png", 16, 16, Rgba(200, 100, 50));
    }
};

TEST_F(LMapTest, LoadFailuresAreWarningsAndLeaveTheMapAsItWas)
{
    LMap map;
    ASSERT_TRUE(map.Load(WriteMap("good.xml", Element("node", "keep", 0, 0)), nullptr, false));
    // A file that cannot be opened is refused before the map is cleared, so the earlier node and
    // file name stay.
    EXPECT_FALSE(map.Load(folder + "maps/missing.xml"));
    EXPECT_NE(map.GetNode("keep"), nullptr);
    EXPECT_EQ(map.GetFileName(), folder + "maps/good.xml");

    // This file parses, so the old nodes are already gone by the time the missing "map" section is
    // noticed.
    Write("maps/nomap.xml", "<other/>");
    EXPECT_FALSE(map.Load(folder + "maps/nomap.xml"));
    EXPECT_EQ(map.GetNode("keep"), nullptr);
    Write("maps/nonodes.xml", "<map game_mode=\"2\"><controls/></map>");
    EXPECT_FALSE(map.Load(folder + "maps/nonodes.xml"));
    // The mode is read from the map element before "nodes" is looked for, so it changes even
    // though the load fails.
    EXPECT_EQ(map.GetGameMode(), 2);
    Write("maps/broken.xml", "<map>\n  <nodes>\n  </map>\n");
    EXPECT_FALSE(map.Load(folder + "maps/broken.xml"));

    // A file that does not parse: the reason, with the file and line, on
    // the next line.
    EXPECT_EQ(Warnings(), (Strings { "Game: Load map error: Can't open file " + folder + "maps/missing.xml",
                              "Game: Load map error: Can't find \"map\" section!",
                              "Game: Load map error: Can't find \"nodes\" section!",
                              "Game: Load map error: Can't open file " + folder + "maps/broken.xml",
                              "XML parse error: " + folder + "maps/broken.xml line 2: XML_ERROR_MISMATCHED_ELEMENT (XMLElement name=nodes)" }));
    EXPECT_EQ(CountLog("Game: Loading map file: " + folder + "maps/good.xml"), 1);
}

TEST_F(LMapTest, LayersAreSortedByZKeepingFileOrderAndBadNodesAreRefused)
{
    LMap map;
    // The z values come out of order, with three nodes sharing z 2, to show that sorting keeps
    // file order among equals. Layers 18 and -1 lie just outside the valid 0 to 17.
    const std::string nodes = Element("node", "late", 5, 1) + Element("node", "first", 2, 1) + Element("blob", "b", 0, 1)
        + Element("node", "second", 2, 1) + Element("node", "high", 0, 18) + Element("node", "low", 0, -1)
        + Element("textnode", "words", 1, 1, "text=\"x\"") + Element("zoomnode", "zone", 0, 1)
        + Element("node", "third", 2, 1);
    ASSERT_TRUE(map.Load(WriteMap("order.xml", nodes, "game_mode=\"1x\"")));
    // By z this is 1, then 2, 2, 2 in file order, then 5. The refused nodes and the zoom zone
    // leave no gap or placeholder.
    EXPECT_EQ(Names(map.GetLayer(1)), (Strings { "words", "first", "second", "third", "late" }));
    EXPECT_EQ(map.GetGameMode(), 1);
    EXPECT_EQ(map.GetNode("high"), nullptr);
    EXPECT_EQ(map.GetNode("b"), nullptr);
    // A text id no table holds is shown as itself and reported once.
    EXPECT_EQ(Warnings(), (Strings { "Game: Load map error: Unknown node kind: blob",
                              "Game: Load map error: Invalid layer 18 for node = high",
                              "Game: Load map error: Invalid layer -1 for node = low",
                              "Text id not found: x (asked by " + folder + "maps/order.xml, text node words)",
                              "Game: Load map error: Zoom zones are not available: zoomnode skipped" }));

    // A node added later with the same z comes after the others.
    auto* added = new CountingNode("added", 1, 2);
    // The map owns the node from here on. It goes behind the existing nodes of z 2 and before the
    // one of z 5.
    map.AddNode(added);
    EXPECT_EQ(Names(map.GetLayer(1)), (Strings { "words", "first", "second", "third", "added", "late" }));
    EXPECT_TRUE(LMap::NodeZLess(map.GetNode("first"), map.GetNode("late")));
    // Equal z is not "less" in either direction, as a sort's comparison requires. File order among
    // equals depends on it.
    EXPECT_FALSE(LMap::NodeZLess(map.GetNode("first"), map.GetNode("second")));
}

TEST_F(LMapTest, CameraNamesAreCameraReferences)
{
    LMap map;
    ASSERT_TRUE(map.Load(WriteMap("cams.xml", Element("node", "my__CamLayer1", 0, 0) + Element("node", "plain", 0, 0))));
    ENG_Camera2d camera;
    // A null camera makes no node and gives no warning.
    map.CreateCameraNode(nullptr, 3);
    EXPECT_EQ(map.GetNode("__CamLayer3"), nullptr);
    // Layer -1 stands for the name without a number, "__CamLayers", which is looked up further
    // down.
    map.CreateCameraNode(&camera, -1);
    map.CreateCameraNode(&camera, 3);
    map.CreateCameraNode(&camera, 1);
    Node* three = map.GetNode("__CamLayer3");
    // The layer is taken, so this call warns and the first node stays. The pointer fetched before
    // it must still be the one found afterwards.
    map.CreateCameraNode(&camera, 3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->name, "__CamLayer3");
    EXPECT_EQ(map.GetNode("__CamLayer3"), three);
    ASSERT_NE(map.GetNode("__CamLayers"), nullptr);
    EXPECT_EQ(map.GetNode("__CamLayers")->name, "__CamLayers");
    // The bare prefix, a layer with no camera and a suffix that is no number all find nothing and
    // add no warning.
    EXPECT_EQ(map.GetNode("__CamLayer"), nullptr);
    EXPECT_EQ(map.GetNode("__CamLayer9"), nullptr);
    EXPECT_EQ(map.GetNode("__CamLayerx"), nullptr);
    // The scene node's name reads as a camera reference: "er1" after ten
    // characters is no number.
    EXPECT_EQ(map.GetNode("my__CamLayer1"), nullptr);
    EXPECT_NE(map.GetNode("plain"), nullptr);
    EXPECT_EQ(map.GetCameraLayerName(12), "__CamLayer12");
    EXPECT_EQ(Warnings(), Strings { "Duplication camera layer3" });
    // Clearing the map keeps its cameras.
    map.Clear();
    // Same pointer as before, so the camera node was kept and not made again.
    EXPECT_EQ(map.GetNode("__CamLayer3"), three);
}

TEST_F(LMapTest, GetNodesSplitsTheListAndSkipsEmptyWords)
{
    LMap map;
    ASSERT_TRUE(map.Load(WriteMap("names.xml",
        Element("node", "key", 0, 1) + Element("node", "door", 0, 0) + Element("node", "doorkey", 1, 1)
            + Element("node", "lamp", 2, 1))));
    struct Case {
        const char* list;
        Strings names;
    };
    // Words match anywhere in a name. Nodes are walked in layer order and tested against each
    // word, so "door;key" gives door, key, and then doorkey twice because it matches both words. A
    // list of separators alone holds no word and finds nothing.
    const Case cases[] = {
        { "door;key", { "door", "key", "doorkey", "doorkey" } },
        { "door; key", { "door", "key", "doorkey", "doorkey" } },
        { ",door,,", { "door", "doorkey" } },
        { "", { "door", "key", "doorkey", "lamp" } },
        { ";", {} },
        { "  ", {} },
        { "nothing", {} },
        { "o", { "door", "doorkey" } },
    };
    for (const Case& c : cases) {
        // Starts with a null entry to show that GetNodes empties the list first. If it appended
        // instead, Names would read through the null pointer.
        std::vector<Node*> out { nullptr };
        map.GetNodes(c.list, out);
        EXPECT_EQ(Names(out), c.names) << '"' << c.list << '"';
    }
    // The first node of the name, from layer 0 up.
    Node* door = map.GetNode("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->layer, 0);
    // The entity is a member of its node, so the lookup goes by address. An entity whose node was
    // not added gives null.
    EXPECT_EQ(map.GetNodeByEntity(&door->entity), door);
    CountingNode stranger("stranger");
    EXPECT_EQ(map.GetNodeByEntity(&stranger.entity), nullptr);
}

TEST_F(LMapTest, ActivationRegistersStartsAndStopsTheNodes)
{
    LMap map;
    ENG_Entity2dManager* entities = CEngineLib::Instance()->entityManager.get();
    auto* shown = new CountingNode("shown", 2);
    auto* hidden = new CountingNode("hidden", 2);
    // Must be set before AddNode, because adding starts a visible node at once.
    hidden->visible = false;
    map.AddNode(shown);
    map.AddNode(hidden);
    // Adding makes a node live at once.
    EXPECT_TRUE(shown->registered);
    EXPECT_EQ(shown->entity.manager, entities);
    EXPECT_EQ(shown->starts, 1);
    // The hidden node is not started when it is added, unlike the shown one.
    EXPECT_EQ(hidden->starts, 0);

    map.SetActive(false);
    EXPECT_FALSE(shown->registered);
    EXPECT_EQ(shown->entity.manager, nullptr);
    EXPECT_EQ(shown->stops, 1);
    // Deactivation also stops the hidden node, which was never started. An override of Stop must
    // therefore cope with a call that has no matching Start.
    EXPECT_EQ(hidden->stops, 1);
    map.SetActive(true);
    // Registration does not depend on visibility: the hidden node joins the entity manager but is
    // still not started.
    EXPECT_TRUE(hidden->registered);
    EXPECT_EQ(hidden->entity.layer, 2);
    EXPECT_EQ(shown->starts, 2);
    EXPECT_EQ(hidden->starts, 0);
    // Showing a registered node starts it, hiding stops it.
    hidden->SetVisible(true);
    EXPECT_EQ(hidden->starts, 1);
    hidden->SetVisible(false);
    // One stop came from the deactivation above and one from hiding.
    EXPECT_EQ(hidden->stops, 2);

    // A quest effect moves a node to another layer.
    shown->layer = 5;
    // Writing the layer field changes the node alone; this call moves the entity to layer 5 and
    // leaves it registered.
    shown->ReattachToLayer();
    EXPECT_EQ(shown->entity.layer, 5);
    EXPECT_TRUE(shown->registered);
    CountingNode loose("loose", 2);
    // Reattaching is no way to register a node: one that is in no map stays without a manager.
    loose.ReattachToLayer();
    EXPECT_EQ(loose.entity.manager, nullptr);

    // Layer 1 nodes are disabled for page maps.
    auto* page = new CountingNode("page", 1);
    map.AddNode(page);
    // Goes by layer number alone, so the node that was moved to layer 5 stays enabled.
    map.DisableLayerOneNodes();
    EXPECT_FALSE(page->enabled);
    EXPECT_EQ(page->entity.show, 0);
    EXPECT_TRUE(shown->enabled);
}

TEST_F(LMapTest, AddedNodesAreOwnedAndRemovedNodesDeleted)
{
    LMap map;
    ASSERT_TRUE(map.Load(WriteMap("base.xml", Element("node", "base", 0, 0, "file=\"resources/pics/a.png\""))));
    Node* base = map.GetNode("base");
    // The clone belongs to the caller until AddNode takes it over.
    Node* copy = base->Clone("copy");
    // Values that adding does not keep as they are: afterwards the X angle reads 0 while Z stays
    // 30, and the Y scale follows the X scale, so 2 and 3 become 2 and 2.
    copy->entity.SetAngleXYZ(10, 20, 30);
    copy->entity.SetScale(2, 3);
    map.AddNode(copy);
    EXPECT_FLOAT_EQ(copy->GetAngleX(), 0.0f);
    EXPECT_FLOAT_EQ(copy->GetAngleZ(), 30.0f);
    EXPECT_FLOAT_EQ(copy->GetScaleY(), 2.0f);
    EXPECT_EQ(map.GetAddedNodes().count(copy), 1u);

    ImageNode* image = map.AddImageNode(Res("pics/a.png"), 40, 50, 3, 4);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->registered);
    EXPECT_EQ(map.GetLayer(4).size(), 1u);
    // A picture that does not load, or a layer above 17, gives null and leaves the layer as it
    // was. Callers must check the result before using it.
    EXPECT_EQ(map.AddImageNode(Res("pics/none.png"), 0, 0, 0, 4), nullptr);
    EXPECT_EQ(map.AddImageNode(Res("pics/a.png"), 0, 0, 0, 18), nullptr);
    EXPECT_EQ(map.GetLayer(4).size(), 1u);

    // The map deletes the node here, so the pointer must not be followed afterwards. The check
    // below uses it merely as a key.
    map.RemoveNode(image);
    EXPECT_TRUE(map.GetLayer(4).empty());
    EXPECT_EQ(map.GetAddedNodes().count(image), 0u);
    // A node in no layer is left alone: it stays usable.
    CountingNode outside("outside");
    // This node lives on the stack, so deleting it would be an error. RemoveNode may delete a node
    // only after finding it in a layer.
    map.RemoveNode(&outside);
    outside.SetVisible(false);
    map.RemoveNode(nullptr);

    // A node given with a layer outside 0..17 is kept, not drawn, and
    // deleted with the map.
    auto* stray = new CountingNode("stray", 40);
    map.AddNode(stray);
    EXPECT_FALSE(stray->registered);
    // Lookups by name walk the layers, so a node kept outside them cannot be found although the
    // map owns it.
    EXPECT_EQ(map.GetNode("stray"), nullptr);
    EXPECT_EQ(map.GetAddedNodes().count(stray), 1u);
    EXPECT_EQ(CountLog("Invalid layer 40 for node = stray"), 1);
}

TEST_F(LMapTest, AZoneSubMapJoinsTheMapWithoutClearingIt)
{
    // Declared before the map and so destroyed after it, which keeps the zone valid for as long as
    // the map may refer to it.
    struct Zone : NodeZone {
        int ZoneLayer() const override { return 7; }
        void AddNode(Node* node) override { names.push_back(node->name); }
        Strings names;
    } zone;
    LMap map;
    ASSERT_TRUE(map.Load(WriteMap("level.xml", Element("node", "scene", 0, 0))));
    // Passing a zone makes Load add to the map: the scene node and the file name of the first load
    // stay. The zone's layer 7 replaces the layers 2 and 3 written in the file.
    ASSERT_TRUE(map.Load(WriteMap("zone.xml", Element("node", "close1", 1, 2) + Element("node", "close2", 0, 3)), &zone));
    // The zone is told of its nodes in file order, while the layer itself is sorted by z, so
    // close2 with z 0 comes first there.
    EXPECT_EQ(zone.names, (Strings { "close1", "close2" }));
    EXPECT_NE(map.GetNode("scene"), nullptr);
    EXPECT_EQ(Names(map.GetLayer(7)), (Strings { "close2", "close1" }));
    EXPECT_EQ(map.GetFileName(), folder + "maps/level.xml");
}

TEST_F(LMapTest, BorrowedNodesAreOnlyLetGo)
{
    LMap cache;
    ASSERT_TRUE(cache.Load(WriteMap("cached.xml", Element("node", "cached", 0, 1, "file=\"resources/pics/a.png\""))));
    Node* cached = cache.GetNode("cached");
    {
        LMap board;
        // The board now lists the cache's own node, not a copy, so both maps return the same
        // pointer.
        board.BorrowNodes(cache);
        EXPECT_TRUE(board.IsBorrowed(cached));
        EXPECT_EQ(board.GetNode("cached"), cached);
        board.SetActive(true);
        EXPECT_TRUE(cached->registered);
        // A node the board does own, so that Detach meets both kinds at once.
        board.AddNode(new CountingNode("own", 1));
        board.SetActive(false);
        // Empties the board: the borrowed node goes back untouched to the cache, and the board's
        // set of added nodes is empty too.
        board.Detach();
        EXPECT_EQ(board.GetNode("cached"), nullptr);
        EXPECT_TRUE(board.GetAddedNodes().empty());
        EXPECT_EQ(cache.GetNode("cached"), cached);
        EXPECT_EQ(cached->name, "cached");

        // Removing or clearing a borrowed node leaves it with its owner,
        // unregistered.
        board.BorrowNodes(cache);
        board.SetActive(true);
        // For a borrowed node removal means unregistering and forgetting it. Deleting it would
        // leave the cache with a dangling pointer.
        board.RemoveNode(cached);
        EXPECT_FALSE(cached->registered);
        EXPECT_EQ(cache.GetNode("cached"), cached);
        // Borrowed again and left so, in order that the board's destructor runs with a borrowed
        // node at the end of this block.
        board.BorrowNodes(cache);
    }
    // The board map went with the node still borrowed.
    EXPECT_EQ(cache.GetNode("cached"), cached);
    // Reads the node's picture after the board has gone, which needs both the node and its surface
    // to be still alive.
    EXPECT_EQ(cached->GetWidth(), 16);
}

TEST_F(LMapTest, LevelChangesTakeTheLevelsNodesAndActivateThem)
{
    WriteMap("level1.xml", Element("node", "one", 0, 1, "file=\"resources/pics/a.png\""));
    // This path has no "resources/" prefix and the picture exists only in the second level's
    // folder, so the width of 8 shows that the search folder was set before the pictures loaded.
    WriteMap("level2.xml", Element("node", "two", 0, 1, "file=\"pics/local.png\""));
    WriteSolid("levels/two/pics/local.png", 8, 8, Rgba(1, 2, 3));
    LMap board;
    auto* own = new CountingNode("own", 1);
    board.AddNode(own);
    // Loading a level drops what the board held, including the node added by hand. The level's
    // nodes are registered right away, with no separate call to SetActive.
    ASSERT_TRUE(board.LoadLevel(folder + "maps/level1.xml", folder + "levels/one/", 0));
    ASSERT_NE(board.GetNode("one"), nullptr);
    EXPECT_EQ(board.GetNode("own"), nullptr);
    EXPECT_TRUE(board.GetNode("one")->registered);
    // The level's folder is looked in first.
    ASSERT_TRUE(board.LoadLevel(folder + "maps/level2.xml", folder + "levels/two/", 0));
    EXPECT_EQ(GetResourceSearchFolder(), folder + "levels/two/");
    ASSERT_NE(board.GetNode("two"), nullptr);
    EXPECT_EQ(board.GetNode("two")->GetWidth(), 8);
    EXPECT_EQ(board.GetNode("one"), nullptr);
    EXPECT_FALSE(board.LoadLevel("", folder, 0));
    EXPECT_TRUE(board.AllNodes().empty());

    // With the preloader's cache the level's nodes are borrowed from it.
    VarDB::Instance()->SetInt("CashEnabled", 1);
    Owned<MapPreloader> preloaderMade;
    MapPreloader* preloader = &preloaderMade.Make();
    preloader->Start();
    // A static switch that holds for all maps, not just this board. It is turned off again at the
    // end so that later tests load their levels directly.
    LMap::TakeLevelsFromPreloader(true);
    EXPECT_TRUE(board.LoadLevel(folder + "maps/level1.xml", folder, 0));
    const LMap* cache = preloader->FindCached(folder + "maps/level1.xml");
    ASSERT_NE(cache, nullptr);
    Node* one = board.GetNode("one");
    // The same pointer in both maps: the level was borrowed and not loaded a second time.
    EXPECT_EQ(one, cache->GetNode("one"));
    EXPECT_TRUE(one->registered);
    // Even a failed change lets go of the previous level. Its node is unregistered but stays alive
    // in the preloader's cache.
    EXPECT_FALSE(board.LoadLevel(folder + "maps/missing.xml", folder, 0));
    EXPECT_FALSE(one->registered);
    EXPECT_EQ(cache->GetNode("one"), one);
    LMap::TakeLevelsFromPreloader(false);
    // Comes before the preloader is reset, because borrowed nodes belong to its cache and the
    // board must not hold any when that cache goes.
    board.Detach();
    preloaderMade.Reset();
}

TEST_F(LMapTest, ServiceParticlesNeedAMapThatAllowsThem)
{
    // Written first so that the empty result below cannot be put down to a missing service map.
    Write("maps/servicePart.xml", "<map><nodes><partnode item_id=\"p\" x=\"0\" y=\"0\" z=\"0\" layer=\"1\"/></nodes></map>");
    LMap map;
    ASSERT_TRUE(map.Load(WriteMap("none.xml", Element("node", "n", 0, 0), "game_mode=\"-1\"")));
    map.LoadServiceParticles(1);
    EXPECT_TRUE(map.GetAddedNodes().empty());
    // Turning the particles down is a normal outcome and is not reported.
    EXPECT_TRUE(Warnings().empty());
}

} // namespace
