#pragma once

#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <string>

namespace soundtest {

// A fresh sound manager with the game log in a temporary folder; the
// manager, the playlists, the timers and the log are dropped afterwards.
struct SoundFixture : ::testing::Test {
    test::TempDir dir;
    Owned<SoundManager> soundsMade;
    SoundManager* sounds = nullptr;
    Owned<PlaylistManager> playlistsMade;

    void SetUp() override
    {
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        sounds = &soundsMade.Make();
        playlistsMade.Make();
    }

    void TearDown() override
    {
        playlistsMade.Reset();
        soundsMade.Reset();
        test::RenewTimers();
        test::RenewLog();
    }

    std::string Log() const { return test::ReadFile(dir.str() + "/sysdebug.log"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // A mono float WAV of `seconds` holding one constant value.
    std::string Wav(const std::string& name, double seconds, float value = 0.25f) const
    {
        int frames = int(seconds * 44100);
        return test::WriteSound(dir.str() + "/" + name, test::SoundFormat::WavFloat, 44100, 1,
                                test::ConstantSamples(frames, 1, value));
    }

    // Mixes `ms` milliseconds offline (the manager runs InitOffline).
    static void Mix(int ms)
    {
        std::vector<float> out(size_t(ms) * 441 / 10 * 2 + 2);
        audio::MixOffline(out.data(), uint32_t(ms) * 441 / 10);
    }
};

} // namespace soundtest
