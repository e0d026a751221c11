// Runs a test program and appends one line to the file named by
// TV_TEST_COSTS (nothing when it is unset): the processor seconds, user and
// system, of the program and of every process it waited for (the games an
// end-to-end test forks), its wall seconds, the program's name and the test
// it ran (its --gtest_filter, "whole" without one, the kill test's seed
// beside it). CMake puts it before every test program (the targets'
// CROSSCOMPILING_EMULATOR); test.sh sums the lines at its end.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile pid_t child = -1;

// A stop asked of this process (ctest's timeout, an interrupt) goes to the
// test program.
static void Forward(int signal)
{
    if (child > 0)
        kill(child, signal);
}

static double Seconds(struct timeval time) { return (double)time.tv_sec + (double)time.tv_usec / 1e6; }

static void Record(const char* program, int argc, char** argv, const struct rusage* usage, double wall)
{
    const char* path = getenv("TV_TEST_COSTS");
    if (!path || !*path)
        return;
    const char* test = "whole";
    for (int i = 2; i < argc; ++i)
        if (strncmp(argv[i], "--gtest_filter=", 15) == 0)
            test = argv[i] + 15;
        else if (strcmp(argv[i], "--gtest_list_tests") == 0)
            return; // the discovery of the tests, which is part of the build
    const char* name = strrchr(program, '/');
    name = name ? name + 1 : program;
    const char* seed = getenv("TV_KILL_SEED");
    char line[4096];
    int size = snprintf(line, sizeof line, "%.3f\t%.3f\t%s\t%s%s%s\n",
        Seconds(usage->ru_utime) + Seconds(usage->ru_stime), wall, name, test, seed ? " seed " : "", seed ? seed : "");
    if (size <= 0)
        return;
    if (size >= (int)sizeof line)
        size = (int)sizeof line - 1;
    // One write to a file opened for appending: the lines of tests running
    // side by side do not interleave.
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ssize_t written = write(fd, line, (size_t)size);
    (void)written;
    close(fd);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return 2;
    }
    struct timespec began, ended;
    clock_gettime(CLOCK_MONOTONIC, &began);
    struct sigaction forward;
    memset(&forward, 0, sizeof forward);
    forward.sa_handler = Forward;
    sigemptyset(&forward.sa_mask);
    const int forwarded[] = { SIGTERM, SIGINT, SIGHUP, SIGQUIT };
    for (size_t i = 0; i < sizeof forwarded / sizeof forwarded[0]; ++i)
        sigaction(forwarded[i], &forward, NULL);

    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 127;
    }
    if (pid == 0) {
        for (size_t i = 0; i < sizeof forwarded / sizeof forwarded[0]; ++i)
            signal(forwarded[i], SIG_DFL);
        execvp(argv[1], argv + 1);
        fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[1], strerror(errno));
        _exit(127);
    }
    child = pid;
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) {
            perror("wait4");
            return 127;
        }
    child = -1;
    clock_gettime(CLOCK_MONOTONIC, &ended);
    Record(argv[1], argc, argv, &usage,
        (double)(ended.tv_sec - began.tv_sec) + (double)(ended.tv_nsec - began.tv_nsec) / 1e9);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        // Die the way the program died, so that ctest reports the signal.
        const int signal = WTERMSIG(status);
        struct sigaction fallback;
        memset(&fallback, 0, sizeof fallback);
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, NULL);
        struct rlimit noCore = { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
        raise(signal);
        return 128 + signal;
    }
    return 127;
}
