/*
 * Moves coins between their homes and two pans, while rules_ decides what a drop means. Init
 * collects the nodes into coins_ and byNode_. From then on OnUpdate moves the held coin with the
 * mouse and notes in overPan_ and targetSide_ which pan it touches, and the next OnMouseDown acts
 * on that through Take, Put or ReturnHeld. Finished weighings run quest tasks that can take the
 * level away, so RunTechTasks must be checked before anything else is touched. Finish and
 * AutoSolve both settle loose coins, shut off input and ask for completion.
 */
#include "minigames/MGBalance.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

namespace {

using Weighings = BalanceWeighings;


// Gives an empty id without a level manager, so LevelStillHere can compare ids with no null check.
std::string CurrentLevelId()
{
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->currentLevelId : std::string();
}

} // namespace

MGBalance::MGBalance()
{
    mPressEnabled = true;
    mHoverEnabled = true;
}

MGBalance::~MGBalance() = default;

std::unique_ptr<MGPuzzleItem> MGBalance::MakeItem(Node* node)
{
    auto item = std::make_unique<MGPuzzleItem>(node, CurrentMap());
    item->Init(true);
    return item;
}

void MGBalance::Init()
{
    // Starting from the released state lets Init run again, and means that an early return below
    // leaves playable_ false.
    Release();
    QUItemManager* quest = Quest();
    LMap* map = CurrentMap();
    // Entered in quest mode the puzzle stays inert.
    if (!quest || !map || quest->gameMode == GameMode::Quest)
        return;
    // Kept for LevelStillHere, which compares it with the current id after tasks have run.
    levelId_ = CurrentLevelId();
    mPressEnabled = mHoverEnabled = true;
    coinsLayer_ = VarDB::Instance()->GetInt("MGLogic_Coins_Layer", 9);
    rules_.Reset();
    holding_ = overPan_ = false;

    // Every node of the table, looked up first: one missing leaves the
    // puzzle inert.
    std::vector<std::string> names = { "t_CollisionL", "t_CollisionR", "t_CollisionNode" };
    for (int i = 0; i < Weighings::kStageCoins; ++i)
        names.push_back(Weighings::StageCoinName(i));
    for (int i = 0; i < kFakeCoins; ++i)
        names.push_back(Weighings::FakeCoinName(i));
    // Taken before the loop because the loop itself grows names; testing against names.size()
    // would never end. The first three names are the pans and the probe, which have no companion.
    const size_t coinNames = names.size();
    for (size_t i = 3; i < coinNames; ++i)
        names.push_back("t_" + names[i]);
    std::map<std::string, Node*> nodes;
    bool complete = true;
    // The search goes on after a miss so that the log names all missing nodes at once.
    for (const std::string& name : names) {
        Node* node = FindNode(name);
        if (!node) {
            LogWarning("Game: MGLogic: the level has no " + name + "; the coin balance cannot be played");
            complete = false;
        }
        nodes[name] = node;
    }
    // A missing quest item is only logged: the coins can still be played.
    if (!quest->FindItem(kTechItem))
        LogWarning(std::string("Game: MGLogic: the level has no quest item ") + kTechItem
            + "; the weighings show nothing");
    if (!complete)
        return;

    zones_[Weighings::kLeft].Reset(nodes["t_CollisionL"]);
    zones_[Weighings::kRight].Reset(nodes["t_CollisionR"]);
    probe_.Reset(nodes["t_CollisionNode"]);
    probeItem_ = MakeItem(nodes["t_CollisionNode"]);
    // held_ and the two hovered pointers point into coins_, so it must not grow once play has
    // begun. It is filled here and emptied in Release, which also clears those pointers.
    coins_.reserve(size_t(Weighings::kStageCoins + kFakeCoins));
    for (int i = 0; i < Weighings::kStageCoins + kFakeCoins; ++i) {
        const bool stage = i < Weighings::kStageCoins;
        const std::string name
            = stage ? Weighings::StageCoinName(i) : Weighings::FakeCoinName(i - Weighings::kStageCoins);
        // dropLayer_ has two entries, so coins of weighing 2 set none; Put tests the same bound
        // before reading it.
        Node* node = nodes[name];
        // The drop layer of a weighing ends as its right coin's layer + 1.
        if (stage && Weighings::WeighingOf(i) < 2)
            dropLayer_[Weighings::WeighingOf(i)] = node->layer + 1;
        Coin coin;
        coin.id.kind = stage ? Weighings::Coin::Stage : Weighings::Coin::Fake;
        coin.id.index = stage ? i : i - Weighings::kStageCoins;
        coin.item = MakeItem(node);
        coin.companion = MakeItem(nodes["t_" + name]);
        // A node named twice in the table is the same coin.
        if (byNode_.emplace(node, coins_.size()).second)
            coins_.push_back(std::move(coin));
    }
    // Set last, once the zones, the probe and the coins are in place; the mouse and update
    // handlers do nothing before that.
    playable_ = true;
}

void MGBalance::Release()
{
    byNode_.clear();
    coins_.clear();
    for (NodeHandle& zone : zones_)
        zone.Reset();
    probe_.Reset();
    probeItem_.reset();
    // These point into coins_, which has just been cleared.
    held_ = hoveredStage_ = hoveredFake_ = nullptr;
    holding_ = overPan_ = false;
    rules_.Reset();
    solvedAt_.Clear();
    playable_ = false;
}

MGBalance::Coin* MGBalance::Find(Node* node)
{
    if (!node)
        return nullptr;
    auto found = byNode_.find(node);
    return found == byNode_.end() ? nullptr : &coins_[found->second];
}

// Needed by Put, where the rules name the pushed coin by id and not by node.
MGBalance::Coin* MGBalance::Find(const BalanceWeighings::Coin& id)
{
    for (Coin& coin : coins_)
        if (coin.id == id)
            return &coin;
    return nullptr;
}

// The item still belongs to coins_, so the pointer must not be kept beyond Release.
MGPuzzleItem* MGBalance::CoinItem(Node* node) const
{
    auto found = byNode_.find(node);
    return found == byNode_.end() ? nullptr : coins_[found->second].item.get();
}

MGPuzzleItem* MGBalance::CompanionItem(Node* node) const
{
    auto found = byNode_.find(node);
    return found == byNode_.end() ? nullptr : coins_[found->second].companion.get();
}

bool MGBalance::LevelStillHere() const
{
    // The two tests cover different cases: another level changes the id, while a restart of the
    // same level shows in the lost probe node. An unplayable puzzle has no probe, so there the id
    // alone decides.
    return (!playable_ || probe_.Get()) && CurrentLevelId() == levelId_;
}

bool MGBalance::RunTechTasks(const std::string& tasks)
{
    // A press or a skip reaches the puzzle from the registry, which holds a
    // level change or a restart asked by these tasks until the call is over;
    // a change that happened at once has taken the level's nodes.
    if (QUItemManager* quest = Quest())
        quest->RunItemTasks(kTechItem, tasks, 0, false);
    return LevelStillHere();
}

void MGBalance::SetCoinLayer(Coin& coin, int layer)
{
    coin.item->SetLayer(layer);
    coin.companion->SetLayer(layer);
}

// Sets just the targets; the Update calls in OnUpdate do the moving. returnToHomeLayer marks the
// coin as on its way until it lands, which SettleCoins relies on, and Take clears it when the coin
// is caught.
void MGBalance::SendHome(Coin& coin)
{
    for (MGPuzzleItem* item : { coin.item.get(), coin.companion.get() }) {
        item->SetLayer(coinsLayer_);
        item->motion.targetX = item->motion.homeX;
        item->motion.targetY = item->motion.homeY;
        item->returnToHomeLayer = true;
    }
}

void MGBalance::OnUpdate(int x, int y, bool /*inputFree*/)
{
    QUItemManager* quest = Quest();
    if (!playable_ || GameHeld() || !quest || quest->gameMode == GameMode::Quest)
        return;
    // Stored even with no coin in hand, because Take puts a fresh coin at this position.
    mouseX_ = float(x);
    mouseY_ = float(y);
    if (holding_ && held_) {
        held_->item->SetPosition(-1, mouseX_, mouseY_, 0);
        held_->companion->SetPosition(-1, mouseX_, mouseY_, 0);
        probeItem_->SetPosition(-1, mouseX_, mouseY_, 0);
        // Worked out anew each frame for the next click. If the probe touches both pans, the left
        // one wins because it is tested first.
        overPan_ = false;
        for (int side : { Weighings::kLeft, Weighings::kRight })
            if (ItemsOverlap(probe_.Get(), zones_[side].Get())) {
                overPan_ = true;
                targetSide_ = side;
                break;
            }
    }
    probeItem_->Update();
    // Coins of finished weighings stay as they lie.
    const int firstLive = rules_.Placed() / 2;
    for (Coin& coin : coins_) {
        if (coin.id.kind == Weighings::Coin::Stage && Weighings::WeighingOf(coin.id.index) < firstLive)
            continue;
        coin.item->Update();
        coin.companion->Update();
    }
}

void MGBalance::OnMouseDown(Node* node, int button)
{
    if (!playable_)
        return;
    if (button == 1) {
        ReturnHeld();
        return;
    }
    if (button != 0)
        return;
    // With a coin in hand the clicked node does not matter, only whether the last OnUpdate found
    // the probe over a pan.
    if (holding_ && overPan_) {
        Put();
    } else if (!holding_) {
        if (Coin* coin = Find(node))
            Take(*coin);
    } else {
        ReturnHeld();
    }
}

void MGBalance::Take(Coin& coin)
{
    if (!rules_.Take(coin.id))
        return; // a coin of a finished weighing
    holding_ = true;
    for (MGPuzzleItem* item : { coin.item.get(), coin.companion.get() }) {
        item->SetPosition(-1, mouseX_, mouseY_, 0);
        item->SetLayer(coinsLayer_);
        // Caught on its way home: it lands where it is dropped.
        item->returnToHomeLayer = false;
    }
    // overPan_ is still false here, since whatever ends a hold clears it. A second click before
    // the next OnUpdate therefore sends the coin home.
    probeItem_->SetPosition(-1, mouseX_, mouseY_, 0);
    held_ = &coin;
    coin.item->SetHighlight(false);
    PlaySound("MGLogic_take");
}

void MGBalance::Put()
{
    Coin& coin = *held_;
    const int side = targetSide_;
    // Read before rules_.Put, which may finish the weighing; the drop layer below belongs to the
    // weighing the coin was dropped in.
    const int weighing = rules_.Weighing();
    PlaySound("MGLogic_put");
    Node* zone = zones_[side].Get();
    const float zx = zone ? zone->GetPosX() : mouseX_;
    const float zy = zone ? zone->GetPosY() : mouseY_;
    // The coin snaps to the pan's own position, wherever over the pan it was let go.
    for (MGPuzzleItem* item : { coin.item.get(), coin.companion.get() }) {
        item->SetPosition(-1, zx, zy, 0);
        item->SetLayer(item->homeLayer);
    }
    const Weighings::Drop drop = rules_.Put(coin.id, side);
    if (drop.pushed)
        if (Coin* pushed = Find(drop.pushed))
            SendHome(*pushed);
    // The hold ends before any task runs, because after a lost level the method has to return
    // without touching its members.
    held_ = nullptr;
    holding_ = false;
    overPan_ = false;
    if (drop.counted) {
        coin.item->SetHighlight(false);
        // The coin takes this step here because OnUpdate passes over the coins of a finished
        // weighing.
        coin.item->Update();
        if (drop.finished >= 0) {
            if (!RunTechTasks(Weighings::WeighingTask(drop.finished)))
                return;
            if (rules_.Solved())
                Finish();
        }
    } else if (drop.wrong && weighing < 2) {
        // Wrong coins of the first two weighings lie one layer above the right coin; in the third
        // the home layer set above stays.
        SetCoinLayer(coin, dropLayer_[weighing]);
    }
}

// Also reached by a right click with empty hands, when it does no more than clear overPan_.
void MGBalance::ReturnHeld()
{
    overPan_ = false;
    if (!held_)
        return;
    holding_ = false;
    SendHome(*held_);
    held_->item->SetHighlight(false);
    held_ = nullptr;
}

void MGBalance::OnMouseOver(Node* node)
{
    if (!playable_ || holding_)
        return;
    if (!node) {
        if (hoveredStage_) {
            hoveredStage_->item->SetHighlight(false);
            hoveredStage_ = nullptr;
        } else if (hoveredFake_) {
            hoveredFake_->item->SetHighlight(false);
            hoveredFake_ = nullptr;
        }
        return;
    }
    Coin* coin = Find(node);
    Coin* stage = coin && coin->id.kind == Weighings::Coin::Stage ? coin : nullptr;
    if (stage != hoveredStage_) {
        if (stage) {
            // Straight from one coin to the next: the first one's glow goes.
            if (hoveredStage_)
                hoveredStage_->item->SetHighlight(false);
            stage->item->SetHighlight(true);
            hoveredStage_ = stage;
        }
        return;
    }
    Coin* fake = coin && coin->id.kind == Weighings::Coin::Fake ? coin : nullptr;
    if (fake && fake != hoveredFake_) {
        if (hoveredFake_)
            hoveredFake_->item->SetHighlight(false);
        fake->item->SetHighlight(true);
        hoveredFake_ = fake;
    }
}

void MGBalance::SettleCoins()
{
    for (Coin& coin : coins_) {
        // The item's flag speaks for its companion too, as SendHome and Take set both alike. Coins
        // resting on a pan have it cleared and stay there.
        if (&coin != held_ && !coin.item->returnToHomeLayer)
            continue;
        for (MGPuzzleItem* item : { coin.item.get(), coin.companion.get() }) {
            item->returnToHomeLayer = false;
            item->Reset();
        }
        coin.item->SetHighlight(false);
    }
    held_ = nullptr;
    holding_ = overPan_ = false;
}

void MGBalance::Finish()
{
    SettleCoins();
    SetAllInput(false);
    if (QUItemManager* quest = Quest())
        quest->SetGameMode(GameMode::Quest, true);
    // OnUpdate returns early in quest mode, so completion is asked for here and not left to a
    // later frame.
    solvedAt_.Take(Now());
    CompleteWhenDue(solvedAt_, true, kAtOnce);
}

void MGBalance::AutoSolve()
{
    // The fake coins go back home at once; so do the coin in hand and
    // coins on their way home, which no frame would step any more.
    for (Coin& coin : coins_)
        if (coin.id.kind == Weighings::Coin::Fake) {
            coin.item->Reset();
            coin.companion->Reset();
            coin.item->returnToHomeLayer = coin.companion->returnToHomeLayer = false;
        }
    SettleCoins();
    // Runs even when the table was incomplete: coins_ is then empty and LevelStillHere does
    // without the probe. The loop stops at the first task list that takes the level away.
    for (const std::string& tasks : rules_.Skip())
        if (!RunTechTasks(tasks))
            return;
    SetAllInput(false);
    solvedAt_.Take(Now());
    CompleteWhenDue(solvedAt_, true, kAtOnce);
    if (QUItemManager* quest = Quest())
        quest->SetGameMode(GameMode::Quest, true);
}
