/*
 * Holds the items, counters and hidden-object groups of the loaded levels and runs the task lists
 * attached to them. Init loads the level list and then the files it names. Clicks, counters and
 * queued requests end in RunTasks, which sends kind 0 tasks to RunCounterCommand and the rest to
 * RunEffectTask, where a command is looked up by name. Update drives this step by step and takes
 * up requests that tasks left in pending fields. Tasks can run further tasks and remove the
 * counter they came from, so removed counters are parked in retiredCounters_ until no walk or list
 * is running. Free and DebugReload save before they drop the data.
 */
#include "quest/QUItemManager.h"

#include "quest/BaseResources.h"
#include "app/DesignSize.h"
#include "app/Platform.h"
#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "app/Random.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/TTFFontManager.h"
#include "engine/sound/SoundManager.h"
#include "quest/Document.h"
#include "quest/Score.h"
#include "quest/Tutorial.h"
#include "quest/UserPlayersManager.h"
#include "quest/DCManager.h"
#include "scene/GameModes.h"
#include "quest/GameMoments.h"
#include "quest/GamePort.h"
#include "quest/QUEffectCommand.h"
#include "quest/QULevelManager.h"
#include "quest/QuestDataCheck.h"
#include "quest/QUCommandRows.h"
#include "scene/AnimationNode.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "scene/BoardView.h"
#include "scene/GraphicMasks.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/MapPreloader.h"
#include "scene/Node.h"
#include "scene/ParticleNode.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

// The node that stands for the view: camera moves are ordinary scale, rotate and move tasks aimed
// at this name.
const char* const kCamera = "__CamLayers";

std::string AttributeOr(const tinyxml2::XMLElement& element, const char* name, const char* fallback = "")
{
    const char* value = element.Attribute(name);
    return value ? value : fallback;
}

int IntAttribute(const tinyxml2::XMLElement& element, const char* name)
{
    return ParseLeadingInt(element.Attribute(name));
}

} // namespace

// The group set comes from the current player; without a player, or with an empty id there, the
// setting "HOItemGroupID" decides, with "1" as its default.
QUItemManager::QUItemManager() : levels(QULevelManager::Instance())
{
    std::string fromPlayer;
    if (UserPlayersManager* players = UserPlayersManager::Peek())
        if (auto player = players->GetCurrentPlayer())
            fromPlayer = player->mHOItemGroupID;
    hoGroupSetID = !fromPlayer.empty() ? fromPlayer : VarDB::Instance()->GetString("HOItemGroupID", "1");
    MakeOwnEffects();
    ResetEffectTable();
    // Until the script host registers its command objects.
    RegisterStandInCommands(effectCommands);
    ClearPassiveGames();
    InstallOwnGameStateSections();
}

QUItemManager::~QUItemManager() = default;

// The order matters: LoadAllLevelFiles takes its file names from the level list, so that list has
// to be read first.
void QUItemManager::Init(const std::string& levelListPath)
{
    levelListFile = levelListPath;
    levels = QULevelManager::Instance();
    levels->quest = this;
    levels->LoadLevelList(levelListFile);
    LogLine("QUItemManager::Init mLevelManager->Init OK");
    LoadAllLevelFiles();
    guiVisible = 0;
    clicksEnabled = true;
    VarDB* settings = VarDB::Instance();
    // These are divisors: RunTimedCounterCommand divides a counter's elapsed milliseconds by them,
    // so a larger value makes the counter slower.
    counterUpdateCoef = settings->GetSpeed("CUpdTimeCoef", 100, 1, kLargestTimeCoef);
    counterDecAddCoef = settings->GetSpeed("CDecAddTimeCoef", 10, 1, kLargestTimeCoef);
    counterSplineCoef = settings->GetSpeed("CUpdTimeSplineCoef", 10, 1, kLargestTimeCoef);
    backRequestGuard.clear();
    ClearPassiveGames();
    // Free does nothing until this is set.
    initialised = true;
}

// Replaces the data of all levels at once, with ids shared between levels: of two items with one
// id, the one loaded first stays.
void QUItemManager::LoadAllLevelFiles()
{
    // The file names are copied out first, so the loading below does not depend on a walk over the
    // level map.
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> files;
    for (const auto& [id, level] : levels->levels)
        files.push_back({ id, { level->itemFile, level->countersFile } });
    // Returns before the clearing, so an empty level list leaves the present items and counters in
    // place.
    if (files.empty())
        return;
    items.clear();
    counters.clear();
    hoGroups.clear();
    for (const auto& [id, names] : files) {
        if (!names.first.empty())
            LoadItemFile(names.first, id);
        if (!names.second.empty())
            LoadCountersFile(names.second, id);
    }
    // Runs after the last file, since a task may name an item or counter of a level that loads
    // later.
    CheckQuestData();
}

const CommandRow* QUItemManager::EffectRow(const std::string& effect) const
{
    // The command rows take an effect's place over quest logic's own, as
    // in the effect table.
    if (const CommandRow* row = QuestCommandRows().FindEffect(effect))
        return row;
    return ownEffects_.FindEffect(effect);
}

// Works in two passes: first the known names are gathered from items, levels, counters and maps,
// then the task lists are compared with them. It reports to the log and changes no quest data.
void QUItemManager::CheckQuestData()
{
    if (!levels)
        return;
    QuestNames names;
    for (const auto& [id, item] : items) {
        names.items.insert(id);
        for (const auto& [state, tasks] : item->clickTasks)
            names.clickStates[id].insert(state);
        for (const auto& [state, over] : item->overStates)
            names.overStates[id].insert(state);
    }
    std::vector<std::string> maps;
    for (const auto& [id, level] : levels->levels) {
        names.levels.insert(id);
        for (const auto& [task, list] : level->levelTasks)
            names.levelTasks[id].insert(task);
        for (const auto& [task, room] : level->roomTasks)
            names.roomTasks[id].insert(task);
        maps.push_back(level->mapFile);
    }
    for (const auto& [name, counter] : counters)
        names.counters.insert(name);
    // The particle file's nodes join only a set that the maps have already filled; if no map gave
    // a name, the set stays empty.
    names.nodes = CollectMapNodeNames(maps);
    if (!names.nodes.empty())
        for (const std::string& node :
            CollectMapNodeNames({ GetResourcesFolder() + VarDB::Instance()->GetString("ParticlesFile", "maps/servicePart.xml") }))
            names.nodes.insert(node);

    // Holds whole lines, so one list repeating a bad name warns once, while another item asking
    // for the same name gets its own line.
    std::set<std::string> written;
    auto check = [&](const TaskList& tasks, const std::string& level, const std::string& asker) {
        for (const QUTask& task : tasks)
            for (const UnknownName& unknown : CheckTaskNames(task, names, level, EffectRow(task.taskID))) {
                // For the level "attic" asked for by a task of the level "hall" the line begins
                // "Unknown level id: attic" and goes on with the asker and the task.
                std::string line = "Unknown " + unknown.kind
                    + (unknown.owner.empty() ? " id: " + unknown.name : ": " + unknown.name + " of " + unknown.owner);
                line += " (asked by " + asker + ", task " + (task.kind == 0 ? "cTask " : "") + task.taskID + ")";
                if (written.insert(line).second)
                    LogWarning(line);
                // The level change does not repeat it.
                if (unknown.kind == "level")
                    warnedLevelIds_.FirstTime(unknown.name);
            }
    };
    // An unknown level gives an empty file name, so the warning is still written, just without the
    // file.
    auto fileOf = [this](const std::string& levelId, bool counterFile) {
        const QULevel* level = levels->FindLevel(levelId);
        return level ? (counterFile ? level->countersFile : level->itemFile) : std::string();
    };
    for (const auto& [id, item] : items)
        for (const auto& [state, tasks] : item->clickTasks)
            check(tasks, item->levelID, fileOf(item->levelID, false) + ", item " + id);
    for (const auto& [id, level] : levels->levels)
        for (const auto& [name, tasks] : level->levelTasks)
            check(tasks, id, levelListFile + ", level " + id);
    for (const auto& [name, counter] : counters)
        for (const auto& [taskName, entry] : counter->counterTasks)
            check(entry.tasks, counter->levelID, fileOf(counter->levelID, true) + ", counter " + name);
}

// An unreadable file and a file with another root element end alike: a warning and false, with the
// items of other files untouched.
bool QUItemManager::LoadItemFile(const std::string& file, const std::string& levelId)
{
    DataFileScope asker(file);
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    if (LoadXmlFile(document, file))
        root = document.FirstChildElement("ItemList");
    if (!root) {
        LogWarning("levelID: " + levelId + " Error during loading : " + file);
        WarnXmlLoadFailure(document, file, true);
        return false;
    }
    if (const tinyxml2::XMLElement* groups = root->FirstChildElement("HOGroups"))
        LoadHOGroups(levelId, *groups);
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        // The tag name is the item's id, so HOGroups, which sits among the items, has to be passed
        // over by name.
        std::string id = element->Name();
        if (id == "HOGroups")
            continue;
        if (items.count(id)) {
            LogWarning("Duplication ItemID: " + id + ",  levelID: " + levelId);
            continue;
        }
        // The constructor does not report a failed reading, so an element with missing parts still
        // takes its id.
        items.emplace(id, std::make_unique<QUItem>(*element, id, levelId));
    }
    return true;
}

bool QUItemManager::LoadCountersFile(const std::string& file, const std::string& levelId)
{
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, file)) {
        LogWarning("levelID: " + levelId + " Error during loading : " + file);
        WarnXmlLoadFailure(document, file, true);
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("Counters");
    // Unlike an item file without its root, a readable counters file without "Counters" counts as
    // loaded and simply adds nothing.
    if (!root)
        return true;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        std::string name = element->Name();
        if (counters.count(name)) {
            LogWarning("Duplication CounterID: " + name + ",  levelID: " + levelId);
            continue;
        }
        counters.emplace(name, std::make_unique<QUCounter>(*element, name, levelId));
    }
    return true;
}

// Builds the level's sets from the element and then stores them whole, so a second call for the
// level replaces its earlier sets.
void QUItemManager::LoadHOGroups(const std::string& levelId, const tinyxml2::XMLElement& element)
{
    HOGroupSets sets;
    UTFTextMap* texts = UTFTextMap::Peek();
    for (const tinyxml2::XMLElement* set = element.FirstChildElement("HOItemGroups"); set;
         set = set->NextSiblingElement("HOItemGroups")) {
        std::map<std::string, HOItemGroup> groups;
        for (const tinyxml2::XMLElement* node = set->FirstChildElement("HOItemGroup"); node;
             node = node->NextSiblingElement("HOItemGroup")) {
            HOItemGroup group;
            group.groupNameID = AttributeOr(*node, "groupNameID");
            group.inventory = IntAttribute(*node, "inventory") != 0;
            // The game texts may be read after the item files: the list
            // takes the text when it is built.
            if (texts)
                group.text = texts->GetText(1, group.groupNameID).wide;
            for (const tinyxml2::XMLElement* item = node->FirstChildElement("HOItem"); item;
                 item = item->NextSiblingElement("HOItem")) {
                HOItemGroup::Entry entry { AttributeOr(*item, "itemID"), IntAttribute(*item, "inventory") != 0, false };
                // Keyed by itemID: an item listed twice in a group is held once, with the later
                // entry's values, and so counts once below.
                group.items[entry.itemID] = entry;
            }
            // One inventory item is enough to make the whole group an inventory group, whatever
            // the group's own attribute says.
            for (const auto& [id, entry] : group.items)
                group.inventory = group.inventory || entry.inventory;
            // A group with three different items counts 3; a group without items counts 1, not 0.
            group.count = group.items.empty() ? 1 : int(group.items.size());
            groups[group.groupNameID] = std::move(group);
        }
        sets[AttributeOr(*set, "ItemGroupsID")] = std::move(groups);
    }
    hoGroups[levelId] = std::move(sets);
}

// Does nothing when apply is false. A gameType of -1 resets the items of all levels, another value
// just those whose level has that type.
void QUItemManager::InitQItemLoad(bool apply, int gameType)
{
    for (auto& [id, item] : items) {
        if (apply && (gameType == -1 || levels->GetLevelGameType(item->levelID) == gameType))
            item->ResetState();
    }
}

// The steps run in a fixed order, and a later one sees what an earlier one left: a hint can fill
// pendingTasks and have them run in the same call. Deletions come after the counter walk, and the
// reload comes after the steps that use items and counters.
void QUItemManager::Update()
{
    if (DCManager* commands = DCManager::Instance())
        commands->Update();
    // A level's deferred tasks and its sounds to restore wait while the
    // game is held.
    const bool held = GameHeld();
    if (!held)
        levels->RunDeferredLevelTasks();
    // The counters of a level being left take no step while its change
    // waits for the next map.
    if (countersEnabled && !LevelChangeWaiting())
        StepCounters();
    // The tasks run from here on belong to no counter, so they must not pick up the values of the
    // last one stepped.
    currentCounter.clear();

    if (!pendingHintTarget.empty()) {
        // Copied and cleared before it is handled, so a target set meanwhile is kept for the next
        // call.
        const std::string target = pendingHintTarget;
        pendingHintTarget.clear();
        Node* node = gameMap ? gameMap->GetNode(target) : nullptr;
        // A shown target gets the hint's flight where the mode has one; a
        // hidden one runs the item's "Hint" list.
        if (node && node->visible && node->enabled) {
            if (UseFlyHint())
                StartFlyHint(target);
        } else if (node) {
            // Assigns the list, so tasks already waiting in pendingTasks are replaced. The block
            // below runs the new ones at once.
            if (QUItem* item = FindItem(target))
                pendingTasks = item->GetClickTasks("Hint");
        }
    }
    if (!pendingTasks.empty()) {
        // Swapped out first: tasks that the list queues land in the emptied field and wait for the
        // next call.
        TaskList tasks;
        tasks.swap(pendingTasks);
        RunTasks(tasks, true);
    }
    // Triggered by the text alone. A voice parked by showVoice stays here until some text is set
    // as well.
    if (!pendingSayText.empty()) {
        GamePort::Current().Say(pendingSayText, pendingSaySound, pendingSayVoice, 1);
        pendingSayText.clear();
        pendingSaySound.clear();
        pendingSayVoice.clear();
    }
    // Taken over as a whole, so a deletion requested from here on waits for the next call.
    std::vector<std::string> deletions;
    deletions.swap(countersToDelete);
    for (const std::string& name : deletions)
        DeleteCounter(name);

    // Disarmed before the list runs, so the "allFind" list is started once for each arming, even
    // if its tasks lead back here.
    if (gameMode != GameMode::Quest && allFindArmed && CountUnfoundHOGroups() == 0) {
        allFindArmed = false;
        RunTasks(levels->GetLevelTasks("", "allFind"), false);
        if (Score* score = Score::Peek(); score && gameMode == GameMode::Hog)
            score->OnHOCompleted();
    }
    // Waits until nothing is flying any more, so the popup does not appear over a picture still on
    // its way.
    if (foundPopupRequested && !FlyingItems::Any()) {
        // The popup presents what was found, or the search ends at once.
        foundPopupRequested = false;
        if (!GamePort::Current().ShowFoundItems(foundItems))
            RunAllFindExitTasks();
        foundItems.clear();
    }
    // Marked as handled before the tasks run, which keeps the exit list from starting again on the
    // next call while the level stays completed.
    if (QULevel* level = levels->FindLevel(""); level && level->completed && !levels->completionHandled) {
        levels->completionHandled = true;
        RunTasks(levels->GetLevelTasks("", "allFindExit"), false);
    }
    // The list is emptied even when sound is missing or switched off; the names are not kept for a
    // later try.
    if (!soundsToRestore.empty() && !held) {
        SoundManager* sound = SoundManager::Peek();
        if (sound && sound->IsEnabled())
            for (const std::string& name : soundsToRestore)
                if (!sound->IsSoundPlaying("Sound", name)) {
                    sound->SetSoundLoop("Sound", name, true);
                    sound->PlaySoundNoRestart("Sound", name);
                }
        soundsToRestore.clear();
    }
    // DebugReload frees the items and counters used above, so it must not run any earlier in this
    // call.
    if (reloadRequested) {
        DebugReload();
        reloadRequested = 0;
    }
    retiredCounters_.clear();
}

// For one active counter: run "task", then either stop it at a limit with that limit's list, or
// run "current" in between. Changes made by "task" are already seen by the limit tests.
void QUItemManager::StepCounters()
{
    // The tasks a counter runs may add, replace or delete counters: walk the
    // names as they were, look each one up again, and keep replaced or
    // deleted counters alive until the walk is over.
    std::vector<std::string> names;
    for (const auto& [name, counter] : counters)
        names.push_back(name);
    ++walkingCounters_;
    for (const std::string& name : names) {
        QUCounter* counter = FindCounter(name);
        if (!counter || !counter->Active)
            continue;
        // RunTasks looks this name up when a task asks for the running counter's values.
        currentCounter = name;
        if (TaskList tasks = counter->GetTasks("task"); !tasks.empty())
            RunTasks(tasks, false);
        // The "task" list may have deleted or replaced the counter, so the pointer from before it
        // cannot be used further.
        counter = FindCounter(name);
        if (!counter)
            continue;
        // The maximum is tested first, so with equal limits "taskDoneMax" runs and "taskDoneMin"
        // does not. A value that overshot is set back before the list: 12 with a maximum of 10
        // becomes 10.
        if (counter->Val >= counter->maxVal) {
            if (TimerManager* timers = TimerManager::Instance(); timers->HasTimer(name, TimerSpace::Counter))
                timers->StopTimer(name, TimerSpace::Counter);
            counter->SetVal(counter->maxVal);
            TaskList done = counter->GetTasks("taskDoneMax");
            if (!done.empty())
                RunTasks(done, false);
            // Stopped after its list: a list that starts the counter again
            // is overruled. A counter the list deleted or replaced is kept
            // alive until the walk ends.
            counter->SetActive(false);
        } else if (counter->Val <= counter->minVal) {
            if (TimerManager* timers = TimerManager::Instance(); timers->HasTimer(name, TimerSpace::Counter))
                timers->StopTimer(name, TimerSpace::Counter);
            // Set to the limit before the list runs, so its tasks read the exact minimum and not a
            // value below it.
            counter->SetVal(counter->minVal);
            TaskList done = counter->GetTasks("taskDoneMin");
            if (!done.empty())
                RunTasks(done, false);
            // Stopped after its list: a list that starts the counter again
            // is overruled. A counter the list deleted or replaced is kept
            // alive until the walk ends.
            counter->SetActive(false);
        } else if (TaskList tasks = counter->GetTasks("current"); !tasks.empty()) {
            // Reached on each step while the value lies strictly between the two limits.
            RunTasks(tasks, false);
        }
    }
    // The parked counters are not freed here; Update does that at its end.
    --walkingCounters_;
}

QUItem* QUItemManager::FindItem(const std::string& itemId)
{
    auto found = items.find(itemId);
    return found == items.end() ? nullptr : found->second.get();
}

const QUItem* QUItemManager::FindItem(const std::string& itemId) const
{
    auto found = items.find(itemId);
    return found == items.end() ? nullptr : found->second.get();
}

QUCounter* QUItemManager::FindCounter(const std::string& name)
{
    auto found = counters.find(name);
    return found == counters.end() ? nullptr : found->second.get();
}

// More than a lookup: it also marks the item's level as active. Code that just wants to read an
// item uses FindItem.
QUItem* QUItemManager::GetItem(const std::string& itemId)
{
    QUItem* item = FindItem(itemId);
    if (item)
        levels->SetLevelIsActive(item->levelID, true);
    return item;
}

// An item already stored under the node's name is destroyed and replaced, so pointers to it become
// invalid. The returned pointer stays owned by the items map.
QUItem* QUItemManager::AddNodeItem(Node* node, const std::string& levelId)
{
    if (!node)
        return nullptr;
    auto item = std::make_unique<QUItem>();
    // The new item has no states and no tasks; only the name and the level tie it to the scene.
    item->itemID = node->name;
    item->levelID = levelId;
    item->level = levels->FindLevel(levelId);
    QUItem* made = item.get();
    items[node->name] = std::move(item);
    return made;
}

bool QUItemManager::DeleteItem(const std::string& itemId)
{
    return items.erase(itemId) != 0;
}

// An unknown name also answers true: what counts is that no counter of that name is left.
bool QUItemManager::DeleteCounter(const std::string& name)
{
    auto found = counters.find(name);
    if (found == counters.end())
        return true;
    // Its timer goes with it: a later counter of the name (the next delayed
    // run) must count from 0, not from where this one stopped. A timer it
    // found already was made by an earlier counter of the name and stays.
    if (TimerManager* timers = TimerManager::Peek(); timers && found->second->ownsTimer)
        timers->RemoveTimer(name, TimerSpace::Counter);
    // Parked, not destroyed, because the list being run may belong to this very counter.
    retiredCounters_.push_back(std::move(found->second));
    counters.erase(found);
    // With no walk and no list under way nothing can still point at the counter, so it goes at
    // once.
    if (!walkingCounters_ && taskDepth_ == 0)
        retiredCounters_.clear();
    return true;
}

// Takes over the counter and puts it under the name, replacing one that is there. The old one
// loses its own timer, or the new delay would start from the old time.
void QUItemManager::PlaceDelayCounter(const std::string& name, std::unique_ptr<QUCounter> counter)
{
    auto found = counters.find(name);
    if (found != counters.end()) {
        if (TimerManager* timers = TimerManager::Peek(); timers && found->second->ownsTimer)
            timers->RemoveTimer(name, TimerSpace::Counter);
        retiredCounters_.push_back(std::move(found->second));
        found->second = std::move(counter);
    } else {
        counters.emplace(name, std::move(counter));
    }
}

// Returns a copy, and an empty text both for an unknown item and for a state without a text.
std::string QUItemManager::GetItemOverText(const std::string& itemId) const
{
    const QUItem* item = FindItem(itemId);
    return item ? item->GetOverText() : std::string();
}

std::string QUItemManager::GetItemOverSound(const std::string& itemId) const
{
    const QUItem* item = FindItem(itemId);
    return item ? item->GetOverSound() : std::string();
}

std::string QUItemManager::GetItemOverVoice(const std::string& itemId) const
{
    const QUItem* item = FindItem(itemId);
    return item ? item->GetOverVoice() : std::string();
}

std::string QUItemManager::GetItemOverState(const std::string& itemId) const
{
    const QUItem* item = FindItem(itemId);
    return item ? item->mouseOverState : std::string();
}

bool QUItemManager::IsItemOverSoundPlayed(const std::string& itemId) const
{
    const QUItem* item = FindItem(itemId);
    return item && item->IsOverSoundPlayed();
}

bool QUItemManager::IsItemOverVoicePlayed(const std::string& itemId) const
{
    const QUItem* item = FindItem(itemId);
    return item && item->IsOverVoicePlayed();
}

// False means that no state record was marked: either the item is unknown or its current state is.
// In the second case the item's own flag has still been set.
bool QUItemManager::MarkItemOverSoundPlayed(const std::string& itemId)
{
    QUItem* item = FindItem(itemId);
    return item && item->MarkOverSoundPlayed();
}

bool QUItemManager::MarkItemOverVoicePlayed(const std::string& itemId)
{
    QUItem* item = FindItem(itemId);
    return item && item->MarkOverVoicePlayed();
}

// Looks at the current click list only; a loadLevel task keeps the level's id in its text field.
// The same level can appear twice.
std::vector<std::string> QUItemManager::GetItemLoadLevelTargets(const std::string& itemId) const
{
    std::vector<std::string> levelIds;
    if (const QUItem* item = FindItem(itemId))
        for (const QUTask& task : item->GetClickTasks(""))
            if (task.kind == 1 && task.taskID == "loadLevel")
                levelIds.push_back(task.text);
    return levelIds;
}

// Runs the item's current list with the item in hand taken into account. If no task took effect,
// the player hears the stock phrase.
void QUItemManager::ClickItem(const std::string& itemId)
{
    LogLine("Game: Click item: " + itemId);
    // Set before the early returns, so a click on an unknown, hidden or idle item leaves it true
    // for whoever asks afterwards.
    clickUnanswered = true;
    clickTaskList.clear();
    QUItem* item = FindItem(itemId);
    if (!item)
        return;
    // Tests only a visibility set in play; an item hidden from the start is not stopped here.
    if (item->nodeVisibleSet && !item->nodeVisible)
        return;
    hintClickArmed = false;
    clickTaskList = item->GetClickTasks("");
    if (clickTaskList.empty())
        return;
    RunTasks(clickTaskList, true);
    // RunTasks clears the flag as soon as one task reports an effect, so it is still set when the
    // item in hand suits none of them.
    if (clickUnanswered)
        GamePort::Current().Say("Any", "item_found", "tmpPhrase", 3);
    clickUnanswered = false;
}

// With "key" in hand the sources "key", "anyitem" and "anyitemorclear" pass and "any" does not.
// With an empty hand "any", "anyitemorclear" and an empty source pass.
bool QUItemManager::SourceAllows(const std::string& source, const std::string& inHand)
{
    if (source == inHand || source == "anyitemorclear")
        return true;
    return inHand.empty() ? source == "any" : source == "anyitem";
}

// The answer is true even when no task took effect or the nesting limit stopped the list; whether
// something happened shows in clickUnanswered.
bool QUItemManager::RunTasks(const TaskList& tasks, bool checkSource)
{
    if (tasks.empty())
        return true;
    // Tasks that run tasks may come back here from data: a nesting limit
    // keeps a list that runs itself from exhausting the stack.
    if (taskDepth_ >= kMaxTaskDepth) {
        // One warning per outermost run: the flag falls again when the depth returns to 0, so a
        // runaway list does not flood the log.
        if (!depthWarned_)
            LogWarning("Game: Tasks of " + tasks.front().ownerID + " nested too deep, not run");
        depthWarned_ = true;
        return true;
    }
    ++taskDepth_;
    // The list as it was: its tasks may change the lists of their owner.
    const TaskList run = tasks;
    bool any = false;
    for (const QUTask& original : run) {
        // A copy for this one run, so the substituted counter values do not stick in the list.
        QUTask task = original;
        // This value in val1 marks a task that takes its numbers from the running counter. Outside
        // a counter's step no counter is found and the task runs as written.
        if (task.val1 == 9878)
            if (QUCounter* counter = FindCounter(currentCounter))
                SubstituteCounterValues(task, *counter);
        bool done = task.kind == 0 ? RunCounterCommand(task) : RunEffectTask(task, checkSource);
        // The task has already run by now, so an earlier success does not skip the later ones.
        any = any || done;
    }
    if (any)
        clickUnanswered = false;
    // Back at the outermost list no task is running, so counters deleted on the way can go, unless
    // StepCounters is still walking.
    if (--taskDepth_ == 0) {
        depthWarned_ = false;
        if (!walkingCounters_)
            retiredCounters_.clear();
    }
    return true;
}

// Answers whether the task took effect; a refused source and an unknown effect both give false and
// so leave a click unanswered.
bool QUItemManager::RunEffectTask(const QUTask& task, bool checkSource)
{
    // A script task does not go through SourceAllows here: it is handed the item in hand and the
    // wish to skip the check.
    if (task.scriptCall)
        return task.scriptCall->Run(activeItem, !checkSource);
    if (checkSource && !SourceAllows(task.sourceID, activeItem))
        return false;
    auto command = effectCommands.find(task.taskID);
    // A name filed with an empty command is treated like an unknown name.
    if (command == effectCommands.end() || !command->second) {
        LogWarning("bad qTaskID          :" + task.taskID);
        return false;
    }
    // The command may run tasks that come back here: it takes a copy of
    // the task.
    return command->second->RunTask(task);
}

// Runs an item's list now or after a delay. False means there was nothing to run: no such item, or
// no tasks for the state.
bool QUItemManager::RunItemTasks(const std::string& itemId, const std::string& clickState, int delay, bool local)
{
    QUItem* item = GetItem(itemId);
    if (!item)
        return false;
    const TaskList& tasks = item->GetClickTasks(clickState);
    if (tasks.empty())
        return false;
    if (delay == 0) {
        // The source check is off: a list started by another task does not depend on the item in
        // hand.
        RunTasks(tasks, false);
        return true;
    }
    // For item "door" and state "open" the counter is "dooropen", and while that one still waits
    // "dooropen1", then "dooropen11". So several delayed runs of one list can be pending together.
    std::string name = itemId + clickState;
    int appended = 0;
    while (counters.count(name)) {
        name += "1";
        // Gives up after 101 added digits; PlaceDelayCounter then replaces whatever counter holds
        // that last name.
        if (++appended == 101) {
            LogWarning("AutoStop runItemTasks delay");
            break;
        }
    }
    PlaceDelayCounter(name, std::make_unique<QUCounter>(tasks, delay, name, levels->currentLevelId, local));
    return true;
}

namespace {

// r mod (val1 - val), with the remainder's sign following r, in 64 bits.
int RandomBetween(const QUTask& task)
{
    // With val 10, val1 15 and a drawn r of 12 the range is 5 and the result 10 + 12 % 5 = 12. The
    // draw covers 10 to 14, so val1 itself does not come up. Equal bounds return early, as the
    // remainder by 0 is undefined.
    long long range = (long long)task.val1 - task.val;
    if (range == 0)
        return task.val;
    long long r = CurrentRandom().Below(32768);
    return TruncateToInt(double((long long)task.val + r % range));
}

// Added in 64 bits, so two large values cannot overflow before the result is narrowed.
int SumOf(int a, long long b) { return TruncateToInt(double((long long)a + b)); }

} // namespace

// Finds the counter, then the verb, and calls it. Either one missing logs a warning and answers
// false, which RunTasks counts as no effect.
bool QUItemManager::RunCounterCommand(const QUTask& task)
{
    // The counter verbs, each on the counter the task names.
    using Verb = bool (*)(QUItemManager&, QUCounter&, const QUTask&);
    // A lambda turns into the plain function pointer Verb only without captures, which is why the
    // manager is handed in as an argument.
    auto timed = [](QUItemManager& self, QUCounter& counter, const QUTask& t) {
        return self.RunTimedCounterCommand(counter, t);
    };
    static const std::unordered_map<std::string, Verb> verbs = {
        { "dec", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             // Widened before the minus: negating the smallest int would overflow in 32 bits.
             c.SetVal(SumOf(c.Val, -(long long)t.val));
             return true;
         } },
        { "decValVal1", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetVal(SumOf(c.Val, -(long long)t.val));
             c.SetVal1(SumOf(c.Val1, -(long long)t.val1));
             return true;
         } },
        { "add", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetVal(SumOf(c.Val, t.val));
             return true;
         } },
        { "addValVal1", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetVal(SumOf(c.Val, t.val));
             c.SetVal1(SumOf(c.Val1, t.val1));
             return true;
         } },
        { "set", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetVal(t.val);
             return true;
         } },
        { "setValVal1", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetVal(t.val);
             c.SetVal1(t.val1);
             return true;
         } },
        { "setActive", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetActive(t.val != 0);
             return true;
         } },
        { "stopCounter", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetActive(false);
             // The counter keeps its value and its timer stays registered, so startCounter can
             // take up the same timer later.
             TimerManager::Instance()->StopTimer(t.counterID, TimerSpace::Counter);
             return true;
         } },
        { "startCounter", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetActive(true);
             TimerManager* timers = TimerManager::Instance();
             // ownsTimer is set only when the timer is made here. A timer that is already there is
             // used as it is, and the flag is left alone, so DeleteCounter removes just the
             // counter's own.
             if (!timers->HasTimer(t.counterID, TimerSpace::Counter))
                 c.ownsTimer = timers->AddTimer(t.counterID, false, TimerSpace::Counter) != nullptr;
             timers->StartTimer(t.counterID, TimerSpace::Counter);
             c.RefillWindows();
             return true;
         } },
        { "setRandomVal", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetVal(RandomBetween(t));
             return true;
         } },
        { "setRandomMaxVal", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetMaxVal(RandomBetween(t));
             return true;
         } },
        { "setRandomMinVal", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             c.SetMinVal(RandomBetween(t));
             return true;
         } },
        { "setMinMaxVal", [](QUItemManager&, QUCounter& c, const QUTask& t) {
             // The two limits go in one after the other, val as the minimum and val1 as the
             // maximum; their order is not compared here.
             c.SetMinVal(t.val);
             c.SetMaxVal(t.val1);
             return true;
         } },
        { "updateTime", timed },
        { "updateTimeSpline", timed },
        { "addTimeVal", timed },
        { "decTimeVal", timed },
    };
    QUCounter* counter = FindCounter(task.counterID);
    if (!counter) {
        LogWarning("bad CountersID     :" + task.counterID);
        return false;
    }
    auto verb = verbs.find(task.taskID);
    if (verb == verbs.end()) {
        LogWarning("bad cTaskID         :" + task.taskID);
        return false;
    }
    return verb->second(*this, *counter, task);
}

// The verbs that follow the counter's clock: its timer is made or started
// on the first one, and the value follows the time since.
bool QUItemManager::RunTimedCounterCommand(QUCounter& counter, const QUTask& task)
{
    const std::string& command = task.taskID;
    // Activity is not switched on here: a stopped counter refuses the timed verbs until setActive
    // or startCounter wakes it.
    if (!counter.Active) {
        LogWarning("bad cTaskID         :" + command);
        return false;
    }
    TimerManager* timers = TimerManager::Instance();
    if (!timers->HasTimer(task.counterID, TimerSpace::Counter))
        counter.ownsTimer = timers->AddTimer(task.counterID, true, TimerSpace::Counter) != nullptr;
    else if (!timers->IsRunning(task.counterID, TimerSpace::Counter))
        timers->StartTimer(task.counterID, TimerSpace::Counter);
    const double ms = double(timers->GetTime(task.counterID, TimerSpace::Counter));
    // A coefficient of 0 or less from the settings takes its default.
    auto coef = [](int value, int fallback) { return double(value > 0 ? value : fallback); };
    if (command == "updateTime") {
        // With 2500 ms on the timer and a coefficient of 100 the value becomes 25. It is set from
        // the time, not added, so a missed frame loses nothing.
        counter.SetVal(TruncateToInt(ms / coef(counterUpdateCoef, 100)));
    } else if (command == "updateTimeSpline") {
        const double f = ms / coef(counterSplineCoef, 10);
        counter.SetVal(TruncateToInt(f));
        if (counter.spline) {
            // The point runs the whole curve in maxVal steps; without a
            // usable maxVal it stands at the curve's end.
            const double length = counter.spline->GetLength();
            // With f = 120, maxVal 200 and a curve of length 500 the distance is 120 * 2.5 = 300.
            // Beyond the length it is held at the curve's end.
            double distance = counter.maxVal > 0 ? f * (length / counter.maxVal) : length;
            if (distance > length)
                distance = length;
            const NaturalCubicSpline::Point point = counter.spline->GetPoint(float(distance));
            // The point is handed on in the counter's second pair of limits: its first coordinate
            // in minVal1, its second in maxVal1.
            counter.SetMinVal1(point.first);
            counter.SetMaxVal1(point.second);
        }
    } else {
        // The task's val is the full duration in coefficient units. With 1000 ms, coefficient 10,
        // val 200 and limits 0 and 50, f is 100: addTimeVal gives 0 + 25 + 1 = 26 and decTimeVal
        // 50 - 1 - 25 = 24.
        const double f = ms / coef(counterDecAddCoef, 10);
        const double d = task.val;
        const bool rising = command == "addTimeVal";
        const double span = double(counter.maxVal) - counter.minVal;
        // As the elapsed time is not negative, d above f also means d above 0, so the division is
        // defined. Once the time is up the limit is set exactly, without the extra 1.
        if (d > f)
            counter.SetVal(rising ? TruncateToInt(counter.minVal + span * f / d + 1)
                                   : TruncateToInt(counter.maxVal - 1 - span * f / d));
        else
            counter.SetVal(rising ? counter.maxVal : counter.minVal);
        // The second value runs along only when it has limits. Its direction comes from val1, 0
        // for rising, and not from the verb, so the two values can run against each other.
        if (counter.maxVal1 != 0 || counter.minVal1 != 0) {
            const double span1 = double(counter.maxVal1) - counter.minVal1;
            if (d > f)
                counter.SetVal1(task.val1 == 0 ? TruncateToInt(counter.minVal1 + span1 * f / d + 1)
                                                : TruncateToInt(counter.maxVal1 - 1 - span1 * f / d));
            else
                counter.SetVal1(task.val1 == 0 ? counter.maxVal1 : counter.minVal1);
        }
    }
    return true;
}

// Builds a task for the camera node and runs it without the source check, so what the player holds
// does not matter.
bool QUItemManager::RunDerivedTask(const std::string& effect, const std::string& time, int val, int val1)
{
    scratchTask = QUTask {};
    scratchTask.kind = 1;
    scratchTask.sourceID.clear();
    scratchTask.destID = kCamera;
    scratchTask.taskID = effect;
    scratchTask.text = time;
    scratchTask.val = val;
    scratchTask.val1 = val1;
    scratchTask.autoFinish = 1;
    // The command gets a copy, because it may lead back here and rewrite scratchTask while it is
    // still working.
    const QUTask task = scratchTask;
    return RunEffectTask(task, false);
}

// Brings the camera back to scale 100 percent, angle 0 and position 512, 384, over the given time
// or at once, and keeps input blocked while it travels.
void QUItemManager::ResetCamera(const QUTask& task)
{
    if (task.text == "allCameras") {
        if (boardView)
            boardView->ResetCameras(true);
        return;
    }
    Node* camera = gameMap ? gameMap->GetNode(kCamera) : nullptr;
    if (!camera)
        return;
    const int time = task.val != 0 ? task.val : VarDB::Instance()->GetDuration("DefaultTimeResetCamera", 50, kLongestSettingMs / 10);
    // A val2 other than 0 asks for an immediate reset, so the derived tasks get a time of "0".
    const std::string timeText = task.val2 != 0 ? "0" : std::to_string(time);
    // The three parts are tested separately, with a small tolerance for float noise, so a camera
    // already in place starts no needless command.
    if (std::fabs(camera->GetScaleX() - 1.0f) > 0.001f)
        RunDerivedTask("scale", timeText, 100, 0);
    if (std::fabs(camera->GetAngleZ()) > 0.001f)
        RunDerivedTask("rotate", timeText, 0, 0);
    if (std::fabs(camera->GetPosX() - 512.0f) > 0.001f || std::fabs(camera->GetPosY() - 384.0f) > 0.001f)
        RunDerivedTask("move", timeText, 512, 384);
    // Nothing is left to wait for, so input is freed here and no counter is made.
    if (task.val2 != 0) {
        GameMoments::Publish(moment::InputBlocked { false });
        return;
    }
    GameMoments::Publish(moment::InputBlocked { true });
    // A reset during a running one adds no second counter, so input is freed when the first one's
    // delay ends.
    if (!counters.count("resetCamera")) {
        QUTask unblock;
        unblock.kind = 1;
        unblock.taskID = "blockMouse";
        unblock.sourceID = "anyitemorclear";
        unblock.ownerID = "resetCamera";
        PlaceDelayCounter("resetCamera",
            std::make_unique<QUCounter>(TaskList { unblock }, time / 10, "resetCamera", levels->currentLevelId, true));
    }
}

// Moves the camera to the node, zooms in if its picture is small on the screen and blocks input.
// With val2 set, a delayed resetCamera brings the view back.
void QUItemManager::LookAt(const QUTask& task)
{
    Node* node = gameMap ? gameMap->GetNode(task.destID) : nullptr;
    if (!node)
        return;
    VarDB* settings = VarDB::Instance();
    const int x = TruncateToInt(node->GetPosX());
    const int y = TruncateToInt(node->GetPosY());
    const int time = task.val != 0 ? task.val : settings->GetDuration("DefaultTimeLookAt", 500, kLongestSettingMs / 10);
    const int share = task.val1 != 0 ? task.val1 : settings->GetInt("DefaultScaleLookAt", 30);
    // The share of the screen the node's picture takes, in floating point:
    // a node without a picture has none and is not zoomed onto.
    double width = 0, height = 0;
    if (ENG_Surface* surface = node->GetSurface()) {
        width = surface->Width();
        height = surface->Height();
    }
    // The larger side of the picture is measured against the matching side of the design size, so
    // a tall node is judged by its height.
    const double percent = 100.0 * (width >= height ? width / double(kDesignWidth) : height / double(kDesignHeight));
    const std::string timeText = std::to_string(time);
    // A picture that fills 12 percent with a wanted share of 30 gives a scale of 100 * 30 / 12 =
    // 250. One that already fills the share is approached without zoom.
    if (percent > 0.0 && percent < share)
        RunDerivedTask("scale", timeText, TruncateToInt(100.0 * share / percent), 0);
    RunDerivedTask("move", timeText, x, y);
    // Not lifted in this method: the resetCamera started below does that, and without val2 some
    // other task has to.
    GameMoments::Publish(moment::InputBlocked { true });
    if (task.val2 != 0) {
        std::string name = task.destID + "lookAt";
        // Lets one further look at the same node wait beside the first; a third one replaces the
        // counter with the suffix.
        if (counters.count(name))
            name += "_1";
        QUTask reset;
        reset.kind = 1;
        reset.taskID = "resetCamera";
        reset.sourceID = "anyitemorclear";
        reset.ownerID = name;
        reset.text.clear();
        // The counter waits for the travel time plus the stay: val2 1000 and time 500 give a delay
        // of 150. The sum is formed in double, so large values cannot overflow int.
        PlaceDelayCounter(name, std::make_unique<QUCounter>(TaskList { reset },
                                    TruncateToInt((double(task.val2) + time) / 10.0), name, levels->currentLevelId, true));
    }
}

// Each highlighted node gets its own copy of "partHighlightNode". The copy is made on first use
// and found again through highlightNodes.
void QUItemManager::HighlightNode(const QUTask& task)
{
    if (VarDB::Instance()->GetInt("UsePartHighlight", 1) == 0 || !gameMap)
        return;
    Node* node = gameMap->GetNode(task.destID);
    if (!node)
        return;
    // The copy is found again by its name: the map may delete it.
    ParticleNode* copy = nullptr;
    auto known = highlightNodes.find(task.destID);
    // A remembered name whose node is gone, or is no particle node, gives null here, and a new
    // copy is made below.
    if (known != highlightNodes.end())
        copy = dynamic_cast<ParticleNode*>(gameMap->GetNode(known->second));
    if (!copy) {
        Node* source = gameMap->GetNode("partHighlightNode");
        if (!source)
            return;
        if (!dynamic_cast<ParticleNode*>(source)) {
            LogWarning("Game: partHighlightNode is no particle node");
            return;
        }
        std::string name = task.destID + "_partHighlight";
        // The source has just been tested as a ParticleNode, which is what the static cast of its
        // clone relies on.
        copy = static_cast<ParticleNode*>(source->Clone(name));
        if (!copy)
            return;
        gameMap->AddNode(copy);
        highlightNodes[task.destID] = name;
    }
    if (task.text == "Start") {
        ENG_Surface* surface = node->GetSurface();
        const int width = surface ? surface->Width() : 0;
        const int height = surface ? surface->Height() : 0;
        // The hot spot is a fraction of the picture's size: with x 300, hot spot 0.5 and width 80
        // the left edge is 260 and the right one 340. A node without a picture gives an area of
        // size 0 at its position.
        const int left = TruncateToInt(node->GetPosX() - node->GetHotSpotX() * width);
        const int top = TruncateToInt(node->GetPosY() - node->GetHotSpotY() * height);
        copy->SetRandomPlacement(surface, left, top, left + width, top + height, 5);
        copy->loop = true;
        copy->SetVisible(true);
    } else if (task.text == "Stop") {
        // The copy stays in the map, so a later "Start" finds it and needs no new clone.
        copy->particle.StopSmoothly();
    }
}

// Ticks the item off the hidden-object list and, if its node is in the map, shows the sparkle, the
// flight and the sound. A result of 0 leaves everything as it is, so a second click has no effect.
void QUItemManager::ItemFound(const QUTask& task)
{
    const int result = MarkHOItemFound(task.destID, "");
    if (result == 0)
        return;
    Node* node = gameMap ? gameMap->GetNode(task.destID) : nullptr;
    if (node) {
        saveRequested = true;
        if (Node* sparkle = gameMap->GetNode("FoundObj")) {
            if (Node* copy = sparkle->Clone(task.destID + "HOfound" + "_part")) {
                // The copy is put on the found node and set not to loop before it is added and
                // shown, so it plays once in the right place.
                copy->SetPosition(node->GetPosX(), node->GetPosY());
                if (auto* particles = dynamic_cast<ParticleNode*>(copy))
                    particles->loop = false;
                gameMap->AddNode(copy);
                copy->SetVisible(true);
            }
        }
        // The found node's picture flies to the inventory, and the flight
        // takes the node off the scene; its item records it hidden for
        // the saved game.
        FlyItemToInventory(task.destID, 1);
        if (QUItem* item = GetItem(task.destID)) {
            item->nodeVisibleSet = true;
            item->nodeVisible = false;
            item->changed = true;
        }
        node->SetPosition(node->GetPosX(), node->GetPosY(), 1000);
        // The result of MarkHOItemFound picks the sound: 2 takes "item_found", other results
        // "hoitem_found".
        PlayEffectSound(result == 2 ? "item_found" : "hoitem_found", true);
    }
    // Also needed without a node, since the mark alone already changes the list.
    RebuildHOList();
}

// With restart false the call goes to PlaySoundNoRestart, for effects that may be asked for again
// while they still sound.
void QUItemManager::PlayEffectSound(const std::string& name, bool restart)
{
    SoundManager* sound = SoundManager::Peek();
    if (!sound)
        return;
    if (restart)
        sound->PlaySound("Sound", name);
    else
        sound->PlaySoundNoRestart("Sound", name);
}

void QUItemManager::ShowMessage(const QUTask& task)
{
    std::wstring name;
    if (UserPlayersManager* players = UserPlayersManager::Peek())
        if (auto player = players->GetCurrentPlayer())
            name = player->mName;
    UTFTextMap* texts = UTFTextMap::Peek();
    // The task's text is first taken as a text id; if nothing is found for it, it is shown
    // literally.
    std::wstring text = texts ? texts->FindText(task.text).wide : std::wstring();
    if (text.empty())
        text = Platform::WideFromUtf8(task.text);
    // One pass: a name holding "%s" is not replaced again.
    ReplaceAll(text, L"%s", name);
    GamePort::Current().ShowMessageBox(text, task.val == 1);
}

// Brings the table back to quest logic's own effects. ownEffects_ itself is not emptied, so this
// can be done repeatedly; commands registered from outside are lost unless the caller keeps them,
// as DebugReload does.
void QUItemManager::ResetEffectTable()
{
    effectCommands.clear();
    ownEffects_.FileEffects(effectCommands);
    commandObjects.clear();
}

// Files the built-in effects, each with its names, the task fields it reads and its body. The
// field lists are not just notes: EffectRow hands the row to CheckTaskNames, so a changed body
// needs its list changed too.
void QUItemManager::MakeOwnEffects()
{
    using F = QUTaskField;
    using N = QUNames;
    // Looks gameMap up when the effect runs, not when it is made, so the effects go on working
    // after a change of map.
    auto sceneNode = [this](const std::string& name) { return gameMap ? gameMap->GetNode(name) : nullptr; };
    // Each effect answers whether it took effect.
    auto add = [this](std::vector<std::string> names, std::vector<CommandArgument> arguments, auto body) {
        ownEffects_.add({}, std::move(names), std::move(arguments), [body](CommandCall& call) {
            call.tookEffect = body(*call.task);
        });
    };

    // Only parks the voice; Update sends it along with the next pending text.
    add({ "showVoice" }, { F::Text }, [this](const QUTask& task) {
        pendingSayVoice = task.text;
        return true;
    });
    add({ "showAnySay" }, {}, [](const QUTask&) {
        GamePort::Current().Say("Any", "show_any_say", "tmpPhrase", 3);
        return true;
    });
    // A val of 0 switches the room task off, any other value switches it on.
    add({ "tasksSwitch" }, { { F::DestID, N::LevelOrOwn }, { F::Text, N::SwitchedOnLevelTask }, F::Val }, [this](const QUTask& task) {
        levels->SetRoomTaskDisabled(task.destID, task.text, task.val == 0);
        return true;
    });
    add({ "runItemTasks" }, { { F::DestID, N::Item }, { F::Text, N::ItemState }, F::Val, F::Val1 }, [this](const QUTask& task) {
        // The val is divided as an integer: 250 becomes a delay of 2, and anything below 100
        // becomes 0, which runs the list at once.
        return RunItemTasks(task.destID, task.text, task.val / 100, task.val1 == 0);
    });
    add({ "debugMessage" }, { F::Text }, [](const QUTask& task) {
        LogLine(task.text);
        return true;
    });
    add({ "MoveNode", "MoveNode_d10" }, { { F::DestID, N::ItemOrNodeOrHintNode }, F::Text, F::Val, F::Val1 }, [this, sceneNode](const QUTask& task) {
        Node* node = task.destID.rfind("partHint", 0) == 0 ? GamePort::Current().HintNode(task.destID)
                                                               : sceneNode(task.destID);
        // A missing node still answers true, so the click that started the task counts as
        // answered.
        if (!node)
            return true;
        const double divisor = task.taskID == "MoveNode_d10" ? 10.0 : 1.0;
        if (task.text == "xy") {
            // The mark 9999 keeps that axis where it is and is tested before the division.
            // Otherwise MoveNode_d10 turns 1234 into 123.4.
            float x = task.val == 9999 ? node->GetPosX() : float(task.val / divisor);
            float y = task.val1 == 9999 ? node->GetPosY() : float(task.val1 / divisor);
            SetItemNodePosition(node, x, y);
        } else if (task.text == "xy_1") {
            // This form ignores the divisor even under the name MoveNode_d10, and moves the node
            // directly without SetItemNodePosition.
            float x = task.val == 9999 ? node->GetPosX() : float(task.val);
            float y = task.val1 == 9999 ? node->GetPosY() : float(task.val1);
            node->SetPosition(x, y);
        }
        return true;
    });
    add({ "inventoryRise" }, { F::Val }, [](const QUTask& task) {
        InventoryPort::Current().InventoryHeldOpen(task.val != 0);
        return true;
    });
    add({ "SetAngleZ_d10" }, { { F::DestID, N::ItemOrNode }, F::Val }, [this, sceneNode](const QUTask& task) {
        if (Node* node = sceneNode(task.destID))
            node->SetAngleZ(float(task.val / 10.0));
        if (QUItem* item = GetItem(task.destID)) {
            // The item keeps whole degrees: for 455 the node turns to 45.5 while the item records
            // 45, which is what a loaded game shows.
            item->angleZ = task.val / 10;
            item->changed = true;
        }
        saveRequested = true;
        return true;
    });
    add({ "varSetVal" }, { F::DestID, F::Val, F::Text }, [](const QUTask& task) {
        VarDB* settings = VarDB::Instance();
        // Stores both forms under one name, so a later reader may ask for the number or for the
        // text.
        settings->SetInt(task.destID, task.val);
        settings->SetString(task.destID, task.text);
        return true;
    });
    add({ "varIncVal", "varDecVal" }, { F::DestID, F::Val }, [](const QUTask& task) {
        VarDB* settings = VarDB::Instance();
        // A variable without a number is not created by counting. A val of 0 means a step of 1,
        // and the sum is formed in 64 bits before it is narrowed.
        if (settings->HasInt(task.destID)) {
            const long long step = task.val != 0 ? task.val : 1;
            const long long value = settings->GetInt(task.destID, 0);
            settings->SetInt(
                task.destID, TruncateToInt(double(task.taskID == "varIncVal" ? value + step : value - step)));
        }
        return true;
    });
    add({ "varCopy" }, { F::DestID, F::Text }, [](const QUTask& task) {
        VarDB::Instance()->Copy(task.destID, task.text);
        return true;
    });
    add({ "itemFound" }, { { F::DestID, N::ItemOrNode } }, [this](const QUTask& task) {
        ItemFound(task);
        return true;
    });
    add({ "setAnimSequense", "startAnimSequense" }, { { F::DestID, N::ItemOrNode }, F::Val }, [sceneNode](const QUTask& task) {
        const std::string& e = task.taskID;
        Node* node = sceneNode(task.destID);
        auto* animation = dynamic_cast<AnimationNode*>(node);
        if (node && !animation) {
            LogWarning("Game: " + e + ": " + task.destID + " is no animation node");
        } else if (animation) {
            // Starting stops the old run, then sets the sequence, then lets it play. With
            // setAnimSequense just the sequence changes, and a stopped animation stays stopped.
            if (e == "startAnimSequense")
                animation->animation.Stop();
            animation->animation.SetSequence(task.val);
            animation->sequence = task.val;
            if (e == "startAnimSequense")
                animation->animation.playing = true;
        }
        return true;
    });
    add({ "blockSave", "setLoadLevel" }, { F::Val }, [this](const QUTask& task) {
        // A val of 0 adds a block and any other value takes one away. After two blocks the first
        // release does nothing visible and the second requests the save; a release without a block
        // is ignored.
        if (task.val == 0) {
            ++saveBlockCount;
        } else if (saveBlockCount > 0 && --saveBlockCount == 0) {
            saveRequested = true;
        }
        return true;
    });
    add({ "startCounter", "stopCounter" }, { { F::Text, N::Counter }, { F::CounterID, N::Counter } }, [this](const QUTask& task) {
        // The same names exist as counter verbs, so a copy turned into kind 0 can go to
        // RunCounterCommand. The text names the counter, with counterID used when the text is
        // empty.
        QUTask command = task;
        command.kind = 0;
        command.counterID = task.text.empty() ? task.counterID : task.text;
        RunCounterCommand(command);
        saveRequested = true;
        return true;
    });
    add({ "add", "dec", "set" }, { { F::CounterID, N::Counter }, F::Val }, [this](const QUTask& task) {
        // The counter command's own answer is dropped: an unknown counter is logged, yet the
        // effect counts as done.
        QUTask command = task;
        command.kind = 0;
        RunCounterCommand(command);
        saveRequested = true;
        return true;
    });
    add({ "delCounter" }, { F::Text }, [this](const QUTask& task) {
        // Only queued: Update deletes it after the counters have been stepped, so the rest of this
        // list still finds the counter.
        countersToDelete.push_back(task.text);
        return true;
    });
    add({ "setIndex" }, { F::Text, F::Val }, [](const QUTask& task) {
        if (Score* score = Score::Peek())
            score->ChangeIndexValue(task.text, task.val, true, true);
        return true;
    });
    add({ "flightEnded" }, { F::DestID }, [this](const QUTask& task) {
        FlyingItems::Land(task.destID, gameMode, FlightKind::Hint);
        return true;
    });
    add({ "startPart", "stopPart", "stopPartSmoothly" }, { F::DestID, F::Val1 }, [](const QUTask& task) {
        const std::string& e = task.taskID;
        Node* node = GamePort::Current().HintNode(task.destID);
        auto* particles = dynamic_cast<ParticleNode*>(node);
        if (node && !particles) {
            LogWarning("Game: " + e + ": " + task.destID + " is no particle node");
        } else if (particles && e == "startPart") {
            particles->loop = task.val1 != 0;
            // Started afresh each time, also when the effect is already showing.
            particles->particle.Restart();
            particles->SetVisible(true);
        } else if (particles && e == "stopPart") {
            particles->SetVisible(false);
        } else if (particles) {
            particles->visible = false;
            particles->particle.StopSmoothly();
        }
        return true;
    });
    add({ "partHighlight", "particlesHighlightNode" }, { { F::DestID, N::ItemOrNode }, F::Text }, [this](const QUTask& task) {
        HighlightNode(task);
        return true;
    });
    // Does nothing, but answers true: a list holding it counts as an answered click and the stock
    // phrase stays away.
    add({ "impulse" }, {}, [](const QUTask&) { return true; });
    add({ "setCurrentNote" }, { F::Text }, [](const QUTask& task) {
        if (Document* diary = Document::DiaryInstance())
            diary->SetActivePage(task.text);
        return true;
    });
    add({ "hintActivate", "HintActivate" }, {}, [](const QUTask&) {
        GameMoments::Publish(moment::HintWanted {});
        return true;
    });
    add({ "clearActivePlayer", "ClearActivePlayer" }, {}, [](const QUTask&) {
        UserPlayersManager* players = UserPlayersManager::Peek();
        Document* diary = Document::DiaryInstance();
        // Resets the diary's progress and nothing else of the player, and needs both a current
        // player and a diary.
        if (players && players->GetCurrentPlayer() && diary)
            diary->ResetProgress();
        return true;
    });
    add({ "openZoom", "loadZoomZone" }, { F::Text }, [](const QUTask& task) {
        // The task's owner is passed along as the trigger that opened the zone.
        if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
            zones->SetZoneOpen(task.text, true, task.ownerID);
        return true;
    });
    add({ "closeZoom", "closeZoomZone" }, { F::Text }, [](const QUTask& task) {
        if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
            zones->SetZoneOpen(task.text, false, "empty trigger");
        return true;
    });
    add({ "showMessage" }, { F::Text, F::Val }, [this](const QUTask& task) {
        // An empty text answers false, so the click can still get the stock phrase. A val other
        // than 0 or 1 shows no box but counts as done.
        if (task.text.empty())
            return false;
        if (task.val == 0 || task.val == 1)
            ShowMessage(task);
        return true;
    });
    add({ "resetCamera" }, { F::Text, F::Val, F::Val2 }, [this](const QUTask& task) {
        ResetCamera(task);
        return true;
    });
    add({ "lookAt" }, { { F::DestID, N::ItemOrNode }, F::Val, F::Val1, F::Val2 }, [this](const QUTask& task) {
        LookAt(task);
        return true;
    });
    add({ "blockMouse" }, { F::Val }, [](const QUTask& task) {
        GameMoments::Publish(moment::InputBlocked { task.val != 0 });
        return true;
    });
    add({ "showTutorial" }, { F::Text }, [](const QUTask& task) {
        if (Tutorial* tutorial = Tutorial::Instance())
            tutorial->ShowChapter(task.text, true);
        return true;
    });
    add({ "showMask", "hideMask" }, {}, [](const QUTask& task) {
        if (GraphicMasksManager* masks = GraphicMasksManager::Instance())
            masks->visible = task.taskID == "showMask";
        return true;
    });
    add({ "startScaleMask", "stopScaleMask" }, {}, [](const QUTask& task) {
        // The effect's own name tells start from stop, as for the mask's visibility above.
        if (GraphicMasksManager* masks = GraphicMasksManager::Instance())
            masks->SetScaling(task.taskID == "startScaleMask");
        return true;
    });
}

// Warns once per level id, whoever asks. Ids that CheckQuestData has already reported are marked
// there, so they stay quiet here.
void QUItemManager::WarnUnknownLevel(const std::string& levelId, const std::string& asker)
{
    if (!warnedLevelIds_.FirstTime(levelId))
        return;
    LogWarning("Unknown level id: " + levelId + (asker.empty() ? std::string() : " (asked by " + asker + ")"));
}

// Reads texts, scripts, quest data and fonts again while the game runs. The running game is
// carried over by saving it first and loading that save at the end, when the new items and
// counters exist.
void QUItemManager::DebugReload()
{
    LogLine("begin reload texts");
    if (UTFTextMap* texts = UTFTextMap::Peek())
        texts->Reload();
    LogLine("end reload texts  : OK");
    LogLine("Cash reset");
    if (MapPreloader* preloader = MapPreloader::Peek())
        preloader->RequestReset();
    LogLine("begin lua reload");
    if (reloadScripts)
        reloadScripts();
    LogLine("end lua reload");
    // Must come before Free, which drops the items and counters this save describes.
    SaveGame("");
    LogLine("begin Reload QuDBase  : ...");
    LogLine("free QuDBase  : ...");
    // The command objects belong to the script host: keep the table over
    // the reload of the quest data.
    auto commands = effectCommands;
    auto objects = commandObjects;
    Free();
    // Free has put the table back to the built-in effects, so the script host's commands would be
    // missing without this.
    effectCommands = commands;
    commandObjects = objects;
    // Free has cleared the flag; unless it is set again the next Free would return at once and
    // leave the data in place.
    initialised = true;
    LogLine("free QuDBase  : OK");
    LogLine("begin Reload LevelManager  : ...");
    // Copied before levels->Free, because LoadGameState still needs the id of the level being
    // played.
    const std::string current = levels->currentLevelId;
    levels->Free();
    levels->LoadLevelList(levelListFile);
    LogLine("end Reload LevelManager  : OK");
    LogLine("begin Reload QuItemManager  : ...");
    LoadAllLevelFiles();
    LogLine("end Reload QuItemManager  : OK");
    LogLine("end Reload QuDBase  : OK");
    LogLine("begin Reload Resources  : ...");
    // Text users look fonts up by name whenever they draw, so the fonts can
    // go and come back between two frames.
    if (TTF_FontManager* fonts = TTF_FontManager::Peek())
        fonts->Clear();
    if (BaseResources* resources = BaseResources::Instance())
        resources->AddTTFFont();
    LogLine("end Reload Resources  : OK");
    LogLine("begin Reload Widgets  : ...");
    // Listeners are told only once texts, quest data and fonts are back, so what they rebuild uses
    // the new files.
    GameMoments::Publish(moment::FilesReloaded {});
    LogLine("end Reload Widgets  : OK");
    // Last of all: the saved state is applied to the freshly read items, which come from
    // LoadAllLevelFiles above.
    LoadGameState("", current, "currentPlayer", true);
}

// Saves a started game and empties the quest data. The first steps may still run tasks and
// commands, so the items and counters have to outlive them.
void QUItemManager::Free()
{
    if (!initialised)
        return;
    // The item in hand goes back as a player's would (its level task, the
    // sound, the flight) before the save, which keeps what the task changed;
    // the timed node commands (the task's too) end at once before it.
    ResetActiveItem(false);
    if (DCManager* commands = DCManager::Instance())
        commands->FinishAll();
    // Without a board or a started game there is no play to keep, and nothing is written.
    if (GameBoard* board = GameBoard::Peek(); board && board->gameStarted)
        SaveGame("");
    ClearInventories();
    items.clear();
    // Moved out instead of destroyed, since Free may be reached from a task that one of these
    // counters is running.
    for (auto& [name, counter] : counters)
        retiredCounters_.push_back(std::move(counter));
    counters.clear();
    if (!walkingCounters_ && taskDepth_ == 0)
        retiredCounters_.clear();
    hoGroups.clear();
    highlightNodes.clear();
    // Drops commands registered from outside; a caller that goes on using them must keep copies
    // and put them back.
    ResetEffectTable();
    ClearPassiveGames();
    initialised = false;
}
