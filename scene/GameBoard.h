#pragma once

#include "app/SingletonTemplate.h"

#include <atomic>

class BaseGUI;
class CEngineLib;
class Inventory;
class SharedResources;
class WidgetBase;

// The game board: wires the game's parts together at start-up, starts the
// game when loading has finished, runs each game frame's update and render
// and finalises its parts at shutdown. The scene, quest logic, scripts and
// the frame-rate limiter join it as they are built; until then its frame
// handles the hot keys and clears the screen.
class GameBoard : public SingletonTemplate<GameBoard> {
public:
    // Keeps the configuration and the engine object (created if absent).
    void SetResources(SharedResources* configuration);
    void Init();
    void StartGame();
    // One game frame's step.
    void Update();
    // The whole window, black with alpha 0.
    void ClearScreen();
    void Render();
    // Once, and only after Init: shuts the board's parts down in order,
    // each announced on a "Finalizing: " line.
    void Finalize();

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

    CEngineLib* engine = nullptr;
    SharedResources* resources = nullptr;
    // Set by the entry point before SetResources; both live in the entry
    // point.
    Inventory* inventory = nullptr;
    BaseGUI* gui = nullptr;
    // The window "Fade", looked up when the game starts.
    WidgetBase* fadeWindow = nullptr;
    int paused = 0;
    bool enteringLevel = true;
    bool gameStarted = false;
    bool initialised = false;
    int windowWidth = 1024;
    int windowHeight = 768;

private:
    std::atomic<bool> exit_ { false };
};
