#pragma once

struct QUTask;

// The sound and playlist effects of quest tasks:
//   "playSound"/"PlaySound"   sound `text` on channel `destID`, looping when
//                             `val` is not 0, from its start when `val1` is
//                             not 0 (else a playing sound goes on)
//   "stopSound"/"StopSound"   stops sound `text` on `destID`, or the whole
//                             channel when `text` is empty
//   "fadeSound"/"FadeSound"   fades sound `text` (or the whole channel `destID`
//                             when empty) in to the channel's volume when `val`
//                             is not 0, else out to a stop, over `val1` ms
//   "playSoundsList", "stopSoundsList", "pauseSoundsList"
//                             plays, stops or pauses (`val` not 0) or resumes
//                             the playlist `text`
// The sound name "levelMusicID" stands for the current level's music.
// False for any other effect name (the effect is not a sound effect).
bool RunSoundEffect(const QUTask& task);
