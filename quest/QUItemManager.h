#pragma once

#include "app/SingletonTemplate.h"
#include "quest/QUItem.h"
#include "quest/QUTask.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class BaseGUI;
class ENG_Surface;
class GameBoardListener;
class Inventory;
class LMap;
class Node;
class QULevelManager;

// Quest logic as far as the board needs it so far: the quest items of every
// level (read from the levels' item files), the level change into a
// level's map, clicks on scene items with their task lists, the game mode
// and the flags the board reads each frame. The effects known so far are
// "loadLevel", the zoom zones' and the sound and playlist effects
// (QUSoundEffects.h). Counters, inventories, hints, the saved game and the
// other effects come with the rest of quest logic.
class QUItemManager : public SingletonTemplate<QUItemManager> {
public:
    QUItemManager();
    ~QUItemManager();

    // Loads the level list from the path and the item file of every level.
    void Init(const std::string& levelListPath);
    // Binds every item to the game map's node of its name; with apply the
    // items of the game type (-1: all) go back to the states of their
    // files.
    void InitQItemLoad(bool apply, int gameType);
    // The per-frame step: the level tasks queued by the last level change.
    void Update();
    // A click on a scene item: runs the tasks of its current click state
    // (logged as "Game: Click item: " + id); nothing for an unknown or
    // hidden item.
    void ClickItem(const std::string& itemId);
    // The item, or null; marks its level active.
    QUItem* GetItem(const std::string& itemId);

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

    // A random visible node of the current level whose item's mouse-over
    // state is "watch", "take" or "use" (never the same node twice in a
    // row while there is another), or null.
    Node* PickRandomInteractiveNode();
    // Drops the item held on the cursor.
    void ResetActiveItem(bool silent);
    // Entering runs the level's "enterLevel" task; leaving stops its
    // counters.
    void EnterOrQuitLevel(const std::string& levelId, bool enter);
    void StopLevelCounters(const std::string& levelId);
    // Completes the current search at once.
    void FindAllItems() {}
    // Shows or hides the game map's node and records it in its item.
    void SetNodeVisible(const std::string& nodeName, bool visible);
    // The game mode (0 quest, 1 hog, 2 frog, 3 mini, 4 story, 6 none) with
    // its GUI visibility ("GUIVisibleQuest", ...) and click penalty
    // ("PenaltyEnableQuest", ... into "PenaltyEnable").
    void SetGameMode(int mode, bool storeInLevel);

    // Runs the tasks in order; effect tasks of another source than the
    // item in hand are refused when checkSource is set. Always true.
    bool RunTasks(const TaskList& tasks, bool checkSource);
    bool RunEffectTask(const QUTask& task, bool checkSource);

    // The level change: leaves the current level, enters the level (the
    // given one, else the first of the list) and tells the board. False
    // only for an empty mode.
    bool LoadGameState(const std::string& text, const std::string& levelId, const std::string& mode, bool savedGame);
    bool SwitchToLevel(const std::string& levelId);
    void CompleteLevelEntry(const std::string& levelId);
    // Writes the saved game (it comes with the saved-game support).
    void SaveGame(const std::string& /*path*/) {}
    // Restarts the game in mode "restart", "new" or "reset" (it comes with
    // the saved-game support; for now the map cache is emptied at the next
    // level change).
    void RestartGame(const std::string& mode, const std::string& text);
    // Releases the quest state.
    void Free();

    // The items flying to the inventory (they come with the inventory).
    class FlyItemManager {
    public:
        static void Update() {}
    };

    int reloadRequested = 0;
    std::string levelListFile;
    QULevelManager* levels = nullptr;
    LMap* gameMap = nullptr;
    BaseGUI* gui = nullptr;
    Inventory* windows = nullptr;
    GameBoardListener* listener = nullptr;
    std::map<std::string, std::unique_ptr<QUItem>> items;
    int gameMode = 6;
    std::string activeItem;
    ENG_Surface* activeItemSurface = nullptr;
    bool saveRequested = false;
    bool clickUnanswered = false;
    // Quest logic's per-frame processing, switched on by the board.
    bool countersEnabled = false;
    int guiVisible = 0;
    bool exitRequested = false;
    bool clicksEnabled = false;
    bool levelChanged = false;
    bool allFindArmed = false;
    std::string lastPickedNode;
    std::string backRequestGuard;
    bool initialised = false;

private:
    bool LoadItemFile(const std::string& file, const std::string& levelId);
    const QUItem* FindItem(const std::string& itemId) const;
};
