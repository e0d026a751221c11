/*
 * Gives tests control over their surroundings: throwaway folders, a manual clock and environment
 * variables that last for a scope, readers for files and logs, and waits on other threads. The
 * scoped types act in their constructors and clean up in their destructors. WaitUntil is the
 * polling loop beneath WaitUntilBlocked, which asks ThreadWaitsOnAFutex at each turn; that in turn
 * reads the kernel's /proc files through ReadFile. A file that cannot be opened reads as empty,
 * without an error.
 */
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test {

TempDir::TempDir()
{
    static std::atomic<int> counter { 0 };
    fs::path base = fs::path(TV_BINARY_DIR) / "test-tmp";
    fs::create_directories(base);
    // The process id keeps programs running side by side apart, the counter the folders within one
    // program.
    path_ = base / ("t" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    // Process ids are reused, so a run that ended without its destructors may have left a folder
    // of this name.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir()
{
    // With an error code a failed removal is ignored; the throwing overload would end the program
    // from a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const
{
    fs::path full = path_ / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full.string();
}

ScopedClock::ScopedClock() { InstallClock(&clock); }
ScopedClock::~ScopedClock() { InstallClock(nullptr); }

ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : name_(name)
{
    // The value is copied because setenv may invalidate getenv's pointer. had_ tells a variable
    // that was set but empty from one that was unset, which the destructor has to remove again.
    if (const char* old = std::getenv(name.c_str())) {
        had_ = true;
        old_ = old;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps the carriage return of a CRLF line end, so it is taken off here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> LogTexts(const std::string& path)
{
    std::vector<std::string> texts;
    for (const std::string& line : ReadLines(path)) {
        // The first "] " ends the time, so "[12:00] a] b" gives "a] b".
        size_t end = line.find("] ");
        if (line.rfind("[", 0) == 0 && end != std::string::npos)
            texts.push_back(line.substr(end + 2));
    }
    return texts;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& text)
{
    return int(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

std::string DataPath(const std::string& relative) { return std::string(TV_SOURCE_DIR) + "/tests/data/" + relative; }
std::string ResourcesPath(const std::string& relative) { return std::string(TV_SOURCE_DIR) + "/resources/" + relative; }

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds backstop)
{
    const auto until = std::chrono::steady_clock::now() + backstop;
    while (!condition()) {
        // The condition is asked before the time, so it gets one try even with a backstop of zero.
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

pid_t ThisThreadId() { return pid_t(syscall(SYS_gettid)); }

bool ThreadWaitsOnAFutex(pid_t thread)
{
    // /proc/self/task/<id>/stat: "id (name) state ..."; the name may hold
    // blanks and brackets, so the state follows the last ')'.
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    const std::string stat = ReadFile(task + "/stat");
    const size_t close = stat.rfind(')');
    // A thread that has gone leaves an empty text and counts as not waiting. In "7 (a) b) S 1" the
    // state is two places after the last bracket.
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S')
        return false;
    // The system call it sleeps in, when the kernel tells (the first
    // number); without that, sleeping counts.
    const std::string call = ReadFile(task + "/syscall");
    if (call.empty() || call[0] < '0' || call[0] > '9')
        return true;
    return std::atol(call.c_str()) == SYS_futex;
}

bool WaitUntilBlocked(pid_t thread, const std::function<bool()>& done, std::chrono::milliseconds backstop)
{
    bool blocked = false;
    WaitUntil([&] { return done() || (blocked = ThreadWaitsOnAFutex(thread)); }, backstop);
    // done is asked once more, as the thread may have been woken and finished since it was seen
    // blocked.
    return blocked && !done();
}

} // namespace test
