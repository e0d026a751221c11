/*
 * Keeps input and judgement apart. A press only moves a ring's target angle and raises turned_;
 * the frame step waits until rings and particles rest, then lets rules_ judge the angles and sends
 * off a particle for each symbol just completed. The same step moves the items and reveals a
 * symbol once its particle has landed. Until Init has set playable_, presses, hovering and the
 * frame step return at once.
 */
#include "minigames/MGFontain.h"

#include "app/SystemDebug.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/ParticleNode.h"

#include <string>

namespace {

// Lets a particle effect run out instead of repeating. For any other type of node the cast yields
// null and nothing changes.
void StopLooping(Node* node)
{
    if (auto* particles = dynamic_cast<ParticleNode*>(node))
        particles->loop = false;
}

} // namespace

MGFontain::MGFontain()
{
    mPressEnabled = true;
    mHoverEnabled = true;
}

MGFontain::~MGFontain() = default;

// Every missing ring and a missing t_fly are logged before giving up, and nothing is cloned into
// the map until all of them are found.
void MGFontain::Init()
{
    Release();
    mPressEnabled = mHoverEnabled = true;
    LMap* map = CurrentMap();
    if (!map)
        return;
    Node* rings[FountainRings::kRings] = {};
    bool complete = true;
    for (int i = 0; i < FountainRings::kRings; ++i) {
        const std::string name = "Ring_" + std::to_string(i);
        rings[i] = FindNode(name);
        if (!rings[i]) {
            LogWarning("Game: MGFontain: the level has no " + name + "; the ring fountain cannot be played");
            complete = false;
        }
    }
    Node* flyTemplate = FindNode("t_fly");
    if (!flyTemplate) {
        LogWarning("Game: MGFontain: the level has no t_fly; the ring fountain cannot be played");
        complete = false;
    }
    if (!complete)
        return;
    Node* endTemplate = FindNode("t_end");
    for (const FountainRings::Symbol& entry : FountainRings::Table()) {
        const std::string id = std::to_string(entry.id);
        Node* node = FindNode(id);
        // The node is tested before rules_.Add, so the rules never learn of a symbol that has no
        // node to show.
        if (!node || !rules_.Add(entry.id))
            continue;
        Symbol& symbol = symbols_[entry.id];
        node->SetVisible(false);
        symbol.item = std::make_unique<MGPuzzleItem>(node, map);
        symbol.item->Init(true);
        symbol.item->SetAlpha(0);
        // Copies are named apart from the symbols ("0" would otherwise be
        // the burst and the flight of symbol 0 as well).
        if (endTemplate) {
            // Symbol 60 gets the burst 600_end and the flight 6000_fly. t_end is optional: without
            // it the symbol completes with no burst.
            Node* end = endTemplate->Clone(std::to_string(10 * entry.id) + "_end");
            if (end && end != endTemplate) {
                map->AddNode(end);
                StopLooping(end);
                end->SetPosition(node->GetPosX(), node->GetPosY(), -1);
                end->SetVisible(false);
                symbol.end = NodeHandle(end);
            }
        }
        Node* fly = flyTemplate->Clone(std::to_string(100 * entry.id) + "_fly");
        if (fly && fly != flyTemplate) {
            map->AddNode(fly);
            StopLooping(fly);
            fly->SetVisible(false);
            symbol.fly = std::make_unique<MGPuzzleItem>(fly, map);
            symbol.fly->Init(false);
        }
    }
    for (int i = 0; i < FountainRings::kRings; ++i) {
        rings_[i] = std::make_unique<MGPuzzleItem>(rings[i], map);
        rings_[i]->Init(true);
        bool snapped = false;
        // Clicks turn by whole steps only, so a ring that started between two settings would stay
        // between them for good.
        const int angle = FountainRings::Snap(rings_[i]->motion.targetAngle, snapped);
        if (snapped) {
            LogWarning("Game: MGFontain: Ring_" + std::to_string(i) + " starts at "
                + std::to_string(rings_[i]->motion.targetAngle) + " degrees, not a multiple of 60; it starts at "
                + std::to_string(angle));
            rings_[i]->SetAngle(float(angle), true);
        }
    }
    turned_ = false;
    playable_ = true;
}

void MGFontain::Release()
{
    symbols_.clear();
    rules_.Clear();
    solvedAt_.Clear();
    for (auto& ring : rings_)
        ring.reset();
    hovered_ = -1;
    turned_ = false;
    playable_ = false;
    SetStage(FountainStage::SetUp);
}

Node* MGFontain::RingNode(int ring) const
{
    return ring >= 0 && ring < FountainRings::kRings && rings_[ring] ? rings_[ring]->GetNode() : nullptr;
}

// While a ring is still turning this already gives the angle it will end at. A missing ring or an
// index out of range reads as 0.
float MGFontain::RingAngle(int ring) const
{
    return ring >= 0 && ring < FountainRings::kRings && rings_[ring] ? rings_[ring]->motion.targetAngle : 0.0f;
}

bool MGFontain::Flying(int id) const
{
    const auto found = symbols_.find(id);
    return found != symbols_.end() && found->second.flying;
}

bool MGFontain::AllIdle() const
{
    for (const auto& ring : rings_)
        if (ring && ring->IsRotating())
            return false;
    for (const auto& [id, symbol] : symbols_)
        if (symbol.fly && symbol.fly->IsMoving())
            return false;
    return true;
}

// Only starts the flight; the symbol appears when OnUpdate finds the particle at rest. flying is
// set even without a particle, and then the symbol loop of the same frame step reveals the symbol.
void MGFontain::Complete(int id)
{
    Symbol& symbol = symbols_[id];
    if (symbol.fly && symbol.item) {
        if (Node* fly = symbol.fly->GetNode())
            fly->SetVisible(true);
        symbol.fly->motion.moveRate = 3.0f;
        symbol.fly->motion.targetX = symbol.item->motion.targetX;
        symbol.fly->motion.targetY = symbol.item->motion.targetY;
    }
    symbol.flying = true;
    PlaySound("MGFontain_symbolComplete");
    if (Node* start = FindNode("t_start")) {
        StopLooping(start);
        start->SetVisible(true);
    }
}

// Judges each turn once: turned_ is used up here whether or not a symbol was completed. The result
// says that a check took place, not that it found anything. With force the angles are not looked
// at.
bool MGFontain::CheckSymbols(bool force)
{
    if (!turned_ || !AllIdle())
        return false;
    std::vector<int> done;
    if (force) {
        done = rules_.CompleteAll();
    } else {
        std::array<float, FountainRings::kRings> angles {};
        for (int i = 0; i < FountainRings::kRings; ++i)
            angles[size_t(i)] = RingAngle(i);
        done = rules_.Check(angles);
    }
    for (int id : done)
        Complete(id);
    turned_ = false;
    return true;
}

void MGFontain::OnMouseDown(Node* node, int button)
{
    // While the rings have come to rest but their setting has not been
    // checked yet (the check runs in the frame step, after the input), a
    // press would turn them on past a setting the player saw.
    if (!playable_ || CurrentStage() != FountainStage::Playing || !node || !AllIdle() || turned_)
        return;
    // No wrap is done here: a ring at 300 pressed with the left button gets the target 360.
    float amount = 0.0f;
    if (button == 0)
        amount = float(FountainRings::kStep);
    else if (button == 1)
        amount = -float(FountainRings::kStep);
    else
        return;
    for (auto& ring : rings_)
        if (ring && ring->GetNode() == node) {
            ring->motion.targetAngle += amount;
            turned_ = true;
        }
    if (turned_)
        PlaySound("MGFontain_rotate");
}

void MGFontain::OnMouseOver(Node* node)
{
    if (!playable_)
        return;
    // A null node or one that is no ring leaves -1, which takes the highlight off the last ring.
    int ring = -1;
    for (int i = 0; node && i < FountainRings::kRings; ++i)
        if (rings_[i] && rings_[i]->GetNode() == node)
            ring = i;
    if (ring == hovered_)
        return;
    if (hovered_ >= 0 && rings_[hovered_])
        rings_[hovered_]->SetHighlight(false);
    hovered_ = ring;
    if (hovered_ >= 0)
        rings_[hovered_]->SetHighlight(true);
}

void MGFontain::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (!playable_ || GameHeld())
        return;
    switch (CurrentStage()) {
    // SetUp and Mixing pass in one frame step each; OnMouseDown accepts nothing before Playing.
    case FountainStage::SetUp:
        SetStage(FountainStage::Mixing);
        break;
    case FountainStage::Mixing:
        SetStage(FountainStage::Playing);
        break;
    case FountainStage::Playing:
        // The stage changes as the last particle sets off, not when it lands.
        if (CheckSymbols(false) && rules_.Solved()) {
            SetStage(FountainStage::Solved);
            solvedAt_.Take(Now());
        }
        break;
    case FountainStage::Skipped:
        if (AllIdle()) {
            // CheckSymbols refuses to run without turned_, so a skip raises it by hand, after any
            // turn or flight under way has ended.
            turned_ = true;
            CheckSymbols(true);
        }
        break;
    case FountainStage::Solved:
        CompleteWhenDue(solvedAt_, true, kAtOnce);
        break;
    default:
        break;
    }
    // The items move in every stage, so the last flight goes on after the stage has become Solved.
    for (auto& ring : rings_)
        if (ring)
            ring->Update();
    for (auto& [id, symbol] : symbols_) {
        if (symbol.item)
            symbol.item->Update();
        if (symbol.fly)
            symbol.fly->Update();
        // Landing: a particle at rest, or none at all, ends the flight. The symbol's alpha, 0
        // since Init, now heads for 1, and clearing flying keeps this from running again for the
        // same flight.
        if (symbol.flying && (!symbol.fly || !symbol.fly->IsMoving())) {
            if (symbol.item) {
                if (Node* node = symbol.item->GetNode())
                    node->SetVisible(true);
                symbol.item->motion.alphaTarget = 1.0f;
                symbol.item->motion.alphaRate = 2.0f;
            }
            if (Node* end = symbol.end.Get())
                end->SetVisible(true);
            symbol.flying = false;
        }
    }
}

void MGFontain::AutoSolve()
{
    SetStage(FountainStage::Skipped);
    completeTime = 3000;
}
