// Feeds arbitrary bytes to the saved-game reader as a file resumed by the
// debug load: the level states, counters, items, score, diary and the
// player's other games are applied to a small game of three levels, which
// then saves itself again and reads that back.

#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "quest/SharedResources.h"
#include "app/SystemDebug.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Game {
    fs::path folder;
    std::unique_ptr<SharedResources> resources;
    QUItemManager* quest = nullptr;
};

void Put(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

Game& TheGame()
{
    // Quest logic, made once and kept for every input.
    static Owned<QULevelManager> levels;
    static Owned<QUItemManager> questLogic;
    static Game game = [] {
        Game made;
        made.folder = fs::temp_directory_path() / ("fuzz_saved_game_" + std::to_string(::getpid()));
        const fs::path res = made.folder / "res";
        Put(res / "Setting.xml", "<SettingList/>");
        Put(res / "CommandsParameters.xml", "<CommandsList/>");
        Put(res / "quitem/a_item.xml",
            "<ItemList><Door><MouseOver IsOver='exit'><OverState ID='exit'/></MouseOver>"
            "<MouseClick IsClick='open'/></Door>"
            "<HOGroups><HOItemGroups ItemGroupsID='1'><HOItemGroup groupNameID='g'>"
            "<HOItem itemID='Door'/></HOItemGroup></HOItemGroups></HOGroups></ItemList>");
        Put(res / "quitem/a_count.xml",
            "<Counters><Clock CounterID='Clock' maxVal='50' IsSave='1'>"
            "<Tasks ID='w' min='1' max='9' count='2'/></Clock></Counters>");
        Put(res / "quitem/LevelList.xml",
            "<LevelList><Level id='a' itemFile='resources/quitem/a_item.xml' "
            "itemCountersFile='resources/quitem/a_count.xml'><Tasks ID='enterLevel' execOn='1'/>"
            "<Tasks ID='t' on='0' execWith='enterLevel'/></Level>"
            "<Level id='b' levelBackID='a' GameModeT='hog'/><Level id='c' GameType='extra'/></LevelList>");
        const std::string folder = res.string() + "/";
        made.resources = std::make_unique<SharedResources>(folder, folder);
        BaseResources::SetInstance(made.resources.get());
        made.resources->LoadConfig();
        // The saves go to a scratch folder thousands of times a second:
        // without the syncs, as no power is cut here.
        Platform::SetWriteSyncs(false);
        SystemDebug::Instance()->Open(0, L"fuzz.log", Platform::WideFromUtf8(made.folder.string() + "/"));
        levels.Make();
        made.quest = &questLogic.Make();
        made.quest->Init(folder + "quitem/LevelList.xml");
        return made;
    }();
    return game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Game& game = TheGame();
    const std::string input = (game.folder / "input.xml").string();
    const std::string output = (game.folder / "output.xml").string();
    Put(input, std::string(reinterpret_cast<const char*>(data), size));
    // Each input is a load of its own, not one more level entered in a row.
    game.quest->levelEntriesWithoutInput = 0;
    game.quest->LoadGameState(input, "", "quickLoad", true);
    if (game.quest->SaveGameState(output, false))
        game.quest->LoadGameState(output, "", "quickLoad", true);
    // A rejected input is kept beside the ones before it: the copies go, so
    // that every input finds the same folder.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(game.folder, ec))
        if (entry.path().filename().string().rfind("input.xml.broken", 0) == 0)
            fs::remove(entry.path(), ec);
    // Back to the list's values for the next input.
    game.quest->RestartGame("reset", L"");
    QULevelManager::Instance()->ResetLevels(-1);
    QULevelManager::Instance()->deferredTasks.clear();
    return 0;
}
