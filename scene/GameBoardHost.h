#pragma once

#include <functional>

#include <cstdint>
#include <string>

class BaseGUI;
class FPSRate_;
class GameBoard;
class GameBoardListener;
class WidgetBase;
struct ENG_Camera2d;

// What the board asks of the other parts of the game: quest logic, the
// windows, the puzzles, the scripts. The board holds the scene's side (the
// map, the cameras, the level change's steps, the pause, the frame's order
// and conditions); the game installs the rest (GameBoard::SetDefaultParts,
// see game/GameBoardParts.h), as the engine reaches the game through its
// host. A replacement records or shortens the frame's calls (tests,
// benchmarks, GameBoard::SetParts).
//
// Without one the board runs alone: Init and Finalize set nothing up, the
// frame steps only the scene's own state, every level is known and has no
// map, and no window shows.
class GameBoardHost {
public:
    virtual ~GameBoardHost() = default;

    // ---- Set-up and shut-down (the board's own steps around them stay
    // the board's).
    // The rest of SetResources: quest logic, the windows and the
    // animations' link to the scene.
    virtual void SetResources(GameBoard& board) = 0;
    virtual void Init(GameBoard& board) = 0;
    virtual void Finalize(GameBoard& board) = 0;
    // The board goes: what Init handed over to quest logic goes with it.
    virtual void Release(GameBoard& board) = 0;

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
    // The interface's own pause and resume.
    virtual void GamePaused(BaseGUI& gui, bool paused) = 0;

    // ---- The frame's questions to quest logic and the configuration.
    virtual bool SaveRequested(GameBoard& board) = 0;
    virtual void ForgetSaveRequest(GameBoard& board) = 0;
    // Both clear what they report.
    virtual bool TakeBrokenPlayersList(GameBoard& board) = 0;
    virtual std::wstring TakeSaveFailureNotice(GameBoard& board) = 0;
    virtual bool TakeExitRequest(GameBoard& board) = 0;
    // Whether quest logic shows the board-wide controls.
    virtual bool GuiVisible(GameBoard& board) = 0;

    // ---- The frame's calls: GameBoard::Update and GameBoard::Render decide
    // the order and the conditions, these carry them out.
    // Update.
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual void UpdateFlyingItems() = 0;
    virtual void UpdateParticles() = 0;
    virtual void UpdatePlaylists(bool boardPaused) = 0;
    virtual void UpdateTutorial() = 0;
    virtual void StepFrameRate(FPSRate_& limiter, bool gameStarted) = 0;
    // No tooltip, the default cursor kind and the wait cursor allowed.
    virtual void ResetTooltipAndCursor(BaseGUI& gui) = 0;
    // True when a window took the mouse.
    virtual bool UpdateWidgets(int mouseX, int mouseY) = 0;
    virtual void UpdateZoomZones() = 0;
    virtual void HandleGUIInput(int mouseX, int mouseY) = 0;
    // The cursor's hit area where the mouse is this frame, before anything
    // of the frame tests what lies under it (puzzles, scripts, the scene).
    virtual void PlaceCursor(GameBoardListener& listener) = 0;
    virtual void UpdateMiniGames(int mouseX, int mouseY, bool mouseFree) = 0;
    virtual void UpdateScripts(bool mouseFree) = 0;
    virtual void UpdateListener(GameBoardListener& listener, bool blocked) = 0;
    virtual void UpdateGUI(BaseGUI& gui) = 0;
    virtual void CenterMask(int x, int y) = 0;
    virtual void UpdateMessages() = 0;
    virtual void UpdateVideos() = 0;
    virtual void UpdateAnimations() = 0;
    virtual void SaveGame() = 0;
    // A notice shown at once in the quest message box (a failed save).
    virtual void ShowNotice(const std::wstring& text) = 0;
    virtual void AddMessage(const std::string& textKey) = 0;
    virtual void AskExit(BaseGUI& gui) = 0;

    // Render.
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void ApplyCamera(const ENG_Camera2d& camera) = 0;
    // Whether a zoom zone lives on the layer; with render the layer's open
    // zone draws itself.
    virtual bool IsZoneLayer(int layer, bool render) = 0;
    virtual void RenderLayer(int layer) = 0;
    // The graphic mask (only asked while it is visible).
    virtual void DrawMask() = 0;
    virtual void RenderGUILayer14() = 0;
    // Draws every visible window, oldest first; `beneathModal` runs right
    // before the first visible modal window is drawn (after the last window
    // when none is), so that what it draws lies under that window.
    virtual void RenderWidgets(const std::function<void()>& beneathModal) = 0;
    // Layer 13 in two parts: with `pointers` only the GUI's pointer
    // pictures (the pointers and the item in hand), otherwise the rest.
    virtual void RenderLayer13(bool pointers) = 0;
};
