#pragma once

#include <string>
#include <vector>

// The rules of the coin balance, apart from its nodes: three weighings, each
// done when its two stage coins lie on their own pans (the first weighing's
// left coin on the left pan, its right coin on the right pan, ...). A pan
// holds one coin at a time: a coin dropped on it pushes off what lay there.
// Coins of a finished weighing stay where they lie and can be neither taken
// nor pushed off, so the count of placed coins never falls below the start
// of the running weighing.
//
// Stage coins are numbered 0..5 (weighing * 2 + side), fake coins 0..n-1.
class BalanceWeighings {
public:
    static constexpr int kWeighings = 3;
    static constexpr int kStageCoins = 2 * kWeighings;
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;

    // What lies on a pan, as far as the rules know.
    struct Coin {
        enum Kind { None, Stage, Fake };
        Kind kind = None;
        int index = -1;
        bool operator==(const Coin& other) const { return kind == other.kind && index == other.index; }
        explicit operator bool() const { return kind != None; }
    };

    // What a drop did.
    struct Drop {
        // Pushed off the pan (None when it was empty): it goes home.
        Coin pushed;
        bool pushedWasPlaced = false;
        // The dropped stage coin counts.
        bool counted = false;
        // A stage coin of another side or weighing was dropped.
        bool wrong = false;
        // The weighing this drop finished (0..2), -1 none.
        int finished = -1;
    };

    static int WeighingOf(int stageCoin) { return stageCoin / 2; }
    static int SideOf(int stageCoin) { return stageCoin % 2; }
    // "Stage_1_DL_2_B_Coin" .. "Stage_3_DR_2_B_Coin".
    static std::string StageCoinName(int stageCoin);
    // "Fake_Coin_1" .. (fake coin 0 is "Fake_Coin_1").
    static std::string FakeCoinName(int fakeCoin);
    // The item tasks of a finished weighing: "Stage_1" .. "Stage_3".
    static std::string WeighingTask(int weighing);

    void Reset();
    int Placed() const { return placed_; }
    int Weighing() const { return weighing_; }
    bool Solved() const { return placed_ == kStageCoins; }
    bool IsPlaced(int stageCoin) const;
    // The coin that lies counted or uncounted on the pan (None when empty;
    // coins of finished weighings are no longer the pan's).
    Coin OnPan(int side) const;
    // Whether the stage coin may be picked up (not one of a finished
    // weighing; none once solved).
    bool CanTake(int stageCoin) const;
    // Picks the coin up: it leaves its pan; a placed one lowers the count.
    // False (nothing changes) for a coin that cannot be taken.
    bool Take(Coin coin);
    // Drops the coin on the pan (0 left, 1 right).
    Drop Put(Coin coin, int side);
    // The skip: the skip tasks of the weighings not yet done, in order
    // ("Skip_Stage_2", "Skip_Stage_3" during the second); then solved.
    std::vector<std::string> Skip();

private:
    void Leave(const Coin& coin);

    bool placedCoins_[kStageCoins] = {};
    int placed_ = 0;
    int weighing_ = 0;
    Coin pan_[2];
};
