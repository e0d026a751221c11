/*
 * Drives the loading screen from logos through progress to complete. RunLoaderFrame hands the
 * elapsed time to Update, which advances the timers and then changes the state under mutex_. Other
 * threads read or wait on the state under the same mutex, while the stage they report travels
 * through an atomic.
 */
#include "app/MainLoader.h"

#include "app/TimerManager.h"
#include "engine/EngineLib.h"
#include "engine/window/Window.h"

#include <algorithm>
#include <chrono>

namespace {

MainLoader* g_loader = nullptr;

// How often a waiting thread looks at its stop condition.
constexpr std::chrono::milliseconds kWaitPoll { 5 };

} // namespace

MainLoader::MainLoader(CEngineLib* engineObject) : BaseLoader(engineObject) {}

MainLoader* MainLoader::Instance() { return g_loader; }

void MainLoader::SetInstance(MainLoader* loader) { g_loader = loader; }

int MainLoader::Init()
{
    camera = std::make_shared<ENG_Camera2d>(512, 384);
    TimerManager::Instance()->ResumeAll();
    FitToWindow();
    return 0;
}

void MainLoader::FitToWindow()
{
    int width = 1024, height = 768;
    bool stretch = false;
    if (engine && engine->window) {
        width = engine->window->width;
        height = engine->window->height;
        stretch = engine->stretch != 0;
    }
    scaleX = float(width) / 1024.0f;
    scaleY = float(height) / 768.0f;
    // Without stretching, the smaller scale serves both axes and the rest becomes borders:
    // 1920x1080 gives scale 1.40625, offsetX 240 and offsetY 0.
    if (!stretch)
        scaleX = scaleY = std::min(scaleX, scaleY);
    offsetX = int((float(width) - scaleX * 1024.0f) * 0.5f);
    offsetY = int((float(height) - scaleY * 768.0f) * 0.5f);
    if (camera) {
        camera->zoomX = scaleX;
        camera->zoomY = scaleY;
    }
}

void MainLoader::Update(double seconds)
{
    // Negative time is clamped because converting a negative double to unsigned is undefined;
    // fractions of a millisecond are dropped.
    TimerManager::Instance()->Update(uint32_t(std::max(0.0, seconds * 1000.0)));
    if (startDelay_ > 0) {
        --startDelay_;
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (state == kLogos) {
        // No logos: the progress picture comes at once.
        SetStateLocked(kProgress);
        // Runs with mutex_ held, so an override that calls GetState would deadlock.
        OnStateChanged(kProgress);
    } else if (state == kProgress && GetStage() >= kLastStage) {
        SetStateLocked(kComplete);
        OnStateChanged(kComplete);
        if (engine && engine->window)
            engine->window->OnLoadingStep();
    }
}

int MainLoader::GetState()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state;
}

// The caller must hold mutex_.
void MainLoader::SetStateLocked(int value)
{
    state = value;
    changed_.notify_all();
}

bool MainLoader::WaitWhileState(int waitState, const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Asked before the state, so a stop wins even when the state has already changed. It must
        // not call GetState, which locks the same mutex.
        if (stop && stop())
            return false;
        if (state != waitState)
            return true;
        // Releases the mutex while sleeping. The timeout is needed because nothing signals
        // changed_ when the stop condition turns true.
        changed_.wait_for(lock, kWaitPoll);
    }
}

void RunLoaderFrame(MainLoader& loader)
{
    uint32_t elapsed = loader.frameTimer.Elapsed();
    loader.Update(double(elapsed) / 1000.0);
    loader.frameTimer.Start();
}
