#pragma once

#include <cstdint>

class ENG_Render;

// Keeps the playing videos; the engine object starts and ends it and pauses
// them while the window is dragged. (Videos come with the video code.)
class ENG_VideoManager {
public:
    ~ENG_VideoManager() { End(); }
    bool Init(ENG_Render* render);
    void End();
    void PauseAll() {}
    void ResumeAll() {}

    uint8_t initialised = 0;
    ENG_Render* render = nullptr;
};
