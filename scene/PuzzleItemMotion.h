#pragma once

// The easing rules of a puzzle piece, apart from its node: angle, position,
// flip and glow approach their targets by a fraction of the remaining
// distance per second; alpha and scale at constant rates. The fraction of
// one step is capped at the whole distance, so a long frame lands on the
// target instead of overshooting it.
struct PuzzleItemMotion {
    // One frame of dt seconds; glowWanted when hovered or selected.
    void Step(float dt, bool glowWanted);

    bool IsRotating() const;
    bool IsMoving() const;
    bool IsScaling() const;
    bool IsFading() const;
    bool IsFlipping() const;
    // Any of them, tested as fading, flipping, rotating, moving, scaling.
    bool IsBusy() const;
    // The position and angle within home ± accuracy (angles modulo 360).
    bool NearHome() const;
    // The signed turn from the angle to the home angle, in [-180, 180).
    float TurnToHome() const;

    // Brings an angle into [0, 360); a non-finite angle becomes 0.
    static float NormalizeAngle(float degrees);
    // The distance between two angles on the circle, in [0, 180].
    static float AngleDistance(float a, float b);

    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float flip = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float targetAngle = 0.0f;
    float targetFlip = 1.0f;
    float homeX = 0.0f;
    float homeY = 0.0f;
    float homeAngle = 0.0f;
    float accuracy = 5.0f;
    float scale = 1.0f;
    float targetScale = 1.0f;
    float scaleRate = 1.0f;
    float glow = 0.0f;
    bool glowEnabled = true;
    // 0..1; a target above 1 means fully opaque.
    float alpha = 1.0f;
    float alphaTarget = 1.0f;
    float alphaRate = 1.0f;
    float moveRate = 7.0f;
    float rotateRate = 7.0f;
};
