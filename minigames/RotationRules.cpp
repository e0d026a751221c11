#include "minigames/RotationRules.h"

#include "app/Random.h"

#include <cmath>

namespace rotation {

namespace {

// Redraws of a mix that left every piece home: with one piece a quarter of
// the draws do, so the chance that all of them do is 4^-16.
constexpr int kMaxDraws = 16;

} // namespace

float Turned(float target, int button)
{
    if (button == 0)
        return target + 90.0f;
    if (button == 1)
        return target - 90.0f;
    return target;
}

bool AtHome(float angle, float home)
{
    if (!std::isfinite(angle) || !std::isfinite(home))
        return false;
    double difference = std::fmod(double(angle) - double(home), 360.0);
    if (difference < 0)
        difference += 360.0;
    return difference <= 0.5 || difference >= 359.5;
}

bool AllHome(const std::vector<float>& angles, const std::vector<float>& homes)
{
    if (angles.size() != homes.size())
        return false;
    for (size_t i = 0; i < angles.size(); ++i)
        if (!AtHome(angles[i], homes[i]))
            return false;
    return true;
}

std::vector<float> Mixed(const std::vector<float>& homes, Random& random)
{
    std::vector<float> angles(homes);
    if (homes.empty())
        return angles;
    for (int draw = 0; draw < kMaxDraws && AllHome(angles, homes); ++draw)
        for (size_t i = 0; i < homes.size(); ++i)
            angles[i] = homes[i] + float(random.Below(4) * 90);
    return angles;
}

} // namespace rotation
