// The easing of puzzle pieces: proportional moves that land on their
// target, long frames that do not overshoot, fading and homing tests.
#include "scene/PuzzleItemMotion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Steps PuzzleItemMotion frame by frame, without an engine, and compares its values with
// hand-worked ones. Step takes the frame's seconds and a flag that raises the glow. Position
// closes a share of the remaining distance, while glow, alpha and scale change at fixed rates.
// Values on the way are compared with a tolerance, values that have arrived exactly.
TEST(PuzzleItemMotion, MovesAFractionPerSecondAndLandsOnTheTarget)
{
    PuzzleItemMotion m;
    m.targetX = 100.0f;
    m.Step(1.0f / 60.0f, false);
    EXPECT_NEAR(m.x, 100.0f * 7.0f / 60.0f, 0.01f);
    int frames = 1;
    // A pure share of the distance only gets closer, so exact equality needs a final snap. The cap
    // ends the loop if that never comes.
    while (m.x != m.targetX && frames < 1000) {
        m.Step(1.0f / 60.0f, false);
        ++frames;
    }
    EXPECT_EQ(m.x, 100.0f);
    EXPECT_LT(frames, 60);
    EXPECT_FALSE(m.IsMoving());
}

TEST(PuzzleItemMotion, LongFramesLandInsteadOfOvershooting)
{
    // 0.5 s at rate 7 would cover 3.5 times the distance.
    PuzzleItemMotion m;
    m.targetX = 100.0f;
    m.targetY = -50.0f;
    m.targetAngle = 90.0f;
    m.targetFlip = 180.0f;
    for (int i = 0; i < 3; ++i)
        m.Step(0.5f, false);
    EXPECT_EQ(m.x, 100.0f);
    EXPECT_EQ(m.y, -50.0f);
    EXPECT_EQ(m.angle, 90.0f);
    EXPECT_EQ(m.flip, 180.0f);
}

TEST(PuzzleItemMotion, RotationSnapsAndNormalisesItsTarget)
{
    PuzzleItemMotion m;
    m.angle = 350.0f;
    // 20 degrees ahead of 350, past the full turn. At rest both angle and target read 370 - 360 =
    // 10.
    m.targetAngle = 370.0f;
    for (int i = 0; i < 200 && m.IsRotating(); ++i)
        m.Step(1.0f / 60.0f, false);
    EXPECT_EQ(m.targetAngle, 10.0f);
    EXPECT_EQ(m.angle, 10.0f);
}

TEST(PuzzleItemMotion, GlowAlphaAndScaleMoveAtConstantRates)
{
    PuzzleItemMotion m;
    m.Step(0.1f, true);
    // 7 per second for 0.1 s; the next step would give 1.4 and is held at 1.
    EXPECT_NEAR(m.glow, 0.7f, 1e-5f);
    m.Step(0.1f, true);
    EXPECT_EQ(m.glow, 1.0f);
    m.glowEnabled = false;
    // Switching the glow off works at once: at 7 per second this step would only take 0.07.
    m.Step(0.01f, true);
    EXPECT_EQ(m.glow, 0.0f);

    m.alphaTarget = 0.0f;
    m.Step(0.25f, false);
    // One per second: 1 - 0.25. The 2 s step then stops at 0.
    EXPECT_NEAR(m.alpha, 0.75f, 1e-5f);
    EXPECT_TRUE(m.IsFading());
    m.Step(2.0f, false);
    EXPECT_EQ(m.alpha, 0.0f);
    EXPECT_FALSE(m.IsFading());

    m.targetScale = 2.0f;
    m.Step(0.5f, false);
    EXPECT_NEAR(m.scale, 1.5f, 1e-5f);
    m.Step(5.0f, false);
    EXPECT_EQ(m.scale, 2.0f);
}

TEST(PuzzleItemMotion, FadingComparesLevelAndTargetInOneScale)
{
    PuzzleItemMotion m; // level 1, target 1: fully opaque, at rest
    EXPECT_FALSE(m.IsFading());
    EXPECT_FALSE(m.IsBusy());
    m.alphaTarget = 255.0f / 255.0f;
    EXPECT_FALSE(m.IsFading());
    m.alphaTarget = 0.5f;
    EXPECT_TRUE(m.IsFading());
}

TEST(PuzzleItemMotion, HomeWithinAccuracyAndAnglesModulo360)
{
    struct Case {
        float x, y, angle, homeAngle;
        bool near;
        float turn;
    };
    // An offset of 5 is still home and 6 is not; 3 degrees off is home and 10 is not. Turns take
    // the short way with a sign: 10 to 350 is -20, not 340, and 720 to 0 is no turn.
    for (const Case& c : { Case { 5, -5, 0, 0, true, 0 }, Case { 6, 0, 0, 0, false, 0 },
             Case { 0, 0, 357, 0, true, 3 }, Case { 0, 0, 350, 0, false, 10 }, Case { 0, 0, 10, 350, false, -20 },
             Case { 0, 0, 720, 0, true, 0 } }) {
        PuzzleItemMotion m;
        m.x = c.x;
        m.y = c.y;
        m.angle = c.angle;
        m.homeAngle = c.homeAngle;
        EXPECT_EQ(m.NearHome(), c.near) << c.x << " " << c.angle;
        EXPECT_NEAR(m.TurnToHome(), c.turn, 1e-4f) << c.angle << " to " << c.homeAngle;
    }
    EXPECT_EQ(PuzzleItemMotion::NormalizeAngle(-90.0f), 270.0f);
    // NaN must not pass through, or every angle computed from it would be NaN too.
    EXPECT_EQ(PuzzleItemMotion::NormalizeAngle(NAN), 0.0f);
}

} // namespace
