#pragma once

#include "app/SingletonTemplate.h"

// The music player of the extras window. The window comes with the
// menus; until then nothing plays, and a pause resumes nothing.
class ExtrasMusicPlayer : public SingletonTemplate<ExtrasMusicPlayer> {
public:
    // Pauses the extras music (remembering that it played) or resumes what
    // the pause stopped; true when it resumed something.
    bool SetPaused(bool pause)
    {
        if (pause) {
            pausedPlaying = playing;
            playing = false;
            return false;
        }
        bool resumed = pausedPlaying;
        if (resumed)
            playing = true;
        pausedPlaying = false;
        return resumed;
    }

    bool playing = false;
    bool pausedPlaying = false;
};
