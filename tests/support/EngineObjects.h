#pragma once

#include "app/SingletonTemplate.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/Input.h"
#include "engine/Rendering.h"
#include "engine/SurfaceManager.h"
#include "engine/TTFFontManager.h"
#include "engine/render/Render.h"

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

// An engine object that is not started, for code that reads the engine's
// parts without a window: made for one test (or one fixture) and published
// until End or the holder's end. The parts a test lends it stay the test's:
// they are given back before the engine ends.
class UnstartedEngine {
public:
    UnstartedEngine() { engine_.Make(); }
    ~UnstartedEngine() { End(); }
    UnstartedEngine(const UnstartedEngine&) = delete;
    UnstartedEngine& operator=(const UnstartedEngine&) = delete;

    CEngineLib* get() const { return engine_.get(); }
    CEngineLib* operator->() const { return engine_.get(); }

    void Lend(ENG_Input& input) { engine_->input.reset(lentInput_ = &input); }
    void Lend(ENG_Render& render) { engine_->render.reset(lentRender_ = &render); }
    void Lend(ENG_SurfaceManager& surfaces) { engine_->surfaceManager.reset(lentSurfaces_ = &surfaces); }

    // The lent parts back, the engine still standing.
    void GiveBack()
    {
        if (!engine_)
            return;
        GiveBack(engine_->input, lentInput_);
        GiveBack(engine_->render, lentRender_);
        GiveBack(engine_->surfaceManager, lentSurfaces_);
    }
    void End()
    {
        GiveBack();
        engine_.Reset();
    }

private:
    template <class Part>
    static void GiveBack(std::unique_ptr<Part>& part, Part*& lent)
    {
        if (lent && part.get() == lent)
            (void)part.release();
        lent = nullptr;
    }

    Owned<CEngineLib> engine_;
    ENG_Input* lentInput_ = nullptr;
    ENG_Render* lentRender_ = nullptr;
    ENG_SurfaceManager* lentSurfaces_ = nullptr;
};

} // namespace test
