// The board's listener, the scene's side: the cameras, the mouse mapped onto
// the board, the timers and the cheat switches. The frame that routes the
// mouse to quest logic and the windows is the game's
// (game/GameBoardListener.cpp).
#include "scene/GameBoardListener.h"

#include "app/DesignSize.h"
#include "app/Platform.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "scene/ComplexNodeManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMainCameraLayer = 14;
constexpr int kSceneCameraLayer = -1;

GameBoardListener::WindowScaler g_windowScaler = nullptr;

} // namespace

// NaN and infinity fail isfinite, and zero or negative values fail the comparison, so the division
// by the zoom in FromCentre gets a positive, finite number.
bool GameBoardListener::UsableZoom(float zoom) { return std::isfinite(zoom) && zoom > 0.0f; }

// The half size is an integer division, so an odd size of 769 has its centre at 384.
float GameBoardListener::FromCentre(int window, int size, float zoom) { return float(window - size / 2) * (1.0f / zoom); }

// On failure out keeps the caller's value, which UpdateMousePosition relies on. With a window 2048
// wide, zoom 2 and the camera at 512, pixel 0 gives -1024 * 0.5 + 512 = 0 and pixel 2047 gives
// 1023.5.
bool GameBoardListener::MapAxis(int window, int size, float zoom, float camera, float& out)
{
    if (!UsableZoom(zoom))
        return false;
    out = FromCentre(window, size, zoom) + camera;
    return true;
}

// The scaler is one pointer for the whole program, not one per listener, and a null one makes
// ResetCameras skip that step.
void GameBoardListener::SetWindowScaler(WindowScaler scaler) { g_windowScaler = scaler; }

GameBoardListener::GameBoardListener() : engine(CEngineLib::Instance()) { LoadDebugSettings(); }

GameBoardListener::~GameBoardListener() = default;

// Outside debug mode cheatsOn is left as it was, which during construction means its initial
// false.
void GameBoardListener::LoadDebugSettings()
{
    VarDB* settings = VarDB::Instance();
    debugMode = settings->GetInt("DebugModeEnabled", 0) != 0;
    if (debugMode)
        cheatsOn = settings->GetInt("CheatsOn", 1) != 0;
}

void GameBoardListener::ApplyCheatSettings(const std::wstring& playerName)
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

// The lookup uses find, so asking for an unknown layer adds no empty entry to the map. The
// listener keeps ownership of the camera, and the pointer dies with Release.
ENG_Camera2d* GameBoardListener::GetLayerCamera(int layer)
{
    if (layer == kMainCameraLayer)
        return mainCamera.get();
    if (layer == kSceneCameraLayer)
        return sceneCamera.get();
    auto found = layerCameras.find(layer);
    return found == layerCameras.end() ? nullptr : found->second.camera.get();
}

void GameBoardListener::ResetCameras(bool withSceneCamera)
{
    if (!mainCamera || !sceneCamera)
        return;
    // A 1280 x 720 window gives 1.25 across and 0.9375 down. Without stretching both become
    // 0.9375, so the whole board fits and keeps its proportions.
    float zoomX = float(windowWidth) / float(kDesignWidth);
    float zoomY = float(windowHeight) / float(kDesignHeight);
    if (!engine || !engine->stretch)
        zoomX = zoomY = std::min(zoomX, zoomY);

    // The scene camera and the layer cameras land on the same centre as the main camera, so no
    // position offset remains to be carried over and the applied one returns to zero.
    if (withSceneCamera) {
        sceneCamera->x = 512;
        sceneCamera->y = 384;
        SetLayerPositions(512, 384, false, false);
        appliedX = 0;
        appliedY = 0;
    }
    mainCamera->x = 512;
    mainCamera->y = 384;
    // Scene and main camera get equal zooms and angles below, so their difference is zero. The
    // applied values must say so too, or the next SyncLayerCameras would take an old offset off
    // the freshly reset layers.
    appliedZoomX = 0.0f;
    appliedZoomY = 0.0f;
    appliedAngle = 0.0f;
    mainCamera->zoomX = sceneCamera->zoomX = zoomX;
    mainCamera->zoomY = sceneCamera->zoomY = zoomY;
    SetLayerZooms(zoomX, zoomY, false);

    // Windows and zoom zones don't hang on these cameras, so the new zoom is handed to them
    // separately. The zone manager is only looked up with Peek when none was set, and is skipped
    // when there is none.
    if (g_windowScaler)
        g_windowScaler(zoomX, zoomY);
    if (ComplexNodeManager* zoneManager = zones ? zones : ComplexNodeManager::Peek())
        zoneManager->SetZoom(zoomX, zoomY);

    mainCamera->angle = 0.0f;
    sceneCamera->angle = 0.0f;
    SetLayerAngles(0.0f, false);
}

// Works with the difference between scene and main camera and passes on only what changed since
// the last call. If the scene camera goes from 512 to 532 with the main camera at 512, the layers
// move by 20; at 522 next, they move by 10 - 20 = -10. A layer's own offset survives because only
// such steps are added.
void GameBoardListener::SyncLayerCameras()
{
    if (!mainCamera || !sceneCamera)
        return;
    int dx = sceneCamera->x - mainCamera->x;
    int dy = sceneCamera->y - mainCamera->y;
    float dzx = sceneCamera->zoomX - mainCamera->zoomX;
    float dzy = sceneCamera->zoomY - mainCamera->zoomY;
    float da = sceneCamera->angle - mainCamera->angle;
    if (dx != appliedX || dy != appliedY) {
        SetLayerPositions(dx - appliedX, dy - appliedY, true, true);
        appliedX = dx;
        appliedY = dy;
    }
    // Zooms are compared as differences, not ratios. A change of up to 0.001 is not applied yet,
    // but the applied value stays as well, so slow changes add up until they pass the threshold.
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

// Every entry in the map must hold a camera, since it is used unchecked here and in the two
// methods below. With an empty map nothing happens.
void GameBoardListener::SetLayerZooms(float zoomX, float zoomY, bool relative)
{
    for (auto& [layer, entry] : layerCameras) {
        entry.camera->zoomX = relative ? entry.camera->zoomX + zoomX : zoomX;
        entry.camera->zoomY = relative ? entry.camera->zoomY + zoomY : zoomY;
    }
}

// Each axis has its own switch, so one can be shifted while the other is set to a fixed position.
void GameBoardListener::SetLayerPositions(int x, int y, bool relativeX, bool relativeY)
{
    for (auto& [layer, entry] : layerCameras) {
        entry.camera->x = relativeX ? entry.camera->x + x : x;
        entry.camera->y = relativeY ? entry.camera->y + y : y;
    }
}

void GameBoardListener::SetLayerAngles(float angle, bool relative)
{
    for (auto& [layer, entry] : layerCameras)
        entry.camera->angle = relative ? entry.camera->angle + angle : angle;
}

// The upper edges are excluded: 1023.5 is on the board, 1024 is not. Without a main camera or a
// usable zoom no point counts as on it.
bool GameBoardListener::IsOnBoard(int x, int y) const
{
    if (!mainCamera)
        return false;
    float bx = 0.0f, by = 0.0f;
    if (!MapAxis(x, windowWidth, mainCamera->zoomX, float(mainCamera->x), bx)
        || !MapAxis(y, windowHeight, mainCamera->zoomY, float(mainCamera->y), by))
        return false;
    return bx >= 0.0f && bx < float(kDesignWidth) && by >= 0.0f && by < float(kDesignHeight);
}

// The cameras are owned and destroyed here, while quest and sound are only borrowed and merely
// forgotten. Afterwards the camera methods find null or an empty map and do nothing.
void GameBoardListener::Release()
{
    sceneCamera.reset();
    mainCamera.reset();
    layerCameras.clear();
    quest = nullptr;
    sound = nullptr;
}

void GameBoardListener::UpdateMousePosition()
{
    if (!engine || !engine->input)
        return;
    // The window position is stored even without a main camera; only the board position needs one.
    mouseWindowX = engine->input->mouseX;
    mouseWindowY = engine->input->mouseY;
    if (!mainCamera)
        return;
    // A zoom that maps nothing keeps the last position.
    float bx = 0.0f, by = 0.0f;
    // The axes are mapped independently, so one with an unusable zoom doesn't hold back the other.
    if (MapAxis(mouseWindowX, windowWidth, mainCamera->zoomX, float(mainCamera->x), bx))
        mouseBoardX = bx;
    if (MapAxis(mouseWindowY, windowHeight, mainCamera->zoomY, float(mainCamera->y), by))
        mouseBoardY = by;
}

void GameBoardListener::StartTimer(const char* name)
{
    if (timers)
        timers->StartTimer(name);
}

void GameBoardListener::StopTimer(const char* name)
{
    if (timers)
        timers->StopTimer(name);
}

bool GameBoardListener::TimerRunning(const char* name) const { return timers && timers->IsRunning(name); }

// Zero also stands for a missing timer manager, so it doesn't prove that a timer has just started.
int64_t GameBoardListener::TimerElapsed(const char* name) const { return timers ? timers->GetTime(name) : 0; }

// Only the hint node is dropped here; the particle nodes and the hovered node stay until
// ForgetNodes.
void GameBoardListener::ResetHintAndPenalty()
{
    hintNode = nullptr;
    StopTimer(kIdleClickTimer);
    StopTimer(kShowTimer);
    StopTimer(kPenaltyTimer);
}

// These are plain pointers that don't keep a node alive, so this has to run before the map's nodes
// go away. Nothing is stopped or deleted here.
void GameBoardListener::ForgetNodes()
{
    hintNode = nullptr;
    hintParticles = nullptr;
    hoverParticles = nullptr;
    decoratedNode = nullptr;
    hoveredNode = nullptr;
}
