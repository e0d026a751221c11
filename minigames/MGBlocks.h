#pragma once

#include "minigames/BlocksBoard.h"
#include "minigames/MiniGame.h"

#include <map>
#include <vector>

// The sliding-blocks puzzle ("MGBlocks"): every clickable node whose
// item_id reads "<word>_<H|V>_<column>_<row>_<length>[_key]" is a block of
// a 6 x 6 grid of 84-pixel cells, its picture centred on its cells. A block
// is dragged along its axis into free cells and snaps to whole cells when
// let go; the puzzle is solved when the vertical key block is dropped out
// of the grid's lower edge. A node "t_<item_id>_shadow" moves with its
// block. The grid's top-left corner follows from each block's place and
// cells.
class MGBlocks : public MiniGameAdd {
public:
    struct Record {
        NodeHandle node;
        int index = 0; // into the board
        NodeHandle partner;
        float partnerDx = 0.0f;
        float partnerDy = 0.0f;
    };

    bool AcceptNode(Node* node) override;
    void Init() override;
    void Release() override;
    bool CanDrag(Node* node) override;
    void BeginDrag(Node* node, int x, int y) override;
    void OnDragEnd() override;
    void OnUpdate(int x, int y, bool inputFree) override;

    const BlocksBoard& Board() const { return board_; }
    int OriginX() const { return originX_; }
    int OriginY() const { return originY_; }
    bool Won() const { return winTime_.taken; }
    // The node of a board block, or null.
    Node* BlockNode(int index) const;

private:
    // The stage kept in mStage.
    BlocksStage CurrentStage() const { return BlocksStage(mStage); }
    void SetStage(BlocksStage stage) { SetState(int(stage)); }

    Record* Find(const Node* node);
    void Place(const Record& record);

    BlocksBoard board_;
    std::map<const Node*, Record> records_;
    Record* current_ = nullptr;
    std::optional<BlocksBoard::Range> range_;
    int originX_ = 0;
    int originY_ = 0;
    MGTimeStamp winTime_;
};
