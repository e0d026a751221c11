#include "game/GameObjects.h"

#include "app/Platform.h"
#include "app/SaveWriter.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/AnimationCommands.h"
#include "engine/CollisionArea.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/MP_Manager.h"
#include "engine/TTFFontManager.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "game/DebugKeys.h"
#include "game/GameBoardFrame.h"
#include "game/GameBoardListener.h"
#include "game/GameEnginePort.h"
#include "game/GamePorts.h"
#include "menus/ExtrasMusicPlayer.h"
#include "minigames/MiniGameManager.h"
#include "quest/DCManager.h"
#include "quest/Document.h"
#include "quest/Facebook.h"
#include "quest/FlyItemManager.h"
#include "quest/Promo.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/SceneAnswers.h"
#include "quest/Score.h"
#include "quest/SharedResources.h"
#include "quest/Tutorial.h"
#include "quest/UserPlayersManager.h"
#include "scene/BoardView.h"
#include "scene/ComplexNodeManager.h"
#include "scene/ControlNode.h"
#include "scene/FPSRate.h"
#include "scene/GameBoard.h"
#include "scene/GraphicMasks.h"
#include "scene/LMap.h"
#include "scene/MapPictures.h"
#include "scene/MapPreloader.h"
#include "scene/VideoNode.h"
#include "script/LuaManager.h"
#include "script/QuestScripting.h"
#include "widgets/BaseGUI.h"
#include "widgets/GUI.h"
#include "widgets/Inventory.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"
#include "widgets/WindowPort.h"

#include <functional>

namespace {

// The map preloader, idle until the first level's build starts its worker
// (StartFirstLevelBuild). It takes the levels' maps and the items' targets
// from quest logic (the shown map's items from the board), level changes
// take their maps from its cache, and a video node's end runs the current
// level's tasks.
void InstallMapPreloader()
{
    MapPreloader::Port() = QuestPreloaderAnswers();
    LMap::TakeLevelsFromPreloader(true);
    // A video node's end runs the current level's task list of its name.
    VideoNode::Port().runLevelTasks = &RunCurrentLevelTasks;
}

} // namespace

GameObjects::Parts::Parts() = default;
GameObjects::Parts::~Parts() = default;
GameObjects::BoardPart::BoardPart() = default;
GameObjects::BoardPart::~BoardPart() = default;

GameObjects::GameObjects() = default;

GameObjects::~GameObjects() { Close(); }

GameObjects::Parts& GameObjects::Made()
{
    if (!parts_)
        parts_.emplace();
    return *parts_;
}

Platform& GameObjects::MakePlatform()
{
    Parts& parts = Made();
    settings_.Ensure();
    // The game log, which every step writes to (the configuration's step
    // opens its file); Close ends it with the platform.
    parts.log.Ensure();
    Platform::CatchQuitSignals();
    parts.platform.Arm([&parts] { parts.platformObject.Reset(); });
    parts.closeApplication.Arm([] {
        // The whole exit, which the quit watcher bounds only in parts (the
        // grace until the quit is taken up, then the shutdown's limit).
        if (const int64_t since = Platform::MsSinceQuitRequest(); since >= 0)
            LogLine("Quit: the exit took " + std::to_string(since) + " ms after the request");
    });
    parts.quitWatcher.Arm([] { Platform::StopQuitWatcher(); });
    if (!parts.platformObject)
        parts.platformObject.Adopt(Platform::Make());
    return *parts.platformObject;
}

UTFTextMap& GameObjects::MakeTexts()
{
    return Made().texts.Make();
}

void GameObjects::PublishResources(SharedResources& resources)
{
    resources_ = &resources;
    PublishConfiguration(&resources);
    Made().configuration.Arm([this] {
        if (BaseResources::Instance() == resources_)
            PublishConfiguration(nullptr);
        resources_ = nullptr;
    });
}

TimerManager& GameObjects::MakeTimers()
{
    return Made().timers.Ensure();
}

bool GameObjects::LoadPlayers()
{
    if (!resources_)
        return false;
    Parts& parts = Made();
    parts.players.Arm([&parts] { parts.playersObject.Reset(); });
    ArmZonesEnd();
    saveWriter_.Ensure();
    // The players' manager (with its play timer) whether or not a save
    // folder holds a players file.
    MakeTimers();
    MakeDocuments();
    parts.playersObject.Ensure();
    return resources_->LoadPlayers();
}

CEngineLib& GameObjects::MakeEngine()
{
    Parts& parts = Made();
    CEngineLib::SetPort(&GameEnginePort());
    parts.enginePort.Arm([] { CEngineLib::SetPort(nullptr); });
    parts.engine.Arm([&parts] {
        if (parts.engineEnds)
            parts.engineObject.Reset();
        else
            parts.engineObject.LeaveToProcessEnd();
    });
    CEngineLib& engine = parts.engineObject.Ensure();
    // The engine's log, which its start opens; and the collision parser,
    // which every entity takes as it is made, on whichever thread loads it:
    // made here, before any thread starts (the engine object made the
    // render layers' lists that entities join, and its end ends them). Then
    // the fonts' registry and the GUI toolkit, which the engine's start
    // hands its parts.
    parts.engineLog.Ensure();
    parts.collisions.Make();
    parts.fonts.Ensure();
    parts.guiToolkit.Ensure();
    return engine;
}

SoundManager& GameObjects::MakeSound()
{
    Parts& parts = Made();
    SoundManager& sound = parts.sound.Ensure();
    parts.playlists.Ensure();
    return sound;
}

WidgetManager& GameObjects::MakeWindowManager()
{
    Parts& parts = Made();
    WidgetManager& windows = parts.windowManagerObject.Ensure();
    FPSRate_::SetWindowShownPort(&WindowShown);
    BoardView::SetWindowScalePort(&ScaleWindows);
    parts.windowManager.Arm([&parts] {
        FPSRate_::SetWindowShownPort(nullptr);
        BoardView::SetWindowScalePort(nullptr);
        parts.windowManagerObject.Reset();
    });
    return windows;
}

void GameObjects::InstallQuestPorts(BaseGUI* gui, Inventory* windows)
{
    Parts& parts = Made();
    parts.windowPort.Ensure();
    ::InstallQuestPorts(gui, windows);
    parts.questPorts.Arm([] { UninstallQuestPorts(); });
}

void GameObjects::InstallScriptPorts() { ::InstallScriptPorts(); }

void GameObjects::MakeInterface()
{
    Parts& parts = Made();
    parts.gui = std::make_unique<GUI>();
    parts.inventory = std::make_unique<Inventory>(parts.gui.get());
    Inventory::SetInstance(parts.inventory.get());
    parts.inventoryOut.Arm([&parts] {
        if (Inventory::Instance() == parts.inventory.get())
            Inventory::SetInstance(nullptr);
    });
    parts.inventory->SetVisible(false);

    LogLine("Loading: Gui init...");
    parts.gui->BaseGUI::Init();
    parts.gui->Init();
    LogLine("Loading: Gui init Ok");
}

GUI* GameObjects::Gui() { return parts_ ? parts_->gui.get() : nullptr; }

Inventory* GameObjects::GameWindows() { return parts_ ? parts_->inventory.get() : nullptr; }

GameBoardFrame* GameObjects::Frame() { return parts_ ? parts_->frame.get() : nullptr; }

void GameObjects::DeleteInventory()
{
    if (!parts_)
        return;
    parts_->inventoryOut.Run();
    parts_->inventory.reset();
}

QUItemManager& GameObjects::MakeQuestLogic()
{
    Parts& parts = Made();
    parts.levels.Ensure();
    return parts.questLogic.Ensure();
}

void GameObjects::EndQuestLogic()
{
    if (!parts_)
        return;
    parts_->questLogic.Reset();
    parts_->levels.Reset();
}

void GameObjects::ArmZonesEnd()
{
    Parts& parts = Made();
    parts.zones.Arm([&parts] {
        ComplexNodeManager::DisableMapZones();
        parts.zoneManager.Reset();
    });
}

ComplexNodeManager& GameObjects::MakeZones()
{
    ArmZonesEnd();
    ComplexNodeManager& zones = Made().zoneManager.Ensure();
    ComplexNodeManager::EnableMapZones();
    return zones;
}

void GameObjects::MakeDocuments()
{
    Parts& parts = Made();
    parts.diary.Ensure();
    parts.guide.Ensure();
}

GameBoard& GameObjects::MakeGameBoard()
{
    MakeTimers();
    // The zoom zones' manager the board's step made when no players' step
    // had ends with the board then.
    ArmZonesEnd();
    return Made().board.Ensure();
}

GameBoardFrame& GameObjects::MakeBoard(SharedResources* configuration, BaseGUI* gui, Inventory* inventory)
{
    Parts& parts = Made();
    BoardPart& part = boardPart_.emplace();
    // The counters' timed commands, the message queue, the tutorial and the
    // score read nothing as they are made (the tutorial's chapters and the
    // score's rules are read once the windows stand and the loading ends);
    // the board's part ends them.
    part.timedCommands.Make();
    part.messages.Make();
    part.tutorial.Make();
    part.score.Make();
    // The achievements' publisher the configuration chooses, which the
    // menus, the saved games and a restart reach; it stands to the end.
    if (!parts.publisher) {
        parts.publisher = Facebook::Make();
        Facebook::SetInstance(parts.publisher.get());
        parts.publisherOut.Arm([&parts] {
            if (Facebook::Peek() == parts.publisher.get())
                Facebook::SetInstance(nullptr);
        });
    }
    MakeDocuments();
    GameBoard& board = MakeGameBoard();
    // The extras window's music player, which the window drives and the
    // board pauses with the focus; it goes just before the board.
    parts.extrasMusic.Make();
    parts.frame = std::make_unique<GameBoardFrame>(board);
    GameBoardFrame& frame = *parts.frame;
    frame.gui = gui;
    frame.inventory = inventory;
    BaseGUI::SetCurrent(gui);

    LevelChangePort::Install(&frame.flow);
    PausePort::Install(&frame.flow);
    parts.scenePort = std::make_unique<QuestAnimationAnswers>();
    ENG_AnimationScenePort::Install(parts.scenePort.get());
    // The ports that reach the board and the frame go before the board.
    parts.boardPorts.Arm([&parts] {
        if (parts.scenePort && ENG_AnimationScenePort::Installed() == parts.scenePort.get())
            ENG_AnimationScenePort::Install(nullptr);
        GameBoardFrame& frame = *parts.frame;
        if (LevelChangePort::Installed() == &frame.flow)
            LevelChangePort::Install(nullptr);
        if (PausePort::Installed() == &frame.flow)
            PausePort::Install(nullptr);
        if (BaseGUI::Current() == frame.gui)
            BaseGUI::SetCurrent(nullptr);
        frame.gui = nullptr;
        frame.inventory = nullptr;
        frame.resources = nullptr;
    });
    part.scenePort.Arm([&parts] {
        if (parts.scenePort && ENG_AnimationScenePort::Installed() == parts.scenePort.get())
            ENG_AnimationScenePort::Install(nullptr);
    });
    part.preloader.Make(&LoadMapWithItsMemory);
    InstallMapPreloader();
    // The zoom zones ask quest logic.
    MakeZones().port = QuestZoneAnswers();
    DebugKeys::Install();
    part.ports.Arm([] {
        LMap::TakeLevelsFromPreloader(false);
        MapPreloader::Port() = MapPreloaderPort();
        VideoNode::Port() = VideoNodePort();
        ComplexNodeManager::DisableMapZones();
        DebugKeys::Uninstall();
    });
    if (CEngineLib* engine = CEngineLib::Peek(); engine && engine->window)
        engine->window->SetBoardTest(std::bind_front(&BoardView::IsOnBoard, &board.view));
    InstallQuestPorts(gui, inventory);
    InstallTaskScriptCalls();
    InstallScriptPorts();

    MakeQuestLogic();
    // What the frame's Init hands the board's map to (the puzzles), sets up
    // (the masks, the script host) and starts (the promotion overlay).
    part.miniGames.Make();
    part.scripts.Make();
    part.masks.Make();
    part.promo.Make();
    // The particles' manager, which the frame's Init sets up and every map
    // loaded from then on (on whichever thread) fills.
    part.particleManager.Make();
    frame.SetResources(configuration);
    frame.Init();
    frame.quest->reloadScripts = [questLogic = frame.quest] { ReloadQuestScripts(*questLogic); };
    // The items' flights, with the quest state they belong to (the board's
    // part ends them with it).
    part.flights.Make();

    ArmBoardEnd(part, frame, configuration, gui, inventory);
    return frame;
}

// How the board's part ends: what is not an object's end of its own, each
// in its step among the part's members, whose order is the end's.
void GameObjects::ArmBoardEnd(
    BoardPart& part, GameBoardFrame& frame, SharedResources* configuration, BaseGUI* gui, Inventory* inventory)
{
    Parts& parts = *parts_;
    GameBoard& board = frame.Board();
    GameBoardListener& listener = frame.listener;
    part.board.Arm([&board] {
        board.initialised = false;
        if (board.engine && board.engine->window) {
            board.engine->window->SetListener(nullptr);
            board.engine->window->SetBoardTest(nullptr);
        }
    });
    part.listener.Arm([&listener] { listener.Release(); });
    // Quest logic must not reach the commands the host deletes. The item in
    // hand goes back first, while the effects of its level task
    // ("ResetActiveInventoryItem") still have their commands; the save that
    // quest logic's release makes next keeps what they changed. Quietly: no
    // sound and no flight as the game closes.
    part.scripts.First([](LuaManager&) {
        if (QUItemManager* questLogic = QUItemManager::Peek()) {
            questLogic->ResetActiveItem(true);
            ForgetQuestEffects(*questLogic);
        }
    });
    part.questLogic.Arm([&parts, &frame, &listener] {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->Free();
        parts.questLogic.Reset();
        UninstallQuestSync();
        frame.quest = nullptr;
        listener.quest = nullptr;
    });
    part.map.Arm([&board, &listener] {
        board.view.ForgetNodes();
        if (board.gameMap) {
            board.gameMap->SetActive(false);
            board.gameMap->Detach();
        }
        board.gameMap.reset();
        listener.gameMap = nullptr;
    });
    part.preloaderStop.Arm([&part] {
        if (part.preloader)
            part.preloader->Stop();
    });
    if (inventory) {
        part.inventory.Arm([inventory] {
            inventory->nodeMap->Clear();
            inventory->controlMap->Clear();
            inventory->DeleteWidgets();
        });
    }
    if (gui) {
        part.gui.Arm([gui] {
            gui->BaseGUI::Release();
            gui->Release();
        });
    }
    part.levels.Arm([&parts] {
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->Free();
        parts.levels.Reset();
    });
    part.windowManager.Arm([&parts, &frame, &listener] {
        parts.windowManager.Run();
        frame.widgets = nullptr;
        listener.widgets = nullptr;
        parts.diary.Reset();
        parts.guide.Reset();
    });
    if (configuration) {
        part.resources.Arm([configuration] {
            configuration->ReleaseAllSurfaces();
            configuration->ClearSurfaceCache();
        });
    }
    part.particles.Arm([&part] {
        if (part.particleManager)
            part.particleManager->Destroy();
        part.particleManager.Reset();
        if (part.masks)
            part.masks->mask.FreeSurfaces();
    });
    part.collisions.Arm([&parts] { parts.collisions.Reset(); });
    part.done.Arm();
}

void GameObjects::FinalizeBoard()
{
    const GameBoard* board = parts_ ? parts_->board.get() : nullptr;
    if (!board || !board->initialised)
        return;
    boardPart_.reset();
}

void GameObjects::Close()
{
    // The log keeps room for the way out, however full it is.
    if (SystemDebug* log = SystemDebug::Peek())
        log->EnterShutdown();
    // Only what exists is shut down: nothing is made on the way out.
    if (!parts_)
        return;
    Parts& parts = *parts_;
    parts.engineEnds = parts.board && parts.board->gameStarted;
    // The saves and the flushes, in their order; then what the steps made
    // ends by the parts' ends.
    const bool players = parts.players.Armed() && resources_;
    if (players) {
        if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
            zones->CloseAll(true);
        resources_->SavePlayers(false);
        if (Tutorial* tutorial = Tutorial::Peek())
            tutorial->Clear();
    }
    if (parts.inventory)
        parts.inventory->DestroyWidgets();
    // The board's part, also of a board whose Init never finished.
    boardPart_.reset();
    // Quest logic without a board has no game to save: it goes as it
    // stands, with its levels.
    EndQuestLogic();
    if (players) {
        resources_->SavePlayers(false);
        // Every save is on the disk now; the writer's thread ends.
        saveWriter_->Shutdown();
        StartURL(1);
    }
    parts_.reset();
}
