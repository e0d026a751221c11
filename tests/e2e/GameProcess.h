#pragma once
// The game program itself, not the harness's run of it: started on a
// sandbox's resources with its stderr in a file, for tests of the process as
// a whole (signals, memory, what it leaves behind). Killed when dropped.
#include "tests/e2e/GameHarness.h"

#include <chrono>
#include <string>

#include <sys/types.h>

namespace e2e {

class GameProcess {
public:
    explicit GameProcess(Sandbox& box);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // The game log as written so far.
    std::string Log() const;
    bool LogHas(const std::string& line) const;
    // Polls the log until it holds the line; false after the timeout, or
    // once the process has ended without it.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout,
        std::chrono::milliseconds poll = std::chrono::milliseconds(20));
    // Whether the process has ended (its status then taken).
    bool Ended();
    // Waits for the end: the exit code, -1 when a signal ended it.
    int Wait();
    // The peak resident memory so far, in kilobytes (-1 when unknown).
    long PeakKb() const;

    Sandbox& box;
    // Its stderr and its game log.
    const std::string err;
    const std::string log;
    // Its id while it runs (-1 once its status is taken).
    pid_t pid = -1;
    // Its wait status, once ended.
    int exitStatus = 0;
};

} // namespace e2e
