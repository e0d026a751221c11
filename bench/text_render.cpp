// A 2,000-character paragraph rendered into a surface with the demo's sans
// font: the first render of a fresh font (every glyph rasterised), then
// renders of the same text, which find every glyph in the font's cache
// (the counter "rasterised" stays at 0), and the kept text surface that is
// not rebuilt at all while its text stays the same.
#include "bench/OffscreenWindow.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/TTFFontManager.h"
#include "engine/TextSurface.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::wstring Paragraph()
{
    const std::wstring words[] = { L"lantern", L"harbour", L"the", L"of", L"mossy", L"clockwork", L"a", L"keeper's",
        L"drawer", L"whispered", L"under", L"brass", L"key", L"and", L"fog" };
    std::wstring text;
    for (size_t i = 0; text.size() < 2000; ++i) {
        text += words[(i * 7 + i / 3) % 15];
        text += i % 11 == 10 ? L". " : L" ";
    }
    text.resize(2000);
    return text;
}

// The offscreen window, the managers and the font, made once.
struct Setup {
    ENG_Render render;
    ENG_ImageManager images;
    ENG_SurfaceManager surfaces;
    Owned<TTF_FontManager> fonts;
    bool ready = false;
    Setup()
    {
        fonts.Make();
        if (!OpenOffscreenWindow(render, 640, 480))
            return;
        images.Init();
        surfaces.Init(&images, &render);
        fonts->Start(&render, &images, &surfaces);
        ready = true;
    }
};

Setup& Parts()
{
    static Setup setup;
    return setup;
}

// Skips the benchmark without the offscreen window.
bool Ready(benchmark::State& state)
{
    if (!Parts().ready)
        state.SkipWithError("no offscreen window");
    return Parts().ready;
}

// The font manager with the demo's sans font alone, loaded afresh (no glyph
// rasterised yet).
TTF_FontManager* FreshSans()
{
    TTF_FontManager* fonts = TTF_FontManager::Instance();
    fonts->Clear();
    fonts->AddFont(18, "sans", std::string(TV_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf", false, false);
    return fonts;
}

TTF_RenderRequest Request()
{
    TTF_RenderRequest request;
    request.imageWidth = 800;
    request.imageHeight = 600;
    request.flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP | TTF_WRAP;
    return request;
}

void BM_FirstRender(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::wstring text = Paragraph();
    TTF_FontManager* fonts = TTF_FontManager::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        FreshSans();
        state.ResumeTiming();
        delete fonts->RenderTextSurface("sans", text, Request()).surface;
    }
    ENG_Textures::Finish();
}
BENCHMARK(BM_FirstRender)->Unit(benchmark::kMillisecond);

void BM_SecondRender(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::wstring text = Paragraph();
    TTF_FontManager* fonts = FreshSans();
    delete fonts->RenderTextSurface("sans", text, Request()).surface;
    TTF_Font* font = fonts->GetFont("sans");
    const size_t before = font->GetRasterisedCount();
    for (auto _ : state)
        delete fonts->RenderTextSurface("sans", text, Request()).surface;
    ENG_Textures::Finish();
    state.counters["rasterised"] = double(font->GetRasterisedCount() - before);
}
BENCHMARK(BM_SecondRender)->Unit(benchmark::kMillisecond);

// The image step alone (layout and glyph blending, no surface).
void BM_SecondRenderImageOnly(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::wstring text = Paragraph();
    TTF_FontManager* fonts = FreshSans();
    TTF_Font* font = fonts->GetFont("sans");
    font->LoadGlyphs(text);
    for (auto _ : state) {
        ENG_Image* image = font->RenderTextImage(text, Request());
        Parts().images.Free(image);
        delete image;
    }
}
BENCHMARK(BM_SecondRenderImageOnly)->Unit(benchmark::kMillisecond);

void BM_KeptTextSurface(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::wstring text = Paragraph();
    FreshSans();
    TTF_TextSurface kept;
    kept.Update("sans", text, Request());
    int rebuilt = 0;
    for (auto _ : state)
        rebuilt += kept.Update("sans", text, Request());
    state.counters["rebuilt"] = double(rebuilt);
}
BENCHMARK(BM_KeptTextSurface);

} // namespace
