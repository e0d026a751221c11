#pragma once

#include "game/GameBoardFrame.h"
#include "quest/LevelChangePort.h"
#include "widgets/PausePort.h"

class GameBoard;

namespace flowtest {

// The game's level change and pause over a board made alone (the owner's
// MakeGameBoard), installed as their ports while it lives, as the owner's
// MakeBoard installs them.
class InstalledFlow {
public:
    explicit InstalledFlow(GameBoard& board) : frame(board)
    {
        LevelChangePort::Install(&frame.flow);
        PausePort::Install(&frame.flow);
    }
    ~InstalledFlow()
    {
        if (LevelChangePort::Installed() == &frame.flow)
            LevelChangePort::Install(nullptr);
        if (PausePort::Installed() == &frame.flow)
            PausePort::Install(nullptr);
    }
    InstalledFlow(const InstalledFlow&) = delete;
    InstalledFlow& operator=(const InstalledFlow&) = delete;

    GameBoardFrame frame;
};

} // namespace flowtest
