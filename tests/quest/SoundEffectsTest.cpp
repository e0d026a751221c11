// The sound and playlist effects of quest tasks acting on the sound manager
// (mixed offline) and the playlists.
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUSoundEffects.h"
#include "quest/QUTask.h"

#include "tests/engine/sound/SoundTestSupport.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Mixes offline, so sound time moves on when a test calls Mix, and positions and fades can be
// checked without waiting. The sounds sit on two channels, which lets a test act on one channel
// and look at the other.
struct SoundEffectsTest : soundtest::SoundFixture {
    void SetUp() override
    {
        SoundFixture::SetUp();
        ASSERT_EQ(sounds->InitOffline(), 0);
        TimerManager::Instance()->ResumeAll();
        ASSERT_EQ(sounds->AddSound("Sound", "chime", Wav("chime.wav", 1.0)), 0);
        ASSERT_EQ(sounds->AddSound("Sound", "bell", Wav("bell.wav", 1.0)), 0);
        ASSERT_EQ(sounds->AddSound("Music", "theme", Wav("theme.wav", 1.0)), 0);
    }
    void TearDown() override
    {
        // The quest singletons go before the sound fixture, so a level or mode set by one test
        // does not reach the next.
        QUItemManager::DeleteInstance();
        QULevelManager::DeleteInstance();
        SoundFixture::TearDown();
    }

    // Builds a task as the effects read it: taskID picks the effect, text names the sound or
    // playlist, destID the channel. The numbers depend on the effect: for playing, val is loop and
    // val1 restart; for fading, val is 1 for in and 0 for out and val1 the length in milliseconds;
    // for pausing a playlist, val is 1 to pause and 0 to resume.
    static QUTask Task(const std::string& effect, const std::string& text, const std::string& channel, int val = 0,
        int val1 = 0)
    {
        QUTask task;
        task.taskID = effect;
        task.text = text;
        task.destID = channel;
        task.val = val;
        task.val1 = val1;
        return task;
    }

    int Activity(const std::string& channel, const std::string& name)
    {
        return audio::GetActivity(sounds->GetSoundHandle(channel, name));
    }
    double Position(const std::string& channel, const std::string& name)
    {
        int error = 0;
        // The position is in seconds: after Mix(200) a sound started from the beginning stands
        // near 0.2.
        return sounds->GetSoundTime(channel, name, &error, true);
    }
};

TEST_F(SoundEffectsTest, PlayStopAndFadeActOnTheNamedSoundOrTheWholeChannel)
{
    // Both spellings of each effect.
    EXPECT_TRUE(RunSoundEffect(Task("playSound", "chime", "Sound")));
    EXPECT_EQ(Activity("Sound", "chime"), audio::kPlaying);
    EXPECT_FALSE(audio::GetLoop(sounds->GetSoundHandle("Sound", "chime")));
    Mix(200);
    // Without restart a playing sound goes on; with it, it starts again.
    EXPECT_TRUE(RunSoundEffect(Task("PlaySound", "chime", "Sound", 1)));
    // Still near 0.2, so the second play request did not rewind the sound, yet it did switch
    // looping on.
    EXPECT_GT(Position("Sound", "chime"), 0.15);
    EXPECT_TRUE(audio::GetLoop(sounds->GetSoundHandle("Sound", "chime")));
    EXPECT_TRUE(RunSoundEffect(Task("playSound", "chime", "Sound", 0, 1)));
    // With val1 at 1 the sound is back near 0, because nothing has been mixed since the restart.
    EXPECT_LT(Position("Sound", "chime"), 0.05);

    EXPECT_TRUE(RunSoundEffect(Task("stopSound", "chime", "Sound")));
    EXPECT_EQ(Activity("Sound", "chime"), audio::kStopped);

    RunSoundEffect(Task("playSound", "chime", "Sound"));
    // Both sounds must be playing, or the stop with an empty name would not show that it reaches
    // the whole channel.
    RunSoundEffect(Task("playSound", "bell", "Sound"));
    EXPECT_TRUE(RunSoundEffect(Task("StopSound", "", "Sound")));
    EXPECT_EQ(Activity("Sound", "chime"), audio::kStopped);
    EXPECT_EQ(Activity("Sound", "bell"), audio::kStopped);

    // A fade-out ends in a stop; a fade-in of a playing sound rises from
    // silence to the channel's volume.
    RunSoundEffect(Task("playSound", "chime", "Sound", 0, 1));
    EXPECT_TRUE(RunSoundEffect(Task("fadeSound", "chime", "Sound", 0, 100)));
    // Mixing 200 ms runs past the end of the 100 ms fade, where the stop takes place.
    Mix(200);
    EXPECT_EQ(Activity("Sound", "chime"), audio::kStopped);
    // Set before the fade-in, so that the level it rises to is 0.5.
    sounds->SetChannelVolume("Sound", 0.5f);
    RunSoundEffect(Task("playSound", "chime", "Sound", 0, 1));
    EXPECT_TRUE(RunSoundEffect(Task("FadeSound", "chime", "Sound", 1, 100)));
    // Read before any mixing, while the fade is still at its start.
    EXPECT_LT(audio::GetVolume(sounds->GetSoundHandle("Sound", "chime")), 0.1f);
    Mix(200);
    EXPECT_EQ(Activity("Sound", "chime"), audio::kPlaying);
    EXPECT_NEAR(audio::GetVolume(sounds->GetSoundHandle("Sound", "chime")), 0.5f, 0.01f);
    // Without a name the whole channel fades.
    RunSoundEffect(Task("playSound", "bell", "Sound"));
    // An empty text with the channel given fades chime and bell together, as it does for stopping.
    EXPECT_TRUE(RunSoundEffect(Task("fadeSound", "", "Sound", 0, 100)));
    Mix(200);
    EXPECT_EQ(Activity("Sound", "chime"), audio::kStopped);
    EXPECT_EQ(Activity("Sound", "bell"), audio::kStopped);

    // An empty name plays nothing; a sound or channel the list lacks changes
    // nothing either.
    EXPECT_TRUE(RunSoundEffect(Task("playSound", "", "Music")));
    EXPECT_TRUE(RunSoundEffect(Task("playSound", "nothing", "Sound")));
    EXPECT_TRUE(RunSoundEffect(Task("playSound", "chime", "Nowhere")));
    // The three calls above returned true although nothing started: the result tells that the
    // effect is a sound effect, not that a sound was found.
    EXPECT_EQ(Activity("Music", "theme"), audio::kStopped);
    // The sound and channel exist here; the effect name alone makes the call return false, which
    // leaves the task to other handlers.
    EXPECT_FALSE(RunSoundEffect(Task("loadLevel", "chime", "Sound")));
}

TEST_F(SoundEffectsTest, LevelMusicIdNamesTheCurrentLevelsMusic)
{
    QULevelManager* levels = QULevelManager::Instance();
    auto level = std::make_unique<QULevel>();
    level->id = "valley";
    level->levelMusicID = "theme";
    // The map takes ownership of the level. Its key is the name that SetActiveLevel is given
    // below.
    levels->levels.emplace("valley", std::move(level));
    levels->SetActiveLevel("valley");

    // No sound called "levelMusicID" was added. The word is replaced by the active level's
    // levelMusicID, here "theme", so a level must be active first.
    RunSoundEffect(Task("playSound", "levelMusicID", "Music"));
    EXPECT_EQ(Activity("Music", "theme"), audio::kPlaying);
    // Stopping resolves the word in the same way, so a task can end the music without knowing its
    // name.
    RunSoundEffect(Task("stopSound", "levelMusicID", "Music"));
    EXPECT_EQ(Activity("Music", "theme"), audio::kStopped);
}

TEST_F(SoundEffectsTest, PlaylistEffectsPlayPauseAndStopThePlaylist)
{
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<Playlists><Playlist id='game' channel='Music'><Sound Name='theme'/></Playlist>"
                             "</Playlists>"),
        tinyxml2::XML_SUCCESS);
    PlaylistManager* playlists = PlaylistManager::Instance();
    // The playlist refers to "theme" on the Music channel, which SetUp has added.
    ASSERT_TRUE(playlists->LoadPlaylists(document.RootElement()));
    Playlist* game = playlists->Find("game");
    ASSERT_NE(game, nullptr);

    // Through quest logic's effect dispatch, as a level's task runs it.
    EXPECT_TRUE(QUItemManager::Instance()->RunEffectTask(Task("playSoundsList", "game", "any"), false));
    // Playing shows in the state at once, without an Update.
    EXPECT_EQ(game->State(), pl::PL_PLAY);
    EXPECT_EQ(Activity("Music", "theme"), audio::kPlaying);
    EXPECT_TRUE(RunSoundEffect(Task("pauseSoundsList", "game", "any", 1)));
    // The test runs an Update after the pause, the resume and the stop before it reads the state.
    playlists->Update(false);
    EXPECT_EQ(game->State(), pl::PL_PAUSED);
    EXPECT_TRUE(RunSoundEffect(Task("pauseSoundsList", "game", "any", 0)));
    playlists->Update(false);
    EXPECT_EQ(game->State(), pl::PL_PLAY);
    EXPECT_TRUE(RunSoundEffect(Task("stopSoundsList", "game", "any")));
    playlists->Update(false);
    EXPECT_EQ(game->State(), pl::PL_STOP);
    // Stopping the playlist also stops the sound it was playing.
    EXPECT_EQ(Activity("Music", "theme"), audio::kStopped);
    // An unknown playlist is no error.
    EXPECT_TRUE(RunSoundEffect(Task("playSoundsList", "none", "any")));
    // Covers the whole test: neither the effect run through the quest logic's dispatch nor the
    // unknown playlist may have logged this message.
    EXPECT_FALSE(Logged("bad qTaskID"));
}

} // namespace
