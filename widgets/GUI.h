#pragma once

#include "widgets/BaseGUI.h"

// The game's own overlay: built by the entry point on the main thread and
// destroyed at the very end of shutdown. It loads the cursor pictures and
// the animated cursor set, and hides the "Tooltip" window in every frame in
// which nobody asked for a tooltip. Its speech texts and penalty display
// come with the rest of the in-game interface.
class GUI : public BaseGUI {
public:
    // From the folder of setting "CursorsRootPath" ("images/gui/cursor"):
    // "cursor_main.png" as the plain cursor picture (with the 3 x 3 hit area
    // "cursorPlay" at its tip), "cursors.xml" as the animated cursor at its
    // default sequence. Without the animation the plain picture stands in
    // for it.
    void Init() override;
    // BaseGUI::Release has freed everything the GUI loaded.
    void Release() override {}
    void OnUpdate() override;
};
