#pragma once

#include "minigames/CoverBoard.h"
#include "minigames/MiniGame.h"
#include "scene/MGPuzzleItem.h"

#include <map>
#include <memory>
#include <vector>

// The board-covering gear ("MGFullboard"): the level map's "mg" section
// gives a 5 x 5 board ("row" elements, the first five characters of
// "elements": a non-zero digit an open cell, 0 a blocked place). The open
// cells are copies of "MGF_Cell" (its position the board's top-left
// place, its size the pitch), the blocked ones of "t_MGF_Block". The first
// click puts the gear ("t_MGF_Gear") on an open cell; each further click
// on an open cell in its row or column sends it that way over every open
// cell up to the next blocked or covered place, laying chain pieces
// ("t_MGF_Chain") and faint marks behind it. Solved when every open cell
// is covered. "MGF_Reset" (with "MGF_Reset_Pressed") rebuilds the board
// when released.
class MGFullboard : public MiniGameAdd {
public:
    enum Stage { Released = 0, Playing = 2, Waiting = 3 };

    ~MGFullboard() override;

    void Init() override;
    void Release() override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseUp(Node* node, int button) override;
    void OnMouseOver(Node* node) override;

    const CoverBoard& Board() const { return board_; }
    bool Ready() const { return ready_; }
    // The open cell's node at a place (null when none).
    Node* CellNode(int row, int column) const;
    Node* Hovered() const;
    bool GearMoving() const { return gear_ && gear_->IsMoving(); }
    // The pieces laid so far (chain pieces and marks), and the blocks.
    size_t ChainCount() const { return chains_.size(); }
    size_t BlockCount() const { return blocks_.size(); }

private:
    struct Cell {
        int row = 0;
        int column = 0;
        std::unique_ptr<MGPuzzleItem> item;
    };

    bool ReadBoard(std::vector<std::string>& rows);
    bool BuildBoard();
    std::unique_ptr<MGPuzzleItem> MakePiece(Node* templ, float x, float y);
    // Drops what the board made, its nodes taken out of the map.
    void ClearBoard();
    void Recollect();
    const Cell* FindCell(const Node* node) const;
    bool Legal(const Cell& cell) const;

    CoverBoard board_;
    MGTimeStamp solvedAt_;
    bool ready_ = false;
    std::vector<std::string> rows_;
    float placeX_[CoverBoard::kSize][CoverBoard::kSize] = {};
    float placeY_[CoverBoard::kSize][CoverBoard::kSize] = {};
    int half_ = 0;
    std::map<const Node*, Cell> cells_;
    std::unique_ptr<MGPuzzleItem> gear_;
    std::unique_ptr<MGPuzzleItem> reset_;
    std::vector<std::unique_ptr<MGPuzzleItem>> chains_;
    std::vector<std::unique_ptr<MGPuzzleItem>> trails_;
    std::vector<std::unique_ptr<MGPuzzleItem>> blocks_;
    NodeHandle cellTemplate_;
    NodeHandle chainTemplate_;
    NodeHandle blockTemplate_;
    NodeHandle gearTemplate_;
    NodeHandle resetNode_;
    NodeHandle resetPressed_;
    NodeHandle hovered_;
};
