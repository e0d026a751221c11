#pragma once

#include "app/SingletonTemplate.h"

#include <string>

// The soundtrack player of the extras window: it plays the sounds
// "Track_1", "Track_2", ... of the sound group "Extras" (sound list), one at
// a time. The first Play takes over from the menu music: the "Menu" group is
// paused and its volume remembered; Stop(true) gives it back, fading it in
// over a second to that volume.
//
// One process-wide player: the extras window's Music tab drives it, and the
// game board pauses and resumes it when the application loses and regains
// the focus while the extras window is open. Main thread only.
//
// The Music tab uses it so:
//   Build:       FindTracks() once, one list item per track (TrackName(n));
//   Play button: PlaySelected(selected list index, -1 for none);
//   Pause:       Pause();   Next: PlayNext();   Prev: PlayPrevious();
//   Load:        TrackToCopy(selected index) is the n of "Track_" + n to copy
//                (0: nothing to copy);
//   each frame while the tab is active: Update(), which starts the next
//                track when one ended (the first after the last);
//   after any of these, the list follows the playing track: select
//                currentTrack - 1 (see Update for when).
// The window, when it hides: restoreMenu = !leavingToPlay; Stop(true).
class ExtrasMusicPlayer : public PublishedInstance<ExtrasMusicPlayer> {
public:
    // "Track_" + n.
    static std::string TrackName(int n);

    // --- The play list.

    // Counts the tracks: n = 1, 2, ... while "Track_" + n is a sound of
    // "Extras". Sets trackCount and answers it.
    int FindTracks();
    // The Play button: the track of the selected list index (0-based, -1
    // for none), else track 1; nothing at all without tracks.
    void PlaySelected(int selectedIndex);
    // When a track is current: the next one, track 1 after the last.
    void PlayNext();
    // When a track is current: the previous one, the last before track 1.
    void PlayPrevious();
    // The Load button's track: the selected one, else the current one, else
    // track 1; 0 without tracks.
    int TrackToCopy(int selectedIndex) const;
    // The Music tab's step, run only while the tab is active. Answers
    // whether the music goes on (a track is playing, or paused). A track
    // that ended while in extras mode is followed by the next one (the
    // first after the last), and the music then goes on. While it goes on
    // and the list's selection is still where it was last synced, the tab
    // syncs it again to currentTrack - 1.
    bool Update();

    // --- Playback.

    // Plays track n: resumes it when it is the current track and paused,
    // does nothing when it already plays, else plays it from the start.
    // With sound off it queues the notice "CanNotPlayTrack".
    void Play(int n);
    // Pauses the current track (paused by the player).
    void Pause();
    // Whether the current track plays; true with sound off while a track is
    // current.
    bool IsPlaying() const;
    // Stops the current track (it stays current, and paused stays as it
    // is). With restoreMenuMusic, leaves extras mode and, unless restoreMenu
    // was cleared, resumes the "Menu" group fading in to its remembered
    // volume.
    void Stop(bool restoreMenuMusic);
    // The system's pause (focus lost: true) and resume (focus back: false).
    // Pause: false when nothing plays, else pauses it and answers true.
    // Resume: true when it plays or the player paused it (nothing changes);
    // when the system paused nothing, whether in extras mode; else resumes
    // it and answers true. A true resume means the "Menu" group stays
    // paused (the caller resumes it on false).
    bool SetPaused(bool pause);

    // The state (read by the tab; tests set it).
    int currentTrack = 0; // 1-based; 0 = none
    int trackCount = 0;   // set by FindTracks
    std::string soundName;
    bool extrasMode = false; // the "Menu" group was handed over
    float menuVolume = 0.0f; // the "Menu" group's volume when extras mode began
    bool paused = false;         // by the player or the system
    bool pausedBySystem = false; // by SetPaused(true)
    bool restoreMenu = true;     // Stop(true) gives the "Menu" group back
};
