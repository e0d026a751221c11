/*
 * Holds the counter rules of a catching round and the motion of the digit wheels; the two halves
 * share no state. RollTo sets the digit and the target at once, Step then moves current toward the
 * target, and the offsets are worked out from these values on demand, so Make has to come first.
 * ReadRound yields the start counts, Catch changes the live ones and AllZero tells when nothing is
 * left to catch.
 */
#include "minigames/CatchRules.h"

#include <cmath>

void CatchDigit::Make(float stripY, float stripHeight, float patch)
{
    base = current = target = stripY;
    step = stripHeight / 10.0f;
    patchHeight = patch;
    digit = 0;
    wrap = 0;
}

void CatchDigit::RollTo(int d)
{
    target = base - float(d) * step;
    wrap = 0;
    // With base 0, step 20 and patch height 200, digit 9 rests at -180. Going on to 0, the strip
    // restarts at 20 and rolls to 0, while the patch, first at offset 180, still shows its 9 in a
    // piece that shrinks from 20 to 0.
    if (digit == 9 && d == 0) {
        target = base;
        digit = 0;
        current = base + step;
        wrap = -patchHeight;
    } else if (digit == 0 && d == 9) {
        digit = 9;
        current = base - 10.0f * step;
        wrap = patchHeight;
    } else {
        digit = d;
    }
}

bool CatchDigit::Rolling() const { return std::fabs(current - target) > 0.000001f; }

bool CatchDigit::Step(float dt, float speed)
{
    if (!Rolling())
        return false;
    const float move = speed * dt;
    if (current < target)
        current = std::fmin(current + move, target);
    else
        current = std::fmax(current - move, target);
    return Rolling();
}

int CatchDigit::StripOffset() const { return int(base - current); }

int CatchDigit::PatchHeight() const { return wrap >= 0 ? int(step) : int(current - target); }

int CatchDigit::PatchOffset() const
{
    return wrap >= 0 ? int(target - current - float(int(step))) : int(patchHeight) - PatchHeight();
}

namespace catchrules {

CatchResult Catch(std::vector<CatchGlass>& glasses, int glassNumber, int value)
{
    if (value == 0)
        return CatchResult::Neutral;
    if (glassNumber < 1 || size_t(glassNumber) > glasses.size())
        return CatchResult::NoCounter;
    CatchGlass& glass = glasses[size_t(glassNumber - 1)];
    // Tested before the sign, so a harmful catch can't refill an emptied glass and the unsigned
    // count can't drop below 0.
    if (glass.count == 0)
        return CatchResult::Nothing;
    if (value < 0) {
        if (glass.count != glass.maximum && glass.maximum != 0)
            ++glass.count;
        return CatchResult::Bad;
    }
    --glass.count;
    return CatchResult::Good;
}

bool AllZero(const std::vector<CatchGlass>& glasses)
{
    for (const CatchGlass& glass : glasses)
        if (glass.count != 0)
            return false;
    return true;
}

CatchRoundSettings ReadRound(int s, int glasses, const std::function<std::optional<int>(const std::string&)>& lookup,
    float speedBefore, int flyingBefore)
{
    CatchRoundSettings round;
    round.moveSpeed = speedBefore;
    round.flyingTarget = flyingBefore;
    const std::string number = std::to_string(s);
    // Each glass gets an entry even when its setting is absent, so counts[n - 1] belongs to glass
    // n.
    for (int n = 1; n <= glasses; ++n) {
        const std::optional<int> count = lookup("MGCatchMicrobesCount_" + number + "_" + std::to_string(n));
        const int value = count ? *count : 0;
        // A counter shows two digits; a negative count is none.
        const unsigned shown = unsigned(value < 0 ? 0 : value > 99 ? 99 : value);
        round.anything = round.anything || shown != 0;
        round.counts.push_back(shown);
    }
    if (std::optional<int> speed = lookup("MGCatchMicrobeMoveSpeed" + number); speed && *speed > 0)
        round.moveSpeed = float(*speed);
    if (std::optional<int> flying = lookup("MGCatchFlyingMicrobesCount" + number); flying && *flying > 0)
        round.flyingTarget = *flying;
    return round;
}

} // namespace catchrules
