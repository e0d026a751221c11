#pragma once

#include "app/DesignSize.h"
#include "app/SingletonTemplate.h"
#include "engine/AnimationCommands.h"
#include "scene/FPSRate.h"
#include "scene/GameBoardListener.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class BaseGUI;
class CEngineLib;
class GameBoardHost;
class Inventory;
class LMap;
class QUItemManager;
class SharedResources;
class SoundManager;
class TimerManager;
class UTFTextMap;
class WidgetBase;
class WidgetManager;

// What the board calls in parts that install themselves: the debug keys
// and the debug overlay. An empty one is skipped.
struct GameBoardHooks {
    // First step of the listener's frame after the hot keys: the debug keys
    // (they run only while cheats are on).
    std::function<void(GameBoardListener& listener)> debugKeys;
    // The debug overlay line of the frame (" " without it).
    std::function<std::string(GameBoardListener& listener)> overlayText;
    // Set: a level change loads its map on the main thread in the frame the
    // screen turns black, as the first level's is, instead of in the
    // background during the fade (runs on a clock that moves by the frame,
    // where real time must not decide what happens in which frame, nor the
    // order of the log's lines). Unset, as in the game: the map loads while
    // the screen fades out, and frames go on, black, until it is ready.
    bool finishLevelLoadsAtOnce = false;
};

// The game board: starts the game when loading has finished, changes
// levels behind the fade window, runs each game frame's update and render,
// pauses and resumes the game. What it asks of quest logic, the windows,
// the puzzles and the scripts goes through its parts (scene/GameBoardHost.h),
// which the game installs (SetDefaultParts; game/GameBoardParts.h): they wire
// those together at start-up and finalise them at shutdown.
//
// A level change: RequestLevelLoad stores the request, shows the window
// "Fade" and has the map preloader load the level's map in the background;
// once the window is black it calls PerformLevelLoadWhenReady, and as soon
// as the map is loaded and its pictures have reached the driver (at once
// when they have; until then the screen stays black while frames go on)
// PerformLevelLoad has quest logic load the level; quest logic calls
// OnEnterLevel, and the next Update asks the window to fade out again. The
// first request after StartGame is performed at once, its map loaded then.
class GameBoard : public SingletonTemplate<GameBoard> {
public:
    GameBoard();
    ~GameBoard();
    GameBoard(const GameBoard&) = delete;
    GameBoard& operator=(const GameBoard&) = delete;

    static GameBoardHooks& Hooks();

    // Keeps the configuration and the instances of the engine (created if
    // absent), sound, texts, quest logic, windows and timers; registers the
    // animation commands and installs the scene link of the animations (the
    // parts make it).
    void SetResources(SharedResources* configuration);
    // The parts set the game up (see GameBoardParts::Init); nothing without
    // parts.
    void Init();
    void StartGame();
    // One game frame's step.
    void Update();
    // The whole window, black with alpha 0.
    void ClearScreen();
    void Render();
    // The board rectangle as viewport, and the main camera.
    void SetBoardViewport();
    // Once, and only after Init: the parts shut the game down in order,
    // each announced on a "Finalizing: " line.
    void Finalize();

    void RequestLevelLoad(const std::string& text, const std::string& levelId, const std::string& loadMode,
        bool flag);
    void PerformLevelLoad();
    // The fade window is black: PerformLevelLoad now when the requested
    // level's map is ready (LevelLoadReady), else at the first Update that
    // finds it ready.
    void PerformLevelLoadWhenReady();
    // The requested level's map has been loaded (or failed) and no picture
    // loaded with it still waits for the driver.
    bool LevelLoadReady() const;
    // Quest logic entered the level: the one way a level entry reaches the
    // layers above (through the parts: the in-game windows start over, the
    // level's puzzle starts); then the input is reset and the scene fades in.
    void OnEnterLevel(const std::string& levelId);
    void HideFadeWindow();

    void SetExit(bool exit) { exit_.store(exit); }
    // Read by the main loop and the loader thread.
    bool IsExit() const { return exit_.load(); }

    // Nothing before the game has started or while the exit flag is set;
    // pausing twice pauses once.
    void PauseGame(bool menu);
    // Nothing unless the application is active, the game has started and
    // the exit flag is clear.
    void UnPauseGame(bool menu);
    void SetScreenSize(int width, int height);

    bool IsPaused() const { return paused != 0; }
    bool IsEnteringLevel() const { return enteringLevel; }
    // The game is held: before it has started, before its first level has
    // been entered, while it is paused, or while a menu ("MainMenu" or the
    // pause window) is shown. Play waits meanwhile: the puzzles, the script
    // routines (but those of windows that run while the game is held), a
    // level's deferred tasks, the tutorial's delays.
    bool IsGameHeld() const;
    bool IsMainMenuShown() const { return WindowShown("MainMenu"); }

    // Replaces the calls of the frame into the other parts (null: the
    // default ones).
    void SetParts(GameBoardHost* replacement);
    // The game's own parts, kept until the board goes (a replacement in use
    // stays in use).
    void SetDefaultParts(std::unique_ptr<GameBoardHost> parts);
    // The parts in use; null before the game installed its own.
    GameBoardHost* Parts() { return parts_; }

    WidgetBase* fadeWindow = nullptr;
    CEngineLib* engine = nullptr;
    std::unique_ptr<LMap> gameMap;
    GameBoardListener listener;
    TimerManager* timers = nullptr;
    SharedResources* resources = nullptr;
    // Set by the entry point before SetResources; both live in the entry
    // point.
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

    // What the animations' scene commands reach (made by the parts,
    // installed by SetResources).
    std::unique_ptr<ENG_AnimationSceneLink> sceneLink;
    // Init installed the window port for quest logic.
    bool installedPort = false;

private:
    void ComputeLogicalMouse();
    bool WindowShown(const char* name) const;
    // The level's map file through the parts; empty without them.
    std::string LevelMapFile(const std::string& levelId) const;

    std::atomic<bool> exit_ { false };
    GameBoardHost* parts_ = nullptr;
    std::unique_ptr<GameBoardHost> defaultParts_;
};

// Whether the board that exists holds the game (GameBoard::IsGameHeld);
// without a board nothing is held.
bool GameHeld();
