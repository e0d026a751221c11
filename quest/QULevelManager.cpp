/*
 * Builds the table of levels from the level list and runs the level tasks that the rest of the
 * quest asks for. Parsing gives each level its data files, its task lists and, for some tasks, a
 * schedule that counts requests. A request goes from the manager to the level, passes the
 * schedule, and its list is then handed to the quest item manager. The same counts, with sounds
 * and found items, go into the saved game and are put back over the parsed levels, so the list has
 * to be loaded before a state is read.
 */
#include "quest/QULevelManager.h"

#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "app/ResourceStream.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

namespace {

// Getters that return references hand these out when a level or list is missing; being at
// namespace scope, they outlive the call.
const TaskList kNoTasks;
const std::string kNoText;

// A missing attribute and an empty one both come back as an empty string, so code that must tell
// them apart asks the element itself.
std::string Attribute(const tinyxml2::XMLElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? value : std::string();
}

// Empties the name of a file that cannot be opened. A map file, or a file
// the level names itself, is missed: the warning names the level and the
// level list. An item or counters file that only a folder form made up
// may be missing (a level without items or counters).
void CheckExists(std::string& file, const std::string& levelId, const char* kind, bool warn)
{
    // A level that names no file at all passes without a warning; only a name that leads nowhere
    // is emptied.
    if (file.empty() || ResourceExists(file))
        return;
    if (warn) {
        const std::string list = CurrentDataFile();
        LogWarning("Game: level " + levelId + ": its " + kind + " file " + file + " is not found"
            + (list.empty() ? std::string() : " (asked by " + list + ")"));
    }
    file.clear();
}

} // namespace

// The comparison is exact, so "Hog" is not "hog"; unlisted text falls back to quest mode.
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

// ---------------------------------------------------------------------------
// QULevel

void QULevel::Parse(const tinyxml2::XMLElement& element)
{
    // The id is read first because file names are built from it. With nodeMapFolder
    // "resources/maps/" and id "attic" the map file is "resources/maps/attic.xml"; no separator is
    // added, so the folder must end in one.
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
        // A file attribute wins over the folder form. With itemFolder "resources/items/", id
        // "attic" and the default postfix, the item file becomes "resources/items/attic_item.xml".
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
    // With levelFolder present the single-file attributes are not read, so they must not cause a
    // warning either.
    const bool named = !element.Attribute("levelFolder");
    CheckExists(itemFile, id, "item", named && element.Attribute("itemFile"));
    CheckExists(mapFile, id, "map", true);
    CheckExists(countersFile, id, "counters", named && element.Attribute("itemCountersFile"));
    levelIsActive = false;
    levelBackID = Attribute(element, "levelBackID");
    levelMusicID = Attribute(element, "levelMusicID");
    // The word form wins over the numeric one when both are given; saved states use the number.
    if (element.Attribute("GameModeT"))
        gameMode = GameModeFromText(Attribute(element, "GameModeT"));
    else
        gameMode = ParseLeadingInt(element.Attribute("GameMode"));
    // Kept because play and saved games overwrite gameMode; Reset goes back to this value.
    initialGameMode = gameMode;
    gameType = Attribute(element, "GameType") == "extra" ? 1 : 0;
    const tinyxml2::XMLElement* first = element.FirstChildElement("Tasks");
    levelTasks = ReadTaskLists(first, id);

    // The schedules sit on the same "Tasks" elements.
    for (const tinyxml2::XMLElement* tasks = first; tasks; tasks = tasks->NextSiblingElement("Tasks")) {
        // The attributes are tried in a fixed order: "on" hides "execOn", which hides "execFrom"
        // and "execTo".
        const char* taskId = tasks->Attribute("ID");
        if (!taskId)
            continue;
        QURoomTask room;
        room.ID = taskId;
        // A task that names itself as its companion is stored without one, or RunLevelTask would
        // run its list twice for a single request.
        std::string with = Attribute(*tasks, "execWith");
        if (with != room.ID)
            room.execWith = with;
        bool scheduled = false;
        if (const char* on = tasks->Attribute("on")) {
            // A count of -1 is the disabled mark that CheckRoomTask tests; "on" set to 0 starts
            // the task that way until SetRoomTaskDisabled enables it.
            room.execCount = ParseLeadingInt(on) == 0 ? -1 : 0;
            scheduled = true;
        } else if (const char* once = tasks->Attribute("execOn")) {
            // Makes a range of one: with "execOn" 3 and a count starting at 0, requests one and
            // two are refused, the third runs and later ones are refused again.
            room.execFrom = room.execTo = ParseLeadingInt(once);
            scheduled = true;
        } else {
            if (const char* from = tasks->Attribute("execFrom")) {
                room.execFrom = ParseLeadingInt(from);
                scheduled = true;
            }
            if (const char* to = tasks->Attribute("execTo")) {
                room.execTo = ParseLeadingInt(to);
                scheduled = true;
            }
        }
        // Without an entry in roomTasks the task is unrestricted: CheckRoomTask lets it run at
        // each request and nothing is counted or saved for it.
        if (!scheduled && room.execWith.empty())
            continue;
        room.initialCount = room.execCount;
        // The first schedule of an id is kept; emplace leaves it untouched when a second one
        // comes.
        if (!roomTasks.emplace(room.ID, room).second)
            LogWarning("Duplication Room Tasks ID");
    }
}

// Only looks the list up: the schedule is neither asked nor advanced.
const TaskList& QULevel::GetTaskList(const std::string& name) const
{
    auto found = levelTasks.find(name);
    return found == levelTasks.end() ? kNoTasks : found->second;
}

bool QULevel::RunLevelTask(const std::string& name, bool run, TaskList* output)
{
    // Being asked for a task marks the level as visited, even when the name has no list, and
    // SaveState writes details of active levels only.
    levelIsActive = true;
    bool result = RunTaskList(name, run, output);
    if (!name.empty()) {
        // Names first: the tasks run may change the table.
        std::vector<std::string> along;
        for (const auto& [roomId, room] : roomTasks)
            if (room.execWith == name)
                along.push_back(roomId);
        // Companions go through RunTaskList, so their own companions are not followed and two
        // tasks naming each other cannot loop here. They are tried even when the named task was
        // refused, each under its own schedule, and the result speaks for the named task alone.
        for (const std::string& roomId : along)
            RunTaskList(roomId, run, output);
    }
    return result;
}

bool QULevel::RunTaskList(const std::string& name, bool run, TaskList* output)
{
    auto found = levelTasks.find(name);
    if (!quest || found == levelTasks.end())
        return false;
    // This counts the request even when run is false, so collecting a list through output uses up
    // one turn of its schedule. A name without a list has returned before this and counts nothing.
    if (!CheckRoomTask(name))
        return false;
    // A copy: the tasks may reload the level table.
    TaskList tasks = found->second;
    // Appends, so the lists of companions follow that of the named task.
    if (output)
        output->insert(output->end(), tasks.begin(), tasks.end());
    if (run)
        quest->RunTasks(tasks, false);
    return true;
}

bool QULevel::CheckRoomTask(const std::string& name)
{
    auto found = roomTasks.find(name);
    if (found == roomTasks.end())
        return true;
    QURoomTask& room = found->second;
    // A disabled task is refused before counting, so repeated requests cannot bring it back to 0.
    if (room.execCount < 0)
        return false;
    // The count stops at 1000000 and so cannot overflow; a range that includes this value stays
    // open from then on.
    if (room.execCount < 1000000)
        ++room.execCount;
    // Both ends are included, and the count already contains the present request: from 2 to 3
    // means the second and third requests run.
    return room.execFrom <= room.execCount && room.execCount <= room.execTo;
}

void QULevel::SetRoomTaskDisabled(const std::string& name, bool disabled)
{
    auto found = roomTasks.find(name);
    // Enabling starts the count over and does not resume it: a task with "execOn" 3 needs three
    // more requests. This also happens when the task was not disabled.
    if (found != roomTasks.end())
        found->second.execCount = disabled ? -1 : 0;
}

bool QULevel::AddSound(const std::string& sound)
{
    if (sound.empty() || sounds.count(sound))
        return false;
    // The duplicate test above comes first, so a sound already held is not put to the limit; true
    // means the set really grew.
    return soundsLimit.Admits(sounds.size(), NameBytes(sounds), sound.size(), sound) && sounds.insert(sound).second;
}

bool QULevel::RemoveSound(const std::string& sound) { return !sound.empty() && sounds.erase(sound) != 0; }

bool QULevel::Reset(int type)
{
    // A type of -1 takes in levels of both game types; otherwise a level of the other type is left
    // alone and answers false.
    if (type != -1 && type != gameType)
        return false;
    levelIsActive = false;
    gameMode = initialGameMode;
    // Goes back to the parsed start, so a task switched off in the level list is off again.
    for (auto& [roomId, room] : roomTasks)
        room.execCount = room.initialCount;
    sounds.clear();
    return true;
}

bool QULevel::LoadState(const tinyxml2::XMLElement& element)
{
    // Attributes that are absent keep the present value, so the state is laid over whatever the
    // level holds now.
    if (const char* active = element.Attribute("levelIsActive"))
        levelIsActive = ParseLeadingInt(active) != 0;
    if (const char* back = element.Attribute("levelBackID"))
        levelBackID = back;
    if (const char* mode = element.Attribute("GameMode"))
        gameMode = ParseLeadingInt(mode);
    completed = ParseLeadingInt(element.Attribute("Completed")) == 1;
    // Needs the active flag restored above. The groups are reset first, so that finds made after
    // the save do not survive loading it.
    if (levelIsActive && quest) {
        quest->ResetHOGroups(gameType, id);
        for (const tinyxml2::XMLElement* find = element.FirstChildElement("Find"); find;
             find = find->NextSiblingElement("Find"))
            if (const char* item = find->Attribute("itemID"))
                quest->MarkHOItemFound(item, id, gameType);
    }
    if (const tinyxml2::XMLElement* exec = element.FirstChildElement("ExecTasks"))
        for (const tinyxml2::XMLElement* task = exec->FirstChildElement("Task"); task;
             task = task->NextSiblingElement("Task")) {
            // A saved count without a schedule in the present level list is skipped, so tasks may
            // be removed from the data without breaking old saves.
            auto found = roomTasks.find(Attribute(*task, "ID"));
            if (found != roomTasks.end() && task->Attribute("execCount"))
                found->second.execCount = ParseLeadingInt(task->Attribute("execCount"));
        }
    if (const tinyxml2::XMLElement* list = element.FirstChildElement("Sounds"))
        for (const tinyxml2::XMLElement* sound = list->FirstChildElement("Sound"); sound;
             sound = sound->NextSiblingElement("Sound"))
            AddSound(Attribute(*sound, "ID"));
    return true;
}

bool QULevel::SaveState(tinyxml2::XMLElement& element) const
{
    // An inactive level adds nothing to its element, and this still counts as success.
    if (!levelIsActive)
        return true;
    element.SetAttribute("levelIsActive", 1);
    element.SetAttribute("GameMode", gameMode);
    if (!levelBackID.empty())
        element.SetAttribute("levelBackID", levelBackID.c_str());
    if (completed)
        element.SetAttribute("Completed", 1);
    // Uses the level's own game type and id, as LoadState does when it marks these items found
    // again.
    if (quest)
        for (const std::string& item : quest->CollectHOItems(gameType, id, true)) {
            tinyxml2::XMLElement* find = element.InsertNewChildElement("Find");
            find->SetAttribute("itemID", item.c_str());
        }
    if (!sounds.empty()) {
        tinyxml2::XMLElement* list = element.InsertNewChildElement("Sounds");
        for (const std::string& sound : sounds)
            list->InsertNewChildElement("Sound")->SetAttribute("ID", sound.c_str());
    }
    // The raw count is written, so a disabled task is saved as -1 and is still disabled after
    // loading.
    if (!roomTasks.empty()) {
        tinyxml2::XMLElement* exec = element.InsertNewChildElement("ExecTasks");
        for (const auto& [roomId, room] : roomTasks) {
            tinyxml2::XMLElement* task = exec->InsertNewChildElement("Task");
            task->SetAttribute("ID", roomId.c_str());
            task->SetAttribute("execCount", room.execCount);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// QULevelManager

bool QULevelManager::LoadLevelList(const std::string& path)
{
    tinyxml2::XMLDocument document;
    const std::string file = path.empty() ? ExpandResourcesPrefix("resources/quest/LevelList.xml") : path;
    LoadXmlDocument(document, file);
    const tinyxml2::XMLElement* root = document.FirstChildElement("LevelList");
    if (!root) {
        // An empty reason means the loader has no failure to report, which leaves an empty
        // document or a wrong root element to tell apart.
        std::string reason = XmlLoadFailure(document, file);
        if (reason.empty())
            reason = document.ErrorID() == tinyxml2::XML_ERROR_EMPTY_DOCUMENT ? "The file is empty: " + file
                                                                               : "No \"LevelList\" element in " + file;
        SystemDebug::Instance()->Die("Not found LevelList!!!", reason);
        return false;
    }
    // Names the list as the file being read, so that CheckExists can mention it; it must be in
    // place before Parse runs.
    DataFileScope asker(file);
    bool first = true;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Level"); element;
         element = element->NextSiblingElement("Level")) {
        if (!element->Attribute("id") || !*element->Attribute("id")) {
            LogWarning("Game: a level without an id in the level list (line " + std::to_string(element->GetLineNum()) +
                ") is left out");
            continue;
        }
        auto level = std::make_unique<QULevel>();
        // The pointer is copied, so the manager's own must be set before loading: a level without
        // it runs no tasks and restores no finds.
        level->quest = quest;
        level->Parse(*element);
        // The first entry with an id is where the game starts by default; entries left out above
        // do not count.
        if (first) {
            firstLevelId = level->id;
            first = false;
        }
        // The level already in the table stays and the later one is dropped.
        if (levels.count(level->id)) {
            LogWarning("Duplication LevelID" + level->id);
            continue;
        }
        // The key is copied out first because the next call moves the level away.
        std::string id = level->id;
        levels.emplace(id, std::move(level));
    }
    return true;
}

void QULevelManager::Free()
{
    LogLine("QuLevelManager Free...");
    // Clearing the flag makes the next SetActiveLevel do its full work even for the same id.
    // Pointers and references into the levels are dead after this.
    activeLevelValid = false;
    levels.clear();
    deferredTasks.clear();
}

bool QULevelManager::SetActiveLevel(const std::string& levelId)
{
    // Setting the same level again must not clear completionHandled, which belongs to the present
    // stay in it.
    if (levelId == currentLevelId && activeLevelValid)
        return true;
    activeLevelValid = true;
    currentLevelId = levelId;
    if (!levelId.empty()) {
        completionHandled = false;
        // An id that no level has still becomes the current one; there is just no level to mark
        // active.
        if (QULevel* level = FindLevel(levelId))
            level->levelIsActive = true;
    }
    return true;
}

QULevel* QULevelManager::FindLevel(const std::string& levelId)
{
    // The manager keeps ownership; the pointer is good until the table is cleared.
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? nullptr : found->second.get();
}

const QULevel& QULevelManager::GetLevel(const std::string& levelId) const
{
    auto found = levels.find(Resolve(levelId));
    // An unknown id gives the default level, so callers need no null test but cannot see the miss.
    return found == levels.end() ? defaultLevel_ : *found->second;
}

std::string QULevelManager::GetExtraGameFirstLevel() const
{
    return VarDB::Instance()->GetString("ExtraGameFirstLevel", firstLevelId);
}

int QULevelManager::GetLevelGameType(const std::string& levelId) const
{
    auto found = levels.find(Resolve(levelId));
    // Here -1 means unknown level, while Reset takes -1 as all types, so do not pass this result
    // on unchecked.
    return found == levels.end() ? -1 : found->second->gameType;
}

int QULevelManager::GetLevelGameMode(const std::string& levelId) const
{
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? -1 : found->second->gameMode;
}

bool QULevelManager::SetLevelGameMode(const std::string& levelId, int mode)
{
    QULevel* level = FindLevel(levelId);
    if (level)
        level->gameMode = mode;
    return level != nullptr;
}

const std::string& QULevelManager::GetLevelBackID(const std::string& levelId) const
{
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? kNoText : found->second->levelBackID;
}

bool QULevelManager::SetLevelBackID(const std::string& levelId, const std::string& value)
{
    QULevel* level = FindLevel(levelId);
    // An empty value is refused, so a back level can be replaced here but not removed.
    if (!level || value.empty())
        return false;
    level->levelBackID = value;
    return true;
}

const std::string& QULevelManager::GetLevelMusicID(const std::string& levelId) const
{
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? kNoText : found->second->levelMusicID;
}

bool QULevelManager::AddLevelSound(const std::string& levelId, const std::string& sound)
{
    QULevel* level = FindLevel(levelId);
    return level && level->AddSound(sound);
}

bool QULevelManager::RemoveLevelSound(const std::string& levelId, const std::string& sound)
{
    QULevel* level = FindLevel(levelId);
    return level && level->RemoveSound(sound);
}

const TaskList& QULevelManager::GetLevelTasks(const std::string& levelId, const std::string& taskName) const
{
    // Without a valid active level no tasks are given, even when the id names a level that exists.
    if (taskName.empty() || !activeLevelValid)
        return kNoTasks;
    auto found = levels.find(Resolve(levelId));
    return found == levels.end() ? kNoTasks : found->second->GetTaskList(taskName);
}

bool QULevelManager::RunLevelTask(const std::string& levelId, const std::string& taskName, bool run, TaskList* output)
{
    // The level only appends, so clearing here makes the output hold this request alone, and
    // leaves it empty for an unknown level.
    if (output)
        output->clear();
    QULevel* level = FindLevel(levelId);
    return level && level->RunLevelTask(taskName, run, output);
}

void QULevelManager::SetLevelIsActive(const std::string& levelId, bool active)
{
    if (QULevel* level = FindLevel(levelId))
        level->levelIsActive = active;
}

bool QULevelManager::SetRoomTaskDisabled(const std::string& levelId, const std::string& task, bool disabled)
{
    QULevel* level = FindLevel(levelId);
    if (!level)
        return false;
    level->SetRoomTaskDisabled(task, disabled);
    return true;
}

void QULevelManager::ResetLevels(int type)
{
    for (auto& [id, level] : levels)
        level->Reset(type);
}

bool QULevelManager::LoadLevelsState(std::set<std::string>& sounds, const std::string& target,
    const tinyxml2::XMLElement* element)
{
    if (!element)
        return true;
    for (const tinyxml2::XMLElement* saved = element->FirstChildElement("Level"); saved;
         saved = saved->NextSiblingElement("Level")) {
        const char* id = saved->Attribute("levelID");
        // An empty id is skipped instead of looked up, because FindLevel also accepts an empty id,
        // as RunDeferredLevelTasks shows, and the state could land on the wrong level.
        QULevel* level = id && *id ? FindLevel(id) : nullptr;
        if (!level)
            continue;
        level->LoadState(*saved);
        // Done after LoadState so that the restored sounds are included; only the target's sounds
        // are handed to the caller.
        if (level->id == target)
            sounds.insert(level->sounds.begin(), level->sounds.end());
    }
    return true;
}

bool QULevelManager::SaveLevelsState(tinyxml2::XMLElement& element, tinyxml2::XMLElement& game) const
{
    game.SetAttribute("activeLevelID", currentLevelId.c_str());
    // Inactive levels get an element too, holding just their id.
    for (const auto& [id, level] : levels) {
        tinyxml2::XMLElement* saved = element.InsertNewChildElement("Level");
        saved->SetAttribute("levelID", id.c_str());
        level->SaveState(*saved);
    }
    return true;
}

void QULevelManager::RunDeferredLevelTasks()
{
    if (deferredTasks.empty())
        return;
    std::vector<std::string> names;
    // The list is emptied before anything runs: tasks deferred meanwhile wait for the next call,
    // and the loop does not walk a vector that is growing.
    names.swap(deferredTasks);
    for (const std::string& name : names)
        if (QULevel* level = FindLevel(""))
            level->RunLevelTask(name, true);
}
