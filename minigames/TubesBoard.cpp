/*
 * Holds the rules of a pipe puzzle: pieces go into a grid, water spreads from the sources, and the
 * leaks and reached drains decide whether the board is solved. Turns and skips change a piece's
 * angle and rerun Flow, which rebuilds the wet flags and leak bits from scratch. EvaluateIfDirty
 * reads that leak count and, once it is 0, tests the sources one at a time, so it has to come
 * after Flow and before Solved is asked. One turn runs at a time, tracked by turningCol_ and
 * turningRow_.
 */
#include "minigames/TubesBoard.h"

#include <cmath>

namespace {

// Column and row steps indexed by direction; rows grow downward, so up is row - 1.
constexpr int kDx[4] = { 0, 1, 0, -1 };
constexpr int kDy[4] = { -1, 0, 1, 0 };

} // namespace

unsigned TubesBoard::Openings(int kind)
{
    // Bits: 1 up, 2 right, 4 down, 8 left.
    switch (kind) {
    case kLine:
        return 1 | 4;
    case kTriangle:
        return 1 | 2 | 8;
    case kCorner:
        return 1 | 2;
    case kCross:
        return 15;
    case kTopTube:
        return 4;
    case kRightTube:
        return 8;
    case kBottomTube:
        return 1;
    case kLeftTube:
        return 2;
    default:
        return 0;
    }
}

unsigned TubesBoard::Rotated(unsigned openings, int angle)
{
    // Adding 4 before the second remainder keeps negative angles in 0..3: -90 gives -1, then 3. A
    // corner (1 | 2) at 90 becomes 2 | 4, right and down.
    const int quarter = ((angle / 90) % 4 + 4) % 4;
    unsigned out = 0;
    for (int d = 0; d < 4; ++d)
        if (openings & (1u << d))
            out |= 1u << ((d + quarter) % 4);
    return out;
}

int TubesBoard::AuthoredAngle(float degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    // Clamped before the cast because converting a float outside int's range is undefined. The
    // fraction is cut, not rounded: 90.7 gives 90, but 89.9 gives 89 and so 0.
    const int whole = int(std::trunc(std::fmax(std::fmin(degrees, 1e6f), -1e6f)));
    return whole == 90 || whole == 180 || whole == 270 ? whole : 0;
}

const std::vector<std::string>& TubesBoard::Suffixes()
{
    static const std::vector<std::string> suffixes = { "_Corner", "_Triangle", "_Line", "_Cross", "_TopIn",
        "_TopOut", "_BottomIn", "_BottomOut", "_LeftIn", "_LeftOut", "_RightIn", "_RightOut" };
    return suffixes;
}

bool TubesBoard::ParseSuffix(const std::string& suffix, int& kind, int& role)
{
    struct Entry {
        const char* suffix;
        int kind;
        int role;
    };
    static const Entry entries[] = {
        { "_Corner", kCorner, kPlain },
        { "_Triangle", kTriangle, kPlain },
        { "_Line", kLine, kPlain },
        { "_Cross", kCross, kPlain },
        { "_TopIn", kTopTube, kDrain },
        { "_TopOut", kTopTube, kSource },
        { "_BottomIn", kBottomTube, kDrain },
        { "_BottomOut", kBottomTube, kSource },
        { "_LeftIn", kLeftTube, kDrain },
        { "_LeftOut", kLeftTube, kSource },
        { "_RightIn", kRightTube, kDrain },
        { "_RightOut", kRightTube, kSource },
    };
    // The whole string has to match, case included; kind and role keep their old values when
    // nothing does.
    for (const Entry& entry : entries)
        if (suffix == entry.suffix) {
            kind = entry.kind;
            role = entry.role;
            return true;
        }
    return false;
}

void TubesBoard::Clear()
{
    cells_.assign(size_t(kRows * kCols), Piece());
    reached_.assign(size_t(kRows * kCols), false);
    sources_.clear();
    drains_.clear();
    reachedCount_ = 0;
    leakCount_ = 0;
    solvedSources_ = 0;
    dirty_ = false;
    turningCol_ = turningRow_ = -1;
}

// Cells outside the grid are ignored. Water is not recomputed here, so the caller runs Flow once
// the pieces are placed.
void TubesBoard::Set(int col, int row, int kind, int role, int authored)
{
    if (!Inside(col, row))
        return;
    Piece& piece = At(col, row);
    piece = Piece();
    piece.kind = kind;
    piece.role = Fixed(kind) ? role : kPlain;
    piece.authored = Turnable(kind) ? authored : 0;
    // Row-major index: column 3, row 2 is 2 * 8 + 3 = 19, and 19 % 8 and 19 / 8 give 3 and 2 back.
    const int index = row * kCols + col;
    if (piece.role == kSource)
        sources_.push_back(index);
    else if (piece.role == kDrain)
        drains_.push_back(index);
}

unsigned TubesBoard::OpeningsAt(int col, int row) const
{
    const Piece& piece = At(col, row);
    return Rotated(Openings(piece.kind), piece.angle);
}

void TubesBoard::ResetPass()
{
    leakCount_ = 0;
    reachedCount_ = 0;
    reached_.assign(reached_.size(), false);
    for (Piece& piece : cells_) {
        piece.wet = false;
        piece.leaks = 0;
    }
}

// Adds to the leaks and reached drains without clearing them, so ResetPass has to run first. This
// lets Flow total several sources while EvaluateIfDirty measures them singly.
void TubesBoard::FlowFrom(int col, int row)
{
    // Depth first over an explicit stack: the wet flags keep every piece to
    // one visit.
    std::vector<std::pair<int, int>> stack { { col, row } };
    At(col, row).wet = true;
    while (!stack.empty()) {
        const auto [c, r] = stack.back();
        stack.pop_back();
        Piece& piece = At(c, r);
        const int index = r * kCols + c;
        if (piece.role == kDrain && !reached_[size_t(index)]) {
            reached_[size_t(index)] = true;
            ++reachedCount_;
        }
        if (piece.turnDirection != 0)
            continue;
        const unsigned open = OpeningsAt(c, r);
        // Pushed in reverse so that up is walked first.
        std::vector<std::pair<int, int>> next;
        for (int d = 0; d < 4; ++d) {
            if (!(open & (1u << d)))
                continue;
            const int nc = c + kDx[d], nr = r + kDy[d];
            bool leak = !Inside(nc, nr);
            if (!leak) {
                const Piece& other = At(nc, nr);
                // Water passes when the neighbour opens in the opposite direction: leaving right
                // (d = 1) needs its left, bit 3. A turning neighbour blocks whatever its angle.
                leak = other.turnDirection != 0 || !(OpeningsAt(nc, nr) & (1u << ((d + 2) % 4)));
            }
            if (leak) {
                piece.leaks |= 1u << d;
                ++leakCount_;
            } else if (!At(nc, nr).wet) {
                // Marked when queued rather than when visited, so two neighbours cannot push the
                // same piece twice.
                At(nc, nr).wet = true;
                next.emplace_back(nc, nr);
            }
        }
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            stack.push_back(*it);
    }
}

void TubesBoard::Flow()
{
    ResetPass();
    // A source that is already wet was reached from an earlier one; walking it again would count
    // the same leaks twice.
    for (int index : sources_)
        if (!At(index % kCols, index / kCols).wet)
            FlowFrom(index % kCols, index / kCols);
}

void TubesBoard::EvaluateIfDirty()
{
    // With leaks present dirty_ stays set, so the check is postponed to a later pass without
    // leaks.
    if (leakCount_ != 0 || !dirty_)
        return;
    solvedSources_ = 0;
    for (int index : sources_) {
        ResetPass();
        FlowFrom(index % kCols, index / kCols);
        if (reachedCount_ == DrainCount())
            ++solvedSources_;
    }
    // The leaks shown are those of all sources together.
    Flow();
    dirty_ = false;
}

bool TubesBoard::StartTurn(int col, int row, int direction)
{
    if (!Inside(col, row) || Turning() || (direction != 1 && direction != -1))
        return false;
    Piece& piece = At(col, row);
    if (!Turnable(piece.kind))
        return false;
    // Counting down from 360 keeps a backward turn's angles positive: 360 to 270 instead of 0 to
    // -90.
    if (direction < 0 && piece.angle == 0)
        piece.angle = 360;
    piece.turnStart = piece.angle;
    piece.turnDirection = direction;
    piece.turnTimed = false;
    turningCol_ = col;
    turningRow_ = row;
    dirty_ = true;
    Flow();
    return true;
}

bool TubesBoard::StepTurn(int64_t nowMs, float speed)
{
    if (!Turning())
        return false;
    Piece& piece = At(turningCol_, turningRow_);
    // The clock starts at the first step, not in StartTurn, so a delay between the two does not
    // make the piece jump.
    if (!piece.turnTimed) {
        piece.turnTimed = true;
        piece.turnStartMs = nowMs;
    }
    // At speed 1, 150 ms gives t = 0.5 and 45 degrees; at speed 2 the turn ends there.
    const float t = float(nowMs - piece.turnStartMs) / float(kTurnMs) * speed;
    if (t < 1.0f) {
        piece.angle = piece.turnStart + int(std::trunc(t * 90.0f * float(piece.turnDirection)));
        return false;
    }
    piece.angle = piece.turnStart + 90 * piece.turnDirection;
    if (piece.angle >= 360)
        piece.angle -= 360;
    piece.turnDirection = 0;
    piece.turnTimed = false;
    turningCol_ = turningRow_ = -1;
    // Runs after the turn state is cleared, or the piece would still block water. dirty_ needs no
    // new mark: if an evaluation cleared it mid-turn, no wet opening faced this piece, so its new
    // angle changes nothing.
    Flow();
    return true;
}

bool TubesBoard::AuthoredSolves(int* leaks) const
{
    // Works on a copy, so the board in play keeps its angles and any running turn.
    TubesBoard authored = *this;
    for (Piece& piece : authored.cells_) {
        if (Turnable(piece.kind))
            piece.angle = piece.authored;
        piece.turnDirection = 0;
        piece.turnTimed = false;
    }
    authored.turningCol_ = authored.turningRow_ = -1;
    authored.Flow();
    // The copied dirty_ may be false, and the solved count would then still be the one for the
    // current angles.
    authored.MarkDirty();
    authored.EvaluateIfDirty();
    if (leaks)
        *leaks = authored.LeakCount();
    return authored.Solved();
}

bool TubesBoard::SetToAuthored(int col, int row)
{
    if (!Inside(col, row))
        return false;
    Piece& piece = At(col, row);
    if (!Turnable(piece.kind))
        return false;
    if (piece.turnDirection != 0) {
        // A turn still running would overwrite the solution when it ends.
        piece.turnDirection = 0;
        piece.turnTimed = false;
        turningCol_ = turningRow_ = -1;
    } else if (piece.angle % 360 == piece.authored) {
        // Compared for a piece at rest; one caught mid-turn is set and reported as changed even if
        // its angle happens to match.
        return false;
    }
    piece.angle = piece.authored;
    dirty_ = true;
    Flow();
    return true;
}
