#pragma once

#include "engine/TTFFont.h"

#include <string>

class ENG_Surface;

// A text kept rendered in one surface: Update renders through the TrueType
// font manager only when the font, the text or the layout differ from the
// previous call, so an unchanged text costs nothing per frame.
class TTF_TextSurface {
public:
    TTF_TextSurface() = default;
    ~TTF_TextSurface();
    TTF_TextSurface(const TTF_TextSurface&) = delete;
    TTF_TextSurface& operator=(const TTF_TextSurface&) = delete;

    // Renders when anything changed (no image is kept); true when the
    // surface was rebuilt. The surface is null when nothing could be
    // rendered.
    bool Update(const std::string& fontName, const std::wstring& text, const TTF_RenderRequest& request);
    // The next Update renders again (after fonts were reloaded).
    void Invalidate() { valid_ = false; }
    // Frees the surface.
    void Reset();
    ENG_Surface* Surface() const { return surface_; }

private:
    ENG_Surface* surface_ = nullptr;
    bool valid_ = false;
    std::string fontName_;
    std::wstring text_;
    TTF_RenderRequest request_;
};
