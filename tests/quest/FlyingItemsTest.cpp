// Flying items: the picture's path and time, the three script phases, the
// refusals, and flights dropped by a level change.
#include "tests/quest/QuestFixture.h"
#include "tests/support/BoardObjects.h"

#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/render/Textures.h"
#include "quest/FlyItemManager.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "script/LuaManager.h"
#include "widgets/Inventory.h"

#include <filesystem>

namespace {

// Flies item pictures from the scene towards the inventory and checks their path, their script
// routines and their end. SetUp prepares an engine, scripts, a level and a map holding the node
// "Key". StartFlight hides the node, adds a "_fly" picture to the map and enters the name in the
// flying set; after that each Frame moves the clock, the flights and the scripts in turn. A flight
// passes from its start routine to the movement and on to its arrival routine, then removes its
// picture, timer and name. The test outside the class checks the flying set alone.
class FlyingItemsTest : public questtest::QuestFixture {
    Owned<LuaManager> scriptsMade;
    // The diary and the guide, which the notepad and the guide windows show.
    test::Documents documents;
    Owned<CEngineLib> engineMade;
protected:
    // The screen query answers with a fixed 1280 by 1024 at 96 dpi while the engine starts, so the
    // result does not depend on the machine's display. It is taken away again right after.
    void SetUp() override
    {
        QuestFixture::SetUp();
        scriptsMade.Make();
        Platform::Instance()->SetScreenQuery([](Platform::ScreenInfo& info) {
            info = Platform::ScreenInfo { 1280, 1024, 96.0f, 96.0f };
            return true;
        });
        engineMade.Make().Init(Platform::WideFromUtf8(engineDir.str() + "/"), L"Flights", false, false, false, 0);
        Platform::Instance()->SetScreenQuery(nullptr);
        objects.MakeTimers().ResumeAll();
        const std::string picture = std::string(TV_SOURCE_DIR) + "/tests/data/images/picture.png";
        // Write creates an empty file and returns its path, and the copy then replaces that file,
        // hence the overwrite option. Only the book gets a second "_fly" picture; the key has to
        // fly with its own.
        for (const char* name : { "images/key.png", "images/book.png", "images/book_fly.png" })
            std::filesystem::copy_file(picture, Write(name, ""), std::filesystem::copy_options::overwrite_existing);
        // The routines leave traces in globals that a later script can print: phases collects a
        // word at stage 1 of the start and the finish, and flyTime keeps the time argument of the
        // flight.
        Write("scripts/flights.lua",
            "phases = ''\n"
            "function start_quest(id, args, stage) if stage == 1 then phases = phases .. 'start ' end return 0 end\n"
            "function fly_quest(id, args, stage) flyTime = args.time return 0 end\n"
            "function finish_quest(id, args, stage) if stage == 1 then phases = phases .. 'finish ' end return 0 end\n");
        Write("quitem/items.xml", "<ItemList/>");
        quest = LoadGame("<Level id='scene1' itemFile='resources/quitem/items.xml'/>");
        // The map is a member of this class and the quest only points to it. TearDown therefore
        // sets the pointer back to null.
        quest->gameMap = &map;
        objects.InstallScriptPorts();
        LuaManager::Instance()->init();
        flights.Make();
        Inventory::SetInstance(&container);
        // With no inventory bar built the flight ends at 0,0, so a key at 600,0 gives a path of
        // exactly 600 units.
        key = Picture("Key", "key.png", 600, 0);
    }
    // The flights go first, while the map and the scripts they use still exist. The set of flying
    // names is static and would carry over into the next test, so it is emptied here. The engine
    // goes last, after the base teardown.
    void TearDown() override
    {
        flights.Reset();
        scriptsMade.Reset();
        Inventory::SetInstance(nullptr);
        FlyingItems::Names().clear();
        map.Clear();
        quest->gameMap = nullptr;
        resources->ClearSurfaceCache();
        ENG_Textures::RunPosted();
        objects.Close();
        QuestFixture::TearDown();
        engineMade.Reset();
    }
    // Returns null if the picture cannot be loaded, after marking the test as failed. The name
    // matters, because flights and their pictures are looked up by it.
    ImageNode* Picture(const std::string& name, const std::string& file, int x, int y)
    {
        ImageNode* node = map.AddImageNode(folder + "images/" + file, x, y, 4, 2);
        EXPECT_NE(node, nullptr) << file;
        if (node)
            node->name = name;
        return node;
    }
    // One frame: the game clock, the flights, then the script routines.
    void Frame(uint32_t ms)
    {
        // The clock goes first so that the flights place their pictures by the time of this very
        // frame.
        TimerManager::Instance()->Update(ms);
        FlyItemManager::Update();
        LuaManager::Instance()->Update(false);
    }
    QUItemManager* quest = nullptr;
    Owned<FlyItemManager> flights;
    LMap map;
    Inventory container;
    ImageNode* key = nullptr;
    test::TempDir engineDir;
};

TEST_F(FlyingItemsTest, SixHundredUnitsAtThreeHundredTakeTwoSecondsOnAStraightLine)
{
    // A started flight returns the length of its path, here 600. A result of 0 means that no
    // flight began.
    EXPECT_EQ(FlyItemManager::StartFlight(key, 0, 600, 0), 600);
    EXPECT_FALSE(key->visible);
    EXPECT_TRUE(FlyingItems::IsFlying("Key"));
    Node* picture = map.GetNode("Key_fly");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->layer, 13) << "no fly window: the pointer layer";
    const FlyItem* flight = FlyItemManager::Instance()->FindFlight("Key");
    ASSERT_NE(flight, nullptr);
    // 600 units at 300 per second make 2 seconds.
    EXPECT_FLOAT_EQ(flight->duration, 2.0f);

    Frame(0); // the start routine has finished: the flight begins
    EXPECT_EQ(flight->phase, 2);
    // Scripts get their arguments as text, and the time in milliseconds: 2 s becomes "2000".
    EXPECT_EQ(flight->arguments.at("time"), "2000");
    // The loop stops at 1900 ms, one frame short of the end. At 500 ms, for example, the picture
    // should stand at 600 - 600 * 500 / 2000 = 450, and it must not leave the line by any amount
    // in y.
    for (int ms = 100; ms < 2000; ms += 100) {
        Frame(100);
        ASSERT_EQ(picture->GetPosY(), 0.0f) << ms;
        ASSERT_NEAR(picture->GetPosX(), 600.0f - 600.0f * ms / 2000.0f, 1.0f) << ms;
    }
    // At 1900 ms the name is still in the set; it leaves only with the landing.
    EXPECT_TRUE(FlyingItems::IsFlying("Key"));
    Frame(100); // 2 s: the arrival routine runs
    EXPECT_EQ(picture->GetPosX(), 0.0f);
    // Two frames without time let the arrival routine finish and the flight be cleared away.
    Frame(0);
    Frame(0);
    EXPECT_EQ(FlyItemManager::Instance()->FlightCount(), 0u);
    EXPECT_EQ(map.GetNode("Key_fly"), nullptr);
    EXPECT_FALSE(FlyingItems::IsFlying("Key"));
    EXPECT_FALSE(TimerManager::Instance()->HasTimer("Key_fly_timer", TimerSpace::Flight));
    // The globals are read by a script that prints them, and the check then looks for the print in
    // the log. The words in phases also prove the order, start before finish.
    LuaManager::Instance()->RunScriptBuffer("print('phases=' .. phases .. 'time=' .. flyTime)", "probe", "probe");
    EXPECT_TRUE(Logged("phases=start finish time=2000"));
}

TEST_F(FlyingItemsTest, RefusalsAndTheFlyPicture)
{
    ASSERT_GT(FlyItemManager::StartFlight(key, 0, 600, 0), 0);
    // The same item again while it flies.
    EXPECT_EQ(FlyItemManager::StartFlight(key, 0, 600, 0), 0);
    // The refused second start must not add the name again, or one landing would no longer free
    // it.
    EXPECT_EQ(FlyingItems::Names().count("Key"), 1u);
    EXPECT_EQ(FlyItemManager::StartFlight(nullptr, 0, 1, 1), 0);

    // A "_fly" variant of the picture flies in its place.
    ImageNode* book = Picture("Book", "book.png", 300, 400);
    ASSERT_GT(FlyItemManager::StartFlight(book, 0, 300, 400), 0);
    EXPECT_EQ(map.GetNode("Book_fly")->file, folder + "images/book_fly.png");

    // A picture that cannot be made starts nothing and flies nothing.
    Node* ghost = new Node("Ghost");
    ghost->file = "resources/images/none.png";
    map.AddNode(ghost);
    EXPECT_EQ(FlyItemManager::StartFlight(ghost, 0, 10, 10), 0);
    EXPECT_FALSE(FlyingItems::IsFlying("Ghost"));
    // Only the key and the book are under way; neither the refused flights nor the ghost left an
    // entry.
    EXPECT_EQ(FlyItemManager::Instance()->FlightCount(), 2u);
}

TEST_F(FlyingItemsTest, AnItemWhoseFlightDoesNotStartLeavesTheSceneAllTheSame)
{
    // Already flying (the node shown again meanwhile): no second flight,
    // and the node goes as a flight would have taken it.
    ASSERT_GT(FlyItemManager::StartFlight(key, 0, 600, 0), 0);
    // The first flight had hidden the node. Showing it again is what makes the check after the
    // refused start mean something.
    key->SetVisible(true);
    EXPECT_EQ(FlyItemManager::StartFlight(key, 0, 600, 0), 0);
    EXPECT_FALSE(key->visible);

    // The pointer already on the item's place in the bar: it lands there
    // at once, out of the flying set, and the node goes.
    container.CreateWidgets();
    WidgetBaseMap* bar = container.GetWidget("Inventory");
    ASSERT_NE(bar, nullptr);
    // The bar covers x 352 to 652 and y 700 to 768, and the pointer is put at 400,720, inside it.
    bar->x = 352;
    bar->y = 700;
    bar->width = 300;
    bar->height = 68;
    GameBoard* board = &objects.MakeGameBoard();
    board->logicalMouseX = 400;
    board->logicalMouseY = 720;
    ImageNode* book = Picture("Book", "book.png", 300, 400);
    // The 0 stands for a finished landing here and not for an error: the node is hidden, no name
    // stays in the flying set and no picture was added.
    EXPECT_EQ(FlyItemManager::StartFlight(book, 0, 300, 400), 0);
    EXPECT_FALSE(book->visible);
    EXPECT_FALSE(FlyingItems::IsFlying("Book"));
    EXPECT_EQ(map.GetNode("Book_fly"), nullptr);
}

TEST_F(FlyingItemsTest, SpeedOfZeroFliesAtTheDefaultAndMissingRoutinesCountAsDone)
{
    // A speed of 0 cannot be divided by, so the default of 300 applies and the flight again lasts
    // 600 / 300 = 2 seconds.
    VarDB::Instance()->SetInt("DropToInvSpeed", 0);
    // Kind 4 (story) flies as a drop; the scripts have no drop routines.
    ASSERT_EQ(FlyItemManager::StartFlight(key, 4, 600, 0), 600);
    const FlyItem* flight = FlyItemManager::Instance()->FindFlight("Key");
    EXPECT_FLOAT_EQ(flight->duration, 2.0f);
    // The name of the routine is set even though no script defines it. The next frame must pass
    // over the missing routine and not wait for it.
    EXPECT_EQ(flight->startRoutine, "start_drop");
    EXPECT_EQ(flight->particleName, "");
    Frame(0);
    EXPECT_EQ(flight->phase, 2);
    // One frame covers the whole flight. The arrival routine is missing as well, so the flight
    // ends in this frame, without the extra frames a real routine needs.
    Frame(2000);
    EXPECT_EQ(FlyItemManager::Instance()->FlightCount(), 0u);
    EXPECT_FALSE(FlyingItems::IsFlying("Key"));
}

TEST_F(FlyingItemsTest, ALevelChangeDropsTheFlightAndTheNextFliesNormally)
{
    ASSERT_GT(FlyItemManager::StartFlight(key, 0, 600, 0), 0);
    Frame(0);
    Frame(500);
    // The new map took the old nodes with it.
    map.RemoveNode(map.GetNode("Key_fly"));
    // The next update drops the flight, its timer and its name, and sets this flag back to false
    // itself.
    quest->levelChanged = true;
    Frame(0);
    EXPECT_EQ(FlyItemManager::Instance()->FlightCount(), 0u);
    EXPECT_FALSE(TimerManager::Instance()->HasTimer("Key_fly_timer", TimerSpace::Flight));
    EXPECT_FALSE(FlyingItems::IsFlying("Key"));
    EXPECT_FALSE(quest->levelChanged);

    ASSERT_EQ(FlyItemManager::StartFlight(key, 0, 600, 0), 600);
    Frame(0);
    Frame(1000);
    // After 1000 of 2000 ms the picture is halfway, at 300. Had the 500 ms of the dropped flight
    // been counted too, it would stand at 600 - 600 * 1500 / 2000 = 150.
    EXPECT_NEAR(map.GetNode("Key_fly")->GetPosX(), 300.0f, 1.0f) << "counts from 0, not from the dropped flight";
    Frame(1000);
    Frame(0);
    EXPECT_EQ(FlyItemManager::Instance()->FlightCount(), 0u);
}

TEST_F(FlyingItemsTest, AFoundItemsFlightReachesTheWindowsInOrder)
{
    struct Case {
        const char* name;
        // Both cases expect the same calls: a flight that is dropped still reports a landing, so a
        // window that was told of the start is also told of the end.
        bool levelLeft; // the flight dropped halfway by a level change
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        { "landed", false, { "flight Key", "landed Key" } },
        { "dropped", true, { "flight Key", "landed Key" } },
    };
    for (const Case& c : cases) {
        questtest::RecordingPort port;
        std::vector<std::string>& heard = port.calls;
        // The recorder takes the inventory's place and notes the calls it gets, in order.
        InventoryPort::Install(&port);
        ASSERT_GT(FlyItemManager::StartFlight(key, 0, 600, 0), 0) << c.name;
        EXPECT_EQ(heard, std::vector<std::string> { "flight Key" }) << c.name;
        Frame(0);
        Frame(1000);
        if (c.levelLeft) {
            map.RemoveNode(map.GetNode("Key_fly"));
            quest->levelChanged = true;
        }
        // Enough frames for either ending: the first completes the 2 seconds, and the others leave
        // room for the arrival routine.
        for (int frame = 0; frame < 4; ++frame)
            Frame(1000);
        // The recorder lives only as long as this pass of the loop, so the inventory is put back
        // before it goes.
        InventoryPort::Install(&container);
        EXPECT_EQ(heard, c.heard) << c.name;
        EXPECT_FALSE(FlyingItems::IsFlying("Key")) << c.name;
    }
}

TEST_F(FlyingItemsTest, TheMiddleStraysWithTheEntropy)
{
    // The middle control point of a path from 600,0 to 0,0 would lie at 300,0. With this setting
    // it may move by up to 300 in each direction.
    VarDB::Instance()->SetInt("FlyTrajectoryEntropy", 100);
    bool strayed = false;
    // The offset is random and may happen to be 0, so up to ten flights are tried and one that
    // strays is enough.
    for (int i = 0; i < 10 && !strayed; ++i) {
        map.RemoveNode(map.GetNode("Key_fly"));
        // The flight before has to be dropped, since an item that is still flying is refused a
        // second start.
        FlyItemManager::Instance()->DropAll();
        ASSERT_GT(FlyItemManager::StartFlight(key, 0, 600, 0), 0);
        const auto middle = FlyItemManager::Instance()->FindFlight("Key")->trajectory->GetControlPoint(1);
        EXPECT_LE(std::abs(middle.first - 300), 300);
        EXPECT_LE(std::abs(middle.second), 300);
        strayed = middle.second != 0;
    }
    EXPECT_TRUE(strayed);
}

// The flying set counts each flight: one landing takes one flight of the
// name off. In hog mode a name ending in "_" and one digit counts under its
// base name.
TEST(FlyingSet, EachLandingTakesOneFlightOffAndHogNamesCountUnderTheirBase)
{
    using Flight = FlightKind;
    // name is what the flight is called, and counted is the entry expected in the set under that
    // mode.
    struct Case {
        int mode;
        const char* name;
        const char* counted;
    };
    // "Cup_12" keeps its name because two digits follow the underscore, and "Cup_1" keeps it
    // outside hog mode. "_1" loses everything and counts under the empty name.
    const Case cases[] = { { GameMode::Hog, "Cup_1", "Cup" }, { GameMode::Hog, "Cup_12", "Cup_12" },
        { GameMode::Frog, "Cup_1", "Cup_1" }, { GameMode::Hog, "_1", "" } };
    for (const Case& c : cases) {
        FlyingItems::TakeOff(c.name, c.mode, Flight::Item);
        EXPECT_TRUE(FlyingItems::IsFlying(c.counted)) << c.name;
        FlyingItems::Land(c.name, c.mode, Flight::Item);
        // The landing is given the full name and must shorten it the same way as the start did, or
        // the entry would stay behind.
        EXPECT_FALSE(FlyingItems::Any()) << c.name;
    }

    // The set holds one entry per flight, so two starts of one name need two landings.
    FlyingItems::TakeOff("Key", GameMode::Quest, Flight::Item);
    FlyingItems::TakeOff("Key", GameMode::Quest, Flight::Item);
    FlyingItems::Land("Key", GameMode::Quest, Flight::Item);
    EXPECT_TRUE(FlyingItems::IsFlying("Key")) << "the second flight is still under way";
    FlyingItems::Land("Key", GameMode::Quest, Flight::Item);
    EXPECT_FALSE(FlyingItems::IsFlying("Key"));
    // A landing without a flight has to leave the set empty and do no harm to the checks that
    // follow.
    FlyingItems::Land("Key", GameMode::Quest, Flight::Item); // nothing to take off

    FlyingItems::TakeOff("Cup_1", GameMode::Hog, Flight::Item);
    FlyingItems::TakeOff("Cup_2", GameMode::Hog, Flight::Item);
    EXPECT_EQ(FlyingItems::Names().count("Cup"), 2u);
    // The question is not shortened the way starts and landings are: IsFlying looks for exactly
    // the name it is given, so only "Cup" is found.
    EXPECT_FALSE(FlyingItems::IsFlying("Cup_1"));
    // The two flights share one name, so it does not matter which lands first: "Cup_2" takes off
    // one entry and "Cup_1" the other.
    FlyingItems::Land("Cup_2", GameMode::Hog, Flight::Item);
    EXPECT_EQ(FlyingItems::Names().count("Cup"), 1u);
    FlyingItems::Land("Cup_1", GameMode::Hog, Flight::Item);
    EXPECT_FALSE(FlyingItems::Any());
}

} // namespace
