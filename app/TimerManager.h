#pragma once

#include "app/SingletonTemplate.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One named stopwatch of game time. Its holder may read and set the fields
// directly (on the main thread).
struct Timer {
    bool pausedByPauseAll = false;
    bool exempt = false; // keeps running through PauseAll
    int64_t elapsed = 0; // milliseconds
    bool paused = false;
    bool running = false;
};

// Game time: timers add up the frame times the main loop passes in, so a
// paused game stops them all at once. Starts in the paused-all state.
class TimerManager : public SingletonTemplate<TimerManager> {
public:
    // Null when the name exists already (with a warning).
    Timer* AddTimer(const std::string& name, bool start);
    Timer* GetTimer(const std::string& name);
    void RemoveTimer(const std::string& name);
    bool HasTimer(const std::string& name);
    bool StartTimer(const std::string& name);
    bool StopTimer(const std::string& name);
    bool IsRunning(const std::string& name);
    // Elapsed milliseconds, or -1 for an unknown name.
    int64_t GetTime(const std::string& name);
    void PauseAll();
    void ResumeAll();
    bool IsPausedAll();
    void Update(uint32_t milliseconds);

private:
    void StartLocked(Timer& timer);
    Timer* FindLocked(const std::string& name);

    std::mutex mutex_;
    // Each frame's update goes over every timer: they sit side by side in
    // slots that never move (a removed timer's slot is cleared and serves
    // the next one added), and the names point at them.
    std::map<std::string, Timer*> timers_;
    std::deque<Timer> slots_;
    std::vector<Timer*> freeSlots_;
    bool pauseAll_ = true;
};
