#pragma once
// What the puzzles' end-to-end tests share: entering a level from an action,
// the running puzzle's name, and the check that a run warned of nothing but
// the demo's known lines.
#include "tests/e2e/GameHarness.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace e2e {

// An action that changes to the level as the quest's "loadLevel" does.
Action EnterLevel(const std::string& level);

// The running puzzle's name, or "none".
std::string RunningPuzzleName();

// Ends the run soon after the puzzle has been played and left: from the
// first pass that finds no puzzle running after one ran, `settle` passes
// on, `probes` runs, and the window closes two passes later. A test keeps
// its own fixed end (the same probes and a close) for a run that never
// leaves the puzzle.
void EndAfterLeavingThePuzzle(Game& game, Action probes, int settle = 100);
// The same with steps on consecutive passes (the first `settle` passes
// after leaving); the window closes two passes after the last.
void EndAfterLeavingThePuzzle(Game& game, std::vector<Action> steps, int settle = 100);

// Fails the test for every warning of the log, apart from the demo script's
// intended one, the skip dialog's, and lines holding any of `alsoAllowed`.
void ExpectNoWarnings(const std::vector<std::string>& log, std::initializer_list<const char*> alsoAllowed = {});

} // namespace e2e
