// The reading that runs at every start of a player's game: the player's
// saved game checked against the checksum of the players file, and a save
// cut short beside it (".new") finished or dropped. The input is the
// player's file, the waiting file and which checksum the players file
// holds; after the reading every file left must be one the next start
// takes: the player's file matches the checksum, or the game starts afresh.

#include "app/Platform.h"
#include "quest/SharedResources.h"
#include "app/VarDB.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Game {
    fs::path folder;
    std::string saves;
    std::unique_ptr<SharedResources> resources;
    QUItemManager* quest = nullptr;
};

void Put(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

Game& TheGame()
{
    // Quest logic, made once and kept for every input.
    static Owned<QULevelManager> levels;
    static Owned<QUItemManager> questLogic;
    static Game game = [] {
        Game made;
        made.folder = fs::temp_directory_path() / ("fuzz_save_check_" + std::to_string(::getpid()));
        const fs::path res = made.folder / "res";
        Put(res / "Setting.xml", "<SettingList/>");
        Put(res / "CommandsParameters.xml", "<CommandsList/>");
        Put(res / "quitem/a_count.xml", "<Counters><Clock CounterID='Clock' maxVal='50' IsSave='1'/></Counters>");
        Put(res / "quitem/LevelList.xml",
            "<LevelList><Level id='a' itemCountersFile='resources/quitem/a_count.xml'/>"
            "<Level id='b' levelBackID='a'/></LevelList>");
        const std::string folder = res.string() + "/";
        made.resources = std::make_unique<SharedResources>(folder, folder);
        BaseResources::SetInstance(made.resources.get());
        made.resources->LoadConfig();
        Platform::SetWriteSyncs(false);
        setenv("XDG_DATA_HOME", (made.folder / "data").string().c_str(), 1);
        VarDB::Instance()->SetString("ProjectName", "Check");
        // The save folder with its log and players file, as at a start.
        made.resources->SetupSaveFolder();
        made.saves = Platform::Utf8FromWide(made.resources->GetSaveFolder());
        levels.Make();
        made.quest = &questLogic.Make();
        made.quest->Init(folder + "quitem/LevelList.xml");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(TheGame().folder, ec);
        });
        return made;
    }();
    return game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Game& game = TheGame();
    if (size < 2)
        return 0;
    // Byte 0: whether a waiting file is there and whose checksum the players
    // file holds; byte 1: where the player's file ends and the waiting one
    // begins (a share of the rest).
    const uint8_t how = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t cut = rest.size() * data[1] / 255;
    const std::string own = rest.substr(0, cut);
    const std::string waiting = rest.substr(cut);
    const std::string file = game.saves + "Ann.xml";
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(game.saves, ec))
        if (entry.path().filename() != "sysdebug.log")
            fs::remove_all(entry.path(), ec);
    Put(file, own);
    if (how & 1)
        Put(file + ".new", waiting);
    uint32_t hash = 0;
    switch ((how >> 1) & 3) {
    case 0: hash = SaveFileHash(own); break;
    case 1: hash = SaveFileHash(waiting); break;
    case 2: hash = 0; break;
    default: hash = uint32_t(size * 2654435761u); break;
    }
    Put(game.saves + "users.xml", "<cPManager><mPlayers><Player mName='Ann' mId='Ann' mActivePlayer='1' mSaveFileHash='"
            + std::to_string(int32_t(hash)) + "'/></mPlayers></cPManager>");
    // Each input reads the players file afresh, as a new start does.
    static test::Players profiles;
    UserPlayersManager* players = &profiles.Reload();
    players->LoadFromFile(game.saves + "users.xml");

    // Each input is a start of its own, not one more level entered in a row.
    game.quest->levelEntriesWithoutInput = 0;
    game.quest->LoadGameState("", "", "currentPlayer", true);

    // Whatever was read, the player's file now matches the checksum the
    // players file holds, and nothing waits beside it.
    UserPlayersManager::PlayerPtr ann = players->PeekCurrentPlayer();
    if (!ann || fs::exists(file + ".new") || SaveFileHash(Read(file)) != ann->mSaveFileHash)
        std::abort();

    game.quest->RestartGame("reset", L"");
    QULevelManager::Instance()->ResetLevels(-1);
    QULevelManager::Instance()->deferredTasks.clear();
    return 0;
}
