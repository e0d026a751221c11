#include "quest/UserPlayersManager.h"

#include "quest/BaseResources.h"
#include "app/PakFile.h"
#include "app/PlayerFiles.h"
#include "app/ParseUtils.h"
#include "app/ResourcePaths.h"
#include "app/Platform.h"
#include "app/SaveWriter.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/sound/SoundManager.h"
#include "quest/Document.h"
#include "quest/PlayerNames.h"
#include "quest/GameMoments.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <locale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

const char* const kPlayTimer = "GamePlayTimer";

// A whole decimal integer with optional sign.
bool ParseInteger(const char* text, long long& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end && *end == '\0' && end != text;
}

void ReadBool(const tinyxml2::XMLElement& element, const char* name, bool& field)
{
    long long value = 0;
    if (ParseInteger(element.Attribute(name), value))
        field = value != 0;
}

void ReadUint32(const tinyxml2::XMLElement& element, const char* name, uint32_t& field)
{
    long long value = 0;
    if (ParseInteger(element.Attribute(name), value))
        field = uint32_t(uint64_t(value)); // modulo 2^32
}

void ReadFloat(const tinyxml2::XMLElement& element, const char* name, float& field)
{
    const char* text = element.Attribute(name);
    if (!text || !*text)
        return;
    char* end = nullptr;
    float value = std::strtof(text, &end);
    if (end && *end == '\0' && end != text)
        field = value;
}

// A volume: clamped to 0..1; NaN leaves the field as it was.
void ReadVolume(const tinyxml2::XMLElement& element, const char* name, float& field)
{
    float value = field;
    ReadFloat(element, name, value);
    if (!std::isnan(value))
        field = std::clamp(value, 0.0f, 1.0f);
}

void ReadString(const tinyxml2::XMLElement& element, const char* name, std::string& field)
{
    if (const char* text = element.Attribute(name))
        field = text;
}

// "mActivePlayer" takes exactly "0", "1", "+0", "+1" or "-0".
bool ReadActive(const tinyxml2::XMLElement& element)
{
    const char* text = element.Attribute("mActivePlayer");
    if (!text)
        return false;
    std::string value = text;
    return value == "1" || value == "+1";
}

std::string FormatFloat(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(value));
    return buffer;
}

} // namespace

// ---------------------------------------------------------------------------
// UserPlayer

std::wstring LowerCaseName(const std::wstring& name)
{
    // The classic locale knows only ASCII letters; a UTF-8 one knows them all.
    static const std::locale locale = [] {
        for (const char* candidate : { "C.UTF-8", "C.utf8", "en_US.UTF-8" }) {
            try {
                return std::locale(candidate);
            } catch (const std::exception&) {
            }
        }
        return std::locale::classic();
    }();
    std::wstring lower = name;
    std::use_facet<std::ctype<wchar_t>>(locale).tolower(lower.data(), lower.data() + lower.size());
    return lower;
}

namespace {

size_t Utf8Length(wchar_t c)
{
    const uint32_t code = uint32_t(c);
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// At most that many bytes of UTF-8, cut between characters.
std::wstring CutToUtf8Bytes(const std::wstring& text, size_t bytes)
{
    size_t used = 0;
    size_t kept = 0;
    while (kept < text.size() && used + Utf8Length(text[kept]) <= bytes)
        used += Utf8Length(text[kept++]);
    return text.substr(0, kept);
}

// What a saved game's name adds to the id at most ("_check.xml.new.tmp",
// ".xml.broken.99") stays within the 255 bytes of a file name.
constexpr size_t kMaxIdBytes = 100;

} // namespace

std::wstring PlayerFileId(const std::wstring& name)
{
    std::wstring id = CutToUtf8Bytes(SanitizeFileName(name), kMaxIdBytes);
    const std::wstring lower = LowerCaseName(id);
    const std::wstring check = L"_check";
    if (lower == L"users" || lower == L"saveactivestategame"
        || (lower.size() >= check.size() && lower.compare(lower.size() - check.size(), check.size(), check) == 0))
        id += L"!";
    return id;
}

UserPlayer::UserPlayer(const std::wstring& name) : mName(name), mId(PlayerFileId(name)) { ResetGameDefaults(); }

void UserPlayer::ResetGameDefaults()
{
    mHOItemGroupID = VarDB::Instance()->GetString("HOItemGroupID", "1");
    mHOItemGroupIDExtra = mHOItemGroupID;
    mHOItemGroupIDNormal = mHOItemGroupID;
    mUseSystemCursor = false;
    mActiveGameID = "normal";
}

void UserPlayer::CopyOptionsFrom(const UserPlayer& other)
{
    mFullScreen = other.mFullScreen;
    mStretchScreen = other.mStretchScreen;
    mMusicVol = other.mMusicVol;
    mSoundVol = other.mSoundVol;
}

void UserPlayer::UpdateSaveFilePath()
{
    BaseResources* resources = BaseResources::Instance();
    mSavePath = (resources ? resources->GetSaveFolder() : std::wstring()) + mId + L".xml";
    if (GameBoard* board = GameBoard::Peek())
        board->view.ApplyCheatSettings(mName);
}

void UserPlayer::ReadXml(const tinyxml2::XMLElement& element)
{
    if (const char* name = element.Attribute("mName"))
        mName = playernames::WithoutDroppedCharacters(Platform::WideFromUtf8(name));
    if (const char* id = element.Attribute("mId")) {
        // The id names a file in the save folder: only a safe file id is
        // taken as it stands ("../x" would reach outside, "users" would be
        // the players file).
        const std::wstring stored = Platform::WideFromUtf8(id);
        if (stored == PlayerFileId(stored)) {
            mId = stored;
        } else {
            mId = PlayerFileId(mName);
            LogWarning("Players file: the id \"" + std::string(id) + "\" of " + Platform::Utf8FromWide(mName)
                + " is no safe file name; " + Platform::Utf8FromWide(mId) + " is used");
        }
    }
    ReadBool(element, "mFullScreen", mFullScreen);
    ReadBool(element, "mStretchScreen", mStretchScreen);
    ReadVolume(element, "mMusicVol", mMusicVol);
    ReadVolume(element, "mSoundVol", mSoundVol);
    ReadBool(element, "mUseSystemCursor", mUseSystemCursor);
    ReadString(element, "mHOItemGroupID", mHOItemGroupID);
    ReadUint32(element, "mPlayTime", mPlayTime);
    ReadBool(element, "mTutorialEnable", mTutorialEnable);
    ReadBool(element, "mTutorialEnableAsked", mTutorialEnableAsked);
    ReadString(element, "mActiveGameID", mActiveGameID);
    ReadString(element, "mHOItemGroupIDExtra", mHOItemGroupIDExtra);
    ReadString(element, "mHOItemGroupIDNormal", mHOItemGroupIDNormal);
    ReadUint32(element, "mSaveFileHash", mSaveFileHash);
    ReadString(element, "mDifficultyLevel", mDifficultyLevel);
    ReadBool(element, "mIsRated", mIsRated);
    ReadBool(element, "mIsSawPromo", mIsSawPromo);
}

void UserPlayer::WriteXml(tinyxml2::XMLElement& element) const
{
    element.SetAttribute("mId", Platform::Utf8FromWide(mId).c_str());
    element.SetAttribute("mName", Platform::Utf8FromWide(mName).c_str());
    element.SetAttribute("mFullScreen", mFullScreen ? 1 : 0);
    element.SetAttribute("mStretchScreen", mStretchScreen ? 1 : 0);
    element.SetAttribute("mMusicVol", FormatFloat(mMusicVol).c_str());
    element.SetAttribute("mSoundVol", FormatFloat(mSoundVol).c_str());
    element.SetAttribute("mUseSystemCursor", mUseSystemCursor ? 1 : 0);
    element.SetAttribute("mHOItemGroupID", mHOItemGroupID.c_str());
    element.SetAttribute("mPlayTime", int32_t(mPlayTime));
    element.SetAttribute("mTutorialEnable", mTutorialEnable ? 1 : 0);
    element.SetAttribute("mTutorialEnableAsked", mTutorialEnableAsked ? 1 : 0);
    element.SetAttribute("mActiveGameID", mActiveGameID.c_str());
    element.SetAttribute("mHOItemGroupIDExtra", mHOItemGroupIDExtra.c_str());
    element.SetAttribute("mHOItemGroupIDNormal", mHOItemGroupIDNormal.c_str());
    element.SetAttribute("mSaveFileHash", int32_t(mSaveFileHash));
    element.SetAttribute("mDifficultyLevel", mDifficultyLevel.c_str());
    element.SetAttribute("mIsRated", mIsRated ? 1 : 0);
    element.SetAttribute("mIsSawPromo", mIsSawPromo ? 1 : 0);
}

// ---------------------------------------------------------------------------
// UserPlayersManager

UserPlayersManager::UserPlayersManager()
{
    VarDB* vars = VarDB::Instance();
    defaultPlayer_ = std::make_shared<UserPlayer>(L"SystemDefault");
    defaultPlayer_->mFullScreen = vars->GetInt("OptionsFullScreen", 1) != 0;
    defaultPlayer_->mStretchScreen = vars->GetInt("OptionsStretchScreen", 0) != 0;
    defaultPlayer_->mMusicVol = float(vars->GetInt("OptionsMusicVolume", 75)) / 100.0f;
    defaultPlayer_->mSoundVol = float(vars->GetInt("OptionsSoundVolume", 75)) / 100.0f;
    defaultPlayer_->mTutorialEnable = true;
    // Play time is only read, never waited for.
    TimerManager::Instance()->AddTimer(kPlayTimer, false, TimerSpace::Program, Timer::kNoLimit);
}

UserPlayersManager::~UserPlayersManager()
{
    if (TimerManager* timers = TimerManager::Peek())
        timers->RemoveTimer(kPlayTimer);
}

void UserPlayersManager::UpdatePlayTime()
{
    TimerManager* timers = TimerManager::Instance();
    if (current_) {
        int64_t elapsed = timers->GetTime(kPlayTimer);
        if (elapsed > 0)
            current_->mPlayTime += uint32_t(elapsed);
    }
    timers->StopTimer(kPlayTimer);
    timers->StartTimer(kPlayTimer);
}

UserPlayersManager::PlayerPtr UserPlayersManager::GetCurrentPlayer()
{
    UpdatePlayTime();
    return current_;
}

const UserPlayersManager::PlayerMap& UserPlayersManager::GetPlayers()
{
    UpdatePlayTime();
    return players_;
}

UserPlayersManager::PlayerPtr UserPlayersManager::FindPlayer(const std::wstring& name) const
{
    auto it = players_.find(name);
    return it == players_.end() ? empty_ : it->second;
}

int UserPlayersManager::GetPlayersMax() const { return VarDB::Instance()->GetInt("PlayersMax", 9); }

void UserPlayersManager::WritePlayersFile()
{
    if (BaseResources* resources = BaseResources::Instance())
        resources->SavePlayers(false);
}

bool UserPlayersManager::AddPlayer(const std::wstring& name)
{
    if (playernames::WithoutDroppedCharacters(name) != name)
        return false; // the players file could not keep it as it is
    const std::wstring lower = LowerCaseName(name);
    const std::wstring id = LowerCaseName(PlayerFileId(name));
    for (const auto& [otherName, other] : players_) {
        // Two profiles must not share a saved game, whatever their names.
        if (LowerCaseName(otherName) == lower || LowerCaseName(other->mId) == id)
            return false;
    }
    if (lower == L"users")
        return false; // its saved game would be named like the players file
    if (int(players_.size()) >= GetPlayersMax())
        return false;
    auto player = std::make_shared<UserPlayer>(name);
    players_[name] = player;
    const bool first = !current_;
    if (current_) {
        player->CopyOptionsFrom(*current_);
    } else {
        player->CopyOptionsFrom(*defaultPlayer_);
        current_ = player;
    }
    player->UpdateSaveFilePath();
    // A crash before the next save would otherwise leave a profile without
    // its entry.
    if (first)
        WritePlayersFile();
    return true;
}

bool UserPlayersManager::RemovePlayer(const std::wstring& name)
{
    auto found = players_.find(name);
    if (found == players_.end())
        return false;
    PlayerPtr player = found->second;
    players_.erase(found);
    bool shared = false;
    for (const auto& [otherName, other] : players_)
        shared = shared || LowerCaseName(other->mId) == LowerCaseName(player->mId);
    if (!shared && !player->GetSaveFilePath().empty()) {
        // Not while a save of it may still be on its way.
        if (SaveWriter* writer = SaveWriter::Peek())
            writer->WaitIdle();
        std::error_code ec;
        std::filesystem::remove(Platform::Utf8FromWide(player->GetSaveFilePath()), ec);
        if (ec)
            LogWarning("Cannot delete the saved game " + Platform::Utf8FromWide(player->GetSaveFilePath()) + ": "
                + ec.message());
    }
    if (current_ == player)
        current_.reset();
    WritePlayersFile();
    return true;
}

void UserPlayersManager::SetCurrentPlayer(const std::wstring& name)
{
    UpdatePlayTime();
    if (!current_ || current_->mName != name) {
        if (SoundManager* sound = SoundManager::Peek())
            sound->StopAll();
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->activeLevelValid = false;
    }
    PlayerPtr player = FindPlayer(name);
    if (!player)
        return;
    UpdatePlayTime();
    if (Document* diary = Document::DiaryInstance(); current_ && diary)
        diary->ResetProgress();
    current_ = player;
    player->ApplyDifficulty();
    GameMoments::Publish(moment::PlayerChanged {});
}

bool UserPlayersManager::IsNormalGameActive()
{
    PlayerPtr player = GetCurrentPlayer();
    return !player || player->mActiveGameID == "normal";
}

bool UserPlayersManager::IsExtraGameActive()
{
    PlayerPtr player = GetCurrentPlayer();
    return player && player->mActiveGameID == "extra";
}

void UserPlayersManager::RememberDifficultyBase(const std::string& setting)
{
    if (difficultyBase_.count(setting))
        return; // the base is what was there before any difficulty
    VarDB* vars = VarDB::Instance();
    BaseValue base;
    base.hasInt = vars->HasInt(setting);
    base.intValue = vars->GetInt(setting, 0);
    base.hasString = vars->HasString(setting);
    base.stringValue = vars->GetString(setting, "");
    difficultyBase_[setting] = base;
}

void UserPlayersManager::RestoreDifficultyBase()
{
    VarDB* vars = VarDB::Instance();
    for (const auto& [setting, base] : difficultyBase_) {
        vars->Remove(setting);
        if (base.hasInt)
            vars->SetInt(setting, base.intValue);
        if (base.hasString)
            vars->SetString(setting, base.stringValue);
    }
    difficultyBase_.clear();
}

namespace {

// The complete "Player" elements of a players file that does not parse
// whole (cut short, damaged, or read only in its first part): each one that
// parses on its own, in file order, wrapped as a players file of its own.
// Empty when none does.
std::string SalvagedPlayers(const std::string& bytes)
{
    std::string players;
    tinyxml2::XMLDocument one;
    static const std::string kOpen = "<Player", kClose = "</Player";
    // The next end tag from where it was last looked for, and its '>'.
    size_t close = 0, closeEnd = 0;
    for (size_t at = bytes.find(kOpen); at != std::string::npos; at = bytes.find(kOpen, at + 1)) {
        const size_t after = at + kOpen.size();
        if (after >= bytes.size())
            break;
        const char next = bytes[after];
        if (next != '/' && next != '>' && !std::isspace(static_cast<unsigned char>(next)))
            continue;
        // The start tag's end, outside quoted values.
        char quote = 0;
        size_t tagEnd = after;
        for (; tagEnd < bytes.size(); ++tagEnd) {
            const char c = bytes[tagEnd];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>' || c == '<') {
                break;
            }
        }
        if (tagEnd >= bytes.size() || bytes[tagEnd] != '>')
            continue;
        size_t end = tagEnd + 1;
        if (bytes[tagEnd - 1] != '/') {
            // Its end tag, before the next entry starts (each stretch of the
            // file is looked at once, whatever it holds).
            if (close != std::string::npos && close < end) {
                close = bytes.find(kClose, end);
                closeEnd = close == std::string::npos ? close : bytes.find('>', close);
            }
            if (closeEnd == std::string::npos || bytes.find(kOpen, end) < close)
                continue;
            end = closeEnd + 1;
        }
        const std::string element = bytes.substr(at, end - at);
        one.Clear();
        const tinyxml2::XMLElement* root = one.Parse(element.data(), element.size()) == tinyxml2::XML_SUCCESS
            ? one.RootElement()
            : nullptr;
        if (!root || std::strcmp(root->Name(), "Player") != 0 || root->NextSiblingElement())
            continue;
        players += element;
        at = end - 1;
    }
    return players.empty() ? players : "<cPManager><mPlayers>" + players + "</mPlayers></cPManager>";
}

// Whether the entry names a saved game (the game stores its checksum after
// every save; a player who never saved has none).
bool HasSavedGame(const tinyxml2::XMLElement& element)
{
    const char* hash = element.Attribute("mSaveFileHash");
    return hash && *hash && std::string(hash) != "0";
}

// At most `most` entries in file order: the current player (the last one
// marked, who would be current), then those with a saved game, then the
// others, each group in file order.
std::vector<const tinyxml2::XMLElement*> ChosenPlayers(
    const std::vector<const tinyxml2::XMLElement*>& all, size_t most)
{
    if (all.size() <= most)
        return all;
    std::vector<bool> chosen(all.size(), false);
    size_t count = 0;
    for (size_t i = all.size(); i-- > 0;)
        if (ReadActive(*all[i])) {
            chosen[i] = true;
            ++count;
            break;
        }
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < all.size() && count < most; ++i)
            if (!chosen[i] && (pass == 1 || HasSavedGame(*all[i]))) {
                chosen[i] = true;
                ++count;
            }
    std::vector<const tinyxml2::XMLElement*> kept;
    for (size_t i = 0; i < all.size(); ++i)
        if (chosen[i])
            kept.push_back(all[i]);
    return kept;
}

} // namespace

namespace {

// Keeps what was read of the players file beside it (once: a copy kept at
// an earlier start is not made again), saying why.
void KeepFile(const std::string& path, const std::string& bytes, bool whole, const std::string& why)
{
    std::string kept, reason;
    bool earlier = false;
    const std::string what = whole ? "the whole file" : "its first " + std::to_string(bytes.size()) + " bytes";
    if (KeepCopyOnce(path, bytes, kept, earlier, &reason))
        LogWarning(why + "; " + what + (earlier ? (whole ? " was" : " were") + std::string(" kept before as ")
                                                : (whole ? " is" : " are") + std::string(" kept as "))
            + kept);
    else
        LogWarning(why + "; " + what + " cannot be kept: " + reason);
}

} // namespace

bool UserPlayersManager::LoadFromFile(const std::string& path)
{
    if (SaveWriter* writer = SaveWriter::Peek())
        writer->WaitIdle();
    // The players file is the player's, never the data's: read from disk
    // only, and only its first part when it is too large (what is in it is
    // kept as far as it goes).
    std::string bytes;
    uint64_t fileBytes = 0;
    if (!ReadDiskFileHead(path, bytes, kMaxPlayerFileBytes, fileBytes))
        return false;
    tinyxml2::XMLDocument document;
    const bool whole = fileBytes <= kMaxPlayerFileBytes;
    bool parsed = whole && ParseXmlBytes(document, path, bytes) == tinyxml2::XML_SUCCESS;
    const tinyxml2::XMLElement* root = parsed ? document.FirstChildElement("cPManager") : nullptr;
    const tinyxml2::XMLElement* list = root ? root->FirstChildElement("mPlayers") : nullptr;
    parsed = list != nullptr;
    if (!list) {
        if (whole)
            WarnXmlLoadFailure(document, path, true);
        // What can be read of the players is read; the file itself is kept
        // beside it, since the next save writes only what was read.
        const std::string salvaged = SalvagedPlayers(bytes);
        if (!salvaged.empty() && ParseXmlBytes(document, path, salvaged) == tinyxml2::XML_SUCCESS)
            list = document.RootElement()->FirstChildElement("mPlayers");
        KeepFile(path, bytes, whole, "Players file is broken: " + path + " ("
            + (list ? "the players that could be read are read" : "no player could be read") + ")");
        if (!list)
            return false;
    }
    std::vector<const tinyxml2::XMLElement*> all;
    for (const tinyxml2::XMLElement* element = list->FirstChildElement("Player"); element;
         element = element->NextSiblingElement("Player"))
        all.push_back(element);
    // A file of more players than any game has is hand-made or broken: the
    // current player and those with a saved game are read first, and the
    // whole file is kept beside it.
    const std::vector<const tinyxml2::XMLElement*> chosen = ChosenPlayers(all, kMaxPlayersRead);
    if (chosen.size() < all.size())
        KeepFile(path, bytes, whole, "Players file " + path + " holds " + std::to_string(all.size()) + " players; "
            + std::to_string(chosen.size()) + " are read, the current player and those with a saved game first");
    for (const tinyxml2::XMLElement* element : chosen) {
        const char* nameText = element->Attribute("mName");
        const std::string where = path + " line " + std::to_string(element->GetLineNum());
        if (!nameText) {
            LogWarning("Players file: a player without a name is skipped (" + where + ")");
            continue;
        }
        const std::wstring written = Platform::WideFromUtf8(nameText);
        std::wstring name = playernames::WithoutDroppedCharacters(written);
        if (playernames::IsBlankName(name)) {
            LogWarning("Players file: a player with a blank name is skipped (" + where + ")");
            continue;
        }
        if (name != written)
            LogWarning("Players file: the name \"" + Platform::Utf8FromWide(name)
                + "\" held control or direction characters; they are dropped (" + where + ")");
        auto player = std::make_shared<UserPlayer>(name);
        // Options a hand-edited entry lacks come from the default player.
        player->CopyOptionsFrom(*defaultPlayer_);
        PlayerPtr& slot = players_[name];
        // A later entry of the same name replaces the profile; the current
        // profile stays one of the map's.
        if (slot && slot == current_)
            current_ = player;
        slot = player;
        if (ReadActive(*element))
            current_ = player;
        player->ReadXml(*element);
        player->mName = name;
        player->UpdateSaveFilePath();
    }
    SeparateSharedIds();
    return parsed;
}

void UserPlayersManager::SeparateSharedIds()
{
    if (SaveWriter* writer = SaveWriter::Peek())
        writer->WaitIdle();
    // Players grouped by their id ignoring case, in the map's order.
    std::map<std::wstring, std::vector<PlayerPtr>> byId;
    for (const auto& [name, player] : players_)
        byId[LowerCaseName(player->mId)].push_back(player);
    auto taken = [this](const std::wstring& id, const UserPlayer* except) {
        const std::wstring lower = LowerCaseName(id);
        for (const auto& [name, other] : players_)
            if (other.get() != except && LowerCaseName(other->mId) == lower)
                return true;
        return false;
    };
    auto fileIsTheirs = [](const UserPlayer& player) {
        std::error_code ec;
        const std::string file = Platform::Utf8FromWide(player.GetSaveFilePath());
        return std::filesystem::is_regular_file(file, ec) && player.ComputeSaveFileHash() == player.mSaveFileHash;
    };
    for (auto& [lower, sharing] : byId) {
        if (sharing.size() < 2)
            continue;
        // The one whose checksum the file holds keeps the id (the first
        // when none does); every other gets an id of its own from its name.
        PlayerPtr keeper = sharing.front();
        for (const PlayerPtr& player : sharing)
            if (fileIsTheirs(*player)) {
                keeper = player;
                break;
            }
        for (const PlayerPtr& player : sharing) {
            if (player == keeper)
                continue;
            const std::wstring oldId = player->mId;
            const std::string oldFile = Platform::Utf8FromWide(player->GetSaveFilePath());
            const bool ownFile = fileIsTheirs(*player);
            std::wstring id = PlayerFileId(player->mName);
            const std::wstring base = CutToUtf8Bytes(id, kMaxIdBytes - 10);
            for (int n = 2; taken(id, player.get()); ++n)
                id = PlayerFileId(base + L"~" + std::to_wstring(n));
            player->mId = id;
            player->UpdateSaveFilePath();
            const std::string newFile = Platform::Utf8FromWide(player->GetSaveFilePath());
            LogWarning("Players file: " + Platform::Utf8FromWide(player->mName) + " and "
                + Platform::Utf8FromWide(keeper->mName) + " share the saved game id \"" + Platform::Utf8FromWide(oldId)
                + "\"; " + Platform::Utf8FromWide(player->mName) + " keeps its game as " + newFile);
            // A saved game that is this player's alone (ids differing in
            // case name two files here) goes with it; a file the keeper
            // holds too is copied. A file already under the new id (a run
            // stopped after this) stays.
            std::error_code ec;
            if (!ownFile || std::filesystem::exists(newFile, ec))
                continue;
            if (oldFile != Platform::Utf8FromWide(keeper->GetSaveFilePath()))
                std::filesystem::rename(oldFile, newFile, ec);
            else
                std::filesystem::copy_file(oldFile, newFile, std::filesystem::copy_options::none, ec);
            if (ec)
                LogWarning("Players file: cannot move the saved game " + oldFile + " to " + newFile + ": "
                    + ec.message());
        }
    }
}

bool UserPlayersManager::SaveToFile(const std::string& path, std::string* reason)
{
    // A crash or a power cut while writing leaves the old file whole.
    return WritePlayerFile(path, FileContent(), reason);
}

std::string UserPlayersManager::FileContent() const
{
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\""));
    tinyxml2::XMLElement* root = document.NewElement("cPManager");
    document.InsertEndChild(root);
    tinyxml2::XMLElement* list = document.NewElement("mPlayers");
    root->InsertEndChild(list);
    for (const auto& [name, player] : players_) {
        tinyxml2::XMLElement* element = document.NewElement("Player");
        list->InsertEndChild(element);
        element->SetAttribute("mName", Platform::Utf8FromWide(name).c_str());
        element->SetAttribute("mActivePlayer", (current_ && current_->mName == name) ? 1 : 0);
        player->WriteXml(*element);
    }

    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return std::string(printer.CStr(), size_t(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}
