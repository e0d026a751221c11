#include "scene/GameBoard.h"

#include "quest/BaseResources.h"
#include "app/DesignSize.h"
#include "app/ResourcePaths.h"
#include "quest/SharedResources.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/CollisionArea.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/MP_Manager.h"
#include "engine/Particle.h"
#include "engine/VideoManager.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "quest/Document.h"
#include "menus/ExtrasMusicPlayer.h"
#include "quest/Promo.h"
#include "quest/Score.h"
#include "quest/Tutorial.h"
#include "minigames/MiniGameManager.h"
#include "quest/DCManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/ControlNode.h"
#include "scene/DebugKeys.h"
#include "scene/GameBoardParts.h"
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
#include <cmath>

namespace {

constexpr int kSceneLayers = GameBoardListener::kSceneLayers;

// What the animations' scene commands need: the game map's nodes and quest
// logic's node and item services.
class BoardSceneLink : public ENG_AnimationSceneLink {
public:
    explicit BoardSceneLink(GameBoard& board) : board_(board) {}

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

bool SameCamera(const ENG_Camera2d& a, const ENG_Camera2d& b)
{
    return a.x == b.x && a.y == b.y && a.zoomX == b.zoomX && a.zoomY == b.zoomY && a.angle == b.angle;
}

ENG_VideoManager* Videos()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->videoManager.get() : nullptr;
}

void PauseChannel(const char* channel)
{
    if (SoundManager* sound = SoundManager::Peek())
        sound->PauseChannel(channel);
}

void ResumeChannel(const char* channel)
{
    if (SoundManager* sound = SoundManager::Peek())
        sound->ResumeChannel(channel);
}

} // namespace

GameBoardHooks& GameBoard::Hooks()
{
    static GameBoardHooks hooks;
    return hooks;
}

GameBoard::GameBoard() : defaultParts_(std::make_unique<GameBoardParts>())
{
    parts_ = defaultParts_.get();
}

GameBoard::~GameBoard()
{
    // The animation registry keeps the prototypes by address.
    auto& registry = ENG_AnimationCommand::Registry();
    for (auto it = registry.begin(); it != registry.end();) {
        const ENG_AnimationCommand* prototype = it->second;
        bool own = prototype == &replaceCommand || prototype == &runTasksCommand || prototype == &hideCommand
            || prototype == &pauseCommand || prototype == &stopCommand || prototype == &startCommand
            || prototype == &soundCommand || prototype == &gotoFrameCommand;
        it = own ? registry.erase(it) : std::next(it);
    }
    if (sceneLink_ && ENG_AnimationSceneLink::Installed() == sceneLink_.get())
        ENG_AnimationSceneLink::Install(nullptr);
    // The interface handed over to quest logic goes with the board.
    WindowPort& port = WindowPort::Instance();
    if (installedPort_ && &GamePort::Current() == &port)
        GamePort::Install(nullptr);
    if (port.gui == gui)
        port.gui = nullptr;
    if (port.windows == inventory)
        port.windows = nullptr;
}

void GameBoard::SetParts(GameBoardParts* replacement) { parts_ = replacement ? replacement : defaultParts_.get(); }

void GameBoard::SetResources(SharedResources* configuration)
{
    resources = configuration;
    engine = CEngineLib::Instance();
    sound = SoundManager::Instance();
    texts = UTFTextMap::Instance();
    quest = QUItemManager::Instance();
    widgets = WidgetManager::Instance();
    timers = TimerManager::Instance();
    ENG_AnimationCommand::Register("Replace", &replaceCommand);
    ENG_AnimationCommand::Register("RunTasks", &runTasksCommand);
    ENG_AnimationCommand::Register("Hide", &hideCommand);
    ENG_AnimationCommand::Register("Pause", &pauseCommand);
    ENG_AnimationCommand::Register("Start", &startCommand);
    ENG_AnimationCommand::Register("Stop", &stopCommand);
    ENG_AnimationCommand::Register("Sound", &soundCommand);
    ENG_AnimationCommand::Register("GotoFrame", &gotoFrameCommand);
    if (!sceneLink_)
        sceneLink_ = std::make_unique<BoardSceneLink>(*this);
    ENG_AnimationSceneLink::Install(sceneLink_.get());
}

void GameBoard::Init()
{
    if (!engine)
        engine = CEngineLib::Instance();
    if (!quest)
        quest = QUItemManager::Instance();
    if (!timers)
        timers = TimerManager::Instance();
    gameMap = std::make_unique<LMap>();
    InstallMapPreloader();
    ComplexNodeManager::InstallMapServices();
    InstallZoneServices();
    DebugKeys::Install();

    if (gui)
        gui->LoadCursorOffsets();
    LogLine("GameBoard::Init InitVarDB OK");

    listener.Init(gui, gameMap.get(), inventory);
    LogLine("GameBoard::Init Listener OK");
    if (ENG_Camera2d* scene = listener.GetLayerCamera(-1)) {
        gameMap->CreateCameraNode(scene, -1);
        for (int layer = 0; layer < kSceneLayers; ++layer)
            gameMap->CreateCameraNode(listener.GetLayerCamera(layer), layer);
    }

    MiniGameManager::Instance()->SetContext(engine, gameMap.get(), this);
    LogLine("GameBoard::Init MiniGameManager::Instance()->init OK");

    if (engine->window) {
        SetScreenSize(engine->window->width, engine->window->height);
        engine->window->SetBoardTest([this](int x, int y) { return listener.IsOnBoard(x, y); });
    }

    // Quest logic reaches the windows through the window port.
    WindowPort& port = WindowPort::Instance();
    port.windows = inventory;
    port.gui = gui;
    GamePort::Install(&port);
    installedPort_ = true;
    quest->gameMap = gameMap.get();
    quest->listener = &listener;

    std::string listFile = VarDB::Instance()->GetString("LevelListFile", "quitem\\LevelList.xml");
    std::string folder = resources ? resources->GetResourcesFolder() : GetResourcesFolder();
    std::string listPath = folder + listFile;
    std::replace(listPath.begin(), listPath.end(), '\\', '/');
    InstallTaskScriptCalls();
    quest->Init(listPath);
    LogLine("GameBoard::Init QUItemManager->Init OK");
    quest->InitQItemLoad(true, -1);
    LogLine("GameBoard::Init QUItemManager->InitQItemLoad OK");

    listener.statusText = "In game mode";
    listener.editMode = false;
    timers->PauseAll();
    quest->countersEnabled = true;

    VarDB* settings = VarDB::Instance();
    limiter.timers = timers;
    limiter.lowRate = settings->GetInt("LowFPS", 10);
    limiter.lowRateMargin = settings->GetInt("deltaLowFPS", 4);
    limiter.stableFramesNeeded = settings->GetInt("MaxCountStableFrame", 5);
    limiter.capOn = settings->GetInt("FPSRated_on", 1) != 0;
    int fps = std::max(1, settings->GetInt("FPSRated_fps", 100));
    limiter.targetFrameTime = 1000.0f / float(fps);
    limiter.log = listener.cheatsOn;

    ENG_Particle::Init();
    LogLine("GameBoard::Init ENG_Particle::Init OK");
    // The scripts run before the quest commands exist: their top-level
    // code cannot reach quest logic half set up.
    LuaManager::Instance()->init();
    LogLine("GameBoard::Init LuaManager::Instance()->init OK");
    RegisterQuestEffects(*quest);
    quest->reloadScripts = [questLogic = quest] { ReloadQuestScripts(*questLogic); };
    GraphicMasksManager::Instance()->Init();

    if (!SoundManager::Instance()->IsEnabled())
        MessageDialogManager::Instance()->AddMessage("NoSoundCard");
    Promo::Instance()->Init();
    initialised = true;
}

void GameBoard::InstallZoneServices()
{
    ComplexNodeServices& services = ComplexNodeManager::Instance()->services;
    services.enterOrQuitLevel = [](const std::string& levelId, bool enter) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->EnterOrQuitLevel(levelId, enter);
    };
    services.quitLevel = [](const std::string& levelId) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->StopLevelCounters(levelId);
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->RunLevelTask(levelId, "quitLevel", true);
    };
    services.isItemChanged = [](const std::string& itemId) {
        QUItemManager* questLogic = QUItemManager::Peek();
        QUItem* item = questLogic ? questLogic->GetItem(itemId) : nullptr;
        return item && item->changed;
    };
    services.activateLevel = [](const std::string& levelId) {
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->SetLevelIsActive(levelId, true);
    };
    services.shownMapFile = []() -> std::optional<std::string> {
        QUItemManager* questLogic = QUItemManager::Peek();
        if (!questLogic || !questLogic->gameMap)
            return std::nullopt;
        return questLogic->gameMap->GetFileName();
    };
}

void GameBoard::InstallMapPreloader()
{
    MapPreloaderServices& services = MapPreloader::Services();
    services.levelMapFile = [](const std::string& levelId) {
        return QULevelManager::Instance()->GetLevel(levelId).mapFile;
    };
    services.levelBackId = [](const std::string& levelId) {
        return QULevelManager::Instance()->GetLevel(levelId).levelBackID;
    };
    services.itemLoadLevelTargets = [](const std::string& itemId) {
        QUItemManager* questLogic = QUItemManager::Peek();
        return questLogic ? questLogic->GetItemLoadLevelTargets(itemId) : std::vector<std::string>();
    };
    services.gameMap = [this] { return gameMap.get(); };
    LMap::Services().takeMap = [](LMap& map, const std::string& mapFile) {
        return MapPreloader::Instance()->TakeMap(map, mapFile);
    };
    // A video node's end runs the current level's task list of its name.
    VideoNode::Services().runLevelTasks = [](const std::string& listName) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->RunTasks(QULevelManager::Instance()->GetLevelTasks("", listName), false);
    };
}

void GameBoard::StartGame()
{
    enteringLevel = true;
    gameStarted = true;
    fadeWindow = WidgetManager::Instance()->FindWidget("Fade");
    if (fadeWindow)
        fadeWindow->HideNow();
    ResumeChannel("GUI");
    LogLine("Game: StartGame");
    RequestLevelLoad("", "", "currentPlayer", true);
    limiter.frameTimer.Start();
}

void GameBoard::RequestLevelLoad(const std::string& text, const std::string& levelId, const std::string& loadMode,
    bool flag)
{
    // During play a level that is not in the list is refused before the
    // screen fades: the player stays where they are.
    if (!flag && !levelId.empty() && !QULevelManager::Instance()->IsKnownLevel(levelId)) {
        LogWarning("Game: Unknown level: " + levelId);
        return;
    }
    if (fadeWindow)
        fadeWindow->RequestShow(false);
    requestText = text;
    requestLevelId = levelId;
    requestLoadMode = loadMode;
    requestFlag = flag;
    const QULevel& level = QULevelManager::Instance()->GetLevel(levelId);
    // The map loads in the background while the screen fades out (the
    // first request is performed at once and loads its map then).
    if (!level.mapFile.empty() && !immediateLoad && !Hooks().finishLevelLoadsAtOnce)
        MapPreloader::Instance()->LoadAhead(levelId);
    if (immediateLoad) {
        PerformLevelLoad();
    } else if (!fadeWindow && gameStarted) {
        // Nothing would ever cover the screen and call back: the change
        // happens now.
        LogWarning("Game: no usable \"Fade\" window: the level changes at once");
        PerformLevelLoad();
    }
}

bool GameBoard::LevelLoadReady() const
{
    const std::string mapFile = QULevelManager::Instance()->GetLevel(requestLevelId).mapFile;
    return (mapFile.empty() || MapPreloader::Instance()->IsReady(mapFile)) && ENG_Textures::PostedCount() == 0;
}

void GameBoard::PerformLevelLoadWhenReady()
{
    levelLoadWaiting = !Hooks().finishLevelLoadsAtOnce && !LevelLoadReady();
    if (!levelLoadWaiting)
        PerformLevelLoad();
}

void GameBoard::PerformLevelLoad()
{
    immediateLoad = false;
    levelLoadWaiting = false;
    LogLine("Game: QUItemManager: Load level: " + QULevelManager::Instance()->currentLevelId);
    // A rank notice goes with the level it was shown on (the screen is
    // covered now); one still pending is shown when the next level is in.
    Score::Instance()->HideRankInfo();
    if (quest)
        quest->LoadGameState(requestText, requestLevelId, requestLoadMode, requestFlag);
    listener.ResetCameras(true);
    if (resources)
        resources->SavePlayers(false);
}

void GameBoard::OnEnterLevel()
{
    fadeOutPending = true;
    listener.ResetHintAndPenalty();
    if (gui)
        gui->ResetAdditiveOverlay();
    WidgetBase* mainMenu = WidgetManager::Instance()->FindWidget("MainMenu");
    if (enteringLevel) {
        if (inventory) {
            inventory->ResetForNewGame();
            inventory->SetVisible(true);
        }
        if (mainMenu)
            mainMenu->ShowNow();
        if (inventory)
            inventory->SetVisible(false);
        enteringLevel = false;
        ComplexNodeManager::Instance()->CloseAll(false);
        return;
    }
    if (mainMenu && !mainMenu->shown && inventory)
        inventory->RequestShow(false);
    Score::Instance()->ShowRankInfo();
}

void GameBoard::HideFadeWindow()
{
    if (fadeWindow)
        fadeWindow->RequestHide(false);
}

bool GameBoard::WindowShown(const char* name) const
{
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* window = windows ? windows->FindWidget(name) : nullptr;
    return window && window->shown;
}

void GameBoard::PauseGame(bool menu)
{
    if (!gameStarted || IsExit())
        return;
    if (menu) {
        ResumeChannel("Menu");
    } else if (WindowShown("MainMenu")) {
        PauseChannel("Menu");
        if (ENG_VideoManager* videos = Videos())
            videos->PauseAll();
        if (WindowShown("WindowExtras"))
            ExtrasMusicPlayer::Instance()->SetPaused(true);
        return;
    }
    if (paused)
        return;
    paused = 1;
    limiter.pausedByGame = true;
    CEngineLib* active = engine ? engine : CEngineLib::Peek();
    if (limiter.lowRatePaused && active && active->appActive) {
        // The limiter holds the timers already.
        PauseChannel("Music");
        PauseChannel("Sound");
        if (ENG_VideoManager* videos = Videos())
            videos->PauseAll();
        return;
    }
    if (gui)
        gui->OnPauseGame();
}

void GameBoard::UnPauseGame(bool menu)
{
    CEngineLib* active = engine ? engine : CEngineLib::Peek();
    if (!active || !active->appActive || !gameStarted || IsExit())
        return;
    if (menu) {
        if (WindowShown("MainMenu"))
            PauseChannel("Menu");
    } else if (WindowShown("MainMenu")) {
        if (!(WindowShown("WindowExtras") && ExtrasMusicPlayer::Instance()->SetPaused(false)))
            ResumeChannel("Menu");
        return;
    }
    if (!paused)
        return;
    if (!menu && !limiter.CanResume())
        return;
    paused = 0;
    limiter.pausedByGame = false;
    if (limiter.lowRatePaused) {
        ResumeChannel("Music");
        ResumeChannel("Sound");
        if (ENG_VideoManager* videos = Videos())
            videos->ResumeAll();
        return;
    }
    if (gui)
        gui->OnUnPauseGame();
}

void GameBoard::SetScreenSize(int width, int height)
{
    listener.windowWidth = width;
    listener.windowHeight = height;
    windowWidth = width;
    windowHeight = height;
    listener.ResetCameras(false);
    if (ENG_Camera2d* main = listener.GetLayerCamera(14)) {
        boardOriginX = int((float(width) - float(kDesignWidth) * main->zoomX) * 0.5f);
        boardOriginY = int((float(height) - float(kDesignHeight) * main->zoomY) * 0.5f);
    }
}

void GameBoard::ComputeLogicalMouse()
{
    ENG_Camera2d* main = listener.GetLayerCamera(14);
    if (!main)
        return;
    // A zoom that maps nothing keeps the last position.
    if (std::isfinite(main->zoomX) && main->zoomX > 0.0f)
        logicalMouseX = int(float(mouseOffsetX) / main->zoomX);
    if (std::isfinite(main->zoomY) && main->zoomY > 0.0f)
        logicalMouseY = int(float(mouseOffsetY) / main->zoomY);
}

void GameBoard::Update()
{
    if (!engine)
        engine = CEngineLib::Instance();
    GameBoardParts& parts = *parts_;

    if (!engine->appActive)
        parts.Sleep(100);
    if (quest)
        quest->saveRequested = false;
    parts.UpdateFlyingItems();
    parts.UpdateParticles();
    parts.UpdatePlaylists(paused != 0);
    parts.UpdateTutorial();

    limiter.appActive = engine->appActive != 0;
    parts.StepFrameRate(limiter, gameStarted);

    if (gui)
        parts.ResetTooltipAndCursor(*gui);

    if (engine->input) {
        mouseOffsetX = engine->input->mouseX - boardOriginX;
        mouseOffsetY = engine->input->mouseY - boardOriginY;
    }
    widgetTookMouse = parts.UpdateWidgets(mouseOffsetX, mouseOffsetY);
    if (levelLoadWaiting && LevelLoadReady())
        PerformLevelLoad();
    parts.UpdateZoomZones();

    ComputeLogicalMouse();
    parts.HandleGUIInput(logicalMouseX, logicalMouseY);

    bool mouseFree = !widgetTookMouse && !fadeInputBlock;
    parts.UpdateMiniGames(logicalMouseX, logicalMouseY, mouseFree);
    parts.UpdateScripts(!widgetTookMouse);
    parts.UpdateListener(listener, !mouseFree);
    if (gui)
        parts.UpdateGUI(*gui);
    parts.CenterMask(logicalMouseX, logicalMouseY);
    parts.UpdateMessages();
    parts.UpdateVideos();
    parts.UpdateAnimations();

    if (quest && quest->saveRequested) {
        parts.SaveGame();
        quest->saveRequested = false;
    }
    if (resources && resources->brokenPlayersList) {
        resources->brokenPlayersList = false;
        parts.AddMessage("BrokenUserList");
    }
    if (resources && gameStarted) {
        const std::wstring notice = resources->TakeSaveFailureNotice();
        if (!notice.empty())
            parts.ShowNotice(notice);
    }
    if (quest && quest->exitRequested) {
        quest->exitRequested = false;
        if (gui)
            parts.AskExit(*gui);
    }
    if (fadeOutPending) {
        HideFadeWindow();
        fadeOutPending = false;
    }
}

void GameBoard::ClearScreen()
{
    if (!engine || !engine->render)
        return;
    if (engine->render->backEnd)
        engine->render->backEnd->SetViewport(0, 0, windowWidth, windowHeight);
    engine->render->ClearScreen();
}

void GameBoard::SetBoardViewport()
{
    ENG_Camera2d* main = listener.GetLayerCamera(14);
    if (!main)
        return;
    parts_->SetViewport(boardOriginX, boardOriginY, int(float(kDesignWidth) * main->zoomX), int(float(kDesignHeight) * main->zoomY));
    parts_->ApplyCamera(*main);
}

void GameBoard::Render()
{
    GameBoardParts& parts = *parts_;
    SetBoardViewport();
    listener.SyncLayerCameras();

    ENG_Camera2d last;
    bool previousHoldsZone = false;
    for (int layer = 0; layer < kSceneLayers; ++layer) {
        ENG_Camera2d* camera = listener.GetLayerCamera(layer);
        if (camera) {
            bool apply = layer == 0;
            if (!apply && previousHoldsZone) {
                // An open zone may have set a viewport of its own.
                SetBoardViewport();
                apply = true;
            }
            if (apply || !SameCamera(*camera, last)) {
                parts.ApplyCamera(*camera);
                last = *camera;
            }
        }
        previousHoldsZone = parts.IsZoneLayer(layer, true);
        if (!previousHoldsZone)
            parts.RenderLayer(layer);
    }

    SetBoardViewport();
    GraphicMasksManager* masks = GraphicMasksManager::Peek();
    if (masks && masks->visible)
        parts.DrawMask();
    // GUIManager::Add puts every board-wide control into render layer 14 as
    // well: once that layer is drawn, the controls have been drawn, and
    // drawing them again would double every translucent pixel.
    bool layer14Drawn = !listener.editMode && quest && quest->guiVisible;
    if (layer14Drawn)
        parts.RenderLayer(14);
    else
        parts.RenderGUILayer14();
    parts.RenderWidgets();
    SetBoardViewport();
    parts.RenderLayer(13);
    parts.RenderLayer(17);
    parts.RenderLayer(18);
}

void GameBoard::Finalize()
{
    if (!initialised)
        return;
    initialised = false;

    LogLine("Finalizing: GameBoard...");
    if (engine && engine->window) {
        engine->window->SetListener(nullptr);
        engine->window->SetBoardTest(nullptr);
    }

    LogLine("Finalizing: GameBoard.Listener");
    listener.Release();

    LogLine("Finalizing: MiniGameManager");
    MiniGameManager::DeleteInstance();

    LogLine("Finalizing: LuaManager");
    // Quest logic must not reach the commands the host deletes.
    if (QUItemManager* questLogic = QUItemManager::Peek())
        ForgetQuestEffects(*questLogic);
    LuaManager::DeleteInstance();

    LogLine("Finalizing: GameBoard.QUItemManager");
    if (QUItemManager* questLogic = QUItemManager::Peek())
        questLogic->Free();
    QUItemManager::DeleteInstance();
    // The flights go with the quest state (their routines with the host).
    FlyItemManager::DeleteInstance();
    quest = nullptr;
    listener.quest = nullptr;

    LogLine("Finalizing: GameBoard.Map");
    listener.ForgetNodes();
    if (gameMap) {
        gameMap->SetActive(false);
        gameMap->Detach();
    }
    gameMap.reset();
    listener.gameMap = nullptr;

    LogLine("Finalizing: Cash");
    if (MapPreloader* preloader = MapPreloader::Peek())
        preloader->Stop();

    if (inventory) {
        LogLine("Finalizing: GameBoard.Inventory");
        inventory->nodeMap->Clear();
        inventory->controlMap->Clear();
        inventory->DeleteWidgets();
    }
    fadeWindow = nullptr;

    if (gui) {
        LogLine("Finalizing: GameBoard.GUI");
        gui->BaseGUI::Release();
        gui->Release();
    }

    if (QULevelManager* levels = QULevelManager::Peek())
        levels->Free();
    QULevelManager::DeleteInstance();
    Score::DeleteInstance();
    Tutorial::DeleteInstance();
    MessageDialogManager::DeleteInstance();

    LogLine("Finalizing: GameBoard.WidgetManager");
    WidgetManager::DeleteInstance();
    widgets = nullptr;
    listener.widgets = nullptr;
    Document::DiaryInstance()->Clear();
    Document::GuideInstance()->Clear();

    if (resources) {
        LogLine("Finalizing: GameBoard.Resources");
        resources->ReleaseAllSurfaces();
        resources->ClearSurfaceCache();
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
    // Every hook Init installed goes with it: a later board (or a map
    // loaded without one) must not reach into what this board owned.
    LMap::Services().takeMap = nullptr;
    MapPreloader::Services() = MapPreloaderServices();
    VideoNode::Services() = VideoNodeServices();
    ComplexNodeManager::RemoveMapServices();
    DebugKeys::Uninstall();

    LogLine("Finalizing: Promo");
    Promo::DeleteInstance();

    if (sceneLink_ && ENG_AnimationSceneLink::Installed() == sceneLink_.get())
        ENG_AnimationSceneLink::Install(nullptr);
    LogLine("Finalizing: GameBoard OK");
}
