/*
 * Runs a sliding puzzle of cogs whose rules live in board_ and whose pictures live in nodes_, both
 * indexed by a cell number that a cell keeps wherever it moves. The board changes a cell's row and
 * column at once, while the cell's record holds the pixel position drawn, which Step brings after
 * it frame by frame. Init builds both from the level settings and the template nodes, and until it
 * succeeds OnUpdate and OnMouseDown do nothing. OnUpdate then leads the stages from SetUp through
 * Mixing to Playing. A click that makes the board solved sets Solved, where OnUpdate asks for
 * completion.
 */
#include "minigames/MGCogwheel.h"

#include "app/PakFile.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "minigames/MiniGameManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

#include <cmath>

namespace {

// AddNode finds its source under these same strings, so a template that BuildCells uses has to be
// listed here, or building fails.
const char* const kTemplates[] = { "t_CW_Cog_Start", "t_CW_Cog_End", "t_CW_Cog", "t_CW_Cog_Shadow", "CW_Cell",
    "CW_Cell_Static", "CW_Cell_Hole" };
// Mixing passes tried while every target still turns.
constexpr int kMixPasses = 50;


// Lands on the goal exactly instead of passing it: from 160 to 164 with a step of 8 gives min(168,
// 164) = 164. Sliding, Step and OnMouseDown compare positions with != and depend on that. The step
// must not be negative.
float Approach(float from, float to, float step)
{
    if (from < to)
        return std::min(from + step, to);
    return std::max(from - step, to);
}

} // namespace

MGCogwheel::~MGCogwheel() { StopRotateSound(); }

bool MGCogwheel::AcceptNode(Node* node) { return node && clickable_.count(node) != 0; }

Node* MGCogwheel::BodyOf(int cell) const
{
    // The range is tested before the board is asked, so -1, or any cell while nodes_ is empty,
    // gives null.
    if (cell < 0 || size_t(cell) >= nodes_.size() || !board_.Clickable(cell))
        return nullptr;
    return nodes_[size_t(cell)].body.Get();
}

// Where the cell belongs by the board's present column, not where it is drawn. With a pitch of 64,
// an origin of 100 and column 3 this is 3 * 64 + 100 = 292.
float MGCogwheel::GridX(int cell) const { return float(pitch_ * board_.At(cell).column) + originX_; }
float MGCogwheel::GridY(int cell) const { return float(pitch_ * board_.At(cell).row) + originY_; }

bool MGCogwheel::Sliding() const
{
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].x != GridX(int(i)) || nodes_[i].y != GridY(int(i)))
            return true;
    return false;
}

// Reached from both Release and the destructor; the flag makes a second call do nothing.
void MGCogwheel::StopRotateSound()
{
    if (!rotateSoundOn_)
        return;
    rotateSoundOn_ = false;
    if (SoundManager* sounds = SoundManager::Peek()) {
        sounds->StopSound("Sound", "MGCogwheel_rotate");
        sounds->SetSoundLoop("Sound", "MGCogwheel_rotate", false);
    }
}

void MGCogwheel::Init()
{
    // Drops an earlier set-up and returns the stage to SetUp, so Init can run again. It also
    // clears ready_, which stays false on each early return below.
    Release();
    mPressEnabled = true;
    if (SoundManager* sounds = SoundManager::Peek(); sounds && sounds->IsEnabled()) {
        sounds->SetSoundLoop("Sound", "MGCogwheel_rotate", true);
        sounds->PlaySoundNoRestart("Sound", "MGCogwheel_rotate");
        rotateSoundOn_ = true;
    }
    VarDB* vars = VarDB::Instance();
    moveSpeed_ = float(vars->GetSpeed("MGCogwheel_moveSpeed", 500, 1, kFastestMove));
    rotateSpeed_ = float(vars->GetSpeed("MGCogwheel_rotateSpeed", 20, 1, kFastestMove));
    shadowShift_ = vars->GetInt("MGCogwheel_ShadowShift", 5);
    mixClearRows_ = vars->GetInt("MGCogwheel_nMixClearRows", 1);
    mixClearColumns_ = vars->GetInt("MGCogwheel_nMixClearColumns", 1);
    if (!FindTemplates()) {
        LogWarning("Game: MGCogwheel Initialize baseCellsNodes failed!!!");
        return;
    }
    if (!ReadGrid()) {
        LogWarning("Game: MGCogwheel Initialize fields failed!!!");
        return;
    }
    if (!BuildCells()) {
        LogWarning("Game: MGCogwheel Initialize cells failed!!!");
        // Nothing half built stays clickable.
        clickable_.clear();
        nodes_.clear();
        board_ = CogwheelBoard();
        return;
    }
    // AcceptNode answers from clickable_, which BuildCells has only now filled with the cloned
    // nodes, so the running game's node list is gathered afresh.
    if (MiniGameManager* manager = MiniGameManager::Peek(); manager && manager->Running() == this) {
        manager->nodes.clear();
        manager->CollectNodes();
    }
    solvedTime_.Clear();
    // Set last, because OnUpdate and OnMouseDown index nodes_ with cell numbers of board_, and the
    // two match only once BuildCells has succeeded.
    ready_ = true;
}

bool MGCogwheel::FindTemplates()
{
    bool found = true;
    // A missing template does not end the loop, so one run warns about each one that is missing.
    for (const char* name : kTemplates) {
        Node* node = FindNode(name);
        if (!node) {
            LogWarning(std::string("Game: MGCogwheel error: Base node ") + name);
            found = false;
            continue;
        }
        templates_[name].Reset(node);
    }
    return found;
}

bool MGCogwheel::ReadGrid()
{
    // The mg element belongs to this document, which therefore has to live until the rows are
    // copied out.
    tinyxml2::XMLDocument document;
    std::string file;
    const tinyxml2::XMLElement* mg = ReadLevelSettings(document, file);
    if (!mg)
        return false;
    std::vector<std::string> rows;
    for (const tinyxml2::XMLElement* row = mg->FirstChildElement("row"); row; row = row->NextSiblingElement("row"))
        if (const char* elements = row->Attribute("elements"))
            rows.emplace_back(elements);
    const CogwheelBoard::PlayableRead read = board_.ReadPlayable(rows, PuzzleRandom());
    switch (read.result) {
    case CogwheelBoard::ReadResult::Ok:
        // These two findings are only logged and the grid is still used; a ragged, too large or
        // empty grid makes Init give up.
        if (read.fellBack)
            LogWarning("Game: MGCogwheel: no draw of the cell types 7 and 8 of " + file + " in "
                + std::to_string(CogwheelBoard::kMaxDraws) + " turned every target cog; they are movable cogs");
        if (!read.solvedAtHome)
            LogWarning("Game: MGCogwheel: with its cells at home the grid of " + file
                + " leaves a target cog still; the puzzle may have no solution");
        return true;
    case CogwheelBoard::ReadResult::Ragged:
        LogWarning("Game: MGCogwheel error: Parse row elements! (" + file + ")");
        return false;
    case CogwheelBoard::ReadResult::TooLarge:
        LogWarning("Game: MGCogwheel error: the grid of " + file + " has more than "
            + std::to_string(CogwheelBoard::kMaxSize) + " rows or columns");
        return false;
    case CogwheelBoard::ReadResult::Empty:
        LogWarning("Game: MGCogwheel error: the grid of " + file + " has no cells");
        return false;
    }
    return false;
}

// Clones a template for one cell and files the clone by how it is to be handled: always under
// moving, and on request under turning and shadows, so a cog's shadow is in all three lists. Needs
// nodes_ already sized. On null, BuildCells gives up the whole grid.
Node* MGCogwheel::AddNode(int cell, const char* templ, int layer, bool turns, bool shadow)
{
    auto found = templates_.find(templ);
    Node* source = found == templates_.end() ? nullptr : found->second.Get();
    if (!source) {
        LogWarning(std::string("Game: MGCogwheel error: Don't find Base node ") + templ);
        return nullptr;
    }
    Node* node = CloneImageNode(source, layer);
    if (!node) {
        LogWarning(std::string("Game: MGCogwheel error: Clone Base node ") + templ);
        return nullptr;
    }
    node->SetVisible(true);
    CellNodes& record = nodes_[size_t(cell)];
    record.moving.emplace_back(node);
    if (turns)
        record.turning.emplace_back(node);
    if (shadow)
        record.shadows.emplace_back(node);
    return node;
}

bool MGCogwheel::BuildCells()
{
    Node* cellTemplate = templates_["CW_Cell"].Get();
    // The origin is cut to whole pixels, and the template's height serves as the pitch both across
    // and down.
    originX_ = float(int(cellTemplate->GetPosX()));
    originY_ = float(int(cellTemplate->GetPosY()));
    pitch_ = cellTemplate->GetHeight();
    nodes_.assign(size_t(board_.CellCount()), CellNodes());
    for (int cell = 0; cell < board_.CellCount(); ++cell) {
        const int type = board_.At(cell).type;
        Node* body = nullptr;
        bool ok = true;
        // After one failed add the later ones for the same cell do nothing, and ok carries the
        // failure to the test behind the switch.
        auto add = [&](const char* templ, int layer, bool turns, bool shadow) {
            Node* node = ok ? AddNode(cell, templ, layer, turns, shadow) : nullptr;
            ok = ok && node;
            return node;
        };
        switch (type) {
        case CogwheelBoard::Plain:
            body = add("CW_Cell", 5, false, false);
            break;
        case CogwheelBoard::Fixed:
            body = add("CW_Cell_Static", 5, false, false);
            break;
        case CogwheelBoard::FixedCog:
        case CogwheelBoard::Driver:
        case CogwheelBoard::Target:
            body = add("CW_Cell_Static", 5, false, false);
            add("t_CW_Cog_Shadow", 6, true, true);
            // For a target the cog itself, not the static cell, becomes the body, the node that
            // stands for the cell in clickable_.
            if (Node* cog = add(type == CogwheelBoard::FixedCog ? "t_CW_Cog"
                        : type == CogwheelBoard::Driver     ? "t_CW_Cog_Start"
                                                            : "t_CW_Cog_End",
                    7, true, false);
                cog && type == CogwheelBoard::Target)
                body = cog;
            break;
        case CogwheelBoard::MovableCog:
            body = add("CW_Cell", 5, false, false);
            add("t_CW_Cog_Shadow", 6, true, true);
            add("t_CW_Cog", 7, true, false);
            break;
        case CogwheelBoard::Hole:
            body = add("CW_Cell_Hole", 7, false, false);
            break;
        default:
            break; // a bare cell: nothing drawn, never clicked
        }
        if (!ok) {
            LogWarning("Game: MGCogwheel error: add Cell failed!!! (row " + std::to_string(board_.At(cell).row)
                + ", column " + std::to_string(board_.At(cell).column) + ")");
            return false;
        }
        CellNodes& record = nodes_[size_t(cell)];
        record.body.Reset(body);
        // Starting at the grid place means that no cell slides when the puzzle first appears.
        record.x = GridX(cell);
        record.y = GridY(cell);
        Place(cell);
        ShowPhase(cell);
        if (body && board_.Clickable(cell)) {
            body->hitMask = true;
            clickable_[body] = cell;
        }
    }
    return true;
}

void MGCogwheel::Place(int cell)
{
    const CellNodes& record = nodes_[size_t(cell)];
    // The shadows are in this list too, so they first land on the cell's own place and the next
    // loop then shifts them. In the other order the shift would be lost.
    for (const NodeHandle& handle : record.moving)
        if (Node* node = handle.Get())
            node->SetPosition(record.x, record.y);
    for (const NodeHandle& handle : record.shadows)
        if (Node* node = handle.Get())
            node->SetPosition(record.x + float(shadowShift_), record.y + float(shadowShift_));
}

// Sets the resting angle, which follows from row and column, so it has to be called again whenever
// a cell changes place. For a turning cog Step replaces it in the next frame.
void MGCogwheel::ShowPhase(int cell)
{
    const CogwheelBoard::Cell& c = board_.At(cell);
    const float phase = CogwheelBoard::Phase(c.row, c.column);
    for (const NodeHandle& handle : nodes_[size_t(cell)].turning)
        if (Node* node = handle.Get())
            node->SetAngleZ(phase);
}

void MGCogwheel::Release()
{
    StopRotateSound();
    templates_.clear();
    // The keys are bare node pointers, so the map is emptied together with the handles in nodes_.
    clickable_.clear();
    nodes_.clear();
    board_ = CogwheelBoard();
    angle_ = 0;
    solvedTime_.Clear();
    ready_ = false;
    SetState(SetUp);
}

// Lets the board mix itself, then puts each cell straight onto its new place without a slide.
// Problems the board reports are only logged; play begins all the same.
void MGCogwheel::Mix()
{
    const CogwheelBoard::MixResult mixed = board_.Mix(PuzzleRandom(), mixClearRows_, mixClearColumns_, kMixPasses);
    for (int i = 0; i < mixed.unswapped; ++i)
        LogWarning("Game: MGCogwheel cell don't swap!");
    if (mixed.bySlides)
        LogWarning("Game: MGCogwheel: no mix by swaps left a board that clicks can solve; the cells are mixed by "
                   "slides");
    if (mixed.stillSolved)
        LogWarning("Game: MGCogwheel  cell Mix failed (always found complete combination)!!!");
    if (mixed.stuck)
        LogWarning("Game: MGCogwheel cell Mix failed(no cells shifting)!!!");
    for (int cell = 0; cell < board_.CellCount(); ++cell) {
        nodes_[size_t(cell)].x = GridX(cell);
        nodes_[size_t(cell)].y = GridY(cell);
        Place(cell);
        ShowPhase(cell);
    }
}

// Advances the picture by dt seconds: the cogs by the shared angle_, the cells towards their grid
// places. The board itself is not changed.
void MGCogwheel::Step(float dt)
{
    angle_ += dt * rotateSpeed_;
    if (angle_ > 360.0f)
        angle_ -= 360.0f;
    for (int cell = 0; cell < board_.CellCount(); ++cell) {
        const CogwheelBoard::Cell& c = board_.At(cell);
        CellNodes& record = nodes_[size_t(cell)];
        if (c.turning) {
            const float phase = CogwheelBoard::Phase(c.row, c.column);
            // Cogs of phase 0 follow the angle and the others run against it, so that they turn in
            // opposite directions. With angle_ at 30, phase 0 gives 30, while a phase of 15 would
            // give 15 + 330 = 345.
            const float z = phase == 0.0f ? phase + angle_ : phase + (360.0f - angle_);
            for (const NodeHandle& handle : record.turning)
                if (Node* node = handle.Get())
                    node->SetAngleZ(z);
        }
        const float gx = GridX(cell), gy = GridY(cell);
        if (record.x != gx || record.y != gy) {
            // At 500 pixels per second a frame of 0.02 s brings the cell up to 10 pixels nearer on
            // each axis.
            record.x = Approach(record.x, gx, moveSpeed_ * dt);
            record.y = Approach(record.y, gy, moveSpeed_ * dt);
            Place(cell);
        }
    }
}

void MGCogwheel::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (!ready_ || GameHeld())
        return;
    switch (mStage) {
    case SetUp:
        // The mix happens in the next call and the first Step in the one after it.
        SetState(Mixing);
        break;
    case Mixing:
        Mix();
        SetState(Playing);
        break;
    case Playing:
    case Skipped:
    case Solved: {
        CEngineLib* engine = CEngineLib::Peek();
        // Milliseconds become seconds here; without a renderer the step is 0 and everything stands
        // still.
        Step(engine && engine->render ? engine->render->GetFrameDelta() / 1000.0f : 0.0f);
        if (mStage != Solved)
            break;
        // The time is taken once only, since this branch runs in each frame after the solution.
        // Step goes on running meanwhile, so the last cell still slides into place.
        if (!solvedTime_.taken) {
            solvedTime_.Take(Now());
            SetAllInput(false);
        }
        CompleteWhenDue(solvedTime_);
        break;
    }
    default:
        break;
    }
}

void MGCogwheel::OnMouseDown(Node* node, int /*button*/)
{
    auto found = node ? clickable_.find(node) : clickable_.end();
    if (!ready_ || mStage != Playing || found == clickable_.end())
        return;
    const int cell = found->second;
    int hole = -1;
    if (!board_.HoleBeside(cell, &hole))
        return;
    PlaySound("MGCogwheel_drag");
    // A cell or hole still on its way refuses the swap.
    const CellNodes& a = nodes_[size_t(cell)];
    const CellNodes& b = nodes_[size_t(hole)];
    if (a.x != GridX(cell) || a.y != GridY(cell) || b.x != GridX(hole) || b.y != GridY(hole))
        return;
    if (board_.Slide(cell) < 0)
        return;
    // The two cells have exchanged row and column on the board, so both need a new resting angle.
    // Their nodes still stand at the old places until Step moves them.
    ShowPhase(cell);
    ShowPhase(hole);
    if (board_.Solved())
        SetState(Solved);
}

void MGCogwheel::AutoSolve()
{
    // Leaving Playing also makes OnMouseDown refuse further clicks.
    SetState(Skipped);
    completeTime = 1000;
    if (!ready_)
        return;
    // Cells still on their way are settled first, then all go home.
    board_.PutHome();
    // After PutHome the grid places are the home places; writing them into the records directly
    // leaves nothing for Step to slide.
    for (int cell = 0; cell < board_.CellCount(); ++cell) {
        nodes_[size_t(cell)].x = GridX(cell);
        nodes_[size_t(cell)].y = GridY(cell);
        Place(cell);
        ShowPhase(cell);
    }
}
