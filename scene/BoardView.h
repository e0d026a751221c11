#pragma once

#include "app/DesignSize.h"

#include <map>
#include <memory>
#include <string>

class CEngineLib;
class ComplexNodeManager;
class Node;
struct ENG_Camera2d;

// The board's view of the scene: its cameras (main, scene and one per scene
// layer 0..12), the mouse mapped onto the board, the nodes the pointer and
// the idle hint mark on the game map, and the cheat switches. The board
// keeps it; the game's listener (game/GameBoardListener.h) routes the mouse
// through it to quest logic and the windows.
class BoardView {
public:
    static constexpr int kSceneLayers = 13;

    // The engine object (created if absent); reads the debug settings.
    BoardView();
    ~BoardView();
    BoardView(const BoardView&) = delete;
    BoardView& operator=(const BoardView&) = delete;

    // "DebugModeEnabled" (0) and, in debug mode, "CheatsOn" (1).
    void LoadDebugSettings();
    // A player profile was set up or its save path changed: the player
    // named by "CheatPlayerName" is the cheat player (cheats on, no
    // overlay); for the others "CheatsOn" (1) decides, debug mode or not.
    void ApplyCheatSettings(const std::wstring& playerName);
    // The window's size, fresh cameras (reset with the scene camera) and no
    // node marked; the zoom zones' manager, if one was made, follows the
    // zoom.
    void Init();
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
    // The mouse's window position and, through the main camera, its board
    // position (a zoom that maps nothing keeps the last one).
    void UpdateMousePosition();
    // Deletes the cameras.
    void Release();
    // Forgets every node of the game map it points to (the map is about to
    // change): hovered, hint and decorated nodes and both particle nodes.
    void ForgetNodes();

    // What ResetCameras scales the windows with: the game installs it with
    // its window manager (the scene knows no windows).
    using WindowScalePort = void (*)(float zoomX, float zoomY);
    static void SetWindowScalePort(WindowScalePort port);

    CEngineLib* engine = nullptr;
    ComplexNodeManager* zones = nullptr;

    int mouseWindowX = 0;
    int mouseWindowY = 0;
    int windowWidth = kDesignWidth;
    int windowHeight = kDesignHeight;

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

    // The mouse in logical board coordinates through the main camera.
    float mouseBoardX = 0.0f;
    float mouseBoardY = 0.0f;
    bool cheatsOn = false;
    bool debugMode = false;
    bool cheatPlayer = false;

    // The nodes of the game map marked: the idle hint, its sparkle, the
    // hover sparkle, the node they decorate, the node under the mouse.
    Node* hintNode = nullptr;
    Node* hintParticles = nullptr;
    Node* hoverParticles = nullptr;
    Node* decoratedNode = nullptr;
    Node* hoveredNode = nullptr;

    // A zoom the mouse can be mapped through: positive and finite.
    static bool UsableZoom(float zoom);
    // How far a window pixel lies from the window's centre, in logical units
    // of a camera of that zoom, along one axis (the zoom must be usable).
    static float FromCentre(int window, int size, float zoom);
    // Window pixels to the camera's logical coordinates along one axis;
    // false for a zoom that maps nothing.
    static bool MapAxis(int window, int size, float zoom, float camera, float& out);
};
