#pragma once

#include "minigames/CogwheelBoard.h"
#include "minigames/MiniGame.h"

#include <map>
#include <string>
#include <vector>

// The cogwheel sliding puzzle ("MGCogwheel"): the grid of the level map's
// "mg" section ("row" elements, "elements" one digit per cell; see
// CogwheelBoard) is built from seven template nodes of the map: "CW_Cell"
// (its position is the grid's origin, its height the pitch),
// "CW_Cell_Static", "CW_Cell_Hole", "t_CW_Cog", "t_CW_Cog_Start",
// "t_CW_Cog_End" and "t_CW_Cog_Shadow". The board is mixed at the first
// frame by passes of random swaps that leave the central bands of rows and
// columns out of their targets (CogwheelBoard::Mix); a click on a cell
// beside a hole slides it in, and the puzzle is solved when every target
// cog turns. Settings: "MGCogwheel_moveSpeed" (500 px/s),
// "MGCogwheel_rotateSpeed" (20 deg/s), "MGCogwheel_ShadowShift" (5 px),
// "MGCogwheel_nMixClearRows" and "MGCogwheel_nMixClearColumns" (the bands,
// 1 and 1).
class MGCogwheel : public MiniGameAdd {
public:
    // The stages: set up, mixing, playing, solved, skipped, idle.
    enum Stage { SetUp = 0, Skipped = 1, Playing = 2, Idle = 3, Solved = 4, Mixing = 5 };

    ~MGCogwheel() override;

    bool AcceptNode(Node* node) override;
    void Init() override;
    void Release() override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void OnMouseDown(Node* node, int button) override;
    void AutoSolve() override;

    const CogwheelBoard& Board() const { return board_; }
    bool Ready() const { return ready_; }
    // Set up and past the mix.
    bool Mixed() const { return ready_ && mStage != SetUp && mStage != Mixing; }
    // The clickable node of a cell (null for a hole, a fixed or bare cell).
    Node* BodyOf(int cell) const;
    // Whether some cell is still on its way to its place.
    bool Sliding() const;
    float Angle() const { return angle_; }

private:
    struct CellNodes {
        NodeHandle body;
        std::vector<NodeHandle> moving;
        std::vector<NodeHandle> turning;
        std::vector<NodeHandle> shadows;
        float x = 0;
        float y = 0;
    };

    bool FindTemplates();
    bool ReadGrid();
    bool BuildCells();
    Node* AddNode(int cell, const char* templ, int layer, bool turns, bool shadow);
    float GridX(int cell) const;
    float GridY(int cell) const;
    void Place(int cell);
    void ShowPhase(int cell);
    void Mix();
    void Step(float dt);
    void StopRotateSound();

    CogwheelBoard board_;
    bool ready_ = false;
    std::map<std::string, NodeHandle> templates_;
    std::vector<CellNodes> nodes_;
    std::map<const Node*, int> clickable_;
    float originX_ = 0;
    float originY_ = 0;
    int pitch_ = 0;
    int shadowShift_ = 5;
    // The central bands of rows and columns that mixing draws no target
    // from.
    int mixClearRows_ = 1;
    int mixClearColumns_ = 1;
    float angle_ = 0;
    float rotateSpeed_ = 20;
    float moveSpeed_ = 500;
    bool rotateSoundOn_ = false;
    MGTimeStamp solvedTime_;
};
