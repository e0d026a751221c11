#pragma once

#include <cstdint>

class ENG_ImageManager;
class ENG_Render;

// Builds textured surfaces from images; the engine object starts and ends
// it. (Building and freeing surfaces come with the surface code.)
class ENG_SurfaceManager {
public:
    ~ENG_SurfaceManager() { End(); }
    bool Init(ENG_ImageManager* images, ENG_Render* render);
    void End();
    bool IsInitialised() const { return initialised != 0; }

    uint8_t initialised = 0;
    ENG_ImageManager* imageManager = nullptr;
    ENG_Render* render = nullptr;
};
