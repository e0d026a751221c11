#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "minigames/MGBalance.h"
#include "minigames/MGBlocks.h"
#include "minigames/MGCage.h"
#include "minigames/MGCatch.h"
#include "minigames/MGChain.h"
#include "minigames/MGCode.h"
#include "minigames/MGCogwheel.h"
#include "minigames/MGColors.h"
#include "minigames/MGFontain.h"
#include "minigames/MGFullboard.h"
#include "minigames/MGLens.h"
#include "minigames/MGLightall.h"
#include "minigames/MGPentamino.h"
#include "minigames/MGRaysropes.h"
#include "minigames/MGSimon.h"
#include "minigames/MGSumSquare.h"
#include "minigames/MGTag.h"
#include "minigames/MGTubes.h"
#include "minigames/MGValves.h"
#include "minigames/MiniGameManager.h"
#include "minigames/RotationRules.h"
#include "scene/GameBoard.h"
#include "widgets/Inventory.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "widgets/Inventory.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>

namespace e2e {

namespace {

// The running puzzle when it is of that kind.
template <class T>
T* RunningPuzzle()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<T*>(manager->Running()) : nullptr;
}

} // namespace

// --- the fifteen puzzle

bool TagSolver::Step(Pass& pass)
{
    MGTag* tag = RunningPuzzle<MGTag>();
    if (!tag)
        return false;
    if (tag->IsSolved())
        return true;
    if (tag->AnyTileMoving())
        return false;
    const std::vector<int> clicks = tag->SolutionClicks();
    if (!clicks.empty())
        if (Node* node = tag->TileNode(clicks.front()))
            ClickDesign(int(node->GetPosX()), int(node->GetPosY()))(pass);
    return false;
}

// --- the coloured rings

namespace {

constexpr double kGemRadius = 100.0; // the gems' distance from their ring's middle in the demo

// Where a gem of the ring is drawn that no other ring's gem covers (the
// centre's gems lie on top of the overlaps).
bool GemSpot(MGCage& cage, int ring, int& x, int& y)
{
    for (int place = 0; place < CageRings::kPlaces; ++place) {
        if (ring != CageRings::kCentre && cage.Rings().Partner(ring, place).ring >= 0)
            continue;
        Node* node = cage.PieceNode(ring, place);
        if (!node)
            return false;
        const double a = double(node->GetAngleZ()) * 3.14159265358979323846 / 180.0;
        x = int(std::lround(node->GetPosX() + kGemRadius * std::sin(a)));
        y = int(std::lround(node->GetPosY() - kGemRadius * std::cos(a)));
        return true;
    }
    return false;
}

} // namespace

bool CageSolver::Step(Pass& pass)
{
    MGCage* cage = RunningPuzzle<MGCage>();
    if (!cage)
        return false;
    if (cage->mStage == 4)
        return true;
    if (cage->mStage != 2)
        return false;
    if (!planned) {
        planned = true;
        // The mix backwards.
        for (auto it = cage->History().rbegin(); it != cage->History().rend(); ++it)
            plan.push_back({ it->ring, -it->angle });
        LogLine("probe: turns planned [" + std::to_string(plan.size()) + "]");
    }
    if (next >= plan.size())
        return false;
    const CageRings::Turn turn = plan[next];
    switch (phase) {
    case 0:
        if (!cage->NoRingTurning() || !GemSpot(*cage, turn.ring, x, y))
            return false;
        MoveDesign(x, y)(pass);
        break;
    case 1:
        MoveDesign(x + 1, y)(pass);
        break;
    case 3:
        historyBefore = cage->History().size();
        if (turn.angle > 0)
            ClickDesign(x + 1, y)(pass);
        else
            RightClickDesign(x + 1, y)(pass);
        break;
    case 4:
        if (cage->History().size() != historyBefore + 1 || !(cage->History().back() == turn)) {
            LogLine("probe: no turn");
            phase = 0;
            return false;
        }
        break;
    case 5:
        if (!cage->NoRingTurning())
            return false;
        phase = 0;
        ++next;
        return false;
    default:
        break;
    }
    ++phase;
    return false;
}

// --- the sliding blocks

bool BlocksSolver::Step(Pass& pass)
{
    MGBlocks* blocks = RunningPuzzle<MGBlocks>();
    if (!blocks)
        return false;
    if (blocks->Won())
        return true;
    if (!planned) {
        planned = true;
        if (auto way = blocks->Board().Solve())
            plan = *way;
        LogLine("probe: drags planned [" + std::to_string(plan.size()) + "]");
    }
    switch (phase) {
    case 0: {
        if (next >= plan.size())
            return false;
        const BlocksBoard::Step step = plan[next];
        Node* node = blocks->BlockNode(step.block);
        if (!node)
            return false;
        const bool vertical = blocks->Board().At(step.block).vertical;
        fromX = int(node->GetPosX());
        fromY = int(node->GetPosY());
        toX = fromX + (vertical ? 1 : step.cells * BlocksBoard::kCell);
        toY = fromY + (vertical ? step.cells * BlocksBoard::kCell : 1);
        MoveDesign(fromX, fromY)(pass);
        phase = 1;
        return false;
    }
    case 1:
        PressDesign(fromX, fromY)(pass);
        phase = 2;
        return false;
    case 2: {
        const bool vertical = blocks->Board().At(plan[next].block).vertical;
        MoveDesign(fromX + (vertical ? 1 : 0), fromY + (vertical ? 0 : 1))(pass);
        phase = 3;
        return false;
    }
    case 3:
        MoveDesign(toX, toY)(pass);
        phase = 4;
        return false;
    default:
        ReleaseDesign(toX, toY)(pass);
        ++next;
        phase = 0;
        return false;
    }
}

// --- the book pairs

bool BooksSolver::Step(Pass& pass)
{
    MGColors* books = RunningPuzzle<MGColors>();
    if (!books)
        return false;
    if (books->Solved())
        return true;
    if (!planned) {
        planned = true;
        plan = books->Pairs().SkipSwaps();
        LogLine("probe: swaps planned [" + std::to_string(plan.size()) + "]");
    }
    if (next >= plan.size())
        return false;
    const int first = plan[next][0], second = plan[next][1];
    switch (phase) {
    case 0:
    case 5: {
        Node* node = books->BookNode(phase == 0 ? first : second);
        if (!node)
            return false;
        x = int(node->GetPosX());
        y = int(node->GetPosY());
        MoveDesign(x, y)(pass);
        break;
    }
    case 1:
    case 6:
        MoveDesign(x + 1, y)(pass);
        break;
    case 3:
    case 8:
        ClickDesign(x + 1, y)(pass);
        break;
    case 4:
        // The first book is selected, or it is tried again.
        if (books->Selected() != first) {
            LogLine("probe: book not selected [" + std::to_string(books->Selected()) + "]");
            phase = 0;
            return false;
        }
        break;
    case 9:
        if (books->Selected() >= 0) {
            LogLine("probe: no swap");
            phase = 5;
            return false;
        }
        break;
    case 10:
        if (books->Swapping())
            return false;
        phase = 0;
        ++next;
        ++swaps;
        return false;
    default:
        break;
    }
    ++phase;
    return false;
}

// --- the rotating stones

bool CastleSolver::Step(Pass& pass)
{
    MGChain* castle = RunningPuzzle<MGChain>();
    if (!castle)
        return false;
    if (castle->Won())
        return true;
    if (calls++ % 2 != 0)
        return false;
    for (int i = 0; i < castle->PieceCount(); ++i) {
        MGPuzzleItem* piece = castle->Piece(i);
        const float target = piece->motion.targetAngle;
        if (rotation::AtHome(target, piece->motion.homeAngle))
            continue;
        Node* node = piece->GetNode();
        const int x = int(node->GetPosX()), y = int(node->GetPosY());
        if (!moved) {
            MoveDesign(x, y)(pass);
            moved = true;
            return false;
        }
        moved = false;
        if (rotation::AtHome(rotation::Turned(target, 1), piece->motion.homeAngle))
            RightClickDesign(x, y)(pass);
        else
            ClickDesign(x, y)(pass);
        return false;
    }
    return false;
}

// --- the cogwheel plate

namespace {

// The clicks (cells) of a shortest way to a solved board.
std::vector<int> ShortestClicks(const CogwheelBoard& start)
{
    std::deque<CogwheelBoard> open { start };
    std::map<std::string, std::pair<std::string, int>> from { { start.Key(), { "", -1 } } };
    while (!open.empty()) {
        CogwheelBoard board = open.front();
        open.pop_front();
        if (board.Solved()) {
            std::vector<int> clicks;
            for (std::string key = board.Key(); from[key].second >= 0; key = from[key].first)
                clicks.insert(clicks.begin(), from[key].second);
            return clicks;
        }
        for (int cell = 0; cell < board.CellCount(); ++cell) {
            CogwheelBoard next = board;
            if (next.Slide(cell) >= 0 && from.emplace(next.Key(), std::make_pair(board.Key(), cell)).second)
                open.push_back(next);
        }
    }
    return {};
}

} // namespace

bool CogwheelSolver::Step(Pass& pass)
{
    MGCogwheel* cogs = RunningPuzzle<MGCogwheel>();
    if (!cogs || !cogs->Mixed() || cogs->Sliding())
        return false;
    if (!planned) {
        planned = true;
        plan = ShortestClicks(cogs->Board());
        LogLine("probe: clicks [" + std::to_string(plan.size()) + "]");
    }
    if (plan.empty())
        return cogs->Board().Solved();
    Node* body = cogs->BodyOf(plan.front());
    if (!body)
        return false;
    const int x = int(body->GetPosX()), y = int(body->GetPosY());
    if (!moved) {
        MoveDesign(x, y)(pass);
        moved = true;
        return false;
    }
    moved = false;
    plan.erase(plan.begin());
    ClickDesign(x, y)(pass);
    return false;
}

// --- the ring fountain

namespace {

// A point on each ring, right of the basin's centre (512, 400).
constexpr int kRingX[3] = { 512 + 195, 512 + 140, 512 + 85 };
constexpr int kRingY = 400;

// The next turn toward the first symbol not yet complete (the shorter way
// round); false when there is none.
bool PlanTurn(const MGFontain& fountain, FountainSolver& solver)
{
    for (const auto& symbol : fountain.Rules().Symbols()) {
        if (symbol.completed)
            continue;
        for (int ring = 0; ring < FountainRings::kRings; ++ring) {
            const int turns
                = FountainRings::TurnsTo(FountainRings::Reading(fountain.RingAngle(ring)), symbol.angles[size_t(ring)]);
            if (turns != 0) {
                solver.ring = ring;
                solver.right = turns > 3;
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool FountainSolver::Step(Pass& pass)
{
    MGFontain* fountain = RunningPuzzle<MGFontain>();
    if (!fountain)
        return false;
    if (fountain->Rules().Solved())
        return true;
    switch (phase) {
    case 0:
        if (!fountain->AllIdle() || fountain->CheckPending() || !PlanTurn(*fountain, *this))
            return false;
        MoveDesign(kRingX[ring], kRingY)(pass);
        break;
    case 1:
        MoveDesign(kRingX[ring] + 1, kRingY)(pass);
        break;
    case 3:
        before = fountain->RingAngle(ring);
        if (right)
            RightClickDesign(kRingX[ring] + 1, kRingY)(pass);
        else
            ClickDesign(kRingX[ring] + 1, kRingY)(pass);
        break;
    case 5:
        if (fountain->RingAngle(ring) == before) {
            ++missed;
            LogLine("probe: no turn");
        } else {
            ++turns;
        }
        phase = 0;
        return false;
    default:
        break;
    }
    ++phase;
    return false;
}

// --- the gear floor

bool FullboardSolver::Step(Pass& pass)
{
    MGFullboard* floor = RunningPuzzle<MGFullboard>();
    if (!floor || floor->GearMoving())
        return false;
    if (floor->Board().Solved())
        return true;
    if (count == 0)
        return false;
    if (!planned) {
        planned = true;
        if (const auto clicks = floor->Board().Solve())
            plan = *clicks;
        LogLine("probe: clicks [" + std::to_string(plan.size()) + "]");
    }
    if (plan.empty())
        return false;
    Node* cell = floor->CellNode(plan.front().first, plan.front().second);
    if (!cell)
        return false;
    const int x = int(cell->GetPosX()), y = int(cell->GetPosY());
    if (!moved) {
        MoveDesign(x, y)(pass);
        moved = true;
        return false;
    }
    moved = false;
    --count;
    plan.erase(plan.begin());
    ClickDesign(x, y)(pass);
    return false;
}

// --- the lens picture

bool LensSolver::Step(Pass& pass)
{
    MGLens* game = RunningPuzzle<MGLens>();
    if (!game)
        return false;
    if (game->Stage() == 4)
        return true;
    if (game->Stage() != 2 || next > last)
        return false;
    MGPuzzleItem* piece = game->Piece(next);
    if (!piece || !piece->GetNode())
        return false;
    Node* node = piece->GetNode();
    switch (phase) {
    case 0:
        if (piece->IsBusy())
            return false;
        mouseX = int(node->GetPosX());
        mouseY = int(node->GetPosY());
        MoveDesign(mouseX, mouseY)(pass);
        break;
    case 1:
        MoveDesign(++mouseX, mouseY)(pass);
        break;
    case 2: {
        ClickDesign(mouseX, mouseY)(pass);
        const float off = PuzzleItemMotion::NormalizeAngle(piece->motion.targetAngle - piece->motion.homeAngle);
        turns = (4 - int(std::lround(off / 90.0f)) % 4) % 4;
        break;
    }
    case 3:
        if (piece->IsRotating())
            return false;
        if (turns > 0) {
            --turns;
            RightClickDesign(mouseX, mouseY)(pass);
            return false;
        }
        mouseX += int(piece->motion.homeX - node->GetPosX());
        mouseY += int(piece->motion.homeY - node->GetPosY());
        MoveDesign(mouseX, mouseY)(pass);
        break;
    case 4:
        MoveDesign(++mouseX, mouseY)(pass);
        break;
    default:
        ++next;
        phase = 0;
        return false;
    }
    ++phase;
    return false;
}

// --- the lights

bool LightsSolver::Step(Pass& pass)
{
    MGLightall* lights = RunningPuzzle<MGLightall>();
    if (!lights)
        return false;
    if (lights->Won())
        return true;
    if (calls++ % 2 != 0)
        return false;
    if (!planned) {
        planned = true;
        const auto presses = lights->Board().Solve();
        if (!presses) {
            LogLine("probe: no solution");
            return false;
        }
        for (size_t i = 0; i < presses->size(); ++i)
            if ((*presses)[i])
                plan.emplace_back(int(i) / lights->Board().Columns(), int(i) % lights->Board().Columns());
    }
    if (plan.empty())
        return false;
    const auto [row, col] = plan.front();
    Node* button = lights->ButtonAt(row, col);
    if (!button)
        return false;
    const int x = int(button->GetPosX()), y = int(button->GetPosY());
    if (!moved) {
        MoveDesign(x, y)(pass);
        moved = true;
        return false;
    }
    moved = false;
    plan.erase(plan.begin());
    ClickDesign(x, y)(pass);
    return false;
}

// --- the pentominoes

namespace {

// A point on the figure's first cell (an opaque pixel of its picture).
std::pair<int, int> GrabPoint(const MGPentamino::Figure& figure)
{
    Node* item = figure.Item();
    const auto& cell = PentaBoard::ShapeOf(figure.number)[0];
    return { int(item->GetPosX()) + cell.x * PentaBoard::kCell + 22,
        int(item->GetPosY()) + cell.y * PentaBoard::kCell + 22 };
}

} // namespace

bool PentaminoSolver::Step(Pass& pass)
{
    MGPentamino* game = RunningPuzzle<MGPentamino>();
    if (!game)
        return false;
    if (game->Solved())
        return true;
    if (next > last)
        return false;
    const MGPentamino::Figure* figure = game->FigureAt(next);
    if (!figure || !figure->Item())
        return false;
    switch (phase) {
    case 0: {
        const auto [x, y] = GrabPoint(*figure);
        grabX = x;
        grabY = y;
        toX = x + 1 + figure->rightX - int(figure->Item()->GetPosX()) + 4;
        toY = y + figure->rightY - int(figure->Item()->GetPosY()) + 4;
        MoveDesign(x, y)(pass);
        break;
    }
    case 1:
        PressDesign(grabX, grabY)(pass);
        break;
    case 2:
        MoveDesign(grabX + 1, grabY)(pass);
        break;
    case 3:
        MoveDesign(toX, toY)(pass);
        break;
    default:
        if (release)
            ReleaseDesign(toX, toY)(pass);
        ++next;
        phase = 0;
        return false;
    }
    ++phase;
    return false;
}

// --- the pipes

bool PipesSolver::Step(Pass& pass)
{
    MGTubes* pipes = RunningPuzzle<MGTubes>();
    if (!pipes)
        return false;
    if (pipes->SolvedTimeSet())
        return true;
    if (!pipes->mPressEnabled || pipes->Board().Turning())
        return false;
    const TubesBoard& board = pipes->Board();
    for (int col = 0; col < TubesBoard::kCols; ++col)
        for (int row = 0; row < TubesBoard::kRows; ++row) {
            const TubesBoard::Piece& piece = board.At(col, row);
            if (!TubesBoard::Turnable(piece.kind))
                continue;
            const unsigned open = TubesBoard::Openings(piece.kind);
            if (TubesBoard::Rotated(open, piece.angle) == TubesBoard::Rotated(open, piece.authored))
                continue;
            Node* node = pipes->CellNode(col, row);
            if (!node)
                continue;
            const int quarters = ((piece.authored - piece.angle) / 90 % 4 + 4) % 4;
            const int x = int(node->GetPosX()), y = int(node->GetPosY());
            if (quarters == 3)
                RightClickDesign(x, y)(pass);
            else
                ClickDesign(x, y)(pass);
            return false;
        }
    return false;
}

// --- the rays and lenses

bool RaysSolver::Step(Pass& pass)
{
    MGRaysropes* rays = RunningPuzzle<MGRaysropes>();
    if (!rays || !rays->Ready())
        return false;
    if (phase == 4 && (!rays->mDragEnabled || rays->RoundChangeRunning())) {
        // The lens lit the round while the button was still down: it comes
        // up (else the next click anywhere finds it held).
        ReleaseDesign(toX + 3, toY)(pass);
        ++drags;
        phase = 0;
        return false;
    }
    if (rays->RoundChangeRunning())
        return false;
    if (!rays->mDragEnabled)
        return rays->CurrentRound() + 1 >= rays->RoundCount();
    switch (phase) {
    case 0:
        for (int lens = 0; lens < int(rays->Round().movable.size()); ++lens) {
            Node* node = rays->LensNode(lens);
            const LensPoint to = rays->SolutionOf(lens);
            // Within a few pixels lights the same (the lens radius is 20).
            if (!node
                || (std::abs(node->GetPosX() - float(to.x)) < 6.0f && std::abs(node->GetPosY() - float(to.y)) < 6.0f))
                continue;
            fromX = int(node->GetPosX());
            fromY = int(node->GetPosY());
            toX = to.x;
            toY = to.y;
            MoveDesign(fromX, fromY)(pass);
            phase = 1;
            return false;
        }
        return false;
    case 1:
        // The press comes a pass after the cursor arrived: the play
        // cursor's hit area follows the mouse a frame late.
        PressDesign(fromX, fromY)(pass);
        phase = 2;
        return false;
    case 2:
        MoveDesign(fromX + 3, fromY)(pass);
        phase = 3;
        return false;
    case 3:
        MoveDesign(toX + 3, toY)(pass);
        phase = 4;
        return false;
    default:
        ReleaseDesign(toX + 3, toY)(pass);
        ++drags;
        phase = 0;
        return false;
    }
}

// --- the stone memory

namespace {

// The demo's grid: 3 x 3 stones of 130 pixels from (317, 160).
constexpr int kStoneColumns = 3, kStoneCell = 130, kStoneLeft = 512 - 3 * kStoneCell / 2, kStoneTop = 160;
int StoneX(int place) { return kStoneLeft + (place % kStoneColumns) * kStoneCell + kStoneCell / 2; }
int StoneY(int place) { return kStoneTop + (place / kStoneColumns) * kStoneCell + kStoneCell / 2; }

} // namespace

bool SimonSolver::Step(Pass& pass)
{
    MGSimon* simon = RunningPuzzle<MGSimon>();
    if (!simon)
        return false;
    if (simon->Solved())
        return true;
    switch (phase) {
    case 0: {
        if (simon->mStage != 2)
            return false;
        const std::vector<int>& sequence = simon->Sequence();
        position = simon->SequencePosition();
        round = size_t(simon->CurrentRound());
        if (position >= int(sequence.size()))
            return false;
        place = sequence[size_t(position)];
        if (oneWrong && !wrongDone) {
            wrongDone = true;
            // A stone of the round that is not the next one.
            for (int other : simon->Sequence())
                if (other != place) {
                    place = other;
                    break;
                }
            LogLine("probe: a wrong stone");
        }
        MoveDesign(StoneX(place), StoneY(place))(pass);
        phase = 1;
        return false;
    }
    case 1:
        phase = 2;
        return false;
    case 2:
        ClickDesign(StoneX(place), StoneY(place))(pass);
        ++clicks;
        phase = 3;
        return false;
    default:
        // The press ran out (the position moved on, the round changed or
        // the round replays).
        if (simon->mStage != 2 || simon->SequencePosition() != position || size_t(simon->CurrentRound()) != round)
            phase = 0;
        return false;
    }
}

// --- the sum square

bool SumSquareSolver::Step(Pass& pass)
{
    MGSumSquare* square = RunningPuzzle<MGSumSquare>();
    if (!square)
        return false;
    if (square->Solved())
        return true;
    if (square->mStage != 2)
        return false;
    if (!planned) {
        planned = true;
        plan = square->Board().HomeSwaps();
        LogLine("probe: swaps planned [" + std::to_string(plan.size()) + "]");
    }
    if (next >= plan.size())
        return false;
    const int first = plan[next][0], second = plan[next][1];
    switch (phase) {
    case 0:
    case 5: {
        Node* node = square->TileNode(phase == 0 ? first : second);
        if (!node)
            return false;
        x = int(node->GetPosX());
        y = int(node->GetPosY());
        MoveDesign(x, y)(pass);
        break;
    }
    case 1:
    case 6:
        MoveDesign(x + 1, y)(pass);
        break;
    case 3:
    case 8:
        ClickDesign(x + 1, y)(pass);
        break;
    case 4:
        // The first tile is selected, or it is tried again.
        if (square->Selected() != first) {
            LogLine("probe: tile not selected [" + std::to_string(square->Selected()) + "]");
            phase = 0;
            return false;
        }
        break;
    case 9:
        if (square->Selected() >= 0) {
            LogLine("probe: no swap");
            phase = 5;
            return false;
        }
        break;
    case 10:
        if (square->Moving() && !square->Solved())
            return false;
        phase = 0;
        ++next;
        ++swaps;
        return false;
    default:
        break;
    }
    ++phase;
    return false;
}

// --- the valves

namespace {

constexpr int kValveY = 560;
int ValveX(int valve) { return 512 + (valve - 2) * 200; }

} // namespace

bool ValvesSolver::Step(Pass& pass)
{
    MGValves* game = RunningPuzzle<MGValves>();
    if (!game)
        return false;
    if (game->Solved())
        return true;
    if (next >= steps.size())
        return false;
    const int step = steps[next];
    if (step == 0) {
        const bool resting = game->NeedleAngle() == game->NeedleTarget();
        if (phase == 0 && game->LeverPulled()) {
            phase = 1;
        } else if (phase == 1 && !game->LeverPulled() && resting) {
            phase = 0;
            ++next;
        }
        return false;
    }
    if (phase == 0) {
        MoveDesign(ValveX(step), kValveY)(pass);
        phase = 1;
    } else if (phase == 1) {
        phase = 2;
    } else {
        ClickDesign(ValveX(step), kValveY)(pass);
        phase = 0;
        ++next;
    }
    return false;
}

// --- the code wheels

namespace {

// A wheel's window.
int WindowX(int wheel) { return 392 + 120 * wheel; }
constexpr int kWindowY = 384;

} // namespace

bool CodeSolver::Step(Pass& pass)
{
    MGCode* code = RunningPuzzle<MGCode>();
    if (!code)
        return false;
    if (code->IsSolved())
        return true;
    if (code->Lock().AnyMoving())
        return false;
    const auto turns = code->Lock().Solve();
    if (turns.empty())
        return false;
    const auto [wheel, forward] = turns.front();
    if (byWheel) {
        WheelDesign(WindowX(wheel), kWindowY, !forward)(pass);
        return false;
    }
    Node* arrow = code->ArrowNode(wheel, forward);
    if (!arrow || !arrow->visible)
        return false;
    // Over the arrow first, the click on the next pass.
    if (over != arrow) {
        over = arrow;
        MoveDesign(int(arrow->GetPosX()), int(arrow->GetPosY()))(pass);
        return false;
    }
    over = nullptr;
    ClickDesign(int(arrow->GetPosX()), int(arrow->GetPosY()))(pass);
    return false;
}

// --- the microbe catching

namespace {

// The picture a flying microbe shows now, or null.
Node* ShownFrame(const MGCatch::Microbe& microbe)
{
    if (!microbe.active || microbe.frames.empty())
        return nullptr;
    Node* node = microbe.frames[microbe.frame % microbe.frames.size()].Get();
    return node && node->visible ? node : nullptr;
}

} // namespace

bool CatchSolver::Step(Pass& pass)
{
    MGCatch* game = RunningPuzzle<MGCatch>();
    if (game && game->Won())
        return true;
    if (!game || !game->mPressEnabled) {
        aim = nullptr;
        return false;
    }
    if (aim) {
        const auto* microbe = static_cast<const MGCatch::Microbe*>(aim);
        aim = nullptr;
        if (Node* node = ShownFrame(*microbe); node && game->Flying(microbe)) {
            ClickDesign(int(node->GetPosX()), int(node->GetPosY()))(pass);
            ++clicks;
            return false;
        }
    }
    for (const auto& kind : game->Kinds()) {
        if (kind->value <= 0 || !game->Flying(kind.get()))
            continue;
        if (game->Counts()[size_t(kind->glass - 1)].count == 0)
            continue;
        Node* node = ShownFrame(*kind);
        // Far enough inside the view that it is still there next pass.
        if (!node || node->GetPosX() > 650.0f || node->GetPosX() < 330.0f)
            continue;
        MoveDesign(int(node->GetPosX()), int(node->GetPosY()))(pass);
        aim = kind.get();
        return false;
    }
    return false;
}

// --- the coin balance

BalanceSolver::BalanceSolver()
{
    moves.emplace_back(BalanceWeighings::FakeCoinName(0), BalanceWeighings::kLeft);
    for (int coin = 0; coin < BalanceWeighings::kStageCoins; ++coin)
        moves.emplace_back(BalanceWeighings::StageCoinName(coin), BalanceWeighings::SideOf(coin));
}

bool BalanceSolver::Step(Pass& pass)
{
    MGBalance* balance = RunningPuzzle<MGBalance>();
    if (!balance || !balance->Playable())
        return false;
    if (balance->Rules().Solved())
        return true;
    if (next >= moves.size() || next >= stopAfter)
        return false;
    QUItemManager* quest = QUItemManager::Peek();
    auto node = [&](const std::string& name) {
        return quest && quest->gameMap ? quest->gameMap->GetNode(name) : nullptr;
    };
    const auto& [name, side] = moves[next];
    switch (phase) {
    case 0:
    case 1:
        if (Node* coin = node(name)) {
            x = int(coin->GetPosX()) + phase;
            y = int(coin->GetPosY());
            MoveDesign(x, y)(pass);
        }
        break;
    case 3:
        ClickDesign(x, y)(pass);
        break;
    case 5:
        if (!balance->Holding()) {
            ++missed;
            LogLine("probe: no coin taken");
            phase = 0;
            return false;
        }
        if (stopHolding && next + 1 == stopAfter) {
            LogLine("probe: holding " + name);
            ++next;
            return false;
        }
        [[fallthrough]];
    case 6:
        if (Node* pan = node(side == BalanceWeighings::kLeft ? "t_CollisionL" : "t_CollisionR")) {
            x = int(pan->GetPosX()) + phase - 5;
            y = int(pan->GetPosY());
            MoveDesign(x, y)(pass);
        }
        break;
    case 8:
        ClickDesign(x, y)(pass);
        break;
    case 10:
        if (balance->Holding()) {
            ++missed;
            LogLine("probe: coin not put down");
            phase = 5;
            return false;
        }
        LogLine("probe: " + name + " on pan " + std::to_string(side) + ", placed "
            + std::to_string(balance->Rules().Placed()));
        ++next;
        phase = 0;
        return balance->Rules().Solved();
    default:
        break;
    }
    ++phase;
    return false;
}

// --- by level

namespace {

template <class S>
Solver Make()
{
    auto solver = std::make_shared<S>();
    return [solver](Pass& pass) { return solver->Step(pass); };
}

} // namespace

Solver SolverFor(const std::string& level)
{
    static const std::map<std::string, Solver (*)()> makers = {
        { "MGCage", &Make<CageSolver> },
        { "MGLens", &Make<LensSolver> },
        { "MGCogwheel", &Make<CogwheelSolver> },
        { "MGFontain", &Make<FountainSolver> },
        { "MGPipesdoor", &Make<PipesSolver> },
        { "MGCastle", &Make<CastleSolver> },
        { "MGBlocks", &Make<BlocksSolver> },
        { "MGLightall", &Make<LightsSolver> },
        { "MGSimon", &Make<SimonSolver> },
        { "MGSumSquare", &Make<SumSquareSolver> },
        { "MGColors", &Make<BooksSolver> },
        { "MGFullboard", &Make<FullboardSolver> },
        { "MGLogic", &Make<BalanceSolver> },
        { "MGValves", &Make<ValvesSolver> },
        { "MGTag", &Make<TagSolver> },
        { "MGRaysropes", &Make<RaysSolver> },
        { "MGCode", &Make<CodeSolver> },
        { "MGPentamino", &Make<PentaminoSolver> },
        { "MGCatch", &Make<CatchSolver> },
    };
    auto found = makers.find(level);
    return found == makers.end() ? Solver() : found->second();
}

} // namespace e2e
