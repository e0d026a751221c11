#include "scene/GameBoard.h"

#include "app/DesignSize.h"
#include "app/SaveWriter.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/VideoManager.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"
#include "engine/sound/SoundManager.h"
#include "scene/GameBoardHost.h"
#include "scene/GraphicMasks.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"

#include <cmath>

namespace {

constexpr int kSceneLayers = GameBoardListener::kSceneLayers;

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

GameBoard::GameBoard() = default;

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
    if (sceneLink && ENG_AnimationSceneLink::Installed() == sceneLink.get())
        ENG_AnimationSceneLink::Install(nullptr);
    if (defaultParts_)
        defaultParts_->Release(*this);
}

void GameBoard::SetParts(GameBoardHost* replacement) { parts_ = replacement ? replacement : defaultParts_.get(); }

void GameBoard::SetDefaultParts(std::unique_ptr<GameBoardHost> parts)
{
    bool replaced = parts_ && parts_ != defaultParts_.get();
    defaultParts_ = std::move(parts);
    if (!replaced)
        parts_ = defaultParts_.get();
}

void GameBoard::SetResources(SharedResources* configuration)
{
    resources = configuration;
    engine = CEngineLib::Instance();
    sound = SoundManager::Instance();
    texts = UTFTextMap::Instance();
    if (parts_)
        parts_->SetResources(*this);
    timers = TimerManager::Instance();
    ENG_AnimationCommand::Register("Replace", &replaceCommand);
    ENG_AnimationCommand::Register("RunTasks", &runTasksCommand);
    ENG_AnimationCommand::Register("Hide", &hideCommand);
    ENG_AnimationCommand::Register("Pause", &pauseCommand);
    ENG_AnimationCommand::Register("Start", &startCommand);
    ENG_AnimationCommand::Register("Stop", &stopCommand);
    ENG_AnimationCommand::Register("Sound", &soundCommand);
    ENG_AnimationCommand::Register("GotoFrame", &gotoFrameCommand);
    if (sceneLink)
        ENG_AnimationSceneLink::Install(sceneLink.get());
}

void GameBoard::Init()
{
    if (parts_)
        parts_->Init(*this);
}

void GameBoard::StartGame()
{
    enteringLevel = true;
    gameStarted = true;
    fadeWindow = parts_ ? parts_->FindFadeWindow() : nullptr;
    if (fadeWindow)
        parts_->HideWindowNow(*fadeWindow);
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
    if (!flag && !levelId.empty() && parts_ && !parts_->IsKnownLevel(levelId)) {
        LogWarning("Game: Unknown level: " + levelId);
        return;
    }
    if (fadeWindow && parts_)
        parts_->RequestWindow(*fadeWindow, true);
    requestText = text;
    requestLevelId = levelId;
    requestLoadMode = loadMode;
    requestFlag = flag;
    const std::string mapFile = LevelMapFile(levelId);
    // The map loads in the background while the screen fades out (the
    // first request is performed at once and loads its map then).
    if (!mapFile.empty() && !immediateLoad && !Hooks().finishLevelLoadsAtOnce)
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
    const std::string mapFile = LevelMapFile(requestLevelId);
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
    LogLine("Game: QUItemManager: Load level: " + (parts_ ? parts_->CurrentLevelId() : std::string()));
    if (parts_)
        parts_->LoadRequestedLevel(*this);
    listener.ResetCameras(true);
    if (parts_)
        parts_->SavePlayers(*this);
}

std::string GameBoard::LevelMapFile(const std::string& levelId) const
{
    return parts_ ? parts_->LevelMapFile(levelId) : std::string();
}

void GameBoard::OnEnterLevel(const std::string& levelId)
{
    fadeOutPending = true;
    listener.ResetHintAndPenalty();
    if (parts_)
        parts_->EnterLevel(*this, levelId);
}

void GameBoard::HideFadeWindow()
{
    if (fadeWindow && parts_)
        parts_->RequestWindow(*fadeWindow, false);
}

bool GameBoard::WindowShown(const char* name) const { return parts_ && parts_->IsWindowShown(name); }

bool GameBoard::IsGameHeld() const
{
    return !gameStarted || enteringLevel || paused != 0 || IsMainMenuShown() || WindowShown("WindowPauseMenu");
}

bool GameHeld()
{
    const GameBoard* board = GameBoard::Peek();
    return board && board->IsGameHeld();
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
            parts_->PauseExtrasMusic(true);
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
    if (gui && parts_)
        parts_->GamePaused(*gui, true);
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
        if (!(WindowShown("WindowExtras") && parts_->PauseExtrasMusic(false)))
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
    if (gui && parts_)
        parts_->GamePaused(*gui, false);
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
    if (!parts_)
        return;
    GameBoardHost& parts = *parts_;

    if (!engine->appActive)
        parts.Sleep(100);
    parts.ForgetSaveRequest(*this);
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
    parts.PlaceCursor(listener);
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

    if (parts.SaveRequested(*this)) {
        parts.SaveGame();
        parts.ForgetSaveRequest(*this);
    }
    if (parts.TakeBrokenPlayersList(*this))
        parts.AddMessage("BrokenUserList");
    // The saves written in the background tell how they went.
    SaveWriter::Instance().RunFinished();
    if (gameStarted) {
        const std::wstring notice = parts.TakeSaveFailureNotice(*this);
        if (!notice.empty())
            parts.ShowNotice(notice);
    }
    if (parts.TakeExitRequest(*this)) {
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
    if (!main || !parts_)
        return;
    parts_->SetViewport(boardOriginX, boardOriginY, int(float(kDesignWidth) * main->zoomX), int(float(kDesignHeight) * main->zoomY));
    parts_->ApplyCamera(*main);
}

void GameBoard::Render()
{
    if (!parts_)
        return;
    GameBoardHost& parts = *parts_;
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
    bool layer14Drawn = !listener.editMode && parts.GuiVisible(*this);
    if (layer14Drawn)
        parts.RenderLayer(14);
    else
        parts.RenderGUILayer14();
    // What the game draws over its interface (items flying without a fly
    // window on layer 13, the effects of layer 17) stays under a modal
    // window: over the windows below it, under it and its dimming. Only the
    // pointer is drawn above everything.
    parts.RenderWidgets([this, &parts] {
        SetBoardViewport();
        parts.RenderLayer13(false);
        parts.RenderLayer(17);
    });
    SetBoardViewport();
    parts.RenderLayer13(true);
    parts.RenderLayer(18);
}

void GameBoard::Finalize()
{
    if (!initialised)
        return;
    initialised = false;
    if (parts_)
        parts_->Finalize(*this);
}
