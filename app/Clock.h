#pragma once

#include <cstdint>

// Local calendar date and time of day, as the logs print them.
struct LocalTime {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int weekday = 4; // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The one time source of the program. Everything that measures time (the
// platform tick, stopwatches, the logs, per-frame steps) reads it through
// CurrentClock(), so tests can install a fake.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic clock, wrapping at 2^32.
    virtual uint32_t Ticks() = 0;
    // The local wall clock with whole-second resolution.
    virtual LocalTime Now() = 0;
};

Clock& SystemClock();
Clock& CurrentClock();
// Installs a clock for the whole process; nullptr restores the system clock.
// The caller keeps ownership and must uninstall it before destroying it.
void InstallClock(Clock* clock);

// A clock that only moves when told to; for tests and offline runs.
class ManualClock : public Clock {
public:
    uint32_t Ticks() override { return ticks; }
    LocalTime Now() override { return now; }
    void Advance(uint32_t ms) { ticks += ms; }

    uint32_t ticks = 0;
    LocalTime now;
};
