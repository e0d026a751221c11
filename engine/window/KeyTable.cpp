/*
 * Translates SDL key codes into the engine's own through one hash table, filled on the first
 * lookup and only read afterwards. Letters and digits are filled in by loops, the other keys from
 * a list of pairs. The window's key handling asks here first and drops a key that has no entry.
 */
#include "engine/window/KeyTable.h"

#include "engine/Input.h"

#include <SDL.h>

#include <unordered_map>

namespace {

std::unordered_map<int32_t, int> BuildTable()
{
    using namespace EngineKey;
    std::unordered_map<int32_t, int> table;
    // Relies on both sides numbering the letters without gaps: SDLK_a + 2, the C key, becomes A +
    // 2.
    for (int i = 0; i < 26; ++i)
        table[SDLK_a + i] = A + i;
    for (int i = 0; i < 10; ++i)
        table[SDLK_0 + i] = Digit0 + i;
    // Pad digits and function keys are listed singly because SDL's codes do not run on as the
    // engine's do: pad 0 comes after pad 9, and F13 does not follow F12.
    const std::pair<int32_t, int> keys[] = {
        { SDLK_BACKSPACE, Backspace }, { SDLK_TAB, Tab }, { SDLK_CLEAR, Clear }, { SDLK_RETURN, Enter },
        { SDLK_KP_ENTER, Enter }, { SDLK_PAUSE, Pause }, { SDLK_ESCAPE, Escape }, { SDLK_SPACE, Space },
        { SDLK_QUOTE, Quote }, { SDLK_SLASH, Slash }, { SDLK_SEMICOLON, Semicolon },
        { SDLK_LEFTBRACKET, LeftBracket }, { SDLK_BACKSLASH, Backslash }, { SDLK_RIGHTBRACKET, RightBracket },
        { SDLK_DELETE, Delete }, { SDLK_KP_0, Pad0 }, { SDLK_KP_1, Pad0 + 1 }, { SDLK_KP_2, Pad0 + 2 },
        { SDLK_KP_3, Pad0 + 3 }, { SDLK_KP_4, Pad0 + 4 }, { SDLK_KP_5, Pad0 + 5 }, { SDLK_KP_6, Pad0 + 6 },
        { SDLK_KP_7, Pad0 + 7 }, { SDLK_KP_8, Pad0 + 8 }, { SDLK_KP_9, Pad0 + 9 },
        { SDLK_SEPARATOR, PadSeparator }, { SDLK_KP_DIVIDE, PadDivide }, { SDLK_KP_MULTIPLY, PadMultiply },
        { SDLK_KP_MINUS, PadSubtract }, { SDLK_KP_PLUS, PadAdd }, { SDLK_UP, Up }, { SDLK_DOWN, Down },
        { SDLK_RIGHT, Right }, { SDLK_LEFT, Left }, { SDLK_INSERT, Insert }, { SDLK_HOME, Home },
        { SDLK_END, End }, { SDLK_PAGEUP, PageUp }, { SDLK_PAGEDOWN, PageDown }, { SDLK_F1, F1 },
        { SDLK_F2, F1 + 1 }, { SDLK_F3, F1 + 2 }, { SDLK_F4, F1 + 3 }, { SDLK_F5, F1 + 4 },
        { SDLK_F6, F1 + 5 }, { SDLK_F7, F1 + 6 }, { SDLK_F8, F1 + 7 }, { SDLK_F9, F1 + 8 },
        { SDLK_F10, F1 + 9 }, { SDLK_F11, F1 + 10 }, { SDLK_F12, F1 + 11 }, { SDLK_F13, F1 + 12 },
        { SDLK_F14, F1 + 13 }, { SDLK_F15, F1 + 14 }, { SDLK_NUMLOCKCLEAR, NumLock },
        { SDLK_CAPSLOCK, CapsLock }, { SDLK_SCROLLLOCK, ScrollLock }, { SDLK_LGUI, LeftSystem },
        { SDLK_RGUI, RightSystem }, { SDLK_MODE, ModeChange }, { SDLK_HELP, Help },
        { SDLK_PRINTSCREEN, Print }, { SDLK_CANCEL, Cancel }, { SDLK_LALT, Alt }, { SDLK_RALT, Alt },
    };
    for (const auto& [sdl, engine] : keys)
        table[sdl] = engine;
    return table;
}

} // namespace

int EngineKeyFromSDL(int32_t sdlKeycode)
{
    static const std::unordered_map<int32_t, int> table = BuildTable();
    auto found = table.find(sdlKeycode);
    // HandleKey returns on a negative code before it compares modifiers, so no engine code in the
    // table may be negative.
    return found == table.end() ? -1 : found->second;
}
