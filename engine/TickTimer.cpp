/*
 * Measures elapsed time as the difference between the current tick and a start tick, and holds the
 * figure during a pause.
 */
#include "engine/TickTimer.h"

#include "app/Clock.h"

void TickTimer::Start()
{
    started = 1;
    paused = 0;
    elapsedAtPause = 0;
    startTick = CurrentClock().Ticks();
}

void TickTimer::Pause()
{
    if (!started || paused)
        return;
    elapsedAtPause = CurrentClock().Ticks() - startTick;
    paused = 1;
}

void TickTimer::Resume()
{
    if (!started || !paused)
        return;
    // Moves the start past the pause: 200 ticks elapsed and a resume at tick 1000 give a start of
    // 800.
    startTick = CurrentClock().Ticks() - elapsedAtPause;
    paused = 0;
}

uint32_t TickTimer::Elapsed() const
{
    if (!started)
        return 0;
    if (paused)
        return elapsedAtPause;
    return CurrentClock().Ticks() - startTick;
}
