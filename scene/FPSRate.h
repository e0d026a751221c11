#pragma once

#include "engine/TickTimer.h"

#include <cstdint>
#include <functional>
#include <string>

class TimerManager;

// Measures every game frame, caps the frame rate by sleeping, advances the
// named timers by the measured frame time, and pauses the game while the
// frame rate is very low until it has been stable again for a few frames.
// One lives inside the board; the board's update runs Step once per frame.
class FPSRate {
public:
    FPSRate();
    virtual ~FPSRate() = default;

    // One frame: sleep up to the target frame time (when the cap is on),
    // measure the frame, restart the stopwatch; once the game has started,
    // take or leave the low-rate pause and advance the named timers.
    void Step(bool gameStarted);

    // What the low-rate pause does to the game. OnUnPause answers whether
    // the game really resumed; the low-rate state is kept until it has.
    virtual void OnPause() {}
    virtual bool OnUnPause() { return true; }

    TimerManager* timers = nullptr;
    bool pausedByGame = false;
    bool lowRatePaused = false;
    int lowRate = 0;       // "LowFPS", frames per second
    int lowRateMargin = 0; // "deltaLowFPS"
    int stableCount = 0;
    int stableFramesNeeded = 5; // "MaxCountStableFrame"
    TickTimer frameTimer;
    bool capOn = false;           // "FPSRated_on"
    float targetFrameTime = 10.0f; // milliseconds, 1000 / "FPSRated_fps"
    bool appActive = false;
    bool log = false;
    // Milliseconds since the last step in which the main loop waited for
    // input by choice (nothing on screen changed): time of play the timers
    // are advanced by, but no slowness, so not counted in the rate the
    // low-rate pause is decided on. The step takes it back to 0.
    uint32_t idleTime = 0;

    // How the cap waits; the real thread sleep unless replaced (tests).
    std::function<void(uint32_t milliseconds)> sleep;
    // The last measured frame time and rate (fps 1000 for a 0 ms frame;
    // the rate leaves out the frame's idle time).
    uint32_t lastFrameTime = 0;
    uint32_t lastFps = 0;
};

// The board's limiter: its pause is the game's global pause flag and the
// pause of all named timers; it may resume only while the pause window is
// not showing and no level change waits for its map.
class FPSRate_ : public FPSRate {
public:
    void OnPause() override;
    bool OnUnPause() override;
    // True when no pause window is named, or the window of that name does
    // not exist or is not shown.
    bool CanResume() const;

    // Whether the window of that name exists and is shown. The scene knows
    // no windows: the game installs the answer with its window manager;
    // until then no window shows.
    using WindowShownPort = bool (*)(const std::string& name);
    static void SetWindowShownPort(WindowShownPort port);
    // The installed answer; false without one.
    static bool WindowShown(const std::string& name);

    // "WindowPauseMenu" while the pause window shows, else empty.
    std::string pauseWindowName;
};
