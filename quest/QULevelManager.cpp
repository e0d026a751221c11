#include "quest/QULevelManager.h"

#include "app/PakFile.h"
#include "app/ResourceStream.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/GameModes.h"
#include "quest/QUItemManager.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

namespace {

const TaskList kNoTasks;

std::string Attribute(const tinyxml2::XMLElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? value : std::string();
}

// Empties the name of a file that cannot be opened.
void CheckExists(std::string& file)
{
    if (file.empty())
        return;
    if (!ResourceExists(file))
        file.clear();
}

} // namespace

int GameModeFromText(const std::string& text)
{
    static const std::pair<const char*, int> kModes[] = {
        { "quest", GameMode::Quest }, { "hog", GameMode::Hog }, { "frog", GameMode::Frog }, { "mini", GameMode::Mini },
        { "story", GameMode::Story }, { "none", GameMode::None },
    };
    for (const auto& [name, mode] : kModes)
        if (text == name)
            return mode;
    return GameMode::Quest;
}

void QULevel::Parse(const tinyxml2::XMLElement& element)
{
    id = Attribute(element, "id");
    VarDB* settings = VarDB::Instance();
    if (element.Attribute("levelFolder")) {
        folder = ResolveResourcePath(Attribute(element, "levelFolder"));
        mapFile = folder + id + ".xml";
        itemFile = folder + id + settings->GetString("itemFilePostfix", "_item") + ".xml";
        countersFile = folder + id + settings->GetString("countersFilePostfix", "_item") + ".xml";
    } else {
        // Written as data paths: "resources/" stands for the resources
        // folder.
        if (element.Attribute("nodeMapFile"))
            mapFile = Attribute(element, "nodeMapFile");
        else if (element.Attribute("nodeMapFolder"))
            mapFile = Attribute(element, "nodeMapFolder") + id + ".xml";
        std::string itemFolder = Attribute(element, "itemFolder");
        if (element.Attribute("itemFile"))
            itemFile = Attribute(element, "itemFile");
        else if (element.Attribute("itemFolder"))
            itemFile = itemFolder + id + settings->GetString("itemFilePostfix", "_item") + ".xml";
        if (element.Attribute("itemCountersFile"))
            countersFile = Attribute(element, "itemCountersFile");
        else if (element.Attribute("itemFolder"))
            countersFile = itemFolder + id + settings->GetString("countersFilePostfix", "_count") + ".xml";
        for (std::string* file : { &mapFile, &itemFile, &countersFile })
            if (!file->empty())
                *file = ExpandResourcesPrefix(*file);
    }
    CheckExists(itemFile);
    CheckExists(mapFile);
    CheckExists(countersFile);
    levelIsActive = false;
    levelBackID = Attribute(element, "levelBackID");
    levelMusicID = Attribute(element, "levelMusicID");
    if (element.Attribute("GameModeT"))
        gameMode = GameModeFromText(Attribute(element, "GameModeT"));
    else
        gameMode = ParseLeadingInt(element.Attribute("GameMode"));
    initialGameMode = gameMode;
    gameType = Attribute(element, "GameType") == "extra" ? 1 : 0;
    if (const tinyxml2::XMLElement* tasks = element.FirstChildElement("Tasks"))
        levelTasks = ReadTaskLists(tasks, id);
}

const TaskList& QULevel::GetTaskList(const std::string& name) const
{
    auto found = levelTasks.find(name);
    return found == levelTasks.end() ? kNoTasks : found->second;
}

bool QULevel::RunLevelTask(const std::string& name, bool run)
{
    levelIsActive = true;
    auto found = levelTasks.find(name);
    if (!quest || found == levelTasks.end())
        return false;
    if (run)
        quest->RunTasks(found->second, false);
    return true;
}

bool QULevelManager::LoadLevelList(const std::string& path)
{
    tinyxml2::XMLDocument document;
    const std::string file = path.empty() ? ExpandResourcesPrefix("resources/quest/LevelList.xml") : path;
    LoadXmlDocument(document, file);
    const tinyxml2::XMLElement* root = document.FirstChildElement("LevelList");
    if (!root) {
        std::string reason = XmlLoadFailure(document, file);
        if (reason.empty())
            reason = document.ErrorID() == tinyxml2::XML_ERROR_EMPTY_DOCUMENT ? "The file is empty: " + file
                                                                               : "No \"LevelList\" element in " + file;
        SystemDebug::Instance()->Die("Not found LevelList!!!", reason);
    }
    bool first = true;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Level"); element;
         element = element->NextSiblingElement("Level")) {
        auto level = std::make_unique<QULevel>();
        level->quest = quest;
        level->Parse(*element);
        if (first) {
            firstLevelId = level->id;
            first = false;
        }
        if (levels.count(level->id)) {
            LogWarning("Duplication LevelID" + level->id);
            continue;
        }
        std::string id = level->id;
        levels.emplace(id, std::move(level));
    }
    return true;
}

void QULevelManager::Free()
{
    LogLine("QuLevelManager Free...");
    activeLevelValid = false;
    levels.clear();
}

bool QULevelManager::SetActiveLevel(const std::string& levelId)
{
    if (levelId == currentLevelId && activeLevelValid)
        return true;
    activeLevelValid = true;
    currentLevelId = levelId;
    if (!levelId.empty()) {
        completionHandled = false;
        if (QULevel* level = FindLevel(levelId))
            level->levelIsActive = true;
    }
    return true;
}

QULevel* QULevelManager::FindLevel(const std::string& levelId)
{
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? nullptr : found->second.get();
}

const QULevel& QULevelManager::GetLevel(const std::string& levelId) const
{
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? defaultLevel_ : *found->second;
}

int QULevelManager::GetLevelGameType(const std::string& levelId) const
{
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? -1 : found->second->gameType;
}

int QULevelManager::GetLevelGameMode(const std::string& levelId) const
{
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? -1 : found->second->gameMode;
}

const TaskList& QULevelManager::GetLevelTasks(const std::string& levelId, const std::string& taskName) const
{
    if (taskName.empty() || !activeLevelValid)
        return kNoTasks;
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? kNoTasks : found->second->GetTaskList(taskName);
}

bool QULevelManager::RunLevelTask(const std::string& levelId, const std::string& taskName, bool run)
{
    QULevel* level = FindLevel(levelId);
    return level && level->RunLevelTask(taskName, run);
}

void QULevelManager::SetLevelIsActive(const std::string& levelId, bool active)
{
    if (QULevel* level = FindLevel(levelId))
        level->levelIsActive = active;
}

void QULevelManager::SetRoomTaskDisabled(const std::string& levelId, const std::string& task, bool disabled)
{
    QULevel* level = FindLevel(levelId);
    if (!level)
        return;
    if (disabled)
        level->disabledRoomTasks.insert(task);
    else
        level->disabledRoomTasks.erase(task);
}

void QULevelManager::RunDeferredLevelTasks()
{
    if (deferredTasks.empty())
        return;
    std::vector<std::string> names;
    names.swap(deferredTasks);
    if (QULevel* level = FindLevel(""))
        for (const std::string& name : names)
            level->RunLevelTask(name, true);
}
