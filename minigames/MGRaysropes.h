#pragma once

#include "minigames/LensRays.h"
#include "minigames/MiniGame.h"
#include "scene/MGPuzzleItem.h"

#include <memory>
#include <string>
#include <vector>

class ENG_Surface;

// The rays and lenses puzzle ("MGRaysropes"): movable lenses joined in
// pairs by rays; the player drags the lenses until every target lens of
// the round is lit by some ray. The rounds, their solutions and the play
// area come from the "mg" element of the level's map; between two rounds
// the pieces fade out and the next round's fade in.
class MGRaysropes : public MiniGameAdd {
public:
    void Init() override;
    void Release() override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void AutoSolve() override;
    void BeginDrag(Node* node, int x, int y) override;
    bool CanDrag(Node* node) override;
    void OnDragEnd() override;

    bool Ready() const { return ready_; }
    const LensRound& Round() const { return round_; }
    // The round whose pieces are on the board, and the round played.
    size_t ShownRound() const { return shownRound_; }
    size_t CurrentRound() const { return current_; }
    size_t RoundCount() const { return loaded_.size(); }
    const LensRoundLayout& Solution(size_t round) const { return loaded_[round]; }
    bool RoundChangeRunning() const { return changeRunning_; }
    const LensMargins& Margins() const { return margins_; }
    Node* LensNode(int lens) const;
    Node* TargetNode(int target) const;
    Node* RayNode(int ray) const;
    // Where a lens must go in the solution of the round on the board.
    LensPoint SolutionOf(int lens) const;

private:
    // The stage kept in mStage.
    RaysStage CurrentStage() const { return RaysStage(mStage); }
    void SetStage(RaysStage stage) { SetState(int(stage)); }

    bool LoadRounds();
    bool SetupRound();
    Node* CloneTemplate(const std::string& templ, int number);
    void RemovePieceNode(Node* node);
    void LayoutRay(size_t ray, LensPoint a, LensPoint b);
    bool UpdateLitLenses();
    void ShowLit(size_t target, bool lit);
    bool NextRound();
    bool UpdateRoundChange();
    void SetPiecesAlpha(int alpha);
    void ShowSolution();

    std::vector<LensRoundLayout> loaded_;
    std::vector<LensRoundLayout> played_;
    size_t current_ = 0;
    size_t shownRound_ = 0;
    LensRound round_;
    std::vector<std::shared_ptr<MGPuzzleItem>> lensItems_;
    std::vector<std::shared_ptr<MGPuzzleItem>> rayItems_;
    std::vector<std::shared_ptr<MGPuzzleItem>> targetItems_;
    std::vector<bool> targetShowsLit_;
    std::vector<ENG_Surface*> targetFirstImage_;
    ENG_Surface* litImage_ = nullptr;
    LensMargins margins_;
    unsigned delay_ = 0;
    float radius_ = 0.0f;
    int lensMargin_ = 0;
    bool ready_ = false;
    bool dragging_ = false;
    NodeHandle draggedNode_;
    int draggedLens_ = -1;
    NodeHandle hovered_;
    bool allLit_ = false;
    MGTimeStamp changeStart_;
    bool changeRunning_ = false;
    bool fadingOut_ = false;
};
