#pragma once

class ENG_Render;
class TTF_FontManager;

// Owns the GUI toolkit elements by layer and name. The engine object hands
// it the render and the TrueType font manager and finalises it at its end.
// (Elements come with the toolkit code.)
class GUIManager {
public:
    static GUIManager* Instance();

    // Deletes every registered element (none yet).
    void Shutdown() {}

    ENG_Render* renderer = nullptr;
    TTF_FontManager* fontManager = nullptr;

private:
    GUIManager() = default;
};
