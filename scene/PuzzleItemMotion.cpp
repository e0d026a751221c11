/*
 * Eases a puzzle piece's displayed values toward their targets and reports which of them are still
 * on the way. Step is the only method here that writes the fields; the queries compare what it
 * leaves behind. Their thresholds are not the distances at which Step snaps: with the default
 * accuracy of 5, IsMoving already answers false 4 units from the target, while Step keeps closing
 * the gap down to 2.
 */
#include "scene/PuzzleItemMotion.h"

#include <algorithm>
#include <cmath>

namespace {

// The fraction of the remaining distance covered in one step.
float Fraction(float dt, float rate) { return std::clamp(dt * rate, 0.0f, 1.0f); }

float Approach(float value, float target, float step)
{
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

} // namespace

float PuzzleItemMotion::NormalizeAngle(float degrees)
{
    if (!std::isfinite(degrees))
        return 0.0f;
    float a = std::fmod(degrees, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360 in float, which would fall
    // outside the half-open range.
    return a >= 360.0f ? 0.0f : a;
}

float PuzzleItemMotion::AngleDistance(float a, float b)
{
    float d = NormalizeAngle(a - b);
    return d > 180.0f ? 360.0f - d : d;
}

float PuzzleItemMotion::TurnToHome() const
{
    float d = NormalizeAngle(homeAngle - angle);
    // From angle 350 to home 10 the difference of -340 normalises to 20; from 10 to 350 it
    // normalises to 340, returned as -20.
    return d >= 180.0f ? d - 360.0f : d;
}

void PuzzleItemMotion::Step(float dt, bool glowWanted)
{
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;
    // The raw difference is eased, not the shortest arc, so a target of 370 turns a piece at 350
    // onward through 360. On arrival both values wrap to 10 together, so no new turn begins.
    if (std::fabs(targetAngle - angle) > 1.0f) {
        angle += (targetAngle - angle) * Fraction(dt, rotateRate);
        if (std::fabs(targetAngle - angle) <= 1.0f) {
            targetAngle = NormalizeAngle(targetAngle);
            angle = targetAngle;
        }
    }
    if (std::fabs(targetX - x) > 2.0f)
        x += (targetX - x) * Fraction(dt, moveRate);
    else
        x = targetX;
    if (std::fabs(targetY - y) > 2.0f)
        y += (targetY - y) * Fraction(dt, moveRate);
    else
        y = targetY;

    glow = std::clamp(glow + (glowWanted ? 7.0f : -7.0f) * dt, 0.0f, 1.0f);
    if (!glowEnabled)
        glow = 0.0f;
    alpha = std::clamp(Approach(alpha, alphaTarget, alphaRate * dt), 0.0f, 1.0f);
    scale = Approach(scale, targetScale, scaleRate * dt);

    if (std::fabs(targetFlip - flip) > 2.0f) {
        flip += (targetFlip - flip) * Fraction(dt, 7.0f);
        if (std::fabs(targetFlip - flip) <= 2.0f)
            flip = targetFlip;
    }
}

bool PuzzleItemMotion::IsRotating() const { return std::fabs(targetAngle - angle) > 1.0f; }

bool PuzzleItemMotion::IsMoving() const
{
    return std::fabs(targetX - x) > accuracy || std::fabs(targetY - y) > accuracy;
}

bool PuzzleItemMotion::IsScaling() const { return std::fabs(scale - targetScale) > 0.01f; }

bool PuzzleItemMotion::IsFading() const
{
    // Both in 0..1; a target above 1 is reached at 1.
    return std::fabs(alpha - std::min(alphaTarget, 1.0f)) * 255.0f > 0.01f;
}

bool PuzzleItemMotion::IsFlipping() const { return std::fabs(targetFlip - flip) > 1.0f; }

bool PuzzleItemMotion::IsBusy() const
{
    return IsFading() || IsFlipping() || IsRotating() || IsMoving() || IsScaling();
}

bool PuzzleItemMotion::NearHome() const
{
    return std::fabs(x - homeX) <= accuracy && std::fabs(y - homeY) <= accuracy
        && AngleDistance(angle, homeAngle) <= accuracy;
}
