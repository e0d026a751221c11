/*
 * Registers the listed fonts with the TTF_FontManager, then their aliases. A font or alias that
 * fails is logged and the rest still go on, so AddTTFFont answers false only when the list cannot
 * be read.
 */
#include "quest/BaseResources.h"

#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "engine/TTFFontManager.h"

bool BaseResources::LoadTTFFont(const std::string& name, const std::string& path, int size, bool bold, bool italic)
{
    TTF_FontManager* fonts = TTF_FontManager::Peek();
    // A missing manager ends in the same warning as a refused font.
    if (fonts && fonts->AddFont(size, name, folder_ + path, bold, italic))
        return true;
    LogWarning("LoadTTFFont: " + path);
    return false;
}

bool BaseResources::AddTTFFont()
{
    FontsList list;
    if (!ReadFontsList(list))
        return false;
    DataFileScope asker(GetFontsConfigPath());
    for (const FontSpec& font : list.fonts)
        LoadTTFFont(font.id, font.path, font.size, font.bold, font.italic);
    TTF_FontManager* fonts = TTF_FontManager::Peek();
    // Aliases come after the fonts because each refers to a font id.
    for (const FontAlias& alias : list.aliases)
        if (!fonts || !fonts->AddAlias(alias.fontId, alias.alias))
            LogWarning("AddTTFFont: alias fail " + alias.alias);
    return true;
}
