#pragma once

#include <deque>
#include <vector>

class Random;

// The stages of the cage puzzle, by the numbers it keeps: set up, the
// rings mixed, played, turned back home by a skip, solved.
enum class CageStage { SetUp = 0, Skipped = 1, Playing = 2, Solved = 4, Mixing = 5 };

// The rules of the coloured rings, apart from nodes: a red, a green and a
// blue ring of three pieces each around a centre ring of three. The centre
// ring lies on each outer ring at one place, where the two pieces always
// show the same colour. A slot is a piece, named by the place it started
// at (index 0, 1, 2 for 0, 120 and 240 degrees); it keeps its colour while
// its ring turns, and the piece that arrives at an overlap passes its
// colour to the other ring's piece lying there.
class CageRings {
public:
    static constexpr int kRed = 0;
    static constexpr int kGreen = 1;
    static constexpr int kBlue = 2;
    static constexpr int kCentre = 3;
    static constexpr int kRings = 4;
    static constexpr int kPlaces = 3;
    // The most turns a mix makes, whatever the settings ask.
    static constexpr int kMaxMixCount = 1000;
    // A mix that lands solved is drawn again at most this many times.
    static constexpr int kMixPasses = 20;

    struct Slot {
        int ring = -1;
        int place = -1; // 0..2
        bool operator==(const Slot&) const = default;
    };
    struct Turn {
        int ring = 0;
        int angle = 0; // +120 or -120
        bool operator==(const Turn&) const = default;
    };

    // Solved: red pieces on the red ring and so on; the centre's pieces
    // at 0, 120 and 240 are blue, red and green, lying on the blue ring's
    // 0, the red ring's 120 and the green ring's 240.
    CageRings();

    int Colour(int ring, int place) const;
    // The other ring's piece lying on this one, or ring -1.
    Slot Partner(int ring, int place) const;
    // The end of a turn: the overlaps move one place against the turn and
    // the pieces now there pass their colours on. Rings outside 0..3 are
    // left alone.
    void FinishTurn(int ring, bool positive);
    void Apply(const Turn& turn) { FinishTurn(turn.ring, turn.angle > 0); }
    // Every piece of the red, green and blue rings has its ring's colour
    // (the centre is not looked at).
    bool Solved() const;

    // The mix count a setting asks for, held to 0..kMaxMixCount.
    static int CapMixCount(int asked);
    // count + 1 turns (count capped), alternating the centre ring, first,
    // with a random outer ring, each by a random +-120; applied, and
    // returned in order. A series that lands solved is drawn again (its
    // turns are kept, each pass adds count + 1) at most kMixPasses times.
    std::vector<Turn> Mix(Random& random, int count);
    // Takes turns off the back of the history and applies their reverse
    // until the rings are solved or the history is empty; returns the
    // reverse turns applied.
    std::vector<Turn> Undo(std::deque<Turn>& history);

private:
    int colour_[kRings][kPlaces];
    Slot partner_[kRings][kPlaces];
};
