#pragma once

#include "app/SingletonTemplate.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}
class SoundManager;
struct Timer;

// The five flags of a playlist: two requests (play, pause) and three
// observations (the song's stream plays, its volume slides, the pause
// between songs runs).
struct PlaylistState {
    bool play = false;
    bool pause = false;
    bool active = false;
    bool sliding = false;
    bool delay = false;

    constexpr bool operator==(const PlaylistState&) const = default;
};

// The fourteen legal combinations.
namespace pl {
constexpr PlaylistState PL_STOP {};
constexpr PlaylistState PL_PAUSED {false, true, false, false, false};
constexpr PlaylistState PL_PLAY {true, false, true, false, false};
constexpr PlaylistState PL_T_PREPLAY {true, false, false, false, false};
constexpr PlaylistState PL_T_AFTERFADE {true, false, false, true, false};
constexpr PlaylistState PL_T_PAUSEFADE {false, true, false, true, false};
constexpr PlaylistState PL_DELAY {true, false, false, false, true};
constexpr PlaylistState PL_DELAYPAUSED {false, true, false, false, true};
constexpr PlaylistState PL_FADESTOP {false, false, true, true, false};
constexpr PlaylistState PL_FADEPAUSE {false, true, true, true, false};
constexpr PlaylistState PL_FADEDPAUSED {false, true, true, false, false};
constexpr PlaylistState PL_FADEPLAY {true, false, true, true, false};
constexpr PlaylistState PL_T_PRESTOP {false, false, true, false, false};
constexpr PlaylistState PL_T_ONLYFADE {false, false, false, true, false};
} // namespace pl

bool IsKnownPlaylistState(const PlaylistState& s);
// Its name ("PL_PLAY"), or "unknown".
const char* PlaylistStateName(const PlaylistState& s);

struct PlaylistSong {
    std::string name;
    std::string channel;
    double length = 0; // milliseconds
};

// One list of songs played one after another on their channels.
class Playlist {
public:
    Playlist(std::string id, SoundManager* sounds);

    // Requests.
    bool Start();
    void RequestStop();
    void RequestPause(bool pause);

    // The stored state with the stream and delay flags observed now.
    PlaylistState ReadActualState();
    PlaylistState Transition(PlaylistState wanted);

    const std::string& Id() const { return id_; }
    const PlaylistState& State() const { return state_; }
    void SetState(const PlaylistState& s) { state_ = s; }
    const std::vector<PlaylistSong>& Songs() const { return songs_; }
    // The current song, or null past the end.
    const PlaylistSong* CurrentSong() const;

private:
    friend class PlaylistManager;

    enum class Move { First, Next };
    // The sound manager given at construction, else the process-wide one
    // that exists; null without one (no sound).
    SoundManager* Sounds() const;
    PlaylistState Refresh(PlaylistState s);
    void Advance(Move move, PlaylistState& result);
    bool HasDelay();
    bool StartDelay();
    void StopDelay();
    Timer* DelayTimer();
    void Shuffle();
    bool StreamQuestion(bool sliding);
    void PlayCurrentSong(PlaylistState& result);
    void FadeInCurrentSong();
    void FadeOutCurrentSong(bool unconditional, bool toStop);
    void PauseCurrentSong(PlaylistState& result);
    void StopCurrentSong(bool fadeAllowed, PlaylistState& result);
    void Trace(const std::string& message, bool warning = true);

    std::string id_;
    bool shuffle_ = false;
    bool loop_ = false;
    int fadeTime_ = 0;
    std::string channel_;
    int pauseAfter_ = 0;
    int randomMin_ = -1;
    int randomMax_ = -1;
    bool random_ = false;
    bool pauseBeforeFirst_ = false;
    std::vector<PlaylistSong> songs_;
    size_t current_ = 0; // songs_.size() is past the end
    PlaylistState state_;
    bool started_ = true;
    SoundManager* sounds_;
    bool hasTimer_ = false;
    std::string timerName_;
};

// Every playlist of the sound list, driven once per game frame. The game's
// owner makes it with the sound manager.
class PlaylistManager : public PublishedInstance<PlaylistManager> {
public:

    explicit PlaylistManager(SoundManager* sounds = nullptr);
    ~PlaylistManager();

    // The sound list's "Playlists" element; false only without one.
    bool LoadPlaylists(const tinyxml2::XMLElement* playlists);
    // Starts a playlist from its first song; one that plays already goes on
    // undisturbed. False for an unknown id or a playlist without songs.
    bool Play(const std::string& id);
    // The empty id stops every playlist that plays, pauses or waits.
    bool Stop(const std::string& id);
    // The empty id applies to every playlist (true when there is one).
    bool Pause(const std::string& id, bool pause);
    // Once per game frame with the board's paused flag.
    void Update(bool paused);
    // The saved game's "Playlist" elements under `parent`.
    bool SaveState(tinyxml2::XMLElement* parent);
    bool LoadState(const tinyxml2::XMLElement* parent);

    Playlist* Find(const std::string& id);
    // Drops every playlist (their timers stay with the timer manager).
    void Clear();

private:
    SoundManager* Sounds();

    std::recursive_mutex mutex_;
    std::map<std::string, std::unique_ptr<Playlist>> playlists_;
    SoundManager* sounds_;
};
