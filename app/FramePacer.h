#pragma once

#include <cstdint>
#include <functional>

// Holds a loop to a frame rate on the program's clock (CurrentClock()):
// Wait, called once a frame, sleeps out what is left of the frame's period
// since the previous frame. A frame that took longer is not made up for,
// and a clock that stands still while the loop sleeps (a test's clock)
// never makes a wait longer than one period.
class FramePacer {
public:
    // Frames per second; 0 or less means the offscreen default of 60.
    explicit FramePacer(int rate = 0);

    void SetRate(int rate);
    int Rate() const { return rate_; }
    // Sleeps until the next frame is due; returns the milliseconds slept.
    uint32_t Wait();

    // How to sleep; the thread's own sleep when empty.
    std::function<void(uint32_t milliseconds)> sleep;

    static constexpr int kDefaultRate = 60;

private:
    int rate_ = kDefaultRate;
    double period_ = 1000.0 / kDefaultRate;
    bool started_ = false;
    uint32_t origin_ = 0; // the clock tick the deadline counts from
    double due_ = 0.0;    // ms after origin when the next frame is due
};
