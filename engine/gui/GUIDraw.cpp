/*
 * Turns the toolkit's drawing steps into matrix, blending and draw calls on the OpenGL back end,
 * and creates and frees text images. A surface draw pushes one matrix, sets the blending and then
 * draws; the draw call pops the matrix, so these calls must stay paired. Text is rendered in white
 * so that the tint chosen at draw time gives it its colour, and one image can serve both the
 * shadow and the text.
 */
#include "engine/gui/GUIDraw.h"

#include "engine/GUIManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/TTFFontManager.h"
#include "engine/render/Matrix.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Render.h"

#include <algorithm>
#include <mutex>

namespace KTGUI::draw {

namespace {

ENG_BlendState BlendFor(const ENG_Surface* surface, uint32_t color, int alpha)
{
    ENG_BlendState state;
    state.type = surface->Type() == ENG_OPAQUE ? ENG_OPAQUE : ENG_ALPHA;
    state.culling = true;
    state.tintR = uint8_t(Red(color));
    state.tintG = uint8_t(Green(color));
    state.tintB = uint8_t(Blue(color));
    // Clamped before the narrowing cast: 300 becomes 255, where the bare cast would give 44.
    state.transparency = uint8_t(std::clamp(alpha, 0, 255));
    return state;
}

} // namespace

OpenGLRender* Backend()
{
    GUIManager* toolkit = GUIManager::Peek();
    ENG_Render* render = toolkit ? toolkit->renderer : nullptr;
    return render && render->IsReady() ? render->backEnd.get() : nullptr;
}

void Surface(OpenGLRender& gl, const ENG_Surface* surface, float x, float y, float angle, float scaleX,
    float scaleY, float hx, float hy, uint32_t color, int alpha)
{
    if (!surface || !surface->IsBuilt())
        return;
    Matrix4 matrix;
    // The order matters: the offset added last acts first on the surface, in its own pixels, so
    // scaling and rotation turn about the hot spot. With a scale of 2, an offset of -32 moves the
    // image by 64 screen pixels.
    matrix.Translate(x, y, 0.0f);
    if (angle != 0.0f)
        matrix.Rotate(angle, 0.0f, 0.0f, 1.0f);
    if (scaleX != 1.0f || scaleY != 1.0f)
        matrix.Scale(scaleX, scaleY, 1.0f);
    if (hx != 0.0f || hy != 0.0f)
        matrix.Translate(hx, hy, 0.0f);
    gl.PushMatrix(matrix);
    gl.SetBlending(BlendFor(surface, color, alpha));
    gl.DrawSurface(surface); // pops the matrix
}

void SurfaceLeftPart(OpenGLRender& gl, const ENG_Surface* surface, float x, float y, float scaleX, float scaleY,
    int width, int alpha)
{
    // These checks come before the push, so an early return leaves no matrix on the stack.
    if (!surface || !surface->IsBuilt() || width <= 0)
        return;
    Matrix4 matrix;
    matrix.Translate(x, y, 0.0f);
    matrix.Scale(scaleX, scaleY, 1.0f);
    gl.PushMatrix(matrix);
    gl.SetBlending(BlendFor(surface, 0xffffff, alpha));
    gl.BlitRegion(surface, 0, 0, width, surface->Height()); // pops the matrix
}

void TextImage(OpenGLRender& gl, const ENG_Surface* surface, float x, float y, float angle, float hx, float hy,
    uint32_t color, int alpha, const TextShadow& shadow)
{
    if (!surface)
        return;
    // The shadow is drawn first so that the text covers it, and it fades with the text: shadow
    // alpha 128 at text alpha 127 gives 63.
    if (shadow.enabled)
        Surface(gl, surface, x + float(shadow.dx), y + float(shadow.dy), angle, 1.0f, 1.0f, hx, hy, shadow.color,
            shadow.alpha * alpha / 255);
    Surface(gl, surface, x, y, angle, 1.0f, 1.0f, hx, hy, color, alpha);
}

ENG_Surface* RenderText(TTF_FontManager* fonts, const std::string& fontName, const std::wstring& text, int width,
    int height, int flags, int lineSpacing, std::pair<int, int>* cut)
{
    if (!fonts || width <= 0 || height <= 0)
        return nullptr;
    TTF_RenderRequest request;
    request.imageWidth = width;
    request.imageHeight = height;
    request.flags = flags;
    request.lineSpacing = lineSpacing;
    request.textColor = 0xffffff;
    request.backgroundColor = 0xffffff;
    const TTF_RenderResult result = fonts->RenderTextSurface(fontName, text, request);
    // The early return above leaves the pair untouched, so a caller should pass one that starts at
    // zero.
    if (cut)
        *cut = { result.linesCut, result.lines };
    return result.surface;
}

void FreeImage(ENG_Surface*& surface)
{
    if (!surface)
        return;
    std::lock_guard build(SurfaceBuildMutex());
    delete surface; // frees the textures and leaves the surface list
    surface = nullptr;
}

} // namespace KTGUI::draw
