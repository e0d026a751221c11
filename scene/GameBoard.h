#pragma once

#include "app/SingletonTemplate.h"

#include <atomic>

class BaseGUI;

// The game board: what the engine and the loader need of it so far — the
// exit flag, the pause state and the screen size.
class GameBoard : public SingletonTemplate<GameBoard> {
public:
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

    BaseGUI* gui = nullptr;
    int paused = 0;
    bool enteringLevel = true;
    bool gameStarted = false;
    int windowWidth = 1024;
    int windowHeight = 768;

private:
    std::atomic<bool> exit_ { false };
};
