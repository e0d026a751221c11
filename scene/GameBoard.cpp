#include "scene/GameBoard.h"

#include "app/DesignSize.h"
#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/VideoManager.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"
#include "engine/sound/SoundManager.h"
#include "scene/GameBoardPort.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"

#include <cmath>

namespace {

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

bool GameBoard::finishLevelLoadsAtOnce = false;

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
}

void GameBoard::RegisterAnimationCommands()
{
    ENG_AnimationCommand::Register("Replace", &replaceCommand);
    ENG_AnimationCommand::Register("RunTasks", &runTasksCommand);
    ENG_AnimationCommand::Register("Hide", &hideCommand);
    ENG_AnimationCommand::Register("Pause", &pauseCommand);
    ENG_AnimationCommand::Register("Start", &startCommand);
    ENG_AnimationCommand::Register("Stop", &stopCommand);
    ENG_AnimationCommand::Register("Sound", &soundCommand);
    ENG_AnimationCommand::Register("GotoFrame", &gotoFrameCommand);
}

void GameBoard::StartGame()
{
    enteringLevel = true;
    gameStarted = true;
    fadeWindow = port_ ? port_->FindFadeWindow() : nullptr;
    if (fadeWindow)
        port_->HideWindowNow(*fadeWindow);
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
    if (!flag && !levelId.empty() && port_ && !port_->IsKnownLevel(levelId)) {
        LogWarning("Game: Unknown level: " + levelId);
        return;
    }
    if (fadeWindow && port_)
        port_->RequestWindow(*fadeWindow, true);
    requestText = text;
    requestLevelId = levelId;
    requestLoadMode = loadMode;
    requestFlag = flag;
    const std::string mapFile = LevelMapFile(levelId);
    // The map loads in the background while the screen fades out (the
    // first request is performed at once and loads its map then).
    if (!mapFile.empty() && !immediateLoad && !finishLevelLoadsAtOnce)
        if (MapPreloader* preloader = MapPreloader::Peek())
            preloader->LoadAhead(levelId);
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
    const MapPreloader* preloader = MapPreloader::Peek();
    return (mapFile.empty() || !preloader || preloader->IsReady(mapFile)) && ENG_Textures::PostedCount() == 0;
}

void GameBoard::PerformLevelLoadWhenReady()
{
    levelLoadWaiting = !finishLevelLoadsAtOnce && !LevelLoadReady();
    if (levelLoadWaiting)
        HoldLevelBeingLeft();
    else
        PerformLevelLoad();
}

void GameBoard::HoldLevelBeingLeft() { limiter.OnPause(); }

void GameBoard::PerformLevelLoad()
{
    immediateLoad = false;
    // The level is entered as it would have been at once: the wait's hold
    // ends, unless the game's pause or the limiter's still holds the game
    // (their own resume ends it then).
    const bool waited = levelLoadWaiting;
    levelLoadWaiting = false;
    if (waited && !paused && !limiter.lowRatePaused)
        limiter.OnUnPause();
    LogLine("Game: QUItemManager: Load level: " + (port_ ? port_->CurrentLevelId() : std::string()));
    if (port_)
        port_->LoadRequestedLevel(*this);
    view.ResetCameras(true);
    if (port_)
        port_->SavePlayers(*this);
}

std::string GameBoard::LevelMapFile(const std::string& levelId) const
{
    return port_ ? port_->LevelMapFile(levelId) : std::string();
}

void GameBoard::OnEnterLevel(const std::string& levelId)
{
    fadeOutPending = true;
    if (port_)
        port_->EnterLevel(*this, levelId);
}

void GameBoard::HideFadeWindow()
{
    if (fadeWindow && port_)
        port_->RequestWindow(*fadeWindow, false);
}

bool GameBoard::WindowShown(const char* name) const { return port_ && port_->IsWindowShown(name); }

bool GameBoard::IsGameHeld() const
{
    return !gameStarted || enteringLevel || levelLoadWaiting || paused != 0 || IsMainMenuShown()
        || WindowShown("WindowPauseMenu");
}

bool GameHeld()
{
    const GameBoard* board = GameBoard::Peek();
    return board && board->IsGameHeld();
}

bool LevelChangeWaiting()
{
    const GameBoard* board = GameBoard::Peek();
    return board && board->levelLoadWaiting;
}

bool GameBoard::PauseGame(bool menu)
{
    if (!gameStarted || IsExit())
        return false;
    if (menu) {
        ResumeChannel("Menu");
    } else if (WindowShown("MainMenu")) {
        PauseChannel("Menu");
        if (ENG_VideoManager* videos = Videos())
            videos->PauseAll();
        if (WindowShown("WindowExtras"))
            port_->PauseExtrasMusic(true);
        return false;
    }
    if (paused)
        return false;
    paused = 1;
    limiter.pausedByGame = true;
    CEngineLib* active = engine ? engine : CEngineLib::Peek();
    if (limiter.lowRatePaused && active && active->appActive) {
        // The limiter holds the timers already.
        PauseChannel("Music");
        PauseChannel("Sound");
        if (ENG_VideoManager* videos = Videos())
            videos->PauseAll();
        return false;
    }
    return gui && port_;
}

bool GameBoard::UnPauseGame(bool menu)
{
    CEngineLib* active = engine ? engine : CEngineLib::Peek();
    if (!active || !active->appActive || !gameStarted || IsExit())
        return false;
    if (menu) {
        if (WindowShown("MainMenu"))
            PauseChannel("Menu");
    } else if (WindowShown("MainMenu")) {
        if (!(WindowShown("WindowExtras") && port_->PauseExtrasMusic(false)))
            ResumeChannel("Menu");
        return false;
    }
    if (!paused)
        return false;
    if (!menu && !limiter.CanResume())
        return false;
    paused = 0;
    limiter.pausedByGame = false;
    if (limiter.lowRatePaused) {
        ResumeChannel("Music");
        ResumeChannel("Sound");
        if (ENG_VideoManager* videos = Videos())
            videos->ResumeAll();
        return false;
    }
    return gui && port_;
}

void GameBoard::SetScreenSize(int width, int height)
{
    view.windowWidth = width;
    view.windowHeight = height;
    windowWidth = width;
    windowHeight = height;
    view.ResetCameras(false);
    if (ENG_Camera2d* main = view.GetLayerCamera(14)) {
        boardOriginX = int((float(width) - float(kDesignWidth) * main->zoomX) * 0.5f);
        boardOriginY = int((float(height) - float(kDesignHeight) * main->zoomY) * 0.5f);
    }
}

void GameBoard::ComputeLogicalMouse()
{
    ENG_Camera2d* main = view.GetLayerCamera(14);
    if (!main)
        return;
    // A zoom that maps nothing keeps the last position.
    if (std::isfinite(main->zoomX) && main->zoomX > 0.0f)
        logicalMouseX = int(float(mouseOffsetX) / main->zoomX);
    if (std::isfinite(main->zoomY) && main->zoomY > 0.0f)
        logicalMouseY = int(float(mouseOffsetY) / main->zoomY);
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
    ENG_Camera2d* main = view.GetLayerCamera(14);
    CEngineLib* active = CEngineLib::Peek();
    OpenGLRender* gl = active && active->render ? active->render->backEnd.get() : nullptr;
    if (!main || !gl)
        return;
    gl->SetViewport(boardOriginX, boardOriginY, int(float(kDesignWidth) * main->zoomX), int(float(kDesignHeight) * main->zoomY));
    gl->ApplyCamera(*main);
}
