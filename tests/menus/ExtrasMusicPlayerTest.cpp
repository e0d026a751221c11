// The extras soundtrack player over the offline mixer: the mixed frames are
// the clock, so fades and track ends happen at known points of playing time.
#include "menus/ExtrasMusicPlayer.h"

#include "engine/sound/SoundManager.h"
#include "game/GameObjects.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestSupport.h"
#include "widgets/MessageDialogManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One rate serves for writing the sound files and for working out their lengths, so kRate * ms /
// 1000 is a count of samples per channel.
constexpr int kRate = 44100;
// Longer than the 1000 ms the volume tests mix, so a track is still playing when its fade is
// checked; mixing kTrackMs + 100 takes it past its end.
constexpr int kTrackMs = 1200;

// Each test starts with three tracks in "Extras", the "Menu" music playing at 0.75 and a player
// that has counted its tracks. Playing time moves on through Mix() alone, so a test decides
// exactly how far a track or a fade has come.
class ExtrasMusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sounds = &objects.MakeSound();
        // An ASSERT in SetUp leaves the function at once and gtest then skips the test body, so no
        // test runs on a half-built fixture.
        ASSERT_EQ(sounds->InitOffline(), 0);
        // 44100 * 1200 / 1000 gives 52920 samples. They are constant because the tests look at
        // activity, position and volume, not at the sound itself.
        const std::string track = test::WriteSound((dir.path() / "track.wav").string(), test::SoundFormat::WavFloat,
            kRate, 1, test::ConstantSamples(kRate * kTrackMs / 1000, 1, 0.25f));
        // Five seconds outlast the 1500 ms over which the menu music's return is measured.
        const std::string menu = test::WriteSound((dir.path() / "menu.wav").string(), test::SoundFormat::WavFloat,
            kRate, 1, test::ConstantSamples(kRate * 5, 1, 0.25f));
        // The three tracks share one file and differ in name alone, so they all last 1200 ms.
        for (int n = 1; n <= 3; ++n)
            ASSERT_EQ(sounds->AddSound("Extras", ExtrasMusicPlayer::TrackName(n), track), 0);
        ASSERT_EQ(sounds->AddSound("Menu", "Menu", menu), 0);
        sounds->SetChannelVolume("Menu", 0.75f);
        sounds->PlaySound("Menu", "Menu");
        messagesMade.Make();
        player = &music.Make();
        // The player learns the length of its list here. Next and Previous need that count to
        // wrap, so the call comes before any test body.
        ASSERT_EQ(player->FindTracks(), 3);
    }

    // The player and the message manager go first, while the sound manager held by objects still
    // exists.
    void TearDown() override
    {
        music.Reset();
        messagesMade.Reset();
        profiles.Reset();
        objects.Close();
    }

    // Moves the sound clock by ms of playing time and throws the samples away. The product is
    // taken in 64 bits before the division, and the buffer holds frames times channels floats.
    // Mix(0) asks for no frames, which leaves the clock where it is.
    static void Mix(int ms)
    {
        const uint32_t frames = uint32_t(int64_t(ms) * audio::OutputRate() / 1000);
        std::vector<float> out(size_t(frames) * size_t(audio::OutputChannels()));
        audio::MixOffline(out.data(), frames);
    }

    audio::Handle Stream(const std::string& channel, const std::string& sound)
    {
        return sounds->GetSoundHandle(channel, sound);
    }
    int Activity(int track) { return audio::GetActivity(Stream("Extras", ExtrasMusicPlayer::TrackName(track))); }
    int MenuActivity() { return audio::GetActivity(Stream("Menu", "Menu")); }
    float MenuVolume() { return audio::GetVolume(Stream("Menu", "Menu")); }

    test::TempDir dir;
    // The sound manager.
    GameObjects objects;
    // Points into objects and is not owned; it must not be used after objects.Close().
    SoundManager* sounds = nullptr;
    Owned<MessageDialogManager> messagesMade;
    Owned<ExtrasMusicPlayer> music;
    test::Players profiles;
    // Points at what music holds. A test that resets and remakes music has to set it again.
    ExtrasMusicPlayer* player = nullptr;
};

TEST_F(ExtrasMusicPlayerTest, NextAndPreviousWrapAroundThePlayList)
{
    // Tracks are numbered from 1. The step is a pointer to a member function, so one loop can
    // drive both directions.
    struct Case {
        int from;
        void (ExtrasMusicPlayer::*step)();
        int to;
    };
    const Case cases[] = {
        { 1, &ExtrasMusicPlayer::PlayNext, 2 },
        { 3, &ExtrasMusicPlayer::PlayNext, 1 },
        { 2, &ExtrasMusicPlayer::PlayPrevious, 1 },
        { 1, &ExtrasMusicPlayer::PlayPrevious, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to);
        player->Play(c.from);
        // Moves the track off its start. Track 1 has already played for 100 ms in the first case,
        // so position 0 when the second case returns to it shows a real restart.
        Mix(100);
        (player->*c.step)();
        EXPECT_EQ(player->currentTrack, c.to);
        EXPECT_EQ(player->soundName, ExtrasMusicPlayer::TrackName(c.to));
        EXPECT_EQ(Activity(c.to), audio::kPlaying);
        EXPECT_EQ(audio::GetPosition(Stream("Extras", player->soundName)), 0) << "from the start";
        EXPECT_EQ(Activity(c.from), audio::kStopped) << "the track before stops";
    }
}

TEST_F(ExtrasMusicPlayerTest, WithoutACurrentTrackOrWithoutTracksTheButtonsDoLittle)
{
    // With currentTrack at 0 there is nothing to step from, so neither call may start a track or
    // take over the menu music.
    player->PlayNext();
    player->PlayPrevious();
    EXPECT_EQ(player->currentTrack, 0);
    EXPECT_FALSE(player->extrasMode) << "the menu music was not touched";
    EXPECT_EQ(MenuActivity(), audio::kPlaying);
    EXPECT_EQ(player->TrackToCopy(-1), 1) << "Load with nothing current or selected copies track 1";
    // The argument is a list index counted from 0 and the answer a track number counted from 1, so
    // index 2 gives track 3.
    EXPECT_EQ(player->TrackToCopy(2), 3);

    player->PlaySelected(-1);
    EXPECT_EQ(player->currentTrack, 1) << "Play with nothing selected starts track 1";
    player->PlaySelected(2);
    EXPECT_EQ(player->currentTrack, 3);
    // With no selection the current track is taken, here 3; track 1 is the answer when there is no
    // current track either.
    EXPECT_EQ(player->TrackToCopy(-1), 3);

    // No "Track_1": an empty list, and Play, Next, Prev and Load do nothing.
    music.Reset();
    // The old player is gone before its sounds are removed, and the new one has to count again:
    // its list is empty because the count begins at "Track_1".
    for (int n = 1; n <= 3; ++n)
        sounds->RemoveSound("Extras", ExtrasMusicPlayer::TrackName(n));
    player = &music.Make();
    EXPECT_EQ(player->FindTracks(), 0);
    player->PlaySelected(-1);
    player->PlayNext();
    EXPECT_EQ(player->currentTrack, 0);
    EXPECT_FALSE(player->extrasMode);
    // 0 is no valid track number, so it can stand for nothing to copy.
    EXPECT_EQ(player->TrackToCopy(-1), 0);
}

TEST_F(ExtrasMusicPlayerTest, PlayAgainKeepsPlayingAndPlayAfterPauseResumesWhereItStopped)
{
    player->Play(2);
    Mix(200);
    const int64_t at = audio::GetPosition(Stream("Extras", "Track_2"));
    // If the track had not moved, a restart at 0 would look the same as playing on, and the
    // comparisons below would prove nothing.
    ASSERT_GT(at, 0);
    player->Play(2);
    EXPECT_EQ(audio::GetPosition(Stream("Extras", "Track_2")), at) << "not restarted";

    player->Pause();
    EXPECT_TRUE(player->paused);
    EXPECT_EQ(Activity(2), audio::kPaused);
    // Time passes for the mixer but not for the paused track, so the position must still equal the
    // one read before the pause.
    Mix(200);
    player->Play(2);
    EXPECT_FALSE(player->paused);
    EXPECT_EQ(Activity(2), audio::kPlaying);
    EXPECT_EQ(audio::GetPosition(Stream("Extras", "Track_2")), at) << "resumed where it was paused";

    // A pause belongs to the track it was made on: Play with the same number resumes, while Play
    // with another number stops the paused track and starts the new one.
    player->Pause();
    player->Play(1);
    EXPECT_EQ(player->currentTrack, 1) << "another track while paused starts that one";
    EXPECT_EQ(Activity(1), audio::kPlaying);
    EXPECT_EQ(Activity(2), audio::kStopped);
}

// The remembered menu volume is a fraction: 0.75 must come back as 0.75.
TEST_F(ExtrasMusicPlayerTest, TheMenuMusicWaitsAndClosingFadesItBackToItsVolume)
{
    player->Play(1);
    EXPECT_TRUE(player->extrasMode);
    EXPECT_FLOAT_EQ(player->menuVolume, 0.75f);
    EXPECT_EQ(MenuActivity(), audio::kPaused);
    // The fade in is complete after 1000 ms, and the 1200 ms track has not ended yet.
    Mix(1000);
    EXPECT_NEAR(audio::GetVolume(Stream("Extras", "Track_1")), 0.75f, 0.03f) << "faded in to the menu's volume";

    player->Stop(true);
    EXPECT_FALSE(player->extrasMode);
    EXPECT_EQ(Activity(1), audio::kStopped);
    EXPECT_EQ(player->currentTrack, 1) << "the track stays current";
    EXPECT_EQ(MenuActivity(), audio::kPlaying);
    // (played ms, the menu music's volume)
    const std::pair<int, float> rampIn[] = { { 0, 0.0f }, { 500, 0.375f }, { 1000, 0.75f }, { 1500, 0.75f } };
    // The table holds total times, so each pass mixes the difference: 0, 500, 500 and 500 ms. The
    // ramp is linear over 1000 ms, which gives 0.75 / 2 = 0.375 halfway, and the last row checks
    // that it then holds.
    int played = 0;
    for (auto [at, volume] : rampIn) {
        Mix(at - played);
        played = at;
        EXPECT_NEAR(MenuVolume(), volume, 0.03f) << at << " ms";
    }

    // Leaving for the bonus game: the window clears restoreMenu first.
    player->Play(2);
    EXPECT_EQ(MenuActivity(), audio::kPaused);
    // Stop() still ends the extras mode and the track, but this flag decides whether the menu
    // music is started again.
    player->restoreMenu = false;
    player->Stop(true);
    EXPECT_FALSE(player->extrasMode);
    EXPECT_EQ(Activity(2), audio::kStopped);
    EXPECT_EQ(MenuActivity(), audio::kPaused) << "the menu music stays paused";
}

// A "Menu" group without sounds answers -1, which as a fade target would
// fade the extras out and stop them; the profile's music volume stands in.
TEST_F(ExtrasMusicPlayerTest, WithoutMenuMusicTheProfilesMusicVolumeIsTheVolume)
{
    sounds->RemoveSound("Menu", "Menu");
    // Play() takes the volume when it starts, so the profile must hold 0.4 before that call.
    profiles.Reload().GetDefaultPlayer()->mMusicVol = 0.4f;
    player->Play(1);
    EXPECT_FLOAT_EQ(player->menuVolume, 0.4f);
    Mix(1000);
    EXPECT_EQ(Activity(1), audio::kPlaying);
    EXPECT_NEAR(audio::GetVolume(Stream("Extras", "Track_1")), 0.4f, 0.03f);
}

// SetPaused(true) acts on a playing track and remembers that in pausedBySystem; SetPaused(false)
// undoes just such a pause. A pause the player made therefore survives a loss and return of focus.
TEST_F(ExtrasMusicPlayerTest, FocusLossPausesOnlyWhatPlaysAndItsReturnResumesOnlyWhatTheSystemPaused)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool pauseAnswer;  // true: the system paused the music
        bool resumeAnswer; // true: the "Menu" group stays paused
        int activityAfter; // of track 1
    };
    // The two answers are independent. After a pause by the player the first is false, as there
    // was nothing left to pause, yet the second is true because the extras still hold the menu
    // music.
    const Case cases[] = {
        { "playing", [&] { player->Play(1); }, true, true, audio::kPlaying },
        { "paused by the player", [&] { player->Play(1); Mix(100); player->Pause(); }, false, true, audio::kPaused },
        { "nothing played", [] {}, false, false, audio::kStopped },
        // The menu music stays with the extras until the window closes.
        { "the track ended", [&] { player->Play(1); Mix(kTrackMs + 100); }, false, true, audio::kStopped },
        { "the window closed", [&] { player->Play(1); player->Stop(true); }, false, false, audio::kStopped },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the case before while the old state is still known; replacing the player first
        // would lose the record of what it has to stop and give back.
        player->Stop(true);
        *player = ExtrasMusicPlayer();
        // The fresh player has not counted its tracks, so the count from SetUp is put back by
        // hand.
        player->trackCount = 3;
        sounds->StopSound("Extras", "Track_1");
        c.arrange();
        const int64_t at = audio::GetPosition(Stream("Extras", "Track_1"));
        EXPECT_EQ(player->SetPaused(true), c.pauseAnswer);
        EXPECT_EQ(player->pausedBySystem, c.pauseAnswer);
        if (c.pauseAnswer) {
            EXPECT_TRUE(player->paused);
            EXPECT_EQ(Activity(1), audio::kPaused);
        }
        // Playing time goes by while the focus is away; a track that was really paused keeps its
        // position through it.
        Mix(100);
        EXPECT_EQ(player->SetPaused(false), c.resumeAnswer);
        EXPECT_FALSE(player->pausedBySystem);
        EXPECT_EQ(Activity(1), c.activityAfter);
        if (c.activityAfter == audio::kPlaying)
            EXPECT_EQ(audio::GetPosition(Stream("Extras", "Track_1")), at) << "resumed where it was";
    }
}

TEST_F(ExtrasMusicPlayerTest, ATrackThatEndsIsFollowedByTheNextOnlyInExtrasMode)
{
    player->Play(3);
    Mix(500);
    EXPECT_TRUE(player->Update());
    EXPECT_EQ(player->currentTrack, 3);

    // 500 + 1200 ms is past the end of the 1200 ms track. It stops by itself in the mixer, and the
    // player finds out at the next Update().
    Mix(kTrackMs);
    ASSERT_EQ(Activity(3), audio::kStopped);
    EXPECT_TRUE(player->Update()) << "the music goes on";
    EXPECT_EQ(player->currentTrack, 1) << "the first after the last";
    EXPECT_EQ(Activity(1), audio::kPlaying);

    player->Pause();
    // As much time as a whole track lasts, yet the paused track neither ends nor gives way to the
    // next.
    Mix(kTrackMs);
    EXPECT_TRUE(player->Update());
    EXPECT_EQ(player->currentTrack, 1) << "a paused track stays";

    player->Play(1);
    player->Stop(true);
    // The track is stopped here too, just as after its end. What keeps Update() from starting the
    // next one is that extrasMode is off.
    EXPECT_FALSE(player->Update()) << "after the window closed nothing moves on";
    EXPECT_EQ(player->currentTrack, 1);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(Activity(n), audio::kStopped) << n;
}

TEST_F(ExtrasMusicPlayerTest, ATrackThatCannotPlayIsReportedAndHoldsTheMusic)
{
    MessageDialogManager* messages = MessageDialogManager::Instance();
    // Removed after the tracks were counted, so the list still has three entries and Next runs
    // into one without a sound.
    sounds->RemoveSound("Extras", "Track_2");
    player->Play(1);
    player->PlayNext();
    ASSERT_EQ(messages->queue.size(), 1u);
    EXPECT_EQ(messages->queue.front().text, "CanNotPlayTrack");
    EXPECT_TRUE(messages->active) << "shown";
    EXPECT_EQ(player->currentTrack, 2) << "the list follows it";
    // A track that failed to start is not playing either. If Update() took that for a track's end,
    // it would move on or queue a further message on each frame.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(player->Update());
    EXPECT_EQ(player->currentTrack, 2) << "no run through the list on every frame";
    EXPECT_EQ(messages->queue.size(), 1u);
    player->PlayNext();
    EXPECT_EQ(player->currentTrack, 3);
    EXPECT_EQ(Activity(3), audio::kPlaying);
    EXPECT_FALSE(player->paused);
}

TEST(ExtrasMusicPlayerWithoutSound, EveryPlayRequestSaysItCannotPlay)
{
    // Both ways of having no sound, no manager at all and one that was never started, must give
    // the same result.
    for (bool manager : { false, true }) {
        SCOPED_TRACE(manager ? "sound manager not started" : "no sound manager");
        GameObjects objects;
        if (manager)
            objects.MakeSound(); // never started: sound is off
        Owned<ExtrasMusicPlayer> music;
        ExtrasMusicPlayer* player = &music.Make();
        Owned<MessageDialogManager> messagesMade;
        MessageDialogManager* messages = &messagesMade.Make();
        player->Play(1);
        ASSERT_EQ(messages->queue.size(), 1u);
        EXPECT_EQ(messages->queue.front().text, "CanNotPlayTrack");
        EXPECT_TRUE(messages->active);
        EXPECT_TRUE(player->extrasMode);
        // Set by hand so that IsPlaying() has a current track to answer for.
        player->currentTrack = 1;
        EXPECT_TRUE(player->IsPlaying()) << "counts as playing while sound is off";
        player->Stop(true);
        EXPECT_FALSE(player->extrasMode);
        // Everything is taken down inside the loop, so the second pass starts with an empty
        // message queue and can expect exactly one message again.
        music.Reset();
        messagesMade.Reset();
        objects.Close();
    }
}

} // namespace
