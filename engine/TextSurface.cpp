/*
 * Caches one rendered text surface and renders again only when the font name, text or request
 * changes; Update returns true when it did so.
 */
#include "engine/TextSurface.h"

#include "engine/Surface.h"
#include "engine/TTFFontManager.h"

TTF_TextSurface::~TTF_TextSurface() { Reset(); }

void TTF_TextSurface::Reset()
{
    delete surface_; // leaves the surface manager's list and frees the textures
    surface_ = nullptr;
    valid_ = false;
}

bool TTF_TextSurface::Update(const std::string& fontName, const std::wstring& text, const TTF_RenderRequest& request)
{
    TTF_RenderRequest wanted = request;
    // Only the surface is taken from the result, so a kept image would have no owner.
    wanted.keepImage = false;
    if (valid_ && fontName == fontName_ && text == text_ && wanted == request_)
        return false;
    Reset();
    if (TTF_FontManager* fonts = TTF_FontManager::Peek())
        surface_ = fonts->RenderTextSurface(fontName, text, wanted).surface;
    fontName_ = fontName;
    text_ = text;
    request_ = wanted;
    valid_ = true;
    return true;
}
