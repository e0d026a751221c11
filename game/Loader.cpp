#include "game/Loader.h"

#include "app/DesignSize.h"
#include "game/MainLoader.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/MP_Manager.h"
#include "engine/Surface.h"
#include "engine/render/Textures.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "quest/QULevelManager.h"
#include "quest/Tutorial.h"
#include "quest/UserPlayersManager.h"
#include "menus/WidgetPlayers.h"
#include "minigames/MiniGameManager.h"
#include "scene/GameBoard.h"
#include "scene/MapPreloader.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Set once the in-game container window is registered.
bool g_inGameWidgetsStarted = false;

ENG_Window* EngineWindow()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->window : nullptr;
}

bool ExitRequested()
{
    GameBoard* board = GameBoard::Peek();
    return (board && board->IsExit()) || Platform::QuitRequested();
}

// A thread that ends lets go of its context, so that no context is ever
// current on two threads.
class ContextRelease {
public:
    ContextRelease() : window_(EngineWindow()) {}
    ~ContextRelease()
    {
        if (window_)
            window_->ReleaseCurrentContext();
    }
    ContextRelease(const ContextRelease&) = delete;
    ContextRelease& operator=(const ContextRelease&) = delete;

private:
    ENG_Window* window_;
};

struct TextFile {
    const char* name;
    int table;
    const char* failure;
};

const TextFile kGameTexts[] = {
    { "/text.xml", UTFTextMap::Game, "Loading resources: Unicode Texts failed!" },
    { "/textAny.xml", UTFTextMap::Random, "Loading resources: Unicode Texts Any failed!" },
    { "/textDiary.xml", UTFTextMap::Diary, "Loading resources: Unicode Texts Diary failed!" },
    { "/textStory.xml", UTFTextMap::Game, "Loading resources: Unicode Texts Story failed!" },
};

// Held by the thread that has the second context for as long as it has it
// (the loader thread, then whoever takes it over), so that the context is
// never current on two threads.
std::mutex g_secondContextOwner;

} // namespace

void TakeSecondContext()
{
    CEngineLib* engine = CEngineLib::Peek();
    if (!engine || !engine->window || !engine->window->MakeSecondContextCurrent())
        return;
    if (engine->render && engine->render->backEnd)
        engine->render->backEnd->SetDefaultState();
}

void StartLoaderThread(std::thread& handle) { handle = std::thread([] { LoaderThreadMain(); }); }

void SetLoaderStage(int stage)
{
    if (MainLoader* loader = MainLoader::Instance())
        loader->SetStage(stage);
    TakeSecondContext();
}

int LoaderThreadMain()
{
    std::lock_guard<std::mutex> owner(g_secondContextOwner);
    ContextRelease release;
    TakeSecondContext();
    // While the logos show, the particle atlas the first level's load fills
    // is made here rather than in a frame (its storage is the long part of
    // making it); the driver has it before the main context draws with it.
    if (ENG_Textures::HasContext() && !ExitRequested()) {
        if (MP_Manager* particles = MP_Manager::Peek())
            particles->MakeAtlasAhead();
        ENG_Textures::Finish();
    }

    MainLoader* loader = MainLoader::Instance();
    if (!loader || !loader->WaitWhileState(BaseLoader::kLogos, ExitRequested))
        return 0;

    if (ExitRequested())
        return 0;
    LogLine("Loading: Load Resources ...");

    if (ExitRequested())
        return 0;
    SetLoaderStage(1);

    if (ExitRequested())
        return 0;
    LogLine("Loading resources: Sounds ...");
    std::string soundList = VarDB::Instance()->GetString("SoundListFile", "resources\\music\\SoundsList.xml");
    // The sound step made the manager before this thread started.
    SoundManager* sounds = SoundManager::Peek();
    if (!sounds || sounds->LoadSoundsList(ResolveResourcePath(soundList)) != 0)
        LogWarning("Loading resources: Sounds failed!");
    else
        LogLine("Loading resources: Sounds Ok");
    SetLoaderStage(2);

    if (ExitRequested())
        return 0;
    std::string language = Platform::Instance()->GetLanguage();
    LogLine("Loading resources: Unicode Texts ...");
    // The texts' step made the tables before this thread started; without
    // them there is nothing to load the game's texts into.
    if (UTFTextMap* texts = UTFTextMap::Peek()) {
        for (const TextFile& file : kGameTexts) {
            std::string reason;
            if (!texts->Load(ResolveResourcePath("resources/text/" + language + file.name), file.table, &reason)) {
                LogWarning(file.failure);
                if (!reason.empty())
                    LogWarning(reason);
            }
        }
        LogLine("Loading resources: Unicode Texts Ok");
    } else {
        LogWarning("Loading resources: Unicode Texts failed!");
    }
    SetLoaderStage(3);
    SetLoaderStage(4);

    if (ExitRequested())
        return 0;
    SetLoaderStage(5);

    if (ExitRequested())
        return 0;
    LogLine("Loading: Minigames init...");
    RegisterMiniGames();
    LogLine("Loading: Minigames init Ok");
    SetLoaderStage(6);
    SetLoaderStage(7);

    if (ExitRequested())
        return 0;
    LogLine("Loading: Load Resources Ok");
    return 1;
}

bool FinishInGameWidgets()
{
    if (!g_inGameWidgetsStarted) {
        LogLine("Loading: Gui Inventory init...");
        // The window manager and the in-game container are the interface's
        // steps, made before the loop; without them nothing is registered.
        WidgetManager* windows = WidgetManager::Peek();
        Inventory* inventory = Inventory::Instance();
        if (windows && inventory) {
            inventory->Init(0, 0, kDesignWidth, kDesignHeight, windows->nextNumber, "InGameWidgets");
            // Without the layout map there is no main menu, no pause window
            // and no interface: nothing a player could play.
            if (!inventory->failure.empty())
                SystemDebug::Instance()->Die("Game: Load inventory map error", inventory->failure);
            inventory->enabled = true;
            inventory->modal = false;
            inventory->SetVisible(false);
            inventory->RequestHide(false);
            windows->AddWidget(inventory);
        }
        LogLine("Loading: Gui Inventory init Ok");
        g_inGameWidgetsStarted = true;
        return false;
    }
    MainLoader* loader = MainLoader::Instance();
    if (loader && !loader->LoadNextWidget())
        return false;
    // The board's step made the tutorial.
    if (Tutorial* tutorial = Tutorial::Peek())
        tutorial->Load();
    return true;
}

std::string StartFirstLevelBuild(const std::string& levelId)
{
    // The preloader's worker starts with the first level's build, whatever
    // the level: from here on level changes load their maps on it.
    MapPreloader* preloader = MapPreloader::Peek();
    if (preloader)
        preloader->Start();
    QULevelManager* levels = QULevelManager::Peek();
    if (!preloader || !levels || !MapPreloader::Port().levelMapFile)
        return std::string();
    if (levelId.empty() || !levels->IsKnownLevel(levelId))
        return std::string();
    const QULevel& level = levels->GetLevel(levelId);
    if (level.mapFile.empty())
        return std::string();
    // The worker resolves the map's files as the level's entry will (it
    // takes the folder of the thread that hands it the work).
    const std::string folder = GetResourceSearchFolder();
    SetResourceSearchFolder(level.folder);
    preloader->LoadAhead(levelId);
    SetResourceSearchFolder(folder);
    return level.mapFile;
}

bool FirstLevelBuilt(const std::string& mapFile)
{
    if (mapFile.empty())
        return true;
    MapPreloader* preloader = MapPreloader::Peek();
    return !preloader || (preloader->IsReady(mapFile) && ENG_Textures::PostedCount() == 0);
}

void MakeFirstStartDialog()
{
    // The start made the players' and the windows' managers before its
    // loop; without them there is no dialog to make.
    UserPlayersManager* users = UserPlayersManager::Peek();
    WidgetManager* windows = WidgetManager::Peek();
    if (!users || !windows || !users->GetPlayers().empty())
        return;
    if (auto* players = dynamic_cast<WidgetPlayers*>(windows->FindWidget("WindowPlayers")))
        players->NameDialog();
}

void PicturesAhead::Start(std::vector<ENG_Surface*> pictures, bool afterLoaderThread)
{
    Stop();
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                       [](const ENG_Surface* picture) { return !picture || !picture->IsDeferred(); }),
        pictures.end());
    if (pictures.empty())
        return;
    stop_ = false;
    done_ = false;
    worker_ = std::thread([this, afterLoaderThread, pictures = std::move(pictures)] {
        // Without a context the thread only decodes, and gives way to the
        // frames. With one it keeps the frames' share: the driver makes a
        // texture's storage under a lock the contexts share, which the next
        // frame's draw waits for, so a thread behind the frames would hold
        // that frame up for as long as a busy machine leaves it waiting.
        if (!afterLoaderThread)
            Platform::RunBehindFrames();
        // Once the loader thread lets go of the second context, the
        // textures are made here on it, not in the main loop's frames.
        std::unique_lock<std::mutex> owner(g_secondContextOwner, std::defer_lock);
        std::optional<ContextRelease> release;
        if (afterLoaderThread) {
            owner.lock();
            release.emplace();
            if (!stop_)
                TakeSecondContext();
        }
        for (ENG_Surface* picture : pictures) {
            if (stop_)
                break;
            picture->BuildDeferred();
        }
        done_ = true;
    });
}

bool PicturesAhead::Built()
{
    if (!done_)
        return false;
    if (worker_.joinable())
        worker_.join();
    return ENG_Textures::PostedCount() == 0;
}

void PicturesAhead::Stop()
{
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
    done_ = true;
}

void StartWindowPictures::Start()
{
    Stop();
    UserPlayersManager* users = UserPlayersManager::Peek();
    WidgetManager* windows = WidgetManager::Peek();
    if (!users || !windows)
        return;
    std::vector<std::string> names { "MainMenu" };
    if (users->GetPlayers().empty())
        names.push_back("WindowPlayers");
    std::vector<ENG_Surface*> pictures;
    for (const std::string& name : names)
        if (auto* window = dynamic_cast<WidgetBaseMap*>(windows->FindWidget(name)))
            for (ENG_Surface* picture : window->UnbuiltPictures())
                pictures.push_back(picture);
    pictures_.Start(std::move(pictures), true);
}
