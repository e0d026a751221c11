#include "game/GameBoardFrame.h"

#include "app/Platform.h"
#include "app/SaveWriter.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/AnimationCommands.h"
#include "engine/AnimationManager.h"
#include "engine/CollisionArea.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/GUIManager.h"
#include "engine/MP_Manager.h"
#include "engine/Particle.h"
#include "engine/Rendering.h"
#include "engine/VideoManager.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Render.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "menus/ExtrasMusicPlayer.h"
#include "minigames/MiniGameManager.h"
#include "quest/DCManager.h"
#include "quest/Document.h"
#include "quest/Promo.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/Score.h"
#include "quest/SharedResources.h"
#include "quest/Tutorial.h"
#include "scene/ComplexNodeManager.h"
#include "scene/ControlNode.h"
#include "game/DebugKeys.h"
#include "game/GameBoardListener.h"
#include "game/GameMoments.h"
#include "scene/FPSRate.h"
#include "scene/GameBoard.h"
#include "scene/GraphicMasks.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "scene/Node.h"
#include "scene/VideoNode.h"
#include "script/LuaManager.h"
#include "script/QuestScripting.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"
#include "widgets/WindowPort.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kSceneLayers = GameBoardListener::kSceneLayers;

bool SameCamera(const ENG_Camera2d& a, const ENG_Camera2d& b)
{
    return a.x == b.x && a.y == b.y && a.zoomX == b.zoomX && a.zoomY == b.zoomY && a.angle == b.angle;
}

OpenGLRender* BackEnd()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->render ? engine->render->backEnd.get() : nullptr;
}

// What the animations' scene commands need: the game map's nodes and quest
// logic's nodes and items.
class BoardScenePort : public ENG_AnimationScenePort {
public:
    explicit BoardScenePort(GameBoard& board) : board_(board) {}

    bool FindNodeByEntity(const ENG_Entity2d* entity, std::string& nodeName) override
    {
        Node* node = board_.gameMap ? board_.gameMap->GetNodeByEntity(entity) : nullptr;
        if (!node)
            return false;
        nodeName = node->name;
        return true;
    }
    bool HasNode(const std::string& nodeName) override
    {
        return board_.gameMap && board_.gameMap->GetNode(nodeName) != nullptr;
    }
    void SetNodeVisible(const std::string& nodeName, bool visible) override
    {
        QUItemManager::Instance()->SetNodeVisible(nodeName, visible);
    }
    void RunItemClickTasks(const std::string& itemId, const std::string& clickState) override
    {
        QUItemManager* quest = QUItemManager::Instance();
        QUItem* item = quest->GetItem(itemId);
        if (!item)
            return;
        TaskList tasks = item->GetClickTasks(clickState);
        if (!tasks.empty())
            quest->RunTasks(tasks, false);
    }

private:
    GameBoard& board_;
};

// The map preloader takes the levels' maps and the items' targets from
// quest logic, level changes take their maps from its cache, and a video
// node's end runs the current level's tasks.
void InstallMapPreloader(GameBoard& board)
{
    MapPreloaderPort& port = MapPreloader::Port();
    port.levelMapFile = [](const std::string& levelId) {
        return QULevelManager::Instance()->GetLevel(levelId).mapFile;
    };
    port.levelBackId = [](const std::string& levelId) {
        return QULevelManager::Instance()->GetLevel(levelId).levelBackID;
    };
    port.itemLoadLevelTargets = [](const std::string& itemId) {
        QUItemManager* questLogic = QUItemManager::Peek();
        return questLogic ? questLogic->GetItemLoadLevelTargets(itemId) : std::vector<std::string>();
    };
    port.gameMap = [&board] { return board.gameMap.get(); };
    port.returnFreedMemory = &Platform::ReturnFreedMemory;
    LMap::TakeLevelsFromPreloader(true);
    // A video node's end runs the current level's task list of its name.
    VideoNode::Port().runLevelTasks = [](const std::string& listName) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->RunTasks(QULevelManager::Instance()->GetLevelTasks("", listName), false);
    };
}

// Quest logic's part of the zoom zones' port.
void InstallZonePort()
{
    ComplexNodePort& port = ComplexNodeManager::Instance()->port;
    port.enterOrQuitLevel = [](const std::string& levelId, bool enter) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->EnterOrQuitLevel(levelId, enter);
    };
    port.quitLevel = [](const std::string& levelId) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->StopLevelCounters(levelId);
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->RunLevelTask(levelId, "quitLevel", true);
    };
    port.isItemChanged = [](const std::string& itemId) {
        QUItemManager* questLogic = QUItemManager::Peek();
        QUItem* item = questLogic ? questLogic->GetItem(itemId) : nullptr;
        return item && item->changed;
    };
    port.activateLevel = [](const std::string& levelId) {
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->SetLevelIsActive(levelId, true);
    };
    port.shownMapFile = []() -> std::optional<std::string> {
        QUItemManager* questLogic = QUItemManager::Peek();
        if (!questLogic || !questLogic->gameMap)
            return std::nullopt;
        return questLogic->gameMap->GetFileName();
    };
}

} // namespace

GameBoardFrame::GameBoardFrame(GameBoard& board) : listener(board.view), board_(board) {}

GameBoardFrame::~GameBoardFrame()
{
    if (scenePort_ && ENG_AnimationScenePort::Installed() == scenePort_.get())
        ENG_AnimationScenePort::Install(nullptr);
    // The interface handed over to quest logic goes with the frame.
    WindowPort& port = WindowPort::Instance();
    if (installedPort_ && &GamePort::Current() == &port)
        GamePort::Install(nullptr);
    if (installedPort_)
        UnsubscribeGameMoments();
    if (installedPort_ && port.gui == portGui_)
        port.gui = nullptr;
    if (installedPort_ && port.windows == portWindows_)
        port.windows = nullptr;
    if (board_.Port() == this)
        board_.SetPort(nullptr);
}

void GameBoardFrame::SetResources(SharedResources* configuration)
{
    GameBoard& board = board_;
    board.SetPort(this);
    board.resources = configuration;
    board.engine = CEngineLib::Instance();
    board.sound = SoundManager::Instance();
    board.texts = UTFTextMap::Instance();
    board.quest = QUItemManager::Instance();
    board.widgets = WidgetManager::Instance();
    if (!scenePort_)
        scenePort_ = std::make_unique<BoardScenePort>(board);
    board.timers = TimerManager::Instance();
    board.RegisterAnimationCommands();
    ENG_AnimationScenePort::Install(scenePort_.get());
}

// Installs the map preloader's port, turns the maps' zoom zones and the
// debug keys with the overlay on (DebugKeys::Install); hands the window port
// to quest logic; loads the level list, the scripts and the quest commands.
void GameBoardFrame::Init()
{
    GameBoard& board = board_;
    if (!board.engine)
        board.engine = CEngineLib::Instance();
    if (!board.quest)
        board.quest = QUItemManager::Instance();
    if (!board.timers)
        board.timers = TimerManager::Instance();
    board.gameMap = std::make_unique<LMap>();
    InstallMapPreloader(board);
    ComplexNodeManager::EnableMapZones();
    InstallZonePort();
    DebugKeys::Install();

    if (board.gui)
        board.gui->LoadCursorOffsets();
    LogLine("GameBoard::Init InitVarDB OK");

    listener.Init(board.gui, board.gameMap.get(), board.inventory);
    LogLine("GameBoard::Init Listener OK");
    if (ENG_Camera2d* scene = board.view.GetLayerCamera(-1)) {
        board.gameMap->CreateCameraNode(scene, -1);
        for (int layer = 0; layer < kSceneLayers; ++layer)
            board.gameMap->CreateCameraNode(board.view.GetLayerCamera(layer), layer);
    }

    MiniGameManager::Instance()->SetContext(board.engine, board.gameMap.get(), &board);
    LogLine("GameBoard::Init MiniGameManager::Instance()->init OK");

    if (board.engine->window) {
        board.SetScreenSize(board.engine->window->width, board.engine->window->height);
        board.engine->window->SetBoardTest([&board](int x, int y) { return board.view.IsOnBoard(x, y); });
    }

    // Quest logic reaches the windows through the window port.
    WindowPort& port = WindowPort::Instance();
    port.windows = board.inventory;
    port.gui = board.gui;
    GamePort::Install(&port);
    SubscribeGameMoments();
    installedPort_ = true;
    portGui_ = board.gui;
    portWindows_ = board.inventory;
    board.quest->gameMap = board.gameMap.get();
    board.quest->boardView = &board.view;

    std::string listFile = VarDB::Instance()->GetString("LevelListFile", "quitem\\LevelList.xml");
    std::string folder = board.resources ? board.resources->GetResourcesFolder() : GetResourcesFolder();
    std::string listPath = folder + listFile;
    std::replace(listPath.begin(), listPath.end(), '\\', '/');
    InstallTaskScriptCalls();
    board.quest->Init(listPath);
    LogLine("GameBoard::Init QUItemManager->Init OK");
    board.quest->InitQItemLoad(true, -1);
    LogLine("GameBoard::Init QUItemManager->InitQItemLoad OK");

    listener.statusText = "In game mode";
    listener.editMode = false;
    board.timers->PauseAll();
    board.quest->countersEnabled = true;

    VarDB* settings = VarDB::Instance();
    board.limiter.timers = board.timers;
    board.limiter.lowRate = settings->GetInt("LowFPS", 10);
    board.limiter.lowRateMargin = settings->GetInt("deltaLowFPS", 4);
    board.limiter.stableFramesNeeded = settings->GetInt("MaxCountStableFrame", 5);
    board.limiter.capOn = settings->GetInt("FPSRated_on", 1) != 0;
    int fps = std::max(1, settings->GetInt("FPSRated_fps", 100));
    board.limiter.targetFrameTime = 1000.0f / float(fps);
    board.limiter.log = board.view.cheatsOn;

    ENG_Particle::Init();
    LogLine("GameBoard::Init ENG_Particle::Init OK");
    // The scripts run before the quest commands exist: their top-level
    // code cannot reach quest logic half set up.
    LuaManager::Instance()->init();
    LogLine("GameBoard::Init LuaManager::Instance()->init OK");
    RegisterQuestEffects(*board.quest);
    board.quest->reloadScripts = [questLogic = board.quest] { ReloadQuestScripts(*questLogic); };
    GraphicMasksManager::Instance()->Init();

    if (!SoundManager::Instance()->IsEnabled())
        MessageDialogManager::Instance()->AddMessage("NoSoundCard");
    Promo::Instance()->Init();
    board.initialised = true;
}

void GameBoardFrame::Finalize()
{
    GameBoard& board = board_;
    if (!board.initialised)
        return;
    board.initialised = false;
    LogLine("Finalizing: GameBoard...");
    if (board.engine && board.engine->window) {
        board.engine->window->SetListener(nullptr);
        board.engine->window->SetBoardTest(nullptr);
    }

    LogLine("Finalizing: GameBoard.Listener");
    listener.Release();

    LogLine("Finalizing: MiniGameManager");
    MiniGameManager::DeleteInstance();

    LogLine("Finalizing: LuaManager");
    // Quest logic must not reach the commands the host deletes. The item in
    // hand goes back first, while the effects of its level task
    // ("ResetActiveInventoryItem") still have their commands; the save that
    // quest logic's release makes next keeps what they changed. Quietly: no
    // sound and no flight as the game closes.
    if (QUItemManager* questLogic = QUItemManager::Peek()) {
        questLogic->ResetActiveItem(true);
        ForgetQuestEffects(*questLogic);
    }
    LuaManager::DeleteInstance();

    LogLine("Finalizing: GameBoard.QUItemManager");
    if (QUItemManager* questLogic = QUItemManager::Peek())
        questLogic->Free();
    QUItemManager::DeleteInstance();
    // The flights go with the quest state (their routines with the host).
    FlyItemManager::DeleteInstance();
    board.quest = nullptr;
    listener.quest = nullptr;

    LogLine("Finalizing: GameBoard.Map");
    board.view.ForgetNodes();
    if (board.gameMap) {
        board.gameMap->SetActive(false);
        board.gameMap->Detach();
    }
    board.gameMap.reset();
    listener.gameMap = nullptr;

    LogLine("Finalizing: Cash");
    if (MapPreloader* preloader = MapPreloader::Peek())
        preloader->Stop();

    if (board.inventory) {
        LogLine("Finalizing: GameBoard.Inventory");
        board.inventory->nodeMap->Clear();
        board.inventory->controlMap->Clear();
        board.inventory->DeleteWidgets();
    }
    board.fadeWindow = nullptr;

    if (board.gui) {
        LogLine("Finalizing: GameBoard.GUI");
        board.gui->BaseGUI::Release();
        board.gui->Release();
    }

    if (QULevelManager* levels = QULevelManager::Peek())
        levels->Free();
    QULevelManager::DeleteInstance();
    Score::DeleteInstance();
    Tutorial::DeleteInstance();
    MessageDialogManager::DeleteInstance();

    LogLine("Finalizing: GameBoard.WidgetManager");
    WidgetManager::DeleteInstance();
    board.widgets = nullptr;
    listener.widgets = nullptr;
    Document::DiaryInstance()->Clear();
    Document::GuideInstance()->Clear();

    if (board.resources) {
        LogLine("Finalizing: GameBoard.Resources");
        board.resources->ReleaseAllSurfaces();
        board.resources->ClearSurfaceCache();
    }

    LogLine("Finalizing: GameBoard.Particles");
    MP_Manager::Instance().Destroy();
    if (GraphicMasksManager* masks = GraphicMasksManager::Peek())
        masks->mask.FreeSurfaces();
    GraphicMasksManager::DeleteInstance();
    CollisionParser::DeleteInstance();

    LogLine("Finalizing: DCManager");
    DCManager::DeleteInstance();

    LogLine("Finalizing: Cash");
    MapPreloader::DeleteInstance();
    // Every port Init installed goes with it, and the maps' zones and the
    // debug keys go off: a later board (or a map loaded without one) must
    // not reach into what this board owned.
    LMap::TakeLevelsFromPreloader(false);
    MapPreloader::Port() = MapPreloaderPort();
    VideoNode::Port() = VideoNodePort();
    ComplexNodeManager::DisableMapZones();
    DebugKeys::Uninstall();

    LogLine("Finalizing: Promo");
    Promo::DeleteInstance();

    if (scenePort_ && ENG_AnimationScenePort::Installed() == scenePort_.get())
        ENG_AnimationScenePort::Install(nullptr);
    LogLine("Finalizing: GameBoard OK");
}

bool GameBoardFrame::IsKnownLevel(const std::string& levelId) { return QULevelManager::Instance()->IsKnownLevel(levelId); }

std::string GameBoardFrame::LevelMapFile(const std::string& levelId)
{
    return QULevelManager::Instance()->GetLevel(levelId).mapFile;
}

std::string GameBoardFrame::CurrentLevelId() { return QULevelManager::Instance()->currentLevelId; }

void GameBoardFrame::LoadRequestedLevel(GameBoard& board)
{
    // A rank notice goes with the level it was shown on (the screen is
    // covered now); one still pending is shown when the next level is in.
    Score::Instance()->HideRankInfo();
    // The saves of the change go to the disk on the save writer's thread:
    // waiting here for the disk would hold the frame.
    if (board.quest) {
        board.quest->saveInBackground = true;
        board.quest->LoadGameState(board.requestText, board.requestLevelId, board.requestLoadMode, board.requestFlag);
        board.quest->saveInBackground = false;
    }
}

void GameBoardFrame::SavePlayers(GameBoard& board)
{
    if (board.resources)
        board.resources->SavePlayersInBackground();
}

void GameBoardFrame::EnterLevel(GameBoard& board, const std::string& levelId)
{
    listener.ResetHintAndPenalty();
    if (board.inventory)
        board.inventory->ResetForNewGame();
    if (MiniGameManager* puzzles = MiniGameManager::Peek())
        puzzles->SetActiveMiniGame(levelId);
    if (board.gui)
        board.gui->ResetAdditiveOverlay();
    WidgetBase* mainMenu = WidgetManager::Instance()->FindWidget("MainMenu");
    if (board.enteringLevel) {
        if (board.inventory)
            board.inventory->SetVisible(true);
        if (mainMenu)
            mainMenu->ShowNow();
        if (board.inventory)
            board.inventory->SetVisible(false);
        board.enteringLevel = false;
        return;
    }
    if (mainMenu && !mainMenu->shown && board.inventory)
        board.inventory->RequestShow(false);
    Score::Instance()->ShowRankInfo();
}

WidgetBase* GameBoardFrame::FindFadeWindow() { return WidgetManager::Instance()->FindWidget("Fade"); }

void GameBoardFrame::HideWindowNow(WidgetBase& window) { window.HideNow(); }

void GameBoardFrame::RequestWindow(WidgetBase& window, bool show)
{
    if (show)
        window.RequestShow(false);
    else
        window.RequestHide(false);
}

bool GameBoardFrame::IsWindowShown(const char* name)
{
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* window = windows ? windows->FindWidget(name) : nullptr;
    return window && window->shown;
}

bool GameBoardFrame::PauseExtrasMusic(bool paused) { return ExtrasMusicPlayer::Instance()->SetPaused(paused); }

void GameBoardFrame::Update()
{
    GameBoard& board = board_;
    if (!board.engine)
        board.engine = CEngineLib::Instance();
    CEngineLib* engine = board.engine;
    QUItemManager* quest = board.quest;
    BaseGUI* gui = board.gui;

    if (!engine->appActive)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (quest)
        quest->saveRequested = false;
    QUItemManager::FlyItemManager::Update();
    ENG_Particle::UpdateAll();
    PlaylistManager::Instance()->Update(board.paused != 0);
    Tutorial::Instance()->Update();

    board.limiter.appActive = engine->appActive != 0;
    board.limiter.Step(board.gameStarted);

    if (gui) {
        gui->SetTooltip("", 0, 0, TooltipBounds {}, 1);
        gui->ApplyCursorKind(0);
        gui->waitAllowed = true;
    }

    if (engine->input) {
        board.mouseOffsetX = engine->input->mouseX - board.boardOriginX;
        board.mouseOffsetY = engine->input->mouseY - board.boardOriginY;
    }
    board.widgetTookMouse = WidgetManager::Instance()->Update(board.mouseOffsetX, board.mouseOffsetY);
    if (board.levelLoadWaiting && board.LevelLoadReady())
        board.PerformLevelLoad();
    ComplexNodeManager::Instance()->Update();

    board.ComputeLogicalMouse();
    const int mouseX = board.logicalMouseX;
    const int mouseY = board.logicalMouseY;
    listener.PlaceCursorAtMouse();
    if (engine->input)
        GUIManager::Instance()->HandleInput(*engine->input, mouseX, mouseY, GUIManager::kBoardLayer);

    bool mouseFree = !board.widgetTookMouse && !board.fadeInputBlock;
    MiniGameManager::Instance()->Update(mouseX, mouseY, mouseFree);
    LuaManager::Instance()->Update(!board.widgetTookMouse);
    listener.Update(!mouseFree);
    if (gui)
        gui->Update();
    GraphicMasksManager::Instance()->mask.SetCenter(mouseX, mouseY);
    MessageDialogManager::Instance()->Update();
    if (engine->videoManager)
        engine->videoManager->Update();
    if (engine->animationManager)
        engine->animationManager->Update();

    // Quest logic may have gone during the frame (the scripts' exit).
    quest = board.quest;
    if (quest && quest->saveRequested) {
        // A save point in play: the files are written by the save writer,
        // the frame goes on.
        QUItemManager* saving = QUItemManager::Instance();
        saving->saveInBackground = true;
        saving->SaveGame("");
        saving->saveInBackground = false;
        quest->saveRequested = false;
    }
    if (board.resources && board.resources->brokenPlayersList) {
        board.resources->brokenPlayersList = false;
        MessageDialogManager::Instance()->AddMessage("BrokenUserList");
    }
    // The saves written in the background tell how they went.
    SaveWriter::Instance().RunFinished();
    if (board.gameStarted) {
        const std::wstring notice = board.resources ? board.resources->TakeSaveFailureNotice() : std::wstring();
        if (!notice.empty())
            MessageDialogManager::Instance()->ShowBox(notice, false);
    }
    if (quest && quest->exitRequested) {
        quest->exitRequested = false;
        if (gui)
            gui->AskExit();
    }
    if (board.fadeOutPending) {
        board.HideFadeWindow();
        board.fadeOutPending = false;
    }
}

void GameBoardFrame::SetBoardViewport() { board_.SetBoardViewport(); }

void GameBoardFrame::RenderLayer13(bool pointers)
{
    const BaseGUI* gui = board_.gui;
    Rendering::Instance()->RenderLayer(13, [gui, pointers](const ENG_RenderingObject* object) {
        const bool pointer = gui && gui->IsPointerPicture(object);
        return pointer == pointers;
    });
}

void GameBoardFrame::Render()
{
    GameBoard& board = board_;
    Rendering* rendering = Rendering::Instance();
    ComplexNodeManager* zones = ComplexNodeManager::Instance();
    SetBoardViewport();
    board.view.SyncLayerCameras();

    ENG_Camera2d last;
    bool previousHoldsZone = false;
    for (int layer = 0; layer < kSceneLayers; ++layer) {
        ENG_Camera2d* camera = board.view.GetLayerCamera(layer);
        if (camera) {
            bool apply = layer == 0;
            if (!apply && previousHoldsZone) {
                // An open zone may have set a viewport of its own.
                SetBoardViewport();
                apply = true;
            }
            if (apply || !SameCamera(*camera, last)) {
                if (OpenGLRender* gl = BackEnd())
                    gl->ApplyCamera(*camera);
                last = *camera;
            }
        }
        previousHoldsZone = zones->IsZoneLayer(layer, true);
        if (!previousHoldsZone)
            rendering->RenderLayer(layer);
    }

    SetBoardViewport();
    GraphicMasksManager* masks = GraphicMasksManager::Peek();
    if (masks && masks->visible) {
        if (masks->scaling)
            masks->mask.UpdateScale();
        masks->mask.Draw(255);
    }
    // GUIManager::Add puts every board-wide control into render layer 14 as
    // well: once that layer is drawn, the controls have been drawn, and
    // drawing them again would double every translucent pixel.
    bool layer14Drawn = !listener.editMode && board.quest && board.quest->guiVisible;
    if (layer14Drawn)
        rendering->RenderLayer(14);
    else
        GUIManager::Instance()->RenderLayer14();
    // What the game draws over its interface (items flying without a fly
    // window on layer 13, the effects of layer 17) stays under a modal
    // window: over the windows below it, under it and its dimming. Only the
    // pointer is drawn above everything.
    WidgetManager::Instance()->Render([this, rendering] {
        SetBoardViewport();
        RenderLayer13(false);
        rendering->RenderLayer(17);
    });
    SetBoardViewport();
    RenderLayer13(true);
    rendering->RenderLayer(18);
}
