#include "game/GameFlow.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "engine/EngineLib.h"
#include "engine/VideoManager.h"
#include "engine/render/Textures.h"
#include "engine/sound/SoundManager.h"
#include "game/GameBoardFrame.h"
#include "menus/ExtrasMusicPlayer.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/SceneAnswers.h"
#include "quest/Score.h"
#include "quest/SharedResources.h"
#include "scene/GameBoard.h"
#include "scene/MapPictures.h"
#include "scene/MapPreloader.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"
#include "widgets/WindowPort.h"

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

// A player that does not exist plays nothing: there is nothing to pause or
// resume, and asking must not make one.
bool PauseExtrasMusic(bool paused)
{
    ExtrasMusicPlayer* player = ExtrasMusicPlayer::Peek();
    return player && player->SetPaused(paused);
}

// Without quest logic's levels no level is known.
bool IsKnownLevel(const std::string& levelId)
{
    QULevelManager* levels = QULevelManager::Peek();
    return levels && levels->IsKnownLevel(levelId);
}

std::string CurrentLevelId()
{
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->currentLevelId : std::string();
}

// The "Music" and "Sound" channels and every video.
void PauseSoundAndVideos()
{
    PauseChannel("Music");
    PauseChannel("Sound");
    if (ENG_VideoManager* videos = Videos())
        videos->PauseAll();
}

void ResumeSoundAndVideos()
{
    ResumeChannel("Music");
    ResumeChannel("Sound");
    if (ENG_VideoManager* videos = Videos())
        videos->ResumeAll();
}

} // namespace

void PausePlayback()
{
    PauseSoundAndVideos();
    TimerManager::Instance()->PauseAll();
}

void ResumePlayback()
{
    ResumeSoundAndVideos();
    TimerManager::Instance()->ResumeAll();
}

GameFlow::GameFlow(GameBoardFrame& frame, GameBoard& board) : frame_(frame), board_(board) {}

WidgetBase* GameFlow::FadeWindow() const
{
    WidgetManager* windows = board_.gameStarted ? WidgetManager::Peek() : nullptr;
    return windows ? windows->FindWidget("Fade") : nullptr;
}

void GameFlow::StartGame()
{
    board_.enteringLevel = true;
    board_.gameStarted = true;
    if (WidgetBase* fade = FadeWindow())
        fade->HideNow();
    ResumeChannel("GUI");
    LogLine("Game: StartGame");
    RequestLevelLoad("", "", "currentPlayer", true);
    board_.limiter.frameTimer.Start();
}

void GameFlow::RequestLevelLoad(const std::string& text, const std::string& levelId, const std::string& loadMode,
    bool flag)
{
    // During play a level that is not in the list is refused before the
    // screen fades: the player stays where they are.
    if (!flag && !levelId.empty() && !IsKnownLevel(levelId)) {
        LogWarning("Game: Unknown level: " + levelId);
        return;
    }
    WidgetBase* fade = FadeWindow();
    if (fade)
        fade->RequestShow(false);
    board_.requestText = text;
    board_.requestLevelId = levelId;
    board_.requestLoadMode = loadMode;
    board_.requestFlag = flag;
    const std::string mapFile = LevelMapFile(levelId);
    // The map loads in the background while the screen fades out (the
    // first request is performed at once and loads its map then).
    if (!mapFile.empty() && !board_.immediateLoad && !GameBoard::finishLevelLoadsAtOnce)
        if (MapPreloader* preloader = MapPreloader::Peek()) {
            const unsigned returns = Platform::FreedMemoryReturns();
            if (preloader->IsStarted() && memoryPreparedAfter_ != returns) {
                memoryPreparedAfter_ = returns;
                RequestLevelMemory(mapFile);
            }
            preloader->LoadAhead(levelId);
        }
    if (board_.immediateLoad) {
        PerformLevelLoad();
    } else if (!fade && board_.gameStarted) {
        // Nothing would ever cover the screen and call back: the change
        // happens now.
        LogWarning("Game: no usable \"Fade\" window: the level changes at once");
        PerformLevelLoad();
    }
}

bool GameFlow::LevelLoadReady() const
{
    const std::string mapFile = LevelMapFile(board_.requestLevelId);
    const MapPreloader* preloader = MapPreloader::Peek();
    return (mapFile.empty() || !preloader || preloader->IsReady(mapFile)) && ENG_Textures::PostedCount() == 0;
}

void GameFlow::PerformLevelLoadWhenReady()
{
    board_.levelLoadWaiting = !GameBoard::finishLevelLoadsAtOnce && !LevelLoadReady();
    if (board_.levelLoadWaiting)
        HoldLevelBeingLeft();
    else
        PerformLevelLoad();
}

void GameFlow::HoldLevelBeingLeft() { board_.limiter.OnPause(); }

void GameFlow::PerformLevelLoad()
{
    board_.immediateLoad = false;
    // What the level being left frees from here on waits for a return.
    ENG_Textures::BeginLevelChange();
    // The level is entered as it would have been at once: the wait's hold
    // ends, unless the game's pause or the limiter's still holds the game
    // (their own resume ends it then).
    const bool waited = board_.levelLoadWaiting;
    board_.levelLoadWaiting = false;
    // A map found loaded already left its request unused.
    RequestLevelMemory("");
    if (waited && !board_.paused && !board_.limiter.lowRatePaused)
        board_.limiter.OnUnPause();
    LogLine("Game: QUItemManager: Load level: " + CurrentLevelId());
    // A rank notice goes with the level it was shown on (the screen is
    // covered now); one still pending is shown when the next level is in.
    if (Score* score = Score::Peek())
        score->HideRankInfo();
    // The saves of the change go to the disk on the save writer's thread:
    // waiting here for the disk would hold the frame.
    if (QUItemManager* quest = frame_.quest) {
        quest->saveInBackground = true;
        quest->LoadGameState(board_.requestText, board_.requestLevelId, board_.requestLoadMode, board_.requestFlag);
        quest->saveInBackground = false;
    }
    board_.view.ResetCameras(true);
    if (frame_.resources)
        frame_.resources->SavePlayersInBackground();
}

void GameFlow::OnEnterLevel(const std::string& levelId)
{
    // The level's pictures are in: memory made resident for them has
    // served (the heap's large blocks freed from now on give their pages
    // back again).
    Platform::ResidentMemoryUsed();
    ENG_Textures::LevelEntered();
    board_.fadeOutPending = true;
    frame_.listener.ResetHintAndPenalty();
    if (WindowPort* port = WindowPort::Peek())
        port->LevelEntered();
    Inventory* inventory = frame_.inventory;
    if (inventory)
        inventory->ResetForNewGame();
    if (MiniGameManager* puzzles = MiniGameManager::Peek())
        puzzles->SetActiveMiniGame(levelId);
    if (frame_.gui)
        frame_.gui->ResetAdditiveOverlay();
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* mainMenu = windows ? windows->FindWidget("MainMenu") : nullptr;
    if (board_.enteringLevel) {
        if (inventory)
            inventory->SetVisible(true);
        if (mainMenu)
            mainMenu->ShowNow();
        if (inventory)
            inventory->SetVisible(false);
        board_.enteringLevel = false;
        return;
    }
    if (mainMenu && !mainMenu->shown && inventory)
        inventory->RequestShow(false);
    if (Score* score = Score::Peek())
        score->ShowRankInfo();
}

void GameFlow::HideFadeWindow()
{
    if (WidgetBase* fade = FadeWindow())
        fade->RequestHide(false);
}

bool GameFlow::PauseBoard(bool menu)
{
    if (!board_.gameStarted || board_.IsExit())
        return false;
    if (menu) {
        ResumeChannel("Menu");
    } else if (WindowShown("MainMenu")) {
        PauseChannel("Menu");
        if (ENG_VideoManager* videos = Videos())
            videos->PauseAll();
        if (WindowShown("WindowExtras"))
            PauseExtrasMusic(true);
        return false;
    }
    if (board_.paused)
        return false;
    board_.paused = 1;
    board_.limiter.pausedByGame = true;
    CEngineLib* active = board_.engine ? board_.engine : CEngineLib::Peek();
    if (board_.limiter.lowRatePaused && active && active->appActive) {
        // The limiter holds the timers already.
        PauseSoundAndVideos();
        return false;
    }
    return frame_.gui != nullptr;
}

bool GameFlow::UnPauseBoard(bool menu)
{
    CEngineLib* active = board_.engine ? board_.engine : CEngineLib::Peek();
    if (!active || !active->appActive || !board_.gameStarted || board_.IsExit())
        return false;
    if (menu) {
        if (WindowShown("MainMenu"))
            PauseChannel("Menu");
    } else if (WindowShown("MainMenu")) {
        if (!(WindowShown("WindowExtras") && PauseExtrasMusic(false)))
            ResumeChannel("Menu");
        return false;
    }
    if (!board_.paused)
        return false;
    if (!menu && !board_.limiter.CanResume())
        return false;
    board_.paused = 0;
    board_.limiter.pausedByGame = false;
    if (board_.limiter.lowRatePaused) {
        ResumeSoundAndVideos();
        return false;
    }
    return frame_.gui != nullptr;
}

void GameFlow::PauseGame(bool menu)
{
    if (!PauseBoard(menu))
        return;
    PausePlayback();
    frame_.gui->OnPauseGame();
}

void GameFlow::UnPauseGame(bool menu)
{
    if (!UnPauseBoard(menu))
        return;
    ResumePlayback();
    frame_.gui->OnUnPauseGame();
}
