/*
 * Drives each wheel by two things: its digit, which changes the moment a turn starts, and its
 * position, which Step then rolls toward the target frame by frame. Because the digit runs ahead
 * of the picture, a wheel counts as right only when it is also at rest. Turn refuses a rolling
 * wheel, whereas SolveAll redirects it from wherever it stands.
 */
#include "minigames/CodeLock.h"

#include "app/Random.h"

#include <cmath>
#include <cstdlib>

bool CodeLock::Wheel::IsMoving() const { return std::fabs(currentY - targetY) > 0.000001; }

bool CodeLock::Wheel::Turn(bool forward)
{
    if (IsMoving())
        return false;
    patchOffset = 0.0;
    if (forward) {
        ++digit;
        targetY = currentY + kDigitStep;
    } else {
        --digit;
        targetY = currentY - kDigitStep;
    }
    // The strip jumps past its end so that the roll keeps its direction. With height 1476, going
    // on from 9 puts the strip at base - 164 and the patch at base + 1312, just where the 9 had
    // rested; going back from 1 puts the patch at base, where the 1 had rested.
    if (digit > 9) {
        digit = 1;
        currentY = baseY - kDigitStep;
        targetY = baseY;
        patchOffset = height;
    } else if (digit < 1) {
        digit = 9;
        currentY = baseY + 9 * kDigitStep;
        targetY = baseY + 8 * kDigitStep;
        patchOffset = -height;
    }
    return true;
}

void CodeLock::Wheel::Step(double dt, double speed)
{
    if (!IsMoving())
        return;
    const double d = speed * dt;
    if (currentY < targetY)
        currentY = std::min(targetY, currentY + d);
    else
        currentY = std::max(targetY, currentY - d);
}

CodeLock::Wheel& CodeLock::AddWheel(double baseY, double height, int right, Random& random)
{
    int digit = 1 + random.Below(9);
    if (ValidDigit(right))
        while (digit == right)
            digit = 1 + random.Below(9);
    return AddWheelAt(baseY, height, right, digit);
}

CodeLock::Wheel& CodeLock::AddWheelAt(double baseY, double height, int right, int digit)
{
    Wheel wheel;
    wheel.baseY = baseY;
    wheel.height = height;
    wheel.right = right;
    wheel.digit = digit;
    wheel.currentY = wheel.targetY = Wheel::DigitY(baseY, digit);
    wheels_.push_back(wheel);
    // The reference points into the vector, so adding another wheel may invalidate it.
    return wheels_.back();
}

bool CodeLock::Turn(int index, bool forward)
{
    return index >= 0 && index < Count() && wheels_[size_t(index)].Turn(forward);
}

bool CodeLock::Step(double dt, double speed)
{
    bool allRight = true;
    for (Wheel& wheel : wheels_) {
        // No early return here, unlike in IsOpen: the wheels after a wrong one still need their
        // step.
        wheel.Step(dt, speed);
        if (wheel.IsMoving() || wheel.digit != wheel.right)
            allRight = false;
    }
    return allRight;
}

bool CodeLock::AnyMoving() const
{
    for (const Wheel& wheel : wheels_)
        if (wheel.IsMoving())
            return true;
    return false;
}

bool CodeLock::IsOpen() const
{
    for (const Wheel& wheel : wheels_)
        if (wheel.IsMoving() || wheel.digit != wheel.right)
            return false;
    return true;
}

double CodeLock::SolveAll()
{
    double largest = 0.0;
    for (Wheel& wheel : wheels_) {
        wheel.digit = wheel.right;
        wheel.targetY = Wheel::DigitY(wheel.baseY, wheel.right);
        largest = std::max(largest, std::fabs(wheel.targetY - wheel.currentY));
    }
    return largest;
}

std::vector<std::pair<int, bool>> CodeLock::Solve() const
{
    std::vector<std::pair<int, bool>> turns;
    for (int i = 0; i < Count(); ++i) {
        const Wheel& wheel = wheels_[size_t(i)];
        if (!ValidDigit(wheel.right) || !ValidDigit(wheel.digit))
            continue;
        // Adding 9 keeps the remainder from being negative. From 8 to 2, -6 becomes 3: three turns
        // on. From 2 to 8 it is 6 ahead against 3 behind: three turns back.
        const int ahead = ((wheel.right - wheel.digit) % 9 + 9) % 9;
        const bool forward = ahead <= 9 - ahead;
        const int count = forward ? ahead : 9 - ahead;
        for (int n = 0; n < count; ++n)
            turns.emplace_back(i, forward);
    }
    return turns;
}

unsigned CodeLock::SkipTime(double largest, double speed)
{
    // The negated test catches a NaN speed as well. Otherwise a distance of 820 at speed 300 gives
    // 2 whole seconds, so 3000.
    if (!(speed > 0.0) || !std::isfinite(largest))
        return 1000;
    return unsigned(std::trunc(largest / speed)) * 1000u + 1000u;
}
