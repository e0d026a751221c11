#pragma once
// The puzzles' solvers for the end-to-end tests, shared by each puzzle's
// own test and the run through the whole gallery. A solver plays the
// running puzzle of its kind through real input only (mouse moves, clicks,
// drags, the wheel), one step per pass: call Step in every pass from the
// one its level was entered in. It does nothing while its puzzle is not
// running or still busy, and returns true once the puzzle is solved (its
// completion task may still be on its way). What a solver keeps between
// passes is public, so a test can stop it half way or look at how far it
// got.
#include "tests/e2e/GameHarness.h"

#include "minigames/BlocksBoard.h"
#include "minigames/CageRings.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class Node;

namespace e2e {

// "MGTag": a click on the tile the board's solution moves next, whenever
// no tile moves.
struct TagSolver {
    bool Step(Pass& pass);
};

// "MGCage": each ring turned back through the mix, newest turn first: onto
// a gem of the ring (twice, the hover follows the cursor's hit area a frame
// late), a left or right click, then a wait until the ring rests.
struct CageSolver {
    bool planned = false;
    std::vector<CageRings::Turn> plan;
    size_t next = 0;
    int phase = 0;
    int x = 0, y = 0;
    size_t historyBefore = 0;

    bool Step(Pass& pass);
};

// "MGBlocks": one drag per five passes along the search's shortest way:
// onto the crate, press, a pixel across (the drag begins), along to the
// target, release.
struct BlocksSolver {
    bool planned = false;
    std::vector<BlocksBoard::Step> plan;
    size_t next = 0;
    int phase = 0;
    int fromX = 0, fromY = 0, toX = 0, toY = 0;

    bool Step(Pass& pass);
};

// "MGColors" (book pairs): the skip's swaps one by one: onto the first
// book (twice), click; onto the second (twice), click; a wait until they
// rest.
struct BooksSolver {
    bool planned = false;
    std::vector<std::array<int, 2>> plan;
    size_t next = 0;
    int phase = 0;
    int x = 0, y = 0;
    int swaps = 0;

    bool Step(Pass& pass);
};

// "MGCastle" (rotating stones): on every other pass, the first stone away
// from home gets the mouse moved onto it, and two passes later a click:
// right when one quarter back reaches home, else left.
struct CastleSolver {
    int calls = 0;
    bool moved = false;

    bool Step(Pass& pass);
};

// "MGCogwheel": once the plate is mixed, the cells of a shortest way found
// by a search; each: the mouse onto the cell, the click a pass later, once
// nothing slides.
struct CogwheelSolver {
    bool planned = false;
    std::vector<int> plan;
    bool moved = false;

    bool Step(Pass& pass);
};

// "MGFontain" (ring fountain): turns toward the first symbol not yet
// complete, the shorter way round: onto the ring (twice), a left (forward)
// or right (back) click, then a wait until the rings rest and were checked.
struct FountainSolver {
    int phase = 0;
    int ring = 0;
    bool right = false;
    float before = 0.0f;
    int turns = 0;
    int missed = 0;

    bool Step(Pass& pass);
};

// "MGFullboard" (gear floor): the cells of the board's depth-first search,
// `count` of them (-1: all); each: the mouse onto the cell, the click a
// pass later once the gear rests.
struct FullboardSolver {
    int count = -1;
    bool planned = false;
    std::vector<std::pair<int, int>> plan;
    bool moved = false;

    bool Step(Pass& pass);
};

// "MGLens" (lens picture): pieces `next` to `last` laid home one by one:
// onto the piece (twice), a click picks it up, right clicks turn it, each
// once the last turn ended, a move carries it home and a pixel more lets
// the puzzle see it there.
struct LensSolver {
    int next = 0;
    int last = 15;
    int phase = 0;
    int mouseX = 0, mouseY = 0;
    int turns = 0;

    bool Step(Pass& pass);
};

// "MGLightall": the presses that light every lamp, planned at the first
// step; on every other pass the mouse moves onto the next button or clicks
// it.
struct LightsSolver {
    int calls = 0;
    bool planned = false;
    std::vector<std::pair<int, int>> plan;
    bool moved = false;

    bool Step(Pass& pass);
};

// "MGPentamino": figures `next` to `last` dragged from where they lie to
// their places of the map's solution, five passes each: onto the figure,
// press, a pixel across (the drag begins), along (making up for the lift
// of 4 pixels), release.
struct PentaminoSolver {
    int next = 1;
    int last = 12;
    int phase = 0;
    int grabX = 0, grabY = 0, toX = 0, toY = 0;
    bool release = true;

    bool Step(Pass& pass);
};

// "MGPipesdoor" (pipes): while no piece turns, a click on the first piece
// whose openings differ from its solved ones; a right click when a quarter
// back reaches them.
struct PipesSolver {
    bool Step(Pass& pass);
};

// "MGRaysropes": one lens at a time dragged onto its solved place: onto
// it, a press a pass later, a first move that starts the drag, a move by
// the whole way, a release there.
struct RaysSolver {
    int phase = 0;
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
    int drags = 0;

    bool Step(Pass& pass);
};

// "MGSimon" (stone memory): in the player's turn, onto the next stone of
// the sequence, a click two passes later, a wait until the press has run
// out. With `oneWrong` the first click goes to a wrong stone once.
struct SimonSolver {
    bool oneWrong = false;
    int phase = 0;
    int place = 0;
    int position = 0;
    size_t round = 0;
    bool wrongDone = false;
    int clicks = 0;

    bool Step(Pass& pass);
};

// "MGSumSquare": the swaps that take every tile home, each: onto the
// first tile (twice), click; onto the second (twice), click; a wait until
// they rest.
struct SumSquareSolver {
    bool planned = false;
    std::vector<std::array<int, 2>> plan;
    size_t next = 0;
    int phase = 0;
    int x = 0, y = 0;
    int swaps = 0;

    bool Step(Pass& pass);
};

// "MGValves": the steps one after another: a valve (1-3) is clicked two
// passes after the mouse went onto it; 0 waits for the lever to blow and
// come back up with the needle at rest. The steps by default overshoot 40
// (24 + 21 + 2 = 47, steam and the blow-off), then turn 21 + 0 + 19 = 40.
struct ValvesSolver {
    std::vector<int> steps { 2, 2, 2, 1, 1, 1, 0, 1, 1, 1, 3, 3, 3 };
    size_t next = 0;
    int phase = 0;

    bool Step(Pass& pass);
};

// "MGCode" (code wheels): when no wheel rolls, the next turn of the
// solution, by a click on its arrow (the mouse over it a pass before, once
// the arrow is back from being pressed) or by a notch of the wheel over its
// window.
struct CodeSolver {
    bool byWheel = false;
    Node* over = nullptr;

    bool Step(Pass& pass);
};

// "MGCatch": the cursor onto a good microbe whose glass still counts, then
// a click on it a pass later.
struct CatchSolver {
    const void* aim = nullptr;
    int clicks = 0;

    bool Step(Pass& pass);
};

// "MGLogic" (coin balance): a dotted coin onto the left pan, then the
// signed coins of the three weighings onto their own pans (the first one
// pushes the dotted coin off): onto the coin (twice, the hover follows the
// cursor's hit area a frame late), click; onto the pan (twice, the probe
// follows in the frame step), click. It stops after `stopAfter` coins,
// holding the last one when `stopHolding`.
struct BalanceSolver {
    std::vector<std::pair<std::string, int>> moves;
    size_t next = 0;
    int phase = 0;
    int x = 0, y = 0;
    int missed = 0;
    size_t stopAfter = size_t(-1);
    bool stopHolding = false;

    BalanceSolver();
    bool Step(Pass& pass);
};

// A solver as one callable: a Step of its own solver per call.
using Solver = std::function<bool(Pass&)>;

// A fresh solver, as set up by default, for the puzzle that runs on the
// level id; empty for a level without one.
Solver SolverFor(const std::string& level);

} // namespace e2e
