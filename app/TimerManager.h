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

    ~TimerManager();

    // How many removed timers' places wait before one serves again, in
    // builds that check memory (none elsewhere).
    static const size_t kQuarantine;

private:
    // A timer's place; a removed timer's place is not live until a later
    // timer takes it.
    struct Slot {
        Timer timer;
        bool live = false;
    };

    void StartLocked(Timer& timer);
    Timer* FindLocked(const std::string& name);

    std::mutex mutex_;
    // Each frame's update goes over every timer: they sit side by side in
    // slots that never move (a removed timer's slot is cleared and serves
    // a later one added), and the names point at them. A holder that kept
    // a removed timer's address would read or set the next timer given
    // that place without any memory checker seeing it; so where memory is
    // checked, a removed timer's place is marked unusable and waits in a
    // quarantine before it serves again, and a use through a kept address
    // is reported.
    std::map<std::string, Slot*> timers_;
    std::deque<Slot> slots_;
    std::deque<Slot*> freeSlots_;
    bool pauseAll_ = true;
};
