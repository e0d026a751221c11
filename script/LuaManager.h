#pragma once

#include "app/SingletonTemplate.h"

// The script host. The Lua state, the script files and the script routines
// come with the script subsystem; until then there is nothing to run.
class LuaManager : public SingletonTemplate<LuaManager> {
public:
    // Creates the state once and runs the script files.
    void init() {}
    // The per-frame step of the running script routines; mouseFree tells
    // whether no widget window took the mouse this frame.
    void Update(bool /*mouseFree*/) {}
};
