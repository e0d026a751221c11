/*
 * Supplies the time that the rest of the program reads. CurrentClock() gives the installed clock,
 * or the system one while the pointer is null. InstallClock's release store pairs with the acquire
 * load, so a thread that sees a new clock also sees the writes that built it.
 */
#include "app/Clock.h"

#include <atomic>
#include <ctime>

namespace {

class RealClock : public Clock {
public:
    uint32_t Ticks() override
    {
        timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // The cast below wraps modulo 2^32: 4294968 seconds give 4294968000 ms, returned as 704.
        uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
        return uint32_t(ms);
    }

    LocalTime Now() override
    {
        time_t t = time(nullptr);
        tm local {};
        localtime_r(&t, &local);
        LocalTime result;
        result.year = local.tm_year + 1900;
        result.month = local.tm_mon + 1;
        result.day = local.tm_mday;
        result.weekday = local.tm_wday;
        result.hour = local.tm_hour;
        result.minute = local.tm_min;
        result.second = local.tm_sec;
        return result;
    }
};

RealClock g_realClock;
std::atomic<Clock*> g_installed { nullptr };

} // namespace

Clock& SystemClock() { return g_realClock; }

Clock& CurrentClock()
{
    Clock* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : g_realClock;
}

void InstallClock(Clock* clock) { g_installed.store(clock, std::memory_order_release); }
