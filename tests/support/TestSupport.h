#pragma once

#include "app/Clock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace test {

// A fresh folder under the build tree's temporary area, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes a file (creating folders) and returns its full path.
    std::string Write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Installs a manual clock for the lifetime of the object.
class ScopedClock {
public:
    ScopedClock();
    ~ScopedClock();
    ManualClock clock;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value);
    ~ScopedEnv();

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
// The texts of a log file's "[time] text" lines, without the time; other
// lines are left out.
std::vector<std::string> LogTexts(const std::string& path);
// How many of the lines contain the text.
int CountContaining(const std::vector<std::string>& lines, const std::string& text);
// Path of a fixture under tests/data/.
std::string DataPath(const std::string& relative);
// Path under the demo game's folder.
std::string ResourcesPath(const std::string& relative);

// Waits for what another thread or process does: polls until the condition
// holds, true then; false once the backstop has passed. The backstop lies
// far above the time the event needs on any machine, so that only the
// event's absence fails, never a slow machine.
constexpr std::chrono::seconds kBackstop { 120 };
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds backstop = kBackstop);

// The calling thread's id as the kernel knows it.
pid_t ThisThreadId();
// Whether the thread of this process sleeps in the kernel waiting for a
// futex (a mutex, a condition variable or a join): the event a test of
// "this call waits" needs, instead of a sleep.
bool ThreadWaitsOnAFutex(pid_t thread);
// Waits until the thread waits on a futex (true) or until done holds
// (false), whichever comes first; false too after the backstop.
bool WaitUntilBlocked(pid_t thread, const std::function<bool()>& done, std::chrono::milliseconds backstop = kBackstop);

} // namespace test
