// The coin balance's rules: weighings done once, wrong and pushed-off
// coins, finished weighings frozen, the count never below the running
// weighing's start, and the skip's remaining stages.
#include "minigames/BalanceWeighings.h"

#include "app/Random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Coin = BalanceWeighings::Coin;
constexpr int L = BalanceWeighings::kLeft;
constexpr int R = BalanceWeighings::kRight;

Coin Stage(int index) { return Coin { Coin::Stage, index }; }
Coin Fake(int index) { return Coin { Coin::Fake, index }; }

TEST(BalanceWeighings, NamesFollowTheLevelsNodes)
{
    EXPECT_EQ(BalanceWeighings::StageCoinName(0), "Stage_1_DL_2_B_Coin");
    EXPECT_EQ(BalanceWeighings::StageCoinName(3), "Stage_2_DR_2_B_Coin");
    EXPECT_EQ(BalanceWeighings::StageCoinName(5), "Stage_3_DR_2_B_Coin");
    EXPECT_EQ(BalanceWeighings::FakeCoinName(0), "Fake_Coin_1");
    EXPECT_EQ(BalanceWeighings::FakeCoinName(11), "Fake_Coin_12");
    EXPECT_EQ(BalanceWeighings::WeighingTask(2), "Stage_3");
}

TEST(BalanceWeighings, EachWeighingFinishesOnceWhenBothCoinsLieOnTheirOwnPans)
{
    BalanceWeighings rules;
    std::vector<int> finished;
    auto put = [&](Coin coin, int side) {
        rules.Take(coin);
        const BalanceWeighings::Drop drop = rules.Put(coin, side);
        if (drop.finished >= 0)
            finished.push_back(drop.finished);
        return drop;
    };
    // The first weighing's left coin on the right pan lies there uncounted.
    BalanceWeighings::Drop drop = put(Stage(0), R);
    EXPECT_TRUE(drop.wrong);
    EXPECT_FALSE(drop.counted);
    EXPECT_EQ(rules.Placed(), 0);
    EXPECT_EQ(rules.OnPan(R), Stage(0));
    // The right coin pushes it off.
    drop = put(Stage(1), R);
    EXPECT_EQ(drop.pushed, Stage(0));
    EXPECT_FALSE(drop.pushedWasPlaced);
    EXPECT_TRUE(drop.counted);
    EXPECT_EQ(rules.Placed(), 1);
    // A fake coin on the right pan pushes the placed coin off: the count
    // falls.
    drop = put(Fake(4), R);
    EXPECT_EQ(drop.pushed, Stage(1));
    EXPECT_TRUE(drop.pushedWasPlaced);
    EXPECT_EQ(rules.Placed(), 0);
    put(Stage(1), R);
    // A coin of a later weighing is wrong now.
    EXPECT_TRUE(put(Stage(2), L).wrong);
    put(Stage(0), L);
    EXPECT_EQ(finished, std::vector<int> { 0 });
    EXPECT_EQ(rules.Weighing(), 1);
    EXPECT_EQ(rules.Placed(), 2);
    // The finished coins stay where they lie: no longer the pans', they
    // can be neither taken nor pushed off.
    EXPECT_FALSE(rules.OnPan(L));
    EXPECT_FALSE(rules.CanTake(0));
    EXPECT_FALSE(rules.Take(Stage(1)));
    put(Stage(2), L);
    // Picking a placed coin up lowers the count; putting it back raises it.
    EXPECT_TRUE(rules.Take(Stage(2)));
    EXPECT_EQ(rules.Placed(), 2);
    put(Stage(2), L);
    put(Stage(3), R);
    EXPECT_EQ(finished, (std::vector<int> { 0, 1 }));
    EXPECT_FALSE(rules.CanTake(2));
    EXPECT_TRUE(rules.CanTake(4));
    put(Stage(5), R);
    EXPECT_FALSE(rules.Solved());
    put(Stage(4), L);
    EXPECT_EQ(finished, (std::vector<int> { 0, 1, 2 }));
    EXPECT_TRUE(rules.Solved());
    // Solved: nothing can be taken or dropped any more.
    EXPECT_FALSE(rules.Take(Fake(0)));
    EXPECT_FALSE(rules.Put(Fake(0), L).pushed);
    EXPECT_EQ(rules.Placed(), 6);
}

// Any sequence of takes and drops: the count never falls below the start of
// the running weighing, equals the placed coins, and weighings only go on.
TEST(BalanceWeighings, TheCountNeverDropsBelowTheWeighingsStart)
{
    Random random;
    random.Seed(7);
    int solved = 0;
    for (int game = 0; game < 300; ++game) {
        BalanceWeighings rules;
        int weighing = 0;
        for (int step = 0; step < 400 && !rules.Solved(); ++step) {
            const int pick = int(random.Below(18));
            const Coin coin = pick < 6 ? Stage(pick) : Fake(pick - 6);
            if (!rules.Take(coin))
                continue;
            // Mostly the right pan for a coin of the running weighing, so
            // games get through all three weighings.
            int side = int(random.Below(2));
            if (coin.kind == Coin::Stage && random.Below(4) != 0)
                side = BalanceWeighings::SideOf(coin.index);
            rules.Put(coin, side);
            ASSERT_GE(rules.Weighing(), weighing);
            weighing = rules.Weighing();
            int placed = 0;
            for (int i = 0; i < BalanceWeighings::kStageCoins; ++i)
                placed += rules.IsPlaced(i) ? 1 : 0;
            ASSERT_EQ(rules.Placed(), placed);
            ASSERT_GE(rules.Placed(), 2 * weighing) << "game " << game << " step " << step;
            ASSERT_LE(rules.Placed(), 2 * weighing + 2);
        }
        solved += rules.Solved() ? 1 : 0;
    }
    EXPECT_GT(solved, 100) << "the walk reaches the third weighing often enough to mean something";
}

TEST(BalanceWeighings, TheSkipRunsOnlyTheRemainingSkipStages)
{
    struct Case {
        int finishedWeighings;
        bool oneCoinPlaced;
        std::vector<std::string> tasks;
    };
    const std::vector<Case> cases = {
        { 0, false, { "Skip_Stage_1", "Skip_Stage_2", "Skip_Stage_3" } },
        { 0, true, { "Skip_Stage_1", "Skip_Stage_2", "Skip_Stage_3" } },
        { 1, false, { "Skip_Stage_2", "Skip_Stage_3" } },
        { 1, true, { "Skip_Stage_2", "Skip_Stage_3" } },
        { 2, true, { "Skip_Stage_3" } },
    };
    for (const Case& c : cases) {
        BalanceWeighings rules;
        for (int coin = 0; coin < 2 * c.finishedWeighings; ++coin)
            rules.Put(Stage(coin), BalanceWeighings::SideOf(coin));
        if (c.oneCoinPlaced)
            rules.Put(Stage(2 * c.finishedWeighings), L);
        EXPECT_EQ(rules.Skip(), c.tasks) << c.finishedWeighings << (c.oneCoinPlaced ? " and one coin" : "");
        EXPECT_TRUE(rules.Solved());
        EXPECT_EQ(rules.Weighing(), 2);
        EXPECT_TRUE(rules.Skip().empty()) << "a second skip runs nothing";
    }
}

} // namespace
