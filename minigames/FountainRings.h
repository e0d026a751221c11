#pragma once

#include <array>
#include <vector>

// The stages of the fountain puzzle, by the numbers it keeps: set up, one
// frame before play, played, the symbols checked once the rings rest
// after a skip, solved.
enum class FountainStage { SetUp = 0, Skipped = 1, Playing = 2, Solved = 4, Mixing = 5 };

// The ring fountain's rules ("MGFontain"), apart from its nodes: three
// rings turned in steps of 60 degrees; six symbols, each belonging to one
// setting of the three rings. A symbol completes the first time the rings
// rest in its setting; all six complete: solved.
class FountainRings {
public:
    static constexpr int kRings = 3;
    static constexpr int kStep = 60;

    struct Symbol {
        int id = 0; // also the name of its node
        std::array<int, kRings> angles {};
        bool completed = false;
    };

    // The six symbols in their order.
    static const std::vector<Symbol>& Table();
    // The angle a ring reads in the symbol check: truncated to whole
    // degrees, within 0..359 (a ring turned from 300 to 360 reads 0).
    static int Reading(float angle);
    // The nearest multiple of 60 within 0..300; `snapped` is set when the
    // angle was not one already.
    static int Snap(float angle, bool& snapped);
    // Left turns (+60 each) that bring a ring from one reading to another.
    static int TurnsTo(int from, int to);

    void Clear() { symbols_.clear(); }
    // The table's symbol of that id; false (nothing added) for an unknown
    // id or one already there.
    bool Add(int id);
    const std::vector<Symbol>& Symbols() const { return symbols_; }
    // The symbols that complete now: every one not yet completed whose
    // setting the rings read. They are marked completed.
    std::vector<int> Check(const std::array<float, kRings>& rings);
    // Every symbol not yet completed, now completed.
    std::vector<int> CompleteAll();
    // Every symbol there is completed (true with none).
    bool Solved() const;

private:
    std::vector<Symbol> symbols_;
};
