#pragma once

#include "minigames/BalanceWeighings.h"
#include "minigames/MiniGame.h"
#include "scene/MGPuzzleItem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The coin balance ("MGLogic"): three weighings on a two-pan balance. A
// click picks a coin up (it follows the mouse), a click over a pan drops it
// there; a right click, or a left click away from both pans, sends it home.
// A weighing is done when both of its stage coins lie on their own pans:
// the level's quest item "MG_Logic_Tech" then runs "Stage_1" .. "Stage_3",
// which show the balance and its result; after the third the puzzle is
// solved and the scene goes back to quest mode. Each coin has a companion
// node ("t_" + its name) that moves with it. Without every node of the
// table the puzzle stays inert; entered in quest mode it stays inert too.
class MGBalance : public MiniGameAdd {
public:
    static constexpr const char* kTechItem = "MG_Logic_Tech";
    static constexpr int kFakeCoins = 12;

    MGBalance();
    ~MGBalance() override;

    bool CanDrag(Node*) override { return true; }
    bool AcceptNode(Node*) override { return true; }
    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    const BalanceWeighings& Rules() const { return rules_; }
    bool Playable() const { return playable_; }
    bool Holding() const { return holding_; }
    bool OverPan() const { return overPan_; }
    int TargetSide() const { return targetSide_; }
    // The coin's puzzle item (null when the puzzle has none of that node).
    MGPuzzleItem* CoinItem(Node* node) const;
    MGPuzzleItem* CompanionItem(Node* node) const;

private:
    struct Coin {
        BalanceWeighings::Coin id;
        std::unique_ptr<MGPuzzleItem> item;
        std::unique_ptr<MGPuzzleItem> companion;
    };

    Coin* Find(Node* node);
    Coin* Find(const BalanceWeighings::Coin& id);
    std::unique_ptr<MGPuzzleItem> MakeItem(Node* node);
    void Take(Coin& coin);
    void Put();
    void ReturnHeld();
    void SendHome(Coin& coin);
    void SetCoinLayer(Coin& coin, int layer);
    // Runs the item's tasks; false when they took the puzzle's level away
    // (a level change or a restart of the puzzle happened meanwhile), after
    // which nothing of the level may be touched.
    bool RunTechTasks(const std::string& tasks);
    bool LevelStillHere() const;
    // At the end (solved or skipped): the coin in hand and coins flying home
    // are put back home at once, as no frame steps them any more.
    void SettleCoins();
    void Finish();

    BalanceWeighings rules_;
    MGTimeStamp solvedAt_;
    std::vector<Coin> coins_; // six stage coins, then the fake coins
    std::map<Node*, size_t> byNode_;
    NodeHandle zones_[2];
    NodeHandle probe_;
    std::unique_ptr<MGPuzzleItem> probeItem_;
    std::string levelId_;
    Coin* held_ = nullptr;
    Coin* hoveredStage_ = nullptr;
    Coin* hoveredFake_ = nullptr;
    bool holding_ = false;
    bool overPan_ = false;
    int targetSide_ = 0;
    float mouseX_ = 0.0f;
    float mouseY_ = 0.0f;
    int coinsLayer_ = 9;
    int dropLayer_[2] = { 0, 0 };
    bool playable_ = false;
};
