/*
 * Turns the window's reports of keys, buttons, pointer and wheel into the state the game reads,
 * letting one edge through per pass. Each Report method goes through Queue, which applies the
 * report with Take or, once something waits, appends it to carried_. ResetFrameFlags starts a
 * pass: it clears the flags and replays the waiting reports until Take refuses one. Take decides
 * by edgeThisPass_, so that has to be cleared before the replay.
 */
#include "engine/Input.h"

ENG_Input::ENG_Input()
{
    for (int i = 0; i < EngineKey::Count; ++i)
        keys[i].code = i;
}

void ENG_Input::ResetFrameFlags()
{
    for (int i = 0; i < EngineKey::Count; ++i) {
        keys[i].released = 0;
        keys[i].pressed = 0;
        keys[i].code = i;
    }
    mouseMoved = 0;
    for (auto& button : mouse) {
        button.pressed = 0;
        button.released = 0;
    }
    wheelDown = 0;
    wheelUp = 0;
    edgeThisPass_ = false;
    // Stops at the first report Take refuses, which stays at the front with all behind it, so
    // order holds across passes. With a press and a release of one button waiting, this pass takes
    // the press and the next one the release.
    while (!carried_.empty() && Take(carried_.front()))
        carried_.pop_front();
}

bool ENG_Input::IsModifier(int key)
{
    return key == EngineKey::LeftShift || key == EngineKey::RightShift || key == EngineKey::LeftCtrl
        || key == EngineKey::RightCtrl || key == EngineKey::LeftAlt || key == EngineKey::RightAlt
        || key == EngineKey::Alt;
}

bool ENG_Input::Take(const Report& report)
{
    switch (report.kind) {
    case Report::Move:
        if (edgeThisPass_)
            return false;
        mouseX = report.x;
        mouseY = report.y;
        mouseMoved = 1;
        return true;
    case Report::Wheel:
        if (edgeThisPass_)
            return false;
        edgeThisPass_ = true;
        (report.value ? wheelUp : wheelDown) = 1;
        return true;
    case Report::Key: {
        // A code outside the table counts as taken; refused, it would stay at the front of
        // carried_ and block everything behind it.
        if (report.code < 0 || report.code >= EngineKey::Count)
            return true;
        if (edgeThisPass_)
            return false;
        // A repeat is no edge: it only restarts the key's timer.
        const Key& key = keys[report.code];
        const bool edge = (key.state == EngineKey::StateDown) != (report.value == EngineKey::StateDown);
        // A modifier's edge leaves edgeThisPass_ unset, so Shift down and then a letter down land
        // in one pass, while a Shift up reported after the letter waits for the next.
        if (edge && IsModifier(report.code)) {
            // A modifier qualifies the edge it comes with: it goes down or
            // up in the same pass, but not twice.
            if (key.pressed || key.released)
                return false;
        } else if (edge) {
            edgeThisPass_ = true;
        }
        SetKeyState(report.code, report.value);
        return true;
    }
    case Report::Button: {
        if (report.code < 0 || report.code >= EngineMouse::Count)
            return true;
        // The wheel's records go down and up with its notch (reported
        // right after it): part of that edge.
        const bool wheel = report.code == EngineMouse::WheelUp || report.code == EngineMouse::WheelDown;
        if (edgeThisPass_ && !wheel)
            return false;
        edgeThisPass_ = edgeThisPass_ || (!wheel && mouse[report.code].state != report.value);
        SetMouseButtonState(report.code, report.value);
        return true;
    }
    }
    return true;
}

void ENG_Input::Queue(const Report& report)
{
    // Even a report Take would accept has to wait while older ones do, or it would overtake them.
    if (carried_.empty() && Take(report))
        return;
    // Moves between two waiting edges: only the last position counts.
    if (report.kind == Report::Move && !carried_.empty() && carried_.back().kind == Report::Move) {
        carried_.back() = report;
        return;
    }
    carried_.push_back(report);
}

void ENG_Input::ReportKey(int key, int state) { Queue({ Report::Key, key, state, 0, 0 }); }

void ENG_Input::ReportMouseButton(int button, int down) { Queue({ Report::Button, button, down, 0, 0 }); }

void ENG_Input::ReportMouseMove(int x, int y) { Queue({ Report::Move, 0, 0, x, y }); }

void ENG_Input::ReportWheel(bool up) { Queue({ Report::Wheel, 0, up ? 1 : 0, 0, 0 }); }

// Works on the records directly, past the queue, so the released edges show at once even when the
// pass has had its edge.
void ENG_Input::ReleaseModifierKeys()
{
    static const int modifiers[] = { EngineKey::RightAlt, EngineKey::LeftAlt, EngineKey::RightShift,
        EngineKey::LeftShift, EngineKey::RightCtrl, EngineKey::LeftCtrl };
    for (int key : modifiers) {
        if (keys[key].state == EngineKey::StateDown)
            keys[key].released = 1;
        keys[key].state = EngineKey::StateUp;
    }
}

bool ENG_Input::IsKeyDown(int key) const
{
    return key >= 0 && key < EngineKey::Count && keys[key].state == EngineKey::StateDown;
}

bool ENG_Input::IsKeyPressed(int key) const
{
    return key >= 0 && key < EngineKey::Count && keys[key].pressed;
}

void ENG_Input::SetKeyState(int key, int state)
{
    if (key < 0 || key >= EngineKey::Count)
        return;
    Key& record = keys[key];
    // A change sets its own flag without clearing the other, so a down and an up applied directly
    // in one pass leave both set.
    if (record.state == EngineKey::StateDown && state == EngineKey::StateUp)
        record.released = 1;
    else if (record.state == EngineKey::StateUp && state == EngineKey::StateDown)
        record.pressed = 1;
    record.state = state;
    if (state == EngineKey::StateDown)
        record.timer.Start();
}

void ENG_Input::SetMouseButtonState(int button, int down)
{
    if (button < 0 || button >= EngineMouse::Count)
        return;
    MouseButton& record = mouse[button];
    if (record.state == 0 && down == 1)
        record.pressed = 1;
    else if (record.state == 1 && down == 0)
        record.released = 1;
    record.state = down;
    if (down == 1)
        record.timer.Start();
}
