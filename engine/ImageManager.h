#pragma once

#include <cstdint>

// Turns image files into in-memory images; the engine object starts and ends
// it. (Loading, creating and freeing images come with the image code.)
class ENG_ImageManager {
public:
    ~ENG_ImageManager() { End(); }
    bool Init();
    void End();
    bool IsInitialised() const { return initialised != 0; }

    uint8_t initialised = 0;
};
