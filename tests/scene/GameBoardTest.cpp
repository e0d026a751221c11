// The board's life cycle and frame: what the update carries out and in
// which part of the frame, the render's cameras, who may react to the mouse, a level change through the fade window, pausing and resuming,
// and finalising.
#include "scene/GameBoard.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/AnimationCommands.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Particle.h"
#include "engine/render/Textures.h"
#include "menus/ExtrasMusicPlayer.h"
#include "minigames/MiniGameManager.h"
#include "quest/DCManager.h"
#include "quest/FlyItemManager.h"
#include "quest/Promo.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUEffectCommand.h"
#include "quest/QUCommandRows.h"
#include "quest/QUTask.h"
#include "quest/Score.h"
#include "quest/Tutorial.h"
#include "scene/GraphicMasks.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "scene/Node.h"
#include "scene/SharedSurfacePort.h"
#include "scene/VideoNode.h"
#include "script/LuaManager.h"
#include "quest/GamePort.h"
#include "widgets/WindowPort.h"
#include "tests/scene/BoardTestSupport.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetFade.h"
#include "widgets/WidgetManager.h"
#include "quest/LevelChangePort.h"
#include "widgets/PausePort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>

namespace {

// A window in the board's top left corner whose update runs what the test
// wants during the frame (after the frame's first steps).
class ProbeWindow : public WidgetBase {
public:
    void Update(int mouseX, int mouseY, bool mouseFree) override
    {
        WidgetBase::Update(mouseX, mouseY, mouseFree);
        if (duringFrame)
            duringFrame();
    }

    std::function<void()> duringFrame;
};

class GameBoardTest : public boardtest::BoardTest {
protected:
    void TearDown() override
    {
        for (auto& window : windows)
            if (WidgetManager* manager = WidgetManager::Peek())
                manager->RemoveWidget(window.get());
        BoardTest::TearDown();
    }

    // A plain window registered under the name.
    WidgetBase* AddWindow(const std::string& name, bool shown)
    {
        windows.push_back(std::make_unique<WidgetBase>());
        WidgetBase* window = windows.back().get();
        window->Init(0, 0, 100, 100, 0, name);
        window->shown = shown;
        WidgetManager::Instance()->AddWidget(window);
        return window;
    }

    // Game frames of 20 ms on the default parts; each uploads what waits
    // for the driver, as the main loop's frame does.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.clock.Advance(20);
            frame->Update();
            ENG_Textures::RunPosted(ENG_Textures::kFrameUploadBytes);
        }
    }

    // A shown 10 x 10 probe window at the board's corner.
    ProbeWindow* AddProbe()
    {
        auto probe = std::make_unique<ProbeWindow>();
        ProbeWindow* window = probe.get();
        window->Init(0, 0, 10, 10, 0, "Probe");
        window->shown = window->isVisible = true;
        WidgetManager::Instance()->AddWidget(window);
        windows.push_back(std::move(probe));
        return window;
    }

    std::string CurrentLevel() { return QULevelManager::Instance()->currentLevelId; }

    // The board with the in-game windows' "Fade" cover, the game started in
    // the first level; the cover, or null.
    WidgetFade* StartWithFadeWindow()
    {
        Write("gui/Layout.xml",
            "<map><inventory><widget id=\"Fade\" map_file=\"" + folder
                + "gui/Fade.xml\" width=\"1024\" height=\"768\"/>"
                  "</inventory></map>");
        Write("gui/Fade.xml", "<map><nodes/></map>");
        VarDB::Instance()->SetString("Inventory", folder + "gui/Layout.xml");
        StartBoard();
        inventory->Init(0, 0, 1024, 768, WidgetManager::Instance()->nextNumber, "InGameWidgets");
        while (!inventory->LoadNextWidget()) {
        }
        frame->flow.StartGame();
        return dynamic_cast<WidgetFade*>(frame->flow.FadeWindow());
    }

    std::vector<std::unique_ptr<WidgetBase>> windows;
};

TEST_F(GameBoardTest, UpdateCarriesOutWhatTheFrameAskedForAndDropsOlderRequests)
{
    StartBoard();
    frame->flow.StartGame();
    CEngineLib* engine = CEngineLib::Instance();
    engine->input->mouseX = 600;
    engine->input->mouseY = 600;
    QUItemManager* quest = QUItemManager::Instance();
    ProbeWindow* probe = AddProbe();
    MessageDialogManager* messages = MessageDialogManager::Instance();
    auto brokenListMessages = [&] {
        return std::count_if(messages->queue.begin(), messages->queue.end(),
            [](const auto& entry) { return entry.text == "BrokenUserList"; });
    };

    struct Case {
        const char* what;
        bool active;
        bool requestsDuringFrame;
        int exitQuestions;
        long brokenListMessages;
    };
    const Case cases[] = {
        { "quiet frame", true, false, 0, 0 },
        { "inactive window: a 100 ms sleep first", false, false, 0, 0 },
        { "save, broken players file and quit asked during the frame", true, true, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->appActive = c.active ? 1 : 0;
        gui.exitQuestions = 0;
        messages->queue.clear();
        // Set before the frame: discarded by its first step.
        quest->saveRequested = true;
        bool droppedBeforeTheWindows = false;
        probe->duringFrame = [&] {
            droppedBeforeTheWindows = !quest->saveRequested;
            if (!c.requestsDuringFrame)
                return;
            quest->saveRequested = true;
            quest->exitRequested = true;
            resources->brokenPlayersList = true;
        };
        const auto began = std::chrono::steady_clock::now();
        frame->Update();
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_TRUE(droppedBeforeTheWindows);
        if (!c.active)
            EXPECT_GE(took, std::chrono::milliseconds(100));
        EXPECT_FALSE(quest->saveRequested);
        EXPECT_FALSE(quest->exitRequested);
        EXPECT_FALSE(resources->brokenPlayersList);
        EXPECT_EQ(gui.exitQuestions, c.exitQuestions);
        EXPECT_EQ(brokenListMessages(), c.brokenListMessages);
    }
    engine->appActive = 1;
    messages->queue.clear();
}

TEST_F(GameBoardTest, TheSceneTakesTheMouseOnlyWithoutAWindowAndWithoutTheFadeBlock)
{
    StartBoard();
    frame->flow.StartGame();
    Frames(20);
    // Over the door of the first level, away from the probe window unless
    // it covers the board.
    CEngineLib::Instance()->input->mouseX = 200;
    CEngineLib::Instance()->input->mouseY = 300;
    ProbeWindow* probe = AddProbe();
    struct Case {
        bool windowTakes;
        bool fadeBlock;
        bool sceneHovered;
    };
    const Case cases[] = {
        { false, false, true },
        { true, false, false },
        { false, true, false },
        { true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.windowTakes << " fade " << c.fadeBlock);
        probe->screenWidth = c.windowTakes ? 1024 : 10;
        probe->screenHeight = c.windowTakes ? 768 : 10;
        board->fadeInputBlock = c.fadeBlock;
        frame->Update();
        EXPECT_EQ(board->widgetTookMouse, c.windowTakes);
        Node* hovered = board->view.hoveredNode;
        EXPECT_EQ(hovered != nullptr && hovered->name == "Door", c.sceneHovered);
    }
    board->fadeInputBlock = false;
}

TEST_F(GameBoardTest, RenderDrawsEveryLayerAndTheLayerCamerasFollowTheSceneCamera)
{
    StartBoard();
    frame->flow.StartGame();
    GameBoardListener& listener = frame->listener;

    // With a moved layer camera, a zone layer, the mask shown and edit
    // mode: each way through the frame draws without fault.
    listener.view.GetLayerCamera(5)->x += 40;
    frame->Render();
    listener.view.GetLayerCamera(5)->x -= 40;
    GraphicMasksManager::Instance()->visible = true;
    listener.editMode = true;
    frame->Render();
    GraphicMasksManager::Instance()->visible = false;
    listener.editMode = false;

    // The layer cameras follow the scene camera's moves.
    listener.view.GetLayerCamera(-1)->x += 25;
    frame->Render();
    for (int layer = 0; layer < GameBoardListener::kSceneLayers; ++layer)
        EXPECT_EQ(listener.view.GetLayerCamera(layer)->x, 512 + 25) << layer;
}

TEST_F(GameBoardTest, ALevelChangeRunsThroughTheFadeWindow)
{
    WidgetFade* fade = StartWithFadeWindow();
    ASSERT_NE(fade, nullptr);
    const std::string map1 = folder + "maps/l1.xml";
    const std::string map2 = folder + "maps/l2.xml";
    MapPreloader* preloader = MapPreloader::Instance();
    // The first level is entered at once, its map taken through the
    // preloader.
    EXPECT_EQ(CurrentLevel(), "L1");
    EXPECT_NE(board->gameMap->GetNode("Door"), nullptr);
    EXPECT_EQ(preloader->CurrentMap(), map1);
    EXPECT_FALSE(board->immediateLoad);
    EXPECT_FALSE(board->IsEnteringLevel());
    Frames(20);
    EXPECT_FALSE(fade->isVisible);
    EXPECT_FALSE(board->fadeInputBlock);
    // Faded out: with "CashEnabled" off the preloader keeps this map alone.
    EXPECT_EQ(preloader->WantedMaps(), std::set<std::string>({ map1 }));

    // The door's click requests the next level: stored, cover fading in,
    // the level's map loading in the background meanwhile.
    QUItemManager::Instance()->ClickItem("Door");
    EXPECT_EQ(preloader->WantedMaps(), std::set<std::string>({ map1, map2 }));
    EXPECT_EQ(board->requestLevelId, "L2");
    EXPECT_EQ(board->requestLoadMode, "currentPlayer");
    EXPECT_EQ(CurrentLevel(), "L1");
    EXPECT_TRUE(board->fadeInputBlock);
    EXPECT_EQ(fade->fadeState, 1) << "fading in";

    // Black, the board waits for the map if the worker has not loaded it
    // yet: frames go on meanwhile (they take real time here, as the game's
    // would), and are not counted; a backstop far above the load's time
    // bounds them.
    int frames = 0;
    const auto backstop = std::chrono::steady_clock::now() + test::kBackstop;
    while (CurrentLevel() == "L1" && frames < 100 && std::chrono::steady_clock::now() < backstop) {
        if (board->levelLoadWaiting) {
            EXPECT_TRUE(fade->isVisible);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            ++frames;
        }
        Frames(1);
    }
    EXPECT_EQ(CurrentLevel(), "L2");
    EXPECT_GE(frames, 12) << "the cover takes its fade time";
    EXPECT_EQ(board->gameMap->GetNode("Door"), nullptr);
    EXPECT_NE(board->gameMap->GetNode("Book"), nullptr);
    EXPECT_EQ(QUItemManager::Instance()->gameMode, 1);
    EXPECT_TRUE(board->fadeInputBlock);

    Frames(20);
    EXPECT_FALSE(fade->isVisible);
    EXPECT_FALSE(fade->isVisible);
    EXPECT_FALSE(board->fadeInputBlock);
    EXPECT_EQ(preloader->CurrentMap(), map2);
    EXPECT_EQ(preloader->WantedMaps(), std::set<std::string>({ map2 }));
    EXPECT_EQ(CountLog("Game: QUItemManager: Load level: L1"), 1);
}

// Whether the next level's map comes at once or late, the level being left
// is left as the black screen found it: the frames of the wait move none of
// its timers and run none of its delayed runs.
struct MapArrival {
    const char* name;
    bool atOnce;
    // Frames the uploads are held after the screen is black.
    int heldFrames;
};

class LevelLeftTest : public GameBoardTest, public ::testing::WithParamInterface<MapArrival> {};

TEST_P(LevelLeftTest, HoldsStillWhileTheChangeWaitsForItsMap)
{
    const MapArrival arrival = GetParam();
    Write("maps/l1.xml",
        "<map><nodes>"
        "<node item_id=\"Door\" file=\"resources/images/door.png\" x=\"200\" y=\"300\" z=\"1\" layer=\"1\"/>"
        "<node item_id=\"Bell\" file=\"resources/images/door.png\" x=\"600\" y=\"300\" z=\"1\" layer=\"1\"/>"
        "</nodes></map>");
    Write("quitem/l1_item.xml",
        "<ItemList><Door><MouseOver IsOver=\"exit\"><OverState ID=\"exit\"/></MouseOver><MouseClick IsClick=\"open\"><Tasks ID=\"open\"><task taskID=\"loadLevel\" text=\"L2\"/>"
        "</Tasks></MouseClick></Door>"
        "<Bell><MouseOver IsOver=\"watch\"><OverState ID=\"watch\"/></MouseOver><MouseClick IsClick=\"ring\"><Tasks ID=\"ring\"><task taskID=\"debugMessage\" text=\"Bell rings\"/>"
        "</Tasks></MouseClick></Bell></ItemList>");
    WidgetFade* fade = StartWithFadeWindow();
    ASSERT_NE(fade, nullptr);
    GameBoard::finishLevelLoadsAtOnce = arrival.atOnce;
    struct Restore {
        ~Restore() { GameBoard::finishLevelLoadsAtOnce = false; }
    } restore;
    TimerManager* timers = TimerManager::Instance();
    timers->ResumeAll(); // as the game's start does
    Frames(20);

    // The door leads out; the bell rings 400 ms later, after the screen is
    // black (the cover takes about 260 ms).
    QUItemManager* quest = QUItemManager::Instance();
    ASSERT_TRUE(timers->AddTimer("Probe", true));
    quest->ClickItem("Door");
    ASSERT_TRUE(quest->RunItemTasks("Bell", "ring", 4, true));
    if (!arrival.atOnce)
        ENG_Textures::Post([] {}); // the last upload of the map, held back

    int64_t blackAt = -1;
    int waited = 0;
    const auto backstop = std::chrono::steady_clock::now() + test::kBackstop;
    for (int frames = 0; CurrentLevel() == "L1" && std::chrono::steady_clock::now() < backstop; ++frames) {
        ASSERT_LT(frames, 200);
        clock.clock.Advance(20);
        frame->Update();
        if (board->levelLoadWaiting) {
            if (blackAt < 0)
                blackAt = timers->GetTime("Probe");
            EXPECT_TRUE(board->IsGameHeld());
            EXPECT_EQ(timers->GetTime("Probe"), blackAt) << "wait frame " << waited;
            EXPECT_NE(quest->FindCounter("Bellring"), nullptr);
            // A pause that ends meanwhile (its window closed) gives the
            // level no frame either.
            if (++waited == 5)
                timers->ResumeAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (arrival.atOnce || waited > arrival.heldFrames)
            ENG_Textures::RunPosted(ENG_Textures::kFrameUploadBytes);
    }
    ASSERT_EQ(CurrentLevel(), "L2");
    if (arrival.atOnce) {
        EXPECT_EQ(waited, 0);
        blackAt = timers->GetTime("Probe");
    } else {
        EXPECT_GT(waited, arrival.heldFrames);
    }
    EXPECT_GE(blackAt, 240);
    EXPECT_LT(blackAt, 400) << "the bell is due after the screen is black";
    EXPECT_EQ(timers->GetTime("Probe"), blackAt) << "the level is entered as the black screen found it";
    EXPECT_EQ(CountLog("Bell rings"), 0);
    // The level left takes its delayed runs along; the new one's time runs.
    Frames(40);
    EXPECT_EQ(CountLog("Bell rings"), 0);
    EXPECT_EQ(timers->GetTime("Probe"), blackAt + 40 * 20);
    EXPECT_EQ(quest->FindCounter("Bellring"), nullptr);
    EXPECT_EQ(CountLog("Game: QUItemManager: Load level: L1"), 1);
}

INSTANTIATE_TEST_SUITE_P(MapArrivals, LevelLeftTest,
    ::testing::Values(MapArrival { "AtOnce", true, 0 }, MapArrival { "Late", false, 30 }),
    [](const ::testing::TestParamInfo<MapArrival>& info) { return std::string(info.param.name); });

TEST_F(GameBoardTest, WithoutAFadeWindowALevelChangeHappensAtOnceWithAWarning)
{
    StartBoard();
    frame->flow.StartGame();
    EXPECT_EQ(CurrentLevel(), "L1");
    EXPECT_EQ(CountLog("no usable \"Fade\" window"), 0) << "the first level is entered at once anyway";
    frame->flow.RequestLevelLoad("", "L2", "currentPlayer", false);
    EXPECT_EQ(CurrentLevel(), "L2");
    EXPECT_EQ(CountLog("!Warning: Game: no usable \"Fade\" window: the level changes at once"), 1);
}

TEST_F(GameBoardTest, PauseAndUnpause)
{
    StartBoard();
    frame->flow.StartGame();
    WidgetBase* mainMenu = AddWindow("MainMenu", false);
    WidgetBase* extras = AddWindow("WindowExtras", false);
    WidgetBase* pauseWindow = AddWindow("WindowPauseMenu", false);
    CEngineLib* engine = CEngineLib::Instance();
    ExtrasMusicPlayer* music = ExtrasMusicPlayer::Instance();

    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> act;
        bool paused;
        int guiPauses;
        int guiResumes;
    };
    auto pause = [&](bool menu) { return [&, menu] { frame->flow.PauseGame(menu); }; };
    auto unpause = [&](bool menu) { return [&, menu] { frame->flow.UnPauseGame(menu); }; };
    auto pausedFirst = [&] {
        frame->flow.PauseGame(false);
        gui.pauses = 0;
    };
    const Case cases[] = {
        { "pause", [] {}, pause(false), true, 1, 0 },
        { "pause twice pauses once", [] {}, [&] { frame->flow.PauseGame(false); frame->flow.PauseGame(true); }, true, 1, 0 },
        { "main menu shown: menu music and extras only", [&] { mainMenu->shown = extras->shown = true; music->currentTrack = 1; },
            [&] {
                frame->flow.PauseGame(false);
                EXPECT_TRUE(music->pausedBySystem) << "the extras music is paused by the system";
            },
            false, 0, 0 },
        { "main menu shown, from the menu", [&] { mainMenu->shown = true; }, pause(true), true, 1, 0 },
        { "low-rate pause held: the timers stay with the limiter", [&] { board->limiter.lowRatePaused = true; },
            pause(false), true, 0, 0 },
        { "exit under way", [&] { board->SetExit(true); }, pause(false), false, 0, 0 },
        { "not started", [&] { board->gameStarted = false; }, pause(false), false, 0, 0 },
        { "unpause", pausedFirst, unpause(false), false, 0, 1 },
        { "unpause while inactive", [&] { pausedFirst(); engine->appActive = 0; }, unpause(false), true, 0, 0 },
        { "unpause while the pause window shows",
            [&] { pausedFirst(); pauseWindow->shown = true; board->limiter.pauseWindowName = "WindowPauseMenu"; },
            unpause(false), true, 0, 0 },
        { "unpause from the pause window",
            [&] { pausedFirst(); pauseWindow->shown = true; board->limiter.pauseWindowName = "WindowPauseMenu"; },
            unpause(true), false, 0, 1 },
        { "unpause with the main menu shown", [&] { pausedFirst(); mainMenu->shown = true; }, unpause(false), true, 0, 0 },
        { "unpause while the limiter holds its pause", [&] { pausedFirst(); board->limiter.lowRatePaused = true; },
            unpause(false), false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->paused = 0;
        board->limiter = FPSRate_();
        board->gameStarted = true;
        board->SetExit(false);
        engine->appActive = 1;
        mainMenu->shown = extras->shown = pauseWindow->shown = false;
        *music = ExtrasMusicPlayer();
        gui.pauses = gui.resumes = 0;
        c.arrange();
        c.act();
        EXPECT_EQ(board->IsPaused(), c.paused);
        EXPECT_EQ(board->limiter.pausedByGame, c.paused);
        EXPECT_EQ(gui.pauses, c.guiPauses);
        EXPECT_EQ(gui.resumes, c.guiResumes);
    }
    engine->appActive = 1;
    board->SetExit(false);

    // Without the extras' player (the close ends it first) the focus pause
    // and resume over the extras window make none.
    ExtrasMusicPlayer::SetInstance(nullptr);
    mainMenu->shown = extras->shown = true;
    frame->flow.PauseGame(false);
    frame->flow.UnPauseGame(false);
    EXPECT_EQ(ExtrasMusicPlayer::Peek(), nullptr);
}

TEST_F(GameBoardTest, InitReadsTheSettingsAndRegistersTheAnimationCommands)
{
    VarDB::Instance()->SetInt("FPSRated_fps", 0);
    VarDB::Instance()->SetInt("LowFPS", 20);
    StartBoard();
    EXPECT_FLOAT_EQ(board->limiter.targetFrameTime, 1000.0f);
    EXPECT_EQ(board->limiter.lowRate, 20);
    EXPECT_FALSE(board->limiter.capOn);
    EXPECT_TRUE(TimerManager::Instance()->IsPausedAll()) << "the loading screen resumes the timers";
    EXPECT_TRUE(QUItemManager::Instance()->countersEnabled);
    EXPECT_NE(board->gameMap->GetNode("__CamLayer12"), nullptr);
    EXPECT_EQ(ENG_AnimationCommand::Find("Hide"), &board->hideCommand);
    EXPECT_EQ(ENG_AnimationCommand::Find("GotoFrame"), &board->gotoFrameCommand);

    frame->flow.StartGame();
    ENG_AnimationScenePort* link = ENG_AnimationScenePort::Installed();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->HasNode("Door"));
    std::string name;
    EXPECT_TRUE(link->FindNodeByEntity(&board->gameMap->GetNode("Door")->entity, name));
    EXPECT_EQ(name, "Door");
    link->SetNodeVisible("Door", false);
    EXPECT_FALSE(board->gameMap->GetNode("Door")->visible);

    struct SizeCase {
        int width, height;
        int originX, originY;
    };
    for (const SizeCase& c : { SizeCase { 1280, 768, 128, 0 }, SizeCase { 1024, 868, 0, 50 }, SizeCase { 512, 384, 0, 0 } }) {
        board->SetScreenSize(c.width, c.height);
        EXPECT_EQ(board->boardOriginX, c.originX) << c.width << "x" << c.height;
        EXPECT_EQ(board->boardOriginY, c.originY) << c.width << "x" << c.height;
    }
    board->SetScreenSize(1024, 768);

    objects.Close();
    frame = nullptr;
    board = nullptr;
    EXPECT_EQ(ENG_AnimationCommand::Find("Hide"), nullptr);
    EXPECT_EQ(ENG_AnimationScenePort::Installed(), nullptr);
}

// What the game made and installed is given back with it: no lower layer
// keeps reaching into a board, windows or a configuration that are gone.
TEST_F(GameBoardTest, ClosingTheGameGivesBackEveryPortItInstalled)
{
    StartBoard();
    frame->flow.StartGame();
    EXPECT_EQ(LevelChangePort::Installed(), &frame->flow);
    EXPECT_EQ(PausePort::Installed(), &frame->flow);
    EXPECT_EQ(BaseGUI::Current(), &gui);
    EXPECT_EQ(&GamePort::Current(), WindowPort::Instance());
    EXPECT_EQ(SharedSurfacePort::Installed(), resources.get());
    EXPECT_TRUE(LMap::Port().syncNodeWithItem);
    EXPECT_TRUE(MapPreloader::Port().levelMapFile);

    objects.Close();
    frame = nullptr;
    // The board itself is gone: nothing is left that reaches the frame,
    // the windows or the container.
    EXPECT_EQ(GameBoard::Peek(), nullptr);
    board = nullptr;
    EXPECT_NE(&GamePort::Current(), WindowPort::Instance());
    EXPECT_EQ(SharedSurfacePort::Installed(), nullptr);
    EXPECT_EQ(BaseResources::Instance(), nullptr);
    EXPECT_EQ(ENG_AnimationScenePort::Installed(), nullptr);
    EXPECT_EQ(LevelChangePort::Installed(), nullptr);
    EXPECT_EQ(PausePort::Installed(), nullptr);
    EXPECT_EQ(BaseGUI::Current(), nullptr);
    EXPECT_FALSE(LMap::Port().syncNodeWithItem);
    EXPECT_FALSE(MapPreloader::Port().levelMapFile);
    EXPECT_FALSE(VideoNode::Port().runLevelTasks);
    EXPECT_EQ(WidgetManager::Peek(), nullptr);
    // What may still run after the close reaches no board and makes none: a
    // fade's ends, the stand-in level change.
    {
        WidgetFade fade;
        fade.OnShow();
        fade.OnFadeInFinished();
        fade.OnFadeOutFinished();
        std::map<std::string, QUEffectCommand*> commands;
        RegisterStandInCommands(commands);
        QUTask task;
        task.text = "L2";
        commands.at("loadLevel")->SetParams(task);
        commands.at("loadLevel")->Run();
        EXPECT_EQ(GameBoard::Peek(), nullptr);
    }
    // The managers the board's making and its game made end with it.
    const std::pair<const char*, const void*> managers[] = {
        { "QUItemManager", QUItemManager::Peek() },
        { "QULevelManager", QULevelManager::Peek() },
        { "MiniGameManager", MiniGameManager::Peek() },
        { "LuaManager", LuaManager::Peek() },
        { "FlyItemManager", FlyItemManager::Peek() },
        { "GraphicMasksManager", GraphicMasksManager::Peek() },
        { "MapPreloader", MapPreloader::Peek() },
        { "MessageDialogManager", MessageDialogManager::Peek() },
        { "Score", Score::Peek() },
        { "Tutorial", Tutorial::Peek() },
        { "DCManager", DCManager::Peek() },
        { "Promo", Promo::Peek() },
    };
    for (const auto& [name, manager] : managers)
        EXPECT_EQ(manager, nullptr) << name;
}

TEST_F(GameBoardTest, FinalizeRunsOnceAndOnlyAfterInit)
{
    GameObjects().FinalizeBoard();
    EXPECT_EQ(CountLog("Finalizing: "), 0);

    StartBoard();
    frame->flow.StartGame();
    objects.FinalizeBoard();
    objects.FinalizeBoard();
    EXPECT_EQ(CountLog("Finalizing: GameBoard OK"), 1);
    EXPECT_EQ(CountLog("Finalizing: Cash"), 2);
    EXPECT_EQ(QUItemManager::Peek(), nullptr);
    EXPECT_EQ(WidgetManager::Peek(), nullptr);
    EXPECT_EQ(GraphicMasksManager::Peek(), nullptr);
    EXPECT_EQ(board->gameMap, nullptr);
}

} // namespace
