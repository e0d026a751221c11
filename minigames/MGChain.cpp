#include "minigames/MGChain.h"

#include "minigames/RotationRules.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/ParticleNode.h"

namespace {

// Raised to the pieces' largest z at every start and by every turn.
int g_topZ = 0;


} // namespace

int MGChain::TopZ() { return g_topZ; }

void MGChain::Init()
{
    Release();
    LMap* map = CurrentMap();
    if (!nodeList || !map)
        return;
    // Pieces are the level map's own clickable nodes, hidden ones too (not
    // the frame's, nor the particle effects every map carries, which no
    // player can turn: the puzzle could never be solved).
    for (const NodeHandle& handle : *nodeList) {
        Node* node = handle.Get();
        if (!node || !node->hitMask || dynamic_cast<ParticleNode*>(node) || map->GetNode(node->name) != node)
            continue;
        auto piece = std::make_shared<MGPuzzleItem>(node, CurrentMap());
        g_topZ = std::max(g_topZ, node->GetZ());
        piece->Init(true);
        homes_.push_back(piece->motion.homeAngle);
        pieces_.push_back(std::move(piece));
    }
    const std::vector<float> mixed = rotation::Mixed(homes_, PuzzleRandom());
    for (size_t i = 0; i < pieces_.size(); ++i)
        pieces_[i]->SetAngle(mixed[i], true);
    mPressEnabled = true;
    mHoverEnabled = true;
}

void MGChain::Release()
{
    pieces_.clear();
    homes_.clear();
    hovered_ = nullptr;
    winTime_.Clear();
}

MGPuzzleItem* MGChain::Find(const Node* node) const
{
    if (!node)
        return nullptr;
    for (const auto& piece : pieces_)
        if (piece->GetNode() == node)
            return piece.get();
    return nullptr;
}

bool MGChain::Solved() const
{
    if (pieces_.empty())
        return false;
    std::vector<float> angles;
    for (const auto& piece : pieces_) {
        Node* node = piece->GetNode();
        if (!node || piece->IsRotating())
            return false;
        angles.push_back(node->GetAngleZ());
    }
    return rotation::AllHome(angles, homes_);
}

void MGChain::OnMouseDown(Node* node, int button)
{
    // Presses come only with free input, so a click on the skip button
    // turns nothing.
    MGPuzzleItem* piece = Find(node);
    if (!piece || winTime_.taken || (button != 0 && button != 1))
        return;
    piece->motion.targetAngle = rotation::Turned(piece->motion.targetAngle, button);
    ++g_topZ;
    piece->SetPosition(g_topZ, node->GetPosX(), node->GetPosY(), 1);
    PlaySound("MGCastle_rotate");
}

void MGChain::OnMouseOver(Node* node)
{
    MGPuzzleItem* piece = winTime_.taken ? nullptr : Find(node);
    if (piece == hovered_)
        return;
    if (hovered_)
        hovered_->SetHighlight(false);
    hovered_ = piece;
    if (hovered_)
        hovered_->SetHighlight(true);
}

void MGChain::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (GameHeld())
        return;
    for (const auto& piece : pieces_)
        piece->Update();
    if (!winTime_.taken && Solved()) {
        winTime_.Take(Now());
        PlaySound("MGCastle_unlock");
        SetAllInput(false);
        if (hovered_)
            hovered_->SetHighlight(false);
        hovered_ = nullptr;
    }
    CompleteWhenDue(winTime_);
}

void MGChain::AutoSolve()
{
    // Each piece turns the short way back to its own home angle.
    for (const auto& piece : pieces_)
        piece->motion.targetAngle = piece->motion.angle + piece->motion.TurnToHome();
}
