#pragma once

#include "game/GameBoardFrame.h"
#include "tests/scene/SceneTestSupport.h"
#include "widgets/GUI.h"

#include <memory>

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

// A small game in the test's resources folder (two levels: "L1" with a
// door leading to "L2"), a recording GUI, an in-game container and the
// board with the game's frame around it, made by StartBoard and finalised
// at the end.
class BoardTest : public scenetest::SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The board through the owner's step (nothing is loaded yet), the map
    // preloader's worker started as the first level's build starts it; the
    // owner's close ends all of it.
    GameBoard* StartBoard();

    RecordingGUI gui;
    Inventory* inventory = nullptr;
    GameBoard* board = nullptr;
    GameBoardFrame* frame = nullptr;
    test::ScopedClock clock;
};

} // namespace boardtest
