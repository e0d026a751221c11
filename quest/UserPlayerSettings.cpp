// What a profile puts into effect: screen mode, cursor choice and volumes.
#include "quest/UserPlayersManager.h"

#include "engine/EngineLib.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "scene/GameBoard.h"
#include "quest/BaseResources.h"
#include "app/PakFile.h"
#include "app/Platform.h"
#include "app/SaveWriter.h"
#include "app/ResourcePaths.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "quest/Document.h"
#include "scene/GameModes.h"
#include "quest/GameMoments.h"
#include "quest/GamePort.h"
#include "quest/QUItemManager.h"
#include "app/SystemDebug.h"

#include <tinyxml2.h>

#include <fstream>
#include <iterator>

// Puts a profile's stored choices into effect on the engine, the sound channels, the quest and the
// shared settings, and checks its saved game against a stored checksum. The profile holds one
// hidden-object group for the normal game and one for the other; the one in effect is a copy of
// the active one and is passed on to the quest. Difficulty settings lie over base values held by
// the players manager, which go back before another difficulty is loaded. The saved-game check
// runs once while pending, and later calls get its remembered result.
bool UserPlayer::ApplySettings()
{
    bool result = true;
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->window) {
        ENG_Window* window = engine->window;
        // A difference in either flag resets the screen; when both already match, the reset is
        // skipped and the result stays true.
        if (window->fullScreen != mFullScreen || (engine->stretch != 0) != mStretchScreen) {
            result = engine->ResetScreen(window->width, window->height, mFullScreen);
            // The profile takes over the mode the window really ended up in, so a refused full
            // screen is not stored as granted. The window is looked up again because the reset may
            // have changed it.
            mFullScreen = engine->window && engine->window->fullScreen;
        }
    }

    // The system pointer or the game's own cursor, never both.
    GameBoard* board = GameBoard::Peek();
    GameMoments::Publish(moment::PointerChosen { mUseSystemCursor });
    if (engine && engine->window)
        engine->window->SetCursorVisible(mUseSystemCursor, true);

    if (SoundManager* sound = SoundManager::Peek()) {
        // Two stored volumes drive five channels: Menu follows the music, while Video and GUI
        // follow the sound.
        sound->SetChannelVolume("Sound", mSoundVol);
        sound->SetChannelVolume("Music", mMusicVol);
        sound->SetChannelVolume("Menu", mMusicVol);
        sound->SetChannelVolume("Video", mSoundVol);
        sound->SetChannelVolume("GUI", mSoundVol);
    }
    SelectActiveHOItemGroup();
    if (board)
        board->view.ApplyCheatSettings(mName);
    return result;
}

namespace {

// The leading integer of a text: optional blanks and sign, then digits; 0
// without digits.
int LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    // A plus sign is consumed too but leaves the number positive, so " +2b" gives 2 and "-3" gives
    // -3.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000000)
        value = value * 10 + (text[i++] - '0');
    return int(negative ? -value : value);
}

// The hidden-object group in effect goes to the quest in a hidden-object scene.
void PassGroupToQuest(const std::string& group)
{
    QUItemManager* quest = QUItemManager::Peek();
    // In other game modes the quest keeps the group it has.
    if (quest && quest->gameMode == GameMode::Hog)
        quest->hoGroupSetID = group;
}

// The difficulties folder as the choices are stored: collapsed, with "/".
std::string DifficultyFolder()
{
    // Dots are resolved on the expanded path, and only then is the prefix collapsed again.
    // IsDifficultyChoice compares this text by prefix, so both sides need the same form.
    return NormalizeFolder(
        CollapseResourcesPrefix(ResolveDots(ExpandResourcesPrefix(VarDB::Instance()->GetString("DifficultiesRootPath",
            "resources/difficulties")))));
}

// The names of the settings a settings file sets.
std::vector<std::string> SettingNames(const std::string& path)
{
    std::vector<std::string> names;
    tinyxml2::XMLDocument document;
    // A file that does not load gives no names, so nothing is remembered for it.
    if (!LoadXmlFile(document, path))
        return names;
    const tinyxml2::XMLElement* list = document.FirstChildElement("SettingList");
    const tinyxml2::XMLElement* vars = list ? list->FirstChildElement("InitVars") : nullptr;
    for (const tinyxml2::XMLElement* var = vars ? vars->FirstChildElement("var") : nullptr; var;
         var = var->NextSiblingElement("var"))
        if (const char* id = var->Attribute("varID"))
            names.push_back(id);
    return names;
}

} // namespace

std::string DifficultyChoiceText(const std::string& fileName)
{
    return DifficultyFolder() + fileName;
}

bool IsDifficultyChoice(const std::string& choice)
{
    const std::string collapsed = CollapseResourcesPrefix(choice);
    const std::string folder = DifficultyFolder();
    // The folder alone is no choice: at least one character must follow it.
    if (collapsed.size() <= folder.size() || collapsed.compare(0, folder.size(), folder) != 0)
        return false;
    // The rest must be a bare file name, which keeps out paths that start in the folder and then
    // lead elsewhere.
    return IsBareFileName(collapsed.substr(folder.size()));
}

void UserPlayer::ResetForRestart()
{
    mTutorialEnable = false;
    const bool normal = mActiveGameID == "normal";
    std::string& own = normal ? mHOItemGroupIDNormal : mHOItemGroupIDExtra;
    int group = LeadingNumber(own);
    // A group text without a positive leading number, such as "abc" or "0", is left as it is.
    if (group > 0) {
        // A nonzero setting moves on one group per restart: 1 to 2, 2 to 3, and 3 through 4 back
        // to 1. With zero the group stays, though "2x" is still rewritten as "2".
        if (VarDB::Instance()->GetInt("FixedHOItemGroupID", 1) != 0) {
            ++group;
            if (group > 3)
                group = 1;
        }
        mHOItemGroupID = std::to_string(group);
        // The group is stored in the active game's own field as well, otherwise the next
        // SelectActiveHOItemGroup would bring the old one back.
        own = mHOItemGroupID;
        PassGroupToQuest(mHOItemGroupID);
    }
    // Only the choice is forgotten here; the values it set stay until RestoreDifficultyBase runs.
    mDifficultyLevel.clear();
    if (Document* diary = Document::DiaryInstance())
        diary->ResetProgress();
}

void UserPlayer::SelectActiveHOItemGroup()
{
    mHOItemGroupID = mActiveGameID == "normal" ? mHOItemGroupIDNormal : mHOItemGroupIDExtra;
    PassGroupToQuest(mHOItemGroupID);
}

void UserPlayer::ApplyDifficulty()
{
    // What the last difficulty changed goes back to its base first, so a
    // profile never plays with another profile's difficulty.
    UserPlayersManager* players = UserPlayersManager::Peek();
    if (players)
        players->RestoreDifficultyBase();
    // Without a choice the restored base values simply stay in effect.
    if (mDifficultyLevel.empty())
        return;
    if (!IsDifficultyChoice(mDifficultyLevel)) {
        LogWarning("Game: the difficulty " + mDifficultyLevel + " of " + Platform::Utf8FromWide(mName)
            + " is not in the difficulties folder; it is to be chosen again");
        mDifficultyLevel.clear();
        return;
    }
    const std::string path = ExpandResourcesPrefix(CollapseResourcesPrefix(mDifficultyLevel));
    BaseResources* resources = BaseResources::Instance();
    // The names are read before the file is loaded, because loading overwrites the very values
    // that must be remembered. A name listed twice does no harm, since the first remembered value
    // is kept.
    std::vector<std::string> names = SettingNames(path);
    if (players)
        for (const std::string& name : names)
            players->RememberDifficultyBase(name);
    if (!resources || !resources->LoadSettingsFile(path)) {
        LogWarning("Game: the difficulty " + mDifficultyLevel + " of " + Platform::Utf8FromWide(mName)
            + " does not load; it is to be chosen again");
        mDifficultyLevel.clear();
        return;
    }
    // The difficulty decides about the tutorial only while the player has not been asked. If it
    // turns the tutorial off, the question counts as answered.
    if (!mTutorialEnableAsked) {
        mTutorialEnable = VarDB::Instance()->GetInt("TutorialEnabled", 1) != 0;
        if (!mTutorialEnable)
            mTutorialEnableAsked = true;
    }
}

std::wstring UserPlayer::GetPlayedTimeText() const
{
    if (const UTFTextMap* texts = UTFTextMap::Peek())
        return texts->FormatTime("PlayedTimeFormat", mPlayTime, "{hours}:{minutes}:{seconds}");
    return UTFTextMap::FormatTimeIn(L"{hours}:{minutes}:{seconds}", mPlayTime);
}

uint32_t SaveFileHash(const std::string& bytes)
{
    uint32_t seed = 0;
    for (char byte : bytes) {
        const uint32_t c = static_cast<unsigned char>(byte);
        // Sums wrap modulo 2^32, and the unsigned byte keeps values from 0x80 up the same whether
        // char is signed or not. A lone "A" (0x41) gives 0x9E3779FA. Stored checksums depend on
        // this exact formula.
        seed ^= c + 0x9E3779B9u + (seed << 6) + (seed >> 2);
    }
    return seed;
}

uint32_t UserPlayer::ComputeSaveFileHash(std::string* bytesOut) const
{
    // Zero stands for no path or an unreadable file, and bytesOut is then left alone; an empty
    // file hashes to zero too.
    if (mSavePath.empty())
        return 0;
    // The file as the saves posted so far leave it.
    if (SaveWriter* writer = SaveWriter::Peek())
        writer->WaitIdle();
    std::string bytes;
    if (!ReadWholeDiskFile(Platform::Utf8FromWide(mSavePath), bytes))
        return 0;
    const uint32_t hash = SaveFileHash(bytes);
    if (bytesOut)
        *bytesOut = std::move(bytes);
    return hash;
}

bool UserPlayer::CheckSaveFile(std::string* checkedBytes)
{
    if (!mSaveFileCheckPending)
        return mSaveFileValid;
    std::string bytes;
    const uint32_t hash = ComputeSaveFileHash(&bytes);
    mSaveFileCheckPending = false;
    // With a stored checksum of 0, a file that cannot be read passes as valid.
    mSaveFileValid = hash == mSaveFileHash;
    // The caller gets the very bytes that were checked, and only from the call that does the
    // check; later calls leave checkedBytes untouched.
    if (mSaveFileValid && checkedBytes)
        *checkedBytes = std::move(bytes);
    if (!mSaveFileValid) {
        LogWarning("User save file is broken");
        // A broken save brings the tutorial back and lets the difficulty decide about it again.
        mTutorialEnable = true;
        mTutorialEnableAsked = false;
        GamePort::Current().QueueMessage("BrokenUserSave");
    }
    return mSaveFileValid;
}
