#include "engine/Entity2dManager.h"

#include "engine/DebugLog.h"
#include "engine/render/Render.h"

bool ENG_Entity2dManager::Init(ENG_Render* newRender)
{
    End();
    EngineLog("Initializing Entity2dManager", DebugLog::BEGIN);
    EngineLog("Preparing Entity2dManager", DebugLog::OK);
    initialised = 1;
    if (newRender && newRender->IsReady()) {
        EngineLog(" Checking ENG_Render", DebugLog::OK);
        render = newRender;
        EngineLog("Entity2dManager OK", DebugLog::END);
        return true;
    }
    EngineLog("ENG_Render is not correctly initialized", DebugLog::ERROR);
    initialised = 0;
    return false;
}

void ENG_Entity2dManager::End()
{
    if (!initialised)
        return;
    EngineLog("Finalizing Entity2dManager", DebugLog::BEGIN);
    EngineLog("Freeing 2d entities", DebugLog::BEGIN);
    EngineLog("Entities freed", DebugLog::END);
    EngineLog("ENG_Entity2dManager finalized", DebugLog::END);
    initialised = 0;
}
