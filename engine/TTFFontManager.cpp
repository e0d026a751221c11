#include "engine/TTFFontManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H

TTF_FontManager* TTF_FontManager::Instance()
{
    static TTF_FontManager manager;
    return &manager;
}

bool TTF_FontManager::Start(ENG_Render* newRender, ENG_ImageManager* images, ENG_SurfaceManager* surfaces)
{
    render = newRender;
    imageManager = images;
    surfaceManager = surfaces;
    if (!initialised_) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) == 0) {
            library_ = library;
            initialised_ = true;
        }
    }
    return initialised_;
}

void TTF_FontManager::End()
{
    if (!initialised_)
        return;
    Clear();
    FT_Done_FreeType(static_cast<FT_Library>(library_));
    library_ = nullptr;
    initialised_ = false;
}
