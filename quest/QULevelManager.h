#pragma once

#include "app/SingletonTemplate.h"
#include "quest/QUTask.h"

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class QUItemManager;

// One level of the level list: its scene map, item and counters files, back
// level, music, game mode and named level tasks.
struct QULevel {
    // Reads one "Level" element (file names checked for existence: a file
    // that cannot be opened leaves its name empty).
    void Parse(const tinyxml2::XMLElement& element);
    const TaskList& GetTaskList(const std::string& name) const;
    // Marks the level active and runs the named task list through quest
    // logic; false when the list does not exist or the record has no quest
    // logic (the default record).
    bool RunLevelTask(const std::string& name, bool run);

    QUItemManager* quest = nullptr;
    std::string id;
    std::string folder;
    std::string mapFile;
    std::string itemFile;
    std::string countersFile;
    TaskListMap levelTasks { { "none", {} } };
    bool levelIsActive = false;
    bool completed = false;
    // Room tasks switched off by the "tasksSwitch" effect.
    std::set<std::string> disabledRoomTasks;
    std::string levelBackID;
    std::string levelMusicID;
    int gameMode = 0;
    int initialGameMode = 0;
    int gameType = 0; // 0 normal, 1 extra
};

// The level list "LevelList.xml" as a table of levels, and the current
// level:
//   <LevelList>
//     <Level id="scene1" nodeMapFile="resources/maps/scene1.xml"
//            itemFile="resources/quitem/scene1_item.xml" GameModeT="quest">
//       <Tasks ID="enterLevel">...tasks...</Tasks>
//     </Level>
//   </LevelList>
// A level names its files either by "levelFolder" (folder + id + ".xml",
// folder + id + "itemFilePostfix" + ".xml", ...) or one by one
// ("nodeMapFile" / "nodeMapFolder", "itemFile" / "itemFolder",
// "itemCountersFile").
class QULevelManager : public SingletonTemplate<QULevelManager> {
public:
    // Reads the list; a file without a "LevelList" root ends the program
    // ("Not found LevelList!!!").
    bool LoadLevelList(const std::string& path);
    // Deletes every level record.
    void Free();
    // Makes the level current (empty id: none).
    bool SetActiveLevel(const std::string& levelId);
    // The record, or a default one (no files, no tasks) for an unknown id;
    // an empty id is the current level.
    const QULevel& GetLevel(const std::string& levelId) const;
    QULevel* FindLevel(const std::string& levelId);
    // -1 for an unknown level.
    int GetLevelGameType(const std::string& levelId) const;
    int GetLevelGameMode(const std::string& levelId) const;
    const TaskList& GetLevelTasks(const std::string& levelId, const std::string& taskName) const;
    bool RunLevelTask(const std::string& levelId, const std::string& taskName, bool run);
    void SetLevelIsActive(const std::string& levelId, bool active);
    // Switches a room task of the level (empty id: the current one) off or
    // on again; nothing for an unknown level.
    void SetRoomTaskDisabled(const std::string& levelId, const std::string& task, bool disabled);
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
