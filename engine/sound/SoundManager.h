#pragma once

#include "app/SingletonTemplate.h"
#include "platform/audio/Audio.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One registered sound: a stream reading its file as it plays.
struct SoundEntry {
    audio::Handle stream = 0; // 0 when registered while sound is disabled
    std::string file;         // after the resources prefix was expanded
    bool pausedBySelf = false;
    bool channelPaused = false; // copy of the channel's flag, taken by FindSound
    float volume = 1.0f;        // the last volume set through SetSoundVolume
};

struct SoundChannel {
    bool paused = false;
    std::map<std::string, SoundEntry> sounds;
};

struct LevelSoundEntry {
    std::string name;
    std::string file;
};

// The game's sound service: named channels of named sounds, loaded from the
// sound list ("SoundsList.xml") and by level, played, paused, faded and
// looped through the audio library. Every operation answers a result code:
//   0 done, 1 sound disabled, 46 duplicate sound name, 47 sound list
//   unreadable, 48 no sound list root / no channel sound / unknown or empty
//   level list, 49 unknown channel, 50 unknown sound, 56 the sound is not in
//   the state the operation needs, -1 an audio call failed without a code,
//   any other value the audio library's own error code (above 100).
// Channels the game uses: "Sound", "Music", "Menu", "Video", "GUI", "Voice",
// "Extras". The tables are guarded: the loader thread fills them while the
// main thread plays. The game's owner makes it in the sound's start-up step.
class SoundManager : public PublishedInstance<SoundManager> {
public:
    enum Result : int {
        kDone = 0,
        kDisabled = 1,
        kDuplicate = 46,
        kListUnreadable = 47,
        kListEmpty = 48, // also: unknown or empty level list
        kUnknownChannel = 49,
        kUnknownSound = 50,
        kYes = 55, // the playlists' stream questions
        kWrongState = 56,
        kAudioFailed = -1,
    };

    SoundManager();
    ~SoundManager();

    // Starts the output device (the window handle is passed along); 0 or the
    // audio library's error code. Sound stays disabled when it fails.
    int Init(void* window);
    // Starts the audio library without a device (sound is mixed only by
    // audio::MixOffline): for tests and tools.
    int InitOffline();
    bool IsEnabled() const { return enabled_; }

    // Reads the sound list through the pack-aware files: 0, 47 or 48, or the
    // first failing sound's code. Works also while disabled.
    int LoadSoundsList(const std::string& fileName);
    // Works also while disabled (the sound is then registered without a
    // stream). 0, 46, or the audio library's code (audio::kErrFile when the
    // file cannot be opened).
    int AddSound(const std::string& channel, const std::string& sound, const std::string& file);
    int RemoveSound(const std::string& channel, const std::string& sound);
    // The stream handle, 0 when the channel or the sound is unknown.
    audio::Handle GetSoundHandle(const std::string& channel, const std::string& sound);
    // Whether the sound is playing now; false for an unknown one.
    bool IsSoundPlaying(const std::string& channel, const std::string& sound);
    // The entry or null; copies the channel's paused flag into it. The entry
    // stays valid until the sound is removed.
    SoundEntry* FindSound(const std::string& channel, const std::string& sound);

    int PlaySound(const std::string& channel, const std::string& sound);
    int PlaySoundNoRestart(const std::string& channel, const std::string& sound);
    int PauseSound(const std::string& channel, const std::string& sound);
    int ResumeSound(const std::string& channel, const std::string& sound);
    int StopSound(const std::string& channel, const std::string& sound);
    int PauseChannel(const std::string& channel);
    int ResumeChannel(const std::string& channel);
    int StopChannel(const std::string& channel);
    int StopAll();

    int SetSoundVolume(SoundEntry* entry, float volume, bool useRemembered);
    int SetChannelVolume(const std::string& channel, float volume);
    float GetChannelVolume(const std::string& channel);
    float GetSoundVolume(const std::string& channel, const std::string& sound);
    int RestoreSoundVolume(const std::string& channel, const std::string& sound);
    int FadeInSound(const std::string& channel, const std::string& sound, int milliseconds, float volume);
    int FadeInChannel(const std::string& channel, int milliseconds, float volume);
    // A volume of -1 fades the sound out and stops it.
    int SlideSoundVolume(const std::string& channel, const std::string& sound, int milliseconds, float volume);
    int FadeOutChannel(const std::string& channel, int milliseconds);
    int SetSoundLoop(const std::string& channel, const std::string& sound, bool on);
    // Seconds: the position when `position`, else the length. `error`
    // receives -1 while disabled or for an unknown sound, else the error
    // check's answer.
    double GetSoundTime(const std::string& channel, const std::string& sound, int* error, bool position);
    // For a sound of the "Video" channel: 0 when moved.
    int SetVideoSoundPosition(const std::string& sound, int milliseconds);
    int FreeVideoSounds();

    int LoadLevelSounds(const std::string& levelId);
    int UnloadLevelSounds(const std::string& levelId);

    // Turns the audio library's last error on this thread into the answer:
    // `code` when there is none, else the library's code (both logged as
    // warnings; -1 is logged as an unknown error).
    int CheckError(int code);

private:
    SoundChannel* Channel(const std::string& name);
    SoundEntry* Entry(const std::string& channel, const std::string& sound);
    int PlayEntry(const std::string& channel, const std::string& sound, bool restart);
    // Runs `action` on the named sound under the tables' lock: kDisabled while
    // sound is off, kUnknownSound for an unknown channel or sound, else the
    // action's answer.
    template <class Action>
    int WithSound(const std::string& channel, const std::string& sound, Action action);
    // Runs `step` on each sound of the channel under the lock until one
    // answers other than kDone: kDisabled, kUnknownChannel, that answer, or
    // the error check's answer after the last sound.
    template <class Step>
    int EachSound(const std::string& channel, Step step);
    // A copy of the level's sound list; false when it is unknown or empty.
    bool LevelList(const std::string& levelId, std::vector<LevelSoundEntry>* list);

    std::recursive_mutex mutex_;
    std::atomic<bool> enabled_ {false};
    bool started_ = false; // this manager started the audio library
    std::map<std::string, SoundChannel> channels_;
    // The volume last set for a whole channel (SetChannelVolume), also for a
    // channel that has no sound yet; a sound added later starts at it.
    std::map<std::string, float> channelVolumes_;
    std::map<std::string, std::vector<LevelSoundEntry>> levels_;
};
