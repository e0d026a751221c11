#pragma once

#include <cstdint>

class ENG_Render;

// Keeps the 2D entities in 128 numbered layers; the engine object starts and
// ends it. (Entities come with the entity code.)
class ENG_Entity2dManager {
public:
    static constexpr int kLayers = 128;

    ~ENG_Entity2dManager() { End(); }
    bool Init(ENG_Render* render);
    void End();

    uint8_t initialised = 0;
    ENG_Render* render = nullptr;
};
