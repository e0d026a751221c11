/*
 * Keeps fonts by name and lends them out for rendering and drawing under one reader-writer lock.
 * Adding and clearing take it exclusively, while lookups and text calls share it, so threads can
 * draw together and each font's own lock orders the work inside that font. A text call resolves
 * its name through FindLocked, then lets the font do the work while the lock is still held.
 * AddFont and AddAlias refuse to work until Start has succeeded.
 */
#include "engine/TTFFontManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H

TTF_FontManager::~TTF_FontManager() { End(); }

bool TTF_FontManager::Start(ENG_Render* newRender, ENG_ImageManager* images, ENG_SurfaceManager* surfaces)
{
    std::unique_lock lock(registryMutex_);
    render = newRender;
    imageManager = images;
    surfaceManager = surfaces;
    // A repeated Start only replaces the three pointers; fonts already loaded keep the ones they
    // were constructed with.
    if (!initialised_) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) == 0) {
            library_ = library;
            initialised_ = true;
        }
    }
    return initialised_;
}

void TTF_FontManager::Clear()
{
    std::unique_lock lock(registryMutex_);
    fonts_.clear();
    aliases_.clear();
}

void TTF_FontManager::End()
{
    // Clear takes the registry lock itself and that lock is not recursive, so it must run before
    // the lock below. It also has to precede FT_Done_FreeType, because the fonts' faces belong to
    // the library.
    Clear();
    std::unique_lock lock(registryMutex_);
    if (!initialised_)
        return;
    FT_Done_FreeType(static_cast<FT_Library>(library_));
    library_ = nullptr;
    initialised_ = false;
}

// The caller holds registryMutex_, shared or exclusive. A font name wins over an equal alias, and
// one hop is enough because AddAlias accepts only real font names as targets.
TTF_Font* TTF_FontManager::FindLocked(const std::string& name, bool useAliases) const
{
    auto found = fonts_.find(name);
    if (found != fonts_.end())
        return found->second.get();
    if (!useAliases)
        return nullptr;
    auto alias = aliases_.find(name);
    if (alias == aliases_.end())
        return nullptr;
    found = fonts_.find(alias->second);
    return found == fonts_.end() ? nullptr : found->second.get();
}

TTF_Font* TTF_FontManager::GetFont(const std::string& name, bool useAliases)
{
    std::shared_lock lock(registryMutex_);
    return FindLocked(name, useAliases);
}

bool TTF_FontManager::AddFont(int pixelSize, const std::string& name, const std::string& path, bool bold, bool italic)
{
    std::unique_lock lock(registryMutex_);
    if (pixelSize <= 4 || !initialised_)
        return false;
    // An existing name counts as success even if the size, path or style asked for differs; the
    // loaded font stays.
    if (FindLocked(name, true))
        return true;
    auto font = std::make_unique<TTF_Font>(library_, &libraryMutex_, render, imageManager, surfaceManager);
    if (!font->Load(path, pixelSize, bold, italic))
        return false;
    fonts_[name] = std::move(font);
    return true;
}

bool TTF_FontManager::AddAlias(const std::string& fontName, const std::string& alias)
{
    std::unique_lock lock(registryMutex_);
    if (!initialised_ || !fonts_.count(fontName) || aliases_.count(alias))
        return false;
    aliases_[alias] = fontName;
    return true;
}

TTF_RenderResult TTF_FontManager::RenderTextSurface(const std::string& fontName, const std::wstring& text,
    const TTF_RenderRequest& request)
{
    // The image is composed while the registry is held (so that a reload
    // cannot free the font underneath); the surface is built after.
    ENG_Image* image = nullptr;
    TTF_Font* font = nullptr;
    TTF_RenderResult result;
    {
        std::shared_lock lock(registryMutex_);
        font = FindLocked(fontName, true);
        if (!font)
            return {};
        // Fills the line counts in result, which BuildRenderResult then carries on to the caller.
        image = font->RenderTextImage(text, request, true, &result);
    }
    return TTF_Font::BuildRenderResult(image, request.keepImage, imageManager, surfaceManager, result);
}

int TTF_FontManager::DrawText(const std::wstring& text, const std::string& fontName, const TTF_DrawRequest& request)
{
    if (text.empty())
        return 0;
    std::shared_lock lock(registryMutex_);
    TTF_Font* font = FindLocked(fontName, true);
    // The 0 for an unknown font equals TTF_EMPTY_BOX, so callers cannot tell the two apart.
    return font ? font->DrawText(text, request) : 0;
}

int TTF_FontManager::DrawText(const std::wstring& text, const std::string& fontName, const TTF_DrawRequest& request,
    TTF_KeptLayout& kept)
{
    if (text.empty())
        return 0;
    std::shared_lock lock(registryMutex_);
    TTF_Font* font = FindLocked(fontName, true);
    return font ? font->DrawText(text, request, kept) : 0;
}

size_t TTF_FontManager::GetFontCount()
{
    std::shared_lock lock(registryMutex_);
    return fonts_.size();
}
