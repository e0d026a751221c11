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
#include <climits>
#include <thread>

namespace {

constexpr int kSceneLayers = GameBoardListener::kSceneLayers;

// A key or a mouse button (the wheel's notches included) went down this
// frame.
bool PressedAnything(const ENG_Input& input)
{
    for (const ENG_Input::Key& key : input.keys)
        if (key.pressed)
            return true;
    for (const ENG_Input::MouseButton& button : input.mouse)
        if (button.pressed)
            return true;
    return false;
}

bool SameCamera(const ENG_Camera2d& a, const ENG_Camera2d& b)
{
    return a.x == b.x && a.y == b.y && a.zoomX == b.zoomX && a.zoomY == b.zoomY && a.angle == b.angle;
}

OpenGLRender* BackEnd()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->render ? engine->render->backEnd.get() : nullptr;
}

} // namespace

GameBoardFrame::GameBoardFrame(GameBoard& board) : listener(board.view), board_(board) {}

GameBoardFrame::~GameBoardFrame() = default;

void GameBoardFrame::SetResources(SharedResources* configuration)
{
    GameBoard& board = board_;
    board.resources = configuration;
    // What the owner's steps made; the frame makes none of it. A part a
    // test's owner did not make stays null and the frame goes on without it.
    board.engine = CEngineLib::Peek();
    board.sound = SoundManager::Peek();
    board.texts = UTFTextMap::Peek();
    board.quest = QUItemManager::Peek();
    board.widgets = WidgetManager::Peek();
    board.timers = TimerManager::Peek();
    board.RegisterAnimationCommands();
}

// Loads the level list, the scripts and the quest commands.
void GameBoardFrame::Init()
{
    GameBoard& board = board_;
    if (!board.engine)
        board.engine = CEngineLib::Peek();
    if (!board.quest)
        board.quest = QUItemManager::Peek();
    if (!board.timers)
        board.timers = TimerManager::Peek();
    board.gameMap = std::make_unique<LMap>();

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

    if (MiniGameManager* miniGames = MiniGameManager::Instance())
        miniGames->SetContext(board.engine, board.gameMap.get(), &board);
    LogLine("GameBoard::Init MiniGameManager::Instance()->init OK");

    if (board.engine && board.engine->window)
        board.SetScreenSize(board.engine->window->width, board.engine->window->height);

    if (board.quest) {
        board.quest->gameMap = board.gameMap.get();
        board.quest->boardView = &board.view;

        std::string listFile = VarDB::Instance()->GetString("LevelListFile", "quitem\\LevelList.xml");
        std::string folder = board.resources ? board.resources->GetResourcesFolder() : GetResourcesFolder();
        std::string listPath = folder + listFile;
        std::replace(listPath.begin(), listPath.end(), '\\', '/');
        board.quest->Init(listPath);
        LogLine("GameBoard::Init QUItemManager->Init OK");
        board.quest->InitQItemLoad(true, -1);
        LogLine("GameBoard::Init QUItemManager->InitQItemLoad OK");
    } else {
        LogWarning("GameBoard::Init: there is no quest logic; no level list is read");
    }

    listener.statusText = "In game mode";
    listener.editMode = false;
    if (board.timers)
        board.timers->PauseAll();
    if (board.quest)
        board.quest->countersEnabled = true;

    VarDB* settings = VarDB::Instance();
    board.limiter.timers = board.timers;
    board.limiter.lowRate = settings->GetInt("LowFPS", 10);
    board.limiter.lowRateMargin = settings->GetInt("deltaLowFPS", 4);
    board.limiter.stableFramesNeeded = settings->GetInt("MaxCountStableFrame", 5);
    board.limiter.capOn = settings->GetInt("FPSRated_on", 1) != 0;
    int fps = settings->GetIntInRange("FPSRated_fps", 100, 1, INT_MAX);
    board.limiter.targetFrameTime = 1000.0f / float(fps);
    board.limiter.log = board.view.cheatsOn;

    ENG_Particle::Init();
    LogLine("GameBoard::Init ENG_Particle::Init OK");
    // The scripts run before the quest commands exist: their top-level
    // code cannot reach quest logic half set up.
    LuaManager::Instance()->init();
    LogLine("GameBoard::Init LuaManager::Instance()->init OK");
    if (board.quest)
        RegisterQuestEffects(*board.quest);
    if (GraphicMasksManager* masks = GraphicMasksManager::Instance())
        masks->Init();

    // No sound manager is no sound either.
    MessageDialogManager* messages = MessageDialogManager::Instance();
    if (messages && (!board.sound || !board.sound->IsEnabled()))
        messages->AddMessage("NoSoundCard");
    if (Promo* promo = Promo::Instance())
        promo->Init();
    board.initialised = true;
}

// Without quest logic's levels no level is known.
bool GameBoardFrame::IsKnownLevel(const std::string& levelId)
{
    QULevelManager* levels = QULevelManager::Peek();
    return levels && levels->IsKnownLevel(levelId);
}

std::string GameBoardFrame::LevelMapFile(const std::string& levelId)
{
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->GetLevel(levelId).mapFile : std::string();
}

std::string GameBoardFrame::CurrentLevelId()
{
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->currentLevelId : std::string();
}

void GameBoardFrame::LoadRequestedLevel(GameBoard& board)
{
    // A rank notice goes with the level it was shown on (the screen is
    // covered now); one still pending is shown when the next level is in.
    if (Score* score = Score::Peek())
        score->HideRankInfo();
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
    WindowPort::Instance().LevelEntered();
    if (board.inventory)
        board.inventory->ResetForNewGame();
    if (MiniGameManager* puzzles = MiniGameManager::Peek())
        puzzles->SetActiveMiniGame(levelId);
    if (board.gui)
        board.gui->ResetAdditiveOverlay();
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* mainMenu = windows ? windows->FindWidget("MainMenu") : nullptr;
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
    if (Score* score = Score::Peek())
        score->ShowRankInfo();
}

WidgetBase* GameBoardFrame::FindFadeWindow()
{
    WidgetManager* windows = WidgetManager::Peek();
    return windows ? windows->FindWidget("Fade") : nullptr;
}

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

// A player that does not exist plays nothing: there is nothing to pause or
// resume, and asking must not make one.
bool GameBoardFrame::PauseExtrasMusic(bool paused)
{
    ExtrasMusicPlayer* player = ExtrasMusicPlayer::Peek();
    return player && player->SetPaused(paused);
}

void GameBoardFrame::Update()
{
    GameBoard& board = board_;
    if (!board.engine)
        board.engine = CEngineLib::Peek();
    CEngineLib* engine = board.engine;
    // Without an engine there is no window to lose the focus.
    const bool appActive = !engine || engine->appActive;
    QUItemManager* quest = board.quest;
    BaseGUI* gui = board.gui;

    // A pause's end during the wait for a level's map (the pause menu
    // closed, the focus back) gives the level being left no frame to play.
    if (board.levelLoadWaiting)
        board.HoldLevelBeingLeft();
    if (!appActive)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (quest)
        quest->saveRequested = false;
    // The player is there: the levels entered since are counted afresh.
    if (quest && engine && engine->input && PressedAnything(*engine->input))
        quest->levelEntriesWithoutInput = 0;
    QUItemManager::FlyItemManager::Update();
    ENG_Particle::UpdateAll();
    PlaylistManager::Instance()->Update(board.paused != 0);
    if (Tutorial* tutorial = Tutorial::Peek())
        tutorial->Update();

    board.limiter.appActive = appActive;
    board.limiter.Step(board.gameStarted);

    if (gui) {
        gui->SetTooltip("", 0, 0, TooltipBounds {}, 1);
        gui->ApplyCursorKind(0);
        gui->waitAllowed = true;
    }

    if (engine && engine->input) {
        board.mouseOffsetX = engine->input->mouseX - board.boardOriginX;
        board.mouseOffsetY = engine->input->mouseY - board.boardOriginY;
    }
    WidgetManager* windows = WidgetManager::Peek();
    board.widgetTookMouse = windows && windows->Update(board.mouseOffsetX, board.mouseOffsetY);
    if (board.levelLoadWaiting && board.LevelLoadReady())
        board.PerformLevelLoad();
    if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
        zones->Update();

    board.ComputeLogicalMouse();
    const int mouseX = board.logicalMouseX;
    const int mouseY = board.logicalMouseY;
    listener.PlaceCursorAtMouse();
    if (engine && engine->input)
        GUIManager::Instance()->HandleInput(*engine->input, mouseX, mouseY, GUIManager::kBoardLayer);

    bool mouseFree = !board.widgetTookMouse && !board.fadeInputBlock;
    if (MiniGameManager* puzzles = MiniGameManager::Peek())
        puzzles->Update(mouseX, mouseY, mouseFree);
    if (LuaManager* scripts = LuaManager::Peek())
        scripts->Update(!board.widgetTookMouse);
    listener.Update(!mouseFree);
    if (gui)
        gui->Update();
    if (GraphicMasksManager* masks = GraphicMasksManager::Peek())
        masks->mask.SetCenter(mouseX, mouseY);
    MessageDialogManager* messages = MessageDialogManager::Peek();
    if (messages)
        messages->Update();
    if (engine && engine->videoManager)
        engine->videoManager->Update();
    if (engine && engine->animationManager)
        engine->animationManager->Update();

    // Quest logic may have gone during the frame (the scripts' exit).
    quest = board.quest;
    if (quest && quest->saveRequested) {
        // A save point in play: the files are written by the save writer,
        // the frame goes on.
        quest->saveInBackground = true;
        quest->SaveGame("");
        quest->saveInBackground = false;
        quest->saveRequested = false;
    }
    if (board.resources && board.resources->brokenPlayersList && messages) {
        board.resources->brokenPlayersList = false;
        messages->AddMessage("BrokenUserList");
    }
    // The saves written in the background tell how they went.
    SaveWriter::Instance().RunFinished();
    if (board.gameStarted && messages) {
        const std::wstring notice = board.resources ? board.resources->TakeSaveFailureNotice() : std::wstring();
        if (!notice.empty())
            messages->ShowBox(notice, false);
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
    ComplexNodeManager* zones = ComplexNodeManager::Peek();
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
        previousHoldsZone = zones && zones->IsZoneLayer(layer, true);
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
    const auto underModal = [this, rendering] {
        SetBoardViewport();
        RenderLayer13(false);
        rendering->RenderLayer(17);
    };
    if (WidgetManager* windows = WidgetManager::Peek())
        windows->Render(underModal);
    else
        underModal();
    SetBoardViewport();
    RenderLayer13(true);
    rendering->RenderLayer(18);
}
