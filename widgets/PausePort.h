#pragma once

// The game's pause as the windows ask for it (`menu`: a menu window opens
// or closes over the game). The game runs the pause (game/GameFlow.h) and
// installs itself here while the board stands; without it nothing pauses.
class PausePort {
public:
    virtual ~PausePort() = default;

    // Null: none.
    static void Install(PausePort* port) { installed_ = port; }
    static PausePort* Installed() { return installed_; }

    virtual void PauseGame(bool menu) = 0;
    virtual void UnPauseGame(bool menu) = 0;

private:
    static inline PausePort* installed_ = nullptr;
};
