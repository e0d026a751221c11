#include "engine/ImageManager.h"

#include "engine/DebugLog.h"

bool ENG_ImageManager::Init()
{
    End();
    EngineLog("Initializing ImageManager", DebugLog::BEGIN);
    EngineLog("Preparing ImageManager", DebugLog::OK);
    initialised = 1;
    EngineLog("ImageManager OK", DebugLog::END);
    return true;
}

void ENG_ImageManager::End()
{
    if (!initialised)
        return;
    EngineLog("Finalizing ImageManager", DebugLog::BEGIN);
    EngineLog("Freeing images", DebugLog::BEGIN);
    EngineLog("Images freed", DebugLog::END);
    EngineLog("ImageManager finalized", DebugLog::END);
    initialised = 0;
}
