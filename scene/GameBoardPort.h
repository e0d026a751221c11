#pragma once

#include <string>

class GameBoard;
class WidgetBase;

// What the board's level change and pause must ask of the layers above
// it: the level list, quest logic's load of a level, the players file, the
// windows (the fade window, which windows show) and the extras' music. The
// game installs it (GameBoard::SetPort) when it sets the board up; the
// scene cannot call those layers itself.
//
// Without one the board runs alone: every level is known and has no map,
// nothing is loaded, and no window shows.
class GameBoardPort {
public:
    virtual ~GameBoardPort() = default;

    // ---- Level changes.
    virtual bool IsKnownLevel(const std::string& levelId) = 0;
    // The level's map file; empty when it has none.
    virtual std::string LevelMapFile(const std::string& levelId) = 0;
    virtual std::string CurrentLevelId() = 0;
    // The requested level is loaded (the screen is covered).
    virtual void LoadRequestedLevel(GameBoard& board) = 0;
    virtual void SavePlayers(GameBoard& board) = 0;
    // Quest logic entered a level: the in-game windows start over, the
    // level's puzzle starts (any other level stops the running one), the
    // windows and notices follow.
    virtual void EnterLevel(GameBoard& board, const std::string& levelId) = 0;
    // The fade window: found by name, hidden at once, asked to cover the
    // board or to uncover it.
    virtual WidgetBase* FindFadeWindow() = 0;
    virtual void HideWindowNow(WidgetBase& window) = 0;
    virtual void RequestWindow(WidgetBase& window, bool show) = 0;

    // ---- Pause.
    virtual bool IsWindowShown(const char* name) = 0;
    // The extras' music player; SetPaused's answer.
    virtual bool PauseExtrasMusic(bool paused) = 0;
};
