/*
 * Runs a puzzle in which clicks step rows of valve pictures forward and a needle turns toward the
 * sum of the values at their positions. Init builds the rows from the level's nodes and settings
 * and sets ready_ last; the mouse handlers and the frame update do nothing before that. A click
 * changes a row at once but only gives the needle a new target. Step moves the needle and judges
 * it: resting on the target wins, resting above it pulls the lever and resets the rows. AutoSolve
 * places rows and needle directly and leaves the win to the next Step.
 */
#include "minigames/MGValves.h"

#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "scene/GameBoard.h"
#include "scene/ParticleNode.h"

#include <string>

namespace {

const char* const kLeverTimer = "MGValves_Lever_Timer";
// How long the lever stays down after a pull.
constexpr int64_t kLeverDownMs = 500;


// Both numbers count from 1, and the same string names the picture node and the setting with its
// pressure: (2, 3) gives "MGValves_Valve2_3".
std::string ValveName(int n, int k) { return "MGValves_Valve" + std::to_string(n) + "_" + std::to_string(k); }

} // namespace

MGValves::MGValves() = default;

bool MGValves::AcceptNode(Node* node) { return node && node->hitMask && !dynamic_cast<ParticleNode*>(node); }

MGValves::~MGValves() = default;

void MGValves::Init()
{
    // Init can run again on the same object, so the old rows must go first or the new ones would
    // be appended behind them.
    Release();
    VarDB* vars = VarDB::Instance();
    mPressEnabled = mHoverEnabled = true;
    for (int n = 1; n <= valves::kValves; ++n) {
        auto row = std::make_unique<Row>();
        for (int k = 1; k <= valves::kPositions; ++k) {
            PuzzlePiece& image = row->images[size_t(k - 1)];
            if (Node* node = FindNode(ValveName(n, k))) {
                image.Init(node);
                k == 1 ? image.Show() : image.Hide();
            }
            // Read even when the picture is missing; a position without a setting adds 0 to the
            // pressure.
            row->values[size_t(k - 1)] = vars->GetInt(ValveName(n, k), 0);
            // The first position has no lamp, so picture k goes with lamp k - 1, stored at index k
            // - 2: for n = 1, k = 3 the nodes are "MGValves_Lamp1_2_1" and "MGValves_Lamp1_2_2",
            // kept in lamps[1].
            if (k >= 2) {
                Lamp& lamp = row->lamps[size_t(k - 2)];
                const std::string lampName
                    = "MGValves_Lamp" + std::to_string(n) + "_" + std::to_string(k - 1) + "_";
                lamp.a.Init(FindNode(lampName + "1"));
                lamp.b.Init(FindNode(lampName + "2"));
                for (PuzzlePiece* piece : { &lamp.a, &lamp.b }) {
                    piece->SetOpacityNow(0.0f);
                    piece->Hide();
                }
            }
        }
        // The setting counts positions from 1 and the row from 0; a missing setting reads as 0 and
        // so becomes -1, "not set".
        row->right = vars->GetInt("MGValves_ValveR" + std::to_string(n), 0) - 1;
        rows_.push_back(std::move(row));
    }
    Node* arrow = FindNode("MGValves_Arrow");
    Node* up = FindNode("MGValves_Lever_1");
    Node* down = FindNode("MGValves_Lever_2");
    // Leaving here keeps ready_ false from Release, which is what stops the handlers, Step and
    // AutoSolve from using the missing pieces.
    if (!arrow || !up || !down) {
        LogWarning(std::string("Game: MGValves: the level has no ") + (!arrow ? "MGValves_Arrow" : !up ? "MGValves_Lever_1" : "MGValves_Lever_2")
            + "; the valves cannot be played");
        SetAllInput(false);
        return;
    }
    needle_.ReplaceMainNode(arrow);
    // The first positions may carry pressure of their own, so the needle starts at their sum and
    // not at a fixed angle.
    needle_.SetAngleNow(valves::AngleOf(Pressure()));
    leverUp_.ReplaceMainNode(up);
    leverUp_.AddHoverCopy(up);
    leverDown_.ReplaceMainNode(down);
    leverDown_.Hide();
    leverUp_.Show();
    for (int i = 0; i < 2; ++i)
        steam_[i].Reset(FindNode("MGValves_Particles" + std::to_string(i + 1)));
    rotationSpeed_ = float(vars->GetSpeed("MGValves_RotationSpeed", 10, 1, kFastestMove));
    resetSpeed_ = float(vars->GetSpeed("MGValves_ResetSpeed", 50, 1, kFastestMove));
    TimerManager* timers = TimerManager::Instance();
    if (!timers->HasTimer(kLeverTimer))
        timers->AddTimer(kLeverTimer, false);
    timers->StopTimer(kLeverTimer);
    ready_ = true;
}

void MGValves::Release()
{
    for (auto& row : rows_) {
        for (PuzzlePiece& image : row->images)
            image.Release();
        for (Lamp& lamp : row->lamps) {
            lamp.a.Release();
            lamp.b.Release();
        }
    }
    rows_.clear();
    leverUp_.Release();
    leverDown_.Release();
    needle_.Release();
    leverUp_.children.clear();
    leverDown_.children.clear();
    needle_.children.clear();
    needle_.angle = PieceTween { 0.0f, 0.0f, 10.0f };
    for (NodeHandle& steam : steam_)
        steam.Reset();
    // Peek, not Instance, so that a release during shutdown does not create the timer manager
    // anew.
    if (TimerManager* timers = TimerManager::Peek())
        timers->RemoveTimer(kLeverTimer);
    SetState(0);
    ready_ = false;
    pulled_ = overpressure_ = steamOn_ = false;
    solvedTime_.Clear();
}

// Follows the positions at once, while the needle may still be on its way; compare with Reading()
// for what the gauge shows.
float MGValves::Pressure() const
{
    float sum = 0.0f;
    for (const auto& row : rows_)
        sum += float(row->values[size_t(row->position)]);
    return sum;
}

bool MGValves::AllAtStart() const
{
    for (const auto& row : rows_)
        if (row->position != 0)
            return false;
    return true;
}

// Searches all pictures of a row, hidden ones included. The result counts from 1 so that 0 can
// mean "none"; subtract 1 before indexing rows_, as ValveNode and Position count from 0.
int MGValves::FindRow(const Node* node) const
{
    if (!node)
        return 0;
    for (size_t r = 0; r < rows_.size(); ++r)
        for (const PuzzlePiece& image : rows_[r]->images)
            if (image.Contains(node))
                return int(r) + 1;
    return 0;
}

Node* MGValves::ValveNode(int row) const
{
    if (row < 0 || size_t(row) >= rows_.size())
        return nullptr;
    const Row& r = *rows_[size_t(row)];
    return r.images[size_t(r.position)].GetMainNode();
}

// Changes the pictures, the lamp and the position but not the needle, which the caller must move
// afterwards. At the last position it only plays the refusal sound.
void MGValves::Turn(Row& row)
{
    if (row.position >= valves::kPositions - 1) {
        PlaySound("Valve_turn_wrong");
        return;
    }
    row.images[size_t(row.position)].Hide();
    ++row.position;
    // The position has already been raised, so the step from 0 to 1 lights lamps[0] and the step
    // from 2 to 3 lights lamps[2].
    Lamp& lamp = row.lamps[size_t(row.position - 1)];
    for (PuzzlePiece* piece : { &lamp.a, &lamp.b }) {
        piece->Show();
        piece->FadeTo(1.0f);
    }
    lamp.lit = true;
    PlaySound("Lamp_on");
    row.images[size_t(row.position)].Show();
    PlaySound("Valve_turn_right");
}

// Puts the row back whatever its position was, by hiding the later pictures and lamps and showing
// the first. The needle is left to the caller.
void MGValves::Reset(Row& row, bool withSound)
{
    if (withSound)
        PlaySound("Valve_turn_left");
    for (int k = 1; k < valves::kPositions; ++k) {
        row.images[size_t(k)].Hide();
        Lamp& lamp = row.lamps[size_t(k - 1)];
        lamp.a.Hide();
        lamp.b.Hide();
        lamp.lit = false;
        if (withSound)
            PlaySound("Lamp_off");
    }
    row.position = 0;
    row.images[0].Show();
}

void MGValves::ResetAll(bool withSound)
{
    for (auto& row : rows_)
        Reset(*row, withSound);
}

// Starts the time the lever stays down; until Step raises it again, pulled_ makes OnMouseDown
// ignore clicks. The valves are not touched here, so callers reset them as well.
void MGValves::Pull()
{
    leverUp_.Hide();
    leverDown_.Show();
    PlaySound("Lever_on");
    TimerManager::Instance()->StartTimer(kLeverTimer);
    pulled_ = true;
}

void MGValves::Fall() { needle_.TurnTo(valves::kRestAngle, resetSpeed_ * valves::kDegreesPerUnit); }

void MGValves::OnMouseDown(Node* node, int button)
{
    if (!ready_ || button != 0 || pulled_ || !node)
        return;
    if (const int r = FindRow(node)) {
        Turn(*rows_[size_t(r - 1)]);
        needle_.TurnTo(valves::AngleOf(Pressure()), rotationSpeed_ * valves::kDegreesPerUnit);
        return;
    }
    // The lever does nothing while all valves are at their first position. This has to be asked
    // before ResetAll, after which it would hold every time.
    if ((leverUp_.Contains(node) || leverDown_.Contains(node)) && !AllAtStart()) {
        Pull();
        ResetAll(true);
        overpressure_ = false;
        Fall();
    }
}

void MGValves::OnMouseOver(Node* node)
{
    if (!ready_)
        return;
    const int r = FindRow(node);
    const bool lever = node && (leverUp_.Contains(node) || leverDown_.Contains(node));
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& row = *rows_[i];
        for (PuzzlePiece& image : row.images) {
            // All pictures of the row get the hover, not just the visible one, so the next picture
            // already has it when a click turns the valve under a resting mouse.
            image.SetHoverTarget(r == int(i) + 1 ? 1.0f : 0.0f);
            image.SetCursorState("take");
        }
        row.images[size_t(row.position)].Show();
    }
    leverUp_.SetHoverTarget(lever ? 1.0f : 0.0f);
    leverDown_.SetHoverTarget(lever ? 1.0f : 0.0f);
    leverUp_.SetCursorState("take");
}

// The needle must have arrived as well as read the target: on its way from 20 to 60 it passes 40
// without solving anything. The exact comparison relies on the turn ending precisely on its target
// value.
bool MGValves::IsSolved() const
{
    return valves::ReadingOf(needle_.angle.value) == valves::kTarget && needle_.angle.value == needle_.angle.target;
}

void MGValves::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (!ready_ || GameHeld())
        return;
    CEngineLib* engine = CEngineLib::Peek();
    // Milliseconds become seconds, 16 ms giving 0.016; without a renderer the step is 0, so
    // nothing moves but the checks still run.
    Step(engine && engine->render ? engine->render->GetFrameDelta() / 1000.0f : 0.0f);
}

void MGValves::Step(float dt)
{
    // Looks at the angle left by the previous step, as the needle moves further down. The time of
    // the win is taken once, and later frames only ask whether the wait is over.
    if (IsSolved()) {
        if (!solvedTime_.taken) {
            PlaySound("OnComplete");
            SetAllInput(false);
            for (auto& row : rows_)
                for (PuzzlePiece& image : row->images) {
                    image.SetCursorState("none");
                    image.SetHoverNow(0.0f);
                }
            for (PuzzlePiece* lever : { &leverUp_, &leverDown_ }) {
                lever->SetCursorState("none");
                lever->SetHoverNow(0.0f);
            }
            solvedTime_.Take(Now());
        }
        CompleteWhenDue(solvedTime_);
    }
    for (auto& row : rows_) {
        for (PuzzlePiece& image : row->images)
            image.Step(dt);
        for (Lamp& lamp : row->lamps) {
            lamp.a.Step(dt);
            lamp.b.Step(dt);
        }
    }
    needle_.Step(dt);
    const int reading = valves::ReadingOf(needle_.angle.value);
    // Only a needle at rest counts. One still rising past the target just brings steam, and one
    // falling after a pull cannot set the lever off again.
    if (reading > valves::kTarget && needle_.angle.value == needle_.angle.target)
        overpressure_ = true;
    if (pulled_ && TimerManager::Instance()->GetTime(kLeverTimer) > kLeverDownMs) {
        leverDown_.Hide();
        leverUp_.Show();
        PlaySound("Lever_off");
        TimerManager::Instance()->StopTimer(kLeverTimer);
        pulled_ = false;
    }
    leverUp_.Step(dt);
    // Comes after the check that raises the lever, so a lever pulled here stays down at least
    // until the next step.
    if (overpressure_) {
        overpressure_ = false;
        Fall();
        Pull();
        ResetAll(false);
    } else if (reading > valves::kTarget) {
        if (!steamOn_) {
            for (NodeHandle& steam : steam_)
                if (Node* node = steam.Get())
                    node->SetVisible(true);
            PlaySound("Steam_on");
            steamOn_ = true;
        }
    } else if (steamOn_ && !pulled_) {
        // The steam (a looping emitter) stops once the pressure is down.
        for (NodeHandle& steam : steam_)
            if (Node* node = steam.Get())
                node->SetVisible(false);
        steamOn_ = false;
    }
}

void MGValves::AutoSolve()
{
    SetAllInput(false);
    if (!ready_)
        return;
    valves::Values values {};
    valves::Positions configured {};
    for (size_t r = 0; r < rows_.size(); ++r) {
        values[r] = rows_[r]->values;
        configured[r] = rows_[r]->right;
    }
    const auto positions = valves::SkipPositions(values, configured);
    if (!positions) {
        // No setting of the valves reaches 40: they stay as they are and
        // the skip completes the puzzle all the same.
        LogWarning("Game: MGValves: no positions of the valves give 40; the skip leaves them");
        return;
    }
    // Turn only goes forward, so each row starts again from 0. The positions must not exceed the
    // last index: Turn stops advancing there and the loop would not end.
    for (size_t r = 0; r < rows_.size(); ++r) {
        Row& row = *rows_[r];
        Reset(row, true);
        while (row.position < (*positions)[r])
            Turn(row);
    }
    // Jumps instead of turning, so the next Step can find the needle at rest on the target.
    needle_.SetAngleNow(valves::AngleOf(Pressure()));
}
