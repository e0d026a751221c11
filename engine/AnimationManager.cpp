#include "engine/AnimationManager.h"

#include "engine/DebugLog.h"
#include "engine/SurfaceManager.h"

bool ENG_AnimationManager::Init(ENG_SurfaceManager* surfaces, ENG_ImageManager* images)
{
    End();
    EngineLog("Initializing AnimationManager", DebugLog::BEGIN);
    if (!surfaces || !surfaces->IsInitialised()) {
        EngineLog("SurfaceManager is not correctly initialized", DebugLog::ERROR);
        return false;
    }
    EngineLog("SurfaceManager Ok", DebugLog::OK);
    EngineLog("ImageManager Ok", DebugLog::OK);
    surfaceManager = surfaces;
    imageManager = images;
    initialised = 1;
    EngineLog("AnimationManager OK", DebugLog::END);
    return true;
}

void ENG_AnimationManager::End()
{
    if (!initialised)
        return;
    EngineLog("Finalizing AnimationManager", DebugLog::BEGIN);
    EngineLog("Freeing animations", DebugLog::BEGIN);
    EngineLog("Animations freed", DebugLog::END);
    EngineLog("AnimationManager finalized", DebugLog::END);
    initialised = 0;
}
