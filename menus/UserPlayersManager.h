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
    // Screen mode and volumes (not the cursor choice).
    void CopyOptionsFrom(const UserPlayer& other);
    // save folder + mId + ".xml".
    void UpdateSaveFilePath();
    // Puts the screen mode, the cursor choice and the volumes into effect.
    // False only when a screen change was tried and failed (the profile then
    // describes the screen as it is).
    bool ApplySettings();
    // Leaves a field unchanged when its attribute is absent or does not
    // convert.
    void ReadXml(const tinyxml2::XMLElement& element);
    void WriteXml(tinyxml2::XMLElement& element) const;

    const std::wstring& GetSaveFilePath() const { return mSavePath; }
    // The checksum of the file at the save path (0 when there is none).
    uint32_t ComputeSaveFileHash() const;
    // Once per change of the saved game: whether it still has the checksum
    // recorded at its last save. A mismatch is reported ("User save file is
    // broken", message "BrokenUserSave") and switches the tutorial on again.
    bool CheckSaveFile();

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

// The player profiles and the players file "users.xml":
//   <cPManager><mPlayers><Player mName=".." mActivePlayer="0|1" .../></mPlayers></cPManager>
// Also accounts the current player's play time through the timer
// "GamePlayTimer". Main thread only.
class UserPlayersManager : public SingletonTemplate<UserPlayersManager> {
public:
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

    // Reads the players: true when the file parsed and holds the players
    // list. Otherwise nothing changes.
    bool LoadFromFile(const std::string& path);
    // Writes the players file through a temporary file renamed over the old
    // one; false (the old file untouched) when it cannot be written.
    bool SaveToFile(const std::string& path);

protected:
    PlayerMap players_;
    PlayerPtr current_;
    PlayerPtr empty_;
    PlayerPtr defaultPlayer_;
};
