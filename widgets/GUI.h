#pragma once

#include "widgets/BaseGUI.h"

// The game's own overlay: built by the entry point on the main thread and
// destroyed at the very end of shutdown. Its cursors, fonts, speech texts
// and penalty display come with the in-game interface; until then it holds
// nothing.
class GUI : public BaseGUI {
public:
    void Init() override {}
    void Release() override {}
};
