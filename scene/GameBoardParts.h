#pragma once

#include <cstdint>
#include <string>

class BaseGUI;
class FPSRate_;
class GameBoardListener;
struct ENG_Camera2d;

// The calls the board's frame makes into the other parts of the game, in
// one place: GameBoard::Update and GameBoard::Render decide the order and
// the conditions, these carry the calls out. The board uses this default
// set; a replacement records or shortens them (tests, benchmarks).
class GameBoardParts {
public:
    virtual ~GameBoardParts() = default;

    // Update.
    virtual void Sleep(uint32_t milliseconds);
    virtual void UpdateFlyingItems();
    virtual void UpdateParticles();
    virtual void UpdatePlaylists(bool boardPaused);
    virtual void UpdateTutorial();
    virtual void StepFrameRate(FPSRate_& limiter, bool gameStarted);
    // No tooltip, the default cursor kind and the wait cursor allowed.
    virtual void ResetTooltipAndCursor(BaseGUI& gui);
    // True when a window took the mouse.
    virtual bool UpdateWidgets(int mouseX, int mouseY);
    virtual void UpdateZoomZones();
    virtual void HandleGUIInput(int mouseX, int mouseY);
    virtual void UpdateMiniGames(int mouseX, int mouseY, bool mouseFree);
    virtual void UpdateScripts(bool mouseFree);
    virtual void UpdateListener(GameBoardListener& listener, bool blocked);
    virtual void UpdateGUI(BaseGUI& gui);
    virtual void CenterMask(int x, int y);
    virtual void UpdateMessages();
    virtual void UpdateVideos();
    virtual void UpdateAnimations();
    virtual void SaveGame();
    // A notice shown at once in the quest message box (a failed save).
    virtual void ShowNotice(const std::wstring& text);
    virtual void AddMessage(const std::string& textKey);
    virtual void AskExit(BaseGUI& gui);

    // Render.
    virtual void SetViewport(int x, int y, int width, int height);
    virtual void ApplyCamera(const ENG_Camera2d& camera);
    // Whether a zoom zone lives on the layer; with render the layer's open
    // zone draws itself.
    virtual bool IsZoneLayer(int layer, bool render);
    virtual void RenderLayer(int layer);
    // The graphic mask (only asked while it is visible).
    virtual void DrawMask();
    virtual void RenderGUILayer14();
    virtual void RenderWidgets();
};
