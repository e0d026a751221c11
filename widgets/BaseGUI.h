#pragma once

// The game's interface overlay (cursor, tooltip, speech line, click
// penalty). The engine reads whether it uses the system cursor; the entry
// point starts it and the board releases it.
class BaseGUI {
public:
    virtual ~BaseGUI() = default;

    // Puts the cursor entities into their render layers. The entry point
    // calls this base form first, then the game's own override.
    virtual void Init() {}
    // Removes the cursor and overlay entities again.
    virtual void Release() {}

    bool useSystemCursor = false;
};
