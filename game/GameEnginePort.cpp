#include "game/GameEnginePort.h"

#include "quest/BaseResources.h"
#include "engine/EnginePort.h"
#include "quest/UserPlayersManager.h"
#include "scene/GameBoard.h"
#include "widgets/BaseGUI.h"
#include "widgets/PausePort.h"

namespace {

class BoardEnginePort : public EnginePort {
public:
    // The window's events reach the game's board that stands; before it is
    // made and after the close there is none to pause, end or resize.
    void PauseGame() override
    {
        if (PausePort* pause = PausePort::Installed())
            pause->PauseGame(false);
    }
    void UnPauseGame() override
    {
        if (PausePort* pause = PausePort::Installed())
            pause->UnPauseGame(false);
    }
    void RequestExit() override
    {
        if (GameBoard* board = GameBoard::Peek())
            board->SetExit(true);
    }

    bool VideosFollowWindowDrag() override
    {
        return !GameHeld();
    }

    bool PlayerStretch() override
    {
        UserPlayersManager* players = UserPlayersManager::Peek();
        if (!players)
            return false;
        UserPlayersManager::PlayerPtr player = players->GetCurrentPlayer();
        if (!player)
            player = players->GetDefaultPlayer();
        return player && player->mStretchScreen;
    }

    // The new screen mode is already in the current player's profile; this
    // writes the players file.
    void SaveScreenMode() override
    {
        if (BaseResources* resources = BaseResources::Instance())
            resources->SavePlayers(false);
    }

    bool UsesSystemCursor() override
    {
        BaseGUI* gui = BaseGUI::Current();
        return gui && gui->useSystemCursor;
    }

    void ScreenSizeChanged(int width, int height) override
    {
        if (GameBoard* board = GameBoard::Peek())
            board->SetScreenSize(width, height);
    }
};

} // namespace

EnginePort& GameEnginePort()
{
    static BoardEnginePort port;
    return port;
}
