#include "engine/VideoManager.h"

#include "engine/DebugLog.h"
#include "engine/render/Render.h"

bool ENG_VideoManager::Init(ENG_Render* newRender)
{
    End();
    EngineLog("Initializing VideoManager", DebugLog::BEGIN);
    if (!newRender || !newRender->IsReady()) {
        EngineLog("ENG_Render is not correctly initialized", DebugLog::ERROR);
        initialised = 0;
        return false;
    }
    EngineLog("Checking ENG_Render", DebugLog::OK);
    render = newRender;
    initialised = 1;
    EngineLog("VideoManager OK", DebugLog::END);
    return true;
}

void ENG_VideoManager::End()
{
    if (!initialised)
        return;
    EngineLog("Finalizing VideoManager", DebugLog::BEGIN);
    EngineLog("Freeing videos", DebugLog::BEGIN);
    EngineLog("Videos freed", DebugLog::END);
    EngineLog("ENG_VideoManager finalized", DebugLog::END);
    initialised = 0;
}
