#pragma once

#include <memory>

class BaseGUI;
class ENG_AnimationScenePort;
class GameBoard;
class GameBoardFrame;
class GUI;
class Inventory;
class SharedResources;
class WidgetManager;

// The game half's objects, and every port by which a lower layer reaches a
// higher one, in one place. The steps below make them in the order the
// start-up needs, each installing the ports of what it makes; FinalizeBoard
// and Close take them down again in reverse. The managers
// made on first use stay reachable through their Instance()/Peek(); this
// is where they end.
//
// A test that needs only part of the game takes the steps it needs: what a
// step made, Close (or the destructor) takes down.
class GameObjects {
public:
    GameObjects();
    ~GameObjects();
    GameObjects(const GameObjects&) = delete;
    GameObjects& operator=(const GameObjects&) = delete;

    // The configuration, published (BaseResources::Instance) and given to
    // the nodes as the source of their pictures.
    void PublishResources(SharedResources& resources);
    // The window's events reach the game (GameEnginePort).
    void InstallEnginePort();
    // The window manager, with what the scene asks of the windows: whether
    // one of a name shows (the frame-rate limiter) and the windows' scale
    // (the board's cameras).
    WidgetManager& MakeWindowManager();
    // The game's interface: the GUI and the in-game container of the
    // windows, published (Inventory::Instance) and hidden until the game
    // starts; the GUI set up. After MakeWindowManager.
    void MakeInterface();
    // Null before MakeInterface (and the container after DeleteInventory).
    GUI* Gui() { return gui_.get(); }
    Inventory* GameWindows() { return inventory_.get(); }
    // The in-game container goes (its windows went with the board's
    // finalisation and DestroyWidgets), no longer published.
    void DeleteInventory();
    // What quest logic reaches and what reaches it: the windows through the
    // window port (with the game's moments), and the maps' nodes and the
    // debug overlay's counters asking it for its items and counters.
    void InstallQuestPorts(BaseGUI* gui, Inventory* windows);
    // The flights of quest logic and the windows reach the script host that
    // exists.
    void InstallScriptPorts();
    // The board with the game's frame around it and their ports: the
    // board's port, the animations' scene port, the map preloader's, the
    // video nodes' and the zoom zones' ports, the debug keys, the board test
    // of the window, quest logic's ports, its task scripts run as Lua calls,
    // the script host's ports; then the frame's SetResources and Init, and
    // quest logic's script reload.
    GameBoardFrame& MakeBoard(SharedResources* configuration, BaseGUI* gui, Inventory* inventory);

    // Null before MakeBoard and after Close.
    GameBoardFrame* Frame() { return frame_.get(); }

    // The board's part, once and only after MakeBoard's Init: each step
    // announced on a "Finalizing: " line, in the game's fixed order, the
    // ports each object was given going with it.
    void FinalizeBoard();
    // Everything still standing, in reverse: the board's part, the frame
    // and its ports, the interface, the window manager, the engine port and
    // the published configuration.
    void Close();

private:
    GameBoard* board_ = nullptr;
    std::unique_ptr<GUI> gui_;
    std::unique_ptr<Inventory> inventory_;
    std::unique_ptr<GameBoardFrame> frame_;
    std::unique_ptr<ENG_AnimationScenePort> scenePort_;
    SharedResources* resources_ = nullptr;
    bool enginePort_ = false;
    bool windowManager_ = false;
    bool questPorts_ = false;
};
