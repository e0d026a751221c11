#pragma once

#include "quest/LevelChangePort.h"
#include "widgets/PausePort.h"

#include <string>

class GameBoard;
class GameBoardFrame;
class LMap;
class WidgetBase;

// The level change and the pause, run by the game on the board's state
// (scene/GameBoard.h) with quest logic, the windows, the puzzles and the
// map preloader. It lives in the game's frame; the owner installs it as the
// level change's port (quest logic, its commands, the fade window) and the
// pause's port (the menus) while the board stands.
//
// A level change: RequestLevelLoad stores the request, shows the window
// "Fade" and has the map preloader load the level's map in the background;
// once the window is black it calls PerformLevelLoadWhenReady, and as soon
// as the map is loaded and its pictures have reached the driver (at once
// when they have; until then the screen stays black while frames go on)
// PerformLevelLoad has quest logic load the level; quest logic calls
// OnEnterLevel, and the next frame asks the window to fade out again. The
// first request after StartGame is performed at once, its map loaded then.
class GameFlow : public LevelChangePort, public PausePort {
public:
    GameFlow(GameBoardFrame& frame, GameBoard& board);
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    void StartGame();

    void RequestLevelLoad(const std::string& text, const std::string& levelId, const std::string& loadMode,
        bool flag) override;
    void PerformLevelLoad();
    // The fade window is black: PerformLevelLoad now when the requested
    // level's map is ready (LevelLoadReady), else at the first Update that
    // finds it ready.
    void PerformLevelLoadWhenReady() override;
    // The requested level's map has been loaded (or failed) and no picture
    // loaded with it still waits for the driver.
    bool LevelLoadReady() const;
    // While the change waits, the level being left holds still as under
    // the game's pause: its named timers stop (the ones kept running
    // through a pause go on) and so do the particles. Taken again every
    // frame of the wait, since a pause that ends meanwhile lets them go.
    void HoldLevelBeingLeft();
    // Quest logic entered the level: the in-game windows start over, the
    // level's puzzle starts (any other level stops the running one), the
    // windows and notices follow; the next frame fades the scene in.
    void OnEnterLevel(const std::string& levelId) override;
    void HideFadeWindow();
    // The window "Fade" once the game has started; null before, and when
    // there is none.
    WidgetBase* FadeWindow() const;

    // Nothing before the game has started or while the exit flag is set;
    // pausing twice pauses once. When the game itself pauses (and the GUI
    // is there): the sound, the videos and the named timers
    // (PausePlayback), then the GUI's own pause (BaseGUI::OnPauseGame).
    void PauseGame(bool menu) override;
    // Nothing unless the application is active, the game has started and
    // the exit flag is clear; when the game itself resumes, ResumePlayback
    // and the GUI's own resume.
    void UnPauseGame(bool menu) override;

private:
    // The board's side of the pause: true when the game itself has just
    // paused or resumed and the rest of the pause is due.
    bool PauseBoard(bool menu);
    bool UnPauseBoard(bool menu);

    GameBoardFrame& frame_;
    GameBoard& board_;
    // The heap's hand-backs (Platform::FreedMemoryReturns) when a level
    // change last had its memory prepared: after a hand-back its pictures
    // would meet memory new to the process; later changes find the blocks
    // the level before them freed, still resident, and preparing for them
    // would only add to what the heap holds.
    unsigned memoryPreparedAfter_ = 0;
};

// The "Music" and "Sound" channels, every video and every named timer
// paused or resumed. A resume always resumes: after a low frame rate the
// timers may have been paused by the frame-rate limiter.
void PausePlayback();
void ResumePlayback();
