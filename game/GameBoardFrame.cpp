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
#include "minigames/MiniGameManager.h"
#include "quest/DCManager.h"
#include "quest/Document.h"
#include "quest/Promo.h"
#include "quest/QUItemManager.h"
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
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetManager.h"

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

GameBoardFrame::GameBoardFrame(GameBoard& board) : listener(board.view), flow(*this, board), board_(board) {}

GameBoardFrame::~GameBoardFrame() = default;

void GameBoardFrame::SetResources(SharedResources* configuration)
{
    GameBoard& board = board_;
    resources = configuration;
    // What the owner's steps made; the frame makes none of it. A part a
    // test's owner did not make stays null and the frame goes on without it.
    board.engine = CEngineLib::Peek();
    board.sound = SoundManager::Peek();
    board.texts = UTFTextMap::Peek();
    quest = QUItemManager::Peek();
    widgets = WidgetManager::Peek();
    board.timers = TimerManager::Peek();
    board.RegisterAnimationCommands();
}

// Loads the level list, the scripts and the quest commands.
void GameBoardFrame::Init()
{
    GameBoard& board = board_;
    if (!board.engine)
        board.engine = CEngineLib::Peek();
    if (!quest)
        quest = QUItemManager::Peek();
    if (!board.timers)
        board.timers = TimerManager::Peek();
    board.gameMap = std::make_unique<LMap>();

    if (gui)
        gui->LoadCursorOffsets();
    LogLine("GameBoard::Init InitVarDB OK");

    listener.Init(gui, board.gameMap.get(), inventory);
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

    if (quest) {
        quest->gameMap = board.gameMap.get();
        quest->boardView = &board.view;

        std::string listFile = VarDB::Instance()->GetString("LevelListFile", "quitem\\LevelList.xml");
        std::string folder = resources ? resources->GetResourcesFolder() : GetResourcesFolder();
        std::string listPath = folder + listFile;
        std::replace(listPath.begin(), listPath.end(), '\\', '/');
        quest->Init(listPath);
        LogLine("GameBoard::Init QUItemManager->Init OK");
        quest->InitQItemLoad(true, -1);
        LogLine("GameBoard::Init QUItemManager->InitQItemLoad OK");
    } else {
        LogWarning("GameBoard::Init: there is no quest logic; no level list is read");
    }

    listener.statusText = "In game mode";
    listener.editMode = false;
    if (board.timers)
        board.timers->PauseAll();
    if (quest)
        quest->countersEnabled = true;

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
    if (LuaManager* scripts = LuaManager::Instance())
        scripts->init();
    LogLine("GameBoard::Init LuaManager::Instance()->init OK");
    if (quest)
        RegisterQuestEffects(*quest);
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

void GameBoardFrame::Update()
{
    GameBoard& board = board_;
    if (!board.engine)
        board.engine = CEngineLib::Peek();
    CEngineLib* engine = board.engine;
    // Without an engine there is no window to lose the focus.
    const bool appActive = !engine || engine->appActive;

    // A pause's end during the wait for a level's map (the pause menu
    // closed, the focus back) gives the level being left no frame to play.
    if (board.levelLoadWaiting)
        flow.HoldLevelBeingLeft();
    if (!appActive)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (quest)
        quest->saveRequested = false;
    // The player is there: the levels entered since are counted afresh.
    if (quest && engine && engine->input && PressedAnything(*engine->input))
        quest->levelEntriesWithoutInput = 0;
    QUItemManager::FlyItemManager::Update();
    ENG_Particle::UpdateAll();
    if (PlaylistManager* playlists = PlaylistManager::Peek())
        playlists->Update(board.paused != 0);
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
    if (board.levelLoadWaiting && flow.LevelLoadReady())
        flow.PerformLevelLoad();
    if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
        zones->Update();

    board.ComputeLogicalMouse();
    const int mouseX = board.logicalMouseX;
    const int mouseY = board.logicalMouseY;
    listener.PlaceCursorAtMouse();
    if (GUIManager* toolkit = GUIManager::Peek(); toolkit && engine && engine->input)
        toolkit->HandleInput(*engine->input, mouseX, mouseY, GUIManager::kBoardLayer);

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
    if (quest && quest->saveRequested) {
        // A save point in play: the files are written by the save writer,
        // the frame goes on.
        quest->saveInBackground = true;
        quest->SaveGameState("", false);
        quest->saveInBackground = false;
        quest->saveRequested = false;
    }
    if (resources && resources->brokenPlayersList && messages) {
        resources->brokenPlayersList = false;
        messages->AddMessage("BrokenUserList");
    }
    // The saves written in the background tell how they went.
    if (SaveWriter* writer = SaveWriter::Peek())
        writer->RunFinished();
    if (board.gameStarted && messages) {
        const std::wstring notice = resources ? resources->TakeSaveFailureNotice() : std::wstring();
        if (!notice.empty())
            messages->ShowBox(notice, false);
    }
    if (quest && quest->exitRequested) {
        quest->exitRequested = false;
        if (gui)
            gui->AskExit();
    }
    if (board.fadeOutPending) {
        flow.HideFadeWindow();
        board.fadeOutPending = false;
    }
}

void GameBoardFrame::SetBoardViewport() { board_.SetBoardViewport(); }

void GameBoardFrame::RenderLayer13(bool pointers)
{
    const BaseGUI* gui = this->gui;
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
    bool layer14Drawn = !listener.editMode && quest && quest->guiVisible;
    if (layer14Drawn)
        rendering->RenderLayer(14);
    else if (GUIManager* toolkit = GUIManager::Peek())
        toolkit->RenderLayer14();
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
