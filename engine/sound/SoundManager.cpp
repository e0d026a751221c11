/*
 * Keeps named sounds grouped in channels, each backed by an audio library stream, and plays,
 * pauses, fades and levels them by name. Init or InitOffline comes first: until enabled_ is set,
 * playback calls return kDisabled and AddSound records names without streams. WithSound and
 * EachSound are the shared path of many operations: they check, lock, look up and run a lambda,
 * while CheckError turns the library's last error into the result. Loading a sound list fills the
 * channels and the per-level lists, then passes the playlists on. mutex_ guards the tables and is
 * locked again by nested calls.
 */
#include "engine/sound/SoundManager.h"

#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundFiles.h"

#include <tinyxml2.h>

namespace {

constexpr uint32_t kOutputRate = 44100;
// Given to the library as its read-ahead, in milliseconds, by both ways of starting.
constexpr int kPlaybackBufferMs = 200;

// A missing attribute reads as empty text, so callers can build a std::string from it without a
// null test.
const char* Attr(const tinyxml2::XMLElement* e, const char* name)
{
    const char* value = e->Attribute(name);
    return value ? value : "";
}

// Slide lengths for the audio library: a negative time slides at once.
uint32_t SlideTime(int milliseconds)
{
    return uint32_t(std::max(milliseconds, 0));
}

} // namespace

SoundManager::SoundManager() = default;

SoundManager::~SoundManager()
{
    // started_ is set as soon as the device runs, even if Init then gives up at the spatial
    // factors, so the device is shut down in that case too.
    if (started_) {
        audio::Shutdown();
        CheckError(kDone);
    }
}

int SoundManager::Init(void* window)
{
    std::lock_guard lock(mutex_);
    // Mono with spatial sound is tried first. If that is refused, a second try asks for no flags
    // and skips the spatial setup. When both fail, the manager stays disabled and the library's
    // error is the result.
    if (audio::StartDevice(-1, kOutputRate, audio::kMono | audio::kSpatial, window)) {
        started_ = true;
        if (!audio::SetSpatialFactors(1.0f, 1.0f, 1.0f))
            return CheckError(kDone);
        audio::ApplySpatial();
    } else if (audio::StartDevice(-1, kOutputRate, 0, window)) {
        started_ = true;
    } else {
        return CheckError(kDone);
    }
    audio::SetOption(audio::kOptionReadAheadMs, kPlaybackBufferMs);
    enabled_ = true;
    return CheckError(kDone);
}

// Ends in the same state as Init, started and enabled, but takes no window and sets up no spatial
// sound.
int SoundManager::InitOffline()
{
    std::lock_guard lock(mutex_);
    if (!audio::StartOffline(kOutputRate, 0))
        return CheckError(kDone);
    started_ = true;
    audio::SetOption(audio::kOptionReadAheadMs, kPlaybackBufferMs);
    enabled_ = true;
    return CheckError(kDone);
}

// Picks the code a caller gets. A library error wins over `code`, so kDone, kWrongState or
// kAudioFailed comes back unchanged only while the library reports kOk. It reads the last error,
// so call it before another library call can replace that.
int SoundManager::CheckError(int code)
{
    if (code == kAudioFailed)
        LogWarning("Sound Manager: Unknown error occurred! ");
    int library = audio::LastError();
    if (library == audio::kOk)
        return code;
    LogWarning("Sound Manager: Error occurred ( code = " + std::to_string(library) + ")");
    return library;
}

SoundChannel* SoundManager::Channel(const std::string& name)
{
    auto it = channels_.find(name);
    return it == channels_.end() ? nullptr : &it->second;
}

// Needs mutex_ held. Copies the channel's paused flag into the entry at each lookup, because
// PauseChannel and ResumeChannel change only the channel's own flag and PlayEntry reads the
// entry's copy. The sounds sit in a std::map, so the pointer survives later additions and ends
// when the sound or its channel is erased.
SoundEntry* SoundManager::Entry(const std::string& channel, const std::string& sound)
{
    SoundChannel* c = Channel(channel);
    if (!c)
        return nullptr;
    auto it = c->sounds.find(sound);
    if (it == c->sounds.end())
        return nullptr;
    it->second.channelPaused = c->paused;
    return &it->second;
}

// Shared path of the single-sound operations: an unknown channel and an unknown sound both give
// kUnknownSound, otherwise the action's own result is returned. The action runs with mutex_ held;
// since RestoreSoundVolume's action calls SetSoundVolume, which locks again, the mutex has to be
// recursive.
template <class Action>
int SoundManager::WithSound(const std::string& channel, const std::string& sound, Action action)
{
    if (!enabled_)
        return kDisabled;
    std::lock_guard lock(mutex_);
    SoundEntry* e = Entry(channel, sound);
    if (!e)
        return kUnknownSound;
    return action(*e);
}

// Runs the step on a channel's sounds in name order and stops at the first code other than kDone;
// sounds already handled keep their change and later ones are not touched. A channel without
// sounds goes straight to the final error check.
template <class Step>
int SoundManager::EachSound(const std::string& channel, Step step)
{
    if (!enabled_)
        return kDisabled;
    std::lock_guard lock(mutex_);
    SoundChannel* c = Channel(channel);
    if (!c)
        return kUnknownChannel;
    for (auto& [name, e] : c->sounds) {
        int code = step(e);
        if (code != kDone)
            return code;
    }
    return CheckError(kDone);
}

SoundEntry* SoundManager::FindSound(const std::string& channel, const std::string& sound)
{
    std::lock_guard lock(mutex_);
    return Entry(channel, sound);
}

audio::Handle SoundManager::GetSoundHandle(const std::string& channel, const std::string& sound)
{
    std::lock_guard lock(mutex_);
    SoundEntry* e = Entry(channel, sound);
    return e ? e->stream : 0;
}

bool SoundManager::IsSoundPlaying(const std::string& channel, const std::string& sound)
{
    std::lock_guard lock(mutex_);
    SoundEntry* e = Entry(channel, sound);
    // A sound added without a device has stream 0; it counts as not playing and the library is not
    // asked.
    return e && e->stream && audio::GetActivity(e->stream) == audio::kPlaying;
}

// ------------------------------------------------------------ registration

int SoundManager::AddSound(const std::string& channel, const std::string& sound, const std::string& file)
{
    std::lock_guard lock(mutex_);
    // The channel is created here if it is new, and it stays even when the file then fails to
    // open.
    SoundChannel& c = channels_[channel];
    // A name is unique within its channel only, and the sound added first keeps it.
    if (c.sounds.count(sound)) {
        LogWarning("Sound Manager: Loading failed Duplication:\"" + sound);
        return kDuplicate;
    }
    std::string path = SoundFilePath(file);
    if (!enabled_) {
        // No device: the sound is known by name but has no stream.
        c.sounds[sound].file = path;
        return kDone;
    }
    bool opened = false;
    audio::Handle stream = OpenSoundStream(path, &opened);
    if (!opened) {
        LogWarning("Sound Manager: Loading open sound file :\"" + sound);
        return audio::kErrFile;
    }
    // An entry is made only for a stream the library accepted. With a 0 handle nothing is stored,
    // and the check at the end reports why.
    if (stream) {
        SoundEntry& e = c.sounds[sound];
        e.stream = stream;
        e.file = path;
        // A sound joining a channel whose volume was set plays at it.
        auto set = channelVolumes_.find(channel);
        if (set != channelVolumes_.end() && audio::SetVolume(stream, set->second))
            e.volume = set->second;
    }
    return CheckError(kDone);
}

int SoundManager::RemoveSound(const std::string& channel, const std::string& sound)
{
    std::lock_guard lock(mutex_);
    SoundChannel* c = Channel(channel);
    // Without a channel this iterator is a mere placeholder; the test below looks at `c` first, so
    // it is not compared or used.
    auto it = c ? c->sounds.find(sound) : std::map<std::string, SoundEntry>::iterator();
    if (!c || it == c->sounds.end())
        return kUnknownSound;
    // Without a device there is no stream to stop or close, only a name to forget.
    if (!enabled_) {
        c->sounds.erase(it);
        return kDone;
    }
    // The entry is erased last: if stopping or closing fails, the sound stays registered with its
    // handle and can still be reached by name.
    audio::Stop(it->second.stream);
    int code = CheckError(kDone);
    if (code != kDone)
        return code;
    if (!audio::CloseStream(it->second.stream))
        return CheckError(kAudioFailed);
    c->sounds.erase(it);
    return CheckError(kDone);
}

// ------------------------------------------------------------------ playing

int SoundManager::PlayEntry(const std::string& channel, const std::string& sound, bool restart)
{
    return WithSound(channel, sound, [&](SoundEntry& e) {
        // With restart false the stream goes on from where it stands, which is also how the resume
        // functions use audio::Play.
        audio::Play(e.stream, restart);
        // A paused channel holds its new sounds until it is resumed.
        if (e.channelPaused && audio::LastError() == audio::kOk)
            audio::Pause(e.stream);
        return CheckError(kDone);
    });
}

int SoundManager::PlaySound(const std::string& channel, const std::string& sound)
{
    return PlayEntry(channel, sound, true);
}

int SoundManager::PlaySoundNoRestart(const std::string& channel, const std::string& sound)
{
    return PlayEntry(channel, sound, false);
}

// pausedBySelf marks a pause asked for this one sound. If it is paused here and its channel is
// then paused and resumed, the other sounds go on and this one stays paused. The mark is set only
// when the library really paused the stream; a sound that is not playing is refused with
// kWrongState.
int SoundManager::PauseSound(const std::string& channel, const std::string& sound)
{
    return WithSound(channel, sound, [&](SoundEntry& e) {
        if (audio::GetActivity(e.stream) != audio::kPlaying)
            return CheckError(kWrongState);
        if (audio::Pause(e.stream))
            e.pausedBySelf = true;
        return CheckError(kDone);
    });
}

// Takes any paused stream, whoever paused it, so one sound can be resumed while its channel still
// counts as paused.
int SoundManager::ResumeSound(const std::string& channel, const std::string& sound)
{
    return WithSound(channel, sound, [&](SoundEntry& e) {
        if (audio::GetActivity(e.stream) != audio::kPaused)
            return CheckError(kWrongState);
        if (audio::Play(e.stream, false))
            e.pausedBySelf = false;
        return CheckError(kDone);
    });
}

int SoundManager::StopSound(const std::string& channel, const std::string& sound)
{
    return WithSound(channel, sound, [&](SoundEntry& e) {
        audio::Stop(e.stream);
        return CheckError(kDone);
    });
}

// Unlike EachSound, this creates an unknown channel, so the pause also holds sounds that are added
// and played in it later. Only playing streams are paused, and pausedBySelf is left alone so that
// ResumeChannel can tell them from sounds paused one by one.
int SoundManager::PauseChannel(const std::string& channel)
{
    if (!enabled_)
        return kDisabled;
    std::lock_guard lock(mutex_);
    SoundChannel& c = channels_[channel];
    c.paused = true;
    for (auto& [name, e] : c.sounds) {
        if (audio::GetActivity(e.stream) == audio::kPlaying && !audio::Pause(e.stream))
            return CheckError(kAudioFailed);
    }
    return CheckError(kDone);
}

int SoundManager::ResumeChannel(const std::string& channel)
{
    if (!enabled_)
        return kDisabled;
    std::lock_guard lock(mutex_);
    SoundChannel& c = channels_[channel];
    c.paused = false;
    for (auto& [name, e] : c.sounds) {
        // Continues the streams held by the channel's pause: paused now, but not marked
        // pausedBySelf. Stopped sounds stay silent.
        if (audio::GetActivity(e.stream) == audio::kPaused && !e.pausedBySelf && !audio::Play(e.stream, false))
            return CheckError(kDone);
    }
    return kDone;
}

int SoundManager::StopChannel(const std::string& channel)
{
    return EachSound(channel, [&](SoundEntry& e) {
        return audio::Stop(e.stream) ? kDone : CheckError(kAudioFailed);
    });
}

int SoundManager::StopAll()
{
    if (!enabled_)
        return kDisabled;
    std::lock_guard lock(mutex_);
    // The first stream that cannot be stopped ends the walk, so those after it may still play. The
    // channels' paused flags are not changed.
    for (auto& [channel, c] : channels_)
        for (auto& [name, e] : c.sounds)
            if (!audio::Stop(e.stream))
                return CheckError(kAudioFailed);
    return CheckError(kDone);
}

// ------------------------------------------------------------------ volumes

int SoundManager::SetSoundVolume(SoundEntry* entry, float volume, bool useRemembered)
{
    if (!entry)
        return kUnknownSound;
    std::lock_guard lock(mutex_);
    // With useRemembered the `volume` argument is ignored and the stored one is applied again.
    // That brings a sound back after a fade, because the fade and slide functions do not write
    // entry->volume.
    float value = useRemembered ? entry->volume : volume;
    // A running slide would carry on past a plain set: replace it.
    bool ok = audio::IsSliding(entry->stream) ? audio::SlideVolume(entry->stream, value, 1)
                                               : audio::SetVolume(entry->stream, value);
    if (!ok)
        return CheckError(kAudioFailed);
    // Stored only after the library took the value, so a refused volume leaves the remembered one
    // in place.
    entry->volume = value;
    return CheckError(kDone);
}

int SoundManager::SetChannelVolume(const std::string& channel, float volume)
{
    {
        // Remembered also for a channel that has no sound yet: the sounds
        // added to it later (level sounds, a video's track) take it.
        std::lock_guard lock(mutex_);
        channelVolumes_[channel] = volume;
    }
    // For a channel not known yet this answers kUnknownChannel, and without a device kDisabled,
    // though the volume has been remembered in both cases.
    return EachSound(channel, [&](SoundEntry& e) {
        return SetSoundVolume(&e, volume, false) == kDone ? kDone : kAudioFailed;
    });
}

// The first sound by name speaks for the whole channel, even if others were set to different
// volumes. An unknown or empty channel gives -1, while a disabled manager gives 1.
float SoundManager::GetChannelVolume(const std::string& channel)
{
    if (!enabled_)
        return 1.0f;
    std::lock_guard lock(mutex_);
    SoundChannel* c = Channel(channel);
    if (!c || c->sounds.empty())
        return -1.0f;
    return c->sounds.begin()->second.volume;
}

// Gives the remembered volume, not the level a running slide has reached. Here a disabled manager
// gives -1, as an unknown sound does.
float SoundManager::GetSoundVolume(const std::string& channel, const std::string& sound)
{
    if (!enabled_)
        return -1.0f;
    std::lock_guard lock(mutex_);
    SoundEntry* e = Entry(channel, sound);
    return e ? e->volume : -1.0f;
}

int SoundManager::RestoreSoundVolume(const std::string& channel, const std::string& sound)
{
    // The 0.0f is a filler: the last argument selects the remembered volume.
    return WithSound(channel, sound, [&](SoundEntry& e) { return SetSoundVolume(&e, 0.0f, true); });
}

// Silences the stream and slides it up to `volume`, but does not start it. The target is not
// remembered: after a set volume of 0.8 and a fade to 0.5, GetSoundVolume still returns 0.8.
int SoundManager::FadeInSound(const std::string& channel, const std::string& sound, int milliseconds, float volume)
{
    return WithSound(channel, sound, [&](SoundEntry& e) {
        audio::SetVolume(e.stream, 0.0f);
        if (!audio::SlideVolume(e.stream, volume, SlideTime(milliseconds)))
            return CheckError(kAudioFailed);
        return CheckError(kDone);
    });
}

int SoundManager::FadeInChannel(const std::string& channel, int milliseconds, float volume)
{
    return EachSound(channel, [&](SoundEntry& e) {
        audio::SetVolume(e.stream, 0.0f);
        return audio::SlideVolume(e.stream, volume, SlideTime(milliseconds)) ? kDone : CheckError(kAudioFailed);
    });
}

int SoundManager::SlideSoundVolume(const std::string& channel, const std::string& sound, int milliseconds,
                                   float volume)
{
    // The slide starts from the present volume, without the drop to 0 that FadeInSound makes.
    return WithSound(channel, sound, [&](SoundEntry& e) {
        if (!audio::SlideVolume(e.stream, volume, SlideTime(milliseconds)))
            return CheckError(kAudioFailed);
        return CheckError(kDone);
    });
}

int SoundManager::FadeOutChannel(const std::string& channel, int milliseconds)
{
    // The remembered volumes stay as they were, so RestoreSoundVolume can undo the fade's effect
    // on the level.
    return EachSound(channel, [&](SoundEntry& e) {
        return audio::SlideVolume(e.stream, audio::kFadeOutAndStop, SlideTime(milliseconds))
                   ? kDone
                   : CheckError(kAudioFailed);
    });
}

int SoundManager::SetSoundLoop(const std::string& channel, const std::string& sound, bool on)
{
    return WithSound(channel, sound, [&](SoundEntry& e) {
        audio::SetLoop(e.stream, on);
        return CheckError(kDone);
    });
}

// Returns seconds: the play position, or the sound's whole length when `position` is false. *error
// starts as kAudioFailed, so a disabled manager or an unknown sound returns 0.0 with that code. A
// null `error` is pointed at a local, which spares the later writes a test.
double SoundManager::GetSoundTime(const std::string& channel, const std::string& sound, int* error, bool position)
{
    int dummy;
    if (!error)
        error = &dummy;
    *error = kAudioFailed;
    if (!enabled_)
        return 0.0;
    std::lock_guard lock(mutex_);
    SoundEntry* e = Entry(channel, sound);
    if (!e)
        return 0.0;
    int64_t bytes = position ? audio::GetPosition(e->stream) : audio::GetLength(e->stream);
    int code = audio::LastError();
    // On failure the library's last error is the reading's, for the check.
    double seconds = code == audio::kOk ? audio::BytesToSeconds(e->stream, bytes) : 0.0;
    *error = CheckError(kDone);
    return seconds;
}

int SoundManager::SetVideoSoundPosition(const std::string& sound, int milliseconds)
{
    return WithSound("Video", sound, [&](SoundEntry& e) {
        // The library counts positions in bytes, so milliseconds become seconds first: 1500 gives
        // 1.5. A negative time counts as 0, while a negative byte count means the conversion
        // failed.
        int64_t bytes = audio::SecondsToBytes(e.stream, double(std::max(milliseconds, 0)) / 1000.0);
        if (bytes < 0 || !audio::SetPosition(e.stream, bytes))
            return CheckError(kAudioFailed);
        // The cast gives both returns the type int, as a lambda with a deduced return type
        // requires.
        return int(kDone);
    });
}

int SoundManager::FreeVideoSounds()
{
    if (!enabled_)
        return kDisabled;
    std::lock_guard lock(mutex_);
    SoundChannel* c = Channel("Video");
    if (!c)
        return kUnknownChannel;
    for (auto& [name, e] : c->sounds)
        if (!audio::CloseStream(e.stream))
            return CheckError(kAudioFailed);
    // This drops the channel's paused flag as well, but not its entry in channelVolumes_, so the
    // next video's sound still takes the volume that was set.
    channels_.erase("Video");
    return CheckError(kDone);
}

// ------------------------------------------------------------- level lists

bool SoundManager::LevelList(const std::string& levelId, std::vector<LevelSoundEntry>* list)
{
    std::lock_guard lock(mutex_);
    auto it = levels_.find(levelId);
    // An unknown level and a level without sounds are both answered with false. Otherwise the list
    // is copied, so callers can walk it without holding the lock.
    if (it == levels_.end() || it->second.empty())
        return false;
    *list = it->second;
    return true;
}

// The sounds go into the channel "Sound", whichever Channel element held the level's list, and
// UnloadLevelSounds takes them out of there by the same names. A sound that fails is logged and
// the others are still tried.
int SoundManager::LoadLevelSounds(const std::string& levelId)
{
    std::vector<LevelSoundEntry> list;
    if (!LevelList(levelId, &list))
        return kListEmpty;
    int result = kDone;
    for (const LevelSoundEntry& entry : list) {
        int code = AddSound("Sound", entry.name, entry.file);
        // Without a device the only other answer is kDuplicate, and that is not counted as a
        // failure.
        bool failed = enabled_ && code != kDone;
        if (failed)
            LogWarning("Sound Manager: Loading failed:\"" + entry.name);
        result = failed ? code : kDone;
    }
    return result;
}

// The list itself stays in levels_, so the level can be loaded again later.
int SoundManager::UnloadLevelSounds(const std::string& levelId)
{
    std::vector<LevelSoundEntry> list;
    if (!LevelList(levelId, &list))
        return kListEmpty;
    int result = kDone;
    for (const LevelSoundEntry& entry : list) {
        result = RemoveSound("Sound", entry.name);
        if (result != kDone)
            LogWarning("Sound Manager: UnLoading failed:\"" + entry.name);
    }
    return result;
}

// --------------------------------------------------------------- sound list

int SoundManager::LoadSoundsList(const std::string& fileName)
{
    DataFileScope asker(fileName);
    tinyxml2::XMLDocument doc;
    if (!LoadSoundListDocument(doc, fileName))
        return kListUnreadable;
    const tinyxml2::XMLElement* root = doc.FirstChildElement("SoundsList");
    if (!root)
        return kListEmpty;
    // kListEmpty also means that no sound has been counted yet: the first success turns it into
    // kDone, a first failure into its code. Success, failure, success thus ends with the failure's
    // code, and a file with only level lists keeps kListEmpty.
    int result = kListEmpty;
    for (const tinyxml2::XMLElement* channel = root->FirstChildElement("Channel"); channel;
         channel = channel->NextSiblingElement("Channel")) {
        const std::string channelName = Attr(channel, "Name");
        for (const tinyxml2::XMLElement* sound = channel->FirstChildElement("Sound"); sound;
             sound = sound->NextSiblingElement("Sound")) {
            int code = AddSound(channelName, Attr(sound, "Name"), Attr(sound, "File"));
            if (enabled_ && code != kDone) {
                LogWarning(std::string("Sound Manager: Loading failed:\"") + Attr(sound, "File"));
                // The first failure is the answer; later successes keep it.
                if (result == kDone || result == kListEmpty)
                    result = code;
            } else if (result == kListEmpty) {
                result = kDone;
            }
        }
        // Level sounds are only noted here by name and file; LoadLevelSounds opens them.
        for (const tinyxml2::XMLElement* level = channel->FirstChildElement("Level"); level;
             level = level->NextSiblingElement("Level")) {
            const char* id = level->Attribute("levelID");
            if (!id) {
                LogWarning("Sound Manager: no LevelID \"");
                continue;
            }
            std::vector<LevelSoundEntry> list;
            for (const tinyxml2::XMLElement* sound = level->FirstChildElement("Sound"); sound;
                 sound = sound->NextSiblingElement("Sound"))
                list.push_back({Attr(sound, "Name"), Attr(sound, "File")});
            std::lock_guard lock(mutex_);
            // emplace does not replace an existing entry, so the first list under an id stays.
            if (!levels_.emplace(id, std::move(list)).second)
                LogWarning(std::string("Sound Manager: duplication \"") + id);
        }
    }
    // Handed over without holding the tables: the playlists ask back.
    if (const tinyxml2::XMLElement* playlists = root->FirstChildElement("Playlists"))
        if (PlaylistManager* manager = PlaylistManager::Peek())
            manager->LoadPlaylists(playlists);
    // Speaks only for the sounds placed directly under a channel; skipped levels and the answer of
    // LoadPlaylists do not change it.
    return result;
}
