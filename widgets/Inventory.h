#pragma once

#include "widgets/WidgetBase.h"

class GUI;

// The in-game container window "InGameWidgets": it will own every in-game
// and menu window built from the GUI layout map; it holds none yet. The
// entry point creates it, publishes it and deletes it at shutdown.
class Inventory : public WidgetBase {
public:
    explicit Inventory(GUI* owner) : gui(owner) {}

    // The published container, or null.
    static Inventory* Instance() { return published_; }
    static void SetInstance(Inventory* inventory) { published_ = inventory; }

    // Removes the container's windows from the window manager and deletes
    // them (there are none yet).
    void DestroyWidgets() {}

    GUI* gui = nullptr;

private:
    static inline Inventory* published_ = nullptr;
};
