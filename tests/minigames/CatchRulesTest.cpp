// The microbe catching rules without pictures: catches against the
// glasses' counters, rounds read from the settings (speed and flight
// count carried only within one start), and the rolling digits.
#include "minigames/CatchRules.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(CatchRules, CatchesCountTheirGlassDownOrUpWithinItsRoundStart)
{
    // The sign of value tells the kind of microbe: 1 is good, -1 bad and 0 decorative. Glasses are
    // numbered from 1, so glass 1 is glasses[0].
    struct Case {
        const char* what;
        unsigned count, maximum;
        int glass, value;
        CatchResult result;
        unsigned after;
    };
    const Case cases[] = {
        { "good counts down", 5, 7, 1, 1, CatchResult::Good, 4 },
        { "good at 1 reaches 0", 1, 7, 1, 1, CatchResult::Good, 0 },
        { "good at 0: nothing", 0, 7, 1, 1, CatchResult::Nothing, 0 },
        { "bad counts up", 5, 7, 1, -1, CatchResult::Bad, 6 },
        { "bad at the maximum stays", 7, 7, 1, -1, CatchResult::Bad, 7 },
        { "bad at 0: nothing", 0, 7, 1, -1, CatchResult::Nothing, 0 },
        { "decorative", 5, 7, 1, 0, CatchResult::Neutral, 5 },
        { "decorative of a glass without counter", 5, 7, 4, 0, CatchResult::Neutral, 5 },
        { "a glass without counter is ignored", 5, 7, 3, 1, CatchResult::NoCounter, 5 },
        { "glass 0 is ignored", 5, 7, 0, -1, CatchResult::NoCounter, 5 },
    };
    for (const Case& c : cases) {
        // Two glasses are enough to put numbers 3 and 4 past the end, while the second shows that
        // a catch leaves other glasses alone. The table also fixes the order of the checks: a
        // decorative microbe is Neutral even for glass 4, while a good one for glass 3 is
        // NoCounter.
        std::vector<CatchGlass> glasses(2);
        glasses[0] = { c.count, c.maximum };
        EXPECT_EQ(catchrules::Catch(glasses, c.glass, c.value), c.result) << c.what;
        EXPECT_EQ(glasses[0].count, c.after) << c.what;
        EXPECT_EQ(glasses[1].count, 0u) << c.what;
    }
    EXPECT_TRUE(catchrules::AllZero({ {}, {} }));
    // No glasses at all count as all zero, since there is none with something left to catch.
    EXPECT_TRUE(catchrules::AllZero({}));
    EXPECT_FALSE(catchrules::AllZero({ { 0, 3 }, { 1, 3 } }));
}

TEST(CatchRules, RoundsReadTheirCountsAndCarrySpeedAndFlightsOnlyWhenSet)
{
    // Count keys carry the round and then the glass, while speed and flight keys carry only the
    // round.
    const std::map<std::string, int> settings = {
        { "MGCatchMicrobesCount_1_1", 3 }, { "MGCatchMicrobesCount_1_2", 0 }, { "MGCatchMicrobeMoveSpeed1", 150 },
        { "MGCatchFlyingMicrobesCount1", 4 }, { "MGCatchMicrobesCount_2_2", 120 }, { "MGCatchMicrobeMoveSpeed2", 0 },
        { "MGCatchFlyingMicrobesCount2", -1 }, { "MGCatchMicrobesCount_3_1", -4 },
    };
    // A missing key gives nullopt, not 0, so that ReadRound can tell an unset value from one set
    // to 0.
    auto lookup = [&](const std::string& key) -> std::optional<int> {
        auto found = settings.find(key);
        return found == settings.end() ? std::nullopt : std::optional<int>(found->second);
    };
    CatchRoundSettings one = catchrules::ReadRound(1, 2, lookup, catchrules::kDefaultMoveSpeed, catchrules::kDefaultFlying);
    EXPECT_TRUE(one.anything);
    EXPECT_EQ(one.counts, (std::vector<unsigned> { 3, 0 }));
    EXPECT_EQ(one.moveSpeed, 150.0f);
    EXPECT_EQ(one.flyingTarget, 4);
    // Round 2 has no key for glass 1, which reads as 0, and its 120 for glass 2 is held at 99. Its
    // speed of 0 and flight count of -1 are not taken, so 150 and 4 carry over from round 1.
    CatchRoundSettings two = catchrules::ReadRound(2, 2, lookup, one.moveSpeed, one.flyingTarget);
    EXPECT_EQ(two.counts, (std::vector<unsigned> { 0, 99 }));
    EXPECT_EQ(two.moveSpeed, 150.0f);
    EXPECT_EQ(two.flyingTarget, 4);
    // The only key of round 3 is a count of -4. It reads as 0 and does not make the round count as
    // having anything.
    CatchRoundSettings three = catchrules::ReadRound(3, 2, lookup, two.moveSpeed, two.flyingTarget);
    EXPECT_FALSE(three.anything);
    EXPECT_EQ(three.counts, (std::vector<unsigned> { 0, 0 }));
    // A second start begins again from the defaults, not from what the
    // last start's rounds left: the first round reads the same both times.
    CatchRoundSettings again = catchrules::ReadRound(1, 2, lookup, catchrules::kDefaultMoveSpeed, catchrules::kDefaultFlying);
    EXPECT_EQ(again.moveSpeed, one.moveSpeed);
    EXPECT_EQ(again.flyingTarget, one.flyingTarget);
    const std::map<std::string, int> none;
    CatchRoundSettings unset = catchrules::ReadRound(1, 1, [&](const std::string&) { return std::optional<int>(); },
        catchrules::kDefaultMoveSpeed, catchrules::kDefaultFlying);
    EXPECT_GT(unset.moveSpeed, 0.0f) << "without a speed setting the microbes still fly";
}

TEST(CatchRules, ACounterFrom10To9RollsTheUnitsThroughThePatchAndTheTensDown)
{
    // Strips 200 high: a digit is 20 pixels.
    CatchDigit tens, units;
    tens.Make(100.0f, 200.0f, 200.0f);
    units.Make(100.0f, 200.0f, 200.0f);
    tens.RollTo(1);
    units.RollTo(0);
    // The || steps the units only in passes where the tens report that they have stopped; the loop
    // ends once both are at rest.
    while (tens.Step(0.01f, 200.0f) || units.Step(0.01f, 200.0f)) {
    }
    EXPECT_EQ(tens.StripOffset(), 20);
    EXPECT_EQ(units.StripOffset(), 0);

    tens.RollTo(0);
    units.RollTo(9);
    EXPECT_EQ(units.digit, 9);
    EXPECT_TRUE(units.PatchShown()) << "0 to 9 goes on through the copy below the strip";
    EXPECT_FALSE(tens.PatchShown());
    // A digit d rests at 100 - 20 * d. Before rolling from 0 to 9 the strip jumps a whole height,
    // from 100 to -100, where the copy shows the same 0, and then moves only 20 pixels to -80
    // instead of 180 the other way.
    EXPECT_EQ(units.current, 100.0f - 200.0f);
    EXPECT_EQ(units.target, 100.0f - 180.0f);
    // Both roll one digit the same way at the same speed.
    EXPECT_TRUE(units.Step(0.05f, 200.0f));
    EXPECT_TRUE(tens.Step(0.05f, 200.0f));
    EXPECT_EQ(units.current - (100.0f - 200.0f), 10.0f);
    EXPECT_EQ(tens.current - (100.0f - 20.0f), 10.0f);
    EXPECT_FALSE(units.Step(0.05f, 200.0f));
    EXPECT_FALSE(tens.Step(0.05f, 200.0f));
    EXPECT_FALSE(units.PatchShown());
    EXPECT_EQ(units.StripOffset(), 180);
    EXPECT_EQ(tens.StripOffset(), 0);

    // 9 to 0 rolls back through the copy above.
    units.RollTo(0);
    EXPECT_EQ(units.digit, 0);
    EXPECT_TRUE(units.PatchShown());
    EXPECT_EQ(units.wrap, -200.0f);
    // The strip stood at -80 for digit 9 and jumps by 200 to 120, from where it rolls 20 pixels
    // down to 100, the place of digit 0.
    EXPECT_EQ(units.current, 120.0f);
    units.Step(0.05f, 200.0f);
    // After 10 pixels the strip stands at 110, which leaves a gap of 10 above it. The patch fills
    // that gap with the last 10 pixels of the strip, from offset 190 to 200.
    EXPECT_EQ(units.PatchHeight(), 10);
    EXPECT_EQ(units.PatchOffset(), 190);
}

} // namespace
