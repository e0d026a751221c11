#pragma once

#include "app/SingletonTemplate.h"
#include "engine/TTFFont.h"

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

class ENG_ImageManager;
class ENG_Render;
class ENG_SurfaceManager;

// The registry of TrueType fonts by name and alias. The engine object hands
// it the render and the managers and starts FreeType; the resource
// configuration registers the fonts of the fonts list; text users render or
// draw by font name. Lookups may come from any thread; Clear waits for the
// renders and draws that run through the registry. The game's owner makes
// it before the engine object starts.
class TTF_FontManager : public PublishedInstance<TTF_FontManager> {
public:
    TTF_FontManager() = default;
    ~TTF_FontManager();
    // Stores the parts and starts FreeType unless already started; false
    // when FreeType does not start.
    bool Start(ENG_Render* render, ENG_ImageManager* images, ENG_SurfaceManager* surfaces);
    // Frees every font and forgets every alias.
    void Clear();
    // Clear, then stops FreeType.
    void End();
    bool IsInitialised() const { return initialised_; }

    // Loads a font under a name. False for a size of 4 or less, before
    // Start, or when the file is not a usable scalable face; true at once
    // when the name is already a font or an alias.
    bool AddFont(int pixelSize, const std::string& name, const std::string& path, bool bold, bool italic);
    // False before Start, for an unknown font or an alias already present.
    bool AddAlias(const std::string& fontName, const std::string& alias);
    // The font of that name (or, with aliases, of that alias); null when
    // there is none. The pointer stays valid until Clear or End.
    TTF_Font* GetFont(const std::string& name, bool useAliases = true);

    // TTF_Font::RenderText with the named font (aliases allowed); empty
    // when the font is not found.
    TTF_RenderResult RenderTextSurface(const std::string& fontName, const std::wstring& text,
        const TTF_RenderRequest& request);
    // TTF_Font::DrawText with the named font; 0 for an empty text or an
    // unknown font.
    int DrawText(const std::wstring& text, const std::string& fontName, const TTF_DrawRequest& request);
    // The same, keeping the text's layout in `kept` (TTF_KeptLayout).
    int DrawText(const std::wstring& text, const std::string& fontName, const TTF_DrawRequest& request,
        TTF_KeptLayout& kept);

    size_t GetFontCount();

    ENG_Render* render = nullptr;
    ENG_ImageManager* imageManager = nullptr;
    ENG_SurfaceManager* surfaceManager = nullptr;

private:
    TTF_Font* FindLocked(const std::string& name, bool useAliases) const;

    bool initialised_ = false;
    void* library_ = nullptr; // FT_Library
    std::mutex libraryMutex_;
    std::shared_mutex registryMutex_;
    std::map<std::string, std::unique_ptr<TTF_Font>> fonts_;
    std::map<std::string, std::string> aliases_;
};
