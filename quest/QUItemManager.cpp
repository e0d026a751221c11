#include "quest/QUItemManager.h"

#include "app/PakFile.h"
#include "app/Random.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"
#include "engine/sound/SoundManager.h"
#include "quest/DCManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUSoundEffects.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "scene/GameBoardListener.h"
#include "scene/GraphicMasks.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "scene/Node.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

namespace {

// The settings of each game mode: GUI visible and click penalty.
struct ModeSettings {
    int mode;
    const char* gui;
    int guiDefault;
    const char* penalty;
    int penaltyDefault;
};

const ModeSettings kModes[] = {
    { 0, "GUIVisibleQuest", 1, "PenaltyEnableQuest", 0 },
    { 1, "GUIVisibleHog", 1, "PenaltyEnableHog", 1 },
    { 2, "GUIVisibleFrog", 1, "PenaltyEnableFrog", 1 },
    { 3, "GUIVisibleMini", 1, "PenaltyEnableMini", 0 },
    { 4, "GUIVisibleStory", 1, "PenaltyEnableStory", 0 },
    { 6, "GUIVisibleNone", 0, "PenaltyEnableNone", 0 },
};

// Whether the task may run with this item in hand.
bool SourceAllows(const std::string& source, const std::string& inHand)
{
    if (source == inHand || source == "anyitemorclear")
        return true;
    return inHand.empty() ? source == "any" : source == "anyitem";
}

std::string ImageCounts()
{
    CEngineLib* engine = CEngineLib::Peek();
    size_t images = engine && engine->imageManager ? engine->imageManager->GetImageCount() : 0;
    size_t surfaces = engine && engine->surfaceManager ? engine->surfaceManager->GetSurfaceCount() : 0;
    return std::to_string(images) + " / Surfaces count  " + std::to_string(surfaces);
}

} // namespace

QUItemManager::QUItemManager() : levels(QULevelManager::Instance()) {}

QUItemManager::~QUItemManager() = default;

void QUItemManager::Init(const std::string& levelListPath)
{
    levelListFile = levelListPath;
    levels = QULevelManager::Instance();
    levels->quest = this;
    levels->LoadLevelList(levelListFile);
    LogLine("QUItemManager::Init mLevelManager->Init OK");
    items.clear();
    for (const auto& [id, level] : levels->levels)
        if (!level->itemFile.empty())
            LoadItemFile(level->itemFile, id);
    guiVisible = 0;
    clicksEnabled = true;
    backRequestGuard.clear();
    initialised = true;
}

bool QUItemManager::LoadItemFile(const std::string& file, const std::string& levelId)
{
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    if (LoadXmlFile(document, file))
        root = document.FirstChildElement("ItemList");
    if (!root) {
        LogWarning("levelID: " + levelId + " Error during loading : " + file);
        return false;
    }
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        std::string id = element->Name();
        if (id == "HOGroups")
            continue;
        if (items.count(id)) {
            LogWarning("Duplication ItemID: " + id + ",  levelID: " + levelId);
            continue;
        }
        items.emplace(id, std::make_unique<QUItem>(*element, id, levelId));
    }
    return true;
}

void QUItemManager::InitQItemLoad(bool apply, int gameType)
{
    for (auto& [id, item] : items) {
        item->node = gameMap ? gameMap->GetNode(id) : nullptr;
        if (apply && (gameType == -1 || levels->GetLevelGameType(item->levelID) == gameType))
            item->ResetState();
    }
}

void QUItemManager::Update()
{
    DCManager::Instance()->Update();
    GameBoard* board = GameBoard::Peek();
    if (!board || !board->IsPaused())
        levels->RunDeferredLevelTasks();
}

const QUItem* QUItemManager::FindItem(const std::string& itemId) const
{
    auto found = items.find(itemId);
    return found == items.end() ? nullptr : found->second.get();
}

QUItem* QUItemManager::GetItem(const std::string& itemId)
{
    auto found = items.find(itemId);
    if (found == items.end())
        return nullptr;
    levels->SetLevelIsActive(found->second->levelID, true);
    return found->second.get();
}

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

bool QUItemManager::MarkItemOverSoundPlayed(const std::string& itemId)
{
    auto found = items.find(itemId);
    return found != items.end() && found->second->MarkOverSoundPlayed();
}

bool QUItemManager::MarkItemOverVoicePlayed(const std::string& itemId)
{
    auto found = items.find(itemId);
    return found != items.end() && found->second->MarkOverVoicePlayed();
}

std::vector<std::string> QUItemManager::GetItemLoadLevelTargets(const std::string& itemId) const
{
    std::vector<std::string> levelIds;
    if (const QUItem* item = FindItem(itemId))
        for (const QUTask& task : item->GetClickTasks(""))
            if (task.kind == 1 && task.taskID == "loadLevel")
                levelIds.push_back(task.text);
    return levelIds;
}

void QUItemManager::ClickItem(const std::string& itemId)
{
    LogLine("Game: Click item: " + itemId);
    clickUnanswered = true;
    auto found = items.find(itemId);
    if (found == items.end())
        return;
    QUItem& item = *found->second;
    if (item.nodeVisibleSet && !item.nodeVisible)
        return;
    // RunTasks works on its own copy: the tasks may change the item's lists.
    const TaskList& tasks = item.GetClickTasks("");
    if (!tasks.empty())
        RunTasks(tasks, true);
    clickUnanswered = false;
}

Node* QUItemManager::PickRandomInteractiveNode()
{
    std::vector<Node*> candidates;
    const std::string& current = levels->currentLevelId;
    for (const auto& [id, item] : items) {
        if (item->levelID != current || !item->node || !item->node->visible || !item->node->registered)
            continue;
        const std::string& state = item->mouseOverState;
        if (state != "watch" && state != "take" && state != "use")
            continue;
        if (id == lastPickedNode && items.size() > 1)
            continue;
        candidates.push_back(item->node);
    }
    if (candidates.empty())
        return nullptr;
    Node* node = candidates[size_t(CurrentRandom().Below(int(candidates.size())))];
    lastPickedNode = node->name;
    return node;
}

void QUItemManager::ResetActiveItem(bool /*silent*/)
{
    if (activeItem.empty())
        return;
    activeItem.clear();
    activeItemSurface = nullptr;
    levels->RunLevelTask("", "ResetActiveInventoryItem", true);
}

void QUItemManager::EnterOrQuitLevel(const std::string& levelId, bool enter)
{
    if (enter)
        levels->RunLevelTask(levelId, "enterLevel", true);
    else
        StopLevelCounters(levelId);
}

void QUItemManager::RestartGame(const std::string& /*mode*/, const std::string& /*text*/)
{
    MapPreloader::Instance()->RequestReset();
}

void QUItemManager::StopLevelCounters(const std::string& /*levelId*/)
{
    // No counters yet.
}

void QUItemManager::SetNodeVisible(const std::string& nodeName, bool visible)
{
    Node* node = gameMap ? gameMap->GetNode(nodeName) : nullptr;
    auto found = items.find(nodeName);
    bool inZone = ComplexNodeManager::Instance()->SetNodeVisible(nodeName, visible);
    if (!inZone && !node && found == items.end())
        return;
    if (node && !inZone)
        node->SetVisible(visible);
    if (found != items.end()) {
        found->second->nodeVisibleSet = true;
        found->second->nodeVisible = visible;
        found->second->changed = true;
    }
}

void QUItemManager::SetGameMode(int mode, bool storeInLevel)
{
    if (mode != gameMode)
        ResetActiveItem(true);
    gameMode = mode;
    if (storeInLevel)
        if (QULevel* level = levels->FindLevel(""))
            level->gameMode = mode;
    VarDB* settings = VarDB::Instance();
    for (const ModeSettings& entry : kModes)
        if (entry.mode == mode) {
            guiVisible = settings->GetInt(entry.gui, entry.guiDefault);
            settings->SetInt("PenaltyEnable", settings->GetInt(entry.penalty, entry.penaltyDefault));
        }
}

bool QUItemManager::RunTasks(const TaskList& tasks, bool checkSource)
{
    TaskList run = tasks;
    bool any = false;
    for (const QUTask& task : run)
        if (task.kind == 1 && RunEffectTask(task, checkSource))
            any = true;
    if (any)
        clickUnanswered = false;
    return true;
}

bool QUItemManager::RunEffectTask(const QUTask& task, bool checkSource)
{
    if (checkSource && !SourceAllows(task.sourceID, activeItem))
        return false;
    if (task.taskID == "loadLevel") {
        GameBoard::Instance()->RequestLevelLoad("", task.text, "currentPlayer", false);
        return true;
    }
    if (task.taskID == "openZoom" || task.taskID == "loadZoomZone")
        return ComplexNodeManager::Instance()->SetZoneOpen(task.text, true, task.ownerID);
    if (task.taskID == "closeZoom" || task.taskID == "closeZoomZone")
        return ComplexNodeManager::Instance()->SetZoneOpen(task.text, false, "empty trigger");
    if (RunSoundEffect(task))
        return true;
    LogWarning("bad qTaskID          :" + task.taskID);
    return false;
}

bool QUItemManager::LoadGameState(const std::string& /*text*/, const std::string& levelId, const std::string& mode,
    bool /*savedGame*/)
{
    ResetActiveItem(true);
    StopLevelCounters(levels->currentLevelId);
    RunTasks(levels->GetLevelTasks("", "quitLevel"), false);
    if (mode.empty())
        return false;

    // No saved game yet: the requested level, else the first of the list.
    std::string target = levelId.empty() ? levels->firstLevelId : levelId;
    SwitchToLevel(target);

    levels->AddDeferredLevelTask("enterLevel");
    CompleteLevelEntry(target);
    return true;
}

bool QUItemManager::SwitchToLevel(const std::string& levelId)
{
    DCManager::Instance()->Clear();
    std::string leaving = levels->currentLevelId;
    if (SoundManager* sound = SoundManager::Peek()) {
        sound->StopChannel("Voice");
        sound->FreeVideoSounds();
        if (!leaving.empty())
            sound->UnloadLevelSounds(leaving);
    }
    if (listener)
        listener->ForgetNodes();
    if (gui)
        gui->FadeOutAdditiveOverlay(0, true);

    const QULevel& level = levels->GetLevel(levelId);
    if (!level.mapFile.empty() && gameMap) {
        const std::string rule(36, '/');
        LogLine(rule);
        LogLine(" Load Level Map " + levelId);
        LogLine("Befor Load Level Map Total Images count " + ImageCounts());
        levelChanged = true;
        gameMap->LoadLevel(level.mapFile, level.folder, level.gameMode);
        LogLine("After Load Level Map Total Images count " + ImageCounts());
        LogLine(rule);
    }

    if (SoundManager* sound = SoundManager::Peek())
        sound->LoadLevelSounds(levelId);
    levels->SetActiveLevel(levelId);
    SetGameMode(level.gameMode, false);
    InitQItemLoad(false, -1);
    if (GraphicMasksManager* masks = GraphicMasksManager::Peek())
        masks->visible = false;
    return true;
}

void QUItemManager::CompleteLevelEntry(const std::string& /*levelId*/)
{
    allFindArmed = true;
    ResetActiveItem(false);
    if (windows)
        windows->ResetForNewGame();
    if (GameBoard* board = GameBoard::Peek())
        board->OnEnterLevel();
    ComplexNodeManager::Instance()->CloseAll(false);
    backRequestGuard.clear();
}

void QUItemManager::Free()
{
    if (!initialised)
        return;
    DCManager::Instance()->FinishAll();
    ResetActiveItem(false);
    items.clear();
    initialised = false;
}
