#pragma once

#include "engine/TickTimer.h"

#include <cstdint>
#include <cstddef>
#include <deque>

class ENG_Render;

// Engine key codes: the index of ENG_Input's key records.
namespace EngineKey {
constexpr int A = 0;      // letters A..Z are 0..25
constexpr int Digit0 = 26; // digits 0..9 are 26..35
constexpr int Backspace = 36;
constexpr int Tab = 37;
constexpr int Clear = 38;
constexpr int Enter = 39;
constexpr int Pause = 40;
constexpr int Escape = 41;
constexpr int Space = 42;
constexpr int Quote = 48;
constexpr int Slash = 56;
constexpr int Semicolon = 58;
constexpr int LeftBracket = 64;
constexpr int Backslash = 65;
constexpr int RightBracket = 66;
constexpr int Delete = 70;
constexpr int Pad0 = 71; // numeric pad 0..9 are 71..80
constexpr int PadSeparator = 81;
constexpr int PadDivide = 82;
constexpr int PadMultiply = 83;
constexpr int PadSubtract = 84;
constexpr int PadAdd = 85;
constexpr int Up = 88;
constexpr int Down = 89;
constexpr int Right = 90;
constexpr int Left = 91;
constexpr int Insert = 92;
constexpr int Home = 93;
constexpr int End = 94;
constexpr int PageUp = 95;
constexpr int PageDown = 96;
constexpr int F1 = 97; // F1..F15 are 97..111
constexpr int F4 = 100;
constexpr int NumLock = 112;
constexpr int CapsLock = 113;
constexpr int ScrollLock = 114;
constexpr int RightShift = 115;
constexpr int LeftShift = 116;
constexpr int RightCtrl = 117;
constexpr int LeftCtrl = 118;
constexpr int RightAlt = 119;
constexpr int LeftAlt = 120;
constexpr int LeftSystem = 123;
constexpr int RightSystem = 124;
constexpr int ModeChange = 125;
constexpr int Help = 126;
constexpr int Print = 127;
constexpr int Cancel = 129;
constexpr int Alt = 130; // Alt without a side
constexpr int Count = 132;

constexpr int StateDown = 2;
constexpr int StateUp = 3;
} // namespace EngineKey

// Mouse records: 0 left, 1 right, 2 middle; the wheel is delivered as
// presses of record 3 (up) and record 4 (down).
namespace EngineMouse {
constexpr int Left = 0;
constexpr int Right = 1;
constexpr int Middle = 2;
constexpr int WheelUp = 3;
constexpr int WheelDown = 4;
constexpr int Count = 5;
} // namespace EngineMouse

// The engine's input state, filled by the window as the player's input comes
// and read directly by the whole game (main thread only).
class ENG_Input {
public:
    struct Key {
        uint8_t released = 0; // released this frame
        uint8_t pressed = 0;  // pressed this frame
        int code = 0;         // equal to the record's index
        int state = EngineKey::StateUp;
        TickTimer timer;      // restarted when the key goes down
    };
    struct MouseButton {
        uint8_t pressed = 0;
        uint8_t released = 0;
        int state = 0; // 1 down, 0 up
        TickTimer timer;
    };

    ENG_Input();
    virtual ~ENG_Input() = default;
    ENG_Input(const ENG_Input&) = default;
    ENG_Input& operator=(const ENG_Input&) = default;

    // Clears every edge, the mouse-moved flag and both wheel flags; rewrites
    // the key codes; then takes up the reports carried over from earlier
    // passes (below). Called at the start of every main-loop pass.
    void ResetFrameFlags();
    // Right Alt, left Alt, right Shift, left Shift, right Ctrl, left Ctrl:
    // a held one gets its released edge; all become up.
    void ReleaseModifierKeys();
    bool IsKeyDown(int key) const;
    bool IsKeyPressed(int key) const;

    // State changes applied at once, as they come.
    void SetKeyState(int key, int state);
    void SetMouseButtonState(int button, int down);

    // What the window reports, in the order it happened (virtual: a test
    // may stand in for the input state to see what the window reports). A pass sees at most one press or release of anything (a
    // key, a button, a notch of the wheel), with the modifier keys (Shift,
    // Ctrl, Alt) that went down or up before it: whatever is reported
    // after that edge waits for the passes that follow (ResetFrameFlags
    // takes it up in order). So a click whose press and release came
    // between two passes, however short, is a press in one pass and a
    // release in the next, where every reader sees it as it sees any
    // click (the button held, then let go); a key comes with the modifiers
    // held for it; moves and keys keep their order, and each edge comes
    // with the mouse position it happened at.
    virtual void ReportKey(int key, int state);
    virtual void ReportMouseButton(int button, int down);
    // The pointer on the board at (x, y), client pixels.
    virtual void ReportMouseMove(int x, int y);
    // A notch of the wheel: its flag is an edge; the press and release of
    // record 3 (up) or 4 (down) the window reports after it belong to it.
    virtual void ReportWheel(bool up);
    // Reports waiting for a later pass.
    std::size_t Carried() const { return carried_.size(); }

    ENG_Render* render = nullptr;
    uint8_t initialised = 0;
    uint8_t quit = 0;
    Key keys[EngineKey::Count];
    int mouseX = 0;
    int mouseY = 0;
    uint8_t mouseMoved = 0;
    MouseButton mouse[EngineMouse::Count];
    uint8_t wheelDown = 0;
    uint8_t wheelUp = 0;

private:
    struct Report {
        enum Kind { Key, Button, Move, Wheel } kind;
        int code = 0;
        int value = 0;
        int x = 0;
        int y = 0;
    };
    // Applies the report unless the pass has had its edge; false then.
    bool Take(const Report& report);
    static bool IsModifier(int key);
    void Queue(const Report& report);
    std::deque<Report> carried_;
    bool edgeThisPass_ = false;
};
