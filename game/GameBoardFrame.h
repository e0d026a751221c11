#pragma once

#include "game/GameBoardListener.h"
#include "game/GameFlow.h"

#include <memory>
#include <string>

class BaseGUI;
class GameBoard;
class Inventory;
class QUItemManager;
class SharedResources;
class WidgetManager;

// The game's side of the board: sets the game up around it (quest logic,
// the windows, the puzzles, the scripts and the Lua host), runs each game
// frame's update and render in their fixed order, and holds the level
// change and the pause (flow). GameObjects makes it, installs its flow as
// the level change's and the pause's port with the game's other callbacks,
// and shuts the game down.
class GameBoardFrame {
public:
    explicit GameBoardFrame(GameBoard& board);
    ~GameBoardFrame();
    GameBoardFrame(const GameBoardFrame&) = delete;
    GameBoardFrame& operator=(const GameBoardFrame&) = delete;

    GameBoard& Board() { return board_; }

    // The mouse on the scene, routed to quest logic and the windows.
    GameBoardListener listener;
    // The level change and the pause.
    GameFlow flow;

    // The GUI and the in-game container, which the owner hands over before
    // Init (both live in the owner), and what SetResources kept: the
    // configuration, quest logic and the window manager.
    BaseGUI* gui = nullptr;
    Inventory* inventory = nullptr;
    SharedResources* resources = nullptr;
    QUItemManager* quest = nullptr;
    WidgetManager* widgets = nullptr;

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

private:
    // The board rectangle as viewport with the main camera.
    void SetBoardViewport();
    // Layer 13 in two parts: with `pointers` only the GUI's pointer
    // pictures (the pointers and the item in hand), otherwise the rest.
    void RenderLayer13(bool pointers);

    GameBoard& board_;
};
