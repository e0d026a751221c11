// What a profile puts into effect: screen mode, cursor choice and volumes.
#include "menus/UserPlayersManager.h"

#include "engine/EngineLib.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "scene/GameBoard.h"
#include "widgets/BaseGUI.h"

bool UserPlayer::ApplySettings()
{
    bool result = true;
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->window) {
        ENG_Window* window = engine->window;
        if (window->fullScreen != mFullScreen || (engine->stretch != 0) != mStretchScreen) {
            result = engine->ResetScreen(window->width, window->height, mFullScreen);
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
