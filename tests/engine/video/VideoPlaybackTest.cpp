/*
 * Plays short Theora clips through ENG_Video with a hand-set clock and checks which picture,
 * subtitle and sound position the video gives at chosen times. A run goes Load, Play, then Update;
 * many tests read the picture number back from the pixels, since count.ogv codes it as a grey
 * level. Companion files (alpha video, subtitles, sound) are put beside the clip before Load,
 * which looks for them by name. Pause, stop, end and failure are checked for what they keep, what
 * they reset and when the listener is called.
 */
#include "engine/video/Video.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/TTFFontManager.h"
#include "engine/sound/SoundManager.h"
#include "platform/audio/Audio.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/SoundFixtures.h"
#include "tests/engine/video/VideoTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

struct VideoPlayback : ::testing::Test {
    test::EngineObjects engineObjects;
    Owned<SoundManager> soundsMade;
    test::TempDir dir;
    test::ScopedClock time;
    ENG_Video video;
    vt::CompleteCounter listener;

    void SetUp() override
    {
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        video.SetListener(&listener);
    }
    void TearDown() override
    {
        // The video goes before the sound manager, because Release removes the video's sound from
        // that manager.
        video.Release();
        soundsMade.Reset();
        test::RenewLog();
    }

    std::string Log() const { return test::ReadFile(dir.str() + "/sysdebug.log"); }

    // "clip1" is the key under which the sound manager files the video's sound. With fonts null no
    // subtitles are loaded, even if an .srt lies beside the clip.
    bool Load(const std::string& path, const VideoColourKey& key = {}, TTF_FontManager* fonts = nullptr)
    {
        return video.Load(path, fonts, nullptr, nullptr, "clip1", key, {});
    }

    void At(uint32_t ms)
    {
        time.clock.ticks = ms;
        video.Update();
    }

    // count.ogv: picture i is the grey 16 + 24 i.
    int ShownIndex() const
    {
        if (video.FramePixels().empty())
            return -1;
        // One index step is 24 levels of luma, or 298 * 24 / 256 = 27.9 of red, so picture 3 reads
        // about 84, and 84 / 27.9 rounds to 3. Rounding absorbs coding losses of up to nearly 14
        // levels.
        return int(std::lround(vt::Red(video.FramePixels()[0]) / (298.0 * 24 / 256)));
    }
};

} // namespace

TEST_F(VideoPlayback, PacesPicturesByTheFrameRate)
{
    ASSERT_TRUE(Load(test::DataPath("video/count.ogv")));
    EXPECT_EQ(video.Width(), 32);
    EXPECT_TRUE(video.IsStopped());
    video.Play();
    EXPECT_TRUE(video.IsPlaying());

    At(0);
    EXPECT_EQ(video.ShownFrames(), 1);
    EXPECT_EQ(ShownIndex(), 0);
    At(39); // too early for the next picture at 25 fps
    EXPECT_EQ(ShownIndex(), 0);
    At(40);
    EXPECT_EQ(ShownIndex(), 1);
    EXPECT_EQ(video.Elapsed(), 40);

    // A 100 ms stall: two pictures are due; the first is dropped.
    At(140);
    EXPECT_EQ(ShownIndex(), 3);
    // ShownFrames counts pictures put on show, not pictures decoded: 0, 1 and 3 make three, with 2
    // dropped.
    EXPECT_EQ(video.ShownFrames(), 3);
    // The 20 ms carried over count: picture 4 is due at 160.
    At(159);
    EXPECT_EQ(ShownIndex(), 3);
    At(160);
    EXPECT_EQ(ShownIndex(), 4);
    EXPECT_EQ(video.Elapsed(), 160);
}

TEST_F(VideoPlayback, ALongStallIsCaughtUpOverSeveralUpdates)
{
    // 100 pictures at 25 fps. After a stall of 2 s, 50 pictures are due:
    // each update decodes at most its share, so no single pass of the game
    // loop (nor a quit waiting for it) is held up for seconds.
    ASSERT_TRUE(video.Load(test::DataPath("video/square.ogv"), nullptr, nullptr, nullptr, "demo1", {}, {}));
    video.Play();
    At(0);
    EXPECT_EQ(video.PictureNumber(), 0);
    const int64_t step = ENG_Video::kMaxPicturesPerUpdate;
    At(2000);
    EXPECT_EQ(video.PictureNumber(), step);
    // Too early for a new picture: the debt waits for the next one due.
    At(2039);
    EXPECT_EQ(video.PictureNumber(), step);
    uint32_t t = 2040;
    int64_t expected = step;
    // Each update adds at most the limit and does not pass the picture due, t / 40. If the limit
    // were 10, expected would go 20, 30, 40, 50 and then, at 2200, min(60, 55) = 55, which ends
    // the loop.
    for (; expected < 51; t += 40) {
        At(t);
        expected = std::min<int64_t>(expected + step, t / 40);
        EXPECT_EQ(video.PictureNumber(), expected) << "at " << t << " ms";
    }
    // Caught up: one picture per frame duration again.
    At(t);
    EXPECT_EQ(video.PictureNumber(), t / 40);
    EXPECT_FALSE(video.IsStopped());
}

TEST_F(VideoPlayback, AtOrdinaryFrameRatesEveryPictureIsShownWhenItIsDue)
{
    // Picture k is shown at the first tick at or after k x 40 ms, and only
    // a picture whose successor is already due is dropped.
    for (double tick : { 1000.0 / 60, 10.0, 1000.0 / 144, 40.0, 1000.0 / 30 }) {
        SCOPED_TRACE(tick);
        ASSERT_TRUE(Load(test::DataPath("video/count.ogv")));
        video.Play();
        std::vector<int> shown;
        for (int n = 0; !video.IsStopped() && n < 200; ++n) {
            // Rounded from n * tick each time, so the fractions of a tick such as 16.67 ms do not
            // add up to a drift.
            const uint32_t now = uint32_t(std::lround(n * tick));
            At(now);
            if (video.IsStopped())
                break;
            EXPECT_EQ(ShownIndex(), std::min<int>(int(now / 40), 7)) << "at " << now << " ms";
            if (shown.empty() || shown.back() != ShownIndex())
                shown.push_back(ShownIndex());
        }
        EXPECT_TRUE(video.IsStopped());
        // A tick no longer than a 40 ms frame cannot jump over a picture, so all eight must turn
        // up in order.
        if (tick <= 40.0)
            EXPECT_EQ(shown, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
        video.Release();
    }
}

TEST_F(VideoPlayback, RepeatsMarkedOnlyInGranulePositionsHoldThePicture)
{
    // count_dup.ogv repeats count.ogv's picture 2 twice and picture 5 once
    // with empty packets; count_gaps.ogv leaves those packets out, so only
    // its granule positions number the pictures 0 1 2 5 6 7 9 10. Both play
    // 11 frames, 440 ms. The alpha video mask_gaps.ogv has its own gaps
    // (its pictures are the frames 0 2 3 4 5 7 8 9) and follows the frame
    // due, not the count of pictures decoded.
    const std::vector<int> colourFrames { 0, 1, 2, 5, 6, 7, 9, 10 };
    const std::vector<int> alphaFrames { 0, 2, 3, 4, 5, 7, 8, 9 };
    // Gives the index of the last picture that starts at or before the frame. In colourFrames,
    // frame 4 makes upper_bound stop at the 5, index 3, so picture 2 is still held; frame 8 stops
    // at the 9, index 6, giving picture 5.
    auto pictureAt = [](const std::vector<int>& frames, int frame) {
        return int(std::upper_bound(frames.begin(), frames.end(), frame) - frames.begin()) - 1;
    };
    // Mask pictures carry their index in the bottom right corner.
    auto alphaIndex = [this] { return int(std::lround(vt::Alpha(video.FramePixels()[32 + 30]) / (298.0 * 24 / 256))); };

    for (const char* file : { "count_dup.ogv", "count_gaps.ogv" }) {
        for (bool alpha : { false, true }) {
            for (double tick : { 1000.0 / 60, 10.0, 40.0 }) {
                SCOPED_TRACE(std::string(file) + (alpha ? " with alpha" : "") + " every " + std::to_string(tick) + " ms");
                // The folder is shared by all combinations; an alpha video left by the previous
                // file would be picked up by the runs meant to have none.
                std::filesystem::remove(dir.str() + "/clip_bw.ogv");
                std::string path = vt::CopyFixture(file, dir.str(), "clip.ogv");
                if (alpha)
                    vt::CopyFixture("mask_gaps.ogv", dir.str(), "clip_bw.ogv");
                ASSERT_TRUE(Load(path));
                ASSERT_EQ(video.HasAlpha(), alpha);
                video.Play();
                uint32_t now = 0;
                for (int n = 0; n < 200; ++n) {
                    now = uint32_t(std::lround(n * tick));
                    At(now);
                    if (video.IsStopped())
                        break;
                    const int due = int(now / 40);
                    // Both files show the same grey: a repeat is the same picture.
                    ASSERT_EQ(ShownIndex(), pictureAt(colourFrames, due)) << "at " << now << " ms";
                    // The two streams are checked apart because their gaps differ: at frame 4 the
                    // colour still holds its picture 2 while the mask is already at its picture 3.
                    if (alpha)
                        ASSERT_EQ(alphaIndex(), pictureAt(alphaFrames, due)) << "at " << now << " ms";
                }
                EXPECT_TRUE(video.IsStopped());
                // The last picture (frame 10) lasts its frame: the end comes
                // at the first tick at or after 440 ms.
                EXPECT_GE(now, 440u);
                // With a tick of 16.67 ms the end comes at n = 27, which is 450 ms and below 440 +
                // 16.67.
                EXPECT_LT(now, 440 + tick);
                EXPECT_EQ(listener.calls, 1);
                listener.calls = 0;
                video.Release();
            }
        }
    }
}

TEST_F(VideoPlayback, EndStopsThenTellsTheListenerOnce)
{
    ASSERT_TRUE(Load(test::DataPath("video/count.ogv")));
    // Checked from inside the callback: the state is already stopped when the listener is called,
    // so a listener can start the video again.
    listener.then = [this] { EXPECT_TRUE(video.IsStopped()); };
    video.Play();
    uint32_t t = 0;
    for (int i = 0; i < 8; ++i, t += 40)
        At(t);
    EXPECT_EQ(ShownIndex(), 7);
    EXPECT_EQ(listener.calls, 0);
    At(t);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_EQ(ShownIndex(), 7); // the last picture stays
    At(t + 400);
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(VideoPlayback, PlayFromTheListenerRestartsFromTheBeginning)
{
    ASSERT_TRUE(Load(test::DataPath("video/count.ogv")));
    // Play is called from within Update, at 320 ms. The new run's clock starts at the next update,
    // not at this call, so At(360) shows picture 0 with Elapsed 0 and picture 1 follows at 400.
    listener.then = [this] { video.Play(); };
    video.Play();
    uint32_t t = 0;
    for (int i = 0; i <= 8; ++i, t += 40)
        At(t);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(video.IsPlaying());
    At(t);
    EXPECT_EQ(ShownIndex(), 0);
    EXPECT_EQ(video.Elapsed(), 0);
    At(t + 40);
    EXPECT_EQ(ShownIndex(), 1);
}

TEST_F(VideoPlayback, PauseHoldsThePictureAndResumesWithoutAJump)
{
    ASSERT_TRUE(Load(test::DataPath("video/count.ogv")));
    video.Play();
    At(0);
    At(40);
    At(80);
    // Paused 20 ms into picture 2. Those 20 ms are not carried over: after the resume at 2100 the
    // picture gets a full 40 ms, so picture 3 comes at 2140.
    time.clock.ticks = 100;
    video.Pause();
    EXPECT_TRUE(video.IsPaused());
    At(1000);
    At(2100);
    EXPECT_EQ(ShownIndex(), 2);

    video.Play(); // resumes
    EXPECT_FALSE(video.IsPaused());
    At(2100);
    EXPECT_EQ(ShownIndex(), 2);
    EXPECT_EQ(video.Elapsed(), 80);
    At(2139);
    EXPECT_EQ(ShownIndex(), 2);
    At(2140);
    EXPECT_EQ(ShownIndex(), 3);
    EXPECT_EQ(video.Elapsed(), 120);
    At(2180);
    EXPECT_EQ(ShownIndex(), 4);
}

TEST_F(VideoPlayback, StopRewindsOnTheNextPlay)
{
    ASSERT_TRUE(Load(test::DataPath("video/count.ogv")));
    video.Play();
    At(0);
    At(40);
    At(80);
    video.Stop();
    EXPECT_TRUE(video.IsStopped());
    // Stop resets the count of shown pictures at once but keeps the last pixels; they change at
    // the first update of the next run. Stop is not an end, so the listener is not called.
    EXPECT_EQ(video.ShownFrames(), 0);
    At(200);
    EXPECT_EQ(ShownIndex(), 2);
    EXPECT_EQ(listener.calls, 0);
    video.Play();
    At(300);
    EXPECT_EQ(ShownIndex(), 0);
}

TEST_F(VideoPlayback, MissingOrCorruptFilesEndAtTheFirstUpdate)
{
    const std::string count = vt::Fixture("count.ogv");
    // A missing file counts as loaded and not failed, unlike a file that cannot be read as video.
    // In both cases the first update after Play stops the video and calls the listener.
    struct Case {
        const char* name;
        std::string bytes; // empty: no file
        bool loads;
        const char* warning;
        int pictures;
    } cases[] = {
        { "missing", "", true, nullptr, 0 },
        { "not a video", "plain text", false, "!Warning: Video: ", 0 },
        { "frame rate 0", vt::PatchIdentHeader(count, 22, 4, 0), false, "!Warning: Video: ", 0 },
        { "bad picture", vt::RewritePackets(count, [](int i, std::string& p) {
              // Packets 0 to 2 are the Theora headers, so packet 5 is the third picture. Its top
              // bit marks a header packet, which the decoder refuses as picture data; two pictures
              // are shown before that.
              if (i == 5)
                  p[0] = char(p[0] | 0x80);
          }),
            true, "error during theora_decode_packetin...", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.str() + "/" + c.name + ".ogv";
        if (!c.bytes.empty())
            std::ofstream(path, std::ios::binary) << c.bytes;
        listener.calls = 0;
        EXPECT_EQ(Load(path), c.loads);
        EXPECT_EQ(video.Failed(), !c.loads);
        video.Play();
        uint32_t t = 0;
        for (int i = 0; i < c.pictures; ++i, t += 40)
            At(t);
        EXPECT_EQ(listener.calls, 0);
        At(t);
        EXPECT_EQ(listener.calls, 1);
        EXPECT_TRUE(video.IsStopped());
        if (c.warning)
            EXPECT_NE(Log().find(c.warning), std::string::npos);
        // Playing again does not bring it back to life, nor crash.
        video.Play();
        At(t + 1000);
        // The second run ends at its first update too: a failed video does not go back to its good
        // pictures, but its listener is told once per run.
        EXPECT_EQ(listener.calls, 2);
    }
}

TEST_F(VideoPlayback, AlphaVideoGivesTheOpacity)
{
    std::string path = vt::CopyFixture("count.ogv", dir.str(), "clip.ogv");
    vt::CopyFixture("mask.ogv", dir.str(), "clip_bw.ogv");
    ASSERT_TRUE(Load(path));
    EXPECT_TRUE(video.HasAlpha());
    video.Play();
    for (uint32_t t = 0; t < 8 * 40; t += 40) {
        At(t);
        const auto& px = video.FramePixels();
        // Bottom row first: row 31 - y; the mask's left half is black.
        EXPECT_LE(vt::Alpha(px[size_t(16 * 32 + 4)]), 8);
        // Column 20 lies in the mask's right half, which is opaque. The margin of 8 levels allows
        // for lossy coding.
        EXPECT_GE(vt::Alpha(px[size_t(16 * 32 + 20)]), 247);
    }
}

TEST_F(VideoPlayback, AlphaVideoOfAnotherSizeOrRateIsIgnored)
{
    // quad_bw.ogv: 40x24 at 10 fps against 32x32 at 25 fps.
    std::string path = vt::CopyFixture("count.ogv", dir.str(), "clip.ogv");
    vt::CopyFixture("quad_bw.ogv", dir.str(), "clip_bw.ogv");
    ASSERT_TRUE(Load(path));
    // An alpha video that does not fit does not fail the load: a warning is logged and the clip
    // plays opaque.
    EXPECT_FALSE(video.HasAlpha());
    EXPECT_NE(Log().find("!Warning: Video: alpha video " + dir.str() + "/clip_bw.ogv ignored"), std::string::npos);
    video.Play();
    At(0);
    EXPECT_EQ(vt::Alpha(video.FramePixels()[0]), 255);

    // Same size, other rate.
    std::string rated = vt::PatchIdentHeader(vt::Fixture("mask.ogv"), 22, 4, 30);
    // Offset 22 of the identification header holds the frame rate numerator, so only the rate
    // differs from mask.ogv, which is accepted unpatched. Truncating replaces the copy of
    // quad_bw.ogv.
    std::ofstream(dir.str() + "/clip_bw.ogv", std::ios::binary | std::ios::trunc) << rated;
    ASSERT_TRUE(Load(path));
    EXPECT_FALSE(video.HasAlpha());
}

TEST_F(VideoPlayback, ColourKeyedVideo)
{
    // With 0, 100, 0 a pixel turns transparent when its green is high enough, whatever its red and
    // blue. White therefore goes as well as green, while red and blue, with almost no green, stay.
    ASSERT_TRUE(Load(vt::CopyFixture("quad.ogv", dir.str(), "keyed.ogv"), { true, 0, 100, 0 }));
    EXPECT_TRUE(video.IsColourKeyed());
    EXPECT_FALSE(video.HasAlpha());
    video.Play();
    At(0);
    const auto& px = video.FramePixels();
    // Takes picture coordinates with y downwards and flips them, as pixels are stored bottom row
    // first: (30, 6) in the 40x24 picture is index 17 * 40 + 30 = 710.
    auto at = [&px](int x, int y) { return px[size_t((23 - y) * 40 + x)]; };
    EXPECT_EQ(at(30, 6), 0x00ffffffu);          // green: transparent
    EXPECT_EQ(at(30, 18), 0x00ffffffu);         // white has green above 100 too
    EXPECT_EQ(vt::Alpha(at(10, 6)), 255);       // red stays
    EXPECT_GE(vt::Red(at(10, 6)), 247);
    EXPECT_EQ(vt::Alpha(at(10, 18)), 255);      // blue stays
}

TEST_F(VideoPlayback, CompanionsAreFoundWithLongPaths)
{
    // Far beyond any fixed name buffer.
    std::string folder = dir.str() + "/" + std::string(150, 'f') + "/" + std::string(120, 'g');
    std::filesystem::create_directories(folder);
    std::string path = vt::CopyFixture("count.ogv", folder, std::string(100, 'v') + ".ogv");
    vt::CopyFixture("mask.ogv", folder, std::string(100, 'v') + "_bw.ogv");
    std::ofstream(folder + "/" + std::string(100, 'v') + ".srt") << "0:0:0,0 --> 0:0:1,0\nhi\n";
    // One byte is enough: the sound file is picked by whether it exists, not by what it holds.
    std::ofstream(folder + "/" + std::string(100, 'v') + ".ogg") << "x";
    ASSERT_TRUE(video.Load(path, TTF_FontManager::Instance(), nullptr, nullptr, "k", {}, {}));
    EXPECT_TRUE(video.HasAlpha());
    EXPECT_TRUE(video.HasSubtitles());
    EXPECT_EQ(video.SoundFile(), folder + "/" + std::string(100, 'v') + ".ogg");
}

TEST_F(VideoPlayback, SoundFileChoice)
{
    std::string path = vt::CopyFixture("count.ogv", dir.str(), "clip.ogv");
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(video.SoundFile(), dir.str() + "/clip.mp3"); // neither wav nor ogg: the mp3 name, untested
    // Files are added from the less to the more preferred, so each Load has to choose the new one
    // over the older: .wav before .ogg before .mp3.
    std::ofstream(dir.str() + "/clip.ogg") << "x";
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(video.SoundFile(), dir.str() + "/clip.ogg");
    std::ofstream(dir.str() + "/clip.wav") << "x";
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(video.SoundFile(), dir.str() + "/clip.wav");
    // A name without any "." has no companions.
    ASSERT_TRUE(Load(dir.str() + "/noext"));
    EXPECT_EQ(video.SoundFile(), "");
}

TEST_F(VideoPlayback, SubtitlesFollowThePlaybackTime)
{
    std::string path = vt::CopyFixture("count.ogv", dir.str(), "clip.ogv");
    std::ofstream(dir.str() + "/clip.srt") << "1\n00:00:00,080 --> 00:00:00,150\nfirst\n\n"
                                              "2\n00:00:00,200 --> 00:00:00,240\nsecond\nline\n";
    ASSERT_TRUE(Load(path, {}, TTF_FontManager::Instance()));
    ASSERT_TRUE(video.HasSubtitles());
    EXPECT_EQ(video.SubtitleText(), L"");
    // Before any update the next check is the start of the first cue. Later it is the end of the
    // cue on show or the start of the one to come, the next time at which the text can change.
    EXPECT_EQ(video.NextSubtitleCheck(), 80);
    video.Play();
    struct Step {
        uint32_t t;
        const wchar_t* text;
        int64_t next;
    } steps[] = {
        { 0, L"", 80 },
        { 40, L"", 80 },
        { 80, L"first", 150 },
        { 120, L"first", 150 },
        { 160, L"", 200 },
        { 200, L"second\nline", 240 },
        { 240, L"second\nline", 240 }, // the end is still inside: checked again next time
        { 280, L"", ENG_Video::kNoSubtitleCheck },
    };
    // The text changes only at picture times: the cue ending at 150 stays on show until the update
    // at 160, which moves the next check to 200.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        At(s.t);
        EXPECT_EQ(video.SubtitleText(), s.text);
        EXPECT_EQ(video.NextSubtitleCheck(), s.next);
    }
    // The text is already empty after 280, yet the end of the video still has to raise the serial.
    uint32_t serial = video.SubtitleSerial();
    At(320); // the end of the video clears the text
    EXPECT_TRUE(video.IsStopped());
    EXPECT_EQ(video.SubtitleText(), L"");
    EXPECT_GT(video.SubtitleSerial(), serial);

    // A new run shows its subtitles again from the first cue.
    video.Play();
    EXPECT_EQ(video.NextSubtitleCheck(), 80);
    // The new run counts from this update, so At(1080) is 80 ms in, the start of the first cue.
    At(1000);
    At(1080);
    EXPECT_EQ(video.SubtitleText(), L"first");
}

TEST_F(VideoPlayback, NoSubtitlesWithoutAFontManagerOrAUsableFile)
{
    std::string path = vt::CopyFixture("count.ogv", dir.str(), "clip.ogv");
    std::ofstream(dir.str() + "/clip.srt") << "0:0:0,0 --> 0:0:1,0\nhi\n";
    ASSERT_TRUE(Load(path));
    EXPECT_FALSE(video.HasSubtitles());
    std::ofstream(dir.str() + "/clip.srt", std::ios::trunc) << "no cues\n";
    ASSERT_TRUE(Load(path, {}, TTF_FontManager::Instance()));
    EXPECT_FALSE(video.HasSubtitles());
}

TEST_F(VideoPlayback, SubtitleBoxDefaultsToThePictureSize)
{
    std::string path = test::DataPath("video/quad.ogv");
    VideoSubtitleLayout layout;
    // Only the height is set. The width, left at its default, is filled with the picture's 40,
    // while the 7 is kept.
    layout.height = 7;
    ASSERT_TRUE(video.Load(path, nullptr, nullptr, nullptr, "k", {}, layout));
    EXPECT_EQ(video.SubtitleLayout().width, 40);
    EXPECT_EQ(video.SubtitleLayout().height, 7);
}

TEST_F(VideoPlayback, SoundTrackKeepsInStep)
{
    SoundManager* sounds = &soundsMade.Make();
    ASSERT_EQ(sounds->InitOffline(), 0);
    std::string path = vt::CopyFixture("count.ogv", dir.str(), "clip.ogv");
    test::WriteSound(dir.str() + "/clip.wav", test::SoundFormat::Wav16, 22050, 1, test::ConstantSamples(22050, 1, 0.1f));
    ASSERT_TRUE(Load(path));
    auto activity = [&] { return audio::GetActivity(sounds->GetSoundHandle("Video", "clip1")); };
    auto position = [&] {
        int error = 0;
        return sounds->GetSoundTime("Video", "clip1", &error, true);
    };
    ASSERT_NE(sounds->GetSoundHandle("Video", "clip1"), 0u);
    EXPECT_EQ(activity(), audio::kStopped);

    video.Play();
    At(0);
    EXPECT_EQ(activity(), audio::kPlaying);
    At(40);
    At(80);
    time.clock.ticks = 100;
    video.Pause();
    EXPECT_EQ(activity(), audio::kPaused);
    // Moves the sound away during the pause, so the check below proves that the video puts it back
    // at 80 ms and does not merely find it where it stopped.
    ASSERT_TRUE(sounds->SetVideoSoundPosition("clip1", 900) == 0); // somewhere else
    time.clock.ticks = 2100;
    video.Play();
    EXPECT_EQ(activity(), audio::kPlaying);
    At(2100); // the sound is put back at the pictures' time
    EXPECT_NEAR(position(), 0.080, 0.002);

    // The manager's pause and resume do the same.
    video.PauseByManager();
    EXPECT_EQ(activity(), audio::kPaused);
    ASSERT_TRUE(sounds->SetVideoSoundPosition("clip1", 900) == 0);
    time.clock.ticks = 3000;
    video.Resume();
    EXPECT_EQ(activity(), audio::kPlaying);
    At(3000);
    EXPECT_NEAR(position(), 0.080, 0.002);
    At(3040);
    EXPECT_EQ(video.Elapsed(), 120);

    video.Stop();
    EXPECT_EQ(activity(), audio::kStopped);
    video.Release();
    EXPECT_EQ(sounds->GetSoundHandle("Video", "clip1"), 0u);
}

// Without a sound manager a video plays, pauses, stops and goes silent,
// and makes none.
TEST_F(VideoPlayback, WithoutASoundManagerAVideoPlaysSilentAndMakesNone)
{
    std::string path = vt::CopyFixture("count.ogv", dir.str(), "clip.ogv");
    test::WriteSound(dir.str() + "/clip.wav", test::SoundFormat::Wav16, 22050, 1, test::ConstantSamples(22050, 1, 0.1f));
    ASSERT_TRUE(Load(path));
    video.Play();
    At(0);
    At(40);
    video.Pause();
    video.Play();
    video.PauseByManager();
    video.Resume();
    At(80);
    // Both pauses begin and end at clock 40, so no time is lost and the picture due at 80 comes on
    // time.
    EXPECT_EQ(video.Elapsed(), 80);
    video.Stop();
    video.Release();
    EXPECT_EQ(SoundManager::Peek(), nullptr);
}

TEST_F(VideoPlayback, AVideoPlaysWithItsCompanions)
{
    SoundManager* sounds = &soundsMade.Make();
    ASSERT_EQ(sounds->InitOffline(), 0);
    ASSERT_TRUE(video.Load(test::DataPath("video/square.ogv"), TTF_FontManager::Instance(), nullptr, nullptr,
        "demo1", {}, {}));
    EXPECT_EQ(video.Width(), 640);
    EXPECT_EQ(video.Height(), 480);
    EXPECT_TRUE(video.HasAlpha());
    EXPECT_TRUE(video.HasSubtitles());
    EXPECT_EQ(video.SoundFile(), test::DataPath("video/square.ogg"));
    EXPECT_NE(sounds->GetSoundHandle("Video", "demo1"), 0u);

    video.Play();
    std::vector<std::wstring> texts;
    uint32_t t = 0;
    // The 10000 ms bound keeps the loop finite if the listener is never called. With the end at
    // 4000 the last t += 20 leaves 4020, inside the margin of 60.
    for (; listener.calls == 0 && t < 10000; t += 20) {
        At(t);
        if (!video.SubtitleText().empty() && (texts.empty() || texts.back() != video.SubtitleText()))
            texts.push_back(video.SubtitleText());
        if (t == 1000) {
            // Corners are outside the alpha ellipse, the centre inside.
            EXPECT_LE(vt::Alpha(video.FramePixels()[0]), 8);
            EXPECT_GE(vt::Alpha(video.FramePixels()[240 * 640 + 320]), 247);
            EXPECT_EQ(audio::GetActivity(sounds->GetSoundHandle("Video", "demo1")), audio::kPlaying);
        }
    }
    EXPECT_EQ(listener.calls, 1);
    EXPECT_NEAR(t, 4000, 60); // 100 pictures at 25 fps
    EXPECT_EQ(texts, (std::vector<std::wstring> { L"A square on its way round", L"sound, alpha and subtitles\ntogether" }));
}

TEST_F(VideoPlayback, APictureDecodedAheadOnAnotherThreadPlaysAsOneDecodedAtTheFirstShow)
{
    struct Case {
        const char* colour;
        const char* alpha; // copied beside it as its alpha video, or null
        VideoColourKey key;
    };
    const Case cases[] = {
        { "count.ogv", nullptr, {} },
        { "count.ogv", "mask.ogv", {} },
        { "count_gaps.ogv", "mask_gaps.ogv", {} },
        { "quad.ogv", nullptr, { true, 0, 100, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour + std::string(c.alpha ? " with its alpha" : ""));
        // Each case gets its own folder, so an alpha video from one case is not found by the next.
        const std::string folder = dir.str() + "/" + std::to_string(&c - cases);
        std::filesystem::create_directories(folder);
        const std::string path = vt::CopyFixture(c.colour, folder, "clip.ogv");
        if (c.alpha)
            vt::CopyFixture(c.alpha, folder, "clip_bw.ogv");

        ENG_Video plain, ahead;
        bool prepared = false;
        // The join comes before any other use of ahead, so the video passes from one thread to the
        // other and is not used by both at once. It also makes prepared readable here.
        std::thread([&] { prepared = ahead.Prepare(path, nullptr, nullptr, c.key); }).join();
        ASSERT_TRUE(prepared);
        EXPECT_TRUE(ahead.IsPrepared());
        ASSERT_TRUE(plain.Load(path, nullptr, nullptr, nullptr, "plain1", c.key, {}));
        ASSERT_TRUE(ahead.Load(path, nullptr, nullptr, nullptr, "ahead1", c.key, {}));
        // Load keeps the picture decoded ahead; the first update uses it up, after which
        // IsPrepared is false.
        EXPECT_TRUE(ahead.IsPrepared());
        EXPECT_EQ(ahead.HasAlpha(), plain.HasAlpha());
        plain.Play();
        ahead.Play();
        // Paced steps, a stall and a catch-up, to the end.
        uint32_t t = 0;
        for (int step = 0; step < 40 && !plain.IsStopped(); ++step) {
            time.clock.ticks = t;
            plain.Update();
            ahead.Update();
            EXPECT_FALSE(ahead.IsPrepared());
            ASSERT_EQ(ahead.PictureNumber(), plain.PictureNumber()) << "at " << t << " ms";
            EXPECT_EQ(ahead.ShownFrames(), plain.ShownFrames());
            EXPECT_EQ(ahead.Elapsed(), plain.Elapsed());
            EXPECT_TRUE(ahead.FramePixels() == plain.FramePixels()) << "at " << t << " ms";
            // After the fourth step time jumps from 60 to 190 ms, so at 25 fps pictures 2, 3 and 4
            // fall due together. Forty steps reach 890 ms, enough for these clips to end.
            t += step == 3 ? 130 : 20;
        }
        EXPECT_TRUE(plain.IsStopped());
        EXPECT_TRUE(ahead.IsStopped());
        plain.Release();
        ahead.Release();
    }
    // A file with no first picture is left to the set-up, which tells why.
    const std::string broken = dir.str() + "/broken.ogv";
    std::ofstream(broken, std::ios::binary) << "OggS not a stream";
    ENG_Video failing;
    EXPECT_FALSE(failing.Prepare(broken, nullptr, nullptr, {}));
    EXPECT_FALSE(failing.IsPrepared());
    // A failed Prepare writes nothing about the file to the log; the Load that follows fails again
    // and reports it.
    EXPECT_EQ(Log().find("broken.ogv"), std::string::npos);
    EXPECT_FALSE(failing.Load(broken, nullptr, nullptr, nullptr, "broken1", {}, {}));
    EXPECT_NE(Log().find("broken.ogv"), std::string::npos);
    failing.Release();
}
