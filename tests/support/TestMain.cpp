// Entry point of every test program: a headless, sandboxed environment
// whatever the caller's shell holds. The sources it needs are listed in
// MainSources.cmake for the trees that build it without the whole support
// library.
#include "tests/support/LeakSuppressions.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// ctest runs each unit test in a process of its own and then each program
// once whole, which runs them all: leaks are looked for in the whole run,
// and the runs of one test (marked TV_LEAKS_CHECKED_WHOLE by CMake) skip the
// check at their exit, a good part of such a short run's time.
extern "C" int __lsan_is_turned_off()
{
    const char* whole = std::getenv("TV_LEAKS_CHECKED_WHOLE");
    return whole && whole[0] == '1';
}

namespace {

// Fresh process-wide services around each test, its fixture included.
class ServicesAroundEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { test::MakeProcessServices(); }
    void OnTestEnd(const ::testing::TestInfo&) override { test::EndProcessServices(); }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The software driver rasterises on the thread that draws: the tests
    // run many programs side by side, where the driver's own pool of a
    // thread per processor in each of them only adds handovers (the
    // pixels are the same).
    setenv("LP_NUM_THREADS", "0", 0);
    // The driver's compiled shaders in one cache for the whole tree: every
    // game an end-to-end test starts has a home of its own, where the cache
    // would start empty and each start compile the same shaders again.
    setenv("MESA_SHADER_CACHE_DIR", (std::string(TV_BINARY_DIR) + "/test-home/shader-cache").c_str(), 0);
    // Never write into the real user's folders.
    std::string home = std::string(TV_BINARY_DIR) + "/test-home";
    std::filesystem::create_directories(home + "/data");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ServicesAroundEachTest);
    return RUN_ALL_TESTS();
}
