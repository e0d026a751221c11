#pragma once
// A recorded playthrough: a text file of input and waits that one action,
// run at every game pass, plays in the running game. A line is a command
// and its words; "#" starts a comment. The script waits on what the game
// shows (a level entered, a window shown, a log line), never on a frame
// number, so it reads as a player's session and survives timing changes;
// with the harness's fixed clock and seed a run repeats itself.
//
//   level <id>            until the level is entered and takes input; in a
//                         quest level the task list is logged then,
//                         "playthrough: tasks in <id> [ <task ids> ]"
//   shown|hidden <window> until the window is shown / no longer shown
//   puzzle <name>         until the puzzle runs ("none": until none runs)
//   log <text>            until a line of the game log holds the text
//   seen <picture> [<x> <y>]
//                         until the picture stands somewhere on the screen
//                         (with a point: its middle there, within a pixel
//                         or two), found by sight (Sight.h) in a frame
//                         looked at every few passes; the picture is a
//                         shipped file as the maps name it
//                         ("resources/images/...")
//   unseen <picture> [<x> <y>]
//                         until it stands nowhere on the screen (not there);
//                         a search of the whole screen costs a hundred
//                         times a look at a place: give the place where it
//                         is known
//   clickon <picture>     until it stands on the screen in one place, then
//                         a click on its middle (move the hand off it
//                         first: a button under the hand shows another
//                         picture)
//   frames <n>            n game passes
//   move <x> <y>          the mouse to a point of the 1024 x 768 design
//   click <x> <y>         move, then a left click two passes later
//   rclick <x> <y>        the same with the right button
//   button <window> <item> a click in the middle of a dialog's item
//   key <name>            a key pressed and released (SDL key names)
//   type <text>           one key per pass, capitals with Shift
//   solve                 plays the running puzzle to its end by its player
//                         (PuzzleKit.h), from what its board shows
//   capture <name>        keeps this pass's frame (the pass does nothing else)
//   probe <tag>           logs "probe: <tag> level ... puzzle ... inventory
//                         [...] hand [...]"
//   label <name>          a place a shorter run can start from
//   keep <name>           saves the game and the players file as a quit
//                         does and copies the save folder's files (not the
//                         log) into KeptFolder(<name>); then the sandbox's
//                         signal "kept <name>" is given
//   close                 closes the window
//
// A script whose sight steps name a picture that does not load is refused
// by Read.
//
// Every line is logged as "playthrough: <n>: <line>" when it starts; a wait
// that lasts more than 1500 passes logs "playthrough: stuck at <n>: <line>"
// and closes the game; the end of the script logs "playthrough: end".
// A level change that waits for the background load of its map while the
// level being left still has delayed runs due (leaving drops them) logs
// "playthrough: <level> is left with delayed runs pending [ <counters> ]".
//
// In a game whose input goes through the X server (Game::PlayOn) the script
// is a player's: its moves, clicks, keys and typing are a hand's at a
// player's pace (Hand, GameHarness.h), each line done when its last
// gesture is; "button" and "keep", which ask the game's objects for a
// place or make the game save, are refused there ("playthrough: refused at
// <n>: <line>") and the game closes.
#include "tests/e2e/GameHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

struct ScriptLine {
    int number = 0;
    std::string text;
    std::vector<std::string> words;
};

class Playthrough {
public:
    // Reads a script; a line with an unknown command or a wrong count of
    // words makes `error` name it.
    static Playthrough Read(const std::string& path, std::string& error);

    // The lines after the label (none when the label is missing).
    Playthrough After(const std::string& label) const;
    // The lines up to the label, without it (all when it is missing).
    Playthrough Before(const std::string& label) const;
    Playthrough Then(const Playthrough& more) const;

    // Plays the script in the game's runs.
    void Install(Game& game) const;

    std::vector<ScriptLine> lines;
};

// Where the script's "keep <name>" leaves its copy (ends in "/").
std::string KeptFolder(const Sandbox& sandbox, const std::string& name);

// The game log with what differs from run to run taken out: the sandbox's
// folder and the figures of time (see the .cpp).
std::string NormaliseTimes(const std::string& text, const std::string& sandboxRoot);

// Compares a frame with the reference picture tests/data/<reference>.png:
// every pixel's channels within the tolerance but for at most `strayPixels`
// pixels. The message gives the worst difference and where; on failure the
// frame and a map of the differences are kept in test-frames/ of the build
// tree. With TV_UPDATE_REFERENCES=1 in the environment the frame becomes the
// reference.
::testing::AssertionResult MatchesReference(const Image& frame, const std::string& reference, int tolerance = 24,
    int strayPixels = 400);

} // namespace e2e
