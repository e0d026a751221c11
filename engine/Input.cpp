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
}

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
