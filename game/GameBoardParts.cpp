/*
 * Joins a game board to the quest logic, windows, scripts, sound and renderer around it, which it
 * reaches mostly through their singletons. Init builds the map, fills the callback tables that
 * lower layers use to reach quest logic, and loads levels and scripts; Finalize takes this apart
 * in an order that keeps users ahead of what they use, and Release withdraws the window port.
 * Between them, short methods carry out single steps of a frame, a level change or a drawing pass
 * for the board. State is shared through raw pointers in the board, its listener and the port, so
 * they are cleared as their targets go.
 */
#include "game/GameBoardParts.h"

#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/AnimationCommands.h"
#include "engine/AnimationManager.h"
#include "engine/CollisionArea.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/MP_Manager.h"
#include "engine/Particle.h"
#include "engine/Rendering.h"
#include "engine/VideoManager.h"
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
#include "game/GameMoments.h"
#include "scene/FPSRate.h"
#include "scene/GameBoard.h"
#include "scene/GameBoardListener.h"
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

// Null while there is no engine, no renderer or no back end; SetViewport and ApplyCamera then do
// nothing.
OpenGLRender* BackEnd()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->render ? engine->render->backEnd.get() : nullptr;
}

// What the animations' scene commands need: the game map's nodes and quest
// logic's node and item services.
class BoardSceneLink : public ENG_AnimationSceneLink {
public:
    // Keeps a reference to the board, which owns the link. The map is read from the board at each
    // call, so once Finalize has reset it, lookups answer false instead of following an old
    // pointer.
    explicit BoardSceneLink(GameBoard& board) : board_(board) {}

    // Writes nodeName only when a node is found; on false the caller's string is left as it was.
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
    // Runs the tasks the item lists for that click state. An id quest logic does not know, or a
    // state with no tasks, does nothing.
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
    // The table is static and filled in place. Its lambdas look their managers up when called, not
    // now, so they can be installed before quest logic has loaded its levels and items.
    MapPreloaderServices& services = MapPreloader::Services();
    services.levelMapFile = [](const std::string& levelId) {
        return QULevelManager::Instance()->GetLevel(levelId).mapFile;
    };
    services.levelBackId = [](const std::string& levelId) {
        return QULevelManager::Instance()->GetLevel(levelId).levelBackID;
    };
    // Peek instead of Instance, because this hook outlives quest logic: Finalize deletes quest
    // logic well before it clears the table. A call in between gets an empty list.
    services.itemLoadLevelTargets = [](const std::string& itemId) {
        QUItemManager* questLogic = QUItemManager::Peek();
        return questLogic ? questLogic->GetItemLoadLevelTargets(itemId) : std::vector<std::string>();
    };
    // Captures the board by reference and reads the owning pointer at each call, so it gives null
    // after the map is reset. The hook must be cleared before the board goes, which Finalize does.
    services.gameMap = [&board] { return board.gameMap.get(); };
    services.returnFreedMemory = &Platform::ReturnFreedMemory;
    LMap::Services().takeMap = [](LMap& map, const std::string& mapFile) {
        return MapPreloader::Instance()->TakeMap(map, mapFile);
    };
    // A video node's end runs the current level's task list of its name.
    VideoNode::Services().runLevelTasks = [](const std::string& listName) {
        // An end of video after quest logic is gone runs nothing.
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->RunTasks(QULevelManager::Instance()->GetLevelTasks("", listName), false);
    };
}

// Quest logic's part of the zoom zones' services.
void InstallZoneServices()
{
    // These hooks capture nothing and find quest logic and the level list afresh at each call.
    // When the manager they need is gone they do nothing or give a neutral answer, so they hold no
    // pointer that could go stale.
    ComplexNodeServices& services = ComplexNodeManager::Instance()->services;
    services.enterOrQuitLevel = [](const std::string& levelId, bool enter) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->EnterOrQuitLevel(levelId, enter);
    };
    // The level's counters are stopped before its "quitLevel" tasks run. The two halves are
    // independent: if one manager is gone, the other's part is still done.
    services.quitLevel = [](const std::string& levelId) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->StopLevelCounters(levelId);
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->RunLevelTask(levelId, "quitLevel", true);
    };
    // An unknown item, or no quest logic, counts as not changed.
    services.isItemChanged = [](const std::string& itemId) {
        QUItemManager* questLogic = QUItemManager::Peek();
        QUItem* item = questLogic ? questLogic->GetItem(itemId) : nullptr;
        return item && item->changed;
    };
    services.activateLevel = [](const std::string& levelId) {
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->SetLevelIsActive(levelId, true);
    };
    // An empty optional means that no map can be asked; a map's file name, even an empty string,
    // is a real answer. Callers have to keep the two apart.
    services.shownMapFile = []() -> std::optional<std::string> {
        QUItemManager* questLogic = QUItemManager::Peek();
        if (!questLogic || !questLogic->gameMap)
            return std::nullopt;
        return questLogic->gameMap->GetFileName();
    };
}

} // namespace

// The board takes ownership of the new object through the unique_ptr.
void GameBoardParts::Install(GameBoard& board) { board.SetDefaultParts(std::make_unique<GameBoardParts>()); }

void GameBoardParts::SetResources(GameBoard& board)
{
    board.quest = QUItemManager::Instance();
    board.widgets = WidgetManager::Instance();
    // Made once and kept on a second call: the animations may already hold a raw pointer to this
    // link, and replacing it would leave that pointer dangling.
    if (!board.sceneLink)
        board.sceneLink = std::make_unique<BoardSceneLink>(board);
}

// Installs the map preloader, the zoom zones' services and the debug keys
// with the overlay (DebugKeys::Install); hands the window port to quest
// logic; loads the level list, the scripts and the quest commands.
void GameBoardParts::Init(GameBoard& board)
{
    // Only fills in what is not set yet, so an engine, quest logic or timers given to the board
    // earlier are kept.
    if (!board.engine)
        board.engine = CEngineLib::Instance();
    if (!board.quest)
        board.quest = QUItemManager::Instance();
    if (!board.timers)
        board.timers = TimerManager::Instance();
    board.gameMap = std::make_unique<LMap>();
    // The preloader, zone and video hooks are in place before quest logic loads its levels and
    // items below, so a map loaded on the way already finds them.
    InstallMapPreloader(board);
    ComplexNodeManager::InstallMapServices();
    InstallZoneServices();
    DebugKeys::Install();

    if (board.gui)
        board.gui->LoadCursorOffsets();
    LogLine("GameBoard::Init InitVarDB OK");

    board.listener.Init(board.gui, board.gameMap.get(), board.inventory);
    LogLine("GameBoard::Init Listener OK");
    // Index -1 is the main camera, 0 to kSceneLayers - 1 are the layers' own. The cameras are set
    // up by listener.Init, so this has to follow it; without a main camera no camera nodes are
    // made.
    if (ENG_Camera2d* scene = board.listener.GetLayerCamera(-1)) {
        board.gameMap->CreateCameraNode(scene, -1);
        for (int layer = 0; layer < kSceneLayers; ++layer)
            board.gameMap->CreateCameraNode(board.listener.GetLayerCamera(layer), layer);
    }

    MiniGameManager::Instance()->SetContext(board.engine, board.gameMap.get(), &board);
    LogLine("GameBoard::Init MiniGameManager::Instance()->init OK");

    // Without a window the screen size and the board test are left out. The test holds a reference
    // to the board, so Finalize must take it off the window again.
    if (board.engine->window) {
        board.SetScreenSize(board.engine->window->width, board.engine->window->height);
        board.engine->window->SetBoardTest([&board](int x, int y) { return board.listener.IsOnBoard(x, y); });
    }

    // Quest logic reaches the windows through the window port.
    WindowPort& port = WindowPort::Instance();
    port.windows = board.inventory;
    port.gui = board.gui;
    GamePort::Install(&port);
    SubscribeGameMoments();
    // Remembers that this board installed the port and subscribed to the game moments; Release
    // undoes these only when it is set, so a board that never got this far leaves them alone.
    board.installedPort = true;
    // Quest logic gets the map and the listener before its Init, so loading can already use them.
    // Both are raw pointers to things the board owns, so quest logic has to be deleted before the
    // map is.
    board.quest->gameMap = board.gameMap.get();
    board.quest->listener = &board.listener;

    std::string listFile = VarDB::Instance()->GetString("LevelListFile", "quitem\\LevelList.xml");
    std::string folder = board.resources ? board.resources->GetResourcesFolder() : GetResourcesFolder();
    // Folder and file are joined with nothing in between, so one of them must bring the separator.
    // The backslashes are then turned round in the whole path: "data/" and the default name give
    // "data/quitem/LevelList.xml".
    std::string listPath = folder + listFile;
    std::replace(listPath.begin(), listPath.end(), '\\', '/');
    InstallTaskScriptCalls();
    board.quest->Init(listPath);
    LogLine("GameBoard::Init QUItemManager->Init OK");
    board.quest->InitQItemLoad(true, -1);
    LogLine("GameBoard::Init QUItemManager->InitQItemLoad OK");

    board.listener.statusText = "In game mode";
    board.listener.editMode = false;
    board.timers->PauseAll();
    board.quest->countersEnabled = true;

    VarDB* settings = VarDB::Instance();
    board.limiter.timers = board.timers;
    board.limiter.lowRate = settings->GetInt("LowFPS", 10);
    board.limiter.lowRateMargin = settings->GetInt("deltaLowFPS", 4);
    board.limiter.stableFramesNeeded = settings->GetInt("MaxCountStableFrame", 5);
    board.limiter.capOn = settings->GetInt("FPSRated_on", 1) != 0;
    // At least 1, so the division below cannot be by zero. The default of 100 gives 10 ms a frame;
    // a setting of 0 or less is taken as 1 and gives 1000 ms.
    int fps = std::max(1, settings->GetInt("FPSRated_fps", 100));
    board.limiter.targetFrameTime = 1000.0f / float(fps);
    board.limiter.log = board.listener.cheatsOn;

    ENG_Particle::Init();
    LogLine("GameBoard::Init ENG_Particle::Init OK");
    // The scripts run before the quest commands exist: their top-level
    // code cannot reach quest logic half set up.
    LuaManager::Instance()->init();
    LogLine("GameBoard::Init LuaManager::Instance()->init OK");
    RegisterQuestEffects(*board.quest);
    // Copies the quest pointer instead of capturing the board. The callback is stored in quest
    // logic itself, so the pointer is valid for as long as the callback exists.
    board.quest->reloadScripts = [questLogic = board.quest] { ReloadQuestScripts(*questLogic); };
    GraphicMasksManager::Instance()->Init();

    // A key for the message list, not the text itself. Lack of sound is only reported; Init
    // carries on.
    if (!SoundManager::Instance()->IsEnabled())
        MessageDialogManager::Instance()->AddMessage("NoSoundCard");
    Promo::Instance()->Init();
    // Set last, so the flag means that each step above has been done.
    board.initialised = true;
}

// Undoes Init with users going before what they use: callers from outside first, then puzzles,
// scripts and quest logic, then the map, windows and surfaces. The static hooks stay until near
// the end, so they can still be called while managers disappear; that is why they test for them.
// Check each later step before moving one up or down.
void GameBoardParts::Finalize(GameBoard& board)
{
    LogLine("Finalizing: GameBoard...");
    // The window calls into the board from outside, and the board test asks the listener. Both are
    // cut off before listener.Release deletes the cameras.
    if (board.engine && board.engine->window) {
        board.engine->window->SetListener(nullptr);
        board.engine->window->SetBoardTest(nullptr);
    }

    LogLine("Finalizing: GameBoard.Listener");
    board.listener.Release();

    LogLine("Finalizing: MiniGameManager");
    // The puzzles were given the map and the board in Init, so they go while both still exist.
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
    // Peek, so that quest logic is not created merely to be freed when the board never got as far
    // as making it.
    if (QUItemManager* questLogic = QUItemManager::Peek())
        questLogic->Free();
    QUItemManager::DeleteInstance();
    // The flights go with the quest state (their routines with the host).
    FlyItemManager::DeleteInstance();
    // The instance is gone, so both copies of its address are cleared. SaveRequested,
    // TakeExitRequest, GuiVisible and the others that test board.quest answer false from here on.
    board.quest = nullptr;
    board.listener.quest = nullptr;

    LogLine("Finalizing: GameBoard.Map");
    // The listener can still point at nodes of the map; it has to drop them before the map that
    // owns them is destroyed.
    board.listener.ForgetNodes();
    if (board.gameMap) {
        board.gameMap->SetActive(false);
        board.gameMap->Detach();
    }
    board.gameMap.reset();
    board.listener.gameMap = nullptr;

    LogLine("Finalizing: Cash");
    // Only stopped here; the instance is deleted further down, after the windows and surfaces have
    // been released.
    if (MapPreloader* preloader = MapPreloader::Peek())
        preloader->Stop();

    if (board.inventory) {
        LogLine("Finalizing: GameBoard.Inventory");
        board.inventory->nodeMap->Clear();
        board.inventory->controlMap->Clear();
        board.inventory->DeleteWidgets();
    }
    // The fade window is one of the widgets, so the board's pointer to it is dropped along with
    // them.
    board.fadeWindow = nullptr;

    if (board.gui) {
        LogLine("Finalizing: GameBoard.GUI");
        // The qualified call runs BaseGUI's own Release whatever the object's real type; the next
        // line goes through normal dispatch and reaches an override where there is one. For a
        // plain BaseGUI the same function runs twice, so it has to bear a second call.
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
    board.listener.widgets = nullptr;
    // The diary and the guide are emptied, not deleted like the managers above, so references to
    // these two documents stay valid.
    Document::DiaryInstance()->Clear();
    Document::GuideInstance()->Clear();

    if (board.resources) {
        LogLine("Finalizing: GameBoard.Resources");
        board.resources->ReleaseAllSurfaces();
        board.resources->ClearSurfaceCache();
    }

    LogLine("Finalizing: GameBoard.Particles");
    MP_Manager::Instance().Destroy();
    // The mask's surfaces are freed before its manager is deleted; Peek keeps this from creating a
    // manager only to empty it.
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
    // Assigning a default-made table drops the preloader's hooks in one go, among them the gameMap
    // one that refers to the board. The table is static, so it can be written after the instance
    // is deleted.
    MapPreloader::Services() = MapPreloaderServices();
    VideoNode::Services() = VideoNodeServices();
    ComplexNodeManager::RemoveMapServices();
    DebugKeys::Uninstall();

    LogLine("Finalizing: Promo");
    Promo::DeleteInstance();

    // Uninstalls the link only if it is this board's own; a link that something else has installed
    // since stays in place.
    if (board.sceneLink && ENG_AnimationSceneLink::Installed() == board.sceneLink.get())
        ENG_AnimationSceneLink::Install(nullptr);
    LogLine("Finalizing: GameBoard OK");
}

// Withdraws the window port, which is a singleton and outlives the board. Its gui and windows
// pointers are cleared only while they still equal this board's, so values written by another
// owner are kept.
void GameBoardParts::Release(GameBoard& board)
{
    // The interface handed over to quest logic goes with the board.
    WindowPort& port = WindowPort::Instance();
    if (board.installedPort && &GamePort::Current() == &port)
        GamePort::Install(nullptr);
    if (board.installedPort)
        UnsubscribeGameMoments();
    if (port.gui == board.gui)
        port.gui = nullptr;
    if (port.windows == board.inventory)
        port.windows = nullptr;
}

bool GameBoardParts::IsKnownLevel(const std::string& levelId) { return QULevelManager::Instance()->IsKnownLevel(levelId); }

std::string GameBoardParts::LevelMapFile(const std::string& levelId)
{
    return QULevelManager::Instance()->GetLevel(levelId).mapFile;
}

std::string GameBoardParts::CurrentLevelId() { return QULevelManager::Instance()->currentLevelId; }

void GameBoardParts::LoadRequestedLevel(GameBoard& board)
{
    // A rank notice goes with the level it was shown on (the screen is
    // covered now); one still pending is shown when the next level is in.
    Score::Instance()->HideRankInfo();
    // The saves of the change go to the disk on the save writer's thread:
    // waiting here for the disk would hold the frame.
    if (board.quest) {
        // The flag is up only for the duration of this call, as in SaveGame, so saves made
        // elsewhere, such as the one at closing, are not handed to the writer's thread by
        // accident. The request's fields have to be filled in before this is called.
        board.quest->saveInBackground = true;
        board.quest->LoadGameState(board.requestText, board.requestLevelId, board.requestLoadMode, board.requestFlag);
        board.quest->saveInBackground = false;
    }
}

void GameBoardParts::SavePlayers(GameBoard& board)
{
    if (board.resources)
        board.resources->SavePlayersInBackground();
}

// Readies inventory, puzzles and overlay for the level, then takes one of two ways. With
// enteringLevel set, the main menu is shown at once, the inventory ends up hidden and no rank
// notice appears. Otherwise the inventory is asked to show if the main menu exists and is not
// shown, and a pending rank notice comes up.
void GameBoardParts::EnterLevel(GameBoard& board, const std::string& levelId)
{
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
        // The flag works once: the next call takes the ordinary way below, unless it is set again.
        board.enteringLevel = false;
        return;
    }
    // With no window named "MainMenu" the inventory is not asked to show either, since the test
    // needs the menu to exist and be hidden.
    if (mainMenu && !mainMenu->shown && board.inventory)
        board.inventory->RequestShow(false);
    Score::Instance()->ShowRankInfo();
}

WidgetBase* GameBoardParts::FindFadeWindow() { return WidgetManager::Instance()->FindWidget("Fade"); }

void GameBoardParts::HideWindowNow(WidgetBase& window) { window.HideNow(); }

void GameBoardParts::RequestWindow(WidgetBase& window, bool show)
{
    if (show)
        window.RequestShow(false);
    else
        window.RequestHide(false);
}

// False as well when there is no window manager or no window of that name, so false does not prove
// that the window exists.
bool GameBoardParts::IsWindowShown(const char* name)
{
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* window = windows ? windows->FindWidget(name) : nullptr;
    return window && window->shown;
}

bool GameBoardParts::PauseExtrasMusic(bool paused) { return ExtrasMusicPlayer::Instance()->SetPaused(paused); }

void GameBoardParts::GamePaused(BaseGUI& gui, bool paused)
{
    if (paused)
        gui.OnPauseGame();
    else
        gui.OnUnPauseGame();
}

// Only looks: the request stays up until ForgetSaveRequest, so the caller can put the save off to
// a later frame. TakeExitRequest, by contrast, looks and clears in one call.
bool GameBoardParts::SaveRequested(GameBoard& board) { return board.quest && board.quest->saveRequested; }

void GameBoardParts::ForgetSaveRequest(GameBoard& board)
{
    if (board.quest)
        board.quest->saveRequested = false;
}

// Reports a broken list once. The flag is cleared as it is read, so a second call gives false
// until it is raised again.
bool GameBoardParts::TakeBrokenPlayersList(GameBoard& board)
{
    if (!board.resources || !board.resources->brokenPlayersList)
        return false;
    board.resources->brokenPlayersList = false;
    return true;
}

// An empty string means there is nothing to show, also when the board has no resources.
std::wstring GameBoardParts::TakeSaveFailureNotice(GameBoard& board)
{
    return board.resources ? board.resources->TakeSaveFailureNotice() : std::wstring();
}

// True once per request. The caller must act on it straight away, since the next call no longer
// sees it.
bool GameBoardParts::TakeExitRequest(GameBoard& board)
{
    if (!board.quest || !board.quest->exitRequested)
        return false;
    board.quest->exitRequested = false;
    return true;
}

bool GameBoardParts::GuiVisible(GameBoard& board) { return board.quest && board.quest->guiVisible; }

// Blocks the calling thread for at least this long; the system may wake it later, so a frame can
// run over its target time.
void GameBoardParts::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GameBoardParts::UpdateFlyingItems() { QUItemManager::FlyItemManager::Update(); }

void GameBoardParts::UpdateParticles() { ENG_Particle::UpdateAll(); }

void GameBoardParts::UpdatePlaylists(bool boardPaused) { PlaylistManager::Instance()->Update(boardPaused); }

void GameBoardParts::UpdateTutorial() { Tutorial::Instance()->Update(); }

void GameBoardParts::StepFrameRate(FPSRate_& limiter, bool gameStarted) { limiter.Step(gameStarted); }

// Takes away what an earlier hover left behind. Code that wants a tooltip, another cursor or
// waitAllowed off has to set it again after each call.
void GameBoardParts::ResetTooltipAndCursor(BaseGUI& gui)
{
    gui.SetTooltip("", 0, 0, TooltipBounds {}, 1);
    gui.ApplyCursorKind(0);
    gui.waitAllowed = true;
}

bool GameBoardParts::UpdateWidgets(int mouseX, int mouseY) { return WidgetManager::Instance()->Update(mouseX, mouseY); }

void GameBoardParts::UpdateZoomZones() { ComplexNodeManager::Instance()->Update(); }

// The GUI takes the input object by reference, so the whole step is skipped while there is no
// engine or no input.
void GameBoardParts::HandleGUIInput(int mouseX, int mouseY)
{
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->input)
        GUIManager::Instance()->HandleInput(*engine->input, mouseX, mouseY, GUIManager::kBoardLayer);
}

// Has to come before UpdateListener in the frame: the listener's hit tests use the cursor's hit
// area placed here, and would otherwise test where it was a frame ago.
void GameBoardParts::PlaceCursor(GameBoardListener& listener) { listener.PlaceCursorAtMouse(); }

void GameBoardParts::UpdateMiniGames(int mouseX, int mouseY, bool mouseFree)
{
    MiniGameManager::Instance()->Update(mouseX, mouseY, mouseFree);
}

void GameBoardParts::UpdateScripts(bool mouseFree) { LuaManager::Instance()->Update(mouseFree); }

// The flag has the opposite sense to mouseFree in UpdateMiniGames and UpdateScripts: true here
// keeps the mouse away from the scene.
void GameBoardParts::UpdateListener(GameBoardListener& listener, bool blocked) { listener.Update(blocked); }

void GameBoardParts::UpdateGUI(BaseGUI& gui) { gui.Update(); }

void GameBoardParts::CenterMask(int x, int y) { GraphicMasksManager::Instance()->mask.SetCenter(x, y); }

void GameBoardParts::UpdateMessages() { MessageDialogManager::Instance()->Update(); }

void GameBoardParts::UpdateVideos()
{
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->videoManager)
        engine->videoManager->Update();
}

void GameBoardParts::UpdateAnimations()
{
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->animationManager)
        engine->animationManager->Update();
}

void GameBoardParts::SaveGame()
{
    // A save point in play: the files are written by the save writer, the
    // frame goes on.
    QUItemManager* quest = QUItemManager::Instance();
    quest->saveInBackground = true;
    quest->SaveGame("");
    quest->saveInBackground = false;
}

// Takes the key of a text, while ShowNotice takes the finished text.
void GameBoardParts::AddMessage(const std::string& textKey) { MessageDialogManager::Instance()->AddMessage(textKey); }

void GameBoardParts::ShowNotice(const std::wstring& text) { MessageDialogManager::Instance()->ShowBox(text, false); }

void GameBoardParts::AskExit(BaseGUI& gui) { gui.AskExit(); }

void GameBoardParts::SetViewport(int x, int y, int width, int height)
{
    if (OpenGLRender* gl = BackEnd())
        gl->SetViewport(x, y, width, height);
}

void GameBoardParts::ApplyCamera(const ENG_Camera2d& camera)
{
    if (OpenGLRender* gl = BackEnd())
        gl->ApplyCamera(camera);
}

bool GameBoardParts::IsZoneLayer(int layer, bool render) { return ComplexNodeManager::Instance()->IsZoneLayer(layer, render); }

void GameBoardParts::RenderLayer(int layer) { Rendering::Instance()->RenderLayer(layer); }

void GameBoardParts::DrawMask()
{
    GraphicMasksManager* masks = GraphicMasksManager::Instance();
    // The scale is brought up to date before drawing, so the mask is drawn at this frame's size
    // and not the last one's.
    if (masks->scaling)
        masks->mask.UpdateScale();
    masks->mask.Draw(255);
}

void GameBoardParts::RenderGUILayer14() { GUIManager::Instance()->RenderLayer14(); }

void GameBoardParts::RenderWidgets(const std::function<void()>& beneathModal)
{
    WidgetManager::Instance()->Render(beneathModal);
}

// Draws one half of layer 13: its pointer pictures, or everything else. A call with false and one
// with true together cover each object once, which lets other things be drawn between them.
// Without a board or GUI nothing counts as a pointer, so false draws the whole layer and true
// draws nothing.
void GameBoardParts::RenderLayer13(bool pointers)
{
    GameBoard* board = GameBoard::Peek();
    const BaseGUI* gui = board ? board->gui : nullptr;
    Rendering::Instance()->RenderLayer(13, [gui, pointers](const ENG_RenderingObject* object) {
        const bool pointer = gui && gui->IsPointerPicture(object);
        return pointer == pointers;
    });
}
