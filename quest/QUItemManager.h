#pragma once

#include "app/KeptNames.h"
#include "app/SeenTexts.h"
#include "app/SingletonTemplate.h"
#include "quest/FlyItemManager.h"
#include "scene/GameModes.h"
#include "quest/QUCounter.h"
#include "quest/QUEffectCommand.h"
#include "quest/QUItem.h"
#include "quest/QUSavedGame.h"
#include "quest/QUTask.h"
#include "quest/PlayerTasks.h"

#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

class ENG_Surface;
class BoardView;
class LMap;
class Node;
class QULevelManager;
class UserPlayer;

// One item of an inventory: the item id (the quest item and scene node of
// that name), its picture as a shared handle of the surface cache (may be
// empty) and the picture's file, which the saved game keeps. An empty id
// stands for no entry.
struct InventoryEntry {
    std::string itemID;
    std::shared_ptr<ENG_Surface> surface;
    std::string fileSurface;
};

// One named group of hidden-object items of a level and a group set.
struct HOItemGroup {
    struct Entry {
        std::string itemID;
        bool inventory = false;
        bool found = false;
    };
    std::string groupNameID;
    std::wstring text;
    bool found = false;
    bool inventory = false;
    int count = 1;
    std::map<std::string, Entry> items;
};
// Level id -> group-set id -> group name -> group.
using HOGroupSets = std::map<std::string, std::map<std::string, HOItemGroup>>;

// One entry of the hidden-object list of the current scene, which the item
// bars show: a group of the current set, in the set's order.
struct HOListEntry {
    std::string id;
    // The group's text, with " (" + count + ")" for a group with members
    // and some left.
    std::wstring text;
    bool counted = false;
    bool inventory = false;
    bool found = false;
};

// The hub of quest logic: every quest item and counter of every level (read
// from the levels' item and counters files), the hidden-object groups, the
// effect table, clicks on scene items, the task runner with its effect
// interpreter and the per-frame step. The level change, the saved game,
// inventories, hints and flights are filled in by their own parts.
class QUItemManager : public PublishedInstance<QUItemManager> {
public:
    QUItemManager();
    ~QUItemManager();

    // Loads the level list from the path and the item and counters files
    // of every level.
    void Init(const std::string& levelListPath);
    // (Re)reads the item and counters file of every level, then checks the
    // names their tasks and the level tasks give (CheckQuestData).
    void LoadAllLevelFiles();
    // Warns about every item, state, level, level task, counter and scene
    // node that a task names and nobody has, naming the file and the task
    // (see quest/QuestDataCheck.h). Each line once.
    void CheckQuestData();
    bool LoadItemFile(const std::string& file, const std::string& levelId);
    bool LoadCountersFile(const std::string& file, const std::string& levelId);
    void LoadHOGroups(const std::string& levelId, const tinyxml2::XMLElement& element);
    // Binds every item to the game map's node of its name; with apply the
    // items of the game type (-1: all) go back to the states of their
    // files.
    void InitQItemLoad(bool apply, int gameType);
    // The per-frame step (timed commands, level tasks, counters, queued
    // tasks and speech line, counter deletions, search completion, looped
    // sounds, the debug reload).
    void Update();
    // A click on a scene item: runs the tasks of its current click state
    // (logged as "Game: Click item: " + id) with the source rule; when no
    // task took effect the GUI says a random line of text table 3. Nothing
    // for an unknown or hidden item.
    void ClickItem(const std::string& itemId);
    // The item, or null; marks its level active.
    QUItem* GetItem(const std::string& itemId);
    // The item without marking its level; null when unknown.
    QUItem* FindItem(const std::string& itemId);
    const QUItem* FindItem(const std::string& itemId) const;
    QUCounter* FindCounter(const std::string& name);
    // An item with no states for a node without a file entry (an older
    // item of that name is replaced), named after the node.
    QUItem* AddNodeItem(Node* node, const std::string& levelId);
    bool DeleteItem(const std::string& itemId);
    bool DeleteCounter(const std::string& name);

    // The current mouse-over state of an item; empty (false) for an
    // unknown item.
    std::string GetItemOverText(const std::string& itemId) const;
    std::string GetItemOverSound(const std::string& itemId) const;
    std::string GetItemOverVoice(const std::string& itemId) const;
    std::string GetItemOverState(const std::string& itemId) const;
    bool IsItemOverSoundPlayed(const std::string& itemId) const;
    bool IsItemOverVoicePlayed(const std::string& itemId) const;
    bool MarkItemOverSoundPlayed(const std::string& itemId);
    bool MarkItemOverVoicePlayed(const std::string& itemId);

    // The levels the "loadLevel" tasks of the item's current click state
    // lead to; none for an unknown item.
    std::vector<std::string> GetItemLoadLevelTargets(const std::string& itemId) const;

    // ---- Inventories (the primary list is what the main inventory bar
    // shows; the secondary list holds items kept aside). An id is in at
    // most one list, at most once.
    // The effects "takeItem" and "takeItemFile"; false for another effect.
    bool TakeItem(const QUTask& task);
    // The node's item in hand with its "_mini" picture; always true.
    bool TakeToUse(const std::string& nodeName);
    // Sends the item flying to the inventory: kind 200 from the cursor (a
    // drop), any other from the item's node. True when a flight started.
    bool FlyItemToInventory(const std::string& itemId, int kind);
    // The entry of the id (the primary list first); an empty id when absent.
    InventoryEntry FindInventoryItem(const std::string& itemId) const;
    // Adds to the secondary list; the picture must be one of the surface
    // cache, else nothing is added.
    void AddInventoryItem(const std::string& itemId, const ENG_Surface* picture);
    // The same with a shared picture handle (none: nothing is added).
    void AddInventoryItem(const std::string& itemId, const std::shared_ptr<ENG_Surface>& picture);
    // Adds to the primary list (the picture from the surface cache); true
    // when added.
    bool AddPrimaryInventoryItem(const std::string& itemId, const ENG_Surface* picture);
    // Adds with a picture loaded from the file (an entry even when the file
    // cannot be loaded); false when the id is in an inventory already, or
    // when the two inventories hold kMaxInventoryEntries entries, or
    // kMaxInventoryBytes of ids and file names, already (a warning): these
    // ids need no node, so a script could add one new one after another.
    bool AddPrimaryInventoryItemFile(const std::string& itemId, const std::string& file);
    bool AddSecondaryInventoryItemFile(const std::string& itemId, const std::string& file);
    static constexpr size_t kMaxInventoryEntries = 1024;
    static constexpr size_t kMaxInventoryBytes = size_t(1) << 20;
    // Removes the item (out of hand first, without effects); always true.
    bool RemoveInventoryItem(const std::string& itemId);
    // Removes the entry from whichever list holds it; false when absent.
    bool RemoveInventoryEntry(const std::string& itemId);
    // Takes an inventory item in hand ("item_set_active", the level task
    // id + "SetActive"), or puts it back when it is in hand already.
    bool SetActiveItem(const std::string& itemId);
    // Puts the item in hand back: the level task "ResetActiveInventoryItem"
    // runs while it is still in hand; unless silent, "item_reset_active"
    // plays and the picture flies back to the bar.
    void ResetActiveItem(bool silent);
    // A click on an inventory item: queues its "Hint" tasks when a hint
    // click is armed (true when there are any), else its
    // "clickInventory" tasks.
    bool ClickInventoryItem(const std::string& itemId);
    // Both lists emptied and the item in hand dropped (new game, restart,
    // loading); always true.
    bool ClearInventories();
    // Both lists emptied; the item in hand stays ("clearInventory").
    void ClearInventory();
    // The saved game's "Inventory" element under the parent: the item in
    // hand ("ActiveIItemID") and one "InventoryItem" or
    // "SecondaryInventoryItem" ("IItemID", "IItemFileSurface" with the
    // resources root collapsed) per entry, in list order.
    void WriteInventory(tinyxml2::XMLElement& parent) const;
    // Both lists and the hand emptied, then filled from the element (an
    // entry without a file takes the "_mini" picture of its scene node).
    void ReadInventory(const tinyxml2::XMLElement& inventory);

    // ---- Game modes, hints and item actions.
    // The game mode (0 quest, 1 hog, 2 frog, 3 mini, 4 story, 6 none) with
    // its GUI visibility ("GUIVisibleQuest", ...) and click penalty
    // ("PenaltyEnableQuest", ... into "PenaltyEnable").
    void SetGameMode(int mode, bool storeInLevel);
    // The target of a used hint, acted on at the next update; false (and
    // the first target kept) while one is pending.
    bool SetHintTarget(const std::string& itemId);
    // Arms or disarms a hint; answers whether a hint is available.
    bool SetHintMode(bool on);
    // Whether a hint flies to its target in the current mode.
    bool UseFlyHint() const;
    // The hint particle flies from the hint button to the target's node.
    void StartFlyHint(const std::string& targetId);
    // A random visible node of the current level whose item's mouse-over
    // state is "watch", "take" or "use" (never the same node twice in a
    // row while there is another), or null.
    Node* PickRandomInteractiveNode();
    // Entering runs the level's "enterLevel" task (without hiding what play
    // has shown); leaving stops its counters and runs "quitLevel".
    void EnterOrQuitLevel(const std::string& levelId, bool enter);
    // Stops what belongs to the level (empty: the current one): its timed
    // commands and its counters ("taskForceExit" for a running local
    // counter below its maximum, then "stopCounter").
    void StopLevelCounters(const std::string& levelId);
    void RunAllFindExitTasks();
    // Completes the current search at once.
    void FindAllItems();
    // Shows or hides the game map's node and records it in its item.
    void SetNodeVisible(const std::string& nodeName, bool visible);
    void SetItemOverState(const std::string& itemId, const std::string& state);
    // The item's click state (also one it has no task list for: kept and
    // saved); nothing for an unknown item.
    void SetItemClickState(const std::string& itemId, const std::string& state);
    // Moves the node and records the position in the item of its name;
    // false when no item has that name.
    bool SetItemNodePosition(Node* node, float x, float y);
    const std::string& GetLevelMusicID() const { return levelMusicID; }
    // ---- Hidden-object progress (quest/QUHOProgress.cpp). The game type
    // chooses the set: -1 the current set, 0 or 1 the current player's
    // normal or extra set (the current set without a player). An empty
    // level id is the current level. An entry is a group without members
    // or one member of a group with members.
    // Marks an unfound entry found: 0 when it is none, 1 found, 2 found and
    // it goes to the inventory. A group's own name finds the group at once.
    int MarkHOItemFound(const std::string& itemId, const std::string& levelId, int gameType = -1);
    // Every group and member of the set back to unfound.
    bool ResetHOGroups(int gameType, const std::string& levelId);
    // The entries whose found flag equals found, in the set's order.
    std::vector<std::string> CollectHOItems(int gameType, const std::string& levelId, bool found) const;
    // The groups of the current set of the current level not yet found.
    int CountUnfoundHOGroups();
    // The list the item bars show, from the current level's current set.
    void RebuildHOList();
    // The scene nodes of the level's other sets lose their clickable flag,
    // those of the chosen set (empty: the current one) get it.
    bool ApplyHOGroupSet(const std::string& levelId, const std::string& setId);
    // The group of that name in the current level's current set, or null.
    HOItemGroup* GetHOItemGroup(const std::string& groupName);
    // A random unfound group without members, or unfound member whose node
    // is shown on the scene; empty when there is none.
    std::string GetRandomHintItem();

    // Runs a copy of the list in order: counter tasks through the counter
    // commands, effect tasks through RunEffectTask (with the source rule
    // when checkSource is set). A task with val1 9878 first takes the
    // values of the counter being stepped. Always true.
    bool RunTasks(const TaskList& tasks, bool checkSource);
    // One effect task: its script call, else the source rule, then the
    // command of its name in the effect table; any other name is a warning
    // "bad qTaskID          :" + name. True when it took effect.
    bool RunEffectTask(const QUTask& task, bool checkSource);
    // The item's click-state list (empty state: the current one) now, or
    // after `delay` counter steps through a delay counter. False for an
    // unknown item or an empty list.
    bool RunItemTasks(const std::string& itemId, const std::string& clickState, int delay, bool local);
    // A counter command (a task of kind 0); false for an unknown counter
    // or command.
    bool RunCounterCommand(const QUTask& task);
    // The counter verbs that follow the counter's clock ("updateTime",
    // "updateTimeSpline", "addTimeVal", "decTimeVal"); false for a
    // counter that is not active.
    bool RunTimedCounterCommand(QUCounter& counter, const QUTask& task);
    // Whether the task may run with this item in hand.
    static bool SourceAllows(const std::string& source, const std::string& inHand);

    // ---- Level change and saved game (quest/QUSavedGame.cpp) ----
    // The level change: leaves the current level (saving the game first
    // during play), reads the saved game back and enters the level (the
    // given one, else the saved one, else the first of the list). False for
    // an empty mode and for an unknown level asked for during play.
    bool LoadGameState(const std::string& fileName, const std::string& levelId, const std::string& mode, bool savedGame);
    // Entering a level: map, music, sounds, game mode, items bound to the
    // new nodes, hidden-object set.
    bool SwitchToLevel(const std::string& levelId);
    void CompleteLevelEntry(const std::string& levelId);
    // The back action: a level change to the current level's back level,
    // once per level entry.
    void GoBackLevel();
    // Writes the saved game: an empty name is the player's file (with
    // checkpoint its "_check" variant), a bare file name goes into the save
    // folder, an absolute path (the debug keys' file dialog) is used as
    // given. False when refused or not written (the old file, the checksum
    // and the players file are then left alone).
    //
    // While saveInBackground is set (a level change), the player's own file
    // and the players file are written by the save writer (app/SaveWriter.h)
    // and the state is read from memory until they are; true means posted.
    // A failure found later is handled as one found at once: the checksum
    // goes back, the state stays in memory and the player is told.
    bool SaveGameState(const std::string& fileName, bool checkpoint);
    bool SaveGame(const std::string& fileName) { return SaveGameState(fileName, false); }
    // The "QUItems" element of the saved game's root.
    void LoadQUItemsState(const tinyxml2::XMLElement& root);
    void SaveCountersState(tinyxml2::XMLElement& element) const;
    void LoadCountersState(const tinyxml2::XMLElement* element);
    // Installs (or with empty hooks removes) a part's section of the active
    // game's element.
    void SetGameStateSection(GameStateSlot slot, GameStateSection section);
    // The player's file: the current player's save path, else the default
    // profile's; empty when neither has one.
    std::string PlayerSaveFile() const;
    // The level the game's start (the current player's game, as
    // LoadGameState with "currentPlayer" reads it) will enter, read from
    // the player's file without changing anything: a guess for building
    // that level ahead, which the start itself does not rely on. Empty
    // when it cannot tell.
    std::string StartLevelId() const;
    // Restarts the game in mode "restart", "new" or "reset"; another word
    // is refused with a warning (false).
    bool RestartGame(const std::string& mode, const std::wstring& playerName);
    // The menus' play buttons: the current player's game (the extra game
    // with extra) is loaded.
    bool PlayCurrentPlayerGame(bool extra);
    // Releases the quest state.
    void Free();

    // The items flying to the inventory.
    using FlyItemManager = ::FlyItemManager;

    // Nesting limit of task runs started by tasks (data may make them
    // recursive).
    static constexpr int kMaxTaskDepth = 32;

    int reloadRequested = 0;
    // The debug reload's step that reloads the scripts (installed by the
    // board).
    std::function<void()> reloadScripts;
    std::string levelListFile;
    QULevelManager* levels = nullptr;
    LMap* gameMap = nullptr;
    BoardView* boardView = nullptr;
    // The effect table: one command object per effect name, looked up by
    // RunEffectTask. It starts with the quest's own effects (owned here)
    // and the stand-ins of a few script commands; the script host files its
    // commands (it keeps them) over it, each under its names.
    std::map<std::string, QUEffectCommand*> effectCommands;
    std::vector<QUEffectCommand*> commandObjects;
    // Back to the quest's own effects alone: the script host's commands and
    // the stand-ins are forgotten.
    void ResetEffectTable();
    std::map<std::string, std::unique_ptr<QUItem>> items;
    int gameMode = GameMode::None;
    // The player's tasks and quest hints (the task list window shows them).
    PlayerTasks playerTasks;
    std::string activeItem;
    // The picture of the item in hand, held while it is in hand.
    std::shared_ptr<ENG_Surface> activeItemSurface;
    std::vector<InventoryEntry> primaryInventory;
    std::vector<InventoryEntry> secondaryInventory;
    // The items found in the current search, for the found-items popup.
    std::vector<InventoryEntry> foundItems;
    std::string pendingSayText;
    std::string pendingSaySound;
    std::string pendingSayVoice;
    bool saveRequested = false;
    bool clickUnanswered = false;
    bool hintMode = false;
    bool hintAvailable = false;
    bool hintClickArmed = false;
    TaskList clickTaskList;
    TaskList pendingTasks;
    std::map<std::string, std::unique_ptr<QUCounter>> counters;
    // Quest logic's per-frame processing, switched on by the board.
    bool countersEnabled = false;
    QUTask scratchTask;
    HOGroupSets emptyGroupSets;
    std::map<std::string, HOGroupSets> hoGroups;
    std::string hoGroupSetID = "1";
    std::vector<HOListEntry> hoList;
    std::vector<std::string> countersToDelete;
    std::string pendingHintTarget;
    std::set<std::string> soundsToRestore;
    int guiVisible = 0;
    bool exitRequested = false;
    int saveBlockCount = 0;
    // A script call was cut short by the player's quit: the game holds half
    // of what a handler meant to do (a level loaded, the variable set after
    // it not), and no save of this run writes it; the last save stands.
    bool cutByQuit = false;
    // Levels entered (LoadGameState) since the player last pressed a key or
    // a button (the board sets it back to 0); past the most, a level change
    // is refused with a warning.
    static constexpr int kMostLevelEntriesWithoutInput = 16;
    int levelEntriesWithoutInput = 0;
    // See SaveGameState.
    bool saveInBackground = false;
    bool clicksEnabled = false;
    std::string lastPickedNode;
    bool foundPopupRequested = false;
    bool allFindArmed = false;
    int counterUpdateCoef = 100;
    int counterDecAddCoef = 10;
    int counterSplineCoef = 10;
    // The name of the highlight particle copy of each highlighted node.
    std::map<std::string, std::string> highlightNodes;
    std::string currentCounter;
    std::string levelMusicID;
    std::string backRequestGuard;
    bool levelChanged = false;
    // Copies of the "game" elements of the player's other games, kept from
    // one read to the next (root "passive_games").
    std::unique_ptr<tinyxml2::XMLDocument> passiveGames;
    std::map<GameStateSlot, GameStateSection> gameStateSections;
    bool initialised = false;

private:
    // The group set of the game type for the level; null when missing.
    std::map<std::string, HOItemGroup>* FindHOSet(int gameType, const std::string& levelId);
    const std::map<std::string, HOItemGroup>* FindHOSet(int gameType, const std::string& levelId) const;

    // A level id no level list entry has: one warning per id.
    void WarnUnknownLevel(const std::string& levelId, const std::string& asker);
    SeenTexts warnedLevelIds_;
    // Whether an entry of a file's picture may join the inventories.
    bool InventoryHasRoom(const std::string& itemId, const std::string& file);
    KeptNamesLimit inventoryLimit_ { "Game: inventory entries", kMaxInventoryEntries, kMaxInventoryBytes };

    // The quest's own effects: a row each, filed under its names with the
    // task fields it reads.
    void MakeOwnEffects();
    CommandTable ownEffects_;
    // The row that serves an effect name in a task, or null.
    const CommandRow* EffectRow(const std::string& effect) const;
    bool RunDerivedTask(const std::string& effect, const std::string& time, int val, int val1);
    void ResetCamera(const QUTask& task);
    void LookAt(const QUTask& task);
    void HighlightNode(const QUTask& task);
    void ItemFound(const QUTask& task);
    void ShowMessage(const QUTask& task);
    void StepCounters();
    void DebugReload();
    void PlaceDelayCounter(const std::string& name, std::unique_ptr<QUCounter> counter);

    // Set while the item in hand is being put back: a "resetItem" in the
    // level task it runs does not start it again.
    bool resettingActiveItem_ = false;
    bool ReadSavedGame(const std::string& fileName, const std::string& levelId, const std::string& mode,
        bool savedGame, bool saveBlocked);
    void FreshStart(const std::string& levelId, bool fileRead);
    void ClearPassiveGames();
    // The guide, the diary and the playlists.
    void InstallOwnGameStateSections();

    // The state a save could not put in the player's file (its write
    // failed, or saving was held during a level change; without a player
    // there is no file): the level change reads it instead of the older
    // file. It belongs to one player and one file; read for another (a
    // change of player) it is dropped.
    // It also holds a save on its way to the disk (posted, not yet
    // written), under the number of its post.
    struct UnsavedState {
        std::string path;
        std::weak_ptr<UserPlayer> player;
        std::string content;
        uint64_t posted = 0;
    };
    uint64_t savesPosted_ = 0;
    // The player's file and the players file written by the save writer.
    bool PostPlayerSave(const std::string& path, std::string content);
    std::unique_ptr<UnsavedState> unsaved_;
    void KeepUnsaved(const std::string& path, std::string content);
    // The kept state when it is this player's for that file (else it is
    // dropped): null when there is none.
    const std::string* UnsavedFor(const std::string& path);
    // The saved game of the moment as the text of its file.
    std::string BuildSavedGame();
    // A script's named save must not take a name the game keeps for the
    // players: the players file, a player's saved game or checkpoint, the
    // read-only fallback, the logs, the temporary and kept copies.
    static bool IsPlayersOwnFileName(const std::string& name);
    // A sound of the "Sound" channel, started over (restart) or left playing
    // when it already plays; nothing without a sound manager.
    static void PlayEffectSound(const std::string& name, bool restart);
    int taskDepth_ = 0;
    bool depthWarned_ = false;
    // Counters deleted or replaced while tasks or the counter step run;
    // freed once the outermost run is over.
    int walkingCounters_ = 0;
    std::vector<std::unique_ptr<QUCounter>> retiredCounters_;
};
