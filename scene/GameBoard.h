#pragma once

#include "app/DesignSize.h"
#include "app/SingletonTemplate.h"
#include "engine/AnimationCommands.h"
#include "scene/FPSRate.h"
#include "scene/BoardView.h"

#include <atomic>
#include <memory>
#include <string>

class CEngineLib;
class LMap;
class SoundManager;
class TimerManager;
class UTFTextMap;

// The game board: the board's state as the layers below the game read it
// (the map, the cameras, whether the game is paused, held or entering a
// level, the level change requested and whether it waits for its map, the
// board's viewport). The game runs the level change and the pause on it
// (game/GameFlow.h), sets it up, runs its frames and shuts it down
// (game/GameBoardFrame.h).
class GameBoard : public PublishedInstance<GameBoard> {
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
    // The whole window, black with alpha 0.
    void ClearScreen();
    // The board rectangle as viewport, and the main camera.
    void SetBoardViewport();

    void SetExit(bool exit) { exit_.store(exit); }
    // Read by the main loop and the loader thread.
    bool IsExit() const { return exit_.load(); }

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

    CEngineLib* engine = nullptr;
    std::unique_ptr<LMap> gameMap;
    BoardView view;
    TimerManager* timers = nullptr;
    SoundManager* sound = nullptr;
    UTFTextMap* texts = nullptr;
    int mouseOffsetX = 0;
    int mouseOffsetY = 0;
    int windowWidth = kDesignWidth;
    int windowHeight = kDesignHeight;
    // Set by the fade window while it covers the board: the scene takes no
    // mouse input.
    bool fadeInputBlock = false;
    // The level change requested last (game/GameFlow.h).
    std::string requestText;
    std::string requestLevelId;
    std::string requestLoadMode;
    bool requestFlag = false;
    int paused = 0;
    bool enteringLevel = true;
    bool immediateLoad = true;
    // A black fade window waits for the level's map (GameFlow::PerformLevelLoadWhenReady).
    // The level being left holds still meanwhile, as if the map had loaded
    // at once: the game is held (IsGameHeld), its named timers are paused
    // (GameFlow::HoldLevelBeingLeft) and the quest counters take no step.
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
    // Through the windows' answer the game installs (FPSRate_::WindowShown).
    bool WindowShown(const char* name) const;

    std::atomic<bool> exit_ { false };
};

// Whether the board that exists holds the game (GameBoard::IsGameHeld);
// without a board nothing is held.
bool GameHeld();
// Whether the board that exists has a level change waiting for its map
// (GameBoard::levelLoadWaiting); without a board none waits.
bool LevelChangeWaiting();
// The map the board that exists shows (GameBoard::gameMap); null without a
// board or before its map is made.
LMap* ShownMap();
