#pragma once

#include "minigames/MiniGame.h"
#include "scene/MGPuzzleItem.h"

#include <memory>
#include <vector>

// The rotating-pieces puzzle (registered as "MGCastle"): every clickable
// node is a piece that starts turned away from its map angle by whole
// quarters; a left click turns it a quarter forward, a right click back,
// and the puzzle is solved when every piece shows its map angle again.
// The piece turned last is drawn above the others.
class MGChain : public MiniGameAdd {
public:
    bool AcceptNode(Node* node) override { return node && node->hitMask; }
    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    int PieceCount() const { return int(pieces_.size()); }
    MGPuzzleItem* Piece(int i) const { return pieces_[size_t(i)].get(); }
    bool Won() const { return winTime_.taken; }
    static int TopZ();

private:
    MGPuzzleItem* Find(const Node* node) const;
    bool Solved() const;

    std::vector<std::shared_ptr<MGPuzzleItem>> pieces_;
    std::vector<float> homes_;
    MGPuzzleItem* hovered_ = nullptr;
    MGTimeStamp winTime_;
};
