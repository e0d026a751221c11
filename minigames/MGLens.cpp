/*
 * Shows the pieces at home for a frame, scatters them with quarter turns and lets the player carry
 * them back. A left press takes a piece, PlayUpdate moves it with the mouse along with a shadow,
 * and OnMouseOver tries to place it while it is carried; another left press puts it down.
 * AutoSolve sends the pieces home instead, and PlayUpdate places them as they arrive. Both ways
 * end in OnSolved, after which the finished picture fades in. hovered_ and previous_ only point
 * into pieces_, so Release clears them along with the pieces.
 */
#include "minigames/MGLens.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <cmath>
#include <string>

namespace {

void ShowGlow(MGPuzzleItem& item, bool show)
{
    item.glowEntity.show = show ? 1 : 0;
}

} // namespace

// The lowest z met in Init, where a placed piece without a fixed picture is laid. Starting high
// lets the first node set it: z 12, 9 and 15 leave 9. Being static, it is shared by all objects of
// the class and outlasts Release.
int MGLens::lowestZ_ = 9999;

MGLens::MGLens()
{
    mPressEnabled = true;
    mHoverEnabled = true;
}

MGLens::~MGLens() = default;

void MGLens::Init()
{
    Release();
    mPressEnabled = mHoverEnabled = true;
    VarDB* vars = VarDB::Instance();
    dxShadow_ = vars->GetInt("dXshadow", 10);
    dyShadow_ = vars->GetInt("dYshadow", 10);
    shadowAlpha_ = vars->GetInt("transparency", 128);
    places_ = lens::ScatterPlaces(vars->GetInt("dXzone", 100), vars->GetInt("dYzone", 50));
    LMap* map = CurrentMap();
    for (int i = 0; i < lens::kPieces; ++i) {
        Node* node = FindNode("Lens_" + std::to_string(i));
        // A missing piece leaves its slot null and the puzzle goes on with the others, which is
        // why the loops over pieces_ test each one.
        if (!node) {
            LogWarning("Can't load puzzle texture: Lens_" + std::to_string(i));
            continue;
        }
        lowestZ_ = std::min(lowestZ_, node->GetZ());
        if (node->GetZ() > lens::kTopMapZ)
            LogWarning("Game: MGLens: " + node->name + " lies at z " + std::to_string(node->GetZ())
                + ", above " + std::to_string(lens::kTopMapZ) + "; a carried piece may pass under it");
        pieces_[size_t(i)] = std::make_unique<MGPuzzleItem>(node, map);
        pieces_[size_t(i)]->Init(true);
    }
    if (Node* node = FindNode("t_Sh")) {
        lowestZ_ = std::min(lowestZ_, node->GetZ());
        shadow_ = std::make_unique<MGPuzzleItem>(node, map);
        node->SetVisible(false);
        shadow_->Init(true);
        ShowGlow(*shadow_, false);
    }
    hovered_ = previous_ = nullptr;
    finished_.Reset(FindNode("t_Puzzle_Complete"));
    if (Node* finished = finished_.Get())
        finished->SetVisible(false);
}

void MGLens::Release()
{
    for (auto& piece : pieces_)
        piece.reset();
    shadow_.reset();
    hovered_ = previous_ = nullptr;
    holding_ = false;
    lastX_ = lastY_ = -1;
    finished_.Reset();
    fade_ = 0.0;
    solvedAt_.Clear();
    places_ = {};
    SetStage(LensStage::SetUp);
}

MGPuzzleItem* MGLens::Piece(int n) const
{
    return n >= 0 && n < lens::kPieces ? pieces_[size_t(n)].get() : nullptr;
}

void MGLens::HideShadow()
{
    if (!shadow_)
        return;
    if (Node* node = shadow_->GetNode())
        node->SetVisible(false);
    ShowGlow(*shadow_, false);
}

void MGLens::OnUpdate(int x, int y, bool /*inputFree*/)
{
    if (GameHeld())
        return;
    switch (CurrentStage()) {
    case LensStage::SetUp:
        // The pieces show one frame at home.
        SetStage(LensStage::Scattering);
        break;
    case LensStage::Scattering:
        Scatter();
        SetStage(LensStage::Playing);
        break;
    case LensStage::Skipped:
    case LensStage::Playing:
        PlayUpdate(x, y);
        break;
    case LensStage::Solved:
        CompleteWhenDue(solvedAt_, FadeIn(), kAtOnce);
        break;
    default:
        break;
    }
}

void MGLens::Scatter()
{
    std::vector<MGPuzzleItem*> present;
    for (auto& piece : pieces_)
        if (piece && piece->GetNode())
            present.push_back(piece.get());
    // The deal is made for the pieces actually present, so its index i counts those and not the
    // numbers in the node names.
    const lens::Deal deal = lens::Scatter(PuzzleRandom(), int(present.size()));
    for (size_t i = 0; i < present.size(); ++i) {
        MGPuzzleItem& piece = *present[i];
        Node* node = piece.GetNode();
        node->hitMask = true;
        node->SetVisible(true);
        if (piece.hovered)
            ShowGlow(piece, true);
        piece.SetPosition(piece.homeZ, node->GetPosX(), node->GetPosY(), 0);
        piece.placed = false;
        piece.motion.moveRate = 7.0f;
        const lens::Place& place = places_[size_t(deal.place[i])];
        piece.motion.targetX = float(place.x);
        piece.motion.targetY = float(place.y);
        // Whole quarters only, matching the right click that turns a piece back: 3 quarters add
        // 270 degrees, and one more click makes the turn full.
        piece.motion.targetAngle += 90.0f * float(deal.quarters[i]);
    }
}

void MGLens::PlayUpdate(int x, int y)
{
    if (GameHeld())
        return;
    // The shadow is hidden in each frame and shown again only while a piece is carried, so no
    // other path has to end it here.
    HideShadow();
    if (holding_ && hovered_ && CurrentStage() == LensStage::Playing) {
        if (Node* node = hovered_->GetNode()) {
            // The piece follows the mouse's movement, not its position, and so keeps the spot
            // where it was gripped: a mouse going from 200 to 206 takes a piece at 180 to 186.
            const float nx = node->GetPosX() + float(x - lastX_), ny = node->GetPosY() + float(y - lastY_);
            if (lens::MoveAllowed(nx, ny, node->GetWidth(), node->GetHeight()))
                hovered_->SetPosition(-1, nx, ny, 0);
            if (shadow_) {
                if (Node* shadowNode = shadow_->GetNode())
                    shadowNode->SetVisible(true);
                if (shadow_->hovered)
                    ShowGlow(*shadow_, true);
                shadow_->SetPosition(-1, hovered_->motion.targetX + float(dxShadow_),
                    hovered_->motion.targetY + float(dyShadow_), 0);
            }
        }
    }
    // Kept up to date even when nothing is carried or a move was refused. Otherwise the next step
    // would include all the movement made in between, and the piece would leap.
    lastX_ = x;
    lastY_ = y;
    for (auto& piece : pieces_)
        if (piece)
            piece->Update();
    if (shadow_) {
        shadow_->Update();
        // Set after Update, so the shadow keeps its own strength whatever Update did to its alpha.
        shadow_->SetAlpha(shadowAlpha_);
    }
    // On a skip this tries the pieces in each frame until the last one has reached home.
    if (IsSkipRequested() && CurrentStage() != LensStage::Solved && AllPlaced(true))
        OnSolved();
}

void MGLens::OnMouseDown(Node* node, int button)
{
    if (CurrentStage() != LensStage::Playing)
        return;
    if (button == 0 && holding_) {
        // Putting down ends the carry and returns the piece from the carried z to its home z; it
        // stays hovered and is not placed here.
        holding_ = false;
        if (hovered_)
            hovered_->SetPosition(hovered_->homeZ, hovered_->motion.targetX, hovered_->motion.targetY, 0);
        HideShadow();
        PlaySound("minigame_select");
        return;
    }
    if (button == 0) {
        // The piece pressed is the one under the mouse now, whatever the
        // hover saw last; a press beside every piece takes none.
        MGPuzzleItem* pressed = nullptr;
        for (auto& piece : pieces_)
            if (piece && node && piece->GetNode() == node)
                pressed = piece.get();
        if (!pressed || pressed->placed)
            return;
        // The highlight may still be on another piece when the press comes, so it is moved to the
        // pressed one before the carry starts.
        if (pressed != hovered_) {
            previous_ = hovered_;
            if (hovered_)
                hovered_->SetHighlight(false);
            hovered_ = pressed;
            hovered_->SetHighlight(true);
        }
        if (previous_ && previous_ != hovered_)
            previous_->SetPosition(previous_->homeZ, previous_->motion.targetX, previous_->motion.targetY, 0);
        holding_ = true;
        PlaySound("minigame_select");
        Node* node = hovered_->GetNode();
        if (shadow_ && node) {
            if (Node* shadowNode = shadow_->GetNode()) {
                // The one shadow node takes on the picture of whichever piece is carried, and the
                // piece's target angle, so that both match even if the piece is still turning.
                shadowNode->SetSurface(node->GetSurface(), true);
                shadowNode->SetTint(10);
                shadow_->SetAlpha(shadowAlpha_);
                shadowNode->SetHotSpot(0.5f, 0.5f);
            }
            shadow_->SetPosition(lens::kShadowZ, node->GetPosX(), node->GetPosY(), 0);
            shadow_->SetAngle(hovered_->motion.targetAngle, true);
            shadow_->SetHighlight(false);
        }
        if (node)
            hovered_->SetPosition(lens::kCarriedZ, node->GetPosX(), node->GetPosY(), 0);
        return;
    }
    if (button == 1 && holding_ && hovered_) {
        PlaySound("minigame_rotate");
        hovered_->motion.targetAngle += 90.0f;
        // The shadow gets the same quarter turn, or it would no longer fit the piece above it.
        if (shadow_)
            shadow_->motion.targetAngle += 90.0f;
    }
}

void MGLens::OnMouseOver(Node* node)
{
    if (holding_ || CurrentStage() != LensStage::Playing) {
        // A carried piece is placed as soon as it is close enough for SnapHome, with no second
        // press. In the other stages hovered_ is normally null, and then nothing happens.
        if (hovered_ && TryPlace(hovered_, false) && AllPlaced(false))
            OnSolved();
        return;
    }
    if (node) {
        previous_ = hovered_;
        MGPuzzleItem* found = nullptr;
        for (auto& piece : pieces_)
            if (piece && piece->GetNode() == node)
                found = piece.get();
        // Over a node that is no piece the last hovered piece keeps its highlight; only a null
        // node clears it.
        if (!found)
            return;
        if (hovered_)
            hovered_->SetHighlight(false);
        hovered_ = found;
        hovered_->SetHighlight(true);
        return;
    }
    if (hovered_)
        hovered_->SetHighlight(false);
    hovered_ = nullptr;
}

bool MGLens::TryPlace(MGPuzzleItem* piece, bool automatic)
{
    // SnapHome decides; on a refusal the piece is left as it was and can be tried again.
    if (!piece || !piece->SnapHome())
        return false;
    piece->SetHighlight(false);
    Node* node = piece->GetNode();
    if (node)
        node->hitMask = false;
    piece->placed = true;
    // Lens_3 is replaced by the fixed picture t_Lens_3 if the level has one. Without it the piece
    // itself stays, moved to the bottom so that loose pieces pass over it.
    Node* fixed = node ? FindNode("t_" + node->name) : nullptr;
    if (fixed) {
        node->SetVisible(false);
        ShowGlow(*piece, false);
        fixed->SetVisible(true);
    } else {
        piece->SetPosition(lowestZ_, piece->motion.homeX, piece->motion.homeY, 0);
    }
    // Only a piece placed by hand ends a carry.
    if (!automatic) {
        holding_ = false;
        HideShadow();
    }
    return true;
}

bool MGLens::AllPlaced(bool tryPlace)
{
    // No early return: with tryPlace every piece still loose must get its try in this pass.
    // Missing pieces are not counted.
    bool all = true;
    for (auto& piece : pieces_) {
        if (!piece)
            continue;
        if (tryPlace && !piece->placed)
            TryPlace(piece.get(), true);
        all &= piece->placed;
    }
    return all;
}

void MGLens::OnSolved()
{
    SetStage(LensStage::Solved);
    solvedAt_.Take(Now());
    HideShadow();
    if (Node* finished = finished_.Get()) {
        finished->SetVisible(true);
        finished->SetTransparency(0);
        fade_ = 0.0;
    }
    if (hovered_)
        hovered_->SetHighlight(false);
    if (previous_)
        previous_->SetHighlight(false);
    hovered_ = previous_ = nullptr;
}

// Returns true once the picture is fully shown, or at once if the level has none, so completion
// does not wait for it.
bool MGLens::FadeIn()
{
    Node* finished = finished_.Get();
    if (!finished)
        return true;
    CEngineLib* engine = CEngineLib::Peek();
    const double dt = engine && engine->render ? engine->render->GetFrameDelta() / 1000.0 : 0.0;
    // The fade takes half a second: a frame of 16 ms adds 2 * 0.016 * 255 = 8.16, so 255 is
    // reached in the 32nd frame. Without a renderer the step is 0.
    fade_ = std::clamp(fade_ + 2.0 * dt * 255.0, 0.0, 255.0);
    if (std::abs(255.0 - fade_) > 0.01) {
        finished->SetTransparency(int(fade_));
        // The fixed pictures fade out against the finished one: at 102 for it they stand at 153.
        for (int i = 0; i < lens::kPieces; ++i)
            if (Node* fixed = FindNode("t_Lens_" + std::to_string(i)))
                fixed->SetTransparency(255 - int(fade_));
        return false;
    }
    finished->SetTransparency(255);
    return true;
}

// Placing is left to PlayUpdate, which also runs in the Skipped stage. The carry has to end here,
// or a held piece would remain marked as carried.
void MGLens::AutoSolve()
{
    for (auto& piece : pieces_)
        if (piece && !piece->placed)
            piece->ReturnHome();
    if (hovered_)
        hovered_->SetHighlight(false);
    if (previous_)
        previous_->SetHighlight(false);
    hovered_ = previous_ = nullptr;
    HideShadow();
    holding_ = false;
    SetStage(LensStage::Skipped);
    completeTime = 3000;
}
