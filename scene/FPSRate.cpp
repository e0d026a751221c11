#include "scene/FPSRate.h"

#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "engine/Particle.h"
#include "scene/GameBoard.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

FPSRate_::WindowShownPort g_windowShown = nullptr;

} // namespace

FPSRate::FPSRate() : timers(TimerManager::Instance())
{
    // The current tick, not running: the first step measures nothing.
    frameTimer.Start();
    frameTimer.Stop();
}

void FPSRate::Step(bool gameStarted)
{
    uint32_t waited = frameTimer.Elapsed();
    if (capOn && targetFrameTime > float(waited)) {
        auto rest = uint32_t(targetFrameTime - float(waited));
        if (sleep)
            sleep(rest);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(rest));
    }

    uint32_t frameTime = frameTimer.Elapsed();
    const uint32_t busyTime = frameTime - std::min(idleTime, frameTime);
    idleTime = 0;
    uint32_t fps = 1000u / (busyTime == 0 ? 1u : busyTime);
    lastFrameTime = frameTime;
    lastFps = fps;
    frameTimer.Start();
    if (!gameStarted)
        return;

    if (lowRatePaused && int64_t(fps) >= int64_t(lowRate) + lowRateMargin)
        ++stableCount;
    else
        stableCount = 0;

    if (!lowRatePaused && int64_t(fps) <= int64_t(lowRate) - lowRateMargin) {
        if (!pausedByGame) {
            if (log)
                LogLine("Pause/UnPause FPSRate Pause");
            OnPause();
        }
        lowRatePaused = true;
        stableCount = 0;
        if (log)
            LogLine("LowFPSPause  " + std::to_string(fps));
    }

    if (lowRatePaused && stableCount > stableFramesNeeded && appActive) {
        bool resumed = true;
        if (!pausedByGame) {
            if (log)
                LogLine("Pause/UnPause FPSRate UnPause");
            resumed = OnUnPause();
        }
        // While the pause window keeps the game paused, the low-rate pause
        // stays: the first stable frame after the window has closed resumes
        // the timers and the pause flag. (Paused by the game, the board's own
        // unpause resumes them.)
        if (resumed) {
            lowRatePaused = false;
            stableCount = 0;
            if (log)
                LogLine("LowFPS_UnPause  " + std::to_string(fps));
        }
    }

    if (timers)
        timers->Update(frameTime);
}

void FPSRate_::OnPause()
{
    SetGlobalPauseFlag(true);
    if (timers)
        timers->PauseAll();
}

bool FPSRate_::OnUnPause()
{
    // A level change waiting for its map holds the game until the level is
    // entered; the low-rate pause ends at a stable frame after that.
    if (!CanResume() || LevelChangeWaiting())
        return false;
    SetGlobalPauseFlag(false);
    if (timers)
        timers->ResumeAll();
    return true;
}

bool FPSRate_::CanResume() const
{
    if (pauseWindowName.empty())
        return true;
    return !WindowShown(pauseWindowName);
}

bool FPSRate_::WindowShown(const std::string& name) { return g_windowShown && g_windowShown(name); }

void FPSRate_::SetWindowShownPort(WindowShownPort port) { g_windowShown = port; }
