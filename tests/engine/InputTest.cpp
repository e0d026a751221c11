// The input state the window's events fill and the whole game reads: the
// edges of a pass, what a new pass forgets and keeps, auto-repeat and hold
// timers, codes out of range, and the modifiers let go on activation.
#include "engine/Input.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(InputStateTest, EdgesRepeatsAndHoldTimers)
{
    test::ScopedClock time;
    ENG_Input input;
    input.SetKeyState(0, EngineKey::StateDown);
    EXPECT_TRUE(input.IsKeyPressed(0));
    EXPECT_TRUE(input.IsKeyDown(0));
    input.ResetFrameFlags();
    time.clock.Advance(400);
    EXPECT_EQ(input.keys[0].timer.Elapsed(), 400u);
    input.SetKeyState(0, EngineKey::StateDown); // auto-repeat
    EXPECT_FALSE(input.IsKeyPressed(0));
    EXPECT_EQ(input.keys[0].timer.Elapsed(), 0u);
    input.SetKeyState(0, EngineKey::StateUp);
    EXPECT_TRUE(input.keys[0].released);
    EXPECT_FALSE(input.IsKeyDown(0));
    // Unmapped codes and out-of-range codes stay up.
    EXPECT_FALSE(input.IsKeyDown(43));
    EXPECT_FALSE(input.IsKeyDown(-1));
    EXPECT_FALSE(input.IsKeyPressed(EngineKey::Count));

    input.SetMouseButtonState(EngineMouse::WheelUp, 1);
    input.SetMouseButtonState(EngineMouse::WheelUp, 0);
    EXPECT_TRUE(input.mouse[EngineMouse::WheelUp].pressed);
    EXPECT_TRUE(input.mouse[EngineMouse::WheelUp].released);
    input.ResetFrameFlags();
    EXPECT_FALSE(input.mouse[EngineMouse::WheelUp].pressed);
}

// A press and its release within one pass (a quick click or tap): both
// edges are there for that pass to see, whatever came first in the pass.
TEST(InputStateTest, APressAndReleaseInOnePassKeepBothEdges)
{
    ENG_Input input;
    for (int button = 0; button < EngineMouse::Count; ++button) {
        input.SetMouseButtonState(button, 1);
        input.SetMouseButtonState(button, 0);
        EXPECT_TRUE(input.mouse[button].pressed) << button;
        EXPECT_TRUE(input.mouse[button].released) << button;
        EXPECT_EQ(input.mouse[button].state, 0) << button;
    }
    input.SetKeyState(EngineKey::Space, EngineKey::StateDown);
    input.SetKeyState(EngineKey::Space, EngineKey::StateUp);
    EXPECT_TRUE(input.IsKeyPressed(EngineKey::Space));
    EXPECT_TRUE(input.keys[EngineKey::Space].released);
    EXPECT_FALSE(input.IsKeyDown(EngineKey::Space));
    // A button already down that goes down again is no new press; one
    // already up that goes up is no new release.
    input.ResetFrameFlags();
    input.SetMouseButtonState(EngineMouse::Left, 1);
    input.ResetFrameFlags();
    input.SetMouseButtonState(EngineMouse::Left, 1);
    input.SetMouseButtonState(EngineMouse::Right, 0);
    EXPECT_FALSE(input.mouse[EngineMouse::Left].pressed);
    EXPECT_FALSE(input.mouse[EngineMouse::Right].released);
}

// A new pass forgets every edge, the pointer's move and the wheel, and
// keeps what is held.
TEST(InputStateTest, ANewPassForgetsTheEdgesAndKeepsWhatIsHeld)
{
    ENG_Input input;
    for (int key = 0; key < EngineKey::Count; ++key)
        input.SetKeyState(key, EngineKey::StateDown);
    for (int button = 0; button < EngineMouse::Count; ++button)
        input.SetMouseButtonState(button, 1);
    input.SetMouseButtonState(EngineMouse::Right, 0);
    input.mouseMoved = 1;
    input.wheelUp = 1;
    input.wheelDown = 1;
    input.keys[7].code = 99;

    input.ResetFrameFlags();
    for (int key = 0; key < EngineKey::Count; ++key) {
        EXPECT_FALSE(input.keys[key].pressed || input.keys[key].released) << key;
        EXPECT_TRUE(input.IsKeyDown(key)) << key;
        EXPECT_EQ(input.keys[key].code, key);
    }
    for (int button = 0; button < EngineMouse::Count; ++button) {
        EXPECT_FALSE(input.mouse[button].pressed || input.mouse[button].released) << button;
        EXPECT_EQ(input.mouse[button].state, button == EngineMouse::Right ? 0 : 1) << button;
    }
    EXPECT_FALSE(input.mouseMoved || input.wheelUp || input.wheelDown);
}

TEST(InputStateTest, CodesOutOfRangeChangeNothing)
{
    ENG_Input input;
    for (int key : { -1, EngineKey::Count, 100000 })
        input.SetKeyState(key, EngineKey::StateDown);
    for (int button : { -1, EngineMouse::Count })
        input.SetMouseButtonState(button, 1);
    for (int key = 0; key < EngineKey::Count; ++key)
        EXPECT_FALSE(input.IsKeyDown(key) || input.IsKeyPressed(key)) << key;
    for (int button = 0; button < EngineMouse::Count; ++button)
        EXPECT_FALSE(input.mouse[button].pressed || input.mouse[button].state) << button;
}

// On activation the modifiers held when the window lost the focus are let
// go: each held one gets its released edge, and none stays down.
TEST(InputStateTest, ReleaseModifierKeysReleasesOnlyHeldOnes)
{
    const int modifiers[] = { EngineKey::RightAlt, EngineKey::LeftAlt, EngineKey::RightShift, EngineKey::LeftShift,
        EngineKey::RightCtrl, EngineKey::LeftCtrl };
    for (int held : modifiers) {
        SCOPED_TRACE(held);
        ENG_Input input;
        input.SetKeyState(held, EngineKey::StateDown);
        input.SetKeyState(EngineKey::A, EngineKey::StateDown);
        input.ResetFrameFlags();
        input.ReleaseModifierKeys();
        for (int key : modifiers) {
            EXPECT_EQ(bool(input.keys[key].released), key == held) << key;
            EXPECT_FALSE(input.IsKeyDown(key)) << key;
        }
        EXPECT_TRUE(input.IsKeyDown(EngineKey::A));
        EXPECT_FALSE(input.keys[EngineKey::A].released);
    }
}

} // namespace
