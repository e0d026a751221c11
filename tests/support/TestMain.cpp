// Entry point of every test program: a headless, sandboxed environment
// whatever the caller's shell holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Never write into the real user's folders.
    std::string home = std::string(TV_BINARY_DIR) + "/test-home";
    std::filesystem::create_directories(home + "/data");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
