// The sprite scene of bench/SpriteScene.h drawn through the engine's
// entities and render layers, as the board draws a scene: each of the 13
// layers with its own viewport and camera, then glFinish and the buffer
// swap. BM_SpriteScene/<sprites>, real time per frame; the CPU time is the
// whole process's (the driver's threads too), as the LOVE side measures it.
// bench/compare_love.sh runs it beside the LOVE program of the same scene.
#include "bench/SpriteScene.h"
#include "app/Platform.h"
#include "engine/Camera2d.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/TTFFontManager.h"
#include "engine/Entity2d.h"
#include "engine/Entity2dManager.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Rendering.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/render/Render.h"
#include "engine/window/Window.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace spritescene;

namespace {

struct Scene {
    // What the game's owner makes before the engine starts.
    Owned<DebugLog> engineLog;
    Owned<TTF_FontManager> fonts;
    Owned<GUIManager> toolkit;
    // Started once for the run and left standing, with its window, to the
    // end of the process.
    Owned<CEngineLib> engineMade;
    ~Scene() { engineMade.LeaveToProcessEnd(); }
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Platform::Instance()->SetScreenQuery([](Platform::ScreenInfo& info) {
            info = Platform::ScreenInfo { 1280, 1024, 96.0f, 96.0f };
            return true;
        });
        fs::path logs = fs::temp_directory_path() / "tv_bench_sprite_scene_logs";
        fs::create_directories(logs);
        engineLog.Make();
        fonts.Make();
        toolkit.Make();
        engine = &engineMade.Make();
        engine->Init(Platform::WideFromUtf8(logs.string() + "/"), L"bench", false, false, false, 0);
        background = MakeSurface(kWidth, kHeight, Background);
        sprite = MakeSurface(kSprite, kSprite, SpritePixel);
    }

    std::unique_ptr<ENG_Surface> MakeSurface(int width, int height, void (*pixel)(int, int, uint8_t*))
    {
        ENG_Image image;
        engine->imageManager->Create(&image, width, height);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = image.RowFromTop(y);
            for (int x = 0; x < width; ++x) {
                uint8_t rgba[4];
                pixel(x, y, rgba);
                // Blue first, as decoded images keep their bytes.
                row[x * 4 + 0] = rgba[2];
                row[x * 4 + 1] = rgba[1];
                row[x * 4 + 2] = rgba[0];
                row[x * 4 + 3] = rgba[3];
            }
        }
        auto surface = std::make_unique<ENG_Surface>();
        engine->surfaceManager->CreateFromImage(surface.get(), &image, ENG_ALPHA, ENG_32, false);
        engine->imageManager->Free(&image);
        return surface;
    }

    void Populate(int count)
    {
        Clear();
        auto add = [&](ENG_Surface* surface, int layer, float x, float y, float angle, int alpha) {
            auto entity = std::make_unique<ENG_Entity2d>();
            entity->surface = surface;
            entity->type = ENG_ALPHA;
            entity->SetHotSpot(0.5f, 0.5f);
            entity->SetPosition(x, y, 0);
            entity->SetAngleXYZ(0, 0, angle);
            entity->transparency = uint8_t(alpha);
            engine->entityManager->Add(entity.get(), layer);
            entities.push_back(std::move(entity));
        };
        add(background.get(), 0, kWidth / 2.0f, kHeight / 2.0f, 0, 255);
        Lcg lcg;
        for (int i = 0; i < count; ++i) {
            Sprite s = MakeSprite(lcg, i);
            add(sprite.get(), s.layer, s.x, s.y, s.angle, s.alpha);
        }
    }

    void Clear()
    {
        for (auto& entity : entities)
            engine->entityManager->Delete(entity.get());
        entities.clear();
    }

    // The back buffer as a PNG file (to look at the scene).
    void SavePng(const std::string& path)
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        FIBITMAP* bitmap = FreeImage_ConvertFromRawBits(pixels.data(), kWidth, kHeight, kWidth * 4, 32,
            FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
        if (bitmap) {
            FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
            FreeImage_Unload(bitmap);
        }
    }

    void Frame(const char* png = nullptr)
    {
        OpenGLRender& gl = *engine->render->backEnd;
        // As the main loop does on every pass.
        gl.SetDefaultState();
        engine->render->BeginFrame();
        engine->render->ClearScreen();
        for (int layer = 0; layer < kLayers; ++layer) {
            gl.SetViewport(0, 0, kWidth, kHeight);
            gl.ApplyCamera(cameras[layer]);
            Rendering::Instance()->RenderLayer(layer);
        }
        gl.Flush();
        glFinish();
        if (png)
            SavePng(png);
        engine->window->SwapBuffers();
    }

    CEngineLib* engine = nullptr;
    std::unique_ptr<ENG_Surface> background;
    std::unique_ptr<ENG_Surface> sprite;
    std::vector<std::unique_ptr<ENG_Entity2d>> entities;
    std::vector<ENG_Camera2d> cameras = std::vector<ENG_Camera2d>(kLayers, ENG_Camera2d(kWidth / 2, kHeight / 2));
};

void BM_SpriteScene(benchmark::State& state)
{
    static Scene scene;
    scene.Populate(int(state.range(0)));
    for (int i = 0; i < 20; ++i)
        scene.Frame();
    // TV_SPRITE_SCENE_PNG=<folder>: the scene of each size saved once.
    if (const char* folder = std::getenv("TV_SPRITE_SCENE_PNG"))
        scene.Frame((std::string(folder) + "/engine-" + std::to_string(state.range(0)) + ".png").c_str());
    for (auto _ : state)
        scene.Frame();
    state.counters["sprites"] = double(state.range(0));
}
// TV_SPRITE_SCENE_FRAMES=<n>: every size draws exactly n timed frames (as
// many as the LOVE program draws), instead of as many as fill the minimum
// time.
int RegisterSpriteScene()
{
    benchmark::internal::Benchmark* bench = benchmark::RegisterBenchmark("BM_SpriteScene", BM_SpriteScene);
    bench->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
    if (const char* frames = std::getenv("TV_SPRITE_SCENE_FRAMES"); frames && std::atoi(frames) > 0)
        bench->Iterations(std::atoi(frames));
    return 0;
}
const int registered = RegisterSpriteScene();

} // namespace
