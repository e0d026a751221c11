/*
 * Converts between pressure and needle angle, sums the valves' pressures and searches for
 * positions that give the target.
 */
#include "minigames/ValvesGauge.h"

#include <cmath>

namespace valves {

float AngleOf(float pressure)
{
    // The extra degree is about 0.19 units, which the rounding in ReadingOf absorbs: 40 gives 216
    // - 135.5 + 1 = 81.5, read back as floor(40.19 + 0.5) = 40.
    const float angle = pressure / float(kDialMax) * 270.0f + kRestAngle + 1.0f;
    return angle > kStopAngle ? kStopAngle : angle;
}

int ReadingOf(float angle)
{
    return int(std::floor((angle - kRestAngle) / 270.0f * float(kDialMax) + 0.5f));
}

int PressureOf(const Values& values, const Positions& positions)
{
    int sum = 0;
    for (int v = 0; v < kValves; ++v) {
        const int position = positions[size_t(v)];
        // A position outside 0..3 adds nothing to the sum.
        if (position >= 0 && position < kPositions)
            sum += values[size_t(v)][size_t(position)];
    }
    return sum;
}

namespace {

bool Valid(const Positions& positions)
{
    for (int position : positions)
        if (position < 0 || position >= kPositions)
            return false;
    return true;
}

// Base-4 number with valve 0 as the highest digit: {1, 2, 3} gives 27. Needs positions in 0..3.
int Index(const Positions& p) { return (p[0] * kPositions + p[1]) * kPositions + p[2]; }

} // namespace

std::optional<Positions> SkipPositions(const Values& values, const Positions& configured)
{
    // The configured answer is taken on its sum alone, without the reachability test below.
    if (Valid(configured) && PressureOf(values, configured) == kTarget)
        return configured;
    // Which combinations single turns reach from all at 0 without the
    // pressure passing 40 (a turn only adds to one valve's position, so
    // walking the combinations in index order visits each one's
    // predecessors first).
    constexpr int kCombinations = kPositions * kPositions * kPositions;
    std::array<bool, kCombinations> reached {};
    std::optional<Positions> found;
    for (int i = 0; i < kCombinations; ++i) {
        const Positions p { i / (kPositions * kPositions), i / kPositions % kPositions, i % kPositions };
        // Stays marked unreached, so no path can lead through it.
        if (PressureOf(values, p) > kTarget)
            continue;
        bool reachable = i == 0;
        for (int v = 0; v < kValves && !reachable; ++v)
            if (p[size_t(v)] > 0) {
                // One step back lowers the index by 16, 4 or 1, so that entry is already settled.
                Positions before = p;
                --before[size_t(v)];
                reachable = reached[size_t(Index(before))];
            }
        reached[size_t(i)] = reachable;
        if (reachable && !found && PressureOf(values, p) == kTarget)
            found = p;
    }
    return found;
}

} // namespace valves
