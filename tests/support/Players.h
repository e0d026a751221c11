#pragma once

#include "app/SingletonTemplate.h"
#include "quest/UserPlayersManager.h"

namespace test {

// The players' manager that the game's players step makes, held for one
// test or one fixture and ended with the holder. Reload() makes a fresh one
// with no player, as the next run of the game finds it: the first time
// where the game's players step would (after the settings it reads and the
// timers its play timer lives in), again to read the players file anew.
class Players {
public:
    UserPlayersManager& Reload() { return manager_.Make(); }
    void Reset() { manager_.Reset(); }

    UserPlayersManager* get() const { return manager_.get(); }
    UserPlayersManager* operator->() const { return manager_.get(); }

private:
    Owned<UserPlayersManager> manager_;
};

} // namespace test
