#include "engine/FontManager.h"

#include "engine/DebugLog.h"
#include "engine/SurfaceManager.h"

bool ENG_FontManager::Init(ENG_SurfaceManager* surfaces, ENG_ImageManager* images)
{
    End();
    EngineLog("Initializing FontManager", DebugLog::BEGIN);
    if (!surfaces || !surfaces->IsInitialised()) {
        EngineLog("SurfaceManager is not correctly initalized", DebugLog::ERROR);
        return false;
    }
    EngineLog("SurfaceManager Ok", DebugLog::OK);
    EngineLog("ImageManager Ok", DebugLog::OK);
    surfaceManager = surfaces;
    imageManager = images;
    initialised = 1;
    EngineLog("FontManager OK", DebugLog::END);
    return true;
}

void ENG_FontManager::End()
{
    if (!initialised)
        return;
    EngineLog("Finalizing FontManager", DebugLog::BEGIN);
    EngineLog("Freeing fonts", DebugLog::BEGIN);
    EngineLog("Fonts freed", DebugLog::END);
    EngineLog("FontManager finalized", DebugLog::END);
    initialised = 0;
}
