#pragma once

#include <cstdint>

// The engine key code of an SDL key code, or -1 for a key outside the table.
// The generic and side-specific Shift and Ctrl keys are not in the table
// (Shift alone gives no event); both Alt keys map to the side-less Alt.
int EngineKeyFromSDL(int32_t sdlKeycode);
