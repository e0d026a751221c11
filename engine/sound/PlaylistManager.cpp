/*
 * Plays lists of songs through the SoundManager, with optional shuffling, looping, fades and timed
 * pauses between songs. Each Playlist is a state machine: Start, RequestStop and RequestPause
 * build a wanted state, Transition does the sound or timer work that leads there, and its result
 * is stored. PlaylistManager::Update measures the stream and the delay timer and passes any
 * difference from the stored state to Transition, so a finished song or pause moves the list on.
 * The manager owns the playlists and holds its mutex while driving them; Playlist takes no lock.
 */
#include "engine/sound/PlaylistManager.h"

#include "app/Random.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "engine/sound/SoundManager.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>

using namespace pl;

namespace {

struct NamedState {
    PlaylistState state;
    const char* name;
};

// Doubles as the list of legal flag combinations: Transition replaces a state that is not in this
// table with the measured one, so a new state needs an entry here as well as its constant.
constexpr NamedState kStates[] = {
    {PL_STOP, "PL_STOP"},
    {PL_PAUSED, "PL_PAUSED"},
    {PL_PLAY, "PL_PLAY"},
    {PL_T_PREPLAY, "PL_T_PREPLAY"},
    {PL_T_AFTERFADE, "PL_T_AFTERFADE"},
    {PL_T_PAUSEFADE, "PL_T_PAUSEFADE"},
    {PL_DELAY, "PL_DELAY"},
    {PL_DELAYPAUSED, "PL_DELAYPAUSED"},
    {PL_FADESTOP, "PL_FADESTOP"},
    {PL_FADEPAUSE, "PL_FADEPAUSE"},
    {PL_FADEDPAUSED, "PL_FADEDPAUSED"},
    {PL_FADEPLAY, "PL_FADEPLAY"},
    {PL_T_PRESTOP, "PL_T_PRESTOP"},
    {PL_T_ONLYFADE, "PL_T_ONLYFADE"},
};

// Play, pause and delay clear.
bool StoppedGroup(const PlaylistState& s) { return !s.play && !s.pause && !s.delay; }
// Play and delay clear, pause set.
bool PausedGroup(const PlaylistState& s) { return !s.play && !s.delay && s.pause; }
// Play set, pause and delay clear.
bool PlayGroup(const PlaylistState& s) { return s.play && !s.pause && !s.delay; }

// Integers in the sound list: optional sign and leading digits, else 0.
int IntAttr(const tinyxml2::XMLElement* e, const char* name, int fallback)
{
    // The fallback stands in only for a missing attribute. One that is present but has no leading
    // digits gives 0, not the fallback.
    const char* text = e->Attribute(name);
    return text ? std::atoi(text) : fallback;
}

std::string TextAttr(const tinyxml2::XMLElement* e, const char* name, const std::string& fallback)
{
    const char* text = e->Attribute(name);
    return text ? std::string(text) : fallback;
}

} // namespace

bool IsKnownPlaylistState(const PlaylistState& s)
{
    for (const NamedState& n : kStates)
        if (n.state == s)
            return true;
    return false;
}

const char* PlaylistStateName(const PlaylistState& s)
{
    for (const NamedState& n : kStates)
        if (n.state == s)
            return n.name;
    return "unknown";
}

// ================================================================ Playlist

Playlist::Playlist(std::string id, SoundManager* sounds) : id_(std::move(id)), sounds_(sounds) {}

// Without a manager given at construction the current one is looked up at each use, and it may be
// null, so callers check the result.
SoundManager* Playlist::Sounds() const { return sounds_ ? sounds_ : SoundManager::Peek(); }

const PlaylistSong* Playlist::CurrentSong() const
{
    // The index equals the song count once a list without looping has ended, and is 0 in an empty
    // list; both answer null here.
    return current_ < songs_.size() ? &songs_[current_] : nullptr;
}

void Playlist::Trace(const std::string& message, bool warning)
{
    std::string line = "PlayListManager: " + message + " playlist:" + id_;
    if (const PlaylistSong* song = CurrentSong())
        line += " sound:" + song->name;
    if (warning)
        LogWarning(line);
    else
        LogLine(line);
}

Timer* Playlist::DelayTimer()
{
    // The timer is found by name at each use rather than held by pointer. Null means that this
    // playlist has no pause to wait for.
    return hasTimer_ ? TimerManager::Instance()->GetTimer(timerName_, TimerSpace::Playlist) : nullptr;
}

bool Playlist::HasDelay()
{
    // A random range counts as a pause even while pauseAfter_ is 0, because StartDelay draws the
    // real length only later.
    if ((pauseAfter_ == 0 && !random_) || !DelayTimer())
        return false;
    // A pause precedes every song but the first of a fresh start.
    return current_ != 0 || pauseBeforeFirst_ || (!started_ && loop_);
}

bool Playlist::StartDelay()
{
    // False tells Advance that no pause is due here and the song must be played at once.
    if (!HasDelay())
        return false;
    TimerManager* timers = TimerManager::Instance();
    timers->StopTimer(timerName_, TimerSpace::Playlist);
    timers->StartTimer(timerName_, TimerSpace::Playlist);
    // A new length is drawn for each pause and overwrites pauseAfter_, which ReadActualState
    // compares with the elapsed time. Loading sets random_ only when the minimum is below the
    // maximum, so the argument is positive: bounds of 1000 and 3000 give 1000 + Below(2000).
    if (random_)
        pauseAfter_ = randomMin_ + CurrentRandom().Below(randomMax_ - randomMin_);
    return true;
}

void Playlist::StopDelay()
{
    if (HasDelay())
        TimerManager::Instance()->StopTimer(timerName_, TimerSpace::Playlist);
}

void Playlist::Shuffle()
{
    // Each song from the second on is swapped with one at or before its own position. With three
    // songs, i = 1 draws from Below(2) and i = 2 from Below(3); a list of one song or none is left
    // as it is.
    for (size_t i = 1; i < songs_.size(); ++i)
        std::swap(songs_[i], songs_[size_t(CurrentRandom().Below(int(i) + 1))]);
}

// Asks the sound manager's error check with 55 for yes and 56 for no; a
// library error on the way counts as no.
bool Playlist::StreamQuestion(bool sliding)
{
    // No song, no manager, sound switched off or no stream all answer no, so such a song counts as
    // neither active nor sliding.
    SoundManager* sounds = Sounds();
    const PlaylistSong* song = CurrentSong();
    if (!song || !sounds || !sounds->IsEnabled())
        return false;
    audio::Handle stream = sounds->GetSoundHandle(song->channel, song->name);
    if (!stream)
        return false;
    bool yes = sliding ? audio::IsSliding(stream) : audio::GetActivity(stream) == audio::kPlaying;
    return sounds->CheckError(yes ? SoundManager::kYes : SoundManager::kWrongState) == SoundManager::kYes;
}

PlaylistState Playlist::ReadActualState()
{
    // Play and pause are intentions and are copied from the stored state; active, sliding and
    // delay are measured. Update can therefore find a change by comparing the last three alone.
    PlaylistState s;
    s.play = state_.play;
    s.pause = state_.pause;
    s.active = StreamQuestion(false);
    // Without a fade time the stream is not asked about sliding, and the flag stays clear.
    s.sliding = fadeTime_ > 0 && StreamQuestion(true);
    s.delay = false;
    if (HasDelay()) {
        Timer* timer = DelayTimer();
        if (timer && timer->running) {
            // Reading has a side effect here: a pause that has run out stops its timer. With
            // pauseAfter_ at 2000, an elapsed 1999 still reports the delay, while 2000 clears the
            // timer and leaves the flag off, which Transition then takes as the end of the pause.
            if (timer->elapsed < pauseAfter_) {
                s.delay = true;
            } else {
                timer->running = false;
                timer->paused = false;
            }
        }
    }
    return s;
}

PlaylistState Playlist::Refresh(PlaylistState s)
{
    // Keeps the play and pause flags of the state passed in and replaces only the measured ones,
    // so that a wanted state shows what the sound call just made really did.
    PlaylistState actual = ReadActualState();
    s.active = actual.active;
    s.sliding = actual.sliding;
    s.delay = actual.delay;
    return s;
}

void Playlist::Advance(Move move, PlaylistState& result)
{
    bool moved = true;
    if (move == Move::First) {
        if (shuffle_)
            Shuffle();
        current_ = 0;
    } else {
        // Moving on ends the fresh start, so HasDelay allows a pause before the first song when a
        // looping list comes round to it again.
        started_ = false;
        if (current_ < songs_.size())
            ++current_;
        // In a list of three songs, the step after index 2 reaches 3. With looping the index
        // returns to 0, after a new shuffle if that is on; otherwise it stays at 3, where
        // CurrentSong is null, and the cleared flags below stop the playlist.
        if (current_ >= songs_.size()) {
            if (loop_) {
                if (shuffle_)
                    Shuffle();
                current_ = 0;
            } else {
                current_ = songs_.size();
                moved = false;
            }
        }
    }
    if (!moved || songs_.empty()) {
        result.play = result.pause = result.delay = false;
        return;
    }
    // The index already points at the coming song during the pause, so the end of the pause only
    // has to play the current song, not advance again.
    if (StartDelay())
        result.delay = true;
    else
        PlayCurrentSong(result);
}

void Playlist::PlayCurrentSong(PlaylistState& result)
{
    if (SoundManager* sounds = Sounds()) {
        const PlaylistSong& song = songs_[current_];
        // Both times are in milliseconds. A song no longer than the fade starts at its restored
        // volume instead: a fade of 3000 is skipped for a song of 2000.
        if (fadeTime_ > 0 && fadeTime_ < song.length)
            FadeInCurrentSong();
        else
            sounds->RestoreSoundVolume(song.channel, song.name);
        sounds->PlaySound(song.channel, song.name);
    }
    // Measured after the play call, so the stored state already has the stream as active and the
    // next Update sees no false change.
    result = Refresh(result);
}

void Playlist::FadeInCurrentSong()
{
    SoundManager* sounds = Sounds();
    if (fadeTime_ <= 0 || !CurrentSong() || !sounds)
        return;
    const PlaylistSong& song = songs_[current_];
    // The volume is restored before it is read, because it becomes the target of the fade in;
    // after a fade out to silence the reading could otherwise be the faded level.
    sounds->RestoreSoundVolume(song.channel, song.name);
    float volume = sounds->GetSoundVolume(song.channel, song.name);
    sounds->FadeInSound(song.channel, song.name, fadeTime_, volume);
}

void Playlist::FadeOutCurrentSong(bool unconditional, bool toStop)
{
    SoundManager* sounds = Sounds();
    if (fadeTime_ <= 0 || !CurrentSong() || !sounds)
        return;
    const PlaylistSong& song = songs_[current_];
    int error = 0;
    // The position comes in seconds and is turned into milliseconds to match song.length and
    // fadeTime_.
    double position = sounds->GetSoundTime(song.channel, song.name, &error, true) * 1000.0;
    if (error != SoundManager::kDone)
        return;
    double remaining = song.length - position;
    // Update calls this on every pass, and nothing happens until the end is near. With a length of
    // 180000 and a fade of 5000, position 170000 leaves 10000 and returns; position 176000 leaves
    // 4000, and the slide is shortened to those 4000.
    if (!unconditional && fadeTime_ < remaining)
        return;
    // At or past the measured end the remaining time is zero or negative, so the slide gets the
    // shortest positive length, 1.
    double t = std::min(double(fadeTime_), remaining);
    if (t <= 0)
        t = 1;
    // A fade for a pause slides to volume 0 and leaves the stream running, so that it can be
    // paused afterwards; a fade for a stop or for the end of the song also ends the stream.
    sounds->SlideSoundVolume(song.channel, song.name, int(t), toStop ? audio::kFadeOutAndStop : 0.0f);
}

void Playlist::PauseCurrentSong(PlaylistState& result)
{
    SoundManager* sounds = Sounds();
    const PlaylistSong& song = songs_[current_];
    if (sounds && sounds->PauseSound(song.channel, song.name) == SoundManager::kWrongState)
        Trace("Pause fail!!!");
    result = Refresh(result);
    if (!PausedGroup(result) && !result.active && !result.sliding)
        Trace("Pause fail!!! Wrong newState!!!");
}

void Playlist::StopCurrentSong(bool fadeAllowed, PlaylistState& result)
{
    SoundManager* sounds = Sounds();
    const PlaylistSong& song = songs_[current_];
    audio::Handle stream = sounds ? sounds->GetSoundHandle(song.channel, song.name) : audio::Handle();
    // A stream that is already paused is stopped at once, as is any stream when there is no fade
    // time or the caller forbids fading.
    if (fadeAllowed && fadeTime_ > 0 && audio::GetActivity(stream) != audio::kPaused)
        FadeOutCurrentSong(true, true);
    else if (sounds)
        sounds->StopSound(song.channel, song.name);
    // During a fade out the result keeps its active and sliding flags although play is clear, and
    // that makes Update go on watching the playlist until the stream has ended.
    result = Refresh(result);
}

PlaylistState Playlist::Transition(PlaylistState wanted)
{
    // Also covers a list that has run past its last song. Start puts the index back to 0 before it
    // comes here, or the playlist could not be started again.
    if (songs_.empty() || !CurrentSong()) {
        wanted.play = wanted.pause = wanted.delay = false;
        return wanted;
    }
    if (!IsKnownPlaylistState(wanted)) {
        Trace(std::string(" Flags checking newState ") + "Unknown state!!!  ");
        wanted = ReadActualState();
    }
    // Picks the action from the stored state and the wanted one. The state is not written here:
    // callers must store the result. A pair without an action of its own, such as a fade in that
    // has just finished, returns the wanted flags as they are.
    const PlaylistState stored = state_;
    if (StoppedGroup(stored)) {
        if (wanted == PL_T_PREPLAY)
            Advance(Move::First, wanted);
    } else if (PausedGroup(stored) || stored == PL_DELAYPAUSED) {
        SoundManager* sounds = Sounds();
        const PlaylistSong& song = songs_[current_];
        if (wanted == PL_T_PREPLAY) {
            if (sounds && sounds->ResumeSound(song.channel, song.name) == SoundManager::kWrongState)
                Trace("UnPause fail !!! ");
            FadeInCurrentSong();
            wanted = Refresh(wanted);
        } else if (wanted == PL_FADEPLAY) {
            // The stream was still fading towards the pause and was never paused, so turning the
            // volume up again is enough and no resume is needed.
            FadeInCurrentSong();
        } else if (wanted == PL_DELAY) {
            Timer* timer = DelayTimer();
            if (timer && timer->paused && (HasDelay() || !timer->running)) {
                timer->paused = false;
                timer->pausedByPauseAll = false;
            }
        } else if (wanted == PL_FADEDPAUSED) {
            // Second half of a pause with a fade: the slide to silence is over, and the stream,
            // still running, is paused now.
            PauseCurrentSong(wanted);
        } else if (StoppedGroup(wanted)) {
            StopDelay();
            StopCurrentSong(false, wanted);
        }
    } else if (PlayGroup(stored)) {
        if (wanted == PL_T_PREPLAY) {
            Advance(Move::Next, wanted); // the song has ended
        } else if (!wanted.play && !wanted.delay && wanted.pause && wanted.active) {
            // With a fade time the pause takes two steps. The slide starts here and the playlist
            // stays active; the stream itself is paused later, when Update finds the slide
            // finished.
            if (fadeTime_ > 0) {
                FadeOutCurrentSong(true, false);
                wanted = Refresh(wanted);
            } else {
                PauseCurrentSong(wanted);
            }
        } else if (StoppedGroup(wanted) && wanted.active) {
            StopCurrentSong(true, wanted);
        }
    } else if (stored == PL_DELAY) {
        if (wanted == PL_T_PREPLAY) {
            PlayCurrentSong(wanted); // the pause is over
        } else if (wanted == PL_DELAYPAUSED) {
            Timer* timer = DelayTimer();
            if (timer && !timer->paused && (HasDelay() || !timer->running)) {
                timer->paused = true;
                timer->pausedByPauseAll = false;
            }
        } else if (StoppedGroup(wanted)) {
            StopDelay();
        }
    } else {
        Trace(" currentState UNKNOWN !!!  ", false);
        return stored;
    }
    if (!IsKnownPlaylistState(wanted)) {
        Trace(std::string(" Flags checking newState after update ") + "Unknown state!!!  ");
        // Falls back to the measured flags, so that a combination missing from kStates is not
        // handed on to be stored.
        wanted = ReadActualState();
    }
    return wanted;
}

bool Playlist::Start()
{
    if (songs_.empty())
        return false;
    // Playing already (or between two songs): nothing to do; starting over
    // would leave the playing song sounding under the first one.
    if (state_.play)
        return true;
    // Paused or still fading out: that song ends here.
    if (!(state_ == PL_STOP)) {
        // Must come before the index and started_ are reset. StopDelay asks HasDelay, which
        // depends on both, and with index 0 on a fresh start it could answer no and leave the
        // timer running. The song to stop is also found through the old index.
        StopDelay();
        SoundManager* sounds = Sounds();
        if (const PlaylistSong* song = CurrentSong(); song && sounds)
            sounds->StopSound(song->channel, song->name);
        // Transition starts from the first song only when the stored state is a stopped one.
        state_ = PL_STOP;
    }
    current_ = 0;
    // Suppresses the pause before the first song, unless pauseBeforeFirst_ asks for it, until
    // Advance moves to the next one.
    started_ = true;
    PlaylistState wanted = state_;
    wanted.play = true;
    wanted.pause = false;
    state_ = Transition(wanted);
    return true;
}

void Playlist::RequestStop()
{
    // A playlist that is already fading out to a stop has these three flags clear too, so a second
    // request does not disturb the fade.
    if (!state_.play && !state_.pause && !state_.delay)
        return;
    PlaylistState wanted = state_;
    wanted.play = wanted.pause = wanted.delay = false;
    state_ = Transition(wanted);
}

void Playlist::RequestPause(bool pause)
{
    PlaylistState wanted = state_;
    if (pause) {
        // Play is also set during the pause between two songs; there the request holds the delay
        // timer instead of a stream.
        if (!state_.play)
            return;
        wanted.play = false;
        wanted.pause = true;
    } else {
        if (!PausedGroup(state_) && !(state_ == PL_DELAYPAUSED))
            return;
        wanted.play = true;
        wanted.pause = false;
    }
    state_ = Transition(wanted);
}

// ========================================================= PlaylistManager

PlaylistManager::PlaylistManager(SoundManager* sounds) : sounds_(sounds) {}

PlaylistManager::~PlaylistManager() = default;

SoundManager* PlaylistManager::Sounds() { return sounds_ ? sounds_ : SoundManager::Peek(); }

Playlist* PlaylistManager::Find(const std::string& id)
{
    // The lock covers the lookup only. The playlist still belongs to the map, and the pointer is
    // valid only until Clear or the manager's end.
    std::lock_guard lock(mutex_);
    auto it = playlists_.find(id);
    return it == playlists_.end() ? nullptr : it->second.get();
}

void PlaylistManager::Clear()
{
    std::lock_guard lock(mutex_);
    // The timers go first because their names are kept in the playlists that are about to be
    // destroyed.
    if (TimerManager* timers = TimerManager::Peek())
        for (auto& [id, playlist] : playlists_)
            if (playlist->hasTimer_)
                timers->RemoveTimer(playlist->timerName_, TimerSpace::Playlist);
    playlists_.clear();
}

bool PlaylistManager::LoadPlaylists(const tinyxml2::XMLElement* element)
{
    if (!element)
        return false;
    // Adds to the playlists already present. Bad entries are skipped with or without a warning,
    // and the answer is still true; only a null element gives false.
    std::lock_guard lock(mutex_);
    SoundManager* sounds = Sounds();
    for (const tinyxml2::XMLElement* e = element->FirstChildElement("Playlist"); e;
         e = e->NextSiblingElement("Playlist")) {
        const char* idText = e->Attribute("id");
        if (!idText)
            continue;
        const std::string id = idText;
        // A second declaration of an id is dropped before it makes a timer.
        if (playlists_.count(id)) {
            LogWarning("Playlist Manager: Duplication playlist " + id);
            continue;
        }
        // Passes the manager given at construction, which may be null, rather than the one just
        // looked up, so the playlist makes its own lookup at each use.
        auto playlist = std::make_unique<Playlist>(id, sounds_);
        Playlist& p = *playlist;
        p.shuffle_ = IntAttr(e, "shuffle", 0) != 0;
        p.loop_ = IntAttr(e, "loop", 0) != 0;
        p.fadeTime_ = IntAttr(e, "fadeTime", 0);
        p.channel_ = TextAttr(e, "channel", "");
        p.pauseAfter_ = IntAttr(e, "pauseAfter", 0);
        p.pauseBeforeFirst_ = IntAttr(e, "pauseBeforeFirst", 0) != 0;

        if (p.pauseAfter_ != 0) {
            TimerManager* timers = TimerManager::Instance();
            // For the id "menu" the timer is named "menu_playlist", and "menu_playlist_dupl" when
            // the first name is refused. If both fail, hasTimer_ stays false and the songs follow
            // each other without a pause.
            p.timerName_ = id + "_playlist";
            if (timers->AddTimer(p.timerName_, false, TimerSpace::Playlist)) {
                p.hasTimer_ = true;
            } else {
                p.timerName_ += "_dupl";
                if (timers->AddTimer(p.timerName_, true, TimerSpace::Playlist)) {
                    p.hasTimer_ = true;
                    LogWarning("Playlist Manager: Duplication playlist Timer:\"" + p.timerName_);
                } else {
                    LogWarning("Playlist Manager: Don't add Playlist Timer:\"" + p.timerName_);
                }
            }
        }
        if (e->Attribute("pauseAfterRandMax")) {
            p.randomMax_ = IntAttr(e, "pauseAfterRandMax", 0);
            p.randomMin_ = IntAttr(e, "pauseAfterRandMin", 0);
            // Equal bounds are refused as well: with 500 and 500 the warning is logged and the
            // fixed pauseAfter_ stays in force.
            if (p.randomMin_ < p.randomMax_)
                p.random_ = true;
            else
                LogWarning("Playlist Manager: Min > Max Random Timer:\"" + id);
        }
        for (const tinyxml2::XMLElement* s = e->FirstChildElement("Sound"); s; s = s->NextSiblingElement("Sound")) {
            const char* name = s->Attribute("Name");
            if (!name)
                continue;
            // Without a sound manager the game has no sound: no song, as
            // with sound off.
            if (!sounds)
                continue;
            PlaylistSong song {name, TextAttr(s, "Channel", p.channel_), 0.0};
            SoundEntry* entry = sounds->FindSound(song.channel, song.name);
            if (!entry) {
                LogWarning("Playlist Manager: Don't load stream " + id);
                continue;
            }
            if (!sounds->IsEnabled())
                continue;
            int error = SoundManager::kDone;
            double seconds = sounds->GetSoundTime(song.channel, song.name, &error, false);
            // A song without a known length is left out, since the fades compare against it. If no
            // song is left, Start answers false.
            if (!entry->stream || error != SoundManager::kDone) {
                LogWarning("Playlist Manager: unknown song lenght " + id);
                continue;
            }
            // Seconds become milliseconds, the unit of fadeTime_: 2.5 is stored as 2500.
            song.length = seconds * 1000.0;
            p.songs_.push_back(std::move(song));
        }
        p.current_ = 0;
        playlists_.emplace(id, std::move(playlist));
    }
    return true;
}

bool PlaylistManager::Play(const std::string& id)
{
    std::lock_guard lock(mutex_);
    auto it = playlists_.find(id);
    return it != playlists_.end() && it->second->Start();
}

bool PlaylistManager::Stop(const std::string& id)
{
    std::lock_guard lock(mutex_);
    // An empty id means every playlist. The answer is true even for an unknown id, unlike in
    // Pause.
    if (id.empty()) {
        for (auto& [name, p] : playlists_)
            p->RequestStop(); // a playlist at rest ignores it
        return true;
    }
    auto it = playlists_.find(id);
    if (it != playlists_.end())
        it->second->RequestStop();
    return true;
}

bool PlaylistManager::Pause(const std::string& id, bool pause)
{
    std::lock_guard lock(mutex_);
    if (id.empty()) {
        for (auto& [name, p] : playlists_)
            p->RequestPause(pause);
        return !playlists_.empty();
    }
    auto it = playlists_.find(id);
    if (it == playlists_.end())
        return false;
    it->second->RequestPause(pause);
    return true;
}

void PlaylistManager::Update(bool paused)
{
    // While the game is paused the end of a song or a delay goes unnoticed; the first pass
    // afterwards picks it up.
    if (paused)
        return;
    std::lock_guard lock(mutex_);
    for (auto& [id, p] : playlists_) {
        const PlaylistState stored = p->State();
        // Skips playlists at rest and those whose stream is fully paused. One fading out still has
        // active or sliding set and is followed to its end.
        if (!stored.play && !stored.active && !stored.sliding && !stored.delay)
            continue;
        PlaylistState actual = p->ReadActualState();
        if (actual.active != stored.active || actual.sliding != stored.sliding || actual.delay != stored.delay)
            p->SetState(p->Transition(actual));
        const PlaylistState& now = p->State();
        // A song fades out to silence once it is within the fade time of
        // its end.
        if (now.play && now.active && !now.sliding)
            p->FadeOutCurrentSong(false, true);
    }
}

bool PlaylistManager::SaveState(tinyxml2::XMLElement* parent)
{
    if (!parent)
        return false;
    std::lock_guard lock(mutex_);
    for (auto& [id, p] : playlists_) {
        const PlaylistState& s = p->State();
        // Only playing, waiting and paused playlists are written; one that is fading to a stop
        // counts as stopped. The song and its position are not saved, so loading begins the list
        // again.
        bool paused = PausedGroup(s) || s == PL_DELAYPAUSED;
        if (!p->CurrentSong() || !(PlayGroup(s) || s == PL_DELAY || paused))
            continue;
        tinyxml2::XMLElement* e = parent->InsertNewChildElement("Playlist");
        e->SetAttribute("id", id.c_str());
        e->SetAttribute("shuffle", p->shuffle_ ? 1 : 0);
        e->SetAttribute("loop", p->loop_ ? 1 : 0);
        e->SetAttribute("fadeTime", p->fadeTime_);
        e->SetAttribute("channel", p->channel_.c_str());
        e->SetAttribute("pauseAfter", p->pauseAfter_);
        if (paused)
            e->SetAttribute("paused", "1");
    }
    return true;
}

bool PlaylistManager::LoadState(const tinyxml2::XMLElement* parent)
{
    if (!parent)
        return false;
    std::lock_guard lock(mutex_);
    for (const tinyxml2::XMLElement* e = parent->FirstChildElement("Playlist"); e;
         e = e->NextSiblingElement("Playlist")) {
        const char* id = e->Attribute("id");
        // An unknown or missing id is skipped, since the songs come only from LoadPlaylists.
        // Attributes that are absent keep the present settings.
        auto it = id ? playlists_.find(id) : playlists_.end();
        if (it == playlists_.end())
            continue;
        Playlist& p = *it->second;
        p.shuffle_ = IntAttr(e, "shuffle", p.shuffle_) != 0;
        p.loop_ = IntAttr(e, "loop", p.loop_) != 0;
        p.fadeTime_ = IntAttr(e, "fadeTime", p.fadeTime_);
        p.channel_ = TextAttr(e, "channel", p.channel_);
        p.pauseAfter_ = IntAttr(e, "pauseAfter", p.pauseAfter_);
        // A playlist that is already playing takes the new settings but goes on with its song. The
        // pause request must follow the start, because it is ignored while play is clear.
        p.Start();
        if (IntAttr(e, "paused", 0) != 0)
            p.RequestPause(true);
    }
    return true;
}
