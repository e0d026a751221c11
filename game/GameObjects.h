#pragma once

#include "app/SingletonTemplate.h"

#include <memory>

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
class UTFTextMap;
class VarDB;
class WidgetManager;
class WindowPort;

// The program's objects, and every port by which a lower layer reaches a
// higher one, in one place. The steps below make them in the order the
// start-up needs, each installing the ports of what it makes; Close takes
// them down again, in the shutdown's fixed order, on every way out of the
// program. The managers it holds (Owned) it publishes while they stand;
// those still made on first use stay reachable through their
// Instance()/Peek(), and this is where they end.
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
    GUI* Gui() { return gui_.get(); }
    Inventory* GameWindows() { return inventory_.get(); }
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
    GameBoardFrame* Frame() { return frame_.get(); }

    // The board's part, once and only after MakeBoard's Init: each step
    // announced on a "Finalizing: " line, in the game's fixed order, the
    // ports each object was given going with it. Close ends the part also
    // when Init never finished.
    void FinalizeBoard();
    // Everything still standing: with the players, the zoom zones closed
    // and the players saved; the in-game windows destroyed; the board's
    // part (without a board, the quest logic of its own step); the players
    // saved again and the save writer finished; the
    // extras' music player and the board; the in-game container; with the
    // players, the board or its own step, the zoom zones' manager; with the
    // players, the players' manager; the timers; the playlists and the
    // sound, the engine object, the texts, the platform with the logs; then
    // the frame and its ports, the interface, the window manager, the engine
    // port with the GUI toolkit and the fonts' registry, and the published
    // configuration; last the quit watcher. The engine object
    // ends only once the game has started: a quit during loading leaves it
    // to the end of the process.
    void Close();

private:
    // FinalizeBoard's body.
    void EndBoardPart();
    // The diary and the guide, made by the players' step, else by the
    // board's; the board's part ends them, after the windows that show them.
    void MakeDocuments();
    // The board MakeBoard made, let go of by the frame and deleted; its
    // ports went with the board's part.
    void DeleteBoard();

    // The settings, which every step reads: made first, by the platform's
    // step, and ended last, with the owner.
    Owned<VarDB> settings_;
    // The game log, made by the platform's step; Close ends it last of all
    // it announces.
    Owned<SystemDebug> log_;
    // The platform object, made by the platform's step; Close ends it
    // before the logs.
    Owned<Platform> platformMade_;
    // The interface texts' table, made with the configuration and ended by
    // Close after the engine.
    Owned<UTFTextMap> texts_;
    // The players' files' writer, made by the players' step; Close lets it
    // finish every save.
    Owned<SaveWriter> saveWriter_;
    // The game timers, made by the players' step or the board's.
    Owned<TimerManager> timers_;
    // What the board's step makes beside the board, each published while
    // it stands; the board's part ends them in its order.
    // The collision parser, made with the engine object.
    Owned<CollisionParser> collisions_;
    // The engine's log, made with the engine object and ended with the
    // game log.
    Owned<DebugLog> engineLog_;
    // The fonts' registry and the GUI toolkit, made with the engine object
    // and ended after the windows and the interface that register in them.
    Owned<TTF_FontManager> fonts_;
    Owned<GUIManager> guiToolkit_;
    // The sound manager, and the playlists made with it and ended before it.
    Owned<SoundManager> soundManager_;
    Owned<PlaylistManager> playlists_;
    Owned<ComplexNodeManager> zoneManager_;
    Owned<Promo> promo_;
    Owned<MapPreloader> preloader_;
    Owned<DCManager> timedCommands_;
    Owned<MessageDialogManager> messages_;
    Owned<GraphicMasksManager> masks_;
    // The particles' manager: made before the frame's Init, ended by the
    // board's part (the systems of maps that end later find it gone).
    Owned<MP_Manager> particles_;
    Owned<Tutorial> tutorial_;
    Owned<Score> score_;
    Owned<ExtrasMusicPlayer> extrasMusic_;
    Owned<MiniGameManager> miniGames_;
    Owned<LuaManager> scripts_;
    Owned<FlyItemManager> flights_;
    // The diary and the guide (MakeDocuments).
    Owned<DiaryDocument> diary_;
    Owned<GuideDocument> guide_;
    // Quest logic: the levels' manager, then the items' manager that takes
    // it. Made by MakeQuestLogic, ended by the board's part (or Close).
    Owned<QULevelManager> levels_;
    Owned<QUItemManager> questLogic_;
    // Quest logic's way to the windows, made with the quest ports.
    Owned<WindowPort> windowPort_;
    // The achievements' publisher, of the kind the configuration chooses:
    // made with the board, published until the end of Close.
    std::unique_ptr<Facebook> publisher_;
    Owned<GameBoard> boardMade_;
    GameBoard* board_ = nullptr;
    std::unique_ptr<GUI> gui_;
    std::unique_ptr<Inventory> inventory_;
    std::unique_ptr<GameBoardFrame> frame_;
    std::unique_ptr<ENG_AnimationScenePort> scenePort_;
    SharedResources* resources_ = nullptr;
    bool platform_ = false;
    bool players_ = false;
    bool engine_ = false;
    bool sound_ = false;
    bool windowManager_ = false;
    bool questPorts_ = false;
    // The board's part ended (MakeBoard resets it).
    bool boardEnded_ = false;
};
