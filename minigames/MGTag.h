#pragma once

#include "minigames/MiniGame.h"
#include "minigames/TagBoard.h"
#include "scene/MGPuzzleItem.h"

#include <memory>
#include <vector>

// The fifteen puzzle ("MGTag"): tiles named "<word>_Move_Block_<col>_<row>"
// on the level's map, the hidden one being the empty cell. A click on a
// tile next to the empty cell slides it there (the two exchange places);
// the board is shuffled by random legal moves at every start and is solved
// when every tile is home. Settings: "MGTag_Move_Speed" (7),
// "MGTag_Mix_Move" (0: the shuffle is not animated), "MGTag_Mix_Turns" (50).
class MGTag : public MiniGameAdd {
public:
    void Init() override;
    void Release() override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void OnMouseDown(Node* node, int button) override;
    void AutoSolve() override;

    const TagBoard& Board() const { return board_; }
    bool IsSolved() const { return solved_; }
    // The tile's node, or null when it is gone.
    Node* TileNode(int tile) const;
    // The tile of a node, or -1.
    int TileOf(const Node* node) const;
    // The tiles to click, in order, that solve the board from here.
    std::vector<int> SolutionClicks() const { return board_.Solve(); }
    int SolveDelay() const { return solveDelay_; }
    // Some tile is still gliding (clicks wait for it).
    bool AnyTileMoving() const;

private:
    bool TryMove(int tile, bool animate);
    void ExchangeItems(int a, int b, bool animate);

    TagBoard board_;
    std::vector<std::shared_ptr<MGPuzzleItem>> items_;
    bool ready_ = false;
    bool mixing_ = false;
    bool solved_ = false;
    float moveSpeed_ = 7.0f;
    int solveDelay_ = 642;
    bool mixMove_ = false;
    int mixTurns_ = 50;
    MGTimeStamp solveTime_;
};
