#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class Random;

// The rules of the code wheels, apart from nodes: each wheel is a strip of
// the digits 1 to 9 that rolls vertically behind a window; a strip showing
// digit d stands at base + (d - 1) x kDigitStep. A turn moves the wheel one
// digit on (forward) or back; 9 turned on rolls into 1 and 1 turned back
// into 9, the strip jumping one place past its end while a patch (a copy of
// the strip one strip height away) fills the window. A rolling wheel
// ignores turns. The lock is open when every wheel rests on its right
// digit.
class CodeLock {
public:
    static constexpr double kDigitStep = 164.0;

    struct Wheel {
        double baseY = 0.0;
        double currentY = 0.0;
        double targetY = 0.0;
        // 0, or +/- the strip's height while wrapping.
        double patchOffset = 0.0;
        // The strip picture's height.
        double height = 9 * kDigitStep;
        int digit = 1;
        int right = 1;

        bool IsMoving() const;
        // Shown exactly while wrapping.
        bool PatchVisible() const { return IsMoving() && patchOffset != 0.0; }
        double PatchY() const { return currentY + patchOffset; }
        // False (and nothing changes) while rolling.
        bool Turn(bool forward);
        // Rolls toward the target by speed x dt, stopping on it.
        void Step(double dt, double speed);
        static double DigitY(double base, int digit) { return base + (digit - 1) * kDigitStep; }
    };

    // Whether the digit can be a wheel's right digit.
    static bool ValidDigit(int digit) { return digit >= 1 && digit <= 9; }

    // A wheel at rest on a random digit other than its right one (any
    // digit when the right one is out of 1..9).
    Wheel& AddWheel(double baseY, double height, int right, Random& random);
    // A wheel at rest on the given digit.
    Wheel& AddWheelAt(double baseY, double height, int right, int digit);
    void Clear() { wheels_.clear(); }

    int Count() const { return int(wheels_.size()); }
    Wheel& At(int index) { return wheels_[size_t(index)]; }
    const Wheel& At(int index) const { return wheels_[size_t(index)]; }

    // Turns wheel index; false when out of range or the wheel is rolling.
    bool Turn(int index, bool forward);
    // One frame for every wheel; true when every wheel rests on its right
    // digit (a lock without wheels is open).
    bool Step(double dt, double speed);
    bool AnyMoving() const;
    bool IsOpen() const;
    // Sends every wheel rolling to its right digit from where it stands;
    // the largest distance left.
    double SolveAll();
    // The turns (wheel, forward) that open the lock from resting wheels,
    // each wheel the short way round.
    std::vector<std::pair<int, bool>> Solve() const;
    // The milliseconds a skip waits: trunc(largest / speed) x 1000 + 1000.
    static unsigned SkipTime(double largest, double speed);

private:
    std::vector<Wheel> wheels_;
};
