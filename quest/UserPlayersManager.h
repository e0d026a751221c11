#pragma once

#include "app/SingletonTemplate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

// One person's profile: name, saved-game id, screen and sound options, play
// time and the meta-game fields kept in the players file.
class UserPlayer {
public:
    explicit UserPlayer(const std::wstring& name);

    // Item groups from setting "HOItemGroupID", system cursor off, the main
    // game ("normal") active.
    void ResetGameDefaults();
    // A restart of the active game: the tutorial off, the hidden-object
    // group advanced 1 -> 2 -> 3 -> 1 (with "FixedHOItemGroupID"), the
    // difficulty to be chosen again, the diary's progress forgotten.
    void ResetForRestart();
    // The item group of the game being played ("normal" or "extra") becomes
    // the one in effect (in a hidden-object scene the quest's too).
    void SelectActiveHOItemGroup();
    // Loads the chosen difficulty's settings over the base ones, after the
    // values the last difficulty changed are back to their base. A choice
    // from outside the difficulties folder, or a file that does not load,
    // is warned about and cleared, so the player is asked again. With the
    // tutorial question unanswered, "TutorialEnabled" decides the tutorial.
    void ApplyDifficulty();
    // The play time through the text "PlayedTimeFormat"
    // ("{hours}:{minutes}:{seconds}" without one).
    std::wstring GetPlayedTimeText() const;
    // Screen mode and volumes (not the cursor choice).
    void CopyOptionsFrom(const UserPlayer& other);
    // save folder + mId + ".xml".
    void UpdateSaveFilePath();
    // Puts the screen mode, the cursor choice and the volumes into effect.
    // False only when a screen change was tried and failed (the profile then
    // describes the screen as it is).
    bool ApplySettings();
    // Leaves a field unchanged when its attribute is absent or does not
    // convert. Volumes are clamped to 0..1 (NaN keeps the field); a stored
    // id that is not a safe file id is rebuilt from the name with a warning.
    void ReadXml(const tinyxml2::XMLElement& element);
    void WriteXml(tinyxml2::XMLElement& element) const;

    const std::wstring& GetSaveFilePath() const { return mSavePath; }
    // The checksum of the file at the save path (0 when there is none, or
    // when it is not a regular file or too large to be a saved game); the
    // bytes it was computed over, when asked for.
    uint32_t ComputeSaveFileHash(std::string* bytes = nullptr) const;
    // Once per change of the saved game: whether it still has the checksum
    // recorded at its last save. A mismatch is reported ("User save file is
    // broken", message "BrokenUserSave") and switches the tutorial on again.
    // When it read the file (and the file passed), the bytes it checked are
    // handed over, so that what is loaded is what was checked.
    bool CheckSaveFile(std::string* checkedBytes = nullptr);

    std::wstring mName;
    std::wstring mId;
    std::wstring mSavePath;
    uint32_t mPlayTime = 0;
    bool mUseSystemCursor = false;
    std::string mActiveGameID = "normal";
    uint32_t mSaveFileHash = 0;
    bool mSaveFileValid = true;
    bool mSaveFileCheckPending = true;
    bool mFullScreen = true;
    bool mStretchScreen = false;
    float mMusicVol = 0.75f;
    float mSoundVol = 0.75f;
    bool mTutorialEnable = true;
    std::string mHOItemGroupID;
    std::string mHOItemGroupIDExtra;
    std::string mHOItemGroupIDNormal;
    bool mTutorialEnableAsked = false;
    std::string mDifficultyLevel;
    bool mIsRated = false;
    bool mIsSawPromo = false;
};

// The saved games' checksum: for each byte c (0..255) in order,
// seed ^= c + 0x9E3779B9 + (seed << 6) + (seed >> 2), in unsigned 32-bit
// arithmetic from seed 0. Stored in the players file as a signed decimal.
uint32_t SaveFileHash(const std::string& bytes);

// A difficulty as a profile stores it: the difficulties folder (setting
// "DifficultiesRootPath", collapsed to "resources/...") + the file name.
std::string DifficultyChoiceText(const std::string& fileName);
// Whether a stored difficulty names a file directly inside that folder.
bool IsDifficultyChoice(const std::string& choice);

// The file id of a name: its sanitised form cut to 100 bytes of UTF-8, with
// "!" added when that would name the players file ("users"), the read-only
// fallback save ("SaveActiveStateGame") or a checkpoint ("..._check").
std::wstring PlayerFileId(const std::wstring& name);
// Lower case for every script the standard library knows, not only ASCII.
std::wstring LowerCaseName(const std::wstring& name);

// The player profiles and the players file "users.xml":
//   <cPManager><mPlayers><Player mName=".." mActivePlayer="0|1" .../></mPlayers></cPManager>
// Also accounts the current player's play time through the timer
// "GamePlayTimer". Made by the game's owner with the players (it starts the
// play timer, so the timers stand first); Instance() answers the one
// published. Main thread only.
class UserPlayersManager : public PublishedInstance<UserPlayersManager> {
public:
    // The most players read from the players file.
    static constexpr size_t kMaxPlayersRead = 1000;
    using PlayerPtr = std::shared_ptr<UserPlayer>;
    using PlayerMap = std::map<std::wstring, PlayerPtr>;

    UserPlayersManager();
    ~UserPlayersManager();

    // Adds the time of "GamePlayTimer" to the current player and restarts it.
    void UpdatePlayTime();
    // Brings the play time up to date first; may be empty.
    PlayerPtr GetCurrentPlayer();
    // The current player without touching the play time; may be empty.
    PlayerPtr PeekCurrentPlayer() const { return current_; }
    // "SystemDefault": the options used while no player is current.
    PlayerPtr GetDefaultPlayer() const { return defaultPlayer_; }
    const PlayerMap& GetPlayers();
    PlayerPtr FindPlayer(const std::wstring& name) const;
    // Setting "PlayersMax" (9).
    int GetPlayersMax() const;

    // A new profile, refused (false) when its name or its file id equals
    // another's ignoring case, when it would be named like the players file,
    // or when "PlayersMax" profiles exist. It copies the current profile's
    // options; the first one takes the default options, becomes current and
    // is written to the players file at once.
    bool AddPlayer(const std::wstring& name);
    // Removes the profile and deletes its saved game unless another profile
    // uses that file; the players file is written at once. Unknown: false.
    bool RemovePlayer(const std::wstring& name);
    // Makes the named profile current: the time so far goes to the one
    // before; on a change every sound stops and the level is left; the
    // diary forgets its progress, the profile's difficulty applies and a
    // blocked game or click penalty is cancelled. Loading the profile's
    // game is the caller's.
    void SetCurrentPlayer(const std::wstring& name);
    // "normal" is active (also without a current profile).
    bool IsNormalGameActive();
    // "extra" is active (never without a current profile).
    bool IsExtraGameActive();

    // The base values of the settings the applied difficulty changed, put
    // back before another difficulty applies.
    void RestoreDifficultyBase();
    void RememberDifficultyBase(const std::string& setting);

    // Reads the players: true when the file parsed whole and holds the
    // players list. Of a file that does not (damaged, cut short, larger
    // than the players file's limit: its first part is read) every whole
    // entry that parses on its own is read. Past kMaxPlayersRead players
    // the current one and those with a saved game are read first. What was
    // read of a file not taken whole is kept beside it once (KeepCopyOnce).
    // An entry without a name, or with a blank one, is skipped; control and
    // direction characters are dropped from names; players whose ids are
    // equal ignoring case get ids of their own (SeparateSharedIds); each
    // with a warning.
    bool LoadFromFile(const std::string& path);
    // Writes the players file through a temporary file renamed over the old
    // one; false (the old file untouched, reason given the system's words)
    // when it cannot be written.
    bool SaveToFile(const std::string& path, std::string* reason = nullptr);
    // What SaveToFile writes.
    std::string FileContent() const;

protected:
    PlayerMap players_;
    PlayerPtr current_;
    PlayerPtr empty_;
    PlayerPtr defaultPlayer_;

private:
    // Writes the players file when the game keeps one.
    void WritePlayersFile();
    // Two players whose ids are equal ignoring case would write one saved
    // game (or, on a file system that tells case, two that the checks mix
    // up): the one whose checksum the file holds keeps the id, every other
    // gets one made from its name, unique, and takes its own file along.
    void SeparateSharedIds();

    struct BaseValue {
        bool hasInt = false;
        int intValue = 0;
        bool hasString = false;
        std::string stringValue;
    };
    std::map<std::string, BaseValue> difficultyBase_;
};
