#pragma once

#include "app/SingletonTemplate.h"
#include "engine/DebugLog.h"
#include "engine/GUIManager.h"
#include "engine/Rendering.h"
#include "engine/TTFFontManager.h"

namespace test {

// The render layers' lists, which the engine object makes and ends, for a
// test (or a fixture) that makes entities or GUI controls, or draws them,
// without an engine object.
struct RenderLayers {
    Owned<Rendering> lists;

    RenderLayers() { lists.Make(); }
};

// The engine's process-wide objects that the game's owner makes before the
// engine object starts, made for one test (or one fixture) and ended with
// it: the engine's log (its start opens it), the fonts' registry and the
// GUI toolkit; and the render layers' lists that the engine object makes,
// which the toolkit's controls join (an engine object made later publishes
// its own in their place).
struct EngineObjects {
    RenderLayers layers;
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
