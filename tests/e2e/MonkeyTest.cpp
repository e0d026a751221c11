// The monkey test: the real program driven by seeded random mouse, wheel and
// key input for thousands of frames. It passes when the sanitizers report
// nothing, the game does not hang, it exits cleanly, and its heap stays
// flat. Its input and the game's own random source are seeded, so a run
// repeats itself. The environment sets a longer run:
//   TV_MONKEY_FRAMES  game frames (default 1200)
//   TV_MONKEY_SEED    the seed (default 19); a failure names the seed it ran
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define TV_MONKEY_ASAN 1
#endif
#endif

namespace {

int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    return std::max(1, std::atoi(value));
}

// Bytes the program holds: the live heap under the address sanitizer (its
// quarantine of freed blocks would hide a leak in the resident size), else
// the resident size.
long long HeldBytes()
{
#ifdef TV_MONKEY_ASAN
    return (long long)__sanitizer_get_current_allocated_bytes();
#else
    long long pages = 0, resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return resident * 4096;
#endif
}

const SDL_Keycode kKeys[] = { SDLK_ESCAPE, SDLK_RETURN, SDLK_SPACE, SDLK_TAB, SDLK_BACKSPACE, SDLK_UP, SDLK_DOWN,
    SDLK_LEFT, SDLK_RIGHT, SDLK_a, SDLK_d, SDLK_r, SDLK_s, SDLK_w, SDLK_z, SDLK_0, SDLK_1, SDLK_5, SDLK_F1,
    SDLK_F2 };

// One pass of random input: most passes move the mouse, some click, scroll
// or type (never with Alt, whose F4 closes the window).
void RandomInput(std::mt19937& random, e2e::Pass& pass)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> x(0, 1023), y(0, 767);
    int what = percent(random);
    if (what < 45) {
        pass.MouseMove(x(random), y(random));
    } else if (what < 75) {
        int px = x(random), py = y(random);
        uint8_t button = percent(random) < 80 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
        pass.MouseMove(px, py);
        pass.MouseButton(button, true, px, py);
        pass.MouseButton(button, false, px, py);
    } else if (what < 85) {
        SDL_Event event {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = percent(random) < 50 ? 1 : -1;
        pass.Push(event);
    } else if (what < 95) {
        SDL_Keycode key = kKeys[std::uniform_int_distribution<size_t>(0, std::size(kKeys) - 1)(random)];
        uint16_t modifiers = 0;
        int mod = percent(random);
        if (mod < 10)
            modifiers = KMOD_LSHIFT;
        else if (mod < 15)
            modifiers = KMOD_LCTRL;
        pass.KeyDown(key, modifiers);
        pass.KeyUp(key, modifiers);
    }
    // else: a pass without input
}

// The monkey never answers the game's exit question: the pass that finds it
// shown dismisses it first (as its "No" would), so that every run plays all
// its frames and has its heap checked.
void DismissTheExitQuestion()
{
    WidgetManager* windows = WidgetManager::Instance();
    WidgetBase* question = windows->FindWidget("WindowExit");
    if (question && question->shown) {
        windows->HideWidget("WindowExit");
        LogLine("Monkey: the exit question dismissed");
    }
}

TEST(Monkey, RandomInputNeverCrashesHangsLeaksOrGrowsTheHeap)
{
    const int frames = EnvInt("TV_MONKEY_FRAMES", 1200);
    const int seed = EnvInt("TV_MONKEY_SEED", 19);
    constexpr int kSampleEvery = 100;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(frames) + " frames");

    e2e::Game game;
    // The game's own random source too: a run repeats itself.
    game.randomSeed = uint32_t(seed);
    game.maxGameFrames = frames + 10;
    game.timeoutSeconds = 180 + frames / 10;
    auto random = std::make_shared<std::mt19937>(uint32_t(seed));
    for (int n = 1; n <= frames; ++n) {
        game.At(e2e::GameFrame(n), [random](e2e::Pass& pass) {
            DismissTheExitQuestion();
            RandomInput(*random, pass);
        });
        if (n % kSampleEvery == 0)
            game.At(e2e::GameFrame(n), [n](e2e::Pass&) { LogLine("Monkey held " + std::to_string(n) + " " + std::to_string(HeldBytes())); });
    }
    game.CloseAtGameFrame(frames);
    e2e::Result run = game.Run();

    EXPECT_FALSE(run.killed) << "the game hung\n" << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    for (const char* report : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:" })
        EXPECT_EQ(run.err.find(report), std::string::npos) << run.err;
    std::vector<std::string> log = run.GameLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Finalizing: Close application.") << run.Describe();

    // Flat heap: after a warm-up of a fifth of the run, the later half's peak
    // stays within a margin of the earlier half's (scenes and windows come
    // and go; a leak per frame or per click keeps climbing).
    std::vector<std::pair<int, long long>> samples;
    for (const std::string& line : log) {
        size_t at = line.find("Monkey held ");
        if (at == std::string::npos)
            continue;
        std::istringstream in(line.substr(at + 12));
        int frame = 0;
        long long bytes = 0;
        if (in >> frame >> bytes && frame > frames / 5)
            samples.emplace_back(frame, bytes);
    }
    ASSERT_GE(run.gameFrames, frames) << "the random input ended the game early\n" << run.Describe();
    ASSERT_GE(samples.size(), 4u) << run.Describe();
    size_t half = samples.size() / 2;
    long long earlier = 0, later = 0;
    std::string series;
    for (size_t i = 0; i < samples.size(); ++i) {
        (i < half ? earlier : later) = std::max(i < half ? earlier : later, samples[i].second);
        series += std::to_string(samples[i].first) + ":" + std::to_string(samples[i].second / 1024) + "K ";
    }
    constexpr long long kMargin = 16ll << 20;
    EXPECT_LE(later, earlier + kMargin) << series;
}

} // namespace
