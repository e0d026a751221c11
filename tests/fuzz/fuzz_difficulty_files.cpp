// A difficulty file of any content, chosen by a player: its settings go
// over the game's, and choosing no difficulty afterwards puts every value
// it changed back (the game's base, or nothing where the game had none).
#include "app/ResourcePaths.h"
#include "quest/SharedResources.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "tests/support/ProcessServices.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id keeps fuzzers running side by side out of each other's files. The closing
    // slash is needed because paths are made by plain concatenation.
    static const std::string folder
        = (std::filesystem::temp_directory_path() / ("fuzz_difficulty_files_" + std::to_string(getpid()))).string()
        + "/";
    // Set up once per process, on the first input. The folder is removed at exit through the
    // error-code overload, so a failed removal does not throw.
    static SharedResources* resources = [] {
        std::filesystem::create_directories(folder + "difficulties");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        auto* made = new SharedResources(folder, folder);
        BaseResources::SetInstance(made);
        SetResourcesFolder(folder);
        return made;
    }();
    (void)resources;
    const std::string path = folder + "difficulties/fuzz.xml";
    // Opening with "wb" truncates the file, so nothing of a longer earlier input remains.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    VarDB* settings = VarDB::Instance();
    // The base is rebuilt for each input: one name with both an integer and a string, one with a
    // string only, and no others. The checks at the end rely on exactly this.
    settings->Clear();
    settings->SetInt("HintReloadTime", 60);
    settings->SetString("HintReloadTime", "");
    settings->SetString("ProjectName", "base");
    test::Players players;
    players.Reload();
    UserPlayer player(L"fuzz");
    // Names the file just written, so the first ApplyDifficulty reads the fuzzed settings;
    // clearing the level makes the second one undo them.
    player.mDifficultyLevel = DifficultyChoiceText("fuzz.xml");
    player.ApplyDifficulty();
    player.mDifficultyLevel.clear();
    player.ApplyDifficulty();

    // Every setting the file names is back to the base.
    tinyxml2::XMLDocument document;
    // Parses the same bytes again, apart from the game's own reading, to learn which names the
    // file could have changed.
    document.Parse(reinterpret_cast<const char*>(data), size);
    const tinyxml2::XMLElement* list = document.FirstChildElement("SettingList");
    const tinyxml2::XMLElement* vars = list ? list->FirstChildElement("InitVars") : nullptr;
    for (const tinyxml2::XMLElement* var = vars ? vars->FirstChildElement("var") : nullptr; var;
         var = var->NextSiblingElement("var")) {
        const char* id = var->Attribute("varID");
        if (!id)
            continue;
        const std::string name = id;
        if (name == "HintReloadTime") {
            if (settings->GetInt(name, 0) != 60 || settings->GetString(name, "x") != "")
                std::abort();
        } else if (name == "ProjectName") {
            // The base has no integer under this name, so one left over from the file is as wrong
            // as a changed string.
            if (settings->HasInt(name) || settings->GetString(name, "") != "base")
                std::abort();
        } else if (settings->HasInt(name) || settings->HasString(name)) {
            std::abort();
        }
    }
    // Drops the players and renews the log so that this input leaves neither to the next.
    players.Reset();
    test::RenewLog();
    return 0;
}
