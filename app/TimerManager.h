#pragma once

#include "app/NextChange.h"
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
    // The elapsed time at which the holder acts on the timer next (its
    // limit), kNoLimit when it only reads it, or -1 when it does not say:
    // a running timer that does not say, or whose limit is reached, keeps
    // the main loop from waiting long (TimerManager::ReportNextLimit).
    int64_t limit = -1;
    static constexpr int64_t kNoLimit = INT64_MAX;
};

// Whose names a timer's name is among. The program's own timers have fixed
// names; every other kind of holder takes its timers' names from a script or
// a data file (a counter's name, a node's, a window's, an animation file's),
// and each kind keeps them in a space of its own. So no name a script or a
// data file spells reaches a timer of another kind of holder: it can neither
// make one of the program's timers before the program does (which the
// program would then use, and its maker remove), nor start, stop or remove
// one. Holders of one kind share a name as before.
enum class TimerSpace : uint8_t {
    Program,    // the program's fixed names: the listener's, the play time, the puzzles', the mask's...
    Counter,    // quest counters, by counter name
    Command,    // timed node commands, by counter id
    Flight,     // flying items, by the fly node's name + "_timer"
    Window,     // windows' mouse-out timers, by window name + "MouseOutTimer"
    HintButton, // the hint button's charge, by "FrameworkTimerHint" + window name
    Animation,  // animation sequences, by file name + sequence name
    Playlist,   // playlists' pauses, by playlist id + "_playlist"
};

// Game time: timers add up the frame times the main loop passes in, so a
// paused game stops them all at once. Starts in the paused-all state.
// Each operation names its timer within a space (TimerSpace; the program's
// own by default).
class TimerManager : public PublishedInstance<TimerManager> {
public:
    // Null when the name exists already in the space (with a warning).
    // limit: the new timer's (Timer::limit).
    Timer* AddTimer(const std::string& name, bool start, TimerSpace space = TimerSpace::Program, int64_t limit = -1);
    Timer* GetTimer(const std::string& name, TimerSpace space = TimerSpace::Program);
    void RemoveTimer(const std::string& name, TimerSpace space = TimerSpace::Program);
    bool HasTimer(const std::string& name, TimerSpace space = TimerSpace::Program);
    bool StartTimer(const std::string& name, TimerSpace space = TimerSpace::Program);
    bool StopTimer(const std::string& name, TimerSpace space = TimerSpace::Program);
    bool IsRunning(const std::string& name, TimerSpace space = TimerSpace::Program);
    // Elapsed milliseconds, or -1 for an unknown name.
    int64_t GetTime(const std::string& name, TimerSpace space = TimerSpace::Program);
    void PauseAll();
    void ResumeAll();
    bool IsPausedAll();
    void Update(uint32_t milliseconds);
    // Tells when the next running timer reaches its limit (NextChange).
    void ReportNextLimit(NextChange& changes);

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

    using Names = std::map<std::string, Slot*>;
    static constexpr size_t kSpaces = size_t(TimerSpace::Playlist) + 1;

    void StartLocked(Timer& timer);
    Names& NamesOf(TimerSpace space);
    Timer* FindLocked(const std::string& name, TimerSpace space);

    std::mutex mutex_;
    // Each frame's update goes over every timer: they sit side by side in
    // slots that never move (a removed timer's slot is cleared and serves
    // a later one added), and the names point at them. A holder that kept
    // a removed timer's address would read or set the next timer given
    // that place without any memory checker seeing it; so where memory is
    // checked, a removed timer's place is marked unusable and waits in a
    // quarantine before it serves again, and a use through a kept address
    // is reported. Each space has its names.
    Names names_[kSpaces];
    std::deque<Slot> slots_;
    std::deque<Slot*> freeSlots_;
    bool pauseAll_ = true;
};
