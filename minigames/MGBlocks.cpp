/*
 * Ties draggable nodes to the blocks of a BlocksBoard. Init reads blocks from node names and
 * derives the grid's corner from where the nodes stand. A drag passes through CanDrag, which sets
 * current_ and range_, BeginDrag, which confines the drag to that range, and OnDragEnd, which
 * turns the pixel offset into a move on the board. Place then puts the node where the board says,
 * so the board and not the node holds the true position.
 */
#include "minigames/MGBlocks.h"

#include "scene/GameBoard.h"
#include "scene/ParticleNode.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond the screen every place is the same.
int Truncated(float value) { return int(std::trunc(std::clamp(value, -1.0e6f, 1.0e6f))); }

} // namespace

bool MGBlocks::AcceptNode(Node* node) { return node && !dynamic_cast<ParticleNode*>(node); }

void MGBlocks::Init()
{
    Release();
    mPressEnabled = mDragEnabled = mHoverEnabled = true;
    // The grid's corner: each block's centre less the centre of its cells
    // (the smallest where blocks disagree).
    bool found = false;
    // These values stand only if no block is found; the first block replaces them.
    originX_ = 512;
    originY_ = 384;
    for (Node* node : GetNodes("_H_;_V_")) {
        // The records_ test keeps a node that is listed twice from adding a second block to the
        // board.
        if (!node || !node->hitMask || records_.count(node))
            continue;
        const auto block = BlocksBoard::Parse(node->name);
        if (!block)
            continue;
        Record record;
        record.node.Reset(node);
        record.index = board_.Add(*block);
        if (Node* partner = GetNode("t_" + node->name + "_shadow")) {
            record.partner.Reset(partner);
            // Kept so that Place can put the partner back at the same distance from its block.
            record.partnerDx = partner->GetPosX() - node->GetPosX();
            record.partnerDy = partner->GetPosY() - node->GetPosY();
        }
        int cx = 0, cy = 0;
        // With origin 0, 0 this is the centre measured from the grid's corner. If it is (84, 42)
        // and the node stands at (184.7, 142.2), the corner comes out as (100, 100).
        board_.Centre(record.index, 0, 0, cx, cy);
        const int x = Truncated(node->GetPosX()) - cx, y = Truncated(node->GetPosY()) - cy;
        originX_ = found ? std::min(originX_, x) : x;
        originY_ = found ? std::min(originY_, y) : y;
        found = true;
        records_[node] = record;
    }
}

void MGBlocks::Release()
{
    SetStage(BlocksStage::SetUp);
    records_.clear();
    board_.Clear();
    // Pointed into records_, cleared above.
    current_ = nullptr;
    range_.reset();
    winTime_.Clear();
}

Node* MGBlocks::BlockNode(int index) const
{
    for (const auto& [key, record] : records_)
        if (record.index == index)
            return record.node.Get();
    return nullptr;
}

// Null also for a known block whose node has gone, so CanDrag may use the node freely.
MGBlocks::Record* MGBlocks::Find(const Node* node)
{
    auto found = records_.find(node);
    return found == records_.end() || !found->second.node.Get() ? nullptr : &found->second;
}

bool MGBlocks::CanDrag(Node* node)
{
    // Cleared first, so a refused drag leaves no block for BeginDrag or OnDragEnd to act on.
    current_ = nullptr;
    range_.reset();
    Record* record = Find(node);
    if (!record || board_.Solved())
        return false;
    range_ = board_.DragRange(record->index, originX_, originY_, Truncated(node->GetPosX()),
        Truncated(node->GetPosY()));
    if (!range_) {
        PlaySound("Undragable");
        return false;
    }
    current_ = record;
    return true;
}

void MGBlocks::BeginDrag(Node* node, int x, int y)
{
    drag.Reset();
    drag.grabX = drag.currentX = x;
    drag.grabY = drag.currentY = y;
    drag.dx = drag.dy = 0;
    drag.AddNode(node);
    if (current_ && range_) {
        if (Node* partner = current_->partner.Get())
            drag.AddNode(partner);
        // SetArea takes a width and a height: a range from left 100 to right 352 is passed as 252
        // wide.
        drag.SetArea(range_->left, range_->top, range_->right - range_->left, range_->bottom - range_->top);
    }
    drag.directions = 15;
    PlaySound("Start_Drag");
}

void MGBlocks::Place(const Record& record)
{
    Node* node = record.node.Get();
    if (!node)
        return;
    int cx = 0, cy = 0;
    board_.Centre(record.index, originX_, originY_, cx, cy);
    // Along its axis only: the block keeps its place across it.
    const bool vertical = board_.At(record.index).vertical;
    const float x = vertical ? node->GetPosX() : float(cx);
    const float y = vertical ? float(cy) : node->GetPosY();
    node->SetPosition(x, y, node->GetZ());
    if (Node* partner = record.partner.Get())
        partner->SetPosition(x + record.partnerDx, y + record.partnerDy, partner->GetZ());
}

void MGBlocks::OnDragEnd()
{
    PlaySound("Finish_Drag");
    Record* record = current_;
    current_ = nullptr;
    range_.reset();
    if (!record || !record->node.Get() || board_.Solved())
        return;
    Node* node = record->node.Get();
    int cx = 0, cy = 0;
    // The board still holds the cells from before the drag, so the offset is the distance dragged
    // along the block's axis.
    board_.Centre(record->index, originX_, originY_, cx, cy);
    const bool vertical = board_.At(record->index).vertical;
    const int offset = vertical ? Truncated(node->GetPosY()) - cy : Truncated(node->GetPosX()) - cx;
    const int cells = BlocksBoard::CellsFor(offset);
    // A true result from Move means the puzzle is solved.
    if (cells != 0 && board_.Move(record->index, cells)) {
        SetAllInput(false);
        winTime_.Take(Now());
        SetStage(BlocksStage::Solved);
    }
    // Reached with or without a move: a block let go too near its old cells slides back onto them.
    Place(*record);
}

void MGBlocks::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (GameHeld())
        return;
    // Set-up and mixing each last one frame and change no block. While playing, the drag calls do
    // all the work.
    switch (CurrentStage()) {
    case BlocksStage::SetUp:
        SetStage(BlocksStage::Mixing);
        break;
    case BlocksStage::Solved:
        CompleteWhenDue(winTime_);
        break;
    case BlocksStage::Mixing:
        SetStage(BlocksStage::Playing);
        break;
    default:
        break;
    }
}
