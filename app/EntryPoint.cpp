#include "app/EntryPoint.h"

#include "app/BaseResources.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SharedResources.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/DebugLog.h"
#include "menus/UserPlayersManager.h"

#include <string>

int TindervaleMain(int argc, char** argv)
{
    // Resources folder.
    Platform* platform = Platform::Instance();
    platform->SetCommandLine(argc, argv);
    std::string resourcesFolder, folderArgument;
    if (!platform->GetResourcesDir(resourcesFolder, folderArgument))
        SystemDebug::Instance()->Die("Resources directory wrong!");

    // Configuration: settings, the "cfg" tree and the command parameters.
    SharedResources resources(resourcesFolder, folderArgument);
    BaseResources::SetInstance(&resources);
    resources.LoadConfig();

    // One running copy per game and folder, checked before this copy touches
    // the log or the players file of the running one.
    platform->SetInstanceKey(VarDB::Instance()->GetString("ProjectName", "") + "\n" + resources.GetAbsoluteResourcesFolder());
    if (platform->CheckSingleInstance()) {
        BaseResources::SetInstance(nullptr);
        UTFTextMap::DeleteInstance();
        Platform::DeleteInstance();
        return 0;
    }

    // Save folder and game log, then the players.
    resources.SetupSaveFolder();
    resources.LoadPlayers();

    // Interface texts (the window title is one of them).
    LogLine("Loading: Unicode Text Map init...");
    UTFTextMap* texts = UTFTextMap::Instance();
    LogLine("Loading: Unicode Text Map init Ok");
    std::string language = platform->GetLanguage();
    LogLine("Loading resources: Unicode Texts UI...");
    if (!texts->Load(ResolveResourcePath("resources/text/" + language + "/textui.xml"), UTFTextMap::UI))
        LogWarning("Loading resources: Unicode Texts UI failed!");
    else
        LogLine("Loading resources: Unicode Texts UI Ok");

    // Shutdown.
    resources.SavePlayers(false);
    resources.SavePlayers(false);
    StartURL(1);
    LogLine("Finalizing: Players manager");
    UserPlayersManager::DeleteInstance();
    LogLine("Finalizing: EngineLib.DeleteInstances: TimerManager");
    TimerManager::DeleteInstance();
    LogLine("Finalizing: UTFTextMap...");
    UTFTextMap::DeleteInstance();
    LogLine("Finalizing: UTFTextMap OK");
    LogLine("Finalizing: Platform...");
    Platform::DeleteInstance();
    LogLine("Finalizing: Platform OK");
    LogLine("Finalizing: Close application.");
    DebugLog::Instance()->Close();
    CloseLogs();
    BaseResources::SetInstance(nullptr);
    return 0;
}
