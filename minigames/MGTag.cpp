/*
 * Runs a sliding-tile puzzle in which the empty cell is itself a hidden tile, so every move is an
 * exchange of two tiles. board_ decides what may move and when the puzzle is solved, items_ glides
 * the nodes, and both use the same tile index. Init reads the tiles and shuffles them, a click
 * goes through TryMove to change board and items together, and OnUpdate moves the items and
 * completes the game once a solved board has come to rest.
 */
#include "minigames/MGTag.h"

#include <climits>

#include "app/Random.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"

namespace {

// Reshuffles of a board whose shuffle keeps ending solved (a board of two
// pieces and an even number of turns always does).
constexpr int kMaxShuffles = 100;

} // namespace

void MGTag::Init()
{
    QUItemManager* quest = Quest();
    if (!quest || quest->gameMode == GameMode::Quest)
        return;
    mPressEnabled = true;
    solveTime_.Clear();
    solved_ = false;
    mixing_ = true;
    VarDB* settings = VarDB::Instance();
    const int speed = settings->GetSpeed("MGTag_Move_Speed", 7, 1, kFastestMove);
    moveSpeed_ = float(speed > 0 ? speed : 7);
    mixMove_ = settings->GetInt("MGTag_Mix_Move", 0) != 0;
    // Each turn is a move of the shuffle: a count of billions would hold the
    // game for minutes.
    const int turns = settings->GetIntInRange("MGTag_Mix_Turns", 50, INT_MIN, 10000);
    mixTurns_ = turns > 0 ? turns : 50;
    // Truncated to whole units: a speed of 7 gives 142.86 + 500, so 642. Faster tiles shorten the
    // wait, but it stays at 500 or more.
    solveDelay_ = int(1000.0f / moveSpeed_ + 500.0f);

    board_.Clear();
    items_.clear();
    for (Node* node : GetNodes("")) {
        if (node->name.find("Move_Block") == std::string::npos)
            continue;
        int col = 0, row = 0;
        if (!TagBoard::ParseTileName(node->name, col, row)) {
            LogWarning("Game: MGTag: tile " + node->name + " names no column and row");
            continue;
        }
        auto item = std::make_shared<MGPuzzleItem>(node, CurrentMap());
        item->Init(true);
        item->motion.moveRate = moveSpeed_;
        // A hidden or unregistered node is entered as the hole. Nodes skipped above reach neither
        // board_ nor items_, which keeps the two lists in step.
        board_.AddTile(col, row, !node->visible || !node->registered);
        items_.push_back(std::move(item));
    }
    board_.UpdateMoveStates();
    ready_ = board_.HasOneHole();
    if (!ready_) {
        LogWarning("Game: MGTag: the board needs exactly one hidden tile; it is not shuffled");
        mixing_ = false;
        mPressEnabled = false;
        return;
    }
    Random& random = PuzzleRandom();
    // Shuffling is repeated only while the board ends up solved. The count rises after each such
    // try, so the hundredth one stops the loop, and a count of 100 with a solved board means that
    // all of them failed.
    int shuffles = 0;
    do {
        const bool moved = board_.Shuffle(mixTurns_, random, [&](int tile) {
            if (mixMove_)
                PlaySound("MGTag_move");
            ExchangeItems(tile, board_.Hole(), mixMove_);
        });
        if (!moved) {
            LogWarning("Game: MGTag: no tile can move; the board is not shuffled");
            break;
        }
    } while (board_.IsSolved() && ++shuffles < kMaxShuffles);
    if (board_.IsSolved() && shuffles == kMaxShuffles)
        LogWarning("Game: MGTag: every shuffle of this board ends solved");
    mixing_ = false;
}

void MGTag::Release()
{
    items_.clear();
    board_.Clear();
    ready_ = false;
}

Node* MGTag::TileNode(int tile) const
{
    return tile >= 0 && size_t(tile) < items_.size() ? items_[size_t(tile)]->GetNode() : nullptr;
}

int MGTag::TileOf(const Node* node) const
{
    if (!node)
        return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->GetNode() == node)
            return int(i);
    return -1;
}

bool MGTag::AnyTileMoving() const
{
    for (const auto& item : items_)
        if (item->IsMoving())
            return true;
    return false;
}

// Changes the items only; the board has to be changed by the caller. It works with targets, not
// with the positions of the moment, so repeated animated exchanges without an update between them
// leave each tile gliding straight to its last target.
void MGTag::ExchangeItems(int a, int b, bool animate)
{
    MGPuzzleItem& first = *items_[size_t(a)];
    MGPuzzleItem& second = *items_[size_t(b)];
    if (animate) {
        std::swap(first.motion.targetX, second.motion.targetX);
        std::swap(first.motion.targetY, second.motion.targetY);
        return;
    }
    const float ax = first.motion.targetX, ay = first.motion.targetY;
    first.SetPosition(-1, second.motion.targetX, second.motion.targetY, 0);
    second.SetPosition(-1, ax, ay, 0);
}

bool MGTag::TryMove(int tile, bool animate)
{
    if (!ready_ || tile < 0 || tile >= board_.Count())
        return false;
    // A click during a glide is dropped, not kept for later.
    if (!mixing_ && AnyTileMoving())
        return false;
    if (board_.At(tile).moveState == TagBoard::kNotNext || tile == board_.Hole())
        return false;
    if (animate)
        PlaySound("MGTag_move");
    const int hole = board_.Hole();
    board_.Move(tile);
    ExchangeItems(tile, hole, animate);
    return true;
}

void MGTag::OnMouseDown(Node* node, int /*button*/)
{
    const int tile = TileOf(node);
    if (tile >= 0)
        TryMove(tile, true);
    // Checked after each click, even one that moved nothing. The last tile may still be gliding
    // when solved_ is set.
    if (ready_ && board_.IsSolved())
        solved_ = true;
}

void MGTag::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    QUItemManager* quest = Quest();
    if (GameHeld() || !quest || quest->gameMode == GameMode::Quest)
        return;
    if (solved_) {
        SetAllInput(false);
        const bool resting = !AnyTileMoving();
        // The delay counts from the first frame that finds all tiles at rest, not from the winning
        // click; the updates below carry that last glide to its end.
        if (resting && !solveTime_.taken)
            solveTime_.Take(Now());
        CompleteWhenDue(solveTime_, resting, { solveDelay_, true });
    }
    for (const auto& item : items_)
        item->Update();
}

void MGTag::AutoSolve()
{
    completeTime = 800;
    SetAllInput(false);
    if (!ready_)
        return;
    // All exchanges are set up at once, so the tiles glide home together; solved_ then lets
    // OnUpdate finish the game.
    for (const auto& [a, b] : board_.SolveSwaps())
        ExchangeItems(a, b, true);
    solved_ = true;
}
