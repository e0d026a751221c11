#pragma once

#include "app/SingletonTemplate.h"
#include "game/ShutdownSteps.h"

#include <memory>
#include <optional>

class BaseGUI;
class CEngineLib;
class CollisionParser;
class DebugLog;
class DiaryDocument;
class GuideDocument;
class ComplexNodeManager;
class DCManager;
class ExtrasMusicPlayer;
class Facebook;
class FlyItemManager;
class GraphicMasksManager;
class MapPreloader;
class MessageDialogManager;
class MiniGameManager;
class MP_Manager;
class PlaylistManager;
class Promo;
class Score;
class Tutorial;
class ENG_AnimationScenePort;
class GameBoard;
class GameBoardFrame;
class GUI;
class GUIManager;
class Inventory;
class LuaManager;
class Platform;
class QUItemManager;
class SaveWriter;
class QULevelManager;
class SharedResources;
class SystemDebug;
class SoundManager;
class TimerManager;
class TTF_FontManager;
class UserPlayersManager;
class UTFTextMap;
class VarDB;
class WidgetManager;
class WindowPort;

// The program's objects, and every port by which a lower layer reaches a
// higher one, in one place. The steps below make them in the order the
// start-up needs, each installing the ports of what it makes; Close takes
// them down again, in the shutdown's fixed order, on every way out of the
// program: each end is a member placed at its point in that order (see
// Parts and BoardPart), so that the language ends them in turn. The
// managers it holds it publishes while they stand: their Instance()/Peek()
// answer only what it published, and never make one.
//
// A test that needs only part of the game takes the steps it needs: what a
// step made, Close (or the destructor) takes down.
class GameObjects {
public:
    GameObjects();
    ~GameObjects();
    GameObjects(const GameObjects&) = delete;
    GameObjects& operator=(const GameObjects&) = delete;

    // The settings, the game log's object and the platform, with the quit signals caught
    // and the quit watcher started: the program's first step. Close ends
    // it last, with the logs and the watcher. What the application's steps made, Close announces
    // on a "Finalizing: " line each as it ends it.
    Platform& MakePlatform();
    // The interface texts' table, which the configuration reads from.
    UTFTextMap& MakeTexts();
    // The configuration, published (BaseResources::Instance) and given to
    // the nodes as the source of their pictures.
    void PublishResources(SharedResources& resources);
    // The timers, which the players' play time, quest logic's counters and
    // the board's frame limiter run on: made by the players' step, else by
    // the board's. Close ends them after the players.
    TimerManager& MakeTimers();
    // The players' manager with the timers, and the players file read
    // (after PublishResources and the game log).
    // From then on Close closes the zoom zones, saves the players before
    // and after the board's finalisation and lets the save writer finish.
    bool LoadPlayers();
    // The engine object, not yet started, with its log, its collision
    // parser, its render layers' lists, the fonts' registry and the GUI
    // toolkit (which Close ends last, after every window); the window's
    // events reach the game (GameEnginePort).
    CEngineLib& MakeEngine();
    // The sound manager, not yet started, and the playlists it reads from
    // the sound list.
    SoundManager& MakeSound();
    // The window manager, with what the scene asks of the windows: whether
    // one of a name shows (the frame-rate limiter) and the windows' scale
    // (the board's cameras).
    WidgetManager& MakeWindowManager();
    // The game's interface: the GUI and the in-game container of the
    // windows, published (Inventory::Instance) and hidden until the game
    // starts; the GUI set up. After MakeWindowManager.
    void MakeInterface();
    // Null before MakeInterface (and the container after DeleteInventory).
    GUI* Gui();
    Inventory* GameWindows();
    // The in-game container goes (its windows went with the board's
    // finalisation and DestroyWidgets), no longer published.
    void DeleteInventory();
    // What quest logic reaches and what reaches it: the windows through the
    // window port (made here, with the game's moments), and the maps' nodes and the
    // debug overlay's counters asking it for its items and counters.
    void InstallQuestPorts(BaseGUI* gui, Inventory* windows);
    // The flights of quest logic and the windows reach the script host that
    // exists.
    void InstallScriptPorts();
    // Quest logic (the items' manager with the levels' manager it takes),
    // read nothing yet. MakeBoard makes it before the frame takes it; the
    // board's part ends it, or Close, deleted as it stands, when no board
    // was made.
    QUItemManager& MakeQuestLogic();
    // Quest logic without a board, ended as it stands (no game is saved),
    // with its levels: what Close does when no board was made.
    void EndQuestLogic();
    // The zoom zones' manager, with the maps building their zones in it;
    // MakeBoard makes it before the board's view follows it. Close switches
    // the maps' zones off and ends it after the board.
    ComplexNodeManager& MakeZones();
    // The board object alone, with the timers its frame limiter runs on,
    // without its frame or any port: MakeBoard's own step. Close deletes it.
    GameBoard& MakeGameBoard();
    // The counters' timed commands, the message queue, the tutorial, the
    // score, the board (MakeGameBoard) with the game's frame around it, the
    // extras' music player, and the board's ports: the level change's and
    // the pause's ports (the frame's flow), the GUI handed to the windows
    // (BaseGUI::SetCurrent), the animations' scene port, the map preloader (idle until the first
    // level's build starts it) and its port, the video nodes' port, the
    // zoom zones with their port, the debug keys, the board test of the
    // window, quest logic's ports, its task scripts run as Lua calls, the
    // script host's ports; then quest logic, the frame's SetResources and
    // Init, and quest logic's script reload; last the items' flights,
    // beside the quest state.
    GameBoardFrame& MakeBoard(SharedResources* configuration, BaseGUI* gui, Inventory* inventory);

    // Null before MakeBoard and after Close.
    GameBoardFrame* Frame();

    // The board's part, once and only after MakeBoard's Init: each step
    // announced on a "Finalizing: " line, in the game's fixed order, the
    // ports each object was given going with it. Close ends the part also
    // when Init never finished.
    void FinalizeBoard();
    // Everything still standing. First the saves and flushes, written out
    // in their order: with the players, the zoom zones closed, the players
    // saved and the tutorial cleared; the in-game windows destroyed; the
    // board's part (without a board, the quest logic of its own step); with
    // the players, the players saved again, the save writer finished and
    // the exit link opened. Then the parts end (Parts, in the order of its
    // members): the extras' music player and the board; the in-game
    // container; the zoom zones' manager; the players' manager; the
    // timers; the playlists and the sound; the engine object; the texts;
    // the platform with the logs; then the quest ports, the frame, the
    // interface, the window manager, the engine port with the GUI toolkit
    // and the fonts' registry, and the published configuration; last the
    // quit watcher. The engine object ends only once the game has started:
    // a quit during loading leaves it to the end of the process.
    void Close();

private:
    // What the application's steps make, ended by Close (below) in the
    // shutdown's order. Each step fills its members, or arms the steps that
    // end what it made; the members are declared in the reverse of their
    // end, so that the language ends them in order.
    struct Parts {
        Parts();
        ~Parts();
        // Last: the quit watcher, then the published configuration.
        EndStep quitWatcher;
        EndStep configuration;
        // The GUI toolkit and the fonts' registry, made with the engine
        // object, after every window and the interface that register in
        // them; before them the engine's port.
        Owned<TTF_FontManager> fonts;
        Owned<GUIManager> guiToolkit;
        EndStep enginePort;
        // The window manager (the board's part ends it when it ran).
        Owned<WidgetManager> windowManagerObject;
        EndStep windowManager;
        // The achievements' publisher, of the kind the configuration
        // chooses: made with the board, published to the end.
        std::unique_ptr<Facebook> publisher;
        EndStep publisherOut;
        std::unique_ptr<GUI> gui;
        std::unique_ptr<GameBoardFrame> frame;
        // Quest logic's way to the windows, made with the quest ports, which
        // go before it.
        Owned<WindowPort> windowPort;
        EndStep questPorts;
        // The game log and the engine's, after the last line.
        Owned<SystemDebug> log;
        Owned<DebugLog> engineLog;
        EndStep closeApplication { nullptr, "Finalizing: Close application." };
        // The platform object, made by the platform's step.
        Owned<Platform> platformObject;
        EndStep platform { "Finalizing: Platform...", "Finalizing: Platform OK" };
        Announced<UTFTextMap> texts { "Finalizing: UTFTextMap...", "Finalizing: UTFTextMap OK" };
        // The collision parser, made with the engine object (the board's part
        // ends it when it ran).
        Owned<CollisionParser> collisions;
        // The engine object ends only once the game has started (Close
        // notes it before the board goes): a quit during loading leaves it
        // to the end of the process.
        bool engineEnds = false;
        Owned<CEngineLib> engineObject;
        EndStep engine { "Finalizing: EngineLib...", "Finalizing: EngineLib OK" };
        Announced<SoundManager> sound { "Finalizing: SoundManager...", "Finalizing: SoundManager OK" };
        Owned<PlaylistManager> playlists;
        Announced<TimerManager> timers { "Finalizing: EngineLib.DeleteInstances: TimerManager" };
        // The players' manager, made by the players' step after the timers
        // its play timer lives in, and ended before them.
        Owned<UserPlayersManager> playersObject;
        EndStep players { "Finalizing: Players manager" };
        // The zoom zones' manager: announced once the players' step, the
        // board's or the zones' own ran.
        Owned<ComplexNodeManager> zoneManager;
        EndStep zones { "Finalizing: Complex Node manager" };
        // The in-game container of the windows.
        std::unique_ptr<Inventory> inventory;
        EndStep inventoryOut;
        // The board object, with the animations' scene port that holds it,
        // after the ports that reach it.
        Owned<GameBoard> board;
        std::unique_ptr<ENG_AnimationScenePort> scenePort;
        EndStep boardPorts;
        // The extras window's music player: the windows that drove it are
        // gone by then.
        Owned<ExtrasMusicPlayer> extrasMusic;
        // The diary and the guide, made by the players' step, else by the
        // board's (MakeDocuments); the board's part ends them, after the
        // windows that show them.
        Owned<DiaryDocument> diary;
        Owned<GuideDocument> guide;
        // Quest logic: the levels' manager, then the items' manager that
        // takes it; the board's part ends them, or Close before its last
        // save (EndQuestLogic).
        Owned<QULevelManager> levels;
        Owned<QUItemManager> questLogic;
    };

    // What the board's step (MakeBoard) makes and installs, ended by
    // FinalizeBoard (or Close) in one piece, each end announced on its
    // "Finalizing: " line; declared in the reverse of the end.
    struct BoardPart {
        BoardPart();
        ~BoardPart();
        EndStep done { "Finalizing: GameBoard OK" };
        EndStep scenePort;
        Announced<Promo> promo { "Finalizing: Promo" };
        // The ports the board was given, the maps' zones and the debug keys:
        // a later board (or a map loaded without one) must not reach into
        // what this board owned.
        EndStep ports;
        Announced<MapPreloader> preloader { "Finalizing: Cash" };
        Announced<DCManager> timedCommands { "Finalizing: DCManager" };
        EndStep collisions;
        Owned<GraphicMasksManager> masks;
        // The particles' manager: made before the frame's Init, ended by the
        // step below (the systems of maps that end later find it gone).
        Owned<MP_Manager> particleManager;
        EndStep particles { "Finalizing: GameBoard.Particles" };
        EndStep resources { "Finalizing: GameBoard.Resources" };
        EndStep windowManager { "Finalizing: GameBoard.WidgetManager" };
        Owned<MessageDialogManager> messages;
        Owned<Tutorial> tutorial;
        Owned<Score> score;
        EndStep levels;
        EndStep gui { "Finalizing: GameBoard.GUI" };
        EndStep inventory { "Finalizing: GameBoard.Inventory" };
        EndStep preloaderStop { "Finalizing: Cash" };
        EndStep map { "Finalizing: GameBoard.Map" };
        // The items' flights, with the quest state they belong to (their
        // routines with the script host).
        Owned<FlyItemManager> flights;
        EndStep questLogic { "Finalizing: GameBoard.QUItemManager" };
        Announced<LuaManager> scripts { "Finalizing: LuaManager" };
        Announced<MiniGameManager> miniGames { "Finalizing: MiniGameManager" };
        EndStep listener { "Finalizing: GameBoard.Listener" };
        EndStep board { "Finalizing: GameBoard..." };
    };

    // The parts, made by the first step that needs them.
    Parts& Made();
    // MakeBoard's last step: the board's part's end steps armed.
    void ArmBoardEnd(
        BoardPart& part, GameBoardFrame& frame, SharedResources* configuration, BaseGUI* gui, Inventory* inventory);
    // The zoom zones' manager is announced at its end once the players'
    // step, the board's or the zones' own ran.
    void ArmZonesEnd();
    // The diary and the guide, made by the players' step, else by the
    // board's.
    void MakeDocuments();

    // The settings, which every step reads: made first, by the platform's
    // step, and ended last, with the owner.
    Owned<VarDB> settings_;
    // The players' files' writer, made by the players' step; Close lets it
    // finish every save, and it ends with the owner.
    Owned<SaveWriter> saveWriter_;
    SharedResources* resources_ = nullptr;
    std::optional<Parts> parts_;
    std::optional<BoardPart> boardPart_;
};
