/*
 * Works out, from a board as read off the screen, the gestures that bring a puzzle to its end.
 * Each solver first checks that the board was read whole, then computes or searches on a small
 * model of it, and at last turns the steps found into clicks, drags or wheel turns at screen
 * places. An empty plan means that nothing is left to do, a plan with an empty move is a wait, and
 * Puzzled() says that no answer was found. Most solvers keep nothing between calls, but the valves
 * player remembers what earlier turns taught it and so must see the boards in the order they came.
 */
#include "tests/e2e/PuzzleSolvers.h"

#include "tests/minigames/FountainSymbols.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <unordered_map>

namespace e2e {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Above, below, left, right (row, column steps); and the cell itself first.
constexpr int kAround[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
constexpr int kSelfAndAround[5][2] = { { 0, 0 }, { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };

int Distance2(Spot a, Spot b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Compares squares, so no root is needed, and a distance of exactly `within` still counts as near.
bool Near(Spot a, Spot b, int within) { return Distance2(a, b) <= within * within; }

// An angle in whole quarter turns, 0..3.
int Quarters(float degrees)
{
    // Rounding comes before the remainder, so an angle read a little off still falls on its
    // quarter: 268 degrees gives 3. The remainder keeps the sign of a negative angle, which is why
    // -90 gives -1 here and needs the 4 added below to become 3.
    const int q = int(std::lround(degrees / 90.0f)) % 4;
    return q < 0 ? q + 4 : q;
}

// The sorted, distinct values of a list, those within `within` of one
// another taken as one.
std::vector<int> Levels(std::vector<int> values, int within)
{
    std::sort(values.begin(), values.end());
    std::vector<int> levels;
    // Each value is measured against the level that was opened last, which is the smallest of its
    // group, and not against its neighbour. With `within` 8, the values 100, 103 and 109 give the
    // levels 100 and 109, since 109 lies 9 away from 100. This needs the sorted order made above.
    for (int v : values)
        if (levels.empty() || v - levels.back() > within)
            levels.push_back(v);
    return levels;
}

// The index of the level closest to v, the lower index on a tie. An empty list gives 0 as well, so
// a caller must know that it has levels before it uses the index.
int NearestLevel(const std::vector<int>& levels, int v)
{
    int best = 0;
    for (size_t i = 1; i < levels.size(); ++i)
        if (std::abs(levels[i] - v) < std::abs(levels[size_t(best)] - v))
            best = int(i);
    return best;
}

// Breadth first from `start` to a state `done` accepts; the moves between,
// or nothing when none is found within `cap` states.
template <class State, class Step>
std::optional<std::vector<Step>> Search(const State& start, const std::function<bool(const State&)>& done,
    const std::function<std::vector<std::pair<Step, State>>(const State&)>& next, size_t cap = 2000000)
{
    // For each state reached, the state before it and the step between them. The start has no
    // entry, and the walk back from the goal stops there for that reason.
    std::map<State, std::pair<State, Step>> from;
    std::deque<State> open { start };
    std::set<State> seen { start };
    // The cap is looked at between states, so the last one expanded may carry the count a little
    // past it. Running dry and reaching the cap both end in nothing, and a caller cannot tell one
    // from the other.
    while (!open.empty() && seen.size() < cap) {
        State state = open.front();
        open.pop_front();
        if (done(state)) {
            std::vector<Step> steps;
            // The walk goes from the goal back to the start, so each step is put in front to leave
            // the list in playing order. When the start is accepted at once the list stays empty,
            // which is a solution and not a failure.
            for (State at = state; at != start;) {
                const auto& [previous, step] = from.at(at);
                steps.insert(steps.begin(), step);
                at = previous;
            }
            return steps;
        }
        // A state is marked as seen when it is queued, not when it is taken out, so it is queued
        // once and keeps the first way found to it. As the queue is first in, first out, that way
        // has the fewest steps.
        for (auto& [step, after] : next(state))
            if (seen.insert(after).second) {
                // The link must be stored before the next line, which moves `after` away and
                // leaves it unfit for use as a key.
                from.emplace(after, std::make_pair(state, step));
                open.push_back(std::move(after));
            }
    }
    return std::nullopt;
}

} // namespace

// One move holding the single gesture Puzzled, so it differs both from the empty plan (nothing to
// do) and from a plan with an empty move (a wait).
Plan Puzzled() { return { Move { Gesture { Gesture::Puzzled, {} } } }; }

Move ClickOn(Spot at) { return { Gesture { Gesture::Click, at } }; }

Move RightClickOn(Spot at) { return { Gesture { Gesture::RightClick, at } }; }

Move DragFromTo(Spot from, Spot to)
{
    // The piece keeps the place it was taken at under the pointer: a
    // first small move as a hand starts, then straight to the end.
    return { Gesture { Gesture::Press, from }, Gesture { Gesture::MoveTo, { from.x + 2, from.y + 2 } },
        Gesture { Gesture::MoveTo, to }, Gesture { Gesture::Release, to } };
}

// --- the fifteen puzzle

Plan SolveTag(const TagSeen& board)
{
    std::vector<int> xs, ys;
    for (const auto& tile : board.tiles) {
        xs.push_back(tile.home.x);
        ys.push_back(tile.home.y);
    }
    // Rows and columns are taken from the home places, which together cover the whole grid, so the
    // size of the board is not written down anywhere. Homes within 8 pixels of one another share a
    // line.
    const std::vector<int> columns = Levels(xs, 8), rows = Levels(ys, 8);
    const int width = int(columns.size()), cells = width * int(rows.size());
    // The tiles must fill the grid exactly. The cell count is also the number of tiles, whose
    // indices are kept as single chars in the state below.
    if (cells != int(board.tiles.size()) || cells == 0 || cells > 36)
        return Puzzled();
    auto cellOf = [&](Spot s) { return NearestLevel(rows, s.y) * width + NearestLevel(columns, s.x); };
    // The state: the tile on each cell (the hidden one is the gap).
    std::string start(size_t(cells), char(-1));
    int gapTile = -1;
    for (size_t i = 0; i < board.tiles.size(); ++i) {
        if (!board.tiles[i].shown) {
            gapTile = int(i);
            continue;
        }
        start[size_t(cellOf(board.tiles[i].at))] = char(i);
    }
    // Exactly one cell may be left empty. Two tiles read onto the same cell leave a second one
    // empty, and a board without a hidden tile has no gap, so both misreadings end here rather
    // than in a search that cannot succeed.
    if (gapTile < 0 || std::count(start.begin(), start.end(), char(-1)) != 1)
        return Puzzled();
    start[start.find(char(-1))] = char(gapTile);
    std::vector<int> homeCell(board.tiles.size());
    for (size_t i = 0; i < board.tiles.size(); ++i)
        homeCell[i] = cellOf(board.tiles[i].home);
    // The sum over the tiles of the rows and columns between each one and its home. The gap is
    // left out: a move shifts one tile by one cell, so without the gap the sum never exceeds the
    // moves still needed. When it is 0 the tiles are home, and the gap has the one cell left.
    auto estimate = [&](const std::string& s) {
        int h = 0;
        for (int cell = 0; cell < cells; ++cell) {
            const int tile = s[size_t(cell)];
            if (tile == gapTile)
                continue;
            h += std::abs(cell / width - homeCell[size_t(tile)] / width)
                + std::abs(cell % width - homeCell[size_t(tile)] % width);
        }
        return h;
    };
    // Weighted A*: quick, and a few moves more than the fewest at most.
    using Entry = std::pair<int, std::string>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    std::unordered_map<std::string, std::pair<std::string, int>> from; // state -> (before, cost)
    from[start] = { "", 0 };
    // Entries are ordered by the moves made plus twice the estimate, which draws the search
    // towards boards that are nearly done at the price of a plan that need not be the shortest.
    // With 5 moves made and an estimate of 7, a board is queued at 19.
    open.push({ 2 * estimate(start), start });
    std::string goal;
    // Bounds the memory, as each state is stored as a string. If the limit is met first, `goal`
    // stays empty and the player is puzzled.
    while (!open.empty() && from.size() < 3000000) {
        const std::string state = open.top().second;
        open.pop();
        if (estimate(state) == 0) {
            goal = state;
            break;
        }
        const int gap = int(state.find(char(gapTile)));
        const int cost = from[state].second + 1;
        const int steps[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
        for (const auto& step : steps) {
            const int r = gap / width + step[0], c = gap % width + step[1];
            if (r < 0 || c < 0 || c >= width || r * width + c >= cells)
                continue;
            std::string after = state;
            std::swap(after[size_t(gap)], after[size_t(r * width + c)]);
            auto found = from.find(after);
            // A state found again by a cheaper way is stored and queued anew. Its older entry
            // stays in the queue and does no harm: when it is taken out, the cost is looked up in
            // `from` and not in the entry.
            if (found != from.end() && found->second.second <= cost)
                continue;
            from[after] = { state, cost };
            open.push({ cost + 2 * estimate(after), after });
        }
    }
    if (goal.empty())
        return Puzzled();
    // Each step: the tile that moved into the gap, clicked where it stood.
    Plan plan;
    for (std::string at = goal; at != start;) {
        const std::string& before = from[at].first;
        // In the board after a step, the gap lies where the moved tile stood before it. The gap of
        // `at` is therefore the cell to click, and not the gap of `before`.
        const int cell = int(at.find(char(gapTile)));
        plan.insert(plan.begin(), ClickOn({ columns[size_t(cell % width)], rows[size_t(cell / width)] }));
        at = before;
    }
    return plan;
}

// --- the coloured rings

Plan SolveCage(const CageSeen& board)
{
    const CageSeen::Ring* centre = nullptr;
    for (const auto& ring : board.rings)
        if (ring.colour < 0)
            centre = &ring;
    // Needs the centre ring, known by its negative colour, and at least one outer ring, since the
    // radius is measured between the two.
    if (!centre || board.rings.size() < 2)
        return Puzzled();
    const Spot outer = board.rings[0].colour < 0 ? board.rings[1].middle : board.rings[0].middle;
    // Half the distance from the centre ring's middle to that of an outer ring is taken as the
    // radius the gems lie on. The first outer ring stands for the others, so they are taken to lie
    // equally far out.
    const double radius = std::sqrt(double(Distance2(centre->middle, outer))) / 2.0;
    auto at = [&](Spot middle, double degrees) {
        const double a = degrees * kPi / 180.0;
        // Angle 0 points straight up and angles grow clockwise, because y grows downwards on the
        // screen. With radius 50, a gem at 90 degrees lies 50 pixels right of the middle.
        return Spot { int(std::lround(middle.x + radius * std::sin(a))), int(std::lround(middle.y - radius * std::cos(a))) };
    };
    // The places gems show at, one per overlap.
    std::vector<Spot> points;
    std::vector<int> colours;
    // Gives the index of a place and adds the place when none lies within 8 pixels. A gem on an
    // overlap is computed from either ring with small rounding differences, and this is what makes
    // both rings name the same index, so that turning one changes what the other holds.
    auto pointOf = [&](Spot s) {
        for (size_t i = 0; i < points.size(); ++i)
            if (Near(points[i], s, 8))
                return int(i);
        points.push_back(s);
        colours.push_back(-1);
        return int(points.size() - 1);
    };
    for (const auto& gem : board.gems) {
        const int point = pointOf(at(gem.ring, gem.angle));
        // The first gem read on a place decides its colour. A second one that falls on the same
        // place is ignored.
        if (colours[size_t(point)] < 0)
            colours[size_t(point)] = gem.colour;
    }
    // Each ring's places, in the order they follow one another on a +120
    // turn.
    struct RingPlaces {
        std::vector<int> points; // by angle 0, 120, 240 from the ring's first gem's
        int colour = -1;
        Spot middle;
    };
    std::vector<RingPlaces> rings;
    for (const auto& ring : board.rings) {
        RingPlaces places;
        places.colour = ring.colour;
        places.middle = ring.middle;
        for (const auto& gem : board.gems)
            if (gem.ring == ring.middle) {
                // One gem is enough to fix a ring's three places, since the others follow at 120
                // and 240 degrees from it. A place where no gem was read is added here without a
                // colour, so it cannot satisfy an outer ring until a gem is turned onto it.
                for (int k = 0; k < 3; ++k)
                    places.points.push_back(pointOf(at(ring.middle, gem.angle + 120.0 * k)));
                break;
            }
        if (places.points.size() != 3)
            return Puzzled();
        rings.push_back(places);
    }
    colours.resize(points.size(), -1);
    const std::string start(colours.begin(), colours.end());
    // Solved when the three places of each outer ring hold that ring's colour. The centre ring has
    // no colour of its own and asks for nothing.
    std::function<bool(const std::string&)> done = [&](const std::string& state) {
        for (const auto& ring : rings)
            for (int point : ring.points)
                if (ring.colour >= 0 && state[size_t(point)] != ring.colour)
                    return false;
        return true;
    };
    using Step = std::pair<int, int>; // ring, +1 / -1
    std::function<std::vector<std::pair<Step, std::string>>(const std::string&)> next = [&](const std::string& state) {
        std::vector<std::pair<Step, std::string>> out;
        for (size_t r = 0; r < rings.size(); ++r)
            for (int way : { 1, -1 }) {
                std::string after = state;
                // Each gem goes to the next place for +1 and to the one before for -1. For k = 0
                // and way -1 the index is (0 - 1 + 3) % 3 = 2. It reads from `state` and writes to
                // `after`, so no gem is overwritten before it has been moved.
                for (int k = 0; k < 3; ++k)
                    after[size_t(rings[r].points[size_t((k + way + 3) % 3)])] = state[size_t(rings[r].points[size_t(k)])];
                out.push_back({ { int(r), way }, after });
            }
        return out;
    };
    const auto steps = Search<std::string, Step>(start, done, next);
    if (!steps)
        return Puzzled();
    // A ring is clicked on a gem of its own: the centre's lie on top of the
    // overlaps, an outer ring's away from them.
    auto shared = [&](int point, size_t ring) {
        for (size_t other = 0; other < rings.size(); ++other)
            if (other != ring
                && std::find(rings[other].points.begin(), rings[other].points.end(), point) != rings[other].points.end())
                return true;
        return false;
    };
    Plan plan;
    for (const auto& [ring, way] : *steps) {
        // The first place serves as the fallback if no place of the ring can be told apart from
        // another ring's. The places themselves stay put while gems move, so these spots hold for
        // the whole plan.
        Spot spot = points[size_t(rings[size_t(ring)].points[0])];
        for (int point : rings[size_t(ring)].points)
            if (rings[size_t(ring)].colour < 0 || !shared(point, size_t(ring))) {
                spot = points[size_t(point)];
                break;
            }
        plan.push_back(way > 0 ? ClickOn(spot) : RightClickOn(spot));
    }
    return plan;
}

// --- the rotating stones

Plan SolveCastle(const CastleSeen& board)
{
    Plan plan;
    for (const auto& stone : board.stones) {
        // The quarter turns still missing to a full circle. A stone turned by 1 misses 3 and gets
        // a single right click, one turned by 2 gets two clicks, one turned by 3 gets one, and a
        // stone at 0 is left alone.
        const int forward = (4 - stone.turned % 4) % 4;
        if (forward == 3)
            plan.push_back(RightClickOn(stone.at));
        else
            for (int i = 0; i < forward; ++i)
                plan.push_back(ClickOn(stone.at));
    }
    return plan;
}

// --- the lights

Plan SolveLights(const LightsSeen& board)
{
    const size_t n = board.buttons.size();
    // Each set of buttons is tried below, which is 2^n sets, or about a million for 20 buttons.
    // The limit also keeps a set well within 32 bits.
    if (n == 0 || n > 20)
        return Puzzled();
    auto find = [&](int row, int column) {
        for (size_t i = 0; i < n; ++i)
            if (board.buttons[i].row == row && board.buttons[i].column == column)
                return int(i);
        return -1;
    };
    // For each button, the buttons its press flips as bits: itself and the neighbours that exist.
    // A corner of a full grid has 3 bits set, an inner button 5.
    std::vector<uint32_t> toggles(n);
    uint32_t dark = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& b = board.buttons[i];
        if (!b.lit)
            dark |= 1u << i;
        for (const auto& step : kSelfAndAround)
            if (int other = find(b.row + step[0], b.column + step[1]); other >= 0)
                toggles[i] |= 1u << other;
    }
    int best = -1;
    // Pressing a button twice undoes itself and the order of presses does not matter, so a
    // solution is just a set of buttons. A set fits when its flips together, by exclusive or, are
    // exactly the dark buttons, and the smallest such set is kept.
    for (uint32_t presses = 0; presses < (1u << n); ++presses) {
        uint32_t flipped = 0;
        for (size_t i = 0; i < n; ++i)
            if (presses & (1u << i))
                flipped ^= toggles[i];
        if (flipped == dark && (best < 0 || __builtin_popcount(presses) < __builtin_popcount(uint32_t(best))))
            best = int(presses);
    }
    if (best < 0)
        return Puzzled();
    Plan plan;
    // A board already lit is matched by the empty set, so `best` is 0 and the plan stays empty.
    for (size_t i = 0; best > 0 && i < n; ++i)
        if (uint32_t(best) & (1u << i))
            plan.push_back(ClickOn(board.buttons[i].at));
    return plan;
}

// --- the pipes

bool PipesRun(const PipesSeen& board)
{
    // Whether the water from each source reaches the full number of drains without running out
    // anywhere. Pieces the water does not reach are not looked at, so a loose end among them is no
    // leak.
    auto find = [&](int column, int row) -> const PipesSeen::Piece* {
        for (const auto& piece : board.pieces)
            if (piece.column == column && piece.row == row)
                return &piece;
        return nullptr;
    };
    // The openings as the piece stands: a quarter turn moves each one on.
    auto open = [](const PipesSeen::Piece& piece) {
        const int q = piece.turnable ? Quarters(float(piece.angle)) : 0;
        // Openings are four bits: 0 up, 1 right, 2 down, 3 left. Turning shifts them on and brings
        // the bits that fall off the top back in at the bottom. Up and right (3) becomes right and
        // down (6) after one quarter turn, and left (8) becomes up (1).
        return ((piece.openings << q) | (piece.openings >> (4 - q))) & 15u;
    };
    const int steps[4][2] = { { 0, -1 }, { 1, 0 }, { 0, 1 }, { -1, 0 } }; // column, row
    int drains = 0;
    for (const auto& piece : board.pieces)
        drains += piece.role == PipesSeen::Drain ? 1 : 0;
    for (const auto& source : board.pieces) {
        if (source.role != PipesSeen::Source)
            continue;
        std::set<const PipesSeen::Piece*> wet { &source };
        std::vector<const PipesSeen::Piece*> todo { &source };
        int reached = 0;
        while (!todo.empty()) {
            const PipesSeen::Piece* at = todo.back();
            todo.pop_back();
            reached += at->role == PipesSeen::Drain ? 1 : 0;
            for (int d = 0; d < 4; ++d) {
                if (!(open(*at) & (1u << d)))
                    continue;
                const PipesSeen::Piece* next = find(at->column + steps[d][0], at->row + steps[d][1]);
                // Water passes only where both sides are open, and the side facing d is (d + 2) %
                // 4: right (1) meets left (3). A missing neighbour and a closed one are both
                // leaks.
                if (!next || !(open(*next) & (1u << ((d + 2) % 4))))
                    return false; // it leaks
                // The set lets each piece in once, so pipes laid in a loop do not keep the walk
                // going and a drain is counted once for each source.
                if (wet.insert(next).second)
                    todo.push_back(next);
            }
        }
        if (reached != drains)
            return false;
    }
    return true;
}

Plan SolvePipes(const PipesSeen& board)
{
    Plan plan;
    if (PipesRun(board))
        return plan;
    // The openings of a piece turned by q quarters; where each piece is.
    auto turned = [](unsigned openings, int q) { return ((openings << q) | (openings >> (4 - q))) & 15u; };
    const int steps[4][2] = { { 0, -1 }, { 1, 0 }, { 0, 1 }, { -1, 0 } }; // column, row
    std::map<std::pair<int, int>, size_t> at;
    for (size_t i = 0; i < board.pieces.size(); ++i)
        at[{ board.pieces[i].column, board.pieces[i].row }] = i;
    // From the sources on, each piece the water reaches takes a turn whose
    // openings meet every neighbour's already turned and open only towards
    // pieces; the first board on which the water runs, fewest clicks among
    // those found within the budget.
    const size_t n = board.pieces.size();
    std::vector<int> turn(n, -1), best;
    int bestClicks = 1 << 30;
    size_t budget = 200000;
    // What a turn costs the player: three quarter turns on are one back, made with one right
    // click.
    auto clicks = [](int q) { return q == 3 ? 1 : q; };
    std::function<void(std::vector<size_t>)> reach = [&](std::vector<size_t> todo) {
        if (budget == 0 || todo.empty()) {
            if (todo.empty()) {
                // The list has run empty, so the pieces chosen fit one another. That alone does
                // not show that each source feeds each drain, so the finished board is put to
                // PipesRun. Pieces never reached still have -1, which counts as no turn and no
                // click.
                PipesSeen tried = board;
                int sum = 0;
                for (size_t i = 0; i < n; ++i) {
                    tried.pieces[i].angle = 90 * std::max(0, turn[i]);
                    sum += clicks(std::max(0, turn[i]));
                }
                if (sum < bestClicks && PipesRun(tried)) {
                    bestClicks = sum;
                    best = turn;
                }
            }
            return;
        }
        --budget;
        const size_t i = todo.back();
        todo.pop_back();
        // A piece may be listed twice when two neighbours open towards it before its turn is
        // chosen. The second time it is already settled, and the neighbours were checked against
        // it then.
        if (turn[i] >= 0) {
            reach(todo);
            return;
        }
        const auto& piece = board.pieces[i];
        for (int q = 0; q < (piece.turnable ? 4 : 1); ++q) {
            const unsigned open = turned(piece.openings, q);
            bool fits = true;
            std::vector<size_t> next = todo;
            for (int d = 0; d < 4 && fits; ++d) {
                auto found = at.find({ piece.column + steps[d][0], piece.row + steps[d][1] });
                if (found == at.end()) {
                    // No piece lies on this side, so an opening there would leak.
                    fits = !(open & (1u << d));
                    continue;
                }
                const size_t j = found->second;
                if (turn[j] >= 0) {
                    const bool back = turned(board.pieces[j].openings, turn[j]) & (1u << ((d + 2) % 4));
                    // Towards a neighbour already settled, both must be open or both closed. A
                    // closed side against an open one is refused as well, since the water in the
                    // neighbour would run out there.
                    fits = bool(open & (1u << d)) == back;
                } else if (open & (1u << d))
                    next.push_back(j);
            }
            if (!fits)
                continue;
            turn[i] = q;
            reach(next);
            // The piece is made free again so that the next turn, or a branch further up, meets it
            // as unsettled.
            turn[i] = -1;
        }
    };
    std::vector<size_t> sources;
    for (size_t i = 0; i < n; ++i)
        if (board.pieces[i].role == PipesSeen::Source)
            sources.push_back(i);
    reach(sources);
    if (best.empty())
        return Puzzled();
    for (size_t i = 0; i < n; ++i) {
        const int q = std::max(0, best[i]);
        if (q == 3)
            plan.push_back(RightClickOn(board.pieces[i].at));
        else
            for (int k = 0; k < q; ++k)
                plan.push_back(ClickOn(board.pieces[i].at));
    }
    return plan;
}

// --- the ring fountain

Plan SolveFountain(const FountainSeen& board, const std::map<int, std::array<int, 3>>& settings)
{
    // The steps of 60 degrees forward from where a ring stands to an angle, as 0 to 5. From 300 to
    // 60 the difference is -240, or -4 steps, which becomes 2 forward.
    auto turns = [&](int ring, int to) { return ((to - board.angles[size_t(ring)]) / 60 % 6 + 6) % 6; };
    int best = -1, bestCost = 0;
    for (int symbol : board.dark) {
        auto found = settings.find(symbol);
        if (found == settings.end())
            continue;
        int cost = 0;
        // A ring goes the shorter way round, so it costs 3 steps at most: 5 forward is counted as
        // 1 back. Of the dark symbols with a known setting, the cheapest is played, and the first
        // of them on a tie.
        for (int ring = 0; ring < 3; ++ring)
            cost += std::min(turns(ring, found->second[size_t(ring)]), 6 - turns(ring, found->second[size_t(ring)]));
        if (best < 0 || cost < bestCost) {
            best = symbol;
            bestCost = cost;
        }
    }
    Plan plan;
    // With no dark symbol there is nothing left to light. Dark symbols without a known setting
    // leave the player puzzled instead.
    if (best < 0)
        return board.dark.empty() ? plan : Puzzled();
    const std::array<int, 3>& setting = settings.at(best);
    for (int ring = 0; ring < 3; ++ring) {
        const int forward = turns(ring, setting[size_t(ring)]);
        for (int i = 0; i < (forward <= 3 ? forward : 6 - forward); ++i)
            plan.push_back(forward <= 3 ? ClickOn(board.rings[size_t(ring)]) : RightClickOn(board.rings[size_t(ring)]));
    }
    // A setting already reached that shines no more needs a turn away and
    // back (it cannot be reached at rest any other way).
    if (plan.empty()) {
        plan.push_back(ClickOn(board.rings[0]));
        plan.push_back(RightClickOn(board.rings[0]));
    }
    return plan;
}

// Takes the settings from the table of FountainSymbols.h, so nothing has to be found out by trying
// the rings.
Plan SolveFountainByTheBook(const FountainSeen& board)
{
    return SolveFountain(board, fountaintest::SymbolSettings());
}

// --- the book pairs

Plan BooksPlayer::Next(const BooksSeen& board)
{
    // There is one mark for each pair of places. A mark of -1 has not been read, and without it
    // two places have no wanted colour, so no swap is planned.
    const size_t pairs = board.marks.size();
    if (pairs == 0 || board.places.size() != pairs * 2 || board.colours.size() != board.places.size()
        || std::count(board.marks.begin(), board.marks.end(), -1) > 0)
        return Puzzled();
    // The colour each place wants; the swaps, each putting at least one
    // book on its mark, two where the books on two places want each
    // other's.
    std::vector<int> colours = board.colours;
    // Places 2k and 2k + 1 form a pair and share mark k.
    auto wants = [&](size_t place) { return board.marks[place / 2]; };
    Plan plan;
    for (size_t place = 0; place < colours.size(); ++place) {
        if (colours[place] == wants(place))
            continue;
        size_t other = colours.size();
        for (size_t k = 0; k < colours.size(); ++k) {
            // Only a book of the wanted colour that does not already lie right may be taken, so no
            // finished place is broken up. With marks 5 and 7 and books 7, 5, 5, 7, place 0 passes
            // over the 5 on place 1 and takes the one on place 2, which settles both.
            if (k == place || colours[k] != wants(place) || colours[k] == wants(k))
                continue;
            if (other == colours.size() || colours[place] == wants(k))
                other = k;
        }
        if (other == colours.size())
            return plan.empty() ? Puzzled() : plan;
        Move swap = ClickOn(board.places[place]);
        swap.push_back({ Gesture::Click, board.places[other] });
        plan.push_back(swap);
        // The swap is played on the copy too, so the later moves of the plan are chosen for the
        // board as it will be by then.
        std::swap(colours[place], colours[other]);
    }
    return plan;
}

// --- the sum square

Plan SolveSumSquare(const SumSquareSeen& board)
{
    const size_t n = board.places.size();
    // The square is read whole or not at all: 16 places, each with its number and its quarter.
    if (board.numbers.size() != n || board.quarter.size() != n || n != 16)
        return Puzzled();
    std::array<int, 4> sums {};
    for (size_t i = 0; i < n; ++i) {
        if (board.numbers[i] < 0)
            return Puzzled();
        sums[size_t(board.quarter[i] & 3)] += board.numbers[i];
    }
    if (std::all_of(sums.begin(), sums.end(), [&](int sum) { return sum == board.sum; }))
        return {};
    // Which quarter each number goes to: the partition into four groups of
    // four adding up to the sum that keeps most numbers in their quarter.
    std::array<int, 4> at {}; // numbers' places by quarter are found below
    std::vector<int> quarterOf(n);
    for (size_t i = 0; i < n; ++i)
        quarterOf[i] = board.quarter[i] & 3;
    std::vector<int> best;
    int bestKept = -1;
    std::vector<int> group(n, -1);
    // Fills the quarters one after another, 0 to 3, each with four numbers not used yet, and
    // carries along how many stay in their own quarter. The whole tree is walked, as a later
    // partition may keep more. A four with the wrong sum is dropped at once, which prunes what
    // would be some 63 million partitions.
    std::function<void(int, int)> fill = [&](int q, int kept) {
        if (q == 4) {
            if (kept > bestKept) {
                bestKept = kept;
                best = group;
            }
            return;
        }
        // Four places still free whose numbers add up to the sum.
        std::vector<size_t> free;
        for (size_t i = 0; i < n; ++i)
            if (group[i] < 0)
                free.push_back(i);
        const size_t f = free.size();
        for (size_t a = 0; a < f; ++a)
            for (size_t b = a + 1; b < f; ++b)
                for (size_t c = b + 1; c < f; ++c)
                    for (size_t d = c + 1; d < f; ++d) {
                        const size_t pick[4] = { free[a], free[b], free[c], free[d] };
                        int sum = 0, here = 0;
                        for (size_t i : pick) {
                            sum += board.numbers[i];
                            here += quarterOf[i] == q ? 1 : 0;
                        }
                        if (sum != board.sum)
                            continue;
                        for (size_t i : pick)
                            group[i] = q;
                        fill(q + 1, kept + here);
                        for (size_t i : pick)
                            group[i] = -1;
                    }
    };
    (void)at;
    fill(0, 0);
    if (best.empty())
        return Puzzled();
    // Swaps: a place whose number belongs elsewhere takes one that belongs
    // to its quarter, best one that belongs where this one goes.
    std::vector<int> goes = best; // the quarter the number on each place goes to
    Plan plan;
    for (size_t i = 0; i < n; ++i) {
        if (goes[i] == quarterOf[i])
            continue;
        int pick = -1;
        for (size_t j = 0; j < n; ++j) {
            // The partner must have a number bound for this quarter and must itself be out of
            // place, so a place already settled is not touched again. A partner whose quarter is
            // the one this number goes to replaces an earlier choice, as that swap settles both.
            if (j == i || goes[j] != quarterOf[i] || goes[j] == quarterOf[j])
                continue;
            if (pick < 0 || goes[i] == quarterOf[j])
                pick = int(j);
        }
        // With four places to each quarter a partner always exists, since each quarter is also
        // given four numbers. Other counts in the reading can leave a place without one.
        if (pick < 0)
            return Puzzled();
        Move swap = ClickOn(board.places[i]);
        swap.push_back({ Gesture::Click, board.places[size_t(pick)] });
        plan.push_back(swap);
        // This place now has a number that belongs here, so going through the places once is
        // enough.
        std::swap(goes[i], goes[size_t(pick)]);
    }
    return plan;
}

// --- the valves

Plan ValvesPlayer::Next(const ValvesSeen& board)
{
    constexpr int kUnknown = -1000, kTarget = 40;
    // While the lever is down or the needle is not at rest, the reading says nothing, so the
    // player waits. The notes on the last turn stay as they are and are used at the first look
    // that can be read.
    if (board.leverDown || !board.needleOnMark)
        return { Move {} };
    const auto& at = board.positions;
    const bool allAtStart = at[0] == 0 && at[1] == 0 && at[2] == 0;
    // What the last turn told.
    if (afterTurn_) {
        afterTurn_ = false;
        if (allAtStart && turned_ >= 0 && before_[size_t(turned_)] < 3) {
            // Every valve back at 0 after a turn: the lever blew; the step
            // gave more than what was left to 40.
            std::array<int, 3> step = before_;
            ++step[size_t(turned_)];
            int known = base_;
            for (int v = 0; v < 3; ++v)
                if (v != turned_ && step[size_t(v)] > 0)
                    known += gain_[size_t(v)][size_t(step[size_t(v)])];
            int& gain = gain_[size_t(turned_)][size_t(step[size_t(turned_)])];
            if (gain == kUnknown)
                gain = 1000 + (kTarget - known);
            ++blown;
        } else if (base_ >= 0 && board.reading < 50) {
            // The needle rests on what the positions give together.
            int unknown = -1, known = base_;
            for (int v = 0; v < 3; ++v) {
                const int g = gain_[size_t(v)][size_t(at[size_t(v)])];
                // The value 3 stands for more than one valve in doubt, in which case one reading
                // cannot be shared out between them and nothing is noted.
                if (g == kUnknown || g > 900)
                    unknown = unknown < 0 ? v : 3;
                else
                    known += g;
            }
            if (unknown >= 0 && unknown < 3) {
                // With a single unknown, the rest of the reading is its gain: base 10, another
                // valve at 5 and a reading of 22 leave 7.
                gain_[size_t(unknown)][size_t(at[size_t(unknown)])] = board.reading - known;
                ++learned;
            }
        }
    } else if (base_ < 0 && allAtStart) {
        // The gauge as the puzzle starts: every valve at 0.
        base_ = board.reading;
        ++learned;
    }
    if (base_ < 0) {
        // The needle fell to nought after a reset: turns teach the base
        // only with a valve whose gains are known; wait for none of that:
        // a turn of the first valve and its reading give base plus gain.
        return Puzzled();
    }
    // Adds up the known gains at the positions p. The sum is the true pressure only when `sure`
    // comes back true, otherwise parts are missing from it.
    auto pressure = [&](const std::array<int, 3>& p, bool& sure) {
        int sum = base_;
        sure = true;
        for (int v = 0; v < 3; ++v) {
            const int g = gain_[size_t(v)][size_t(p[size_t(v)])];
            if (g == kUnknown || g > 900)
                sure = false;
            else
                sum += g;
        }
        return sum;
    };
    // A way to 40 through known pressures only, one step at a time, never
    // above 40 on the way, from here (or from the start after the lever).
    std::vector<int> steps;
    // Tries one step forward on each valve in turn, and goes back when a way fails. Positions only
    // grow and end at 3, so the search is short. A failed search takes back each step it added,
    // which leaves `steps` empty for the next call.
    std::function<bool(std::array<int, 3>)> reach = [&](std::array<int, 3> p) {
        bool sure = false;
        const int now = pressure(p, sure);
        if (sure && now == kTarget)
            return true;
        for (int v = 0; v < 3; ++v) {
            if (p[size_t(v)] >= 3)
                continue;
            ++p[size_t(v)];
            bool known = false;
            // The call has to stand first, because it is what sets `known`.
            if (pressure(p, known) <= kTarget && known) {
                steps.push_back(v);
                if (reach(p))
                    return true;
                steps.pop_back();
            }
            --p[size_t(v)];
        }
        return false;
    };
    Plan plan;
    // True with no steps means that the pressure is already at 40, and the empty plan says so.
    if (reach(at)) {
        for (int v : steps)
            plan.push_back(ClickOn(board.valves[size_t(v)]));
        if (!plan.empty()) {
            // Only the first: the gauge is read after every turn.
            plan.resize(1);
            afterTurn_ = true;
            turned_ = steps.front();
            before_ = at;
        }
        return plan;
    }
    // No known way leads on from here but one does from the start, so the lever is pulled to put
    // the valves back. The steps found are not used: the next call finds them again from the new
    // board.
    if (reach({ 0, 0, 0 })) {
        plan.push_back(ClickOn(board.lever));
        return plan;
    }
    // Learn the next unknown step: the valve turned one step on from where
    // it stands when everything else on the way is known, else from the
    // start.
    for (int v = 0; v < 3; ++v) {
        const int next = at[size_t(v)] + 1;
        if (next > 3 || gain_[size_t(v)][size_t(next)] != kUnknown)
            continue;
        bool sure = false;
        pressure(at, sure);
        // A new position is tried only when the pressure here is fully known, so that the reading
        // after the turn has a single unknown to give.
        if (!sure)
            continue;
        plan.push_back(ClickOn(board.valves[size_t(v)]));
        afterTurn_ = true;
        turned_ = v;
        before_ = at;
        return plan;
    }
    if (!allAtStart) {
        plan.push_back(ClickOn(board.lever));
        return plan;
    }
    return Puzzled();
}

// --- the code wheels

Plan SolveCode(const CodeSeen& board, const std::vector<int>& code, bool byWheel)
{
    Plan plan;
    if (code.size() != board.wheels.size())
        return Puzzled();
    for (size_t i = 0; i < board.wheels.size(); ++i) {
        const auto& wheel = board.wheels[i];
        // The wheels have nine digits, so the distance is taken modulo 9 and made positive. From 7
        // to 2 it is -5, which becomes 4 forward. From 2 to 7 it is 5, and the wheel goes 4 back
        // instead, so no wheel needs more than 4 steps.
        const int forward = ((code[i] - wheel.digit) % 9 + 9) % 9;
        const bool on = forward <= 4;
        for (int k = 0; k < (on ? forward : 9 - forward); ++k) {
            if (byWheel)
                plan.push_back({ Gesture { on ? Gesture::WheelDown : Gesture::WheelUp, wheel.window } });
            else
                plan.push_back(ClickOn(on ? wheel.on : wheel.back));
        }
    }
    return plan;
}

// --- the coin balance

std::array<std::string, 2> BalanceWeighing(int weighing)
{
    // The signs as a player counts them: corners for the figures, points
    // for the stars.
    struct Sign {
        std::string name;
        int corners;
        bool star;
    };
    static const std::vector<Sign> signs = { { "triangle", 3, false }, { "square", 4, false },
        { "pentagon", 5, false }, { "hexagon", 6, false }, { "four-pointed star", 4, true },
        { "five-pointed star", 5, true } };
    std::vector<Sign> asked;
    for (const Sign& sign : signs)
        if (sign.star == (weighing == 3))
            asked.push_back(sign);
    std::sort(asked.begin(), asked.end(), [](const Sign& a, const Sign& b) { return a.corners < b.corners; });
    const size_t first = weighing == 2 ? 2 : 0;
    if (weighing < 1 || weighing > 3 || first + 1 >= asked.size())
        return {};
    return { asked[first].name, asked[first + 1].name };
}

Plan SolveBalance(const BalanceSeen& board)
{
    if (board.found)
        return {};
    // No line read yet (it fades in, or changes): a wait.
    if (board.weighing == 0)
        return Puzzled();
    const std::array<std::string, 2> wanted = BalanceWeighing(board.weighing);
    Plan plan;
    for (int side = 0; side < 2; ++side) {
        const std::string& sign = wanted[size_t(side)];
        const Spot pan = board.pans[size_t(side)];
        const BalanceSeen::Coin* coin = nullptr;
        for (const auto& c : board.coins)
            if (!sign.empty() && c.sign == sign)
                coin = &c;
        // A sign whose coin was not seen, or an empty name from BalanceWeighing, ends here. No
        // half plan is returned.
        if (!coin)
            return Puzzled();
        // A coin already within 6 pixels of its pan stays there, since a click would take it up
        // again.
        if (Near(coin->at, pan, 6))
            continue;
        Move move = ClickOn(coin->at);
        move.push_back({ Gesture::Click, pan });
        plan.push_back(move);
    }
    // Both on their pans and the line still asks: the weighing is on its way.
    if (plan.empty())
        plan.push_back(Move {});
    return plan;
}

// --- the lens picture

Plan SolveLens(const LensSeen& board)
{
    Plan plan;
    for (const auto& piece : board.pieces) {
        // The click leaves the mouse a pixel right of where it took the
        // piece; the piece follows the mouse's steps from there, and is
        // tried where it belongs at the next step of the mouse.
        Move move = ClickOn(piece.at);
        // The turns are made while the piece is held, at the place where it was taken, so it is
        // already the right way round when it comes home. Four turns are none, hence the
        // remainder.
        for (int turn = 0; turn < piece.turns % 4; ++turn)
            move.push_back({ Gesture::RightClick, piece.at });
        if (piece.turns % 4 > 0)
            move.push_back({ Gesture::Settle, piece.at });
        // For a home at x 300 the mouse goes to 301, which makes up for the pixel it was off and
        // sets the piece on its home. The step to 302 is the one at which the game tries it.
        move.push_back({ Gesture::MoveTo, { piece.home.x + 1, piece.home.y } });
        move.push_back({ Gesture::MoveTo, { piece.home.x + 2, piece.home.y } });
        plan.push_back(move);
    }
    return plan;
}

// --- the pentominoes

std::optional<std::vector<Spot>> TileCross(const PentaminoSeen& board)
{
    const int rows = int(board.slots.size());
    const int columns = rows > 0 ? int(board.slots[0].size()) : 0;
    // -1 marks a place without a slot, 0 a free slot, and f + 1 a slot covered by figure f, so
    // that figure 0 is not taken for a free slot.
    std::vector<std::vector<int>> grid(size_t(rows), std::vector<int>(size_t(columns), -1));
    int free = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (board.slots[size_t(r)][size_t(c)]) {
                grid[size_t(r)][size_t(c)] = 0;
                ++free;
            }
    int cells = 0;
    for (const auto& figure : board.figures)
        cells += int(figure.cells.size());
    // The figures must cover the slots exactly. The search relies on it: once no slot is free,
    // each figure has been placed.
    if (cells != free)
        return std::nullopt;
    std::vector<Spot> at(board.figures.size(), Spot { -1, -1 });
    std::vector<bool> used(board.figures.size(), false);
    // The first free slot in reading order must be covered by some figure's
    // first cell in reading order (the figures are never turned). A board
    // misread may have no tiling: the search gives up after a bounded
    // number of tries rather than holding the pass.
    long tries = 0;
    std::function<bool()> place = [&]() {
        // The count is shared by all levels of the search. Once it is passed, each further call
        // fails at once and the search unwinds quickly.
        if (++tries > 2000000)
            return false;
        int fr = -1, fc = -1;
        for (int r = 0; r < rows && fr < 0; ++r)
            for (int c = 0; c < columns; ++c)
                if (grid[size_t(r)][size_t(c)] == 0) {
                    fr = r;
                    fc = c;
                    break;
                }
        if (fr < 0)
            return true;
        for (size_t f = 0; f < board.figures.size(); ++f) {
            if (used[f])
                continue;
            const auto& shape = board.figures[f].cells;
            // Its first cell in reading order lands on the free slot.
            Spot first = shape.front();
            for (const Spot& s : shape)
                if (s.y < first.y || (s.y == first.y && s.x < first.x))
                    first = s;
            // The shift from the figure's own cells to the grid. If its first cell is column 1,
            // row 0 and the free slot is column 3, row 2, the shift is 2 columns and 2 rows, and
            // that is where the figure's cell (0, 0) would lie, even if the figure has no such
            // cell.
            const int dr = fr - first.y, dc = fc - first.x;
            bool fits = true;
            for (const Spot& s : shape) {
                const int r = s.y + dr, c = s.x + dc;
                fits = fits && r >= 0 && c >= 0 && r < rows && c < columns && grid[size_t(r)][size_t(c)] == 0;
            }
            if (!fits)
                continue;
            for (const Spot& s : shape)
                grid[size_t(s.y + dr)][size_t(s.x + dc)] = int(f) + 1;
            used[f] = true;
            at[f] = { dc, dr };
            if (place())
                return true;
            used[f] = false;
            // Frees the slots again, so the next figure is tried on the grid as it was.
            for (const Spot& s : shape)
                grid[size_t(s.y + dr)][size_t(s.x + dc)] = 0;
        }
        return false;
    };
    if (!place())
        return std::nullopt;
    std::vector<Spot> corners;
    for (const Spot& cell : at)
        corners.push_back({ board.origin.x + cell.x * board.cell, board.origin.y + cell.y * board.cell });
    return corners;
}

// Drags each figure from the point where it can be grabbed to the corner TileCross gives it. A
// figure within 3 pixels of its corner is left where it is, so a board half done can be taken up
// again.
Plan SolvePentamino(const PentaminoSeen& board)
{
    const auto goals = TileCross(board);
    if (!goals)
        return Puzzled();
    Plan plan;
    for (size_t f = 0; f < board.figures.size(); ++f) {
        const auto& figure = board.figures[f];
        const Spot goal = (*goals)[f];
        if (Near(figure.at, goal, 3))
            continue;
        const Spot from { figure.at.x + figure.grab.x, figure.at.y + figure.grab.y };
        // Taken up, a figure rises 4 pixels up and left.
        plan.push_back(DragFromTo(from, { goal.x + figure.grab.x + 4, goal.y + figure.grab.y + 4 }));
    }
    return plan;
}

// --- the rays

Plan SolveRays(const RaysSeen& board)
{
    if (!board.lit.empty() && std::all_of(board.lit.begin(), board.lit.end(), [](bool lit) { return lit; }))
        return { Move {} }; // lit: the next round comes, or the puzzle ends
    // The lenses that a ray reaches, each onto a target: the pairing of the
    // least dragging.
    std::vector<int> rayed;
    for (size_t i = 0; i < board.lenses.size(); ++i)
        if (std::any_of(board.rays.begin(), board.rays.end(),
                [&](const std::array<int, 2>& r) { return r[0] == int(i) || r[1] == int(i); }))
            rayed.push_back(int(i));
    // Each target needs a lens of its own. The pairings are tried one by one, which for 8 lenses
    // are 40320 orders, so more than that are refused.
    if (rayed.size() < board.targets.size() || board.targets.empty() || rayed.size() > 8)
        return Puzzled();
    // The order must start sorted, as next_permutation stops after the last one in sorting order
    // and would miss those before the start.
    std::vector<int> order(rayed.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    long best = -1;
    std::vector<int> bestOrder;
    do {
        long cost = 0;
        // Entry t of the order names the lens for target t. Entries past the last target cost
        // nothing, and their lenses are not moved.
        for (size_t t = 0; t < board.targets.size(); ++t)
            cost += Distance2(board.lenses[size_t(rayed[size_t(order[t])])], board.targets[t]);
        if (best < 0 || cost < best) {
            best = cost;
            bestOrder = order;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    Plan plan;
    for (size_t t = 0; t < board.targets.size(); ++t) {
        const Spot from = board.lenses[size_t(rayed[size_t(bestOrder[t])])];
        if (!Near(from, board.targets[t], 4))
            plan.push_back(DragFromTo(from, board.targets[t]));
    }
    // The lenses stand on their targets but the rays have not lit them yet, so the player waits
    // instead of taking the puzzle as done.
    if (plan.empty())
        plan.push_back(Move {});
    return plan;
}

// --- the cogwheel plate

Plan SolveCogwheel(const CogwheelSeen& board)
{
    using Type = CogwheelSeen::Type;
    const int rows = board.rows, columns = board.columns;
    if (rows <= 0 || columns <= 0 || int(board.types.size()) != rows * columns)
        return Puzzled();
    auto cog = [](int t) { return t == Type::FixedCog || t == Type::MovableCog || t == Type::Driver || t == Type::Target; };
    // Turning spreads from the drivers to cogs above, below, left and right of a turning one. The
    // board is solved when each target turns. Each check starts afresh from the positions, as one
    // slide can cut a whole chain off.
    std::function<bool(const std::string&)> done = [&](const std::string& state) {
        std::vector<bool> turning(state.size(), false);
        std::vector<int> open;
        for (size_t i = 0; i < state.size(); ++i)
            if (state[i] == Type::Driver) {
                turning[i] = true;
                open.push_back(int(i));
            }
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            const int r = at / columns, c = at % columns;
            for (const auto& step : kAround) {
                const int nr = r + step[0], nc = c + step[1];
                if (nr < 0 || nc < 0 || nr >= rows || nc >= columns)
                    continue;
                const int next = nr * columns + nc;
                if (!turning[size_t(next)] && cog(state[size_t(next)])) {
                    turning[size_t(next)] = true;
                    open.push_back(next);
                }
            }
        }
        for (size_t i = 0; i < state.size(); ++i)
            if (state[i] == Type::Target && !turning[i])
                return false;
        return true;
    };
    std::function<std::vector<std::pair<int, std::string>>(const std::string&)> next = [&](const std::string& state) {
        std::vector<std::pair<int, std::string>> out;
        for (int at = 0; at < rows * columns; ++at) {
            // Only plain plates and movable cogs slide. The fixed cogs, the drivers and the
            // targets stay on their cells for the whole search.
            if (state[size_t(at)] != Type::Plain && state[size_t(at)] != Type::MovableCog)
                continue;
            // The hole it slides into: looked for above, below, left, right.
            const int r = at / columns, c = at % columns;
            // A click names the piece and not the direction, so a piece beside two holes has one
            // move only: into the first hole in the order of kAround. Changing that order would
            // change which boards the search believes a click leads to.
            for (const auto& step : kAround) {
                const int nr = r + step[0], nc = c + step[1];
                if (nr < 0 || nc < 0 || nr >= rows || nc >= columns || state[size_t(nr * columns + nc)] != Type::Hole)
                    continue;
                std::string after = state;
                std::swap(after[size_t(at)], after[size_t(nr * columns + nc)]);
                out.push_back({ at, after });
                break;
            }
        }
        return out;
    };
    const std::string start(board.types.begin(), board.types.end());
    const auto clicks = Search<std::string, int>(start, done, next);
    if (!clicks)
        return Puzzled();
    Plan plan;
    // The steps name the cell a piece slid from, so each click falls where the piece stands at
    // that moment of the plan.
    for (int at : *clicks)
        plan.push_back(ClickOn({ board.origin.x + (at % columns) * board.pitch, board.origin.y + (at / columns) * board.pitch }));
    return plan;
}

// --- the gear floor

Plan SolveFullboard(const FullboardSeen& board, int limit)
{
    using Cells = std::array<std::array<int, 5>, 5>;
    auto open = [](const Cells& cells) {
        int count = 0;
        for (const auto& row : cells)
            for (int cell : row)
                count += cell == FullboardSeen::Open ? 1 : 0;
        return count;
    };
    std::vector<std::pair<int, int>> clicks;
    // Tries the ways the gear can run until no open cell is left. The cells are passed by value,
    // so going back needs no undoing beyond the last click.
    std::function<bool(Cells, int, int)> cover = [&](Cells cells, int row, int column) {
        if (open(cells) == 0)
            return true;
        for (const auto& step : kAround) {
            int r = row + step[0], c = column + step[1];
            if (r < 0 || c < 0 || r > 4 || c > 4 || cells[size_t(r)][size_t(c)] != FullboardSeen::Open)
                continue;
            Cells after = cells;
            const int clickRow = r, clickColumn = c;
            int endRow = row, endColumn = column;
            // The gear runs on until the edge or a cell that is not open stops it, and covers what
            // it passes. One click on the next cell is enough: from (0, 0) with (0, 1) and (0, 2)
            // open and (0, 3) not, the click goes to (0, 1) and the gear ends on (0, 2).
            while (r >= 0 && c >= 0 && r <= 4 && c <= 4 && after[size_t(r)][size_t(c)] == FullboardSeen::Open) {
                after[size_t(r)][size_t(c)] = FullboardSeen::Covered;
                endRow = r;
                endColumn = c;
                r += step[0];
                c += step[1];
            }
            clicks.push_back({ clickRow, clickColumn });
            if (cover(after, endRow, endColumn))
                return true;
            clicks.pop_back();
        }
        return false;
    };
    bool found = false;
    if (board.gearRow >= 0) {
        found = cover(board.cells, board.gearRow, board.gearColumn);
    } else {
        // No gear is on the floor yet, so the first click sets it down, and each open cell is
        // tried as the start. Assigning `clicks` anew drops what the start before it left.
        for (int r = 0; r < 5 && !found; ++r)
            for (int c = 0; c < 5 && !found; ++c) {
                if (board.cells[size_t(r)][size_t(c)] != FullboardSeen::Open)
                    continue;
                Cells after = board.cells;
                after[size_t(r)][size_t(c)] = FullboardSeen::Covered;
                clicks = { { r, c } };
                found = cover(after, r, c);
            }
    }
    Plan plan;
    if (!found) {
        if (open(board.cells) == 0)
            return plan;
        // Stuck: the reset button lays the floor out again.
        if (board.gearRow < 0)
            return Puzzled();
        plan.push_back(ClickOn(board.reset));
        return plan;
    }
    for (const auto& [r, c] : clicks) {
        // A limit of 0 or more cuts the plan to that many clicks, and a negative one leaves it
        // whole.
        if (limit >= 0 && int(plan.size()) >= limit)
            break;
        plan.push_back(ClickOn(board.places[size_t(r)][size_t(c)]));
    }
    return plan;
}

// --- the sliding crates

Plan SolveBlocks(const BlocksSeen& board)
{
    constexpr int kSize = 6;
    const auto& crates = board.crates;
    int key = -1;
    for (size_t i = 0; i < crates.size(); ++i)
        if (crates[i].key)
            key = int(i);
    // The key crate gone out through the gap: solved.
    if (key < 0)
        return {};
    // The way out is through the lower edge, so a key crate lying across was misread.
    if (!crates[size_t(key)].vertical)
        return Puzzled();
    // The state: each crate's first cell along its axis.
    std::string start;
    // A crate moves only along its own axis, so one number gives its place: the row for an upright
    // crate, the column for a lying one. The other coordinate is read from the board throughout.
    for (const auto& crate : crates)
        start.push_back(char(crate.vertical ? crate.row : crate.column));
    // The cells taken by the crates other than `skip`. The crate about to move is left out, or it
    // would stand in its own way.
    auto occupied = [&](const std::string& state, int skip) {
        std::array<std::array<bool, kSize>, kSize> grid {};
        for (size_t i = 0; i < crates.size(); ++i) {
            if (int(i) == skip)
                continue;
            for (int k = 0; k < crates[i].length; ++k) {
                const int r = crates[i].vertical ? state[i] + k : crates[i].row;
                const int c = crates[i].vertical ? crates[i].column : state[i] + k;
                if (r >= 0 && r < kSize && c >= 0 && c < kSize)
                    grid[size_t(r)][size_t(c)] = true;
            }
        }
        return grid;
    };
    // The key's column free below it.
    std::function<bool(const std::string&)> done = [&](const std::string& state) {
        const auto grid = occupied(state, key);
        for (int r = state[size_t(key)] + crates[size_t(key)].length; r < kSize; ++r)
            if (grid[size_t(r)][size_t(crates[size_t(key)].column)])
                return false;
        return true;
    };
    using Step = std::pair<int, int>; // crate, cells
    std::function<std::vector<std::pair<Step, std::string>>(const std::string&)> next = [&](const std::string& state) {
        std::vector<std::pair<Step, std::string>> out;
        for (size_t i = 0; i < crates.size(); ++i) {
            const auto grid = occupied(state, int(i));
            auto free = [&](int first) {
                if (first < 0 || first + crates[i].length > kSize)
                    return false;
                for (int k = 0; k < crates[i].length; ++k) {
                    const int r = crates[i].vertical ? first + k : crates[i].row;
                    const int c = crates[i].vertical ? crates[i].column : first + k;
                    if (grid[size_t(r)][size_t(c)])
                        return false;
                }
                return true;
            };
            for (int way : { -1, 1 })
                for (int cells = way; free(state[i] + cells); cells += way) {
                    std::string after = state;
                    after[i] = char(state[i] + cells);
                    out.push_back({ { int(i), cells }, after });
                }
        }
        return out;
    };
    const auto steps = Search<std::string, Step>(start, done, next);
    if (!steps)
        return Puzzled();
    Plan plan;
    std::string state = start;
    auto centre = [&](size_t i) {
        const Spot drawn = crates[i].at;
        // The board shows the crates where they stood before the plan began. `state` follows the
        // moves, so a crate seen at row 1 and now at row 3 is grabbed two cells below its drawn
        // place.
        const int moved = (state[i] - (crates[i].vertical ? crates[i].row : crates[i].column)) * board.cell;
        return crates[i].vertical ? Spot { drawn.x, drawn.y + moved } : Spot { drawn.x + moved, drawn.y };
    };
    for (const auto& [crate, cells] : *steps) {
        const Spot from = centre(size_t(crate));
        const Spot to = crates[size_t(crate)].vertical ? Spot { from.x, from.y + cells * board.cell }
                                                       : Spot { from.x + cells * board.cell, from.y };
        plan.push_back(DragFromTo(from, to));
        // Must come after the drag is built, which starts from where the crate stood before this
        // step.
        state[size_t(crate)] = char(state[size_t(crate)] + cells);
    }
    // Out through the lower edge.
    const Spot from = centre(size_t(key));
    // Far enough to bring the key's first cell past the last row: from row 3 that is 3 cells down.
    // The search ended with this way clear, so no other crate is in it.
    plan.push_back(DragFromTo(from, { from.x, from.y + (kSize - state[size_t(key)]) * board.cell }));
    return plan;
}

} // namespace e2e
