#include "platform/audio/Audio.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;

// Offline library at 44.1 kHz stereo; every test writes its own files.
struct AudioMix : ::testing::Test {
    test::TempDir dir;

    void SetUp() override { ASSERT_TRUE(audio::StartOffline(kRate, 0)); }
    void TearDown() override { audio::Shutdown(); }

    audio::Handle Open(const std::string& name, test::SoundFormat format, int rate, int channels,
                       const std::vector<float>& samples)
    {
        std::string path = test::WriteSound(dir.str() + "/" + name, format, rate, channels, samples);
        audio::Handle h = audio::OpenStreamFile(path.c_str());
        EXPECT_NE(h, 0u) << name << " error " << audio::LastError();
        return h;
    }

    // Mixes `frames` stereo frames and answers the left channel.
    std::vector<float> Mix(uint32_t frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(audio::MixOffline(out.data(), frames));
        std::vector<float> left(frames);
        for (uint32_t i = 0; i < frames; ++i)
            left[i] = out[2 * i];
        return left;
    }

    // Frames mixed until the stream stops (at most `limit`).
    int64_t FramesUntilStopped(audio::Handle h, int64_t limit)
    {
        int64_t frames = 0;
        std::vector<float> out(2 * 441);
        while (audio::GetActivity(h) == audio::kPlaying && frames < limit) {
            audio::MixOffline(out.data(), 441);
            frames += 441;
        }
        return frames;
    }
};

TEST_F(AudioMix, VolumeScalesTheSamplesAndIsClamped)
{
    audio::Handle h = Open("c.wav", test::SoundFormat::WavFloat, kRate, 1, test::ConstantSamples(kRate, 1, 0.5f));
    struct Case {
        float set, expectedVolume;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1.7f, 1.0f}, {-0.3f, 0.0f}};
    ASSERT_TRUE(audio::Play(h, true));
    for (const Case& c : cases) {
        ASSERT_TRUE(audio::SetVolume(h, c.set));
        EXPECT_FLOAT_EQ(audio::GetVolume(h), c.expectedVolume);
        std::vector<float> left = Mix(64);
        EXPECT_NEAR(left.front(), 0.5f * c.expectedVolume, 1e-6) << "volume " << c.set;
        EXPECT_NEAR(left.back(), 0.5f * c.expectedVolume, 1e-6) << "volume " << c.set;
    }
}

TEST_F(AudioMix, MonoFileFillsBothSidesAndStereoKeepsThem)
{
    std::vector<float> stereo = test::ConstantSamples(1000, 2, 0.0f);
    for (size_t i = 0; i < stereo.size(); i += 2) {
        stereo[i] = 0.25f;
        stereo[i + 1] = -0.5f;
    }
    audio::Handle h = Open("s.wav", test::SoundFormat::WavFloat, kRate, 2, stereo);
    ASSERT_TRUE(audio::Play(h, true));
    std::vector<float> out(2 * 10);
    ASSERT_TRUE(audio::MixOffline(out.data(), 10));
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], -0.5f);
    audio::Stop(h);

    audio::Handle m = Open("m.wav", test::SoundFormat::WavFloat, kRate, 1, test::ConstantSamples(1000, 1, 0.3f));
    ASSERT_TRUE(audio::Play(m, true));
    ASSERT_TRUE(audio::MixOffline(out.data(), 10));
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    EXPECT_FLOAT_EQ(out[1], 0.3f);
}

TEST_F(AudioMix, SlideReachesItsTargetAtTheLastFrameOfItsTime)
{
    audio::Handle h = Open("c.wav", test::SoundFormat::WavFloat, kRate, 1, test::ConstantSamples(kRate, 1, 0.5f));
    ASSERT_TRUE(audio::SetVolume(h, 0.0f));
    ASSERT_TRUE(audio::SlideVolume(h, 1.0f, 100)); // 4410 frames
    EXPECT_TRUE(audio::IsSliding(h));
    ASSERT_TRUE(audio::Play(h, true));
    std::vector<float> left = Mix(5000);
    EXPECT_NEAR(left[0], 0.5f / 4410, 1e-6);
    EXPECT_NEAR(left[2204], 0.25f, 1e-4);
    EXPECT_LT(left[4408], 0.5f);
    EXPECT_FLOAT_EQ(left[4409], 0.5f);
    EXPECT_FLOAT_EQ(left[4999], 0.5f);
    EXPECT_FALSE(audio::IsSliding(h));
    EXPECT_FLOAT_EQ(audio::GetVolume(h), 1.0f);
}

TEST_F(AudioMix, SlideAdvancesOnlyWhilePlayingAndANewOneReplacesIt)
{
    audio::Handle h = Open("c.wav", test::SoundFormat::WavFloat, kRate, 1, test::ConstantSamples(kRate, 1, 0.5f));
    ASSERT_TRUE(audio::SlideVolume(h, 0.0f, 100));
    Mix(1000); // not playing yet
    EXPECT_FLOAT_EQ(audio::GetVolume(h), 1.0f);
    ASSERT_TRUE(audio::Play(h, true));
    Mix(2205);
    EXPECT_NEAR(audio::GetVolume(h), 0.5f, 1e-3);
    ASSERT_TRUE(audio::SlideVolume(h, 0.8f, 1)); // 44 frames
    Mix(44);
    EXPECT_FALSE(audio::IsSliding(h));
    EXPECT_FLOAT_EQ(audio::GetVolume(h), 0.8f);
    // Setting the volume ends a running slide.
    ASSERT_TRUE(audio::SlideVolume(h, 0.0f, 1000));
    ASSERT_TRUE(audio::SetVolume(h, 0.6f));
    EXPECT_FALSE(audio::IsSliding(h));
    EXPECT_NEAR(Mix(10)[9], 0.3f, 1e-6);
}

TEST_F(AudioMix, FadeToMinusOneStopsTheStreamAtTheEndOfTheFade)
{
    audio::Handle h = Open("c.wav", test::SoundFormat::WavFloat, kRate, 1, test::ConstantSamples(kRate, 1, 0.5f));
    ASSERT_TRUE(audio::Play(h, true));
    ASSERT_TRUE(audio::SlideVolume(h, audio::kFadeOutAndStop, 50)); // 2205 frames
    std::vector<float> left = Mix(3000);
    EXPECT_GT(left[2203], 0.0f);
    EXPECT_FLOAT_EQ(left[2204], 0.0f);
    EXPECT_FLOAT_EQ(left[2999], 0.0f);
    EXPECT_EQ(audio::GetActivity(h), audio::kStopped);
    EXPECT_FLOAT_EQ(audio::GetVolume(h), 0.0f);
    EXPECT_NEAR(audio::BytesToSeconds(h, audio::GetPosition(h)), 0.05, 0.001);
    // A slide of no time applies at once.
    ASSERT_TRUE(audio::Play(h, true));
    ASSERT_TRUE(audio::SlideVolume(h, audio::kFadeOutAndStop, 0));
    EXPECT_EQ(audio::GetActivity(h), audio::kStopped);
    EXPECT_FALSE(audio::SlideVolume(h, -0.5f, 10));
    EXPECT_EQ(audio::LastError(), audio::kErrParam);
}

TEST_F(AudioMix, LoopWrapsAroundAndWithoutLoopTheStreamEnds)
{
    const int n = 1000;
    audio::Handle h = Open("r.wav", test::SoundFormat::WavFloat, kRate, 1, test::RampSamples(n, 1));
    ASSERT_TRUE(audio::SetLoop(h, true));
    EXPECT_TRUE(audio::GetLoop(h));
    ASSERT_TRUE(audio::Play(h, true));
    std::vector<float> left = Mix(2500);
    EXPECT_FLOAT_EQ(left[999], 999.0f / n);
    EXPECT_FLOAT_EQ(left[1000], 0.0f);
    EXPECT_FLOAT_EQ(left[2250], 250.0f / n);
    EXPECT_EQ(audio::GetActivity(h), audio::kPlaying);
    EXPECT_EQ(audio::GetPosition(h), 500 * 2);

    ASSERT_TRUE(audio::SetLoop(h, false));
    ASSERT_TRUE(audio::Play(h, true));
    left = Mix(1500);
    EXPECT_FLOAT_EQ(left[999], 999.0f / n);
    EXPECT_FLOAT_EQ(left[1000], 0.0f);
    EXPECT_FLOAT_EQ(left[1499], 0.0f);
    EXPECT_EQ(audio::GetActivity(h), audio::kStopped);
    EXPECT_EQ(audio::GetPosition(h), audio::GetLength(h));
}

TEST_F(AudioMix, LengthPositionAndConversions)
{
    audio::Handle h = Open("r.wav", test::SoundFormat::WavFloat, 22050, 2, test::RampSamples(22050, 2));
    // Two channels of 16-bit samples per frame.
    EXPECT_EQ(audio::GetLength(h), 22050 * 4);
    EXPECT_DOUBLE_EQ(audio::BytesToSeconds(h, audio::GetLength(h)), 1.0);
    EXPECT_EQ(audio::SecondsToBytes(h, 0.5), 11025 * 4);
    EXPECT_EQ(audio::GetPosition(h), 0);

    ASSERT_TRUE(audio::SetPosition(h, audio::SecondsToBytes(h, 0.5)));
    EXPECT_EQ(audio::GetPosition(h), 11025 * 4);
    ASSERT_TRUE(audio::Play(h, false));
    std::vector<float> left = Mix(100);
    EXPECT_NEAR(left[0], 0.5f, 1e-4);
    EXPECT_FALSE(audio::SetPosition(h, audio::GetLength(h) + 4));
    EXPECT_EQ(audio::LastError(), audio::kErrPosition);
    EXPECT_FALSE(audio::SetPosition(h, -4));
}

TEST_F(AudioMix, PauseHoldsThePositionAndPlayContinues)
{
    audio::Handle h = Open("r.wav", test::SoundFormat::WavFloat, kRate, 1, test::RampSamples(10000, 1));
    EXPECT_FALSE(audio::Pause(h)); // not playing
    EXPECT_EQ(audio::LastError(), audio::kErrNotPlaying);
    ASSERT_TRUE(audio::Play(h, true));
    Mix(100);
    ASSERT_TRUE(audio::Pause(h));
    EXPECT_EQ(audio::GetActivity(h), audio::kPaused);
    EXPECT_FALSE(audio::Pause(h));
    std::vector<float> left = Mix(100);
    EXPECT_FLOAT_EQ(left[99], 0.0f);
    EXPECT_EQ(audio::GetPosition(h), 100 * 2);
    ASSERT_TRUE(audio::Play(h, false));
    EXPECT_FLOAT_EQ(Mix(1)[0], 100.0f / 10000);

    // Stop keeps the position too; a restart begins again.
    ASSERT_TRUE(audio::Stop(h));
    EXPECT_EQ(audio::GetActivity(h), audio::kStopped);
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.0f);
    ASSERT_TRUE(audio::Play(h, false));
    EXPECT_FLOAT_EQ(Mix(1)[0], 101.0f / 10000);
    ASSERT_TRUE(audio::Play(h, true));
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.0f);
    EXPECT_FLOAT_EQ(Mix(1)[0], 1.0f / 10000);
}

// A game registers many sounds and plays a few at a time: a stream decodes
// only while it plays or is paused. Stopped or played out, it gives its
// decoder back at the next mix and opens it again where it stopped.
TEST_F(AudioMix, OnlyStreamsThatPlayOrArePausedHoldADecoder)
{
    audio::Handle ramp = Open("r.wav", test::SoundFormat::WavFloat, kRate, 1, test::RampSamples(10000, 1));
    audio::Handle shortOne = Open("s.ogg", test::SoundFormat::OggVorbis, kRate, 1, test::RampSamples(600, 1));
    Open("quiet.wav", test::SoundFormat::Wav16, kRate, 2, test::RampSamples(800, 2));
    EXPECT_EQ(audio::OpenDecoderCount(), 0);
    ASSERT_TRUE(audio::Play(ramp, true));
    ASSERT_TRUE(audio::Play(shortOne, true));
    EXPECT_EQ(audio::OpenDecoderCount(), 2);
    Mix(100);
    ASSERT_TRUE(audio::Pause(ramp));
    Mix(1000); // the short one plays out; the paused one keeps its decoder
    EXPECT_EQ(audio::GetActivity(shortOne), audio::kStopped);
    Mix(1);
    EXPECT_EQ(audio::OpenDecoderCount(), 1);
    ASSERT_TRUE(audio::Play(ramp, false));
    EXPECT_FLOAT_EQ(Mix(1)[0], 100.0f / 10000);
    ASSERT_TRUE(audio::Stop(ramp));
    Mix(1);
    EXPECT_EQ(audio::OpenDecoderCount(), 0);
    // On where it stopped, from a new decoder; the position meanwhile is
    // where it stopped, and a new position is taken too.
    EXPECT_EQ(audio::GetPosition(ramp), 101 * 2);
    ASSERT_TRUE(audio::Play(ramp, false));
    EXPECT_EQ(audio::OpenDecoderCount(), 1);
    EXPECT_FLOAT_EQ(Mix(1)[0], 101.0f / 10000);
    ASSERT_TRUE(audio::Stop(ramp));
    Mix(1);
    ASSERT_TRUE(audio::SetPosition(ramp, 5000 * 2));
    ASSERT_TRUE(audio::Play(ramp, false));
    EXPECT_FLOAT_EQ(Mix(1)[0], 5000.0f / 10000);
    // The short one starts over from the beginning.
    ASSERT_TRUE(audio::Play(shortOne, false));
    EXPECT_EQ(audio::OpenDecoderCount(), 2);
    EXPECT_GT(FramesUntilStopped(shortOne, 10000), 0);
}

TEST_F(AudioMix, PlayWithoutRestartAfterTheEndStartsOver)
{
    audio::Handle h = Open("r.wav", test::SoundFormat::WavFloat, kRate, 1, test::RampSamples(500, 1));
    ASSERT_TRUE(audio::Play(h, true));
    Mix(600);
    ASSERT_EQ(audio::GetActivity(h), audio::kStopped);
    ASSERT_TRUE(audio::Play(h, false));
    std::vector<float> left = Mix(3);
    EXPECT_FLOAT_EQ(left[1], 1.0f / 500);
}

TEST_F(AudioMix, ManyStreamsAddUpAndTheSumIsClipped)
{
    std::vector<audio::Handle> handles;
    for (int i = 0; i < 16; ++i) {
        bool vorbis = i % 2 == 1;
        handles.push_back(Open("s" + std::to_string(i) + (vorbis ? ".ogg" : ".wav"),
                               vorbis ? test::SoundFormat::OggVorbis : test::SoundFormat::WavFloat, kRate, 1,
                               test::ToneSamples(kRate, 1, kRate, 441.0, 0.05f)));
        ASSERT_TRUE(audio::Play(handles.back(), true));
    }
    std::vector<float> left = Mix(4410);
    // 16 tones in phase: amplitude 0.8 (the Vorbis ones approximately).
    float peak = 0;
    for (float v : left)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.8f, 0.05f);
    for (audio::Handle h : handles)
        EXPECT_EQ(audio::GetPosition(h), 4410 * 2);

    for (audio::Handle h : handles)
        audio::SetVolume(h, 1.0f);
    std::vector<audio::Handle> loud;
    for (int i = 0; i < 5; ++i) {
        loud.push_back(Open("l" + std::to_string(i) + ".wav", test::SoundFormat::WavFloat, kRate, 1,
                            test::ConstantSamples(1000, 1, 0.3f)));
        audio::Play(loud.back(), true);
    }
    for (audio::Handle h : handles)
        audio::Stop(h);
    EXPECT_FLOAT_EQ(Mix(10)[5], 1.0f); // 1.5 clipped
}

TEST_F(AudioMix, FilesAtOtherRatesPlayForTheirOwnLength)
{
    struct Case {
        int rate;
        test::SoundFormat format;
    } cases[] = {{8000, test::SoundFormat::Wav16},
                 {22050, test::SoundFormat::OggVorbis},
                 {48000, test::SoundFormat::Flac},
                 {96000, test::SoundFormat::WavFloat}};
    for (const Case& c : cases) {
        int frames = c.rate / 2; // half a second
        audio::Handle h = Open("rate" + std::to_string(c.rate), c.format, c.rate, 1,
                               test::ToneSamples(frames, 1, c.rate, 440.0, 0.5f));
        EXPECT_NEAR(audio::BytesToSeconds(h, audio::GetLength(h)), 0.5, 1e-9) << c.rate;
        ASSERT_TRUE(audio::Play(h, true));
        int64_t played = FramesUntilStopped(h, kRate * 2);
        EXPECT_NEAR(double(played), kRate * 0.5, 441) << c.rate;
        audio::CloseStream(h);
    }
}

TEST_F(AudioMix, EveryFormatTheGameShipsDecodes)
{
    struct Case {
        const char* name;
        test::SoundFormat format;
        double tolerance; // seconds; MP3 pads its frames
    } cases[] = {{"a.wav", test::SoundFormat::Wav16, 0},
                 {"a.ogg", test::SoundFormat::OggVorbis, 0},
                 {"a.flac", test::SoundFormat::Flac, 0},
                 {"a.mp3", test::SoundFormat::Mp3, 0.1}};
    for (const Case& c : cases) {
        audio::Handle h = Open(c.name, c.format, kRate, 2, test::ToneSamples(kRate, 2, kRate, 440.0, 0.5f));
        EXPECT_NEAR(audio::BytesToSeconds(h, audio::GetLength(h)), 1.0, c.tolerance + 1e-9) << c.name;
        ASSERT_TRUE(audio::Play(h, true));
        std::vector<float> left = Mix(kRate / 2);
        float peak = 0;
        for (float v : left)
            peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, 0.5f, 0.05f) << c.name;
        audio::CloseStream(h);
    }
}

TEST_F(AudioMix, StreamsReadTheirFileAsTheyPlayThroughTheCallbacks)
{
    // Ten seconds of 16-bit stereo: about 1.7 MB.
    std::string path = test::WriteSound(dir.str() + "/long.wav", test::SoundFormat::Wav16, kRate, 2,
                                        test::ToneSamples(kRate * 10, 2, kRate, 440.0, 0.5f));
    test::MemoryFile file;
    file.bytes = test::ReadFile(path);
    audio::FileCallbacks callbacks {test::MemoryFileCallbacks::Close, test::MemoryFileCallbacks::Length,
                                    test::MemoryFileCallbacks::Read, test::MemoryFileCallbacks::Seek};
    audio::Handle h = audio::OpenStream(callbacks, &file);
    ASSERT_NE(h, 0u);
    EXPECT_NEAR(audio::BytesToSeconds(h, audio::GetLength(h)), 10.0, 1e-9);
    ASSERT_TRUE(audio::Play(h, true));
    std::vector<float> left = Mix(kRate / 10);
    EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.4f);
    // 100 ms played with about 200 ms read ahead: far from the whole file.
    EXPECT_LT(file.bytesRead, file.bytes.size() / 10);
    EXPECT_FALSE(file.closed);
    ASSERT_TRUE(audio::CloseStream(h));
    EXPECT_TRUE(file.closed);
    EXPECT_FALSE(audio::CloseStream(h));
    EXPECT_EQ(audio::LastError(), audio::kErrHandle);
}

TEST_F(AudioMix, RefusedFilesAreClosedAndReportAFormatError)
{
    audio::FileCallbacks callbacks {test::MemoryFileCallbacks::Close, test::MemoryFileCallbacks::Length,
                                    test::MemoryFileCallbacks::Read, test::MemoryFileCallbacks::Seek};
    for (std::string bytes : {std::string(), std::string("not a sound at all, just words"),
                              std::string("RIFF\x10\0\0\0WAVEfmt ", 16)}) {
        test::MemoryFile file;
        file.bytes = bytes;
        EXPECT_EQ(audio::OpenStream(callbacks, &file), 0u);
        EXPECT_EQ(audio::LastError(), audio::kErrFormat);
        EXPECT_TRUE(file.closed);
    }
    EXPECT_EQ(audio::OpenStreamFile((dir.str() + "/missing.wav").c_str()), 0u);
    EXPECT_EQ(audio::LastError(), audio::kErrFile);
}

TEST_F(AudioMix, OggVorbisFilesWithDamagedHeadersAreRefusedWithoutALeak)
{
    // The decoding library would keep a block of its Vorbis decoder for good
    // for each of these (the leak check of this program shows it).
    std::string path = test::WriteSound(dir.str() + "/whole.ogg", test::SoundFormat::OggVorbis, 22050, 1,
                                        test::ToneSamples(22050, 1, 22050, 440, 0.5f));
    std::string whole = test::ReadFile(path);
    std::vector<size_t> pages;
    for (size_t at = whole.find("OggS"); at != std::string::npos; at = whole.find("OggS", at + 1))
        pages.push_back(at);
    ASSERT_GE(pages.size(), 3u);
    // Page 0: identification header; the comment and set-up headers follow
    // up to the first page of sound.
    size_t headersEnd = pages[2];
    for (size_t page : pages)
        if (page > pages[1] && (static_cast<unsigned char>(whole[page + 5]) & 1) == 0) {
            headersEnd = page; // the first page that does not continue a packet
            break;
        }
    auto flipped = [&](size_t at) {
        std::string bytes = whole;
        bytes[at] = char(bytes[at] ^ 0x5a);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"ends after the identification header", whole.substr(0, pages[1])},
        {"ends inside the comment header", whole.substr(0, pages[1] + 40)},
        {"ends inside the set-up header", whole.substr(0, headersEnd - 20)},
        {"comment header damaged", flipped(pages[1] + 40)},
        {"set-up header damaged", flipped(headersEnd - 20)},
        {"identification header damaged", flipped(40)},
    };
    audio::FileCallbacks callbacks {test::MemoryFileCallbacks::Close, test::MemoryFileCallbacks::Length,
                                    test::MemoryFileCallbacks::Read, test::MemoryFileCallbacks::Seek};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryFile file;
        file.bytes = c.bytes;
        EXPECT_EQ(audio::OpenStream(callbacks, &file), 0u);
        EXPECT_EQ(audio::LastError(), audio::kErrFormat);
        EXPECT_TRUE(file.closed);
    }
    // The whole file still opens, and so does one cut in its sound.
    for (std::string bytes : {whole, whole.substr(0, headersEnd + (whole.size() - headersEnd) / 2)}) {
        test::MemoryFile file;
        file.bytes = bytes;
        audio::Handle h = audio::OpenStream(callbacks, &file);
        EXPECT_NE(h, 0u) << audio::LastError();
        EXPECT_TRUE(audio::CloseStream(h));
    }
}

TEST_F(AudioMix, BadHandlesFailWithTheirCode)
{
    const audio::Handle bad = 12345;
    EXPECT_FALSE(audio::Play(bad, true));
    EXPECT_EQ(audio::LastError(), audio::kErrHandle);
    EXPECT_EQ(audio::GetActivity(bad), audio::kStopped);
    EXPECT_EQ(audio::LastError(), audio::kErrHandle);
    EXPECT_FALSE(audio::IsSliding(bad));
    EXPECT_EQ(audio::LastError(), audio::kErrHandle);
    EXPECT_EQ(audio::GetLength(bad), -1);
    EXPECT_LT(audio::BytesToSeconds(bad, 100), 0.0);
    // A good call clears the code.
    EXPECT_TRUE(audio::SetSpatialFactors(1, 1, 1));
    EXPECT_EQ(audio::LastError(), audio::kOk);
}

TEST_F(AudioMix, LastErrorBelongsToTheCallingThread)
{
    EXPECT_FALSE(audio::Stop(777));
    int other = -1;
    std::thread([&] {
        audio::ApplySpatial();
        other = audio::LastError();
    }).join();
    EXPECT_EQ(other, audio::kOk);
    EXPECT_EQ(audio::LastError(), audio::kErrHandle);
}

TEST(AudioLibrary, CallsBeforeStartAndTwiceStartedFail)
{
    EXPECT_FALSE(audio::IsStarted());
    EXPECT_EQ(audio::OpenStreamFile("/nonexistent"), 0u);
    EXPECT_FALSE(audio::Play(1, true));
    EXPECT_EQ(audio::LastError(), audio::kErrNotStarted);
    EXPECT_FALSE(audio::SetSpatialFactors(1, 1, 1));
    EXPECT_FALSE(audio::Shutdown());
    ASSERT_TRUE(audio::StartOffline(kRate, audio::kMono));
    EXPECT_EQ(audio::OutputChannels(), 1);
    EXPECT_FALSE(audio::StartOffline(kRate, 0));
    EXPECT_EQ(audio::LastError(), audio::kErrAlreadyStarted);
    EXPECT_TRUE(audio::Shutdown());
}

TEST(AudioLibrary, ErrorCodesStayClearOfTheSoundManagersOwnCodes)
{
    const int codes[] = {audio::kErrNotStarted, audio::kErrAlreadyStarted, audio::kErrNoDevice, audio::kErrHandle,
                         audio::kErrFormat,     audio::kErrFile,           audio::kErrNotPlaying, audio::kErrPosition,
                         audio::kErrParam,      audio::kErrUnavailable};
    for (int code : codes) {
        EXPECT_GT(code, 56);
    }
}

TEST(AudioDevice, DummyDriverPlaysInRealTime)
{
    test::TempDir dir;
    std::string path = test::WriteSound(dir.str() + "/t.ogg", test::SoundFormat::OggVorbis, kRate, 2,
                                        test::ToneSamples(kRate * 2, 2, kRate, 440.0, 0.5f));
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(audio::StartDevice(-1, kRate, audio::kMono | audio::kSpatial, nullptr)) << audio::LastError();
    EXPECT_FALSE(audio::StartDevice(-1, kRate, 0, nullptr));
    EXPECT_EQ(audio::LastError(), audio::kErrAlreadyStarted);
    EXPECT_FALSE(audio::MixOffline(nullptr, 0)); // only offline
    audio::Handle h = audio::OpenStreamFile(path.c_str());
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio::Play(h, true));
    EXPECT_TRUE(test::WaitUntil([&] { return audio::GetPosition(h) >= audio::SecondsToBytes(h, 0.25); }));
    EXPECT_GE(audio::GetPosition(h), audio::SecondsToBytes(h, 0.25));
    EXPECT_EQ(audio::GetActivity(h), audio::kPlaying);
    EXPECT_TRUE(audio::Shutdown());
    EXPECT_FALSE(audio::IsStarted());
}

TEST(AudioDevice, UnknownDriverMeansNoDevice)
{
    test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_FALSE(audio::StartDevice(-1, kRate, 0, nullptr));
    EXPECT_EQ(audio::LastError(), audio::kErrNoDevice);
    EXPECT_FALSE(audio::IsStarted());
}

// Sounds shipped by Debian as outside inputs: Vorbis files at several rates.
TEST_F(AudioMix, SystemSoundThemePlaysAtTheRightLength)
{
    const std::string base = "/usr/share/sounds/freedesktop/stereo/";
    struct Case {
        const char* file;
        double seconds;
    } cases[] = {{"phone-outgoing-calling.oga", 1.188125}, // 8 kHz
                 {"service-logout.oga", 1.765760},         // 22.05 kHz
                 {"bell.oga", 0.139478},                   // 44.1 kHz
                 {"message-new-instant.oga", 1.025438},    // 48 kHz
                 {"camera-shutter.oga", 0.872229}};        // 96 kHz
    if (!std::filesystem::exists(base + cases[0].file))
        GTEST_SKIP() << "sound-theme-freedesktop is not installed";
    for (const Case& c : cases) {
        audio::Handle h = audio::OpenStreamFile((base + c.file).c_str());
        ASSERT_NE(h, 0u) << c.file;
        EXPECT_NEAR(audio::BytesToSeconds(h, audio::GetLength(h)), c.seconds, 1e-4) << c.file;
        ASSERT_TRUE(audio::Play(h, true));
        int64_t played = FramesUntilStopped(h, kRate * 10);
        EXPECT_NEAR(double(played) / kRate, c.seconds, 0.011) << c.file;
        audio::CloseStream(h);
    }
}

} // namespace
