#pragma once

#include <cstdint>

// The millisecond stopwatch of every subsystem, on the platform tick.
struct TickTimer {
    uint32_t startTick = 0;
    uint32_t elapsedAtPause = 0;
    uint8_t paused = 0;
    uint8_t started = 0;

    // Starts or restarts: started, not paused, start = now.
    void Start();
    void Stop()
    {
        started = 0;
        paused = 0;
    }
    void Pause();
    void Resume();
    // 0 when not started, the stored value while paused, else now - start in
    // unsigned arithmetic (a wrapped tick still gives the right difference).
    uint32_t Elapsed() const;
};
