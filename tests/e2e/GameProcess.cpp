/*
 * Forks and runs the game on a sandbox's resources, then follows it from outside through its log
 * file and process id. The constructor returns without waiting for the game to start. Ended and
 * Wait both reap the child; whichever does so first stores the status and sets pid to -1, which
 * tells the other and the destructor that nothing is left to reap.
 */
#include "tests/e2e/GameProcess.h"

#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

GameProcess::GameProcess(Sandbox& sandbox)
    : box(sandbox)
    , err(sandbox.Root() + "/stderr.txt")
    , log(sandbox.SaveFolder() + "sysdebug.log")
{
    pid = fork();
    if (pid == 0) {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", box.Home().c_str(), 1);
        setenv("XDG_DATA_HOME", box.DataHome().c_str(), 1);
        const std::string program = std::string(TV_BINARY_DIR) + "/tindervale";
        const std::string resources = box.Resources();
        execl(program.c_str(), program.c_str(), resources.c_str(), (char*)nullptr);
        // Reached only when execl fails; _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
}

GameProcess::~GameProcess()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string GameProcess::Log() const { return test::ReadFile(log); }

bool GameProcess::LogHas(const std::string& line) const { return Log().find(line) != std::string::npos; }

bool GameProcess::WaitForLine(const std::string& line, std::chrono::milliseconds timeout, std::chrono::milliseconds poll)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!LogHas(line)) {
        // The log is read once more, since the line may have arrived between the last read and the
        // end.
        if (Ended() || std::chrono::steady_clock::now() >= deadline)
            return LogHas(line);
        std::this_thread::sleep_for(poll);
    }
    return true;
}

bool GameProcess::Ended()
{
    if (pid <= 0)
        return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return false;
    exitStatus = status;
    // The system may reuse a reaped id, so the destructor must not kill it.
    pid = -1;
    return true;
}

int GameProcess::Wait()
{
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        exitStatus = status;
        pid = -1;
    }
    return WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1;
}

long GameProcess::PeakKb() const
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // "VmHWM:    5120 kB" gives 5120.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace e2e
