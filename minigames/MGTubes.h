#pragma once

#include "minigames/MiniGame.h"
#include "minigames/TubesBoard.h"

#include <map>
#include <string>

// The pipe puzzle ("MGPipesdoor"): pieces named "C<column>R<row>" + a
// suffix ("_Corner", "_Triangle", "_Line", "_Cross" turn; "_TopOut" ...
// are sources, "_TopIn" ... drains) on an 11 x 8 grid. A left click turns
// a piece a quarter turn forward, a right click back; water escaping
// through an open end shows a leak picture there and "Water_Leaking"
// loops while anything leaks. Every turnable piece starts away from the
// angle the map gives it, which is the solution the skip sets.
class MGTubes : public MiniGameAdd {
public:
    ~MGTubes() override;

    void Init() override;
    void Release() override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void AutoSolve() override;

    const TubesBoard& Board() const { return board_; }
    bool Ready() const { return ready_; }
    bool SolvedTimeSet() const { return solvedTime_.taken; }
    bool LeakSoundOn() const { return leakSoundOn_; }
    // The node of a cell's piece, or null.
    Node* CellNode(int col, int row) const;
    // The node a piece turns: its own for a turnable piece, its kind's
    // template ("t_TB_Top_Tube" ...) for a fixed one, which never turns.
    Node* TurnNode(int col, int row) const;
    // The leak pictures shown now.
    int LeakImageCount() const;

private:
    // The stage kept in mStage.
    TubesStage CurrentStage() const { return TubesStage(mStage); }
    void SetStage(TubesStage stage) { SetState(int(stage)); }

    void FlowPass();
    void ShowParts();
    void StopLeakSound();

    TubesBoard board_;
    bool ready_ = false;
    std::map<std::string, std::pair<int, int>> cellOfName_;
    // Per cell: its node, and its leak pictures by direction.
    std::vector<NodeHandle> cellNodes_;
    std::vector<std::map<int, NodeHandle>> leakImages_;
    NodeHandle leakTemplates_[4];
    // By kind number (2 to 9).
    NodeHandle kindTemplates_[TubesBoard::kLeftTube + 1];
    int leakImageCounter_ = 0;
    float turnSpeed_ = 1.0f;
    bool leakSoundOn_ = false;
    MGTimeStamp solvedTime_;
    bool completionArmed_ = false;
    NodeHandle hovered_;
    int skipCol_ = 0;
    int skipRow_ = 0;
};
