#pragma once
// What the puzzles' end-to-end tests share: entering a level from an action,
// the running puzzle's name, the player that solves a puzzle from what its
// board shows, and the check that a run warned of nothing but the demo's
// known lines.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleScreen.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "minigames/MiniGameManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// An action that changes to the level as the quest's "loadLevel" does.
Action EnterLevel(const std::string& level);

// The running puzzle's name, or "none".
std::string RunningPuzzleName();

// The running puzzle when it is one of that class, else null.
template <class Puzzle>
Puzzle* RunningPuzzle()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<Puzzle*>(manager->Running()) : nullptr;
}

// A test's own probes: the text for a name it knows, nothing for others.
using OwnProbes = std::function<std::optional<std::string>(const std::string& what)>;
// Logs "probe: <what> [<text>]": the running puzzle's name for "puzzle",
// the text of the test's own probe, of a puzzle's probe the kit knows
// ("home", "pairs", "sums", "pieces", "board", "leaking", "leaks", "round",
// "symbols", "digits", "dialog", "mode", "start"), else the score counter
// of that name.
void Probe(const std::string& what, const OwnProbes& own = nullptr);
// The same as an action.
Action Report(const std::string& what, OwnProbes own = nullptr);

// Whether the current level is that one and takes input (entered, faded
// in).
bool LevelTakesInput(const std::string& level);

// A look at the board that decides a move, the one way the players here
// ask for one: the pointer first goes off the board to `rest`, a place
// where nothing hovers (a piece under the pointer glows or shows its hover
// picture, and the cursor hides what is under it), and the frame is asked
// for once a frame has been drawn with the pointer there. True when the
// look was asked for in this pass; false when the pointer was moved
// instead (ask again in a later pass).
bool LookWithTheHandAside(Pass& pass, const Spot& rest);
// Where the players' hand rests to look: right of the back button, where
// nothing of a puzzle lies.
constexpr Spot kHandRest { 1004, 700 };

// What a look at the board gives: a line that tells boards apart (two
// looks with the same line: the board is at rest) and the moves a player
// works out from it (worked out only once the board rests).
struct View {
    std::string key;
    std::function<Plan()> plan;
};
// Reads the board off a frame; nothing while it is not there to be read.
using Eyes = std::function<std::optional<View>(const Image& frame)>;

// Plays the running puzzle of its name as a player: it looks at the board
// (a frame asked for with Pass::Look, read with the shipped pictures), and
// once two looks agree the board is at rest and it works the moves out
// from what it saw (PuzzleScreen.h, PuzzleSolvers.h) and plays the first
// one with real input, gesture by gesture; then it lets the board settle
// and looks again. Done when the board shows solved (the puzzle's
// completion may still be on its way).
class PuzzlePlayer {
public:
    PuzzlePlayer(std::string puzzle, Eyes eyes);

    // One pass; true once the board shows solved.
    bool Step(Pass& pass);

    // Keep to a plan while its moves take effect (the fifteen puzzle's
    // search finds one of many ways), instead of working the board out
    // again after every move.
    bool followThrough = false;
    // Looks that must agree with the one before for the board to be at rest.
    int rest = 1;
    // Passes between two looks while waiting for the board to rest, and
    // passes a move is given to take effect before the first look.
    int lookEvery = 3;
    int settle = 8;
    // A look whose frame differs from the one before in more than this
    // many pixels shows a board on the move, not read at all (-1: every
    // look is read, for boards that never stand still).
    int stillPixels = 40;
    // Where the hand rests while the player looks (a hovered piece glows,
    // the cursor hides what is under it): every look goes through
    // LookWithTheHandAside.
    Spot restSpot = kHandRest;
    // Stops before the move of that number (from 0; -1 never); with
    // `stopMidMove` it stops after that move's first gestures instead,
    // leaving the move half done.
    int stopAt = -1;
    int stopMidMove = 0;
    // Frames kept as <capture>start (the first board it works on),
    // <capture>mid (half way through its first plan) and <capture>solved.
    std::string capture;

    // How far it got.
    int moves = 0;
    int plans = 0;
    int noEffect = 0;
    int looks = 0;
    // Boards it could not work out.
    int puzzled = 0;
    int firstPlan = -1;
    bool solved = false;
    // Stopped where stopAt says.
    bool halted = false;
    // In the middle of a move (a gesture played, the board not yet let
    // settle).
    bool Busy() const { return stage_ != Stage::Looking; }
    // Some gestures of a move played, not all.
    bool MidMove() const { return stage_ == Stage::Playing; }
    // The gestures of the current move played so far.
    int GesturesPlayed() const { return stage_ == Stage::Looking ? 0 : int(gesture_); }
    // The last board it saw at rest (empty before).
    const std::string& LastKey() const { return last_; }

private:
    // Works out a look or a plan as the player of this puzzle (see
    // DecidingFor).
    template <class Work>
    auto Decide(const Work& work);

    enum class Stage { Looking, Playing, Settling };
    void Play(Pass& pass, const Gesture& gesture);

    std::string puzzle_;
    Eyes eyes_;
    Stage stage_ = Stage::Looking;
    Plan plan_;
    size_t gesture_ = 0;
    int pass_ = 0;
    int still_ = 0;
    int seenPass_ = 0;
    int sinceLook_ = 1000;
    std::optional<View> view_;
    Image lastFrame_;
    std::string last_;
    std::string before_;
    bool checkEffect_ = false;
    bool started_ = false;
};

// The player of the stone memory: it watches the stones the round plays
// back and presses them again in order; a flash of every stone starts a
// round again. With `oneWrong` its first press goes to a wrong stone once.
// It looks at every other pass while the stones play back, so a stone
// down for two passes or more is seen. The number of rounds is not drawn:
// the player plays round after round until the puzzle leaves.
class SimonPlayer {
public:
    bool Step(Pass& pass);

    bool oneWrong = false;
    std::string capture;
    int clicks = 0;
    int roundsEntered = 0;
    bool wrongDone = false;
    bool solved = false;

private:
    enum class Stage { Watching, Waiting, Clicking, Pressed };
    Stage stage_ = Stage::Watching;
    std::vector<int> sequence_;
    std::vector<int> pressedBefore_;
    std::vector<bool> enabledBefore_;
    int quiet_ = 0;
    size_t next_ = 0;
    int pass_ = 0;
    int place_ = -1;
    int seenPass_ = 0;
};

// The player of the microbe catching: the mouse onto a good microbe in the
// ocular's view whose glass is still open, a click on it a pass later
// where it has flown to.
// It looks every other pass: a microbe seen on two looks in a row shows
// its way, and the click goes where it will be two passes on (the mouse
// there first, the click after it: the cursor's hit area follows the mouse
// a frame late).
class CatchPlayer {
public:
    bool Step(Pass& pass);
    int clicks = 0;

private:
    std::vector<MicrobeSeen> before_;
    int beforePass_ = 0;
    int seenPass_ = 0;
    Spot aim_;
    int clickAt_ = -1;
};

// The code of the keeper's drawer as the player read it on the keeper's
// torn page (the diary page picked up under the desk).
std::vector<int> KeepersCode();

// A solver as one callable: a Step of its own player per call.
using Solver = std::function<bool(Pass&)>;

// The player of the puzzle of that level (its own seen board and solver),
// as set up by default; null for a level without one.
std::shared_ptr<PuzzlePlayer> PlayerFor(const std::string& level);
// The fountain's player for tests of its rules: it reads the rings off the
// screen but turns them to the settings the puzzle's documentation gives,
// which nothing on the screen shows (PlayerFor's walks through them all).
std::shared_ptr<PuzzlePlayer> FountainByTheBook();
// A fresh solver for the puzzle that runs on the level id; empty for a
// level without one.
Solver SolverFor(const std::string& level);

// Ends the run soon after the puzzle has been played and left: from the
// first pass that finds no puzzle running after one ran, `settle` passes
// on, `probes` runs, and the window closes two passes later. A test keeps
// its own fixed end (the same probes and a close) for a run that never
// leaves the puzzle.
void EndAfterLeavingThePuzzle(Game& game, Action probes, int settle = 100);
// The same with steps on consecutive passes (the first `settle` passes
// after leaving); the window closes two passes after the last.
void EndAfterLeavingThePuzzle(Game& game, std::vector<Action> steps, int settle = 100);

// Solves a puzzle once for each seed in one run of the game: from the
// puzzle gallery (entered by code at the start), a click on the puzzle's
// door, its player through to the solved board, the completion back to the
// gallery; then the next seed ("MGRandomSeed") and the door again. Logs
// "probe: seed <s> solved <level> after <n> moves" and "probe: seed <s>
// back in the gallery"; keeps the frames <level>_<seed>_start, _mid,
// _solved and _gallery. The window closes after the last seed; `atEnd` runs
// in the gallery just before.
struct SeededSolves {
    SeededSolves(std::string levelName, std::vector<int> seedList) : level(std::move(levelName)), seeds(std::move(seedList)) {}

    std::string level;
    std::vector<int> seeds;
    // A fresh player per seed (default: PlayerFor(level)).
    std::function<Solver(const std::string& capture)> player;
    Action atEnd;
    // Runs once for each seed, in the pass the player finds it solved.
    Action onSolved;
};
void SolveWithSeeds(Game& game, SeededSolves run);
// The same with a game of its own for each seed, the games side by side:
// for the puzzles whose level stays in quest mode once completed (they are
// not played twice in one game). Each result comes with its one-seed run
// and the sandbox it read (kept until the result is dropped).
struct SeedRun {
    Result run;
    SeededSolves solves;
    std::shared_ptr<Sandbox> box;
};
std::vector<SeedRun> SolveSeedsApart(const SeededSolves& run, int maxGameFrames);
// The door of the gallery that leads to the level, from the shipped map.
Spot GalleryDoor(const std::string& level);
// Keeps the frames a SolveWithSeeds run captured as PNGs
// (test-frames/<level>_<seed>_<what>.png); fails for a missing one.
void KeepSeededFrames(const Result& run, const SeededSolves& solves);

// Each seed's part of the log (up to its "probe: seed <s> back in the
// gallery") holds the lines in this order.
::testing::AssertionResult EverySeedInOrder(const std::vector<std::string>& log, const SeededSolves& solves,
    const std::vector<std::string>& lines);

// Fails the test for every warning of the log, apart from the demo script's
// intended one, the skip dialog's, and lines holding any of `alsoAllowed`.
void ExpectNoWarnings(const std::vector<std::string>& log, std::initializer_list<const char*> alsoAllowed = {});

} // namespace e2e
