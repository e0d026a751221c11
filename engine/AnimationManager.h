#pragma once

#include <cstdint>

class ENG_ImageManager;
class ENG_SurfaceManager;

// Loads and steps animations; the engine object starts and ends it.
// (Animations come with the animation code.)
class ENG_AnimationManager {
public:
    ~ENG_AnimationManager() { End(); }
    bool Init(ENG_SurfaceManager* surfaces, ENG_ImageManager* images);
    void End();

    uint8_t initialised = 0;
    ENG_SurfaceManager* surfaceManager = nullptr;
    ENG_ImageManager* imageManager = nullptr;
};
