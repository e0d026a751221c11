#pragma once

#include "minigames/MiniGame.h"
#include "minigames/SumSquareBoard.h"
#include "scene/MGPuzzleItem.h"

#include <map>
#include <memory>
#include <vector>

class ENG_Surface;

// The sum square ("MGSumSquare"): sixteen numbered tiles on a 4 x 4 board
// of four 2 x 2 quarters; solved when every quarter sums to 34. The map
// lists one node, then the sixteen tiles (each named by its number; their
// places in the map are the layout the skip restores), then the rest: the
// text template "t_default_item_text" (cloned as each tile's number), the
// picture "right_surface" (a tile of a quarter at 34 shows it), the sum
// texts "t_square_sum1" to "4" and "t_right_sum_text" (its tint colours a
// sum at 34). A click selects a tile, a click on a second one swaps them.
class MGSumSquare : public MiniGameAdd {
public:
    MGSumSquare();
    ~MGSumSquare() override;

    bool CanDrag(Node*) override { return true; }
    bool AcceptNode(Node*) override { return true; }
    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    const SumSquareBoard& Board() const { return board_; }
    // The node of a board tile, or null.
    Node* TileNode(int index) const;
    bool Solved() const { return solvedTime_.taken; }
    bool Moving() const { return moving_; }
    int Selected() const;

private:
    // The stage kept in mStage.
    SumSquareStage CurrentStage() const { return SumSquareStage(mStage); }
    void SetStage(SumSquareStage stage) { SetState(int(stage)); }

    struct Record {
        std::unique_ptr<MGPuzzleItem> item;
        ENG_Surface* normal = nullptr;
    };
    int TileOf(const Node* node) const;
    // Pictures and sums follow the board; true when every quarter is 34.
    bool UpdateImages();
    void ShowSurface(Record& record, ENG_Surface* surface);
    void SwapInstantly(int a, int b);
    void Highlight(int tile, bool on);
    void EnterSolved();

    SumSquareBoard board_;
    std::vector<Record> records_; // by board index
    std::vector<NodeHandle> sums_;
    NodeHandle rightSurface_;
    uint32_t normalColour_ = 0;
    uint32_t rightColour_ = 0;
    int hovered_ = -1;
    int previous_ = -1;
    int lastClicked_ = -1;
    bool moving_ = false;
    MGTimeStamp solvedTime_;
};
