#pragma once

#include "game/GameBoardListener.h"
#include "scene/GameBoardPort.h"

#include <memory>
#include <string>

class GameBoard;
class Inventory;
class SharedResources;

// The game's side of the board: sets the game up around it (quest logic,
// the windows, the puzzles, the scripts and the Lua host) and runs each game
// frame's update and render in their fixed order. It answers what the
// board's level change and pause ask of the layers above
// (scene/GameBoardPort.h). GameObjects makes it, installs it as the board's
// port with the game's other callbacks, and shuts the game down.
class GameBoardFrame : public GameBoardPort {
public:
    explicit GameBoardFrame(GameBoard& board);
    ~GameBoardFrame() override;
    GameBoardFrame(const GameBoardFrame&) = delete;
    GameBoardFrame& operator=(const GameBoardFrame&) = delete;

    GameBoard& Board() { return board_; }

    // The mouse on the scene, routed to quest logic and the windows.
    GameBoardListener listener;

    // Keeps the configuration and the engine, sound manager, texts, quest
    // logic, window manager and timers the owner's steps made (null where a
    // step was not taken: the frame makes none); registers the animation
    // commands.
    void SetResources(SharedResources* configuration);
    // Sets the game up: the map, the listener and its cameras, the puzzles'
    // context, the level list, the quest commands, the frame-rate limiter's
    // settings, the particles, the scripts, the masks and the promotions.
    // Without quest logic it warns and reads no level list.
    void Init();
    // One game frame's step.
    void Update();
    void Render();

    // The board's port.
    bool IsKnownLevel(const std::string& levelId) override;
    std::string LevelMapFile(const std::string& levelId) override;
    std::string CurrentLevelId() override;
    void LoadRequestedLevel(GameBoard& board) override;
    void SavePlayers(GameBoard& board) override;
    void EnterLevel(GameBoard& board, const std::string& levelId) override;
    WidgetBase* FindFadeWindow() override;
    void HideWindowNow(WidgetBase& window) override;
    void RequestWindow(WidgetBase& window, bool show) override;
    bool IsWindowShown(const char* name) override;
    bool PauseExtrasMusic(bool paused) override;

private:
    // The board rectangle as viewport with the main camera.
    void SetBoardViewport();
    // Layer 13 in two parts: with `pointers` only the GUI's pointer
    // pictures (the pointers and the item in hand), otherwise the rest.
    void RenderLayer13(bool pointers);

    GameBoard& board_;
};
