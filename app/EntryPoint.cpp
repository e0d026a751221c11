#include "app/EntryPoint.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"

#include <string>

int TindervaleMain(int argc, char** argv)
{
    Platform* platform = Platform::Instance();
    platform->SetCommandLine(argc, argv);

    std::string resourcesFolder, folderArgument;
    if (!platform->GetResourcesDir(resourcesFolder, folderArgument))
        SystemDebug::Instance()->Die("Resources directory wrong!");

    Platform::DeleteInstance();
    return 0;
}
