/*
 * Turns four rings of three pieces in steps of 120 degrees, where pieces of different rings can be
 * partners. rings_ holds the colour at each place, and the items in nodes_ show it. TurnRing sets
 * target angles, UpdateRings steps the items until the ring rests, and FinishTurn carries the turn
 * into rings_ and repaints. OnUpdate leads from set-up through mixing to playing and solved, while
 * a skip takes back the turns kept in history_.
 */
#include "minigames/MGCage.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <string>

namespace {

// Indexed by ring and place, so the rows must follow the ring numbers of CageRings. Init also
// takes the picture of colour 0, 1 and 2 from the first piece of rows 0, 1 and 2.
const char* const kNames[CageRings::kRings][CageRings::kPlaces] = {
    { "Cage_minigame_Red_0", "Cage_minigame_Red_120", "Cage_minigame_Red_240" },
    { "Cage_minigame_Green_0", "Cage_minigame_Green_120", "Cage_minigame_Green_240" },
    { "Cage_minigame_Blue_0", "Cage_minigame_Blue_120", "Cage_minigame_Blue_240" },
    { "Cage_minigame_Blue_center_0", "Cage_minigame_Red_center_120", "Cage_minigame_Green_center_240" },
};

// Presses look the rings up in this order.
const int kPressOrder[CageRings::kRings] = { CageRings::kRed, CageRings::kBlue, CageRings::kGreen, CageRings::kCentre };

} // namespace

MGCage::MGCage() { mPressEnabled = true; }

MGCage::~MGCage() = default;

const char* MGCage::PieceName(int ring, int place)
{
    return ring >= 0 && ring < CageRings::kRings && place >= 0 && place < CageRings::kPlaces ? kNames[ring][place]
                                                                                             : "";
}

// Null for a ring or place out of range, and for pieces that have no item, as before Init or when
// a piece was missing.
Node* MGCage::PieceNode(int ring, int place) const
{
    if (ring < 0 || ring >= CageRings::kRings || place < 0 || place >= CageRings::kPlaces)
        return nullptr;
    const auto& item = nodes_[ring].items[place];
    return item ? item->GetNode() : nullptr;
}

void MGCage::Init()
{
    Release();
    mPressEnabled = true;
    VarDB* vars = VarDB::Instance();
    rotateSpeed_ = float(vars->GetSpeed("MGCageRotateSpeed", 7, 1, kFastestMove));
    const int asked = vars->GetInt("MGCageMixCount", 12);
    mixCount_ = CageRings::CapMixCount(asked);
    if (mixCount_ != asked)
        LogWarning("Game: MGCage: MGCageMixCount " + std::to_string(asked) + " is out of 0 to "
            + std::to_string(CageRings::kMaxMixCount) + "; " + std::to_string(mixCount_) + " is used");
    LMap* map = CurrentMap();
    // All pieces are looked up before any item is made, so an incomplete map leaves nodes_ empty
    // and not half filled.
    Node* found[CageRings::kRings][CageRings::kPlaces] = {};
    int missing = 0;
    for (int ring = 0; ring < CageRings::kRings; ++ring)
        for (int place = 0; place < CageRings::kPlaces; ++place) {
            found[ring][place] = map ? FindNode(kNames[ring][place]) : nullptr;
            if (!found[ring][place]) {
                LogWarning(std::string("Game: MGCage: the map has no piece ") + kNames[ring][place]);
                ++missing;
            }
        }
    if (missing > 0) {
        LogWarning("Game: MGCage: " + std::to_string(missing) + " of the twelve pieces are missing; the puzzle stays still");
        // TurnRing uses the items without a null check and depends on this flag, which stops
        // OnMouseDown and OnUpdate before they reach it.
        inert_ = true;
        return;
    }
    // Must come before ShowColours, which may give these nodes other pictures.
    for (int colour = 0; colour < 3; ++colour)
        colours_[colour] = found[colour][0]->GetSurface();
    for (int ring = 0; ring < CageRings::kRings; ++ring)
        for (int place = 0; place < CageRings::kPlaces; ++place) {
            auto item = std::make_unique<MGPuzzleItem>(found[ring][place], map);
            item->Init(true);
            nodes_[ring].items[place] = std::move(item);
        }
    ShowColours();
    SetRotateRate(3.0f * rotateSpeed_);
}

void MGCage::Release()
{
    history_.clear();
    solvedAt_.Clear();
    // The pictures came from the nodes and are not owned here, so the pointers are just dropped.
    for (ENG_Surface*& colour : colours_)
        colour = nullptr;
    // The items leave the nodes to the map.
    for (Ring& ring : nodes_) {
        ring.turning = false;
        ring.positive = true;
        for (auto& item : ring.items)
            item.reset();
    }
    rings_ = CageRings();
    inert_ = false;
    SetStage(CageStage::SetUp);
}

bool MGCage::Contains(int ring, const Node* node) const
{
    for (const auto& item : nodes_[ring].items)
        if (item && node && item->GetNode() == node)
            return true;
    return false;
}

// Presses, mixing and undoing wait for this, because a ring's turn reaches rings_ only when it
// ends.
bool MGCage::NoRingTurning() const
{
    for (const Ring& ring : nodes_)
        if (ring.turning)
            return false;
    return true;
}

void MGCage::SetRotateRate(float rate)
{
    for (Ring& ring : nodes_)
        for (auto& item : ring.items)
            if (item)
                item->motion.rotateRate = rate;
}

void MGCage::ShowColours()
{
    for (int ring = 0; ring < CageRings::kRings; ++ring)
        for (int place = 0; place < CageRings::kPlaces; ++place) {
            MGPuzzleItem* item = nodes_[ring].items[place].get();
            Node* node = item ? item->GetNode() : nullptr;
            const int colour = rings_.Colour(ring, place);
            ENG_Surface* picture = colour >= 0 && colour < 3 ? colours_[colour] : nullptr;
            // Pieces that already show the right picture are left alone.
            if (!node || !picture || node->GetSurface() == picture)
                continue;
            node->SetSurface(picture, false);
            item->image = picture;
            // The glow has its own picture, which must change with the node's.
            item->glowEntity.surface = picture;
        }
}

// Hides or shows the pieces on other rings that are partners of this ring's pieces. They vanish
// while the ring turns and come back from FinishTurn; a place without a partner has a negative
// ring.
void MGCage::SetPartnersVisible(int ring, bool visible)
{
    for (int place = 0; place < CageRings::kPlaces; ++place) {
        const CageRings::Slot other = rings_.Partner(ring, place);
        if (other.ring < 0)
            continue;
        MGPuzzleItem* item = nodes_[other.ring].items[other.place].get();
        if (Node* node = item ? item->GetNode() : nullptr) {
            node->SetVisible(visible);
            item->glowEntity.show = visible ? 1 : 0;
        }
    }
}

void MGCage::TurnRing(int ring, int angle, bool immediate, bool record)
{
    Ring& turned = nodes_[ring];
    // A second turn would move the targets while FinishTurn still reports a single step.
    if (turned.turning)
        return;
    turned.positive = angle > 0;
    for (auto& item : turned.items) {
        // Counted from the target and not from the momentary angle, so turns add up in whole
        // steps: from 0, two turns of 120 ask for 240.
        const float target = item->motion.targetAngle + float(angle);
        if (immediate)
            item->SetAngle(target, true);
        else
            item->motion.targetAngle = target;
    }
    // An immediate turn is complete before the method returns; any other is finished by
    // UpdateRings once the items stop.
    if (immediate) {
        FinishTurn(ring, turned.positive);
    } else {
        turned.turning = true;
        PlaySound("MGCage_RotateCell");
        SetPartnersVisible(ring, false);
    }
    // Mixing and the player's presses are both recorded, in order, so a skip can take back the
    // whole way from the start. The undoing turns are not.
    if (record) {
        history_.push_back({ ring, angle });
        if (!immediate)
            PlaySound("MGCage_rotate");
    }
}

void MGCage::FinishTurn(int ring, bool positive)
{
    // The order matters: ShowColours reads the new rings_, and the partners appear only after they
    // have been repainted.
    rings_.FinishTurn(ring, positive);
    ShowColours();
    SetPartnersVisible(ring, true);
}

void MGCage::UpdateRings()
{
    for (int ring = 0; ring < CageRings::kRings; ++ring) {
        Ring& r = nodes_[ring];
        for (auto& item : r.items)
            if (item)
                item->Update();
        // The first item answers for the ring, since its three items get the same angle and rate.
        if (r.turning && r.items[0] && !r.items[0]->IsRotating()) {
            r.turning = false;
            FinishTurn(ring, r.positive);
        }
    }
}

void MGCage::OnMouseDown(Node* node, int button)
{
    // One ring turns at a time, so a press during a turn is dropped and not queued.
    if (inert_ || CurrentStage() != CageStage::Playing || !NoRingTurning() || (button != 0 && button != 1))
        return;
    // The left button turns by +120 and the right one by -120, so each takes back the other.
    const int angle = button == 0 ? 120 : -120;
    for (int ring : kPressOrder)
        if (Contains(ring, node))
            TurnRing(ring, angle, false, true);
}

void MGCage::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (inert_ || GameHeld())
        return;
    switch (CurrentStage()) {
    case CageStage::SetUp:
        SetStage(CageStage::Mixing);
        break;
    case CageStage::Mixing:
        if (!NoRingTurning())
            break;
        {
            // Mix works on a copy because TurnRing brings each turn into rings_ itself; mixing
            // rings_ directly would count the turns twice.
            CageRings mixed = rings_;
            for (const CageRings::Turn& turn : mixed.Mix(PuzzleRandom(), mixCount_))
                TurnRing(turn.ring, turn.angle, true, true);
        }
        SetStage(CageStage::Playing);
        SetRotateRate(rotateSpeed_);
        break;
    case CageStage::Playing:
        // Tested before UpdateRings, so a winning turn is noticed on the frame after it ends.
        if (rings_.Solved()) {
            SetStage(CageStage::Solved);
            solvedAt_.Take(Now());
        }
        UpdateRings();
        break;
    case CageStage::Skipped:
        // A turn still under way is already in history_ but not yet in rings_, so it must finish
        // before the undoing starts.
        if (!NoRingTurning()) {
            UpdateRings();
            break;
        }
        {
            // A copy again, for the same reason as in mixing. Recording is off, so the undoing
            // turns do not join the list being undone.
            CageRings undone = rings_;
            for (const CageRings::Turn& turn : undone.Undo(history_))
                TurnRing(turn.ring, turn.angle, true, false);
        }
        break;
    case CageStage::Solved:
        CompleteWhenDue(solvedAt_, true, kAtOnce);
        break;
    default:
        break;
    }
}

// Only switches the stage; OnUpdate does the undoing. The higher rate shortens a turn that is
// still running.
void MGCage::AutoSolve()
{
    SetStage(CageStage::Skipped);
    PlaySound("MGCage_rotate");
    SetRotateRate(4.0f * rotateSpeed_);
    completeTime = 1000;
}
