/*
 * Keeps the state of the weighings as a running count of correctly placed coins, the current
 * weighing and what lies on each pan. Take and Put both go through Leave, which lowers the count
 * when a counted coin moves; Put raises it and, when a weighing is complete, empties both pans and
 * moves on. At a count of six, Take and Put refuse every coin until Reset.
 */
#include "minigames/BalanceWeighings.h"

std::string BalanceWeighings::StageCoinName(int stageCoin)
{
    return "Stage_" + std::to_string(WeighingOf(stageCoin) + 1) + (SideOf(stageCoin) == kLeft ? "_DL" : "_DR")
        + "_2_B_Coin";
}

std::string BalanceWeighings::FakeCoinName(int fakeCoin) { return "Fake_Coin_" + std::to_string(fakeCoin + 1); }

std::string BalanceWeighings::WeighingTask(int weighing) { return "Stage_" + std::to_string(weighing + 1); }

void BalanceWeighings::Reset() { *this = BalanceWeighings(); }

bool BalanceWeighings::IsPlaced(int stageCoin) const
{
    return stageCoin >= 0 && stageCoin < kStageCoins && placedCoins_[stageCoin];
}

BalanceWeighings::Coin BalanceWeighings::OnPan(int side) const
{
    return side == kLeft || side == kRight ? pan_[side] : Coin();
}

bool BalanceWeighings::CanTake(int stageCoin) const
{
    return stageCoin >= 0 && stageCoin < kStageCoins && !Solved() && WeighingOf(stageCoin) >= weighing_;
}

// A coin that lies on neither pan and is not counted passes through without changing anything.
void BalanceWeighings::Leave(const Coin& coin)
{
    for (Coin& lying : pan_)
        if (lying == coin)
            lying = Coin();
    if (coin.kind == Coin::Stage && placedCoins_[coin.index]) {
        placedCoins_[coin.index] = false;
        --placed_;
    }
}

bool BalanceWeighings::Take(Coin coin)
{
    if (coin.kind == Coin::None || coin.index < 0 || Solved())
        return false;
    if (coin.kind == Coin::Stage && !CanTake(coin.index))
        return false;
    Leave(coin);
    return true;
}

BalanceWeighings::Drop BalanceWeighings::Put(Coin coin, int side)
{
    Drop drop;
    if (coin.kind == Coin::None || coin.index < 0 || (side != kLeft && side != kRight) || Solved())
        return drop;
    if (coin.kind == Coin::Stage && (coin.index >= kStageCoins || !CanTake(coin.index)))
        return drop;
    // The coin may still be counted on the other pan's record (it was never
    // taken); it moves here.
    Leave(coin);
    // Read after the coin has left, so a coin dropped on the pan it already lies on pushes nothing
    // off.
    drop.pushed = pan_[side];
    if (drop.pushed) {
        // Noted first, because Leave clears the flag.
        drop.pushedWasPlaced = drop.pushed.kind == Coin::Stage && placedCoins_[drop.pushed.index];
        Leave(drop.pushed);
    }
    pan_[side] = coin;
    if (coin.kind != Coin::Stage)
        return drop;
    // A wrong coin stays on the pan uncounted until it is taken or pushed off.
    if (SideOf(coin.index) != side || WeighingOf(coin.index) != weighing_) {
        drop.wrong = true;
        return drop;
    }
    drop.counted = true;
    placedCoins_[coin.index] = true;
    ++placed_;
    // The count runs on across weighings, which finish at 2, 4 and 6.
    if (placed_ == 2 * (weighing_ + 1)) {
        drop.finished = weighing_;
        // The weighing's coins stay where they lie, no longer the pans'.
        pan_[kLeft] = pan_[kRight] = Coin();
        if (weighing_ < kWeighings - 1)
            ++weighing_;
    }
    return drop;
}

std::vector<std::string> BalanceWeighings::Skip()
{
    std::vector<std::string> tasks;
    // Asked before the count is set to six below, which would make Solved true and leave the list
    // empty.
    if (!Solved())
        for (int weighing = weighing_; weighing < kWeighings; ++weighing)
            tasks.push_back("Skip_" + WeighingTask(weighing));
    placed_ = kStageCoins;
    weighing_ = kWeighings - 1;
    pan_[kLeft] = pan_[kRight] = Coin();
    return tasks;
}
