// What a profile puts into effect: screen mode, cursor choice and volumes.
#include "menus/UserPlayersManager.h"

#include "engine/EngineLib.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "scene/GameBoard.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "widgets/BaseGUI.h"
#include "widgets/MessageDialogManager.h"

#include <fstream>
#include <iterator>

bool UserPlayer::ApplySettings()
{
    bool result = true;
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->window) {
        ENG_Window* window = engine->window;
        if (window->fullScreen != mFullScreen || (engine->stretch != 0) != mStretchScreen) {
            result = engine->ResetScreen(window->width, window->height, mFullScreen);
            // The mode the window really has is read back, so a failed change doesn't leave the
            // profile claiming it. The window pointer is fetched again because the reset may have
            // changed it.
            mFullScreen = engine->window && engine->window->fullScreen;
        }
    }

    GameBoard* board = GameBoard::Peek();
    if (board && board->gui)
        board->gui->useSystemCursor = mUseSystemCursor;
    if (engine && engine->window)
        engine->window->SetCursorVisible(mUseSystemCursor, true);

    if (board)
        board->listener.ApplyCheatSettings(*this);

    if (SoundManager* sound = SoundManager::Peek()) {
        sound->SetChannelVolume("Sound", mSoundVol);
        sound->SetChannelVolume("Music", mMusicVol);
        sound->SetChannelVolume("Menu", mMusicVol);
        sound->SetChannelVolume("Video", mSoundVol);
        sound->SetChannelVolume("GUI", mSoundVol);
    }
    return result;
}

uint32_t SaveFileHash(const std::string& bytes)
{
    uint32_t seed = 0;
    for (char byte : bytes) {
        // Going through unsigned char keeps bytes from 128 up positive where char is signed. The
        // single byte 0x61 gives 0x9E377A1A, and an empty string gives 0.
        const uint32_t c = static_cast<unsigned char>(byte);
        seed ^= c + 0x9E3779B9u + (seed << 6) + (seed >> 2);
    }
    return seed;
}

uint32_t UserPlayer::ComputeSaveFileHash() const
{
    if (mSavePath.empty())
        return 0;
    std::ifstream file(Platform::Utf8FromWide(mSavePath), std::ios::binary);
    if (!file)
        return 0;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return SaveFileHash(bytes);
}

bool UserPlayer::CheckSaveFile()
{
    // The file is read only while a check is pending; later calls return the stored verdict, so
    // the warning and the message are not repeated.
    if (!mSaveFileCheckPending)
        return mSaveFileValid;
    const uint32_t hash = ComputeSaveFileHash();
    mSaveFileCheckPending = false;
    // A missing or unreadable file hashes to 0, so it counts as valid for a profile whose recorded
    // hash is still 0.
    mSaveFileValid = hash == mSaveFileHash;
    if (!mSaveFileValid) {
        LogWarning("User save file is broken");
        mTutorialEnable = true;
        mTutorialEnableAsked = false;
        MessageDialogManager::Instance()->AddMessage("BrokenUserSave");
    }
    return mSaveFileValid;
}
