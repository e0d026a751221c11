#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ENG_Font;
class ENG_ImageManager;
class ENG_SurfaceManager;

// Loads bitmap fonts (an image with power-of-two sides in one texture block
// and its letter table) and keeps the list of loaded ones; the engine
// object starts and ends it. The font objects belong to their holders.
class ENG_FontManager {
public:
    ~ENG_FontManager() { End(); }
    bool Init(ENG_SurfaceManager* surfaces, ENG_ImageManager* images);
    // Frees every listed font's surface and letters.
    void End();
    bool IsInitialised() const { return initialised != 0; }

    // Loads the image and the letter table into the font and lists it.
    bool Add(ENG_Font* font, const std::string& imageFile, const std::string& xmlFile);
    // Unlists the font and frees its surface and letters.
    bool Delete(ENG_Font* font);
    size_t GetFontCount() const { return fonts_.size(); }

    uint8_t initialised = 0;
    ENG_SurfaceManager* surfaceManager = nullptr;
    ENG_ImageManager* imageManager = nullptr;

private:
    void FreeFont(ENG_Font* font);

    std::vector<ENG_Font*> fonts_;
};
