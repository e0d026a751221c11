#pragma once

#include "app/DesignSize.h"
#include "app/SingletonTemplate.h"
#include "engine/AnimationCommands.h"
#include "scene/FPSRate.h"
#include "scene/BoardView.h"

#include <atomic>
#include <memory>
#include <string>

class BaseGUI;
class CEngineLib;
class GameBoardPort;
class Inventory;
class LMap;
class QUItemManager;
class SharedResources;
class SoundManager;
class TimerManager;
class UTFTextMap;
class WidgetBase;
class WidgetManager;

// The game board: the board's state and the scene's side of it (the map,
// the cameras, the level change's steps behind the fade window, the pause,
// the board's viewport). The game sets it up, runs its frames and shuts it
// down (game/GameBoardFrame.h); what its level change and pause ask of the
// layers above goes through the port the game installs
// (scene/GameBoardPort.h).
//
// A level change: RequestLevelLoad stores the request, shows the window
// "Fade" and has the map preloader load the level's map in the background;
// once the window is black it calls PerformLevelLoadWhenReady, and as soon
// as the map is loaded and its pictures have reached the driver (at once
// when they have; until then the screen stays black while frames go on)
// PerformLevelLoad has quest logic load the level; quest logic calls
// OnEnterLevel, and the next frame asks the window to fade out again. The
// first request after StartGame is performed at once, its map loaded then.
class GameBoard : public SingletonTemplate<GameBoard> {
public:
    GameBoard();
    ~GameBoard();
    GameBoard(const GameBoard&) = delete;
    GameBoard& operator=(const GameBoard&) = delete;

    // Set: a level change loads its map on the main thread in the frame the
    // screen turns black, as the first level's is, instead of in the
    // background during the fade (runs on a clock that moves by the frame,
    // where real time must not decide what happens in which frame, nor the
    // order of the log's lines). Unset, as in the game: the map loads while
    // the screen fades out, and frames go on, black, until it is ready.
    static bool finishLevelLoadsAtOnce;

    // Registers the animation commands the board keeps (unregistered when
    // the board goes).
    void RegisterAnimationCommands();
    void StartGame();
    // The whole window, black with alpha 0.
    void ClearScreen();
    // The board rectangle as viewport, and the main camera.
    void SetBoardViewport();

    void RequestLevelLoad(const std::string& text, const std::string& levelId, const std::string& loadMode,
        bool flag);
    void PerformLevelLoad();
    // The fade window is black: PerformLevelLoad now when the requested
    // level's map is ready (LevelLoadReady), else at the first Update that
    // finds it ready.
    void PerformLevelLoadWhenReady();
    // While the change waits, the level being left holds still as under
    // the game's pause: its named timers stop (the ones kept running
    // through a pause go on) and so do the particles. Taken again every
    // frame of the wait, since a pause that ends meanwhile lets them go.
    void HoldLevelBeingLeft();
    // The requested level's map has been loaded (or failed) and no picture
    // loaded with it still waits for the driver.
    bool LevelLoadReady() const;
    // Quest logic entered the level: the one way a level entry reaches the
    // layers above (through the port: the in-game windows start over, the
    // level's puzzle starts); then the input is reset and the scene fades in.
    void OnEnterLevel(const std::string& levelId);
    void HideFadeWindow();

    void SetExit(bool exit) { exit_.store(exit); }
    // Read by the main loop and the loader thread.
    bool IsExit() const { return exit_.load(); }

    // Nothing before the game has started or while the exit flag is set;
    // pausing twice pauses once. True when the game itself has just paused
    // and the in-game GUI's own pause is due (BaseGUI::OnPauseGame; only
    // while the board has its GUI and the game's port), which the caller
    // runs next: the windows and the engine's port pause through
    // PauseBoard (widgets/BaseGUI.h), which does both.
    bool PauseGame(bool menu);
    // Nothing unless the application is active, the game has started and
    // the exit flag is clear. True when the game itself has just resumed and
    // the GUI's own resume is due (UnPauseBoard).
    bool UnPauseGame(bool menu);
    void SetScreenSize(int width, int height);

    bool IsPaused() const { return paused != 0; }
    bool IsEnteringLevel() const { return enteringLevel; }
    // The game is held: before it has started, before its first level has
    // been entered, while a level change waits for its map behind the black
    // screen, while it is paused, or while a menu ("MainMenu" or the pause
    // window) is shown. Play waits meanwhile: the puzzles, the script
    // routines (but those of windows that run while the game is held), a
    // level's deferred tasks, the tutorial's delays.
    bool IsGameHeld() const;
    bool IsMainMenuShown() const { return WindowShown("MainMenu"); }

    // What the level change and the pause ask of the layers above (null:
    // nothing); the game installs it and takes it back.
    void SetPort(GameBoardPort* port) { port_ = port; }
    GameBoardPort* Port() const { return port_; }

    WidgetBase* fadeWindow = nullptr;
    CEngineLib* engine = nullptr;
    std::unique_ptr<LMap> gameMap;
    BoardView view;
    TimerManager* timers = nullptr;
    SharedResources* resources = nullptr;
    // Set by the entry point before the game's frame sets the board up;
    // both live in the entry point.
    Inventory* inventory = nullptr;
    BaseGUI* gui = nullptr;
    QUItemManager* quest = nullptr;
    SoundManager* sound = nullptr;
    UTFTextMap* texts = nullptr;
    int mouseOffsetX = 0;
    int mouseOffsetY = 0;
    WidgetManager* widgets = nullptr;
    int windowWidth = kDesignWidth;
    int windowHeight = kDesignHeight;
    // Set by the fade window while it covers the board: the scene takes no
    // mouse input.
    bool fadeInputBlock = false;
    std::string requestText;
    std::string requestLevelId;
    std::string requestLoadMode;
    bool requestFlag = false;
    int paused = 0;
    bool enteringLevel = true;
    bool immediateLoad = true;
    // A black fade window waits for the level's map (PerformLevelLoadWhenReady).
    // The level being left holds still meanwhile, as if the map had loaded
    // at once: the game is held (IsGameHeld), its named timers are paused
    // (HoldLevelBeingLeft) and the quest counters take no step.
    bool levelLoadWaiting = false;
    bool fadeOutPending = false;
    int boardOriginX = 0;
    int boardOriginY = 0;
    FPSRate_ limiter;
    bool gameStarted = false;
    bool initialised = false;
    // The mouse in logical board coordinates, as the frame computed it.
    int logicalMouseX = 0;
    int logicalMouseY = 0;
    // Whether a window took the mouse this frame.
    bool widgetTookMouse = false;

    ENG_AC_Replace replaceCommand;
    ENG_AC_RunTasks runTasksCommand;
    ENG_AC_Hide hideCommand;
    ENG_AC_Pause pauseCommand;
    ENG_AC_Stop stopCommand;
    ENG_AC_Start startCommand;
    ENG_AC_Sound soundCommand;
    ENG_AC_GotoFrame gotoFrameCommand;

    // The mouse offset on the board through the main camera's zoom into
    // logicalMouseX/Y (a zoom that maps nothing keeps the last position).
    void ComputeLogicalMouse();

private:
    bool WindowShown(const char* name) const;
    // The level's map file through the port; empty without it.
    std::string LevelMapFile(const std::string& levelId) const;

    std::atomic<bool> exit_ { false };
    GameBoardPort* port_ = nullptr;
};

// Whether the board that exists holds the game (GameBoard::IsGameHeld);
// without a board nothing is held.
bool GameHeld();
// Whether the board that exists has a level change waiting for its map
// (GameBoard::levelLoadWaiting); without a board none waits.
bool LevelChangeWaiting();
