#pragma once

#include <algorithm>
#include <cstdint>

// When the game next changes by itself, gathered over one pass of the main
// loop. Whatever runs on time (a named timer, a blink, a delay, a fade, a
// script's effect) says, as it is updated or drawn, how soon it acts next,
// or that it runs but cannot say when it acts. A pass that drew nothing
// then waits for input until the soonest of them: as long as nothing runs
// on time, no longer than the longest wait, and no longer than a pass of
// old waits when anything could not say.
class NextChange {
public:
    static constexpr int64_t kNever = INT64_MAX;

    // A new pass: nothing known yet.
    void Begin()
    {
        dueMs_ = kNever;
        unknown_ = false;
    }
    // Something acts within that many milliseconds (0 or less: at once).
    void Within(int64_t milliseconds) { dueMs_ = std::min(dueMs_, std::max<int64_t>(milliseconds, 0)); }
    // Something runs on time but cannot say when it acts.
    void Unknown() { unknown_ = true; }

    bool IsUnknown() const { return unknown_; }
    int64_t DueMs() const { return dueMs_; }

    // How long a pass that drew nothing may wait for input: shortWaitMs
    // when a source could not say; else until the soonest change, at most
    // longestWaitMs (a change due now waits not at all).
    int WaitMs(int shortWaitMs, int longestWaitMs) const
    {
        if (unknown_)
            return shortWaitMs;
        return int(std::min<int64_t>(dueMs_, longestWaitMs));
    }

private:
    int64_t dueMs_ = kNever;
    bool unknown_ = false;
};

// The main loop's, on the main thread: the sources report into it during
// the pass, the loop begins and reads it.
NextChange& PassChanges();
