/*
 * Drives playlists built from small XML texts over short wave files and checks their states, the
 * song they stand on and the streams that sound. A test registers its songs first, because a
 * playlist keeps only songs the sound manager knows, then loads the XML, starts a playlist and
 * steps frames. One frame moves the mixer, the named timers and the playlists by 10 ms, so
 * durations are checked as frame counts with a small tolerance: 200 ms is about 20 frames. The
 * last test needs no sound and checks which flag combinations count as states.
 */
#include "tests/engine/sound/SoundTestSupport.h"

#include "app/Random.h"

#include <tinyxml2.h>

#include <map>
#include <set>

namespace {

using namespace pl;

// Songs are offline streams; game time moves in 10 ms frames: the mixer,
// the named timers and the playlists advance together.
struct PlaylistTest : soundtest::SoundFixture {
    test::ScopedClock clock;
    // The constant seed makes shuffles and random pauses draw the same numbers in each run, so a
    // failure can be repeated.
    Random random {1234};
    // The fixture's own manager, separate from PlaylistManager::Instance(), so playlists loaded in
    // one test are gone in the next.
    PlaylistManager playlists;

    void SetUp() override
    {
        // The base goes first because it provides `sounds`, which the offline start below uses.
        SoundFixture::SetUp();
        InstallRandom(&random);
        ASSERT_EQ(sounds->InitOffline(), 0);
        TimerManager::Instance()->ResumeAll();
    }
    void TearDown() override
    {
        // The generator is a member and dies with the fixture, so the installed pointer is
        // withdrawn before that.
        InstallRandom(nullptr);
        SoundFixture::TearDown();
    }

    // Registers songs "a", "b", ... of the given lengths in "Music".
    void Songs(std::initializer_list<double> seconds)
    {
        // The names follow the order of the lengths: {0.3, 0.2} gives "a" from a.wav with 300 ms
        // and "b" from b.wav with 200 ms.
        char name = 'a';
        for (double s : seconds) {
            std::string n(1, name++);
            ASSERT_EQ(sounds->AddSound("Music", n, Wav(n + ".wav", s)), 0);
        }
    }

    // Returns playlist "p" whatever the XML declares; a test that uses other ids has to look them
    // up with Find. Repeated calls add to the same manager.
    Playlist* Load(const std::string& xml)
    {
        tinyxml2::XMLDocument doc;
        EXPECT_EQ(doc.Parse(("<Playlists>" + xml + "</Playlists>").c_str()), tinyxml2::XML_SUCCESS);
        EXPECT_TRUE(playlists.LoadPlaylists(doc.RootElement()));
        return playlists.Find("p");
    }

    // The order matters: the playlists are updated last, so they see streams that ended and timers
    // that ran out within this same frame. `paused` reaches only the playlists; the mixer and the
    // timers go on.
    void Frames(int count, bool paused = false)
    {
        for (int i = 0; i < count; ++i) {
            Mix(10);
            TimerManager::Instance()->Update(10);
            playlists.Update(paused);
        }
    }

    // Runs frames until the playlist reaches a state (at most `limit`);
    // answers the frames it took, -1 when it never did.
    int Until(Playlist* p, const PlaylistState& state, int limit = 1000)
    {
        // The state is checked before a frame is run, so a playlist already there gives 0. The
        // check after the loop covers a state reached by the very last frame, which gives `limit`.
        for (int i = 0; i < limit; ++i) {
            if (p->State() == state)
                return i;
            Frames(1);
        }
        return p->State() == state ? limit : -1;
    }

    int Activity(const std::string& song) { return audio::GetActivity(sounds->GetSoundHandle("Music", song)); }
    // A playlist that has no current song gives "<end>", which no registered song is called.
    std::string Current(Playlist* p) { return p->CurrentSong() ? p->CurrentSong()->name : "<end>"; }
    // Songs whose streams play now.
    std::set<std::string> Playing()
    {
        // Names a test has not registered are skipped by FindSound, so the fixed list serves tests
        // with one song as well as those with five.
        std::set<std::string> out;
        for (const char* n : {"a", "b", "c", "d", "e"})
            if (sounds->FindSound("Music", n) && Activity(n) == audio::kPlaying)
                out.insert(n);
        return out;
    }
};

TEST_F(PlaylistTest, SongsFollowEachOtherAndTheEndWithoutLoopStops)
{
    Songs({0.3, 0.2});
    Playlist* p = Load("<Playlist id='p' channel='Music'><Sound Name='a'/><Sound Name='b'/></Playlist>");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Songs().size(), 2u);
    // Wav takes seconds while a song's length is in milliseconds, so 0.3 becomes 300.
    EXPECT_NEAR(p->Songs()[0].length, 300.0, 1e-6);
    EXPECT_TRUE(playlists.Play("p"));
    EXPECT_EQ(p->State(), PL_PLAY);
    EXPECT_EQ(Playing(), std::set<std::string>{"a"});
    // 320 ms is past the 300 ms of "a" and well before "b" ends at about 500 ms.
    Frames(32);
    EXPECT_EQ(Current(p), "b");
    EXPECT_EQ(Playing(), std::set<std::string>{"b"});
    // Until gives -1 when the state never comes, so "at least 0" only asks that it is reached
    // within 1000 frames.
    EXPECT_GE(Until(p, PL_STOP), 0);
    EXPECT_EQ(Playing(), std::set<std::string>{});
    EXPECT_FALSE(playlists.Play("nope"));
}

TEST_F(PlaylistTest, PlayWhilePlayingChangesNothing)
{
    Songs({0.3, 0.3, 0.3});
    Playlist* p = Load("<Playlist id='p' channel='Music'><Sound Name='a'/><Sound Name='b'/><Sound Name='c'/>"
                       "</Playlist>");
    playlists.Play("p");
    Frames(35); // into "b"
    ASSERT_EQ(Current(p), "b");
    EXPECT_TRUE(playlists.Play("p"));
    EXPECT_EQ(Current(p), "b");
    EXPECT_EQ(Playing(), std::set<std::string>{"b"});
    // The run is now at 650 ms: "b" ended at about 600 ms and "c" lasts until about 900 ms.
    Frames(30);
    EXPECT_EQ(Current(p), "c");
    EXPECT_EQ(Playing(), std::set<std::string>{"c"});
}

TEST_F(PlaylistTest, FadesInAndOutAroundEverySong)
{
    Songs({0.5, 0.5});
    // Set to something other than 1 so that the end of the fade shows it aims at the channel's
    // volume, not at full volume.
    sounds->SetChannelVolume("Music", 0.8f);
    Playlist* p = Load("<Playlist id='p' channel='Music' fadeTime='100'><Sound Name='a'/><Sound Name='b'/>"
                       "</Playlist>");
    playlists.Play("p");
    EXPECT_EQ(p->State(), PL_FADEPLAY);
    audio::Handle a = sounds->GetSoundHandle("Music", "a");
    EXPECT_FLOAT_EQ(audio::GetVolume(a), 0.0f);
    int fadeIn = Until(p, PL_PLAY);
    // The fade time of 100 ms is 10 frames.
    EXPECT_NEAR(fadeIn, 10, 2);
    EXPECT_FLOAT_EQ(audio::GetVolume(a), 0.8f);
    // Within the fade time of its end the song fades out and stops.
    int untilFadeOut = Until(p, PL_FADEPLAY);
    // The song lasts 500 ms and its fade out starts 100 ms before the end, which is 400 ms or 40
    // frames after the start. Both counts are added because the second one begins where the first
    // stopped.
    EXPECT_NEAR(fadeIn + untilFadeOut, 40, 3);
    Frames(5);
    EXPECT_LT(audio::GetVolume(a), 0.8f);
    // With the 5 frames before, 130 ms have passed since the fade out began, more than its 100 ms,
    // so "a" is done and "b" is inside its own fade in.
    Frames(8);
    EXPECT_EQ(Current(p), "b");
    EXPECT_EQ(Activity("a"), audio::kStopped);
    EXPECT_EQ(p->State(), PL_FADEPLAY); // "b" fading in
    EXPECT_GE(Until(p, PL_STOP), 0);
}

// 50 ms of song cannot hold a 100 ms fade, so the fade in is left out: the volume is right from
// the start, nothing slides and the state is PL_PLAY instead of PL_FADEPLAY.
TEST_F(PlaylistTest, ASongShorterThanTheFadePlaysAtItsVolume)
{
    Songs({0.05});
    sounds->SetChannelVolume("Music", 0.6f);
    Playlist* p = Load("<Playlist id='p' channel='Music' fadeTime='100'><Sound Name='a'/></Playlist>");
    playlists.Play("p");
    audio::Handle a = sounds->GetSoundHandle("Music", "a");
    EXPECT_FLOAT_EQ(audio::GetVolume(a), 0.6f);
    EXPECT_FALSE(audio::IsSliding(a));
    EXPECT_EQ(p->State(), PL_PLAY);
}

TEST_F(PlaylistTest, PauseAndResumeWithAndWithoutFade)
{
    // Two seconds are enough for the song not to end by itself during the pauses and fades below.
    Songs({2.0});
    Playlist* p = Load("<Playlist id='p' channel='Music' fadeTime='100'><Sound Name='a'/></Playlist>");
    playlists.Play("p");
    Until(p, PL_PLAY);
    EXPECT_TRUE(playlists.Pause("p", true));
    EXPECT_EQ(p->State(), PL_FADEPAUSE);
    // The fade takes about 10 frames; the lower bound of 8 shows that the pause waited for it, and
    // it also rejects the -1 of a state never reached.
    EXPECT_GE(Until(p, PL_PAUSED), 8);
    EXPECT_EQ(Activity("a"), audio::kPaused);
    // Kept to show that the stream stands still, and does not merely report a pause, while 200 ms
    // of frames go by.
    int64_t position = audio::GetPosition(sounds->GetSoundHandle("Music", "a"));
    Frames(20); // a paused playlist is not visited
    EXPECT_EQ(p->State(), PL_PAUSED);
    EXPECT_EQ(audio::GetPosition(sounds->GetSoundHandle("Music", "a")), position);
    EXPECT_TRUE(playlists.Pause("p", false));
    EXPECT_EQ(p->State(), PL_FADEPLAY);
    EXPECT_EQ(Activity("a"), audio::kPlaying);
    EXPECT_GE(Until(p, PL_PLAY), 8);

    // Without a fade time the song pauses at once.
    playlists.Stop("p");
    // Playlist "q" below uses the same stream "a", so the fade out of "p" has to finish before "q"
    // starts it.
    Until(p, PL_STOP);
    Playlist* q = Load("<Playlist id='q' channel='Music'><Sound Name='a'/></Playlist>");
    // Load answered with "p", so the pointer is replaced by the playlist just declared.
    q = playlists.Find("q");
    playlists.Play("q");
    // A fade is asked for, but "q" has no fade time, so no PL_FADEPAUSE comes in between.
    playlists.Pause("q", true);
    EXPECT_EQ(q->State(), PL_PAUSED);
    EXPECT_EQ(Activity("a"), audio::kPaused);
    playlists.Pause("q", false);
    EXPECT_EQ(q->State(), PL_PLAY);
    EXPECT_FALSE(playlists.Pause("nope", true));
}

TEST_F(PlaylistTest, FixedPauseBetweenSongsAndBeforeALoopedFirstSong)
{
    Songs({0.2, 0.2});
    Playlist* p = Load("<Playlist id='p' channel='Music' loop='1' pauseAfter='500'>"
                       "<Sound Name='a'/><Sound Name='b'/></Playlist>");
    // The timer behind the pauses is named after the playlist's id with "_playlist" added; it
    // exists as soon as the playlist is loaded.
    ASSERT_TRUE(TimerManager::Instance()->HasTimer("p_playlist", TimerSpace::Playlist));
    playlists.Play("p");
    EXPECT_EQ(p->State(), PL_PLAY); // the first song of a start plays at once
    int toDelay = Until(p, PL_DELAY);
    EXPECT_NEAR(toDelay, 20, 2);
    // The playlist moves to the next song before it waits, so during the pause the current song is
    // the one to come, though nothing sounds.
    EXPECT_EQ(Current(p), "b");
    EXPECT_EQ(Playing(), std::set<std::string>{});
    EXPECT_NEAR(Until(p, PL_PLAY), 50, 2);
    EXPECT_EQ(Playing(), std::set<std::string>{"b"});
    // Through the loop the first song waits its pause too.
    EXPECT_NEAR(Until(p, PL_DELAY), 20, 2);
    EXPECT_EQ(Current(p), "a");
    EXPECT_NEAR(Until(p, PL_PLAY), 50, 2);
    EXPECT_EQ(Playing(), std::set<std::string>{"a"});
}

TEST_F(PlaylistTest, PauseBeforeFirstWaitsAtTheStart)
{
    Songs({0.2});
    Playlist* p = Load("<Playlist id='p' channel='Music' pauseAfter='300' pauseBeforeFirst='1'>"
                       "<Sound Name='a'/></Playlist>");
    // The same pauseAfter without pauseBeforeFirst would start "a" at once, as the test above
    // shows; here the 300 ms, or 30 frames, come first.
    playlists.Play("p");
    EXPECT_EQ(p->State(), PL_DELAY);
    EXPECT_NEAR(Until(p, PL_PLAY), 30, 2);
}

TEST_F(PlaylistTest, RandomPausesStayInTheirRange)
{
    Songs({0.1});
    // The pauseAfter of 1 ms is there because without one no timer is made; the waits themselves
    // come from the range.
    Playlist* p = Load("<Playlist id='p' channel='Music' loop='1' pauseAfter='1' pauseAfterRandMin='200' "
                       "pauseAfterRandMax='600'><Sound Name='a'/></Playlist>");
    playlists.Play("p");
    std::set<int> waits;
    for (int round = 0; round < 12; ++round) {
        ASSERT_GE(Until(p, PL_DELAY), 0);
        int wait = Until(p, PL_PLAY);
        // A range of 200 to 600 ms is 20 to 60 frames; one frame is allowed on either side.
        EXPECT_GE(wait, 19) << round;
        EXPECT_LE(wait, 61) << round;
        // Waits are grouped by five frames, so 20 to 24 all count as 4. Four different groups
        // therefore mean a real spread and not a jitter of one frame.
        waits.insert(wait / 5);
    }
    EXPECT_GT(waits.size(), 3u); // not one fixed value
}

TEST_F(PlaylistTest, RandomRangeWithoutPauseOrWithMinNotBelowMax)
{
    Songs({0.1, 0.1});
    // No pauseAfter: no timer, so never a pause whatever the range says.
    Load("<Playlist id='p' channel='Music' pauseAfterRandMin='200' pauseAfterRandMax='600'>"
         "<Sound Name='a'/><Sound Name='b'/></Playlist>"
         "<Playlist id='q' channel='Music' pauseAfter='300' pauseAfterRandMin='1000' pauseAfterRandMax='1000'>"
         "<Sound Name='a'/><Sound Name='b'/></Playlist>");
    EXPECT_FALSE(TimerManager::Instance()->HasTimer("p_playlist", TimerSpace::Playlist));
    // For "q" the minimum equals the maximum, 1000 each, and that is already refused.
    EXPECT_TRUE(Logged("Playlist Manager: Min > Max Random Timer:\"q"));
    Playlist* p = playlists.Find("p");
    playlists.Play("p");
    // 150 ms reach over the end of "a" at 100 ms, where a pause would have shown itself.
    for (int i = 0; i < 15; ++i) {
        EXPECT_FALSE(p->State().delay);
        Frames(1);
    }
    EXPECT_EQ(Current(p), "b");
    // Both playlists use the same two streams, so "p" is stopped before "q" is watched.
    playlists.Stop("p");
    // The fixed pause stays when the range is refused.
    Playlist* q = playlists.Find("q");
    playlists.Play("q");
    ASSERT_GE(Until(q, PL_DELAY), 0);
    EXPECT_NEAR(Until(q, PL_PLAY), 30, 2);
}

TEST_F(PlaylistTest, PausingDuringTheDelayHoldsTheTimer)
{
    Songs({0.1, 0.1});
    Playlist* p = Load("<Playlist id='p' channel='Music' pauseAfter='400'><Sound Name='a'/><Sound Name='b'/>"
                       "</Playlist>");
    playlists.Play("p");
    ASSERT_GE(Until(p, PL_DELAY), 0);
    // 100 of the 400 ms are used up here, which leaves 300 ms for the check at the end.
    Frames(10);
    playlists.Pause("p", true);
    EXPECT_EQ(p->State(), PL_DELAYPAUSED);
    // A full second, far more than the 300 ms left; a timer still running would have ended the
    // delay.
    Frames(100);
    EXPECT_EQ(p->State(), PL_DELAYPAUSED);
    EXPECT_EQ(Playing(), std::set<std::string>{});
    playlists.Pause("p", false);
    EXPECT_EQ(p->State(), PL_DELAY);
    EXPECT_NEAR(Until(p, PL_PLAY), 30, 2); // the rest of the pause
    EXPECT_EQ(Playing(), std::set<std::string>{"b"});
}

TEST_F(PlaylistTest, StopWithoutIdStopsEveryStartedPlaylist)
{
    Songs({2.0, 2.0, 2.0});
    Load("<Playlist id='p' channel='Music' fadeTime='100'><Sound Name='a'/></Playlist>"
         "<Playlist id='q' channel='Music' fadeTime='100'><Sound Name='b'/></Playlist>"
         "<Playlist id='r' channel='Music'><Sound Name='c'/></Playlist>");
    Playlist *p = playlists.Find("p"), *q = playlists.Find("q"), *r = playlists.Find("r");
    playlists.Play("p");
    playlists.Play("q");
    playlists.Play("r");
    // 150 ms let the 100 ms fades in of "p" and "q" finish, so both are plainly playing before one
    // is paused.
    Frames(15);
    playlists.Pause("q", true);
    Until(q, PL_PAUSED);
    EXPECT_TRUE(playlists.Stop(""));
    EXPECT_EQ(p->State(), PL_FADESTOP); // fades out
    EXPECT_EQ(q->State(), PL_STOP);     // paused: stopped at once
    EXPECT_EQ(Activity("b"), audio::kStopped);
    EXPECT_EQ(r->State(), PL_STOP);
    EXPECT_GE(Until(p, PL_STOP), 8);
    EXPECT_EQ(Playing(), std::set<std::string>{});
}

TEST_F(PlaylistTest, ShuffleSpreadsEverySongOncePerRound)
{
    Songs({0.05, 0.05, 0.05, 0.05, 0.05});
    Playlist* p = Load("<Playlist id='p' channel='Music' shuffle='1' loop='1'>"
                       "<Sound Name='a'/><Sound Name='b'/><Sound Name='c'/><Sound Name='d'/><Sound Name='e'/>"
                       "</Playlist>");
    playlists.Play("p");
    std::vector<std::string> order {Current(p)};
    while (order.size() < 10) {
        Frames(1);
        // Only a change of song is recorded, not each frame, since a 50 ms song stays current for
        // several frames.
        if (Current(p) != order.back())
            order.push_back(Current(p));
    }
    // Five different names among the first five entries mean that no song came twice in the round;
    // the same holds for the second round.
    std::set<std::string> first(order.begin(), order.begin() + 5), second(order.begin() + 5, order.end());
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(second.size(), 5u);
    // A shuffle may by chance give the written order; with the fixed seed the outcome does not
    // vary between runs.
    EXPECT_NE(std::vector<std::string>(order.begin(), order.begin() + 5),
              (std::vector<std::string> {"a", "b", "c", "d", "e"}));
}

TEST_F(PlaylistTest, BoardPauseFreezesTheUpdate)
{
    Songs({0.1, 0.1});
    Playlist* p = Load("<Playlist id='p' channel='Music'><Sound Name='a'/><Sound Name='b'/></Playlist>");
    playlists.Play("p");
    // The mixer runs on for 200 ms and "a" ends after 100 ms, but the playlist is not told. One
    // unpaused frame is then enough to move on.
    Frames(20, true);
    EXPECT_EQ(Current(p), "a");
    EXPECT_EQ(p->State(), PL_PLAY); // as it was, though the song ended
    Frames(1);
    EXPECT_EQ(Current(p), "b");
}

TEST_F(PlaylistTest, SaveAndRestore)
{
    Songs({2.0, 2.0, 2.0});
    Load("<Playlist id='p' channel='Music' fadeTime='100' loop='1' pauseAfter='250'><Sound Name='a'/></Playlist>"
         "<Playlist id='q' channel='Music'><Sound Name='b'/></Playlist>"
         "<Playlist id='r' channel='Music' shuffle='1'><Sound Name='c'/></Playlist>");
    playlists.Play("p");
    playlists.Play("q");
    playlists.Pause("q", true);
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* root = doc.NewElement("Playlists");
    doc.InsertEndChild(root);
    EXPECT_TRUE(playlists.SaveState(root));
    tinyxml2::XMLPrinter printer(nullptr, true);
    doc.Print(&printer);
    // Playlist "r" was never started and is not written. The paused attribute appears only for
    // "q", and the compact printer leaves out white space, so the text can be compared as a whole.
    EXPECT_EQ(std::string(printer.CStr()),
              "<Playlists><Playlist id=\"p\" shuffle=\"0\" loop=\"1\" fadeTime=\"100\" channel=\"Music\" "
              "pauseAfter=\"250\"/><Playlist id=\"q\" shuffle=\"0\" loop=\"0\" fadeTime=\"0\" channel=\"Music\" "
              "pauseAfter=\"0\" paused=\"1\"/></Playlists>");
    EXPECT_FALSE(playlists.SaveState(nullptr));

    // What the saved game does: stop everything, then restore.
    playlists.Stop("");
    // "p" has a fade time of 100 ms, and 150 ms let it come to rest before the restore.
    Frames(15);
    tinyxml2::XMLDocument saved;
    saved.Parse("<Playlists><Playlist id='p' paused='1' fadeTime='50'/><Playlist id='q'/>"
                "<Playlist id='unknown'/></Playlists>");
    // The unknown id is passed over and does not turn the answer into a failure.
    EXPECT_TRUE(playlists.LoadState(saved.RootElement()));
    Playlist *p = playlists.Find("p"), *q = playlists.Find("q");
    EXPECT_EQ(p->State(), PL_FADEPAUSE); // started, then paused with a fade
    // A fade of 50 ms is 5 frames; the bound leaves two frames of tolerance.
    EXPECT_GE(Until(p, PL_PAUSED), 3);
    EXPECT_EQ(q->State(), PL_PLAY);
    EXPECT_EQ(Current(q), "b");
    EXPECT_FALSE(playlists.LoadState(nullptr));
}

TEST_F(PlaylistTest, LoadingWarnsAndSkipsWhatItCannotUse)
{
    Songs({0.2});
    Load("<Playlist channel='Music'><Sound Name='a'/></Playlist>"
         "<Playlist id='p' channel='Music' pauseAfter='100'><Sound Name='a'/><Sound Name='zz'/><Sound/>"
         " <Sound Name='a' Channel='Sound'/></Playlist>"
         "<Playlist id='p' channel='Music' pauseAfter='100'><Sound Name='a'/><Sound Name='a'/></Playlist>"
         "<Playlist id='empty' channel='Music'/>");
    EXPECT_TRUE(Logged("!Warning: Playlist Manager: Don't load stream p"));
    EXPECT_TRUE(Logged("!Warning: Playlist Manager: Duplication playlist p"));
    // One song shows two things: the unusable entries of the first "p" were skipped, and the
    // second "p", which has two usable ones, did not replace it.
    EXPECT_EQ(playlists.Find("p")->Songs().size(), 1u);
    // The dropped declaration left no timer behind.
    EXPECT_TRUE(TimerManager::Instance()->HasTimer("p_playlist", TimerSpace::Playlist));
    EXPECT_FALSE(TimerManager::Instance()->HasTimer("p_playlist_dupl", TimerSpace::Playlist));
    EXPECT_FALSE(Logged("Duplication playlist Timer"));
    EXPECT_FALSE(playlists.Play("empty"));
    EXPECT_FALSE(playlists.LoadPlaylists(nullptr));

    // A timer name taken by someone else gets the "_dupl" one, running.
    TimerManager::Instance()->AddTimer("t_playlist", false, TimerSpace::Playlist);
    Load("<Playlist id='t' channel='Music' pauseAfter='100'><Sound Name='a'/></Playlist>");
    EXPECT_TRUE(Logged("Playlist Manager: Duplication playlist Timer:\"t_playlist_dupl"));
    EXPECT_TRUE(TimerManager::Instance()->IsRunning("t_playlist_dupl", TimerSpace::Playlist));
}

// The sound manager gone (the game's close), the playlists still step,
// pause, stop and start without sound and make no manager; loaded without
// one, a playlist has no songs, as with sound off.
TEST_F(PlaylistTest, WithoutASoundManagerThePlaylistsGoOnSilentAndMakeNone)
{
    Songs({0.3, 0.3});
    Load("<Playlist id='p' channel='Music' fadeTime='50'><Sound Name='a'/><Sound Name='b'/></Playlist>");
    Playlist* p = playlists.Find("p");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(playlists.Play("p"));
    Frames(5);
    // Destroys the sound manager in the middle of a song; the fixture's pointer is cleared with
    // it, as it would point to nothing.
    soundsMade.Reset();
    sounds = nullptr;
    for (int i = 0; i < 40; ++i) {
        // Timers and playlists are stepped directly instead of through Frames, which would also
        // mix sound.
        TimerManager::Instance()->Update(10);
        playlists.Update(false);
        if (i == 10)
            playlists.Pause("p", true);
        if (i == 20)
            playlists.Pause("p", false);
    }
    playlists.Stop("p");
    playlists.Play("p");
    playlists.Update(false);
    // Peek only looks and does not create, so null proves that none of the calls above brought a
    // manager back.
    EXPECT_EQ(SoundManager::Peek(), nullptr);

    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse("<Playlists><Playlist id='q' channel='Music'><Sound Name='a'/></Playlist></Playlists>"),
        tinyxml2::XML_SUCCESS);
    // Loading still succeeds and the playlist can be found; only its songs are left out, and so it
    // cannot be played.
    EXPECT_TRUE(playlists.LoadPlaylists(doc.RootElement()));
    ASSERT_NE(playlists.Find("q"), nullptr);
    EXPECT_TRUE(playlists.Find("q")->Songs().empty());
    EXPECT_FALSE(playlists.Play("q"));
    EXPECT_EQ(SoundManager::Peek(), nullptr);
}

TEST(PlaylistStates, FourteenNamedCombinationsAreKnown)
{
    int known = 0;
    for (int bits = 0; bits < 32; ++bits) {
        // Each of the five bits sets one flag, so the loop visits all 32 combinations. For example
        // 3 sets the first two flags, the pair rejected at the end.
        PlaylistState s {bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16)};
        if (IsKnownPlaylistState(s)) {
            ++known;
            // Being known and having a name must go together, so a state added to one has to be
            // added to the other.
            EXPECT_STRNE(PlaylistStateName(s), "unknown");
        }
    }
    EXPECT_EQ(known, 14);
    EXPECT_FALSE(IsKnownPlaylistState({true, true, false, false, false}));
}

} // namespace
