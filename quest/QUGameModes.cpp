// Game modes, hints and the item actions of quest logic: switching the
// mode, the hint target and mode, the idle sparkle, zoom-zone levels, the
// restart, and the node changes that items record.
#include "quest/QUItemManager.h"

#include "app/ParseUtils.h"
#include "app/Random.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "quest/Document.h"
#include "quest/Facebook.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "quest/DCManager.h"
#include "quest/GameMoments.h"
#include "quest/GamePort.h"
#include "quest/QULevelManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameModes.h"
#include "scene/BoardView.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/MapPreloader.h"
#include "scene/Node.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The settings of each game mode: GUI visible and click penalty.
struct ModeSettings {
    // The gui and penalty members hold names of settings; the default beside each is what GetInt
    // is given for it.
    int mode;
    const char* gui;
    int guiDefault;
    const char* penalty;
    int penaltyDefault;
};

// By default the click penalty is on in Hog and Frog alone, and the GUI is hidden in None alone.
const ModeSettings kModes[] = {
    { GameMode::Quest, "GUIVisibleQuest", 1, "PenaltyEnableQuest", 0 },
    { GameMode::Hog, "GUIVisibleHog", 1, "PenaltyEnableHog", 1 },
    { GameMode::Frog, "GUIVisibleFrog", 1, "PenaltyEnableFrog", 1 },
    { GameMode::Mini, "GUIVisibleMini", 1, "PenaltyEnableMini", 0 },
    { GameMode::Story, "GUIVisibleStory", 1, "PenaltyEnableStory", 0 },
    { GameMode::None, "GUIVisibleNone", 0, "PenaltyEnableNone", 0 },
};

// The middle coordinate of a flight's curve: the midpoint of the straight
// line, strayed by up to half the entropy's percentage of the range.
int MiddlePoint(int from, int to, int range, int entropy)
{
    // With from 100, to 300, range 200 and entropy 50 the midpoint is 200; a draw of 0 adds 50 and
    // gives 250, a draw of 99 takes off 49 and gives 151. An entropy of 0 gives the plain
    // midpoint. The difference is taken in long long because two far apart ints could overflow an
    // int.
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    const int r = CurrentRandom().Below(100);
    const long long half = ((long long)hi - lo) / 2;
    return TruncateToInt((0.5 - r / 100.0) * range * (entropy / 100.0) + double(lo + half));
}

} // namespace

void QUItemManager::SetGameMode(int mode, bool storeInLevel)
{
    // Kept for the hint button test at the end, since gameMode is overwritten before that. The
    // active item is reset while gameMode still holds the old mode.
    const int previous = gameMode;
    if (mode != gameMode)
        ResetActiveItem(true);
    gameMode = mode;
    // The in-game windows follow the mode.
    GameMoments::Publish(moment::GameModeChanged { mode });
    if (storeInLevel)
        if (QULevel* level = levels->FindLevel(""))
            level->gameMode = mode;
    VarDB* settings = VarDB::Instance();
    // Copies the mode's own penalty setting into the shared "PenaltyEnable". A mode without a row
    // in kModes leaves guiVisible and that setting as they were.
    for (const ModeSettings& entry : kModes)
        if (entry.mode == mode) {
            guiVisible = settings->GetInt(entry.gui, entry.guiDefault);
            settings->SetInt("PenaltyEnable", settings->GetInt(entry.penalty, entry.penaltyDefault));
        }
    // The hint button is the skip button in a minigame.
    if (mode != previous && (previous == GameMode::Mini || mode == GameMode::Mini))
        GameMoments::Publish(moment::HintButtonSkips { mode == GameMode::Mini });
}

// Keeps one pending target at a time: while one waits, a new one is refused and the old one stays.
// A false answer does not always mean refusal, because the ID is also stored when its node is
// missing, hidden or not registered.
bool QUItemManager::SetHintTarget(const std::string& itemId)
{
    if (!pendingHintTarget.empty())
        return false;
    pendingHintTarget = itemId;
    Node* node = gameMap ? gameMap->GetNode(itemId) : nullptr;
    return node && node->visible && node->registered;
}

bool QUItemManager::UseFlyHint() const
{
    VarDB* settings = VarDB::Instance();
    if (gameMode == GameMode::Frog)
        return settings->GetInt("UseFlyHintForFROG", 1) != 0;
    if (gameMode == GameMode::Hog)
        return settings->GetInt("UseFlyHintForHOG", 1) != 0;
    return false;
}

// Answers whether a hint is available, not whether the mode is on, and works that out again when
// switching off too. In modes other than Quest, Hog and Frog the previous hintAvailable is kept
// and returned.
bool QUItemManager::SetHintMode(bool on)
{
    hintMode = on;
    hintClickArmed = on;
    switch (gameMode) {
    case GameMode::Quest: {
        // Something to hint at: a hint listed in the task list (its tasks
        // alone give the hint popup no text to show).
        hintAvailable = !playerTasks.FirstHint().empty();
        break;
    }
    case GameMode::Hog:
        hintAvailable = CountUnfoundHOGroups() > 0;
        break;
    case GameMode::Frog:
        // The pieces' bar offers hints while it lists anything.
        hintAvailable = !hoList.empty() || CountUnfoundHOGroups() > 0;
        break;
    default:
        break;
    }
    return hintAvailable;
}

// Places three particle nodes, then hands the flight to a temporary counter whose spline runs from
// the hint button through a strayed middle point to the target. The flight goes on after this
// returns, driven by the counter's task lists, which also delete the counter at the end.
void QUItemManager::StartFlyHint(const std::string& targetId)
{
    Node* target = gameMap ? gameMap->GetNode(targetId) : nullptr;
    if (!target)
        return;
    // The particles fly on the fly window's layer, else on the pointer's.
    GamePort& port = GamePort::Current();
    const int layer = InventoryPort::Current().ItemFlightLayer();
    const HintFlightNodes particles = port.HintFlight();
    Node* start = particles.start;
    Node* flying = particles.flying;
    Node* point = particles.point;
    // Checked before anything is changed, so a missing particle node leaves the other two where
    // they were.
    if (!start || !flying || !point) {
        LogLine("Can't open flying hint particles");
        return;
    }
    for (Node* node : { start, flying, point }) {
        node->layer = layer;
        if (node->registered)
            node->ReattachToLayer();
    }
    int sx = 0, sy = 0;
    port.HintButtonPosition(sx, sy);
    const int ex = TruncateToInt(target->GetPosX());
    const int ey = TruncateToInt(target->GetPosY());
    // The longer of the two axis distances sets how far the curve may stray on both axes: from
    // (100, 700) to (500, 400) it is 400.
    const int range = std::max(std::abs(sx - ex), std::abs(sy - ey));
    const int entropy = VarDB::Instance()->GetInt("HintFlyTrajectoryEntropy", 0);
    const int mx = MiddlePoint(sx, ex, range, entropy);
    const int my = MiddlePoint(sy, ey, range, entropy);
    start->SetPosition(float(sx), float(sy));
    flying->SetPosition(float(sx), float(sy));
    point->SetPosition(float(ex), float(ey));

    // The counter that moves the particle along the curve and ends the
    // flight, written as a counters-file entry.
    const std::string name = targetId + "HintFly";
    // The target ID goes as it stands into an element name and attribute values, so it has to be
    // legal in both. The "atStart" window is open for values 0 to 9, its bounds being exclusive.
    // In "taskDoneMax" the flying particle is stopped and the one at the target started before the
    // counter is deleted and "flightEnded" is sent. No maxVal is written here, since it depends on
    // the length of the finished spline.
    const std::string xml = "<" + name + " CounterID=\"" + name + "\" minVal=\"-1\" Active=\"1\">"
        + "<NCSpline isClosed=\"0\" granularity=\"24\"><Point x=\"" + std::to_string(sx) + "\" y=\""
        + std::to_string(sy) + "\"/><Point x=\"" + std::to_string(mx) + "\" y=\"" + std::to_string(my)
        + "\"/><Point x=\"" + std::to_string(ex) + "\" y=\"" + std::to_string(ey) + "\"/></NCSpline>"
        + "<Tasks ID=\"atStart\" min=\"-1\" max=\"10\">"
        + "<task taskID=\"startPart\" destID=\"partHintStart\" sourceID=\"any\"/>"
        + "<task taskID=\"startPart\" destID=\"partHintFly\" val1=\"1\" sourceID=\"any\"/></Tasks>"
        + "<Tasks ID=\"task\"><cTask counterID=\"" + name + "\" taskID=\"updateTimeSpline\"/>"
        + "<task taskID=\"MoveNode\" destID=\"partHintFly\" text=\"counterMin1Max1_xy\" val1=\"9878\" "
          "sourceID=\"any\"/></Tasks>"
        + "<Tasks ID=\"taskDoneMax\"><task taskID=\"stopPartSmoothly\" destID=\"partHintFly\" sourceID=\"any\"/>"
        + "<task taskID=\"startPart\" destID=\"partHintPoint\" sourceID=\"any\"/>"
        + "<task taskID=\"delCounter\" text=\"" + name + "\" sourceID=\"any\"/>"
        + "<task taskID=\"flightEnded\" destID=\"" + name + "\" sourceID=\"any\"/></Tasks></" + name + ">";
    tinyxml2::XMLDocument document;
    // Text that does not parse ends the hint here, with hint mode still as it was.
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement())
        return;
    auto counter = std::make_unique<QUCounter>(*document.RootElement(), name, levels->currentLevelId);
    // A speed of 0 or less takes the default.
    int speed = VarDB::Instance()->GetSpeed("FlyHintSpeed", 5, 1, kFastestMove);
    if (speed <= 0)
        speed = 5;
    const float length = counter->spline ? counter->spline->GetLength() : 0.0f;
    // The length over the speed is the number of steps: a path of 600 at speed 5 gives a maxVal of
    // 120. This division is why a speed of 0 must not get this far.
    counter->SetMaxVal(TruncateToInt(length / speed));
    // Marked temporary so that RestartGame deletes the counter instead of resetting it. The flags
    // have to be set before the move below gives the counter away.
    counter->temporary = true;
    counter->IsSave = false;
    counter->IsLocal = true;
    PlaceDelayCounter(name, std::move(counter));
    FlyingItems::TakeOff(name, gameMode, FlightKind::Hint);
    SetHintMode(false);
}

// Picks among the current level's items that are shown, have a node on the map and a mouse-over
// state of "watch", "take" or "use". Returns null when there are none.
Node* QUItemManager::PickRandomInteractiveNode()
{
    std::vector<Node*> candidates;
    const std::string& current = levels->currentLevelId;
    for (const auto& [id, item] : items) {
        if (item->levelID != current || !item->nodeVisible)
            continue;
        const std::string& state = item->mouseOverState;
        if (state != "watch" && state != "take" && state != "use")
            continue;
        if (Node* node = gameMap ? gameMap->GetNode(id) : nullptr)
            candidates.push_back(node);
    }
    if (candidates.empty())
        return nullptr;
    // A single candidate is returned even if it was the last one picked, and lastPickedNode is not
    // updated.
    if (candidates.size() == 1)
        return candidates.front();
    // Among the others than the last one picked: one draw, never a loop.
    auto last = std::find_if(
        candidates.begin(), candidates.end(), [&](const Node* node) { return node->name == lastPickedNode; });
    // At least two candidates are left at this point and one at most is erased, so the draw below
    // has a range of 1 or more.
    if (last != candidates.end())
        candidates.erase(last);
    Node* node = candidates[size_t(CurrentRandom().Below(int(candidates.size())))];
    lastPickedNode = node->name;
    return node;
}

void QUItemManager::EnterOrQuitLevel(const std::string& levelId, bool enter)
{
    if (!enter) {
        // The counters stop before the "quitLevel" tasks run.
        StopLevelCounters(levelId);
        levels->RunLevelTask(levelId, "quitLevel", true);
        return;
    }
    // Collected under the level's room-task schedules, with the tasks that
    // run along with it, then filtered and run.
    TaskList collected;
    levels->RunLevelTask(levelId, "enterLevel", false, &collected);
    TaskList tasks;
    // The test needs both flags of the item: one that play has hidden, or has not changed, still
    // gets its Hide task, and so does a node without an item.
    for (const QUTask& task : collected) {
        // A node that play has shown stays shown.
        if (task.kind == 1 && (task.taskID == "Hide" || task.taskID == "hide"))
            if (const QUItem* item = FindItem(task.destID); item && item->changed && item->nodeVisible)
                continue;
        tasks.push_back(task);
    }
    RunTasks(tasks, false);
}

void QUItemManager::RunAllFindExitTasks() { RunTasks(levels->GetLevelTasks("", "allFindExit"), false); }

void QUItemManager::SetNodeVisible(const std::string& nodeName, bool visible)
{
    // The zoom zones are asked first; the map's node is touched only when there are no zones or
    // they do not take the name.
    ComplexNodeManager* zones = ComplexNodeManager::Peek();
    if (!zones || !zones->SetNodeVisible(nodeName, visible))
        if (Node* node = gameMap ? gameMap->GetNode(nodeName) : nullptr)
            node->SetVisible(visible);
    // The record is kept even if no node was found above, so the item can hold a visibility for a
    // node that is not on the map now. Targets are queued for preloading only when the item is
    // shown.
    if (QUItem* item = FindItem(nodeName)) {
        item->nodeVisibleSet = true;
        item->nodeVisible = visible;
        item->changed = true;
        saveRequested = true;
        if (MapPreloader* preloader = visible ? MapPreloader::Peek() : nullptr)
            preloader->EnqueueItemTargets(nodeName);
    }
}

void QUItemManager::SetItemOverState(const std::string& itemId, const std::string& state)
{
    // Looked up as every state change is: the item's level becomes active,
    // so that the saved game keeps the change.
    QUItem* item = GetItem(itemId);
    if (!item)
        return;
    item->SetOverState(state);
    item->changed = true;
    if (MapPreloader* preloader = MapPreloader::Peek())
        preloader->EnqueueItemTargets(itemId);
    saveRequested = true;
}

// Works like SetItemOverState, except that a click state queues nothing for preloading.
void QUItemManager::SetItemClickState(const std::string& itemId, const std::string& state)
{
    QUItem* item = GetItem(itemId);
    if (!item)
        return;
    item->SetClickState(state);
    item->changed = true;
    saveRequested = true;
}

// The node moves before the item is looked up, so false means either that there was no node or
// that it moved with no item to record it.
bool QUItemManager::SetItemNodePosition(Node* node, float x, float y)
{
    if (!node)
        return false;
    node->SetPosition(x, y, node->GetZ());
    QUItem* item = GetItem(node->name);
    if (!item)
        return false;
    // The record holds whole numbers while the node keeps the fraction: an x of 12.9 is recorded
    // as 12.
    item->changePosX = TruncateToInt(x);
    item->changePosY = TruncateToInt(y);
    item->posChanged = true;
    // A Z of -1 is not recorded, so an earlier changePosZ stays.
    if (node->GetZ() != -1)
        item->changePosZ = node->GetZ();
    item->changed = true;
    saveRequested = true;
    return true;
}

// Takes three words. "restart" clears the counters, item groups and levels of the active game
// type, then saves and loads again; "reset" clears those of every type along with the player's
// defaults and diary, and saves; "new" saves first, clears every type, may switch to playerName
// and then loads.
bool QUItemManager::RestartGame(const std::string& mode, const std::wstring& playerName)
{
    const bool restart = mode == "restart";
    const bool fresh = mode == "new";
    const bool reset = mode == "reset";
    // An unknown word would reset the game in memory and let the next save
    // wipe the player's progress.
    if (!restart && !fresh && !reset) {
        LogWarning("Game: Unknown restart mode: " + mode);
        return false;
    }
    UserPlayersManager* players = UserPlayersManager::Peek();
    auto player = players ? players->GetCurrentPlayer() : nullptr;
    // Without a player the normal game is assumed. Type 0 is the normal game, 1 the extra one, and
    // -1 switches off the type filters below.
    const bool normalGame = !player || player->mActiveGameID == "normal";
    const int gameType = restart ? (normalGame ? 0 : 1) : -1;

    if (MapPreloader* preloader = MapPreloader::Peek())
        preloader->RequestReset();
    if (DCManager* commands = DCManager::Instance())
        commands->FinishAll();
    // Has to come before the clearing below and before the switch of player, so that the save
    // holds the game as it was played.
    if (fresh)
        SaveGame("");
    if (boardView)
        boardView->ResetCameras(true);
    InitQItemLoad(true, gameType);
    // Names are gathered first and deleted after the loop, because removing an entry from the map
    // being walked would break the iteration.
    std::vector<std::string> temporary;
    for (auto& [name, counter] : counters) {
        if (gameType != -1 && levels->GetLevelGameType(counter->levelID) != gameType)
            continue;
        if (counter->temporary)
            temporary.push_back(name);
        else
            counter->Reset();
    }
    for (const std::string& name : temporary)
        DeleteCounter(name);
    ClearInventories();
    foundItems.clear();
    playerTasks.Clear();
    GameMoments::Publish(moment::TaskListCleared {});
    for (auto& [levelId, sets] : hoGroups) {
        if (gameType != -1 && levels->GetLevelGameType(levelId) != gameType)
            continue;
        for (auto& [setId, groups] : sets)
            for (auto& [name, group] : groups) {
                group.found = false;
                // A group that lists no items counts as one thing to find; a group of three starts
                // at 3 again.
                group.count = group.items.empty() ? 1 : int(group.items.size());
                for (auto& [itemId, entry] : group.items)
                    entry.found = false;
            }
    }
    // The completed mark is cleared only for a level whose Reset answers true for this game type.
    for (auto& [levelId, level] : levels->levels)
        if (level->Reset(gameType))
            level->completed = false;
    if (reset && player) {
        player->ResetGameDefaults();
        if (Document* diary = Document::DiaryInstance())
            diary->ResetProgress();
    }
    if (restart && player)
        player->ResetForRestart();
    if (PlaylistManager* playlists = PlaylistManager::Peek())
        playlists->Stop("");
    if (SoundManager* sound = SoundManager::Peek()) {
        sound->StopChannel("Sound");
        sound->StopChannel("Voice");
    }
    // A new game counts from 0 again (a loaded game brings its own).
    if (Score* score = Score::Peek(); score && (fresh || restart))
        score->Reset();
    if (reset || restart) {
        // The bonus game starts at its own first level.
        auto now = players ? players->GetCurrentPlayer() : nullptr;
        // The first level is made active before the save, so the saved game starts there and the
        // load that follows for "restart" finds it.
        levels->SetActiveLevel(!now || now->mActiveGameID == "normal" ? levels->firstLevelId
                                                                      : levels->GetExtraGameFirstLevel());
        SaveGame("");
    } else if (!playerName.empty() && players) {
        players->SetCurrentPlayer(playerName);
    }
    if (Facebook* publisher = Facebook::Peek()) {
        publisher->Reset();
        publisher->OnGameRestart();
    }
    // "reset" does not load: it goes on with the state cleared in memory and saved above.
    if (fresh || restart)
        LoadGameState("", "", "currentPlayer", true);
    return true;
}

// Switches the current player between the extra and the normal game and loads that game's state.
// Unlike RestartGame it resets no counters, item groups or levels itself. The answer is true even
// when there is no current player.
bool QUItemManager::PlayCurrentPlayerGame(bool extra)
{
    if (MapPreloader* preloader = MapPreloader::Peek())
        preloader->RequestReset();
    if (DCManager* commands = DCManager::Instance())
        commands->FinishAll();
    if (boardView)
        boardView->ResetCameras(true);
    ClearInventories();
    playerTasks.Clear();
    GameMoments::Publish(moment::TaskListCleared {});
    UserPlayersManager* players = UserPlayersManager::Peek();
    if (auto player = players ? players->GetCurrentPlayer() : nullptr) {
        if (Document* diary = Document::DiaryInstance())
            diary->ResetProgress();
        // Set before the item group is selected and the game is loaded, so that both run with the
        // new game ID in place.
        player->mActiveGameID = extra ? "extra" : "normal";
        player->SelectActiveHOItemGroup();
    }
    if (Facebook* publisher = Facebook::Peek())
        publisher->Reset();
    if (PlaylistManager* playlists = PlaylistManager::Peek())
        playlists->Stop("");
    LoadGameState("", "", "currentPlayer", true);
    return true;
}

// Does nothing outside Hog and Frog. Hog marks no single items: it scores the scene as completed
// and runs the "allFind" tasks. Frog goes through the unfound entries one by one.
void QUItemManager::FindAllItems()
{
    if (gameMode != GameMode::Hog && gameMode != GameMode::Frog)
        return;
    if (gameMode == GameMode::Hog) {
        TaskList tasks = levels->GetLevelTasks("", "allFind");
        if (Score* score = Score::Peek())
            score->OnHOCompleted();
        RunTasks(tasks, false);
        return;
    }
    // Find-the-pieces: every unfound entry of the current set whose node is
    // shown is found.
    for (const std::string& itemId : CollectHOItems(-1, "", false)) {
        Node* node = gameMap ? gameMap->GetNode(itemId) : nullptr;
        if (!node || !node->visible || !node->registered)
            continue;
        // Only an entry that was really marked is hidden. The item's record is changed along with
        // the node, and the node is hidden even when it has no item; the list is rebuilt after
        // each find.
        if (MarkHOItemFound(itemId, "") > 0) {
            if (QUItem* item = FindItem(itemId)) {
                item->nodeVisibleSet = true;
                item->nodeVisible = false;
                item->changed = true;
            }
            node->SetVisible(false);
            RebuildHOList();
        }
    }
}
