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

bool TTF_TextSurface::Same(const std::string& fontName, const std::wstring& text,
    const TTF_RenderRequest& r) const
{
    const TTF_RenderRequest& o = request_;
    return valid_ && fontName == fontName_ && text == text_ && r.imageWidth == o.imageWidth
        && r.imageHeight == o.imageHeight && r.flags == o.flags && r.lineSpacing == o.lineSpacing
        && r.textColor == o.textColor && r.backgroundColor == o.backgroundColor && r.angle == o.angle
        && r.baseImage == o.baseImage && r.blendType == o.blendType && r.boxLeft == o.boxLeft
        && r.boxTop == o.boxTop && r.boxWidth == o.boxWidth && r.boxHeight == o.boxHeight && r.mask == o.mask;
}

bool TTF_TextSurface::Update(const std::string& fontName, const std::wstring& text, const TTF_RenderRequest& request)
{
    if (Same(fontName, text, request))
        return false;
    Reset();
    TTF_RenderRequest wanted = request;
    wanted.keepImage = false;
    surface_ = TTF_FontManager::Instance()->RenderTextSurface(fontName, text, wanted).surface;
    fontName_ = fontName;
    text_ = text;
    request_ = wanted;
    valid_ = true;
    return true;
}
