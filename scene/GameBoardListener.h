#pragma once

#include "app/DesignSize.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class BaseGUI;
class CEngineLib;
class ComplexNodeManager;
class Inventory;
class LMap;
class Node;
class QUItemManager;
class SoundManager;
class TimerManager;
class WidgetManager;
struct ENG_Camera2d;

// Turns the mouse into game input on the scene: owns the board's cameras
// (main, scene and one per scene layer 0..12), maps the mouse into board
// coordinates, finds the node under the cursor layer by layer, chooses the
// cursor kind and tooltip from the node's quest item, passes left clicks
// on nodes to quest logic, counts random clicks for the click penalty,
// shows the idle hint and runs quest logic's per-frame step. Lives inside
// the board, which calls Update once per frame.
//
// The scene's side (the cameras, the mouse mapped onto the board, the
// timers, the cheat switches) is built with the scene (scene/); the frame
// that routes the mouse to quest logic and the windows (Init, Update, the
// hit tests, the cursor kinds and what follows a click) is the game's
// (game/GameBoardListener.cpp): only the game layer calls it.
class GameBoardListener {
public:
    static constexpr int kSceneLayers = 13;

    // The engine object (created if absent); reads the debug settings.
    GameBoardListener();
    ~GameBoardListener();
    GameBoardListener(const GameBoardListener&) = delete;
    GameBoardListener& operator=(const GameBoardListener&) = delete;

    // "DebugModeEnabled" (0) and, in debug mode, "CheatsOn" (1).
    void LoadDebugSettings();
    // A player profile was set up or its save path changed: the player
    // named by "CheatPlayerName" is the cheat player (cheats on, no
    // overlay); for the others "CheatsOn" (1) decides, debug mode or not.
    void ApplyCheatSettings(const std::wstring& playerName);
    void Init(BaseGUI* gui, LMap* map, Inventory* inventory);
    // One frame; blocked when the mouse is not free for the scene (a window
    // took it, or the level-change cover blocks it).
    void Update(bool blocked);
    // 14: the main camera; -1: the scene camera; 0..12: that layer's
    // camera; anything else (and before Init): null.
    ENG_Camera2d* GetLayerCamera(int layer);
    // Zoom from the window size (the smaller of both unless the engine
    // stretches), main and layer cameras to the board centre with no
    // angle; with sceneCamera the scene and layer cameras' positions too.
    void ResetCameras(bool sceneCamera);
    // Moves, zooms and turns the layer cameras by what the scene camera
    // did since the last call.
    void SyncLayerCameras();
    void SetLayerZooms(float zoomX, float zoomY, bool relative);
    void SetLayerPositions(int x, int y, bool relativeX, bool relativeY);
    void SetLayerAngles(float angle, bool relative);
    // Whether a window point lies on the 1024 x 768 board.
    bool IsOnBoard(int x, int y) const;
    // Deletes the cameras; forgets quest logic and sound.
    void Release();

    // What ResetCameras scales the windows with: the window manager installs
    // it when it is made (the scene knows no windows).
    using WindowScaler = void (*)(float zoomX, float zoomY);
    static void SetWindowScaler(WindowScaler scaler);

    void UpdateMousePosition();
    // The mouse's board position for this frame, and the GUI's cursors
    // (with the hit area nodes must touch) placed there: the frame's hit
    // tests see the cursor where it is drawn, not where it was the frame
    // before.
    void PlaceCursorAtMouse();
    void HandleMouse(bool allowed);
    // The cursor kind of the item's mouse-over state.
    int GetCursorKind(const std::string& itemName) const;
    // The node drawn on top at (x, y) among the visible, clickable nodes of
    // the game map's layer that are drawn; null when none.
    Node* HitTestLayer(int layer, float x, float y);
    // Forgets the idle hint and stops the idle-click, show and penalty
    // timers (a level was entered).
    void ResetHintAndPenalty();
    // Forgets every node of the game map it points to (the map is about to
    // change): hovered, hint and decorated nodes and both particle nodes.
    void ForgetNodes();

    CEngineLib* engine = nullptr;
    BaseGUI* gui = nullptr;
    LMap* gameMap = nullptr;
    Inventory* inventory = nullptr;
    QUItemManager* quest = nullptr;
    SoundManager* sound = nullptr;
    TimerManager* timers = nullptr;
    WidgetManager* widgets = nullptr;
    ComplexNodeManager* zones = nullptr;

    float frameTime = 0.0f; // seconds
    int mouseWindowX = 0;
    int mouseWindowY = 0;
    int windowWidth = kDesignWidth;
    int windowHeight = kDesignHeight;
    bool editMode = false;

    struct LayerCamera {
        std::unique_ptr<ENG_Camera2d> camera;
        int value = 1;
    };
    std::unique_ptr<ENG_Camera2d> sceneCamera;
    std::map<int, LayerCamera> layerCameras;
    std::unique_ptr<ENG_Camera2d> mainCamera;
    // The scene camera's offset from the main camera as last carried over
    // to the layer cameras.
    int appliedX = 0;
    int appliedY = 0;
    float appliedZoomX = 0.0f;
    float appliedZoomY = 0.0f;
    float appliedAngle = 0.0f;

    std::string overlayText = " ";
    std::string statusText = "Editing mode  |  ";
    std::string layerText = "Layer 1 (Tiled surfaces)";
    // The mouse in logical board coordinates through the main camera.
    float mouseBoardX = 0.0f;
    float mouseBoardY = 0.0f;
    bool cheatsOn = false;
    bool debugMode = false;
    bool cheatPlayer = false;

    Node* hintNode = nullptr;
    Node* hintParticles = nullptr;
    Node* hoverParticles = nullptr;
    Node* decoratedNode = nullptr;
    bool penaltyEnabled = true;
    int clickCount = 0;
    int penaltyClickCount = 3;
    uint32_t penaltyClickTime = 1000;
    int hintIdleTime = 10000;
    int hintShowTime = 3000;
    int highlightedLayer = 0;

    // Set during HandleMouse: a node was found under the cursor this frame.
    bool nodeFound = false;
    Node* hoveredNode = nullptr;

private:
    static constexpr const char* kListenerTimer = "ListenerTimer";
    static constexpr const char* kIdleClickTimer = "ListenerIdleClickTimer";
    static constexpr const char* kShowTimer = "ListenerShowTimer";
    static constexpr const char* kPenaltyTimer = "ListenerPenaltyTimer";

    // A zoom the mouse can be mapped through: positive and finite.
    static bool UsableZoom(float zoom);
    // How far a window pixel lies from the window's centre, in logical units
    // of a camera of that zoom, along one axis (the zoom must be usable).
    static float FromCentre(int window, int size, float zoom);
    // Window pixels to the camera's logical coordinates along one axis;
    // false for a zoom that maps nothing.
    static bool MapAxis(int window, int size, float zoom, float camera, float& out);

    void StartTimer(const char* name);
    void StopTimer(const char* name);
    bool TimerRunning(const char* name) const;
    int64_t TimerElapsed(const char* name) const;
    void RestoreDefaultCursor();
    void StopHintParticles();
    // The mouse-over state of the item of that name; empty without quest
    // logic or item.
    std::string ItemOverState(const std::string& itemName) const;
    int CursorKindOf(const std::string& overState) const;
    // The steps of HandleMouse, in order. A left click counts towards the
    // random-click penalty.
    void CountClick();
    // The named node under the cursor, searching the scene layers from the
    // top (an open zoom zone's layer is the last searched; a left click
    // outside an open zone closes it); null when none.
    Node* HitTestScene(bool leftPressed);
    // The node hit through a layer camera that does not show the board as
    // the main camera does.
    Node* HitTestLayerView(int layer, const ENG_Camera2d& camera);
    // The cursor of the kind found, and the hover particles stopped unless
    // a node keeps them.
    void ShowHover(int kind, bool keepHoverParticles);
    // Starts the penalty when the count is reached; a count whose time ran
    // out starts afresh.
    void SettleClickPenalty();
    // A click on nothing in a hidden-object level counts as a miss.
    void ScoreMiss();
    // What happens when the mouse is over a node this frame (its item's
    // mouse-over state and the cursor kind of that state).
    void OverNode(Node& node, const std::string& state, int kind, bool leftPressed, bool& keepHoverParticles);
};
