// The sound commands acting on the sound manager (mixed offline), run as
// task effects through quest logic's effect table.
#include "app/TimerManager.h"
#include "game/GameObjects.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUTask.h"
#include "script/LuaManager.h"
#include "script/QuestScripting.h"

#include "tests/engine/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each test sends a QUTask through quest logic's effect table and then reads the outcome from the
// sound manager, so the registration of the effects is covered along with the sound calls.
struct SoundCommandsTest : soundtest::SoundFixture {
    Owned<LuaManager> scriptsMade;
    void SetUp() override
    {
        SoundFixture::SetUp();
        scriptsMade.Make();
        ASSERT_EQ(sounds->InitOffline(), 0);
        TimerManager::Instance()->ResumeAll();
        ASSERT_EQ(sounds->AddSound("Sound", "chime", Wav("chime.wav", 1.0)), 0);
        ASSERT_EQ(sounds->AddSound("Sound", "bell", Wav("bell.wav", 1.0)), 0);
        ASSERT_EQ(sounds->AddSound("Music", "theme", Wav("theme.wav", 1.0)), 0);
        quest = &objects.MakeQuestLogic();
        LuaManager::Instance()->init();
        RegisterQuestEffects(*quest);
    }
    void TearDown() override
    {
        // The effects are forgotten while quest logic and the script manager both still exist;
        // quest refers to an object made by objects, so it must not be used after Close.
        ForgetQuestEffects(*quest);
        scriptsMade.Reset();
        objects.Close();
        SoundFixture::TearDown();
    }

    // The meaning of val and val1 depends on the effect. For playSound they are the loop and
    // restart flags; for fadeSound val picks fade-in (1) or fade-out (0) and val1 is the length in
    // milliseconds.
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
    bool Effect(const QUTask& task) { return quest->RunEffectTask(task, false); }

    int Activity(const std::string& channel, const std::string& name)
    {
        return audio::GetActivity(sounds->GetSoundHandle(channel, name));
    }
    // Gives seconds, while Mix takes milliseconds. The error code is dropped, so callers judge by
    // the position alone.
    double Position(const std::string& channel, const std::string& name)
    {
        int error = 0;
        return sounds->GetSoundTime(channel, name, &error, true);
    }

    // Quest logic.
    GameObjects objects;
    // Not owned: set in SetUp to the object that objects makes.
    QUItemManager* quest = nullptr;
};

TEST_F(SoundCommandsTest, PlayStopAndFadeActOnTheNamedSoundOrTheWholeChannel)
{
    // Both spellings of each effect.
    EXPECT_TRUE(Effect(Task("playSound", "chime", "Sound")));
    EXPECT_EQ(Activity("Sound", "chime"), audio::kPlaying);
    EXPECT_FALSE(audio::GetLoop(sounds->GetSoundHandle("Sound", "chime")));
    Mix(200);
    // Without restart a playing sound goes on; with it, it starts again.
    EXPECT_TRUE(Effect(Task("PlaySound", "chime", "Sound", 1)));
    // 200 ms have been mixed, so the position is about 0.2 if the sound went on and near 0 if it
    // restarted; 0.15 tells the two apart.
    EXPECT_GT(Position("Sound", "chime"), 0.15);
    // The loop flag reaches a sound that is already playing, even without a restart.
    EXPECT_TRUE(audio::GetLoop(sounds->GetSoundHandle("Sound", "chime")));
    EXPECT_TRUE(Effect(Task("playSound", "chime", "Sound", 0, 1)));
    EXPECT_LT(Position("Sound", "chime"), 0.05);

    EXPECT_TRUE(Effect(Task("stopSound", "chime", "Sound")));
    EXPECT_EQ(Activity("Sound", "chime"), audio::kStopped);

    Effect(Task("playSound", "chime", "Sound"));
    Effect(Task("playSound", "bell", "Sound"));
    EXPECT_TRUE(Effect(Task("StopSound", "", "Sound")));
    EXPECT_EQ(Activity("Sound", "chime"), audio::kStopped);
    EXPECT_EQ(Activity("Sound", "bell"), audio::kStopped);

    // A fade-out ends in a stop; a fade-in of a playing sound rises from
    // silence to the channel's volume.
    Effect(Task("playSound", "chime", "Sound", 0, 1));
    // The 200 ms mixed next outlast the 100 ms fade, so the stop at its end has happened by the
    // check.
    EXPECT_TRUE(Effect(Task("fadeSound", "chime", "Sound", 0, 100)));
    Mix(200);
    EXPECT_EQ(Activity("Sound", "chime"), audio::kStopped);
    // Half volume shows that the fade-in aims at the channel's level; with full volume a fade to a
    // fixed 1.0 would pass too.
    sounds->SetChannelVolume("Sound", 0.5f);
    Effect(Task("playSound", "chime", "Sound", 0, 1));
    EXPECT_TRUE(Effect(Task("FadeSound", "chime", "Sound", 1, 100)));
    // Read before any further mixing, so the fade is still at its start.
    EXPECT_LT(audio::GetVolume(sounds->GetSoundHandle("Sound", "chime")), 0.1f);
    Mix(200);
    EXPECT_EQ(Activity("Sound", "chime"), audio::kPlaying);
    EXPECT_NEAR(audio::GetVolume(sounds->GetSoundHandle("Sound", "chime")), 0.5f, 0.01f);
    // Without a name the whole channel fades.
    Effect(Task("playSound", "bell", "Sound"));
    // The chime is still playing from the fade-in above, so two sounds are active for the channel
    // fade to end.
    EXPECT_TRUE(Effect(Task("fadeSound", "", "Sound", 0, 100)));
    Mix(200);
    EXPECT_EQ(Activity("Sound", "chime"), audio::kStopped);
    EXPECT_EQ(Activity("Sound", "bell"), audio::kStopped);

    // An empty name plays nothing; a sound or channel the list lacks changes
    // nothing either.
    EXPECT_TRUE(Effect(Task("playSound", "", "Music")));
    // True comes back even though no such sound exists, so the result does not show that anything
    // started.
    EXPECT_TRUE(Effect(Task("playSound", "nothing", "Sound")));
    EXPECT_TRUE(Effect(Task("playSound", "chime", "Nowhere")));
    EXPECT_EQ(Activity("Music", "theme"), audio::kStopped);
}

TEST_F(SoundCommandsTest, LevelMusicIdNamesTheCurrentLevelsMusic)
{
    QULevelManager* levels = QULevelManager::Instance();
    auto level = std::make_unique<QULevel>();
    level->id = "valley";
    level->levelMusicID = "theme";
    levels->levels.emplace("valley", std::move(level));
    // The level has to be active before the effects run, since the music is looked up through the
    // current level.
    levels->SetActiveLevel("valley");

    // No sound was added under the name levelMusicID, so the theme can start only if the text is
    // replaced by the level's own music, here "theme".
    Effect(Task("playSound", "levelMusicID", "Music"));
    EXPECT_EQ(Activity("Music", "theme"), audio::kPlaying);
    Effect(Task("stopSound", "levelMusicID", "Music"));
    EXPECT_EQ(Activity("Music", "theme"), audio::kStopped);
}

} // namespace
