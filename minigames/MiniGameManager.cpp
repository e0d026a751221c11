/*
 * Keeps the registered puzzles and drives the one whose level is open. RegisterMiniGames fills the
 * registry, SetActiveMiniGame looks up a level id and starts or stops accordingly, and each Update
 * passes on input, steps the puzzle, takes its completion and handles skip requests. Puzzle code
 * may itself ask for another level, so while busy_ is above zero SetActiveMiniGame only records
 * the request, and ApplyPending carries it out later. The registry owns the puzzles; running_ and
 * dragGroup_ merely point into it.
 */
#include "minigames/MiniGameManager.h"

#include "app/NextChange.h"
#include "app/SystemDebug.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Rendering.h"
#include "engine/window/Window.h"
#include "minigames/MGBalance.h"
#include "minigames/MGBlocks.h"
#include "minigames/MGCage.h"
#include "minigames/MGCatch.h"
#include "minigames/MGColors.h"
#include "minigames/MGFontain.h"
#include "minigames/MGCode.h"
#include "minigames/MGCogwheel.h"
#include "minigames/MGFullboard.h"
#include "minigames/MGRaysropes.h"
#include "minigames/MGChain.h"
#include "minigames/MGLens.h"
#include "minigames/MGLightall.h"
#include "minigames/MGPentamino.h"
#include "minigames/MGSimon.h"
#include "minigames/MGSumSquare.h"
#include "minigames/MGTag.h"
#include "minigames/MGTubes.h"
#include "minigames/MGValves.h"
#include "quest/Score.h"
#include "scene/GameModes.h"
#include "quest/GamePort.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <cmath>
#include <unordered_map>

namespace {

// Gives each puzzle class the same signature, so the table can hold plain function pointers.
template <class T>
std::unique_ptr<MiniGame> Make()
{
    return std::make_unique<T>();
}

// Counts a call into the running puzzle; a start or stop asked during it
// waits until the outermost call is over.
class BusyGuard {
public:
    // Guards nest: Update raises the depth to 1 and RunCompleteTasks inside it to 2. Leaving the
    // tasks goes back to 1, so a request still waits until Update's own block ends.
    explicit BusyGuard(int& depth) : depth_(depth) { ++depth_; }
    ~BusyGuard() { --depth_; }
    // A copy would lower the depth a second time when destroyed.
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    int& depth_;
};

} // namespace

const std::vector<MiniGameEntry>& MiniGameTable()
{
    // The level ids the puzzles run under, in registration order. The
    // tubes puzzle runs as "MGPipesdoor", the chain puzzle as "MGCastle"
    // and the coin balance as "MGLogic". Puzzles without a maker are not
    // built yet.
    static const std::vector<MiniGameEntry> table = {
        { "MGCage", &Make<MGCage> },
        { "MGLens", &Make<MGLens> },
        { "MGCogwheel", &Make<MGCogwheel> },
        { "MGFontain", &Make<MGFontain> },
        { "MGPipesdoor", &Make<MGTubes> },
        { "MGCastle", &Make<MGChain> },
        { "MGBlocks", &Make<MGBlocks> },
        { "MGLightall", &Make<MGLightall> },
        { "MGSimon", &Make<MGSimon> },
        { "MGSumSquare", &Make<MGSumSquare> },
        { "MGColors", &Make<MGColors> },
        { "MGFullboard", &Make<MGFullboard> },
        { "MGLogic", &Make<MGBalance> },
        { "MGValves", &Make<MGValves> },
        { "MGTag", &Make<MGTag> },
        { "MGRaysropes", &Make<MGRaysropes> },
        { "MGCode", &Make<MGCode> },
        { "MGPentamino", &Make<MGPentamino> },
        { "MGCatch", &Make<MGCatch> },
    };
    return table;
}

void RegisterMiniGames()
{
    MiniGameManager* manager = MiniGameManager::Instance();
    if (!manager)
        return;
    for (const MiniGameEntry& entry : MiniGameTable())
        if (entry.make)
            manager->Register(entry.name, entry.make());
}

MiniGameManager::MiniGameManager() = default;

MiniGameManager::~MiniGameManager() { Clear(); }

void MiniGameManager::Clear()
{
    // The puzzles' nodes belong to the map: nothing here touches them.
    nodes.clear();
    // These point into the registry's puzzles, so they are dropped before the puzzles are deleted.
    // Stop is not called here.
    running_ = nullptr;
    dragGroup_ = nullptr;
    dragCandidate_.Reset();
    dragging_ = false;
    registry_.clear();
}

void MiniGameManager::Register(const std::string& name, std::unique_ptr<MiniGame> game)
{
    // The old entry goes even when the new game is null, so registering null removes the name. A
    // running puzzle is stopped before its deletion, or running_ would dangle.
    auto found = registry_.find(name);
    if (found != registry_.end()) {
        if (running_ == found->second.get())
            StopRunning();
        registry_.erase(found);
    }
    if (!game)
        return;
    game->mName = name;
    registry_[name] = std::move(game);
}

// The registry keeps ownership: the pointer holds until the name is registered again or Clear
// runs. An unknown name gives null.
MiniGame* MiniGameManager::Find(const std::string& name) const
{
    auto found = registry_.find(name);
    return found == registry_.end() ? nullptr : found->second.get();
}

void MiniGameManager::SetActiveMiniGame(const std::string& levelId)
{
    // Only the latest level id is kept: of two requests made during one call, the second alone is
    // carried out.
    if (busy_ > 0) {
        pending_ = true;
        pendingLevel_ = levelId;
        return;
    }
    if (MiniGame* game = Find(levelId)) {
        QUItemManager* quest = QUItemManager::Peek();
        if (quest && quest->gameMode != GameMode::Mini)
            LogWarning("Game: Minigame level " + levelId + " is not in game mode mini");
        // Set before the start, because RunCompleteTasks builds the task name from it. levelId may
        // refer to pendingLevel_, which a request made during Start overwrites, so do not read it
        // after StartMiniGame.
        activeName_ = levelId;
        StartMiniGame(game);
    } else if (running_) {
        StopRunning();
    }
}

void MiniGameManager::ApplyPending()
{
    if (busy_ > 0 || !pending_)
        return;
    // Cleared first, so a request made while this one is carried out is recorded anew and not
    // lost.
    pending_ = false;
    SetActiveMiniGame(pendingLevel_);
}

void MiniGameManager::ForgetDrag()
{
    dragCandidate_.Reset();
    dragGroup_ = nullptr;
    dragging_ = false;
}

void MiniGameManager::StopRunning()
{
    if (!running_)
        return;
    // All of this is cleared before Stop, so code that Stop calls back into finds no running
    // puzzle and no drag.
    nodes.clear();
    ForgetDrag();
    MiniGame* game = running_;
    running_ = nullptr;
    BusyGuard guard(busy_);
    game->Stop();
}

void MiniGameManager::StartMiniGame(MiniGame* game)
{
    // Starting the puzzle that already runs therefore restarts it with freshly collected nodes.
    StopRunning();
    if (!game)
        return;
    running_ = game;
    skipPressed_ = false;
    // Must come before Start, which receives a pointer to the list.
    CollectNodes();
    {
        BusyGuard guard(busy_);
        game->Start(&nodes);
    }
    completeTasksRun = false;
    // The guard's block has closed, so a level change asked during Stop or Start can now go ahead.
    ApplyPending();
}

void MiniGameManager::CollectNodes()
{
    if (!running_ || !map)
        return;
    Rendering* rendering = Rendering::Peek();
    // The order decides who gets a click: FindNodeAt returns the first match, so layer 12 wins
    // over layer 3.
    for (int layer = 12; layer >= 3; --layer) {
        const std::vector<Node*>& layerNodes = map->GetLayer(layer);
        // Topmost first: the reverse of the layer's drawing order where the
        // renderer knows it, else of the map's z order.
        std::vector<Node*> order;
        std::vector<ENG_RenderingObject*> drawn;
        if (rendering)
            drawn = rendering->DrawingOrder(layer);
        if (!drawn.empty()) {
            // With layer nodes A, B, C of which the renderer draws B, then A, the order becomes A,
            // B, C. Erasing each match keeps a node from entering twice and leaves just the
            // undrawn ones for the second loop.
            std::unordered_map<const ENG_RenderingObject*, Node*> byEntity;
            for (Node* node : layerNodes)
                byEntity.emplace(&node->entity, node);
            for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
                if (auto found = byEntity.find(*it); found != byEntity.end()) {
                    order.push_back(found->second);
                    byEntity.erase(found);
                }
            // Nodes the renderer does not draw, after them.
            for (auto it = layerNodes.rbegin(); it != layerNodes.rend(); ++it)
                if (byEntity.count(&(*it)->entity))
                    order.push_back(*it);
        } else {
            order.assign(layerNodes.rbegin(), layerNodes.rend());
        }
        // In a start, AcceptNode is asked before the puzzle's Start has run.
        for (Node* node : order)
            if (running_->AcceptNode(node))
                nodes.emplace_back(node);
    }
}

Node* MiniGameManager::FindNodeAt(int x, int y)
{
    ENG_Entity2d* cursor = GamePort::Current().PlayCursor();
    for (const NodeHandle& handle : nodes) {
        Node* node = handle.Get();
        if (!node || !node->visible || !node->registered || !node->hitMask)
            continue;
        // Without a play cursor this test is skipped and the point alone decides.
        if (cursor && !node->CollidesWith("cursorPlay", cursor))
            continue;
        if (node->ContainsPoint(float(x), float(y)))
            return node;
    }
    return nullptr;
}

void MiniGameManager::Update(int x, int y, bool inputFree)
{
    // Handlers may change running_, so the puzzle is held in a local and compared with running_
    // before later steps.
    MiniGame* game = running_;
    if (!game)
        return;
    // A puzzle's pieces may move, and its rules wait, on the frames' time.
    PassChanges().Unknown();
    {
        BusyGuard guard(busy_);
        if (inputFree) {
            HandleInput(x, y);
            // The start hold ends only after an input pass, so the handlers of that pass still run
            // under it.
            if (running_ == game && game->JustStarted())
                game->ReleaseStartHold();
        } else if (dragging_) {
            // Input was taken away during a drag: it ends where the group stands, without a last
            // move.
            game->OnDragEnd();
            ForgetDrag();
        }
        if (running_ == game && !pending_)
            game->Update(x, y, inputFree);
        // Taken even when a level change is waiting, so the score still counts it;
        // OnPuzzleCompleted then leaves out the tasks.
        if (bool counted = false; game->TakeCompletion(counted))
            OnPuzzleCompleted(*game, counted);
        // The hint button pressed in skip mode: the skip dialog, and the
        // button is released again.
        QUItemManager* quest = QUItemManager::Peek();
        const bool mini = quest && quest->gameMode == GameMode::Mini;
        GamePort& port = GamePort::Current();
        const bool hintPressed = port.HintButtonArmed() && mini;
        if (skipPressed_ || hintPressed) {
            // Dropped whether or not the dialog opens, so a press outside mini mode does not open
            // it later.
            skipPressed_ = false;
            if (running_ == game && !pending_ && mini)
                game->ShowSkipDialog();
            if (hintPressed && port.HintButtonArmed())
                port.ReleaseHintButton();
        }
    }
    // Stays outside the block: with the guard still alive, ApplyPending would return at once.
    ApplyPending();
}

void MiniGameManager::HandleInput(int x, int y)
{
    MiniGame* game = running_;
    if (!game || !engine || !engine->input)
        return;
    ENG_Input& input = *engine->input;
    bool looked = false;
    Node* under = nullptr;
    // The hit test runs at most once per pass, and only when needed. The flag tells a miss (null)
    // from a test not yet made.
    auto nodeUnder = [&]() {
        if (!looked) {
            looked = true;
            under = FindNodeAt(x, y);
        }
        return under;
    };
    // Each step asks again whether the puzzle still runs: a handler may
    // have asked for a level change.
    auto still = [&]() { return running_ == game && !pending_; };

    // The handlers' second argument is 0 for left, 1 for right, 2 for wheel up and 3 for wheel
    // down.
    if (input.mouse[EngineMouse::Left].pressed) {
        if (game->mPressEnabled)
            game->MouseDown(nodeUnder(), 0);
        if (still() && game->mDragEnabled && nodeUnder() && game->CanDrag(nodeUnder())) {
            // A press only arms the candidate; the drag begins with the first move, which may come
            // in this same pass.
            dragCandidate_.Reset(nodeUnder());
            pressX_ = x;
            pressY_ = y;
        }
    }
    if (still() && input.mouse[EngineMouse::Right].pressed && game->mPressEnabled)
        game->MouseDown(nodeUnder(), 1);
    if (still() && input.mouse[EngineMouse::WheelUp].pressed && game->mWheelEnabled)
        game->OnMouseWheel(nodeUnder(), 2);
    if (still() && input.mouse[EngineMouse::WheelDown].pressed && game->mWheelEnabled)
        game->OnMouseWheel(nodeUnder(), 3);
    if (still() && input.mouse[EngineMouse::Left].released) {
        // The moves that came before the release belong to the drag: the
        // piece is carried to where the button went up before the puzzle
        // hears of the release, even when the drag began within this pass.
        if (input.mouseMoved && dragCandidate_.Get()) {
            if (!dragging_)
                StartDrag(*game, x, y, false);
            else
                FollowDrag(x, y, false);
        }
        // MouseUp comes before OnDragEnd, so the release handler runs while the drag is still in
        // place.
        if (still() && game->mReleaseEnabled)
            game->MouseUp(nodeUnder(), 0);
        if (still() && dragging_) {
            game->OnDragEnd();
            ForgetDrag();
        }
        // A press released without moving must not drag on the next move.
        dragCandidate_.Reset();
    }
    if (still() && input.mouse[EngineMouse::Right].released && game->mReleaseEnabled)
        game->MouseUp(nodeUnder(), 1);
    if (!still() || !input.mouseMoved)
        return;
    if (game->mHoverEnabled)
        game->MouseMove(nodeUnder());
    if (!still())
        return;
    // After a left release handled above, the candidate is empty and dragging_ is false, so this
    // part drags nothing.
    Node* candidate = dragCandidate_.Get();
    if (!candidate) {
        if (dragging_) {
            // The dragged node is gone.
            game->OnDragEnd();
            ForgetDrag();
        }
        return;
    }
    if (!dragging_)
        StartDrag(*game, x, y, true);
    else
        FollowDrag(x, y, true);
}

void MiniGameManager::StartDrag(MiniGame& game, int x, int y, bool putCursorBack)
{
    Node* candidate = dragCandidate_.Get();
    if (!candidate)
        return;
    // The group is grabbed where the button went down, so it keeps its
    // place under the pointer however far the first move went.
    game.BeginDrag(candidate, pressX_, pressY_);
    if (running_ != &game || pending_)
        return;
    game.OnDragBegin(candidate);
    if (running_ != &game || pending_)
        return;
    // Points at the puzzle's own member, so it must be forgotten before the puzzle is deleted.
    dragGroup_ = &game.drag;
    dragging_ = true;
    FollowDrag(x, y, putCursorBack);
}

void MiniGameManager::FollowDrag(int x, int y, bool putCursorBack)
{
    // The order of these tests matters: Follow does the moving, so it has to be called before the
    // checks that only concern the pointer.
    if (!dragGroup_ || dragGroup_->Follow(x, y) || !putCursorBack || !board || !engine || !engine->input)
        return;
    // The group could not follow: the pointer is put back onto it.
    ENG_Camera2d* camera = board->view.GetLayerCamera(14);
    // A missing camera or a zoom that is not finite counts as 1; converting a non-finite product
    // to int would be undefined.
    const float zoomX = camera && std::isfinite(camera->zoomX) ? camera->zoomX : 1.0f;
    const float zoomY = camera && std::isfinite(camera->zoomY) ? camera->zoomY : 1.0f;
    // From board to window units: currentX 100 at zoom 1.5 with boardOriginX 20 gives 150 + 20 =
    // 170.
    const int wx = int(std::trunc(float(dragGroup_->currentX) * zoomX)) + board->boardOriginX;
    const int wy = int(std::trunc(float(dragGroup_->currentY) * zoomY)) + board->boardOriginY;
    if (engine->window)
        engine->window->SetCursorPos(wx, wy);
    // The stored position is changed too, so later readers see the corrected place and not the one
    // the group could not reach.
    engine->input->mouseX = wx;
    engine->input->mouseY = wy;
}

void MiniGameManager::CancelDrag()
{
    // The puzzle gets OnDragEnd whether or not a drag is under way.
    if (running_)
        running_->OnDragEnd();
    ForgetDrag();
}

void MiniGameManager::OnPuzzleCompleted(MiniGame& game, bool counted)
{
    if (Score* score = Score::Peek(); score && counted) {
        score->ChangeIndexValue("MiniGameCompleted", 1, true, false);
        // For "MGTag" this raises "MGTag_Completed", while the task run for that level is
        // "MGTag_Complete".
        score->ChangeIndexValue(game.mName + "_Completed", 1, true, false);
    }
    // An uncounted completion runs the tasks too.
    if (running_ == &game && !pending_ && !completeTasksRun)
        RunCompleteTasks();
}

void MiniGameManager::RunCompleteTasks()
{
    const std::string taskName = activeName_ + "_Complete";
    // Set before the tasks run, so a completion reported from within them does not run them again.
    completeTasksRun = true;
    BusyGuard guard(busy_);
    if (runLevelTask) {
        runLevelTask(taskName);
        return;
    }
    QULevelManager* levels = QULevelManager::Peek();
    QUItemManager* quest = QUItemManager::Peek();
    if (levels && quest)
        quest->RunTasks(levels->GetLevelTasks("", taskName), false);
}
