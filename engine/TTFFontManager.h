#pragma once

class ENG_ImageManager;
class ENG_Render;
class ENG_SurfaceManager;

// The registry of TrueType fonts. The engine object hands it the render and
// the managers and starts FreeType; the engine's end (and process exit)
// stops it. (Fonts themselves come with the TrueType code.)
class TTF_FontManager {
public:
    static TTF_FontManager* Instance();

    ~TTF_FontManager() { End(); }
    // Stores the parts and starts FreeType unless already started; false
    // when FreeType does not start.
    bool Start(ENG_Render* render, ENG_ImageManager* images, ENG_SurfaceManager* surfaces);
    // Frees every font (there are none yet).
    void Clear() {}
    void End();
    bool IsInitialised() const { return initialised_; }

    ENG_Render* render = nullptr;
    ENG_ImageManager* imageManager = nullptr;
    ENG_SurfaceManager* surfaceManager = nullptr;

private:
    TTF_FontManager() = default;
    bool initialised_ = false;
    void* library_ = nullptr; // FT_Library
};
