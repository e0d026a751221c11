#include "engine/SurfaceManager.h"

#include "engine/DebugLog.h"
#include "engine/ImageManager.h"
#include "engine/render/Render.h"

bool ENG_SurfaceManager::Init(ENG_ImageManager* images, ENG_Render* newRender)
{
    End();
    EngineLog("Initializing SurfaceManager", DebugLog::BEGIN);
    if (!newRender || !newRender->IsReady()) {
        EngineLog("ENG_Render is not correctly initialized", DebugLog::ERROR);
        initialised = 0;
        return false;
    }
    EngineLog("Checking ENG_Render", DebugLog::OK);
    render = newRender;
    if (!images || !images->IsInitialised()) {
        EngineLog("ImageManager is not correctly initialized", DebugLog::ERROR);
        return false;
    }
    EngineLog("Checking ENG_ImageManager", DebugLog::OK);
    imageManager = images;
    initialised = 1;
    EngineLog("SurfaceManager OK", DebugLog::END);
    return true;
}

void ENG_SurfaceManager::End()
{
    if (!initialised)
        return;
    EngineLog("Finalizing SurfaceManager", DebugLog::BEGIN);
    EngineLog("Freeing surfaces", DebugLog::BEGIN);
    EngineLog("Surfaces freed", DebugLog::END);
    EngineLog("ENG_SurfaceManager finalized", DebugLog::END);
    initialised = 0;
}
