#pragma once

#include <string>

// The level change as quest logic, its commands and the fade window ask for
// it: the game runs it (game/GameFlow.h) and installs itself here while the
// board stands. Without one there is no level change to ask: quest logic
// loads a level itself where it must.
class LevelChangePort {
public:
    virtual ~LevelChangePort() = default;

    // Null: none.
    static void Install(LevelChangePort* port) { installed_ = port; }
    static LevelChangePort* Installed() { return installed_; }

    // Cover the screen and load the level behind it (`flag`: the level is
    // not checked against the list first).
    virtual void RequestLevelLoad(const std::string& text, const std::string& levelId, const std::string& loadMode,
        bool flag) = 0;
    // The fade window covers the screen: the requested level loads once its
    // map is ready.
    virtual void PerformLevelLoadWhenReady() = 0;
    // Quest logic entered the level: the one way a level entry reaches the
    // layers above.
    virtual void OnEnterLevel(const std::string& levelId) = 0;

private:
    static inline LevelChangePort* installed_ = nullptr;
};
