// The window manager's frame over the demo's full set of windows (every
// window of the GUI layout map, laid out and registered as the loading
// screen does it), headless under llvmpipe, in microseconds per frame:
//   BM_WindowsUpdate/0   WidgetManager::Update with every window hidden;
//   BM_WindowsUpdate/1   the same with every window shown (the modal pause
//                        window hidden, so that all of them are updated);
//   BM_WindowsRender/1   WidgetManager::Render of the shown windows, then
//                        the buffer swap.
// The mouse moves over the board every frame.
#include "app/Platform.h"
#include "quest/SharedResources.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/TTFFontManager.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "engine/window/Window.h"
#include "tests/support/BoardObjects.h"
#include "tests/support/Players.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Windows {
    // What the game's owner makes before the engine starts.
    Owned<DebugLog> engineLog;
    Owned<TTF_FontManager> fonts;
    Owned<GUIManager> toolkit;
    // Started once for the run and left standing, with its window, to the
    // end of the process.
    Owned<CEngineLib> engineMade;
    ~Windows() { engineMade.LeaveToProcessEnd(); }
    // The window manager, which the game's owner makes before the interface.
    Owned<WidgetManager> windowManager;
    // What the game's players step makes before the windows that show
    // them: the diary and the guide, and the players' manager (no player).
    test::Documents documents;
    test::Players players;
    Windows()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        fs::path logs = fs::temp_directory_path() / "tv_bench_widgets_logs";
        fs::create_directories(logs);
        engineLog.Make();
        fonts.Make();
        toolkit.Make();
        engine = &engineMade.Make();
        engine->Init(Platform::WideFromUtf8(logs.string() + "/"), L"bench", false, false, false, 0);
        std::string demo = std::string(TV_SOURCE_DIR) + "/resources/";
        resources = std::make_unique<SharedResources>(demo, demo);
        BaseResources::SetInstance(resources.get());
        resources->LoadConfig();
        TimerManager::Instance()->ResumeAll();
        players.Reload();
        WidgetManager* manager = &windowManager.Make();
        manager->SetWindowNumbers(35);
        inventory = std::make_unique<Inventory>();
        inventory->Init(0, 0, 1024, 768, manager->nextNumber, "InGameWidgets");
        manager->AddWidget(inventory.get());
        while (!inventory->LoadNextWidget()) {
        }
        engine->window->MakeMainContextCurrent();
    }

    void ShowAll(bool shown)
    {
        for (WidgetBase* window : WidgetManager::Instance()->Widgets()) {
            if (window == inventory.get())
                continue;
            if (shown && !window->IsModal() && window->name != "Fade")
                window->ShowNow();
            else
                window->HideNow();
        }
    }

    bool Update(int frame)
    {
        return WidgetManager::Instance()->Update((frame * 13) % 1024, (frame * 7) % 768);
    }

    void Render()
    {
        engine->render->BeginFrame();
        engine->render->ClearScreen();
        WidgetManager::Instance()->Render();
        engine->window->SwapBuffers();
        glFinish();
    }

    CEngineLib* engine = nullptr;
    std::unique_ptr<SharedResources> resources;
    std::unique_ptr<Inventory> inventory;
};

Windows& TheWindows()
{
    static Windows windows;
    return windows;
}

void BM_WindowsUpdate(benchmark::State& state)
{
    Windows& windows = TheWindows();
    windows.ShowAll(state.range(0) != 0);
    int frame = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(windows.Update(frame++));
    state.counters["windows"] = double(WidgetManager::Instance()->Widgets().size());
}
BENCHMARK(BM_WindowsUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WindowsRender(benchmark::State& state)
{
    Windows& windows = TheWindows();
    windows.ShowAll(true);
    // The first frame uploads the pictures.
    windows.Render();
    for (auto _ : state)
        windows.Render();
}
BENCHMARK(BM_WindowsRender)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
