#pragma once

#include <string>
#include <vector>

class Random;

// The stages of the stone sequence puzzle, by the numbers it keeps: set
// up, a round about to be shown, the round's sequence shown, the player
// repeating it, solved.
enum class SimonStage { SetUp = 0, Showing = 1, Playing = 2, Solved = 4, RoundStart = 5 };

namespace tinyxml2 {
class XMLElement;
}

// The rounds of the stone sequence memory ("MGSimon"), apart from its
// nodes: the grid of stones, each round's enabled stones, sequence length
// and press time, read from the level map's "mg" section; and the drawing
// of a round's sequence, each enabled stone as often as the length allows.
namespace stones {

// The largest grid; names of places join row and column without a
// separator, so past 10 two places can share a name.
constexpr int kMaxSize = 20;
constexpr int kUniqueNames = 10;
// The longest sequence a round may ask for.
constexpr int kMaxLength = 1000;

struct Round {
    std::vector<bool> enabled; // rows x columns, row by row
    int enabledCount = 0;
    int length = 0;    // the sequence length
    int pressTime = 0; // ms each played-back stone stays down
};

struct Layout {
    int rows = 0;
    int columns = 0;
    int pressTime = 0;      // ms a stone the player presses stays down
    int roundDelay = 0;     // ms the round's stones flash before it plays
    int releasePercent = 0; // of a press or flash, counted back from its end, spent up again
    std::vector<Round> rounds;
};

// Reads the "mg" element. False (with the warnings to write, in order)
// when it cannot be played; warnings that do not stop it are added too.
bool ReadLayout(const tinyxml2::XMLElement* mg, Layout& layout, std::vector<std::string>& warnings);

// When a press or flash of `time` ms is already up again.
int ReleasePoint(int time, int percent);

// A sequence of `length` indices into `count` enabled stones: each index
// `length / count` times or once more, in random order. Empty when either
// is 0 or less.
std::vector<int> DrawSequence(int count, int length, Random& random);

} // namespace stones
