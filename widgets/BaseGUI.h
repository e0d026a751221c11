#pragma once

// The game's interface overlay (cursor, tooltip, speech line, click
// penalty). The engine reads whether it uses the system cursor.
class BaseGUI {
public:
    virtual ~BaseGUI() = default;

    bool useSystemCursor = false;
};
