#pragma once

#include "minigames/LensPicture.h"
#include "minigames/MiniGame.h"
#include "scene/MGPuzzleItem.h"

#include <array>
#include <memory>
#include <vector>

// The lens picture ("MGLens"): a picture cut into the pieces "Lens_0" ..
// "Lens_15", which the map places at home. At the first frames the pieces
// glide to sixteen places along the edges, each turned by a random number
// of quarter turns. A left click picks the hovered piece up (a dark
// shadow "t_Sh" trails it), the mouse carries it, a right click turns it
// by 90 degrees and another left click puts it down. A carried piece within
// "MGItemAccuracy" of its home position and angle locks there and gives
// way to its fixed image "t_Lens_<n>" when the map has one. With every
// piece locked the finished picture "t_Puzzle_Complete" fades in over half
// a second while the fixed images fade out, then the puzzle completes.
// Its stages are those of LensStage.
class MGLens : public MiniGameAdd {
public:
    MGLens();
    ~MGLens() override;

    void Init() override;
    void Release() override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void AutoSolve() override;

    // Piece n (0..15), or null when the map has none.
    MGPuzzleItem* Piece(int n) const;
    MGPuzzleItem* Shadow() const { return shadow_.get(); }
    MGPuzzleItem* Hovered() const { return hovered_; }
    bool Holding() const { return holding_; }
    int Stage() const { return mStage; }
    static int LowestZ() { return lowestZ_; }
    const std::array<lens::Place, lens::kPieces>& Places() const { return places_; }

private:
    // The stage kept in mStage.
    LensStage CurrentStage() const { return LensStage(mStage); }
    void SetStage(LensStage stage) { SetState(int(stage)); }

    void Scatter();
    void PlayUpdate(int x, int y);
    bool TryPlace(MGPuzzleItem* piece, bool automatic);
    bool AllPlaced(bool tryPlace);
    void OnSolved();
    // One frame of the finished picture's fade-in; true once it is whole
    // (at once without the picture).
    bool FadeIn();
    void HideShadow();

    std::array<std::unique_ptr<MGPuzzleItem>, lens::kPieces> pieces_;
    std::unique_ptr<MGPuzzleItem> shadow_;
    MGPuzzleItem* hovered_ = nullptr;
    MGPuzzleItem* previous_ = nullptr;
    bool holding_ = false;
    int lastX_ = -1;
    int lastY_ = -1;
    NodeHandle finished_;
    double fade_ = 0.0;
    MGTimeStamp solvedAt_;
    std::array<lens::Place, lens::kPieces> places_ {};
    int dxShadow_ = 10;
    int dyShadow_ = 10;
    int shadowAlpha_ = 128;
    static int lowestZ_;
};
