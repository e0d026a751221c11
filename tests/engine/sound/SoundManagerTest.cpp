/*
 * Checks the sound manager through its result codes, its log lines and the state of the streams
 * behind its names. Most tests start it offline, add short wave files and pass time with Mix, so
 * fades and positions can be checked to the millisecond. The list tests write a SoundsList.xml and
 * follow it into channels, level lists and the shared playlist manager, once with a second thread
 * loading. The device tests start the manager through SDL instead, with a driver that fails and
 * with the dummy driver.
 */
#include "tests/engine/sound/SoundTestSupport.h"

#include <thread>

namespace {

using soundtest::SoundFixture;

// Starts from an enabled manager with no sounds added by the test yet. The asserts in SetUp keep a
// test body from running when the start failed.
struct SoundManagerTest : SoundFixture {
    void SetUp() override
    {
        SoundFixture::SetUp();
        ASSERT_EQ(sounds->InitOffline(), 0);
        ASSERT_TRUE(sounds->IsEnabled());
    }
    // Asks the stream itself and not the manager's records, so a test sees what really became of
    // the sound.
    int Activity(const std::string& channel, const std::string& sound)
    {
        return audio::GetActivity(sounds->GetSoundHandle(channel, sound));
    }
};

TEST_F(SoundManagerTest, AddSoundAnswersForEveryKindOfFile)
{
    // One real wave file and one text file with a wave name: the first opens and plays, the second
    // opens but is refused for its content.
    std::string good = Wav("a.wav", 0.1);
    std::string garbage = dir.Write("bad.wav", "this is no sound file");
    EXPECT_EQ(sounds->AddSound("Sound", "a", good), 0);
    EXPECT_NE(sounds->GetSoundHandle("Sound", "a"), 0u);

    // The same name again in the channel keeps the first.
    audio::Handle first = sounds->GetSoundHandle("Sound", "a");
    EXPECT_EQ(sounds->AddSound("Sound", "a", Wav("b.wav", 0.1)), SoundManager::kDuplicate);
    // The handle is unchanged, so the refused second file neither replaced nor restarted the
    // stream of the first.
    EXPECT_EQ(sounds->GetSoundHandle("Sound", "a"), first);
    EXPECT_TRUE(Logged("!Warning: Sound Manager: Loading failed Duplication:\"a"));
    // ... while another channel may hold the same name.
    EXPECT_EQ(sounds->AddSound("Music", "a", good), 0);
    EXPECT_NE(sounds->GetSoundHandle("Music", "a"), first);

    // A file that does not open is a failure, not a success.
    EXPECT_EQ(sounds->AddSound("Sound", "missing", dir.str() + "/none.wav"), audio::kErrFile);
    EXPECT_TRUE(Logged("Sound Manager: Loading open sound file :\"missing"));
    EXPECT_EQ(sounds->FindSound("Sound", "missing"), nullptr);

    // A file the library refuses is not registered and answers 50 later.
    EXPECT_EQ(sounds->AddSound("Sound", "bad", garbage), audio::kErrFormat);
    EXPECT_TRUE(Logged("Sound Manager: Error occurred ( code = " + std::to_string(audio::kErrFormat) + ")"));
    EXPECT_EQ(sounds->PlaySound("Sound", "bad"), SoundManager::kUnknownSound);
}

TEST_F(SoundManagerTest, ResourcesPrefixIsExpanded)
{
    Wav("music/x.wav", 0.1);
    // The folder takes the place of the leading "resources/" and therefore needs its own slash at
    // the end: "resources/music/x.wav" becomes the test folder plus "/music/x.wav".
    SetResourcesFolder(dir.str() + "/");
    EXPECT_EQ(sounds->AddSound("Music", "x", "resources/music/x.wav"), 0);
    // The folder setting is not part of the manager, so it is put back before the first assert
    // that could leave the test early.
    SetResourcesFolder("resources/");
    ASSERT_NE(sounds->FindSound("Music", "x"), nullptr);
    // The manager keeps the expanded path, not the one it was given.
    EXPECT_EQ(sounds->FindSound("Music", "x")->file, dir.str() + "/music/x.wav");
}

TEST_F(SoundManagerTest, UnknownNamesAnswerTheirCodes)
{
    // With this sound the channel "Sound" exists, so the cases cover both an unknown sound in a
    // known channel and a channel that is unknown itself.
    sounds->AddSound("Sound", "a", Wav("a.wav", 0.1));
    // The calls run while the table is being filled, from top to bottom; the loop afterwards only
    // compares, and names the case that failed. Calls about one sound answer kUnknownSound even
    // when it is the channel that is missing, while calls about a whole channel answer
    // kUnknownChannel.
    struct Case {
        const char* what;
        int result, expected;
    } cases[] = {
        {"play", sounds->PlaySound("Sound", "zz"), SoundManager::kUnknownSound},
        {"play no restart", sounds->PlaySoundNoRestart("Nope", "a"), SoundManager::kUnknownSound},
        {"pause", sounds->PauseSound("Sound", "zz"), SoundManager::kUnknownSound},
        {"resume", sounds->ResumeSound("Nope", "zz"), SoundManager::kUnknownSound},
        {"stop", sounds->StopSound("Sound", "zz"), SoundManager::kUnknownSound},
        {"remove", sounds->RemoveSound("Sound", "zz"), SoundManager::kUnknownSound},
        {"restore volume", sounds->RestoreSoundVolume("Sound", "zz"), SoundManager::kUnknownSound},
        {"fade in", sounds->FadeInSound("Sound", "zz", 10, 1), SoundManager::kUnknownSound},
        {"slide", sounds->SlideSoundVolume("Sound", "zz", 10, 1), SoundManager::kUnknownSound},
        {"loop", sounds->SetSoundLoop("Sound", "zz", true), SoundManager::kUnknownSound},
        {"video position", sounds->SetVideoSoundPosition("a", 10), SoundManager::kUnknownSound},
        {"set volume", sounds->SetSoundVolume(nullptr, 1, false), SoundManager::kUnknownSound},
        {"stop channel", sounds->StopChannel("Nope"), SoundManager::kUnknownChannel},
        {"channel volume", sounds->SetChannelVolume("Nope", 1), SoundManager::kUnknownChannel},
        {"fade in channel", sounds->FadeInChannel("Nope", 10, 1), SoundManager::kUnknownChannel},
        {"fade out channel", sounds->FadeOutChannel("Nope", 10), SoundManager::kUnknownChannel},
        {"free video", sounds->FreeVideoSounds(), SoundManager::kUnknownChannel},
        {"load level", sounds->LoadLevelSounds("nolevel"), SoundManager::kListEmpty},
        {"unload level", sounds->UnloadLevelSounds("nolevel"), SoundManager::kListEmpty},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(sounds->GetSoundHandle("Nope", "a"), 0u);
    // Volumes have no error code; -1 stands for "no such sound or channel", as real volumes are
    // not negative.
    EXPECT_FLOAT_EQ(sounds->GetChannelVolume("Nope"), -1.0f);
    EXPECT_FLOAT_EQ(sounds->GetSoundVolume("Sound", "zz"), -1.0f);
    // Starts at 0 so that the -1 below must have been written by the call.
    int error = 0;
    EXPECT_EQ(sounds->GetSoundTime("Sound", "zz", &error, true), 0.0);
    EXPECT_EQ(error, -1);
}

TEST_F(SoundManagerTest, PauseAndResumeNeedTheRightState)
{
    sounds->AddSound("Sound", "a", Wav("a.wav", 1.0));
    // Only a playing sound can be paused and only a paused one resumed; a refused call leaves the
    // stream as it was.
    EXPECT_EQ(sounds->PauseSound("Sound", "a"), SoundManager::kWrongState); // stopped
    EXPECT_EQ(sounds->PlaySound("Sound", "a"), 0);
    EXPECT_EQ(sounds->ResumeSound("Sound", "a"), SoundManager::kWrongState); // playing
    EXPECT_EQ(Activity("Sound", "a"), audio::kPlaying);
    EXPECT_EQ(sounds->PauseSound("Sound", "a"), 0);
    EXPECT_EQ(Activity("Sound", "a"), audio::kPaused);
    // The flag records that the pause was asked for this very sound. It decides later whether
    // resuming the channel may wake it.
    EXPECT_TRUE(sounds->FindSound("Sound", "a")->pausedBySelf);
    EXPECT_EQ(sounds->ResumeSound("Sound", "a"), 0);
    EXPECT_EQ(Activity("Sound", "a"), audio::kPlaying);
    EXPECT_FALSE(sounds->FindSound("Sound", "a")->pausedBySelf);
    EXPECT_EQ(sounds->StopSound("Sound", "a"), 0);
    EXPECT_EQ(Activity("Sound", "a"), audio::kStopped);
}

TEST_F(SoundManagerTest, ChannelPauseHoldsNewSoundsAndSparesSelfPausedOnes)
{
    sounds->AddSound("Music", "a", Wav("a.wav", 1.0));
    sounds->AddSound("Music", "b", Wav("b.wav", 1.0));
    sounds->AddSound("Music", "c", Wav("c.wav", 1.0));
    sounds->PlaySound("Music", "a");
    sounds->PlaySound("Music", "b");
    // Paused on its own before the channel is, so that resuming the channel has one sound it must
    // leave alone.
    sounds->PauseSound("Music", "b");

    EXPECT_EQ(sounds->PauseChannel("Music"), 0);
    EXPECT_EQ(Activity("Music", "a"), audio::kPaused);
    // A pause through the channel sets a different flag from a pause of the sound itself; were
    // they one, ResumeChannel could not tell "a" from "b".
    EXPECT_FALSE(sounds->FindSound("Music", "a")->pausedBySelf);
    EXPECT_TRUE(sounds->FindSound("Music", "a")->channelPaused);
    // Playing on a paused channel starts the sound and holds it.
    EXPECT_EQ(sounds->PlaySound("Music", "c"), 0);
    // The call answered 0, so the sound counts as started, yet it stays silent until the channel
    // is resumed.
    EXPECT_EQ(Activity("Music", "c"), audio::kPaused);

    EXPECT_EQ(sounds->ResumeChannel("Music"), 0);
    EXPECT_EQ(Activity("Music", "a"), audio::kPlaying);
    EXPECT_EQ(Activity("Music", "c"), audio::kPlaying);
    EXPECT_EQ(Activity("Music", "b"), audio::kPaused); // paused on its own
    EXPECT_FALSE(sounds->FindSound("Music", "a")->channelPaused);

    // Pausing and resuming an unknown channel creates it.
    EXPECT_EQ(sounds->PauseChannel("Voice"), 0);
    EXPECT_EQ(sounds->ResumeChannel("Voice"), 0);
    EXPECT_EQ(sounds->StopChannel("Voice"), 0);

    EXPECT_EQ(sounds->StopChannel("Music"), 0);
    EXPECT_EQ(Activity("Music", "a"), audio::kStopped);
    sounds->PlaySound("Music", "a");
    sounds->AddSound("GUI", "g", Wav("g.wav", 1.0));
    sounds->PlaySound("GUI", "g");
    // Two channels are playing at this point, so the check covers more than the one used so far.
    EXPECT_EQ(sounds->StopAll(), 0);
    EXPECT_EQ(Activity("Music", "a"), audio::kStopped);
    EXPECT_EQ(Activity("GUI", "g"), audio::kStopped);
}

TEST_F(SoundManagerTest, VolumesAreRememberedPerSoundAndReadFromTheFirstOfAChannel)
{
    // "b" is added before "a" on purpose: the channel's volume is later read from "a", which shows
    // that the name decides and not the order of adding.
    sounds->AddSound("Music", "b", Wav("b.wav", 1.0));
    sounds->AddSound("Music", "a", Wav("a.wav", 1.0));
    EXPECT_FLOAT_EQ(sounds->GetChannelVolume("Music"), 1.0f);
    EXPECT_EQ(sounds->SetChannelVolume("Music", 0.4f), 0);
    // Setting a channel's volume reaches both the remembered value of its sounds and the streams
    // themselves.
    EXPECT_FLOAT_EQ(sounds->GetSoundVolume("Music", "b"), 0.4f);
    EXPECT_FLOAT_EQ(audio::GetVolume(sounds->GetSoundHandle("Music", "b")), 0.4f);
    sounds->SetSoundVolume(sounds->FindSound("Music", "a"), 0.9f, false);
    EXPECT_FLOAT_EQ(sounds->GetChannelVolume("Music"), 0.9f); // "a" comes first by name

    // A fade does not change the remembered volume; a restore brings it back.
    EXPECT_EQ(sounds->FadeInSound("Music", "a", 100, 0.5f), 0);
    EXPECT_FLOAT_EQ(audio::GetVolume(sounds->GetSoundHandle("Music", "a")), 0.0f);
    EXPECT_FLOAT_EQ(sounds->GetSoundVolume("Music", "a"), 0.9f);
    sounds->PlaySound("Music", "a");
    // Exactly the length of the fade, after which the stream has arrived at 0.5.
    Mix(100);
    EXPECT_NEAR(audio::GetVolume(sounds->GetSoundHandle("Music", "a")), 0.5f, 1e-4);
    EXPECT_EQ(sounds->RestoreSoundVolume("Music", "a"), 0);
    EXPECT_FLOAT_EQ(audio::GetVolume(sounds->GetSoundHandle("Music", "a")), 0.9f);

    // An empty channel has no volume.
    sounds->PauseChannel("Empty");
    EXPECT_FLOAT_EQ(sounds->GetChannelVolume("Empty"), -1.0f);
}

TEST_F(SoundManagerTest, ASoundAddedAfterItsChannelVolumeWasSetTakesThatVolume)
{
    // Set before the channel holds anything (a video's track), and again
    // while it holds sounds (level sounds added at every level entry).
    EXPECT_EQ(sounds->SetChannelVolume("Video", 0.25f), SoundManager::kUnknownChannel);
    sounds->AddSound("Video", "track", Wav("t.wav", 1.0));
    EXPECT_FLOAT_EQ(sounds->GetSoundVolume("Video", "track"), 0.25f);
    EXPECT_FLOAT_EQ(audio::GetVolume(sounds->GetSoundHandle("Video", "track")), 0.25f);
    sounds->AddSound("Sound", "first", Wav("f.wav", 1.0));
    EXPECT_EQ(sounds->SetChannelVolume("Sound", 0.5f), 0);
    sounds->AddSound("Sound", "later", Wav("l.wav", 1.0));
    // Checked on the stream as well as in the record, since a sound that only remembered 0.5 would
    // still play at full volume.
    EXPECT_FLOAT_EQ(audio::GetVolume(sounds->GetSoundHandle("Sound", "later")), 0.5f);
    EXPECT_FLOAT_EQ(sounds->GetSoundVolume("Sound", "later"), 0.5f);
    // A channel whose volume was never set starts its sounds at full volume.
    sounds->AddSound("GUI", "click", Wav("c.wav", 1.0));
    EXPECT_FLOAT_EQ(audio::GetVolume(sounds->GetSoundHandle("GUI", "click")), 1.0f);
}

TEST_F(SoundManagerTest, ChannelVolumeDuringAFadeReplacesTheFade)
{
    sounds->AddSound("Music", "a", Wav("a.wav", 2.0));
    audio::Handle h = sounds->GetSoundHandle("Music", "a");
    sounds->PlaySound("Music", "a");
    // A slow rise to full volume; after 100 of its 1000 ms it is still under way when the new
    // volume arrives.
    ASSERT_EQ(sounds->FadeInChannel("Music", 1000, 1.0f), 0);
    Mix(100);
    ASSERT_TRUE(audio::IsSliding(h));
    EXPECT_EQ(sounds->SetChannelVolume("Music", 0.3f), 0);
    EXPECT_TRUE(audio::IsSliding(h)); // a 1 ms slide now
    // Two milliseconds are past the 1 ms slide. Had the old fade gone on, the volume would still
    // be moving towards 1.0.
    Mix(2);
    EXPECT_FALSE(audio::IsSliding(h));
    EXPECT_FLOAT_EQ(audio::GetVolume(h), 0.3f);
    EXPECT_FLOAT_EQ(sounds->GetSoundVolume("Music", "a"), 0.3f);
}

TEST_F(SoundManagerTest, FadingOutStopsTheSounds)
{
    sounds->AddSound("Music", "a", Wav("a.wav", 2.0));
    sounds->AddSound("Music", "b", Wav("b.wav", 2.0));
    sounds->PlaySound("Music", "a");
    sounds->PlaySound("Music", "b");
    // 50 ms lie between the two looks below: at 40 ms the sounds still play, at 60 ms the fade is
    // over and has stopped them.
    EXPECT_EQ(sounds->FadeOutChannel("Music", 50), 0);
    Mix(40);
    EXPECT_EQ(Activity("Music", "a"), audio::kPlaying);
    Mix(20);
    EXPECT_EQ(Activity("Music", "a"), audio::kStopped);
    EXPECT_EQ(Activity("Music", "b"), audio::kStopped);

    sounds->PlaySound("Music", "a");
    // A target of -1 means fading to silence and stopping, where other targets leave the sound
    // playing at the new volume.
    EXPECT_EQ(sounds->SlideSoundVolume("Music", "a", 20, -1.0f), 0);
    Mix(30);
    EXPECT_EQ(Activity("Music", "a"), audio::kStopped);
}

TEST_F(SoundManagerTest, TimesLoopsAndVideoPositions)
{
    sounds->AddSound("Video", "v", Wav("v.wav", 1.5));
    // A value the call does not use for success, so the 0 checked below must have been written by
    // it.
    int error = -5;
    // The last argument chooses what is measured: false gives the whole length, true the current
    // position. Both are in seconds, while SetVideoSoundPosition takes milliseconds, so 500 reads
    // back as 0.5.
    EXPECT_NEAR(sounds->GetSoundTime("Video", "v", &error, false), 1.5, 1e-6);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(sounds->SetVideoSoundPosition("v", 500), 0); // 0 means moved
    EXPECT_NEAR(sounds->GetSoundTime("Video", "v", &error, true), 0.5, 1e-6);
    EXPECT_NE(sounds->SetVideoSoundPosition("v", 5000), 0); // past the end
    EXPECT_EQ(sounds->SetSoundLoop("Video", "v", true), 0);
    EXPECT_TRUE(audio::GetLoop(sounds->GetSoundHandle("Video", "v")));

    // Frees the channel together with its sounds, which is why the second call finds no channel
    // and no longer answers 0.
    EXPECT_EQ(sounds->FreeVideoSounds(), 0);
    EXPECT_EQ(sounds->FindSound("Video", "v"), nullptr);
    EXPECT_EQ(sounds->FreeVideoSounds(), SoundManager::kUnknownChannel);
}

TEST_F(SoundManagerTest, RemoveSoundFreesItsStream)
{
    sounds->AddSound("Sound", "a", Wav("a.wav", 1.0));
    // The handle is kept past the removal to look at the stream afterwards.
    audio::Handle h = sounds->GetSoundHandle("Sound", "a");
    sounds->PlaySound("Sound", "a");
    EXPECT_EQ(sounds->RemoveSound("Sound", "a"), 0);
    EXPECT_EQ(sounds->FindSound("Sound", "a"), nullptr);
    EXPECT_EQ(audio::GetActivity(h), audio::kStopped);
    // A stopped stream and a freed one both report kStopped; the handle error is what shows that
    // the stream is gone.
    EXPECT_EQ(audio::LastError(), audio::kErrHandle);
    // Answers 0 and not kDuplicate, so the name was released together with the stream.
    EXPECT_EQ(sounds->AddSound("Sound", "a", Wav("a.wav", 1.0)), 0);
}

TEST_F(SoundManagerTest, CheckErrorReportsTheLibrarysLastError)
{
    // Clears away an error left by an earlier call, as CheckError(0) reads the library's last one.
    audio::ApplySpatial(); // a call that succeeds
    EXPECT_EQ(sounds->CheckError(0), 0);
    // A result of -1 is handed back as it is and logged as unknown, without a code.
    EXPECT_EQ(sounds->CheckError(-1), -1);
    EXPECT_TRUE(Logged("!Warning: Sound Manager: Unknown error occurred! "));
    // No stream has this handle, so the call fails and leaves kErrHandle as the last error, which
    // then replaces the 0 passed in.
    audio::Play(999, true);
    EXPECT_EQ(sounds->CheckError(0), audio::kErrHandle);
    EXPECT_TRUE(Logged("!Warning: Sound Manager: Error occurred ( code = " + std::to_string(audio::kErrHandle) + ")"));
}

// ------------------------------------------------------------- sound list

struct SoundListTest : SoundManagerTest {
    // Writes the list into the test's folder and returns its path, ready for LoadSoundsList. A
    // second list in the same test overwrites the first.
    std::string List(const std::string& body) { return dir.Write("SoundsList.xml", body); }
};

TEST_F(SoundListTest, ChannelsLevelsAndPlaylistsAreRead)
{
    std::string a = Wav("a.wav", 0.2), b = Wav("b.wav", 0.2), c = Wav("c.wav", 0.2);
    // Besides plain entries the list holds "L1" twice, a level without an id, a level inside
    // "Music" and a playlist whose song names its own channel.
    std::string list = List("<SoundsList>"
                            " <Channel Name='Sound'><Sound Name='click' File='" + a + "'/>"
                            "  <Level levelID='L1'><Sound Name='wind' File='" + b + "'/></Level>"
                            "  <Level levelID='L1'><Sound Name='rain' File='" + c + "'/></Level>"
                            "  <Level><Sound Name='x' File='" + c + "'/></Level></Channel>"
                            " <Channel Name='Music'><Sound Name='theme' File='" + a + "'/>"
                            "  <Level levelID='L2'><Sound Name='birds' File='" + c + "'/></Level></Channel>"
                            " <Playlists><Playlist id='main'><Sound Name='theme' Channel='Music'/></Playlist></Playlists>"
                            "</SoundsList>");
    // The repeated level and the one without an id are only logged; the answer is still 0.
    EXPECT_EQ(sounds->LoadSoundsList(list), 0);
    EXPECT_NE(sounds->FindSound("Sound", "click"), nullptr);
    EXPECT_NE(sounds->FindSound("Music", "theme"), nullptr);
    EXPECT_EQ(sounds->FindSound("Sound", "wind"), nullptr); // only when the level asks
    EXPECT_TRUE(Logged("Sound Manager: duplication \"L1"));
    EXPECT_TRUE(Logged("Sound Manager: no LevelID \""));

    EXPECT_EQ(sounds->LoadLevelSounds("L1"), 0);
    EXPECT_NE(sounds->FindSound("Sound", "wind"), nullptr);
    // "rain" was in the second "L1". It was dropped as a whole and not merged into the first.
    EXPECT_EQ(sounds->FindSound("Sound", "rain"), nullptr); // the first list won
    // A level list inside "Music" still loads into "Sound".
    EXPECT_EQ(sounds->LoadLevelSounds("L2"), 0);
    EXPECT_NE(sounds->FindSound("Sound", "birds"), nullptr);
    EXPECT_EQ(sounds->FindSound("Music", "birds"), nullptr);

    EXPECT_EQ(sounds->UnloadLevelSounds("L1"), 0);
    EXPECT_EQ(sounds->FindSound("Sound", "wind"), nullptr);
    // The level's list outlives the unloading, so the second call still finds it and fails on the
    // sound, with kUnknownSound instead of kListEmpty.
    EXPECT_EQ(sounds->UnloadLevelSounds("L1"), SoundManager::kUnknownSound);
    EXPECT_TRUE(Logged("Sound Manager: UnLoading failed:\"wind"));

    // Playlists from the list go to the shared instance, not to a manager the test owns.
    ASSERT_NE(PlaylistManager::Instance()->Find("main"), nullptr);
    EXPECT_EQ(PlaylistManager::Instance()->Find("main")->Songs().size(), 1u);
}

TEST_F(SoundListTest, BadListsAnswer47Or48)
{
    std::string a = Wav("a.wav", 0.2);
    // A file that cannot be parsed, an empty one included, is unreadable. One that parses but
    // names no sound directly in a channel is empty, even if it holds a level.
    struct Case {
        const char* what;
        std::string body;
        int expected;
    } cases[] = {
        {"not XML", "<SoundsList><Channel", SoundManager::kListUnreadable},
        {"other root", "<Sounds/>", SoundManager::kListEmpty},
        {"no channel sound", "<SoundsList><Channel Name='Sound'><Level levelID='x'/></Channel></SoundsList>",
         SoundManager::kListEmpty},
        {"empty", "", SoundManager::kListUnreadable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sounds->LoadSoundsList(List(c.body)), c.expected) << c.what;
    EXPECT_EQ(sounds->LoadSoundsList(dir.str() + "/missing.xml"), SoundManager::kListUnreadable);
}

TEST_F(SoundListTest, AFailingSoundIsTheAnswerEvenWhenLaterOnesLoad)
{
    std::string a = Wav("a.wav", 0.2);
    std::string list = List("<SoundsList><Channel Name='Sound'>"
                            "<Sound Name='gone' File='" + dir.str() + "/gone.wav'/>"
                            "<Sound Name='a' File='" + a + "'/></Channel></SoundsList>");
    // "a" loads after the failure, but the error of "gone" stays the answer. So a nonzero result
    // does not mean that nothing was loaded.
    EXPECT_EQ(sounds->LoadSoundsList(list), audio::kErrFile);
    EXPECT_TRUE(Logged("Sound Manager: Loading failed:\"" + dir.str() + "/gone.wav"));
    EXPECT_NE(sounds->FindSound("Sound", "a"), nullptr);
}

TEST_F(SoundListTest, LevelAnswersFollowItsLastEntry)
{
    std::string a = Wav("a.wav", 0.2);
    std::string gone = dir.str() + "/gone.wav";
    // The two levels hold one missing and one good file in opposite order, so the answers differ
    // only through which entry comes last.
    std::string list = List("<SoundsList><Channel Name='Sound'><Sound Name='s' File='" + a + "'/>"
                            "<Level levelID='lastOk'><Sound Name='g1' File='" + gone + "'/>"
                            " <Sound Name='ok1' File='" + a + "'/></Level>"
                            "<Level levelID='lastBad'><Sound Name='ok2' File='" + a + "'/>"
                            " <Sound Name='g2' File='" + gone + "'/></Level>"
                            "<Level levelID='empty'/></Channel></SoundsList>");
    // Level entries are only noted at this point; their missing files do not affect the answer of
    // the list.
    ASSERT_EQ(sounds->LoadSoundsList(list), 0);
    // Unlike the channel sounds of a list, a later success here hides an earlier failure, which
    // shows only in the log.
    EXPECT_EQ(sounds->LoadLevelSounds("lastOk"), 0);
    EXPECT_TRUE(Logged("Sound Manager: Loading failed:\"g1"));
    EXPECT_EQ(sounds->LoadLevelSounds("lastBad"), audio::kErrFile);
    // A level with no entries answers like one that was never declared.
    EXPECT_EQ(sounds->LoadLevelSounds("empty"), SoundManager::kListEmpty);
    EXPECT_EQ(sounds->UnloadLevelSounds("empty"), SoundManager::kListEmpty);
}

TEST_F(SoundListTest, LoaderThreadFillsTheTablesWhileTheMainThreadPlays)
{
    std::string a = Wav("a.wav", 0.05);
    std::string body = "<SoundsList><Channel Name='Sound'>";
    for (int i = 0; i < 60; ++i)
        body += "<Sound Name='s" + std::to_string(i) + "' File='" + a + "'/>";
    body += "</Channel></SoundsList>";
    std::string list = List(body);
    // Added before the thread starts, so the playing loop has at least one sound from its first
    // round, and the list is certain to meet one name twice.
    sounds->AddSound("Sound", "s0", a);
    int result = -2;
    // The thread writes `result` and the main thread reads it only after join, so the variable
    // itself needs no lock.
    std::thread loader([&] { result = sounds->LoadSoundsList(list); });
    // Each of the 60 names comes up about 33 times, at first often before it is loaded. The
    // answers are therefore ignored: the loop is there to read and change the tables while they
    // grow.
    for (int i = 0; i < 2000; ++i) {
        std::string name = "s" + std::to_string(i % 60);
        sounds->PlaySound("Sound", name);
        sounds->FindSound("Sound", name);
        sounds->SetChannelVolume("Sound", 0.5f);
    }
    loader.join();
    // The one duplicate is reported while the entries after it still load, down to "s59".
    EXPECT_EQ(result, SoundManager::kDuplicate); // "s0" was there first
    EXPECT_NE(sounds->FindSound("Sound", "s59"), nullptr);
}

// --------------------------------------------------------------- devices

struct SoundDeviceTest : SoundFixture {};

TEST_F(SoundDeviceTest, WithoutADeviceSoundsAreKnownButSilent)
{
    // SDL picks its audio driver from this variable; a name it does not know makes opening a
    // device fail on any machine.
    test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_EQ(sounds->Init(nullptr), audio::kErrNoDevice);
    EXPECT_FALSE(sounds->IsEnabled());
    std::string a = Wav("a.wav", 0.2);
    std::string list = dir.Write("SoundsList.xml",
                                 "<SoundsList><Channel Name='Music'><Sound Name='m' File='" + a + "'/>"
                                 "<Sound Name='gone' File='/nowhere.wav'/>"
                                 "<Level levelID='L'><Sound Name='w' File='" + a + "'/></Level></Channel>"
                                 "<Playlists><Playlist id='p'><Sound Name='m' Channel='Music'/></Playlist></Playlists>"
                                 "</SoundsList>");
    // Even the entry with a missing file does not spoil the answer: without a device the sounds
    // are only recorded by name.
    EXPECT_EQ(sounds->LoadSoundsList(list), 0);
    ASSERT_NE(sounds->FindSound("Music", "m"), nullptr);
    // The entry exists but has no stream behind it, which is why its handle is 0, the same as for
    // an unknown sound.
    EXPECT_EQ(sounds->FindSound("Music", "m")->stream, 0u);
    EXPECT_EQ(sounds->GetSoundHandle("Music", "m"), 0u);

    // With no device the state of the manager is checked before the names: known sounds and even
    // the absent video channel all give kDisabled.
    int codes[] = {sounds->PlaySound("Music", "m"),     sounds->PlaySoundNoRestart("Music", "m"),
                   sounds->PauseSound("Music", "m"),    sounds->ResumeSound("Music", "m"),
                   sounds->StopSound("Music", "m"),     sounds->PauseChannel("Music"),
                   sounds->ResumeChannel("Music"),      sounds->StopChannel("Music"),
                   sounds->StopAll(),                   sounds->SetChannelVolume("Music", 0.5f),
                   sounds->RestoreSoundVolume("Music", "m"), sounds->FadeInSound("Music", "m", 10, 1),
                   sounds->FadeInChannel("Music", 10, 1), sounds->SlideSoundVolume("Music", "m", 10, -1),
                   sounds->FadeOutChannel("Music", 10), sounds->SetSoundLoop("Music", "m", true),
                   sounds->SetVideoSoundPosition("m", 10), sounds->FreeVideoSounds()};
    for (int code : codes)
        EXPECT_EQ(code, SoundManager::kDisabled);
    // Still the starting value, as the SetChannelVolume call above was refused. The volume of a
    // single sound, in contrast, is answered with -1.
    EXPECT_FLOAT_EQ(sounds->GetChannelVolume("Music"), 1.0f);
    EXPECT_FLOAT_EQ(sounds->GetSoundVolume("Music", "m"), -1.0f);
    int error = 0;
    EXPECT_EQ(sounds->GetSoundTime("Music", "m", &error, false), 0.0);
    EXPECT_EQ(error, -1);

    // Level lists still come and go; playlists hold no songs.
    EXPECT_EQ(sounds->LoadLevelSounds("L"), 0);
    EXPECT_NE(sounds->FindSound("Sound", "w"), nullptr);
    EXPECT_EQ(sounds->UnloadLevelSounds("L"), 0);
    EXPECT_EQ(sounds->FindSound("Sound", "w"), nullptr);
    // Songs need a stream, so the playlist was loaded without songs and has nothing to start.
    EXPECT_FALSE(PlaylistManager::Instance()->Play("p"));
}

TEST_F(SoundDeviceTest, DummyDeviceStartsAndPlays)
{
    // SDL's dummy driver takes sound without any hardware, so the real start can be tested on a
    // machine with no sound card.
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(sounds->Init(nullptr), 0);
    EXPECT_TRUE(sounds->IsEnabled());
    EXPECT_EQ(audio::OutputChannels(), 1); // mono, as the game asks first
    sounds->AddSound("Sound", "a", Wav("a.wav", 1.0));
    EXPECT_EQ(sounds->PlaySound("Sound", "a"), 0);
    EXPECT_EQ(audio::GetActivity(sounds->GetSoundHandle("Sound", "a")), audio::kPlaying);
    // Destroying the manager has to close the device as well, which IsStarted then confirms.
    soundsMade.Reset(); // shuts the device
    EXPECT_FALSE(audio::IsStarted());
}

} // namespace

namespace {

TEST_F(SoundListTest, TheDemoGamesListLoadsWhole)
{
    SetResourcesFolder(test::ResourcesPath(""));
    int result = sounds->LoadSoundsList(test::ResourcesPath("music/SoundsList.xml"));
    // Put back before the checks, as the setting would otherwise remain for tests that follow.
    SetResourcesFolder("resources/");
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(Logged("!Warning"));
    // A missing or empty channel gives -1, so a volume above 0 shows that the channel holds at
    // least one sound.
    for (const char* channel : {"Sound", "GUI", "Music", "Menu", "Extras"})
        EXPECT_GT(sounds->GetChannelVolume(channel), 0.0f) << channel;
    for (const char* track : {"Track_1", "Track_2", "Track_3"})
        EXPECT_NE(sounds->FindSound("Extras", track), nullptr) << track;
    for (const char* id : {"game", "menu"}) {
        Playlist* p = PlaylistManager::Instance()->Find(id);
        ASSERT_NE(p, nullptr) << id;
        ASSERT_FALSE(p->Songs().empty()) << id;
        // Lengths are in milliseconds, so a song of five seconds or less fails here; a song whose
        // length could not be read would hardly pass.
        for (const PlaylistSong& song : p->Songs())
            EXPECT_GT(song.length, 5000.0) << song.name;
    }
    EXPECT_TRUE(PlaylistManager::Instance()->Play("game"));
    // Moves the streams on for 200 ms, to see that the song keeps playing after its start.
    Mix(200);
    EXPECT_EQ(audio::GetActivity(sounds->GetSoundHandle("Music", "theme1")), audio::kPlaying);
}

} // namespace

namespace {

// The answer is a plain yes or no: an unknown sound, an unknown channel, a stopped sound and a
// paused one all give false, with no code to tell them apart.
TEST_F(SoundManagerTest, IsSoundPlayingFollowsTheStream)
{
    ASSERT_EQ(sounds->AddSound("Sound", "a", Wav("a.wav", 0.5)), 0);
    EXPECT_FALSE(sounds->IsSoundPlaying("Sound", "a")) << "not started";
    EXPECT_FALSE(sounds->IsSoundPlaying("Sound", "none")) << "unknown sound";
    EXPECT_FALSE(sounds->IsSoundPlaying("Nowhere", "a")) << "unknown channel";
    ASSERT_EQ(sounds->PlaySound("Sound", "a"), 0);
    EXPECT_TRUE(sounds->IsSoundPlaying("Sound", "a"));
    ASSERT_EQ(sounds->PauseSound("Sound", "a"), 0);
    EXPECT_FALSE(sounds->IsSoundPlaying("Sound", "a")) << "paused";
    ASSERT_EQ(sounds->StopSound("Sound", "a"), 0);
    EXPECT_FALSE(sounds->IsSoundPlaying("Sound", "a"));
}

} // namespace
