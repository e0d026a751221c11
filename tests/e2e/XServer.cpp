#include "tests/e2e/XServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

constexpr const char* kServer = "/usr/bin/Xvfb";

} // namespace

XServer::~XServer()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            return;
        usleep(50 * 1000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

bool XServer::Start(int width, int height, int timeoutMs)
{
    if (access(kServer, X_OK) != 0) {
        why_ = std::string("no X server to run a real window: ") + kServer + " is missing (Debian package xvfb)";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "no pipe for the X server's display number";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        why_ = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The server writes the display it took on this descriptor once it
        // accepts connections.
        int out = dup(fds[1]);
        int quiet = open("/dev/null", O_RDWR);
        if (quiet >= 0) {
            dup2(quiet, STDIN_FILENO);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        std::string fd = std::to_string(out);
        execl(kServer, kServer, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    pid_ = pid;
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (number.empty() || number.back() != '\n') {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0)
            break;
        pollfd p { fds[0], POLLIN, 0 };
        if (poll(&p, 1, left) <= 0)
            break;
        char c[16];
        ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0)
            break;
        number.append(c, size_t(n));
    }
    close(fds[0]);
    if (number.empty() || number.back() != '\n') {
        why_ = std::string("the X server ") + kServer + " did not start";
        return false;
    }
    number.pop_back();
    display_ = ":" + number;
    return true;
}

std::vector<std::pair<std::string, std::string>> XServer::Environment() const
{
    return { { "SDL_VIDEODRIVER", "x11" }, { "DISPLAY", display_ } };
}

} // namespace e2e
