// Draws 2,000 textured, alpha-blended quads spread over the thirteen scene
// layers, each layer through its own camera, at 1024x768 and reports frames
// per second.
#include "bench/OffscreenWindow.h"
#include "engine/Camera2d.h"
#include "engine/Rendering.h"
#include "engine/Surface.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Textures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Builds one translucent texture and 2,000 sprites that share it, spreads them over the layers,
// then in each timed pass renders every layer and swaps the offscreen window's buffers. Sprites
// hold raw pointers to the renderer and surface, and the layers are given raw pointers to the
// sprites, so all of these must outlive the drawing.
constexpr int kQuads = 2000;
constexpr int kLayers = 13;

std::unique_ptr<ENG_Surface> MakeSprite(int size)
{
    std::vector<uint32_t> pixels(size_t(size) * size);
    // Red and green climb by 4 a pixel, reaching 252 at 63, and alpha runs from 128 to 191. The
    // size must stay within 64, since x = 64 would give 256 and spill into green.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size + x] = uint32_t(x * 4) | uint32_t(y * 4) << 8 | 0x80u << 16 | uint32_t(128 + x) << 24;
    auto surface = std::make_unique<ENG_Surface>();
    ENG_TextureBlocks& b = surface->blocks;
    b.type = ENG_ALPHA;
    b.imageWidth = b.imageHeight = b.blockWidth = b.blockHeight = size;
    b.blocksAcross = b.blocksDown = b.blockCount = b.textureCount = 1;
    b.textures.assign(1, 0);
    ENG_Textures::Generate(1, b.textures.data());
    ENG_Textures::Upload(b.textures[0], size, size, ENG_Textures::Format::RGBA, ENG_Textures::PixelType::UnsignedByte,
        pixels.data());
    b.hasTextures = 1;
    float s = float(size);
    // Four corners of five floats each: x, y, z, then the texture's u and v. The first pixel row
    // (v = 0) lies along y = s.
    b.vertices = { 0, s, 0, 0, 0, s, s, 0, 1, 0, 0, 0, 0, 0, 1, s, 0, 0, 1, 1 };
    return surface;
}

struct Sprite final : ENG_RenderingObject {
    void Render() override
    {
        // Transform and blending are set on the shared renderer, so each sprite sets its own
        // before drawing.
        render->ApplyTransform(transform);
        render->SetBlending(blend);
        render->DrawSurface(surface);
    }
    OpenGLRender* render = nullptr;
    const ENG_Surface* surface = nullptr;
    TransformParams transform;
    ENG_BlendState blend;
};

void BM_TwoThousandBlendedQuads(benchmark::State& state)
{
    OpenGLRender render;
    if (!OpenOffscreenWindow(render, 1024, 768)) {
        state.SkipWithError("no window");
        return;
    }
    render.SetDefaultState();
    // Made after the window opens, because creating a texture needs its OpenGL context.
    auto surface = MakeSprite(64);
    // Full size from the start: growing it later would move the sprites whose addresses the layers
    // were given.
    std::vector<Sprite> sprites(kQuads);
    Owned<Rendering> layers;
    layers.Make();
    // A fixed seed repeats the same scene in each run.
    std::srand(7);
    for (int i = 0; i < kQuads; ++i) {
        Sprite& s = sprites[i];
        s.render = &render;
        s.surface = surface.get();
        s.zOrder = std::rand() % 100;
        // 960 and 704 are 1024 and 768 less the sprite's 64.
        s.transform.x = float(std::rand() % 960);
        s.transform.y = float(std::rand() % 704);
        s.transform.angleZ = float(std::rand() % 360);
        s.blend.type = ENG_ALPHA;
        s.blend.transparency = uint8_t(128 + std::rand() % 128);
        s.blend.blendMode = i % 7 == 0 ? 1 : 0;
        // 2,000 over 13 layers puts 154 sprites in layers 0 to 10 and 153 in the last two.
        layers->Add(&s, i % kLayers);
    }
    std::vector<ENG_Camera2d> cameras(kLayers, ENG_Camera2d(512, 384));
    int frames = 0;
    for (auto _ : state) {
        render.SetViewport(0, 0, 1024, 768);
        for (int layer = 0; layer < kLayers; ++layer) {
            cameras[layer].x = 512 + layer; // a camera per layer, as the board keeps
            render.ApplyCamera(cameras[layer]);
            layers->RenderLayer(layer);
        }
        render.window->SwapBuffers();
        ++frames;
    }
    // kIsRate divides the frames by the elapsed time, which is wall time here because of
    // UseRealTime.
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["quads"] = kQuads;
    // The layers go before the sprites, and the surface while the window still exists.
    layers.Reset();
    surface.reset();
}

} // namespace

BENCHMARK(BM_TwoThousandBlendedQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
