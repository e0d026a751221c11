#include "app/FramePacer.h"

#include "app/Clock.h"

#include <chrono>
#include <cmath>
#include <thread>

FramePacer::FramePacer(int rate) { SetRate(rate); }

void FramePacer::SetRate(int rate)
{
    rate_ = rate > 0 ? rate : kDefaultRate;
    period_ = 1000.0 / double(rate_);
    started_ = false;
}

uint32_t FramePacer::Wait()
{
    uint32_t now = CurrentClock().Ticks();
    if (!started_) {
        started_ = true;
        origin_ = now;
        due_ = period_;
        return 0;
    }
    double elapsed = double(uint32_t(now - origin_));
    uint32_t slept = 0;
    if (elapsed < due_) {
        slept = uint32_t(std::ceil(due_ - elapsed));
        if (double(slept) > period_)
            slept = uint32_t(std::ceil(period_));
        if (sleep)
            sleep(slept);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(slept));
        due_ += period_;
        // The deadline never runs more than one period ahead of the clock.
        double after = double(uint32_t(CurrentClock().Ticks() - origin_));
        if (due_ > after + period_)
            due_ = after + period_;
    } else {
        // Late: the next frame has a whole period from now.
        due_ = elapsed + period_;
    }
    // Keep the numbers small over a long loading.
    if (due_ > 1.0e6) {
        uint32_t shift = uint32_t(due_) - uint32_t(period_) - 1;
        origin_ += shift;
        due_ -= double(shift);
    }
    return slept;
}
