/*
 * Connects the scene layer's ports to quest logic and the level list. Each answer looks up the
 * published manager at the moment of the call and gives an empty, false or do-nothing answer when
 * it is absent. Because no manager is stored, the ports can be built before quest logic is
 * published and stay usable after it is gone. Calls mostly pass straight through; a few combine
 * both managers, where the order or the presence of both matters.
 */
#include "quest/SceneAnswers.h"

#include "app/DebugObjects.h"
#include "quest/QUCounter.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "scene/Node.h"

std::string LevelMapFile(const std::string& levelId)
{
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->GetLevel(levelId).mapFile : std::string();
}

ComplexNodePort QuestZoneAnswers()
{
    ComplexNodePort port;
    port.enterOrQuitLevel = [](const std::string& levelId, bool enter) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->EnterOrQuitLevel(levelId, enter);
    };
    // The level's counters are stopped before its "quitLevel" tasks are run. The two steps are
    // independent, so either one is done even when the other manager is missing.
    port.quitLevel = [](const std::string& levelId) {
        if (QUItemManager* questLogic = QUItemManager::Peek())
            questLogic->StopLevelCounters(levelId);
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->RunLevelTask(levelId, "quitLevel", true);
    };
    // An item that is not found counts as unchanged.
    port.isItemChanged = [](const std::string& itemId) {
        QUItemManager* questLogic = QUItemManager::Peek();
        QUItem* item = questLogic ? questLogic->GetItem(itemId) : nullptr;
        return item && item->changed;
    };
    port.activateLevel = [](const std::string& levelId) {
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->SetLevelIsActive(levelId, true);
    };
    return port;
}

MapPreloaderPort QuestPreloaderAnswers()
{
    MapPreloaderPort port;
    // This answer needs no lambda: the free function already has the fitting signature and its own
    // check for a missing level list.
    port.levelMapFile = &LevelMapFile;
    port.levelBackId = [](const std::string& levelId) {
        QULevelManager* levels = QULevelManager::Peek();
        return levels ? levels->GetLevel(levelId).levelBackID : std::string();
    };
    port.itemLoadLevelTargets = [](const std::string& itemId) {
        QUItemManager* questLogic = QUItemManager::Peek();
        return questLogic ? questLogic->GetItemLoadLevelTargets(itemId) : std::vector<std::string>();
    };
    return port;
}

void RunCurrentLevelTasks(const std::string& listName)
{
    QUItemManager* questLogic = QUItemManager::Peek();
    QULevelManager* levels = QULevelManager::Peek();
    // Both managers are needed: the level list supplies the tasks and quest logic runs them. If
    // either is absent, nothing happens.
    if (questLogic && levels)
        questLogic->RunTasks(levels->GetLevelTasks("", listName), false);
}

// Nodes are matched to items by name alone, so the map is not used; a node without an item of the
// same name is left as it is.
void SyncNodeWithQuestItem(LMap&, Node& node)
{
    if (QUItemManager* quest = QUItemManager::Peek())
        if (QUItem* item = quest->FindItem(node.name))
            SyncNodeWithItem(*item, node);
}

bool LookUpCounter(const std::string& name, CounterValues& values)
{
    QUItemManager* quest = QUItemManager::Peek();
    QUCounter* counter = quest ? quest->FindCounter(name) : nullptr;
    if (!counter)
        return false;
    // The values are matched by position, so their order must follow the members of CounterValues.
    // An unknown counter leaves the caller's values untouched.
    values = CounterValues { counter->Val, counter->minVal, counter->maxVal, counter->Val1, counter->minVal1,
        counter->maxVal1 };
    return true;
}

bool QuestAnimationAnswers::FindNodeByEntity(const ENG_Entity2d* entity, std::string& nodeName)
{
    LMap* map = ShownMap();
    Node* node = map ? map->GetNodeByEntity(entity) : nullptr;
    // On failure nodeName keeps what the caller had in it, so only the result tells whether it is
    // valid.
    if (!node)
        return false;
    nodeName = node->name;
    return true;
}

bool QuestAnimationAnswers::HasNode(const std::string& nodeName)
{
    LMap* map = ShownMap();
    return map && map->GetNode(nodeName) != nullptr;
}

void QuestAnimationAnswers::SetNodeVisible(const std::string& nodeName, bool visible)
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->SetNodeVisible(nodeName, visible);
}

void QuestAnimationAnswers::RunItemClickTasks(const std::string& itemId, const std::string& clickState)
{
    QUItemManager* quest = QUItemManager::Peek();
    QUItem* item = quest ? quest->GetItem(itemId) : nullptr;
    if (!item)
        return;
    // The list is a local object, so running the tasks does not depend on the item's own lists
    // staying unchanged meanwhile.
    TaskList tasks = item->GetClickTasks(clickState);
    if (!tasks.empty())
        quest->RunTasks(tasks, false);
}
