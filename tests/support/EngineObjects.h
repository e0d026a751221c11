#pragma once

#include "app/SingletonTemplate.h"
#include "engine/DebugLog.h"
#include "engine/GUIManager.h"
#include "engine/TTFFontManager.h"

namespace test {

// The engine's process-wide objects that the game's owner makes before the
// engine object starts, made for one test (or one fixture) and ended with
// it: the engine's log (its start opens it), the fonts' registry and the
// GUI toolkit.
struct EngineObjects {
    Owned<DebugLog> log;
    Owned<TTF_FontManager> fonts;
    Owned<GUIManager> gui;

    EngineObjects()
    {
        log.Make();
        fonts.Make();
        gui.Make();
    }
};

} // namespace test
