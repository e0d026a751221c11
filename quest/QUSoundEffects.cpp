/*
 * Carries out the sound and playlist effects of quest tasks. RunSoundEffect matches the task's
 * effect name: playlist effects go straight to the playlist manager, while the others select one
 * of three functions that act on the sound manager. Both kinds of sound argument, a fixed name or
 * the current level's music, are resolved at the moment the effect runs. The result tells whether
 * the name was recognised, not whether anything was played.
 */
#include "quest/QUSoundEffects.h"

#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUTask.h"

#include <string>

namespace {

// The sound name of a task: "levelMusicID" names the current level's music.
std::string SoundName(const std::string& name)
{
    if (name != "levelMusicID")
        return name;
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->GetLevel("").levelMusicID : std::string();
}

void PlaySound(SoundManager& sounds, const QUTask& task)
{
    if (task.text.empty())
        return;
    std::string name = SoundName(task.text);
    // The loop flag goes first, so it is already set when the sound starts; it is passed on each
    // play, also when val is 0.
    sounds.SetSoundLoop(task.destID, name, task.val != 0);
    if (task.val1 != 0)
        sounds.PlaySound(task.destID, name);
    else
        sounds.PlaySoundNoRestart(task.destID, name);
}

void StopSound(SoundManager& sounds, const QUTask& task)
{
    if (task.text.empty()) {
        // Stopping a whole channel comes before the IsEnabled test, so it is requested even while
        // sound is disabled.
        sounds.StopChannel(task.destID);
        return;
    }
    if (!sounds.IsEnabled())
        return;
    if (audio::Handle stream = sounds.GetSoundHandle(task.destID, SoundName(task.text))) {
        audio::Stop(stream);
        sounds.CheckError(0);
    }
}

void FadeSound(SoundManager& sounds, const QUTask& task)
{
    const bool fadeIn = task.val != 0;
    const int time = task.val1;
    if (task.text.empty()) {
        if (fadeIn)
            sounds.FadeInChannel(task.destID, time, sounds.GetChannelVolume(task.destID));
        else
            sounds.FadeOutChannel(task.destID, time);
        return;
    }
    std::string name = SoundName(task.text);
    if (fadeIn)
        sounds.FadeInSound(task.destID, name, time, sounds.GetChannelVolume(task.destID));
    else
        sounds.SlideSoundVolume(task.destID, name, time, -1.0f);
}

} // namespace

bool RunSoundEffect(const QUTask& task)
{
    const std::string& effect = task.taskID;
    if (effect == "playSoundsList" || effect == "stopSoundsList" || effect == "pauseSoundsList") {
        PlaylistManager* playlists = PlaylistManager::Instance();
        if (effect == "playSoundsList")
            playlists->Play(task.text);
        else if (effect == "stopSoundsList")
            playlists->Stop(task.text);
        else
            playlists->Pause(task.text, task.val != 0);
        return true;
    }
    void (*action)(SoundManager&, const QUTask&) = nullptr;
    if (effect == "playSound" || effect == "PlaySound")
        action = PlaySound;
    else if (effect == "stopSound" || effect == "StopSound")
        action = StopSound;
    else if (effect == "fadeSound" || effect == "FadeSound")
        action = FadeSound;
    else
        return false;
    // A recognised effect still yields true when no sound manager exists; it then simply does
    // nothing.
    if (SoundManager* sounds = SoundManager::Peek())
        action(*sounds, task);
    return true;
}
