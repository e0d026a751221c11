#pragma once

#include "scene/GameBoardHost.h"

#include <cstdint>
#include <string>

class GameBoard;

// The game's own parts behind the board (scene/GameBoardHost.h tells what
// the board asks): quest logic, the windows, the puzzles, the scripts and
// the Lua host, wired together when the board is set up and shut down in
// order when it is finalised. Install gives a board its default parts; a
// replacement derives from this class and records or shortens the frame's
// calls (tests, benchmarks).
class GameBoardParts : public GameBoardHost {
public:
    // The board's default parts (kept until the board goes).
    static void Install(GameBoard& board);

    // Set-up and shut-down.
    void SetResources(GameBoard& board) override;
    void Init(GameBoard& board) override;
    void Finalize(GameBoard& board) override;
    void Release(GameBoard& board) override;

    // Level changes.
    bool IsKnownLevel(const std::string& levelId) override;
    std::string LevelMapFile(const std::string& levelId) override;
    std::string CurrentLevelId() override;
    void LoadRequestedLevel(GameBoard& board) override;
    void SavePlayers(GameBoard& board) override;
    void EnterLevel(GameBoard& board, const std::string& levelId) override;
    WidgetBase* FindFadeWindow() override;
    void HideWindowNow(WidgetBase& window) override;
    void RequestWindow(WidgetBase& window, bool show) override;

    // Pause.
    bool IsWindowShown(const char* name) override;
    bool PauseExtrasMusic(bool paused) override;
    void GamePaused(BaseGUI& gui, bool paused) override;

    // The frame's questions.
    bool SaveRequested(GameBoard& board) override;
    void ForgetSaveRequest(GameBoard& board) override;
    bool TakeBrokenPlayersList(GameBoard& board) override;
    std::wstring TakeSaveFailureNotice(GameBoard& board) override;
    bool TakeExitRequest(GameBoard& board) override;
    bool GuiVisible(GameBoard& board) override;

    // Update.
    void Sleep(uint32_t milliseconds) override;
    void UpdateFlyingItems() override;
    void UpdateParticles() override;
    void UpdatePlaylists(bool boardPaused) override;
    void UpdateTutorial() override;
    void StepFrameRate(FPSRate_& limiter, bool gameStarted) override;
    void ResetTooltipAndCursor(BaseGUI& gui) override;
    bool UpdateWidgets(int mouseX, int mouseY) override;
    void UpdateZoomZones() override;
    void HandleGUIInput(int mouseX, int mouseY) override;
    void PlaceCursor(GameBoardListener& listener) override;
    void UpdateMiniGames(int mouseX, int mouseY, bool mouseFree) override;
    void UpdateScripts(bool mouseFree) override;
    void UpdateListener(GameBoardListener& listener, bool blocked) override;
    void UpdateGUI(BaseGUI& gui) override;
    void CenterMask(int x, int y) override;
    void UpdateMessages() override;
    void UpdateVideos() override;
    void UpdateAnimations() override;
    void SaveGame() override;
    void ShowNotice(const std::wstring& text) override;
    void AddMessage(const std::string& textKey) override;
    void AskExit(BaseGUI& gui) override;

    // Render.
    void SetViewport(int x, int y, int width, int height) override;
    void ApplyCamera(const ENG_Camera2d& camera) override;
    bool IsZoneLayer(int layer, bool render) override;
    void RenderLayer(int layer) override;
    void DrawMask() override;
    void RenderGUILayer14() override;
    void RenderWidgets(const std::function<void()>& beneathModal) override;
    void RenderLayer13(bool pointers) override;
};
