/*
 * Keeps the main, scene and per-layer cameras in step and maps the mouse from the window onto the
 * board. Init makes the cameras and ResetCameras gives them a common starting state. After that
 * SyncLayerCameras compares the scene camera with the main one and passes on only the part of the
 * difference not yet carried over, which the applied fields remember. Before Init and after
 * Release there are no cameras, and the methods return early, answer null or loop over nothing.
 */
#include "scene/BoardView.h"

#include "app/DesignSize.h"
#include "app/Platform.h"
#include "app/VarDB.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/window/Window.h"
#include "scene/ComplexNodeManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Both numbers lie outside 0..12, so they cannot collide with the key of a layer camera.
constexpr int kMainCameraLayer = 14;
constexpr int kSceneCameraLayer = -1;

BoardView::WindowScalePort g_windowScalePort = nullptr;

} // namespace

// NaN and infinity are refused along with zero and negative values, because FromCentre divides by
// the zoom.
bool BoardView::UsableZoom(float zoom) { return std::isfinite(zoom) && zoom > 0.0f; }

// In a 1024 pixel window at zoom 2, pixel 768 gives (768 - 512) / 2 = 128 units.
float BoardView::FromCentre(int window, int size, float zoom) { return float(window - size / 2) * (1.0f / zoom); }

bool BoardView::MapAxis(int window, int size, float zoom, float camera, float& out)
{
    if (!UsableZoom(zoom))
        return false;
    // The camera's position is the board point shown at the window's centre: with the camera at
    // 512, zoom 1 and a 1024 pixel window, pixel 0 maps to 0.
    out = FromCentre(window, size, zoom) + camera;
    return true;
}

void BoardView::SetWindowScalePort(WindowScalePort port) { g_windowScalePort = port; }

BoardView::BoardView() : engine(CEngineLib::Peek()) { LoadDebugSettings(); }

BoardView::~BoardView() = default;

void BoardView::LoadDebugSettings()
{
    VarDB* settings = VarDB::Instance();
    debugMode = settings->GetInt("DebugModeEnabled", 0) != 0;
    // Outside debug mode cheatsOn is left as it was, which is false on a new view.
    if (debugMode)
        cheatsOn = settings->GetInt("CheatsOn", 1) != 0;
}

void BoardView::ApplyCheatSettings(const std::wstring& playerName)
{
    VarDB* settings = VarDB::Instance();
    std::wstring cheatPlayerName = Platform::WideFromUtf8(settings->GetString("CheatPlayerName", ""));
    // The player profile decides, whatever the debug mode: the cheat player
    // has cheats (without the overlay); for everybody else "CheatsOn" does.
    if (cheatPlayerName == playerName) {
        cheatPlayer = true;
        cheatsOn = true;
    } else {
        cheatPlayer = false;
        cheatsOn = settings->GetInt("CheatsOn", 1) != 0;
    }
}

void BoardView::Init()
{
    // The zoom zones' manager the game made; a view without one has no
    // zones to follow.
    zones = ComplexNodeManager::Peek();
    if (!engine)
        engine = CEngineLib::Peek();
    // Without a window the sizes keep their last values, at first the design size, which gives a
    // zoom of 1.
    if (engine && engine->window) {
        windowWidth = engine->window->width;
        windowHeight = engine->window->height;
    }
    sceneCamera = std::make_unique<ENG_Camera2d>();
    mainCamera = std::make_unique<ENG_Camera2d>();
    layerCameras.clear();
    for (int layer = 0; layer < kSceneLayers; ++layer)
        layerCameras[layer] = LayerCamera { std::make_unique<ENG_Camera2d>(), 1 };
    // Has to follow the creation of the cameras: ResetCameras gives up without a main or scene
    // camera.
    ResetCameras(true);
    ForgetNodes();
}

ENG_Camera2d* BoardView::GetLayerCamera(int layer)
{
    if (layer == kMainCameraLayer)
        return mainCamera.get();
    if (layer == kSceneCameraLayer)
        return sceneCamera.get();
    auto found = layerCameras.find(layer);
    return found == layerCameras.end() ? nullptr : found->second.camera.get();
}

void BoardView::ResetCameras(bool withSceneCamera)
{
    if (!mainCamera || !sceneCamera)
        return;
    float zoomX = float(windowWidth) / float(kDesignWidth);
    float zoomY = float(windowHeight) / float(kDesignHeight);
    // One zoom for both axes keeps the picture undistorted and the whole board visible: 1280 x 768
    // gives 1.25 and 1.0, so 1.0 is used.
    if (!engine || !engine->stretch)
        zoomX = zoomY = std::min(zoomX, zoomY);

    if (withSceneCamera) {
        sceneCamera->x = 512;
        sceneCamera->y = 384;
        SetLayerPositions(512, 384, false, false);
        appliedX = 0;
        appliedY = 0;
    }
    mainCamera->x = 512;
    mainCamera->y = 384;
    // The layer cameras get the scene camera's zoom and angle outright below, so the carried-over
    // differences restart at zero; a stale one would be subtracted by the next sync.
    appliedZoomX = 0.0f;
    appliedZoomY = 0.0f;
    appliedAngle = 0.0f;
    mainCamera->zoomX = sceneCamera->zoomX = zoomX;
    mainCamera->zoomY = sceneCamera->zoomY = zoomY;
    SetLayerZooms(zoomX, zoomY, false);

    if (g_windowScalePort)
        g_windowScalePort(zoomX, zoomY);
    // The manager may have been made after Init, so a null zones is looked up again.
    if (ComplexNodeManager* zoneManager = zones ? zones : ComplexNodeManager::Peek())
        zoneManager->SetZoom(zoomX, zoomY);

    mainCamera->angle = 0.0f;
    sceneCamera->angle = 0.0f;
    SetLayerAngles(0.0f, false);
}

void BoardView::SyncLayerCameras()
{
    if (!mainCamera || !sceneCamera)
        return;
    int dx = sceneCamera->x - mainCamera->x;
    int dy = sceneCamera->y - mainCamera->y;
    float dzx = sceneCamera->zoomX - mainCamera->zoomX;
    float dzy = sceneCamera->zoomY - mainCamera->zoomY;
    float da = sceneCamera->angle - mainCamera->angle;
    if (dx != appliedX || dy != appliedY) {
        // With appliedX at 30 and the scene camera now 50 away from the main one, the layers move
        // by 20 and appliedX becomes 50.
        SetLayerPositions(dx - appliedX, dy - appliedY, true, true);
        appliedX = dx;
        appliedY = dy;
    }
    // A change within the tolerance is not lost: the applied values stay as they are, so small
    // steps add up until they pass it.
    if (std::fabs(appliedZoomX - dzx) > 0.001f || std::fabs(appliedZoomY - dzy) > 0.001f) {
        SetLayerZooms(dzx - appliedZoomX, dzy - appliedZoomY, true);
        appliedZoomX = dzx;
        appliedZoomY = dzy;
    }
    if (std::fabs(appliedAngle - da) > 0.001f) {
        SetLayerAngles(da - appliedAngle, true);
        appliedAngle = da;
    }
}

void BoardView::SetLayerZooms(float zoomX, float zoomY, bool relative)
{
    for (auto& [layer, entry] : layerCameras) {
        entry.camera->zoomX = relative ? entry.camera->zoomX + zoomX : zoomX;
        entry.camera->zoomY = relative ? entry.camera->zoomY + zoomY : zoomY;
    }
}

void BoardView::SetLayerPositions(int x, int y, bool relativeX, bool relativeY)
{
    for (auto& [layer, entry] : layerCameras) {
        entry.camera->x = relativeX ? entry.camera->x + x : x;
        entry.camera->y = relativeY ? entry.camera->y + y : y;
    }
}

void BoardView::SetLayerAngles(float angle, bool relative)
{
    for (auto& [layer, entry] : layerCameras)
        entry.camera->angle = relative ? entry.camera->angle + angle : angle;
}

bool BoardView::IsOnBoard(int x, int y) const
{
    if (!mainCamera)
        return false;
    float bx = 0.0f, by = 0.0f;
    if (!MapAxis(x, windowWidth, mainCamera->zoomX, float(mainCamera->x), bx)
        || !MapAxis(y, windowHeight, mainCamera->zoomY, float(mainCamera->y), by))
        return false;
    // The far edges are excluded: 0 is on the board, 1024 across is not.
    return bx >= 0.0f && bx < float(kDesignWidth) && by >= 0.0f && by < float(kDesignHeight);
}

void BoardView::Release()
{
    sceneCamera.reset();
    mainCamera.reset();
    layerCameras.clear();
}

void BoardView::UpdateMousePosition()
{
    if (!engine || !engine->input)
        return;
    // The window position is recorded even when there is no camera to map it through.
    mouseWindowX = engine->input->mouseX;
    mouseWindowY = engine->input->mouseY;
    if (!mainCamera)
        return;
    // A zoom that maps nothing keeps the last position.
    float bx = 0.0f, by = 0.0f;
    if (MapAxis(mouseWindowX, windowWidth, mainCamera->zoomX, float(mainCamera->x), bx))
        mouseBoardX = bx;
    if (MapAxis(mouseWindowY, windowHeight, mainCamera->zoomY, float(mainCamera->y), by))
        mouseBoardY = by;
}

void BoardView::ForgetNodes()
{
    // Only the pointers are dropped; the nodes themselves are neither deleted nor changed.
    hintNode = nullptr;
    hintParticles = nullptr;
    hoverParticles = nullptr;
    decoratedNode = nullptr;
    hoveredNode = nullptr;
}
