#include "game/GameObjects.h"

#include "app/Platform.h"
#include "app/SaveWriter.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/AnimationCommands.h"
#include "engine/CollisionArea.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/MP_Manager.h"
#include "engine/Rendering.h"
#include "engine/TTFFontManager.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "game/DebugKeys.h"
#include "game/GameBoardFrame.h"
#include "game/GameEnginePort.h"
#include "game/GamePorts.h"
#include "menus/ExtrasMusicPlayer.h"
#include "minigames/MiniGameManager.h"
#include "quest/DCManager.h"
#include "quest/Document.h"
#include "quest/Facebook.h"
#include "quest/FlyItemManager.h"
#include "quest/Promo.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/Score.h"
#include "quest/SharedResources.h"
#include "quest/Tutorial.h"
#include "quest/UserPlayersManager.h"
#include "scene/BoardView.h"
#include "scene/ComplexNodeManager.h"
#include "scene/ControlNode.h"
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
#include "widgets/GUI.h"
#include "widgets/Inventory.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"
#include "widgets/WindowPort.h"

namespace {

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
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->SetNodeVisible(nodeName, visible);
    }
    void RunItemClickTasks(const std::string& itemId, const std::string& clickState) override
    {
        QUItemManager* quest = QUItemManager::Peek();
        QUItem* item = quest ? quest->GetItem(itemId) : nullptr;
        if (!item)
            return;
        TaskList tasks = item->GetClickTasks(clickState);
        if (!tasks.empty())
            quest->RunTasks(tasks, false);
    }

private:
    GameBoard& board_;
};

void ScaleWindows(float x, float y)
{
    if (WidgetManager* windows = WidgetManager::Peek())
        windows->SetScale(x, y);
}

// The map preloader, idle until the first level's build starts its worker
// (StartFirstLevelBuild). It takes the levels' maps and the items' targets
// from quest logic, level changes take their maps from its cache, and a
// video node's end runs the current level's tasks.
void InstallMapPreloader(GameBoard& board)
{
    MapPreloaderPort& port = MapPreloader::Port();
    port.levelMapFile = &LevelMapFile;
    port.levelBackId = [](const std::string& levelId) {
        QULevelManager* levels = QULevelManager::Peek();
        return levels ? levels->GetLevel(levelId).levelBackID : std::string();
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
        QUItemManager* questLogic = QUItemManager::Peek();
        QULevelManager* levels = QULevelManager::Peek();
        if (questLogic && levels)
            questLogic->RunTasks(levels->GetLevelTasks("", listName), false);
    };
}

// Quest logic's part of the zoom zones' port.
void InstallZonePort(ComplexNodeManager& zones)
{
    ComplexNodePort& port = zones.port;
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

GameObjects::GameObjects() = default;

GameObjects::~GameObjects() { Close(); }

Platform& GameObjects::MakePlatform()
{
    settings_.Ensure();
    // The game log, which every step writes to (the configuration's step
    // opens its file); Close ends it with the platform.
    log_.Ensure();
    Platform::CatchQuitSignals();
    platform_ = true;
    if (!platformMade_)
        platformMade_.Adopt(Platform::Make());
    return *platformMade_;
}

UTFTextMap& GameObjects::MakeTexts()
{
    return texts_.Make();
}

void GameObjects::PublishResources(SharedResources& resources)
{
    resources_ = &resources;
    PublishConfiguration(&resources);
}

TimerManager& GameObjects::MakeTimers()
{
    return timers_.Ensure();
}

bool GameObjects::LoadPlayers()
{
    if (!resources_)
        return false;
    players_ = true;
    saveWriter_.Ensure();
    // The players' manager (with its play timer) whether or not a save
    // folder holds a players file.
    MakeTimers();
    MakeDocuments();
    UserPlayersManager::Instance();
    return resources_->LoadPlayers();
}

CEngineLib& GameObjects::MakeEngine()
{
    CEngineLib::SetPort(&GameEnginePort());
    engine_ = true;
    CEngineLib& engine = *CEngineLib::Instance();
    // The engine's log, which its start opens; and the collision parser and
    // the render layers' lists, which every entity takes or joins as it is
    // made, on whichever thread loads it: made here, before any thread
    // starts. The engine's end deletes the lists. Then the fonts' registry
    // and the GUI toolkit, which the engine's start hands its parts.
    engineLog_.Ensure();
    collisions_.Make();
    Rendering::Instance();
    fonts_.Ensure();
    guiToolkit_.Ensure();
    return engine;
}

SoundManager& GameObjects::MakeSound()
{
    sound_ = true;
    SoundManager& sound = soundManager_.Ensure();
    playlists_.Ensure();
    return sound;
}

WidgetManager& GameObjects::MakeWindowManager()
{
    WidgetManager* windows = WidgetManager::Instance();
    FPSRate_::SetWindowShownPort(&WindowShown);
    BoardView::SetWindowScalePort(&ScaleWindows);
    windowManager_ = true;
    return *windows;
}

void GameObjects::InstallQuestPorts(BaseGUI* gui, Inventory* windows)
{
    windowPort_.Ensure();
    ::InstallQuestPorts(gui, windows);
    questPorts_ = true;
}

void GameObjects::InstallScriptPorts() { ::InstallScriptPorts(); }

void GameObjects::MakeInterface()
{
    gui_ = std::make_unique<GUI>();
    inventory_ = std::make_unique<Inventory>(gui_.get());
    Inventory::SetInstance(inventory_.get());
    inventory_->SetVisible(false);

    LogLine("Loading: Gui init...");
    gui_->BaseGUI::Init();
    gui_->Init();
    LogLine("Loading: Gui init Ok");
}

void GameObjects::DeleteInventory()
{
    if (!inventory_)
        return;
    if (Inventory::Instance() == inventory_.get())
        Inventory::SetInstance(nullptr);
    inventory_.reset();
}

QUItemManager& GameObjects::MakeQuestLogic()
{
    levels_.Ensure();
    return questLogic_.Ensure();
}

void GameObjects::EndQuestLogic()
{
    questLogic_.Reset();
    levels_.Reset();
}

ComplexNodeManager& GameObjects::MakeZones()
{
    ComplexNodeManager& zones = zoneManager_.Ensure();
    ComplexNodeManager::EnableMapZones();
    return zones;
}

void GameObjects::MakeDocuments()
{
    diary_.Ensure();
    guide_.Ensure();
}

GameBoard& GameObjects::MakeGameBoard()
{
    MakeTimers();
    board_ = &boardMade_.Ensure();
    boardEnded_ = false;
    return *board_;
}

GameBoardFrame& GameObjects::MakeBoard(SharedResources* configuration, BaseGUI* gui, Inventory* inventory)
{
    // The counters' timed commands, the message queue, the tutorial and the
    // score read nothing as they are made (the tutorial's chapters and the
    // score's rules are read once the windows stand and the loading ends);
    // the board's part ends them.
    timedCommands_.Make();
    messages_.Make();
    tutorial_.Make();
    score_.Make();
    // The achievements' publisher the configuration chooses, which the
    // menus, the saved games and a restart reach; it stands to the end.
    if (!publisher_) {
        publisher_ = Facebook::Make();
        Facebook::SetInstance(publisher_.get());
    }
    MakeDocuments();
    GameBoard& board = MakeGameBoard();
    // The extras window's music player, which the window drives and the
    // board pauses with the focus; it goes just before the board.
    extrasMusic_.Make();
    frame_ = std::make_unique<GameBoardFrame>(board);
    frame_->gui = gui;
    frame_->inventory = inventory;
    BaseGUI::SetCurrent(gui);

    LevelChangePort::Install(&frame_->flow);
    PausePort::Install(&frame_->flow);
    scenePort_ = std::make_unique<BoardScenePort>(board);
    ENG_AnimationScenePort::Install(scenePort_.get());
    preloader_.Make();
    InstallMapPreloader(board);
    InstallZonePort(MakeZones());
    DebugKeys::Install();
    if (CEngineLib* engine = CEngineLib::Peek(); engine && engine->window)
        engine->window->SetBoardTest([&board](int x, int y) { return board.view.IsOnBoard(x, y); });
    InstallQuestPorts(gui, inventory);
    InstallTaskScriptCalls();
    InstallScriptPorts();

    MakeQuestLogic();
    // What the frame's Init hands the board's map to (the puzzles), sets up
    // (the masks, the script host) and starts (the promotion overlay).
    miniGames_.Make();
    scripts_.Make();
    masks_.Make();
    promo_.Make();
    // The particles' manager, which the frame's Init sets up and every map
    // loaded from then on (on whichever thread) fills.
    particles_.Make();
    frame_->SetResources(configuration);
    frame_->Init();
    frame_->quest->reloadScripts = [questLogic = frame_->quest] { ReloadQuestScripts(*questLogic); };
    // The items' flights, with the quest state they belong to (the board's
    // part ends them with it).
    flights_.Make();
    return *frame_;
}

void GameObjects::FinalizeBoard()
{
    if (!frame_ || !board_ || !board_->initialised)
        return;
    EndBoardPart();
}

void GameObjects::EndBoardPart()
{
    boardEnded_ = true;
    GameBoard& board = *board_;
    GameBoardListener& listener = frame_->listener;
    board.initialised = false;
    LogLine("Finalizing: GameBoard...");
    if (board.engine && board.engine->window) {
        board.engine->window->SetListener(nullptr);
        board.engine->window->SetBoardTest(nullptr);
    }

    LogLine("Finalizing: GameBoard.Listener");
    listener.Release();

    LogLine("Finalizing: MiniGameManager");
    miniGames_.Reset();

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
    scripts_.Reset();

    LogLine("Finalizing: GameBoard.QUItemManager");
    if (QUItemManager* questLogic = QUItemManager::Peek())
        questLogic->Free();
    questLogic_.Reset();
    UninstallQuestSync();
    // The flights go with the quest state (their routines with the host).
    flights_.Reset();
    frame_->quest = nullptr;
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

    if (Inventory* inventory = frame_->inventory) {
        LogLine("Finalizing: GameBoard.Inventory");
        inventory->nodeMap->Clear();
        inventory->controlMap->Clear();
        inventory->DeleteWidgets();
    }

    if (BaseGUI* gui = frame_->gui) {
        LogLine("Finalizing: GameBoard.GUI");
        gui->BaseGUI::Release();
        gui->Release();
    }

    if (QULevelManager* levels = QULevelManager::Peek())
        levels->Free();
    levels_.Reset();
    score_.Reset();
    tutorial_.Reset();
    messages_.Reset();

    LogLine("Finalizing: GameBoard.WidgetManager");
    WidgetManager::DeleteInstance();
    FPSRate_::SetWindowShownPort(nullptr);
    BoardView::SetWindowScalePort(nullptr);
    windowManager_ = false;
    frame_->widgets = nullptr;
    listener.widgets = nullptr;
    diary_.Reset();
    guide_.Reset();

    if (SharedResources* resources = frame_->resources) {
        LogLine("Finalizing: GameBoard.Resources");
        resources->ReleaseAllSurfaces();
        resources->ClearSurfaceCache();
    }

    LogLine("Finalizing: GameBoard.Particles");
    if (particles_)
        particles_->Destroy();
    particles_.Reset();
    if (masks_)
        masks_->mask.FreeSurfaces();
    masks_.Reset();
    collisions_.Reset();

    LogLine("Finalizing: DCManager");
    timedCommands_.Reset();

    LogLine("Finalizing: Cash");
    preloader_.Reset();
    // Every port the board was given goes with it, and the maps' zones and
    // the debug keys go off: a later board (or a map loaded without one)
    // must not reach into what this board owned.
    LMap::TakeLevelsFromPreloader(false);
    MapPreloader::Port() = MapPreloaderPort();
    VideoNode::Port() = VideoNodePort();
    ComplexNodeManager::DisableMapZones();
    DebugKeys::Uninstall();

    LogLine("Finalizing: Promo");
    promo_.Reset();

    if (scenePort_ && ENG_AnimationScenePort::Installed() == scenePort_.get())
        ENG_AnimationScenePort::Install(nullptr);
    LogLine("Finalizing: GameBoard OK");
}

void GameObjects::DeleteBoard()
{
    if (!board_)
        return;
    GameBoard* board = board_;
    board_ = nullptr;
    // The ports that reach the board went with the board's part; the
    // animations' scene port, which holds it, goes with it.
    if (scenePort_ && ENG_AnimationScenePort::Installed() == scenePort_.get())
        ENG_AnimationScenePort::Install(nullptr);
    scenePort_.reset();
    if (frame_) {
        if (LevelChangePort::Installed() == &frame_->flow)
            LevelChangePort::Install(nullptr);
        if (PausePort::Installed() == &frame_->flow)
            PausePort::Install(nullptr);
        if (BaseGUI::Current() == frame_->gui)
            BaseGUI::SetCurrent(nullptr);
        frame_->gui = nullptr;
        frame_->inventory = nullptr;
        frame_->resources = nullptr;
    }
    // Its map, while the engine that holds the map's pictures stands; with
    // the board go the animation commands it registered.
    boardMade_.Reset();
}

void GameObjects::Close()
{
    // The log keeps room for the way out, however full it is.
    if (SystemDebug* log = SystemDebug::Peek())
        log->EnterShutdown();
    // Only what exists is shut down: nothing is made on the way out.
    const bool gameStarted = board_ && board_->gameStarted;
    // The board's step made the zoom zones' manager when no players' step
    // had: it ends with the board then.
    const bool boardMade = board_ != nullptr;
    if (players_ && resources_) {
        if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
            zones->CloseAll(true);
        resources_->SavePlayers(false);
        if (Tutorial* tutorial = Tutorial::Peek())
            tutorial->Clear();
    }
    if (inventory_)
        inventory_->DestroyWidgets();
    FinalizeBoard();
    // A board whose Init never finished: what its step made and installed
    // ends all the same.
    if (frame_ && board_ && !boardEnded_)
        EndBoardPart();
    // Quest logic without a board has no game to save: it goes as it
    // stands, with its levels.
    EndQuestLogic();
    if (players_ && resources_) {
        resources_->SavePlayers(false);
        // Every save is on the disk now; the writer's thread ends.
        saveWriter_->Shutdown();
        StartURL(1);
    }
    // The extras window's music player: the windows that drove it are gone.
    extrasMusic_.Reset();
    DeleteBoard();
    DeleteInventory();
    if (players_ || boardMade || zoneManager_) {
        LogLine("Finalizing: Complex Node manager");
        ComplexNodeManager::DisableMapZones();
        zoneManager_.Reset();
    }
    if (players_) {
        LogLine("Finalizing: Players manager");
        UserPlayersManager::DeleteInstance();
    }
    if (timers_) {
        LogLine("Finalizing: EngineLib.DeleteInstances: TimerManager");
        timers_.Reset();
    }
    players_ = false;
    if (sound_) {
        LogLine("Finalizing: SoundManager...");
        playlists_.Reset();
        soundManager_.Reset();
        LogLine("Finalizing: SoundManager OK");
        sound_ = false;
    }
    if (engine_) {
        LogLine("Finalizing: EngineLib...");
        if (gameStarted)
            CEngineLib::DeleteInstance();
        LogLine("Finalizing: EngineLib OK");
        collisions_.Reset();
    }
    if (texts_) {
        LogLine("Finalizing: UTFTextMap...");
        texts_.Reset();
        LogLine("Finalizing: UTFTextMap OK");
    }
    if (platform_) {
        LogLine("Finalizing: Platform...");
        platformMade_.Reset();
        LogLine("Finalizing: Platform OK");
        // The whole exit, which the quit watcher bounds only in parts (the
        // grace until the quit is taken up, then the shutdown's limit).
        if (const int64_t since = Platform::MsSinceQuitRequest(); since >= 0)
            LogLine("Quit: the exit took " + std::to_string(since) + " ms after the request");
        LogLine("Finalizing: Close application.");
        if (DebugLog* log = DebugLog::Peek())
            log->Close();
        engineLog_.Reset();
        log_.Reset();
    }

    // The interface handed over to quest logic goes with the frame.
    if (questPorts_) {
        UninstallQuestPorts();
        questPorts_ = false;
    }
    windowPort_.Reset();
    frame_.reset();
    gui_.reset();
    if (publisher_) {
        if (Facebook::Peek() == publisher_.get())
            Facebook::SetInstance(nullptr);
        publisher_.reset();
    }
    if (windowManager_) {
        FPSRate_::SetWindowShownPort(nullptr);
        BoardView::SetWindowScalePort(nullptr);
        WidgetManager::DeleteInstance();
        windowManager_ = false;
    }
    if (engine_) {
        CEngineLib::SetPort(nullptr);
        guiToolkit_.Reset();
        fonts_.Reset();
        engine_ = false;
    }
    if (resources_) {
        if (BaseResources::Instance() == resources_)
            PublishConfiguration(nullptr);
        resources_ = nullptr;
    }
    if (platform_) {
        Platform::StopQuitWatcher();
        platform_ = false;
    }
}
