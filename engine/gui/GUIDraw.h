#pragma once

#include <utility>

#include "engine/TextShadow.h"

#include <cstdint>
#include <string>

class ENG_Surface;
class OpenGLRender;
class TTF_FontManager;

// Drawing steps shared by the toolkit's controls (main thread).
namespace KTGUI::draw {

// The back end of the GUI manager's renderer when it is ready, else null.
OpenGLRender* Backend();

// Draws a surface moved to (x, y), rotated by angle degrees, scaled, then
// moved by the hot-spot offset (hx, hy), tinted with the colour (0x00BBGGRR)
// at the alpha: opaque surfaces with blending (one, zero), alpha surfaces
// with (source alpha, one minus source alpha); culling on, counter-clockwise
// front faces.
void Surface(OpenGLRender& gl, const ENG_Surface* surface, float x, float y, float angle, float scaleX,
    float scaleY, float hx, float hy, uint32_t color, int alpha);

// Draws the left `width` pixels (in the surface's own pixels) of a surface
// scaled to (scaleX, scaleY) with its top-left corner at (x, y).
void SurfaceLeftPart(OpenGLRender& gl, const ENG_Surface* surface, float x, float y, float scaleX, float scaleY,
    int width, int alpha);

// A text image after its shadow: the shadow (when enabled) at (x + dx,
// y + dy) in the shadow colour at shadow alpha x alpha / 255, then the text.
void TextImage(OpenGLRender& gl, const ENG_Surface* surface, float x, float y, float angle, float hx, float hy,
    uint32_t color, int alpha, const TextShadow& shadow);

// White text rendered into a new surface of width x height; null for an
// unknown font or a box that cannot hold it. With `cut`, the lines not drawn
// whole and all lines of the text are written there.
ENG_Surface* RenderText(TTF_FontManager* fonts, const std::string& fontName, const std::wstring& text, int width,
    int height, int flags, int lineSpacing, std::pair<int, int>* cut = nullptr);

// Deletes a text image (textures and the surface list entry go with it)
// under the surface-build lock, and clears the pointer.
void FreeImage(ENG_Surface*& surface);

inline int Red(uint32_t color) { return int(color & 0xff); }
inline int Green(uint32_t color) { return int((color >> 8) & 0xff); }
inline int Blue(uint32_t color) { return int((color >> 16) & 0xff); }

} // namespace KTGUI::draw
