#pragma once

#include "game/GameBoardParts.h"
#include "tests/scene/SceneTestSupport.h"
#include "widgets/GUI.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class GameBoard;
class Inventory;

namespace boardtest {

// A GUI that counts what the board and its listener ask of it.
class RecordingGUI : public GUI {
public:
    void StartClickPenalty() override { ++penaltyStarts; }
    void OnPauseGame() override
    {
        ++pauses;
        BaseGUI::OnPauseGame();
    }
    void OnUnPauseGame() override
    {
        ++resumes;
        BaseGUI::OnUnPauseGame();
    }
    void AskExit() override { ++exitQuestions; }

    int penaltyStarts = 0;
    int pauses = 0;
    int resumes = 0;
    int exitQuestions = 0;
};

// The calls of the board's frame as readable lines ("widgets", "layer 3",
// "camera L3", ...), carried out by nothing.
class RecordingParts : public GameBoardParts {
public:
    explicit RecordingParts(GameBoard& board) : board_(board) {}

    void Sleep(uint32_t milliseconds) override;
    void UpdateFlyingItems() override { Add("flying items"); }
    void UpdateParticles() override { Add("particles"); }
    void UpdatePlaylists(bool paused) override;
    void UpdateTutorial() override { Add("tutorial"); }
    void StepFrameRate(FPSRate_& limiter, bool started) override;
    void ResetTooltipAndCursor(BaseGUI&) override { Add("tooltip and cursor"); }
    bool UpdateWidgets(int x, int y) override;
    void UpdateZoomZones() override { Add("zoom zones"); }
    void HandleGUIInput(int x, int y) override;
    void PlaceCursor(GameBoardListener&) override { Add("cursor"); }
    void UpdateMiniGames(int x, int y, bool mouseFree) override;
    void UpdateScripts(bool mouseFree) override;
    void UpdateListener(GameBoardListener&, bool blocked) override;
    void UpdateGUI(BaseGUI&) override { Add("gui"); }
    void CenterMask(int x, int y) override;
    void UpdateMessages() override;
    void UpdateVideos() override { Add("videos"); }
    void UpdateAnimations() override { Add("animations"); }
    void SaveGame() override { Add("save"); }
    void AddMessage(const std::string& key) override { Add("message " + key); }
    void AskExit(BaseGUI&) override { Add("ask exit"); }

    void SetViewport(int x, int y, int width, int height) override;
    void ApplyCamera(const ENG_Camera2d& camera) override;
    bool IsZoneLayer(int layer, bool) override { return zoneLayers.count(layer) != 0; }
    void RenderLayer(int layer) override { Add("layer " + std::to_string(layer)); }
    void DrawMask() override { Add("mask"); }
    void RenderGUILayer14() override { Add("gui 14"); }
    // The windows, with what goes beneath the first modal one where the
    // windows say (here: after them).
    void RenderWidgets(const std::function<void()>& beneathModal) override
    {
        Add("widgets");
        beneathModal();
    }
    void RenderLayer13(bool pointers) override { Add(pointers ? "pointers 13" : "layer 13"); }

    std::vector<std::string> calls;
    bool widgetTakesMouse = false;
    // Runs where scripts and effects would change the game's state during
    // the frame (at the message step).
    std::function<void()> duringFrame;
    std::set<int> zoneLayers;

private:
    void Add(const std::string& call) { calls.push_back(call); }

    GameBoard& board_;
};

// A small game in the test's resources folder (two levels: "L1" with a
// door leading to "L2"), a recording GUI, an in-game container and the
// board, set up and initialised by StartBoard and finalised at the end.
class BoardTest : public scenetest::SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // SetResources and Init (nothing is loaded yet).
    GameBoard* StartBoard();

    RecordingGUI gui;
    Inventory* inventory = nullptr;
    GameBoard* board = nullptr;
    test::ScopedClock clock;
};

} // namespace boardtest
