/*
 * Matches three ring angles against a fixed table of settings and remembers which symbols were
 * completed. Add copies table entries into symbols_, Check marks those whose setting the rings
 * read, and CompleteAll marks the rest whatever the angles. A mark stays when the rings turn on,
 * so Solved depends on the marks and not on the current angles.
 */
#include "minigames/FountainRings.h"

#include <cmath>

const std::vector<FountainRings::Symbol>& FountainRings::Table()
{
    static const std::vector<Symbol> table = {
        { 0, { 0, 180, 60 }, false },
        { 60, { 120, 0, 120 }, false },
        { 120, { 120, 0, 0 }, false },
        { 180, { 0, 180, 0 }, false },
        { 240, { 240, 0, 300 }, false },
        { 300, { 0, 0, 300 }, false },
    };
    return table;
}

int FountainRings::Reading(float angle)
{
    // Tested before the cast, since converting a float outside the range of int is undefined.
    if (!std::isfinite(angle) || std::fabs(angle) > 1.0e6f)
        return 0;
    const int whole = int(angle);
    // The remainder keeps the sign, hence the added 360: -60 reads 300.
    return (whole % 360 + 360) % 360;
}

int FountainRings::Snap(float angle, bool& snapped)
{
    if (!std::isfinite(angle) || std::fabs(angle) > 1.0e6f) {
        snapped = true;
        return 0;
    }
    const double steps = std::round(double(angle) / kStep);
    snapped = std::fabs(double(angle) - steps * kStep) > 1.0e-3;
    // 350 rounds to 6 steps, 360 degrees, which wraps to 0.
    const int value = int(steps) * kStep;
    return (value % 360 + 360) % 360;
}

int FountainRings::TurnsTo(int from, int to)
{
    // From 300 to 60: -240 / 60 is -4, wrapped to 2 left turns.
    return (((to - from) / kStep) % 6 + 6) % 6;
}

bool FountainRings::Add(int id)
{
    for (const Symbol& symbol : symbols_)
        if (symbol.id == id)
            return false;
    for (const Symbol& symbol : Table())
        if (symbol.id == id) {
            symbols_.push_back(symbol);
            return true;
        }
    return false;
}

std::vector<int> FountainRings::Check(const std::array<float, kRings>& rings)
{
    std::array<int, kRings> readings {};
    for (int i = 0; i < kRings; ++i)
        readings[size_t(i)] = Reading(rings[size_t(i)]);
    std::vector<int> done;
    for (Symbol& symbol : symbols_)
        if (!symbol.completed && symbol.angles == readings) {
            symbol.completed = true;
            done.push_back(symbol.id);
        }
    return done;
}

std::vector<int> FountainRings::CompleteAll()
{
    std::vector<int> done;
    for (Symbol& symbol : symbols_)
        if (!symbol.completed) {
            symbol.completed = true;
            done.push_back(symbol.id);
        }
    return done;
}

bool FountainRings::Solved() const
{
    for (const Symbol& symbol : symbols_)
        if (!symbol.completed)
            return false;
    return true;
}
