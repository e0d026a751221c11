/*
 * Runs a pipe puzzle on a grid: pieces are turned by quarter turns until nothing leaks and the
 * sources are connected. board_ computes angles, flow and leaks, while the node handles here show
 * its results. Init reads the pieces from the map and turns them away from their given angles; a
 * click starts one turn, and OnUpdate steps it, switches the leak sound and watches for the
 * solution. FlowPass has to follow each change of an angle, since it brings the leak pictures into
 * line with the board. A skip is only requested by AutoSolve and carried out in OnUpdate.
 */
#include "minigames/MGTubes.h"

#include "app/Random.h"
#include "app/SystemDebug.h"
#include "engine/sound/SoundManager.h"
#include "quest/GamePort.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <cstdio>

namespace {

// The index is the direction number used for the leak bits: 0 up, 1 right, 2 down, 3 left. A new
// order here would show the wrong picture at an opening.
const char* const kLeakTemplates[4] = { "t_Water_Tube_Up", "t_Water_Tube_Right", "t_Water_Tube_Down",
    "t_Water_Tube_Left" };
// The template node of each kind (turnable kinds 2 to 5, fixed 6 to 9).
const std::pair<int, const char*> kKindTemplates[] = { { TubesBoard::kLine, "TB_Line" },
    { TubesBoard::kTriangle, "TB_Triangle" }, { TubesBoard::kCorner, "TB_Corner" }, { TubesBoard::kCross, "TB_Cross" },
    { TubesBoard::kTopTube, "t_TB_Top_Tube" }, { TubesBoard::kRightTube, "t_TB_Right_Tube" },
    { TubesBoard::kBottomTube, "t_TB_Bottom_Tube" }, { TubesBoard::kLeftTube, "t_TB_Left_Tube" } };

int CellIndex(int col, int row) { return row * TubesBoard::kCols + col; }

} // namespace

MGTubes::~MGTubes()
{
    // The sound must not outlive the puzzle; the nodes belong to the map.
    StopLeakSound();
}

Node* MGTubes::CellNode(int col, int row) const
{
    // cellNodes_ is empty before Init and after Release, so the check keeps the index below valid
    // at those times too.
    if (!TubesBoard::Inside(col, row) || cellNodes_.empty())
        return nullptr;
    return cellNodes_[size_t(CellIndex(col, row))].Get();
}

Node* MGTubes::TurnNode(int col, int row) const
{
    if (!TubesBoard::Inside(col, row) || cellNodes_.empty())
        return nullptr;
    const int kind = board_.At(col, row).kind;
    // Turnable pieces use their own node. Empty cells and kinds past kLeftTube also go this way,
    // because the template table ends at kLeftTube and a larger kind would read beyond it.
    if (TubesBoard::Turnable(kind) || kind <= TubesBoard::kEmpty || kind > TubesBoard::kLeftTube)
        return CellNode(col, row);
    return kindTemplates_[kind].Get();
}

int MGTubes::LeakImageCount() const
{
    int count = 0;
    for (const auto& images : leakImages_)
        for (const auto& [direction, handle] : images)
            count += handle.Get() ? 1 : 0;
    return count;
}

void MGTubes::Init()
{
    SetStage(TubesStage::SetUp);
    turnSpeed_ = 1.0f;
    skipCol_ = skipRow_ = 0;
    leakImageCounter_ = 0;
    leakSoundOn_ = false;
    solvedTime_.Clear();
    completionArmed_ = false;
    hovered_.Reset();
    board_.Clear();
    cellOfName_.clear();
    cellNodes_.assign(size_t(TubesBoard::kRows * TubesBoard::kCols), NodeHandle());
    leakImages_.assign(size_t(TubesBoard::kRows * TubesBoard::kCols), {});
    ready_ = false;

    LMap* map = CurrentMap();
    bool templatesFound = map != nullptr;
    for (int d = 0; d < 4; ++d) {
        Node* leak = map ? map->GetNode(kLeakTemplates[d]) : nullptr;
        leakTemplates_[d].Reset(leak);
        // All four pictures are required. The loop still runs on after a miss so that each missing
        // one is logged; ready_ then stays false, and clicks and updates do nothing.
        if (!leak) {
            LogWarning(std::string("Game: MGTubes: no leak picture ") + kLeakTemplates[d]
                + "; the pipes cannot be played");
            templatesFound = false;
        }
    }
    if (!templatesFound)
        return;

    mPressEnabled = true;
    mHoverEnabled = true;
    // The turnable kinds' templates are shown; the fixed kinds' stand for
    // their pieces, which never turn.
    for (const auto& [kind, name] : kKindTemplates) {
        Node* templ = map->GetNode(name);
        kindTemplates_[kind].Reset(templ);
        if (templ && TubesBoard::Turnable(kind))
            templ->SetVisible(true);
    }

    Random& random = PuzzleRandom();
    for (int col = 0; col < TubesBoard::kCols; ++col)
        for (int row = 0; row < TubesBoard::kRows; ++row) {
            const std::string cellName = "C" + std::to_string(col) + "R" + std::to_string(row);
            Node* node = nullptr;
            int kind = TubesBoard::kEmpty, role = TubesBoard::kPlain;
            // The first suffix that has a node in the map decides kind and role. If none has, the
            // cell is entered as empty and plain.
            for (const std::string& suffix : TubesBoard::Suffixes()) {
                node = map->GetNode(cellName + suffix);
                if (node) {
                    TubesBoard::ParseSuffix(suffix, kind, role);
                    break;
                }
            }
            const int authored = node ? TubesBoard::AuthoredAngle(node->GetAngleZ()) : 0;
            board_.Set(col, row, kind, role, authored);
            if (!node)
                continue;
            cellNodes_[size_t(CellIndex(col, row))].Reset(node);
            cellOfName_[node->name] = { col, row };
            if (TubesBoard::Turnable(kind)) {
                // Draws 0, 90, 180 or 270 until the angle differs from the given one: a piece
                // given at 90 starts at 0, 180 or 270. The given angle stays in the board for the
                // skip.
                int start = authored;
                while (start == authored)
                    start = random.Below(4) * 90;
                board_.At(col, row).angle = start;
                node->SetAngleZ(float(start));
            }
        }

    // The angles the map gives are what the skip turns the pieces to: they
    // must be a solution.
    int authoredLeaks = 0;
    if (!board_.AuthoredSolves(&authoredLeaks))
        LogWarning("Game: MGTubes: the pipes at the angles of the map are no solution (" + std::to_string(authoredLeaks)
            + " openings leak, or a source misses a drain); the puzzle may have no solution");

    for (const NodeHandle& handle : leakTemplates_)
        if (Node* leak = handle.Get()) {
            // The templates themselves stand apart from the pieces; FlowPass moves each clone to
            // the cell that leaks.
            leak->SetPosition(2000.0f, 2000.0f);
            leak->SetVisible(true);
        }
    ShowParts();
    ready_ = true;
    FlowPass();
    // A board that is connected from the start is seen on the first frame.
    board_.MarkDirty();
}

void MGTubes::ShowParts()
{
    LMap* map = CurrentMap();
    if (!map)
        return;
    for (int i = 1; i <= 4; ++i)
        if (Node* part = map->GetNode("t_part" + std::to_string(i)))
            part->SetVisible(true);
}

void MGTubes::FlowPass()
{
    // leaks has one bit per direction, and the pictures are changed only where they differ from
    // it. With leaks at 5 (up and down) and pictures shown for right and down, the right one is
    // removed, the down one stays and an up one is cloned.
    board_.Flow();
    LMap* map = CurrentMap();
    if (!map)
        return;
    for (int col = 0; col < TubesBoard::kCols; ++col)
        for (int row = 0; row < TubesBoard::kRows; ++row) {
            const unsigned leaks = board_.At(col, row).leaks;
            auto& images = leakImages_[size_t(CellIndex(col, row))];
            for (auto it = images.begin(); it != images.end();) {
                if (leaks & (1u << it->first)) {
                    ++it;
                    continue;
                }
                if (Node* image = it->second.Get())
                    map->RemoveNode(image);
                it = images.erase(it);
            }
            Node* cell = CellNode(col, row);
            for (int d = 0; d < 4; ++d) {
                // An entry whose node is gone counts as not shown, so its picture is made again.
                if (!(leaks & (1u << d)) || (images.count(d) && images[d].Get()))
                    continue;
                Node* templ = leakTemplates_[d].Get();
                if (!templ || !cell)
                    continue;
                char name[32];
                std::snprintf(name, sizeof name, "PartLeakNode_%i", leakImageCounter_++);
                Node* image = templ->Clone(name);
                // Going on with the template itself would move it into the cell and let a later
                // pass remove it from the map.
                if (!image || image == templ)
                    continue;
                map->AddNode(image);
                image->SetPosition(cell->GetPosX(), cell->GetPosY());
                image->SetVisible(true);
                images[d].Reset(image);
            }
        }
    ShowParts();
}

void MGTubes::OnMouseDown(Node* node, int button)
{
    if (!ready_ || !node || board_.Turning())
        return;
    auto found = cellOfName_.find(node->name);
    if (found == cellOfName_.end() || found->second.first < 0)
        return;
    const auto [col, row] = found->second;
    // The name alone is not enough: another node may bear the same one, and only the node kept for
    // the cell counts.
    if (CellNode(col, row) != node || (button != 0 && button != 1))
        return;
    if (!board_.StartTurn(col, row, button == 0 ? 1 : -1))
        return;
    FlowPass();
    PlaySound("Turn_Tube");
    // Presses stay off until OnUpdate sees the turn end, so one piece turns at a time.
    mPressEnabled = false;
}

void MGTubes::OnMouseOver(Node* node)
{
    // Cleared first, so that empty space, unknown nodes and fixed pieces leave no overlay behind.
    hovered_.Reset();
    if (!node)
        return;
    auto found = cellOfName_.find(node->name);
    if (found == cellOfName_.end())
        return;
    if (TubesBoard::Turnable(board_.At(found->second.first, found->second.second).kind))
        hovered_.Reset(TurnNode(found->second.first, found->second.second));
}

void MGTubes::StopLeakSound()
{
    if (!leakSoundOn_)
        return;
    // Cleared even without a sound manager, so that a second call, as from Release and then the
    // destructor, does nothing.
    leakSoundOn_ = false;
    if (SoundManager* sound = SoundManager::Peek()) {
        sound->StopSound("Sound", "Water_Leaking");
        sound->SetSoundLoop("Sound", "Water_Leaking", false);
    }
}

void MGTubes::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (!ready_)
        return;
    if (Node* hovered = hovered_.Get())
        GamePort::Current().StartAdditiveOverlay(hovered);
    // The completion is armed a frame after the solve is seen.
    CompleteWhenDue(solvedTime_, completionArmed_);
    // Set after the call above on purpose. If the time is taken in frame 1, frame 2 still passes
    // false and arms here, and frame 3 is the first to pass true.
    completionArmed_ = solvedTime_.taken;
    if (board_.Turning()) {
        // Read before StepTurn, because that call may end the turn and the cell is still needed
        // afterwards.
        const int col = board_.TurningCol(), row = board_.TurningRow();
        const bool ended = board_.StepTurn(Now(), turnSpeed_);
        const TubesBoard::Piece& piece = board_.At(col, row);
        if (Node* node = TurnNode(col, row))
            // A forward turn onto 0 shows 360, which looks the same.
            node->SetAngleZ(float(ended && piece.angle == 0 && piece.turnStart == 270 ? 360 : piece.angle));
        if (ended) {
            // AutoSolve has switched presses off; a turn that was under way at the skip must not
            // switch them on again.
            if (!IsSkipRequested())
                mPressEnabled = true;
            FlowPass();
        }
    }
    // The turn above is stepped even while the game is held; sound, solution check and skip wait.
    if (GameHeld())
        return;
    SoundManager* sound = SoundManager::Peek();
    if (!leakSoundOn_ && board_.LeakCount() > 0) {
        if (sound) {
            sound->PlaySoundNoRestart("Sound", "Water_Leaking");
            sound->SetSoundLoop("Sound", "Water_Leaking", true);
        }
        leakSoundOn_ = true;
    } else if (leakSoundOn_ && board_.LeakCount() == 0) {
        StopLeakSound();
        ShowParts();
        if (LMap* map = CurrentMap())
            if (Node* mouth = map->GetNode("t_Mouth"))
                mouth->SetVisible(true);
    }
    if (board_.LeakCount() == 0 && board_.Dirty())
        board_.EvaluateIfDirty();
    if (CurrentStage() == TubesStage::Skipped) {
        // Walks the grid column by column, moving the cursor on before the cell is used: after the
        // last row of one column it stands at row 0 of the next. Setting a piece to its given
        // angle may complete the pipes before all cells are visited; the loop then stops for this
        // frame, and the next frame goes on with the following cell instead of repeating this one.
        while (skipCol_ < TubesBoard::kCols) {
            const int col = skipCol_, row = skipRow_;
            if (++skipRow_ >= TubesBoard::kRows) {
                skipRow_ = 0;
                ++skipCol_;
            }
            if (!board_.SetToAuthored(col, row))
                continue;
            if (Node* node = CellNode(col, row))
                node->SetAngleZ(float(board_.At(col, row).angle));
            FlowPass();
            if (board_.LeakCount() == 0 && board_.SolvedSources() == board_.SourceCount() && !solvedTime_.taken)
                break;
        }
        return;
    }
    // The time is taken only once, since the completion delay counts from it.
    if (!IsSkipRequested() && board_.Solved() && !solvedTime_.taken) {
        solvedTime_.Take(Now());
        mPressEnabled = false;
        mHoverEnabled = false;
    }
}

void MGTubes::AutoSolve()
{
    // Turns nothing itself: the stage makes OnUpdate set the pieces, and a turn still under way is
    // stepped with the new turnSpeed_.
    SetStage(TubesStage::Skipped);
    turnSpeed_ = 3.0f;
    completeTime = 1000;
    mPressEnabled = false;
    mHoverEnabled = false;
}

void MGTubes::Release()
{
    // Done while the flag still tells whether the loop is running; the empty lists afterwards make
    // CellNode and TurnNode return null.
    StopLeakSound();
    cellOfName_.clear();
    cellNodes_.clear();
    leakImages_.clear();
    for (NodeHandle& handle : leakTemplates_)
        handle.Reset();
    for (NodeHandle& handle : kindTemplates_)
        handle.Reset();
    hovered_.Reset();
    board_.Clear();
    ready_ = false;
    SetStage(TubesStage::SetUp);
}
