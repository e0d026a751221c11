// The input state the window's events fill and the whole game reads: the
// edges of a pass, what a new pass forgets and keeps, auto-repeat and hold
// timers, codes out of range, what the window reports between two passes,
// and the modifiers let go on activation.
#include "engine/Input.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// These tests drive ENG_Input along two routes. SetKeyState and SetMouseButtonState change the
// state at once, however many changes fall into one pass, while the Report calls keep back what
// would blur an earlier report and hand it on later. ResetFrameFlags is the border between passes
// for both: it drops the edges, leaves held states alone and lets in reports that were kept back.
// A test therefore reads the edges before that call and the held states on either side of it. Each
// test makes its own ENG_Input, so nothing is carried from one to another.
TEST(InputStateTest, EdgesRepeatsAndHoldTimers)
{
    // The clock moves by Advance alone, so the timer can be checked for exactly 400 ms and exactly
    // 0.
    test::ScopedClock time;
    ENG_Input input;
    input.SetKeyState(0, EngineKey::StateDown);
    EXPECT_TRUE(input.IsKeyPressed(0));
    EXPECT_TRUE(input.IsKeyDown(0));
    // The first press edge has to be gone here; otherwise the check after the repeat could not
    // tell an old edge from a new one.
    input.ResetFrameFlags();
    time.clock.Advance(400);
    EXPECT_EQ(input.keys[0].timer.Elapsed(), 400u);
    input.SetKeyState(0, EngineKey::StateDown); // auto-repeat
    EXPECT_FALSE(input.IsKeyPressed(0));
    // The repeat restarts the timer although it sets no edge: 400 ms had passed, and now it reads
    // 0. The timer thus counts from the last down event, not from the first press.
    EXPECT_EQ(input.keys[0].timer.Elapsed(), 0u);
    input.SetKeyState(0, EngineKey::StateUp);
    EXPECT_TRUE(input.keys[0].released);
    EXPECT_FALSE(input.IsKeyDown(0));
    // Unmapped codes and out-of-range codes stay up.
    EXPECT_FALSE(input.IsKeyDown(43));
    // -1 and Count are the nearest indices outside the key array on either side; a query for them
    // answers false.
    EXPECT_FALSE(input.IsKeyDown(-1));
    EXPECT_FALSE(input.IsKeyPressed(EngineKey::Count));

    // A wheel notch goes down and up at once, so its state is 0 again by the time it is read and
    // the two edges are all that shows it.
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
        // The state ends at 0, so code that looks at the state alone misses a quick click; the
        // pressed edge has to be read.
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
    // Left's real press is wiped by the next reset, so a pressed edge found afterwards could come
    // just from the repeated down. Right is still up from the loop above, with its released edge
    // wiped as well.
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
    // Right went down and up in this same pass: it has both edges to lose and is the one button
    // not held afterwards.
    input.SetMouseButtonState(EngineMouse::Right, 0);
    input.mouseMoved = 1;
    input.wheelUp = 1;
    input.wheelDown = 1;
    // The reset also writes the codes again: slot 7 holds 99 here and must hold 7 after it, which
    // the loop over the keys checks as code == key.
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

// The bad codes are all written first and the valid slots read afterwards, so a code clamped or
// wrapped into the range, such as -1 landing on key 0, would show up as a key that is down.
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

// What the window reports between two passes, and what each pass then
// sees: at most one press or release of anything, in the order reported,
// each with the mouse position it came at.
TEST(InputStateTest, EveryPressAndReleaseGetsAPassOfItsOwnInOrderAtItsOwnPosition)
{
    // The meaning of code and value depends on kind: x and y for a move, the button or key and its
    // state for an edge. For the wheel, code is 1 for up and value is unused.
    struct Report {
        enum { Move, Button, Key, Wheel } kind;
        int code;
        int value;
    };
    auto move = [](int x, int y) { return Report { Report::Move, x, y }; };
    auto left = [](bool down) { return Report { Report::Button, EngineMouse::Left, down ? 1 : 0 }; };
    auto right = [](bool down) { return Report { Report::Button, EngineMouse::Right, down ? 1 : 0 }; };
    auto key = [](int code, bool down) {
        return Report { Report::Key, code, down ? EngineKey::StateDown : EngineKey::StateUp };
    };
    auto wheel = [](bool up) { return Report { Report::Wheel, up ? 1 : 0, 0 }; };
    // 'S' - 'A' is 18, so this counts on the letter keys following one another from EngineKey::A.
    constexpr int S = EngineKey::A + ('S' - 'A');
    constexpr int Ctrl = EngineKey::LeftCtrl;
    // Each string in passes describes one pass: + is a pressed edge, - a released one, held the
    // state after them, and an empty string a pass in which nothing shows. The words stand in the
    // order the loop below reads them (move, wheel, W, L, R, S, Ctrl), not in the order reported,
    // which is why Ctrl+S reads S+ before Ctrl+.
    struct Case {
        const char* what;
        std::vector<Report> before; // in an earlier pass
        std::vector<Report> reports;
        std::vector<std::string> passes;
    } cases[] = {
        { "a click whose press and release came between two passes", {}, { move(10, 20), left(true), left(false) },
            { "at 10,20 L+ held", "L-", "" } },
        { "a double click between two passes", {}, { left(true), left(false), left(true), left(false) },
            { "L+ held", "L-", "L+ held", "L-", "" } },
        { "the release of an earlier press, then a new press", { left(true) }, { left(false), left(true) },
            { "L-", "L+ held", "L held" } },
        { "a drag: each edge where it happened, the last move after it",
            {}, { move(1, 1), left(true), move(5, 5), move(9, 9), left(false), move(20, 20) },
            { "at 1,1 L+ held", "at 9,9 L-", "at 20,20", "" } },
        { "a right click that drops the held item is seen held", {}, { right(true), right(false) },
            { "R+ held", "R-", "" } },
        { "Ctrl+S typed between two passes: the modifier with its key", {},
            { key(Ctrl, true), key(S, true), key(S, false), key(Ctrl, false) },
            { "S+ held Ctrl+ held", "S- Ctrl held", "Ctrl-", "" } },
        { "Ctrl let go, then S: S alone", {}, { key(Ctrl, true), key(Ctrl, false), key(S, true), key(S, false) },
            { "Ctrl+ held", "S+ held Ctrl-", "S-", "" } },
        { "S, then Ctrl: Ctrl waits for the pass after", {}, { key(S, true), key(Ctrl, true) },
            { "S+ held", "S held Ctrl+ held", "S held Ctrl held" } },
        { "a key's auto-repeat is no edge", {}, { key(S, true), key(S, true), key(S, true), key(Ctrl, true) },
            { "S+ held", "S held Ctrl+ held", "S held Ctrl held" } },
        { "two notches of the wheel, each with its record", {},
            { wheel(true), { Report::Button, EngineMouse::WheelUp, 1 }, { Report::Button, EngineMouse::WheelUp, 0 },
                wheel(true), { Report::Button, EngineMouse::WheelUp, 1 }, { Report::Button, EngineMouse::WheelUp, 0 } },
            { "wheel up W+ W-", "wheel up W+ W-", "" } },
        { "moves alone: one pass, the last place", {}, { move(1, 2), move(3, 4), move(5, 6) }, { "at 5,6", "" } },
    };
    for (const Case& c : cases) {
        ENG_Input input;
        auto report = [&](const Report& r) {
            switch (r.kind) {
            case Report::Move: input.ReportMouseMove(r.code, r.value); break;
            case Report::Button: input.ReportMouseButton(r.code, r.value); break;
            case Report::Key: input.ReportKey(r.code, r.value); break;
            case Report::Wheel: input.ReportWheel(r.code != 0); break;
            }
        };
        // These reports belong to a pass that is over before the case begins. In the third case
        // the reset leaves Left held without an edge, so the release that follows is the first
        // thing seen.
        for (const Report& r : c.before)
            report(r);
        input.ResetFrameFlags();
        // All reports come in before any pass is read, so those that don't fit the first pass must
        // wait. In the drag, the press at 1,1 fixes the first pass; the moves to 5,5 and 9,9 wait
        // with the release, which is seen at 9,9, and the move to 20,20 takes a third pass.
        for (const Report& r : c.reports)
            report(r);
        std::vector<std::string> seen;
        for (size_t pass = 0; pass < c.passes.size(); ++pass) {
            // The first pass is read without a reset, since the reports have already filled it and
            // a reset would wipe its edges. Each later reset brings in the next reports kept back.
            if (pass > 0)
                input.ResetFrameFlags();
            std::string text;
            auto add = [&](const std::string& word) { text += (text.empty() ? "" : " ") + word; };
            if (input.mouseMoved)
                add("at " + std::to_string(input.mouseX) + "," + std::to_string(input.mouseY));
            if (input.wheelUp)
                add("wheel up");
            // After a press the word held stands alone, as in L+ held; without one it carries the
            // name, as in L held. A press already let go in the same pass gives W+ W-.
            auto record = [&](const char* name, uint8_t pressed, uint8_t released, bool held) {
                if (pressed)
                    add(std::string(name) + "+");
                if (released)
                    add(std::string(name) + "-");
                if (held)
                    add(pressed ? "held" : std::string(name) + " held");
            };
            // The wheel's record is the one case here where press and release share a pass, so two
            // notches take two passes and not four.
            const ENG_Input::MouseButton& w = input.mouse[EngineMouse::WheelUp];
            record("W", w.pressed, w.released, w.state != 0);
            for (const auto& [name, button] : { std::pair { "L", EngineMouse::Left }, { "R", EngineMouse::Right } }) {
                const ENG_Input::MouseButton& b = input.mouse[button];
                record(name, b.pressed, b.released, b.state != 0);
            }
            for (const auto& [name, code] : { std::pair { "S", S }, { "Ctrl", Ctrl } })
                record(name, input.keys[code].pressed, input.keys[code].released, input.IsKeyDown(code));
            seen.push_back(text);
        }
        // Whole lists are compared, so an edge that comes a pass early or late fails as surely as
        // a lost one.
        EXPECT_EQ(seen, c.passes) << c.what;
        // Nothing may still be waiting after the last pass listed; a leftover report would reach
        // the game as a late edge.
        EXPECT_EQ(input.Carried(), 0u) << c.what;
    }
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
        // A is no modifier and serves as the counterpart: it has to stay down, without a released
        // edge.
        input.SetKeyState(EngineKey::A, EngineKey::StateDown);
        input.ResetFrameFlags();
        input.ReleaseModifierKeys();
        for (int key : modifiers) {
            // The five modifiers that were not held must get no released edge, or the game would
            // see a release that had no press.
            EXPECT_EQ(bool(input.keys[key].released), key == held) << key;
            EXPECT_FALSE(input.IsKeyDown(key)) << key;
        }
        EXPECT_TRUE(input.IsKeyDown(EngineKey::A));
        EXPECT_FALSE(input.keys[EngineKey::A].released);
    }
}

} // namespace
