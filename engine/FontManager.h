#pragma once

#include <cstdint>

class ENG_ImageManager;
class ENG_SurfaceManager;

// Keeps the bitmap fonts; the engine object starts and ends it. (Fonts come
// with the bitmap-font code.)
class ENG_FontManager {
public:
    ~ENG_FontManager() { End(); }
    bool Init(ENG_SurfaceManager* surfaces, ENG_ImageManager* images);
    void End();

    uint8_t initialised = 0;
    ENG_SurfaceManager* surfaceManager = nullptr;
    ENG_ImageManager* imageManager = nullptr;
};
