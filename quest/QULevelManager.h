#pragma once

#include "app/KeptNames.h"
#include "app/SingletonTemplate.h"
#include "scene/GameModes.h"
#include "quest/QUTask.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class QUItemManager;

// The schedule of one level task: it runs only while enabled and while the
// number of times it was asked for (this request included) lies in
// execFrom..execTo; a task named by execWith runs it along.
struct QURoomTask {
    std::string ID;
    std::string execWith;
    int execCount = 0; // -1: disabled
    int initialCount = 0;
    int execFrom = 0;
    int execTo = 9999;
};

// One level of the level list: its scene map, item and counters files, back
// level, music, game mode, named level tasks with their schedules, and what
// play changed (kept in the saved game).
struct QULevel {
    // Reads one "Level" element (file names checked for existence: a file
    // that cannot be opened leaves its name empty).
    void Parse(const tinyxml2::XMLElement& element);
    const TaskList& GetTaskList(const std::string& name) const;
    // Marks the level active, runs the named list under its schedule, then
    // every room task whose execWith names it. With an output, copies of the
    // tasks that passed are appended to it. The result is the named list's.
    bool RunLevelTask(const std::string& name, bool run, TaskList* output = nullptr);
    bool RunTaskList(const std::string& name, bool run, TaskList* output);
    // Counts the request and says whether the schedule lets the task run.
    bool CheckRoomTask(const std::string& name);
    // Off: count -1; on: count 0 (the window counts afresh).
    void SetRoomTaskDisabled(const std::string& name, bool disabled);
    bool AddSound(const std::string& sound);
    bool RemoveSound(const std::string& sound);
    // Back to the list's values (mode, schedules, no sounds, not visited)
    // when the game type matches (-1: any); Completed and the back level
    // stay.
    bool Reset(int type);
    // The level's element of the saved game.
    bool LoadState(const tinyxml2::XMLElement& element);
    bool SaveState(tinyxml2::XMLElement& element) const;

    QUItemManager* quest = nullptr;
    std::string id;
    std::string folder;
    std::string mapFile;
    std::string itemFile;
    std::string countersFile;
    TaskListMap levelTasks { { "none", {} } };
    bool levelIsActive = false;
    bool completed = false;
    std::string levelBackID;
    std::string levelMusicID;
    // Looped "Sound" sounds started here and not stopped: a script that
    // starts one new name after another keeps no more than the limit's.
    std::set<std::string> sounds;
    KeptNamesLimit soundsLimit { "Game: looped sounds of a level", 256, 256 << 10 };
    int gameMode = GameMode::Quest;
    int initialGameMode = GameMode::Quest;
    int gameType = 0; // 0 normal, 1 extra
    std::map<std::string, QURoomTask> roomTasks;
};

// The level list "LevelList.xml" as a table of levels, and the current
// level:
//   <LevelList>
//     <Level id="scene1" nodeMapFile="resources/maps/scene1.xml"
//            itemFile="resources/quitem/scene1_item.xml" GameModeT="quest"
//            levelMusicID="theme1">
//       <Tasks ID="enterLevel" execOn="1">...tasks...</Tasks>
//     </Level>
//   </LevelList>
// A level names its files either by "levelFolder" (folder + id + ".xml",
// folder + id + "itemFilePostfix" + ".xml", ...) or one by one
// ("nodeMapFile" / "nodeMapFolder", "itemFile" / "itemFolder",
// "itemCountersFile"). See docs/level-list.md.
class QULevelManager : public PublishedInstance<QULevelManager> {
public:
    // Reads the list; a file without a "LevelList" root ends the program
    // ("Not found LevelList!!!"). An empty path reads
    // "resources/quest/LevelList.xml".
    bool LoadLevelList(const std::string& path);
    // Deletes every level record; the next SetActiveLevel switches again.
    void Free();
    // Makes the level current (empty id: none).
    bool SetActiveLevel(const std::string& levelId);
    // The record, or a default one (no files, no tasks) for an unknown id;
    // an empty id is the current level.
    const QULevel& GetLevel(const std::string& levelId) const;
    QULevel* FindLevel(const std::string& levelId);
    bool IsKnownLevel(const std::string& levelId) const { return levels.count(Resolve(levelId)) != 0; }
    // Setting "ExtraGameFirstLevel", else the first level of the list.
    std::string GetExtraGameFirstLevel() const;
    // -1 for an unknown level.
    int GetLevelGameType(const std::string& levelId) const;
    int GetLevelGameMode(const std::string& levelId) const;
    bool SetLevelGameMode(const std::string& levelId, int mode);
    const std::string& GetLevelBackID(const std::string& levelId) const;
    bool SetLevelBackID(const std::string& levelId, const std::string& value);
    const std::string& GetLevelMusicID(const std::string& levelId) const;
    bool AddLevelSound(const std::string& levelId, const std::string& sound);
    bool RemoveLevelSound(const std::string& levelId, const std::string& sound);
    // The named list without its schedule; empty while no level is validly
    // current (after a player change).
    const TaskList& GetLevelTasks(const std::string& levelId, const std::string& taskName) const;
    bool RunLevelTask(const std::string& levelId, const std::string& taskName, bool run, TaskList* output = nullptr);
    void SetLevelIsActive(const std::string& levelId, bool active);
    // Switches a room task of the level (empty id: the current one) off or
    // on again; false only for an unknown level.
    bool SetRoomTaskDisabled(const std::string& levelId, const std::string& task, bool disabled);
    // Every level of the game type (-1: all) back to the list's values.
    void ResetLevels(int type);
    // The "Levels" element of the saved game; the target level's saved
    // sounds are added to `sounds`.
    bool LoadLevelsState(std::set<std::string>& sounds, const std::string& target, const tinyxml2::XMLElement* element);
    // Writes "activeLevelID" on the game element and one "Level" per level.
    bool SaveLevelsState(tinyxml2::XMLElement& element, tinyxml2::XMLElement& game) const;
    // Queued level tasks run on the current level at quest logic's next
    // update.
    void AddDeferredLevelTask(const std::string& taskName) { deferredTasks.push_back(taskName); }
    void RunDeferredLevelTasks();

    QUItemManager* quest = nullptr;
    bool activeLevelValid = true;
    std::map<std::string, std::unique_ptr<QULevel>> levels;
    std::string currentLevelId;
    std::string firstLevelId;
    bool completionHandled = false;
    std::vector<std::string> deferredTasks;

private:
    const std::string& Resolve(const std::string& levelId) const
    {
        return levelId.empty() ? currentLevelId : levelId;
    }

    QULevel defaultLevel_;
};

// The game mode number of a "GameModeT" text (quest 0, hog 1, frog 2,
// mini 3, story 4, none 6); 0 for another text.
int GameModeFromText(const std::string& text);
