#pragma once

// What the engine asks of the game that runs on it. The engine knows no game
// code: where a window event must reach the game (the window losing the
// player's attention pauses the board, a close request ends the game, a
// screen change follows the current player's options), the engine calls the
// port the game installed with CEngineLib::SetPort. Without a port the engine
// runs alone and these reactions are skipped.
//
// Called on the main thread, from the window's events and from screen
// changes.
class EnginePort {
public:
    virtual ~EnginePort() = default;

    // The window became inactive or minimised: the game pauses (not from the
    // player's pause window).
    virtual void PauseGame() = 0;
    // The window is active and shown again.
    virtual void UnPauseGame() = 0;
    // The player asked to close the window: the game ends its main loop.
    virtual void RequestExit() = 0;
    // Whether a window drag should pause and resume the videos: not while the
    // game is paused or entering a level.
    virtual bool VideosFollowWindowDrag() = 0;

    // The stretch option of the current player (of the default player while
    // none is current).
    virtual bool PlayerStretch() = 0;
    // The screen mode changed through the full-screen key: the game stores
    // it in the players file.
    virtual void SaveScreenMode() = 0;
    // Whether the game's cursor is the system's (else the game draws its own
    // and the system cursor is hidden while the window is active).
    virtual bool UsesSystemCursor() = 0;
    // The window's drawable size changed (after a screen reset, or when the
    // window manager resized the window).
    virtual void ScreenSizeChanged(int width, int height) = 0;
};
