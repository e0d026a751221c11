#include "menus/ExtrasMusicPlayer.h"

#include "engine/sound/SoundManager.h"
#include "quest/UserPlayersManager.h"
#include "widgets/MessageDialogManager.h"

namespace {

constexpr const char* kGroup = "Extras";
constexpr const char* kMenuGroup = "Menu";
constexpr int kFadeMs = 1000;

SoundManager* EnabledSound()
{
    SoundManager* sound = SoundManager::Peek();
    return sound && sound->IsEnabled() ? sound : nullptr;
}

// The profile's music volume (the one the main menu fades its music in to).
float MusicVolume()
{
    UserPlayersManager* players = UserPlayersManager::Peek();
    UserPlayersManager::PlayerPtr player = players ? players->GetCurrentPlayer() : nullptr;
    if (!player && players)
        player = players->GetDefaultPlayer();
    return player ? player->mMusicVol : 0.75f;
}

void CanNotPlay()
{
    MessageDialogManager* messages = MessageDialogManager::Instance();
    if (!messages)
        return;
    messages->AddMessage("CanNotPlayTrack");
    messages->active = true;
}

} // namespace

std::string ExtrasMusicPlayer::TrackName(int n) { return "Track_" + std::to_string(n); }

int ExtrasMusicPlayer::FindTracks()
{
    trackCount = 0;
    if (SoundManager* sound = SoundManager::Peek())
        while (sound->FindSound(kGroup, TrackName(trackCount + 1)))
            ++trackCount;
    return trackCount;
}

void ExtrasMusicPlayer::PlaySelected(int selectedIndex)
{
    if (selectedIndex >= 0)
        Play(selectedIndex + 1);
    else if (trackCount > 0)
        Play(1);
}

void ExtrasMusicPlayer::PlayNext()
{
    if (currentTrack > 0 && trackCount > 0)
        Play(currentTrack >= trackCount ? 1 : currentTrack + 1);
}

void ExtrasMusicPlayer::PlayPrevious()
{
    if (currentTrack > 0 && trackCount > 0)
        Play(currentTrack <= 1 || currentTrack > trackCount ? trackCount : currentTrack - 1);
}

int ExtrasMusicPlayer::TrackToCopy(int selectedIndex) const
{
    if (trackCount <= 0)
        return 0;
    if (selectedIndex >= 0)
        return selectedIndex + 1;
    return currentTrack > 0 ? currentTrack : 1;
}

bool ExtrasMusicPlayer::Update()
{
    bool goingOn = (currentTrack > 0 && IsPlaying()) || paused;
    if (!goingOn && extrasMode) {
        PlayNext();
        goingOn = true;
    }
    return goingOn;
}

void ExtrasMusicPlayer::Play(int n)
{
    SoundManager* sound = SoundManager::Peek();
    if (!extrasMode) {
        if (sound) {
            // Kept as a float: the volume is a fraction of 1. A channel
            // without sounds answers -1; the profile's music volume stands
            // in, as a fade to -1 would fade the extras out and stop them.
            menuVolume = sound->GetChannelVolume(kMenuGroup);
            if (menuVolume < 0.0f)
                menuVolume = MusicVolume();
            sound->PauseChannel(kMenuGroup);
            sound->FadeInChannel(kGroup, kFadeMs, menuVolume);
        }
        restoreMenu = true;
    }
    extrasMode = true;
    if (n == currentTrack && IsPlaying() && !paused)
        return;
    if (!EnabledSound()) {
        CanNotPlay();
        return;
    }
    int result;
    if (paused && n == currentTrack) {
        result = sound->PlaySoundNoRestart(kGroup, soundName);
    } else {
        if (currentTrack > 0)
            sound->StopSound(kGroup, soundName);
        currentTrack = n;
        soundName = TrackName(n);
        result = sound->PlaySound(kGroup, soundName);
    }
    if (result != SoundManager::kDone) {
        // The track is missing or its stream failed: say so, and hold the
        // music here (paused) instead of letting it move on by itself to
        // the next track, and the next, on every frame.
        CanNotPlay();
        paused = true;
        return;
    }
    paused = false;
    // Playing again, so no longer held by the system either (a stale flag
    // would let a later focus return undo the player's own pause).
    pausedBySystem = false;
}

void ExtrasMusicPlayer::Pause()
{
    if (currentTrack <= 0 || paused)
        return;
    if (SoundManager* sound = SoundManager::Peek())
        sound->PauseSound(kGroup, soundName);
    paused = true;
}

bool ExtrasMusicPlayer::IsPlaying() const
{
    if (currentTrack <= 0)
        return false;
    SoundManager* sound = EnabledSound();
    return !sound || sound->IsSoundPlaying(kGroup, soundName);
}

void ExtrasMusicPlayer::Stop(bool restoreMenuMusic)
{
    SoundManager* sound = EnabledSound();
    if (currentTrack > 0 && sound)
        sound->StopSound(kGroup, soundName);
    if (!restoreMenuMusic)
        return;
    if (extrasMode && restoreMenu && sound) {
        sound->ResumeChannel(kMenuGroup);
        sound->FadeInChannel(kMenuGroup, kFadeMs, menuVolume);
    }
    extrasMode = false;
}

bool ExtrasMusicPlayer::SetPaused(bool pause)
{
    if (pause) {
        if (!IsPlaying())
            return false;
        Pause();
        pausedBySystem = true;
        return true;
    }
    if (IsPlaying() || (paused && !pausedBySystem))
        return true;
    // In extras mode the "Menu" group was handed over: a track that ended
    // (silence) must not let the focus return bring the menu music back
    // under the extras, or both would play once the next track starts.
    if (!pausedBySystem)
        return extrasMode;
    Play(currentTrack);
    pausedBySystem = false;
    return true;
}
